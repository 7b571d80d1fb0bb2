// Command Key Setup: both banks, stored in the profile and the connection.
#include <gtest/gtest.h>

#include <filesystem>

#include "kxtset1.h"
#include "testenv.h"
#include "setuplib.h"

namespace {

using namespace setuptest;

class CommandKeyTest : public SetupLibTest {
 protected:
  void SetUp() override {
    SetupLibTest::SetUp();
    CQTERMSETTINGS c("BBS.PQC");
    c.LOAD(1);
    c.SetText(termset::NameAt, termset::NameSize, "Board");
    ASSERT_EQ(c.SAVE(0), 1);
    profile_.SETPROFILE((ESETUPLONGSTRITEMS)23, "Old,2,0,was here");
  }
  WORD RunKeys(std::function<void(HWND)> step) {
    auto run = Entry<WORD (*)(HWND, const char*)>("DoFuncKeySetupDlgModal");
    EXPECT_TRUE(run);
    testenv::ModalStep modal([&] {
      HWND dlg = FindWindow(nullptr, KXSTDG_COMMANDKEY_TITLE);
      if (dlg) step(dlg);
    });
    return run ? run(nullptr, "BBS.PQC") : 0;
  }
};

TEST_F(CommandKeyTest, BothBanksAreStoredWithOk) {
  std::string firstKey, shiftKey, loaded;
  WORD r = RunKeys([&](HWND dlg) {
    firstKey = Text(dlg, 630);
    loaded = Text(dlg, 680);
    // Alt-1: a menu command; Alt-2: send text left empty.
    Choose(dlg, 620, 1);
    Choose(dlg, 640, 5);
    Choose(dlg, 621, 2);
    Click(dlg, 691);
    shiftKey = Text(dlg, 639);
    Choose(dlg, 620, 2);
    SetText(dlg, 610, "hi");
    SetText(dlg, 680, "hello there");
    // A picture for a person to look at, beside the other screens'.
    std::filesystem::path dir = std::filesystem::path(testenv::BinDir()).parent_path() / "screens";
    std::filesystem::create_directories(dir);
    PelquinSaveWindowImage(dlg, (dir / "commandkeys.png").c_str());
    Press(dlg, IDOK);
  });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(firstKey, "Alt-&1");
  EXPECT_EQ(shiftKey, "Alt-Shift-&0") << "the tenth row is key 0";
  EXPECT_EQ(loaded, "was here");
  EXPECT_EQ(ProfileGet("long", 23), "Clear Scre,1,5,");
  EXPECT_EQ(ProfileGet("long", 24), "(none),0,0,");
  CQTERMSETTINGS c("BBS.PQC");
  ASSERT_EQ(c.LOAD(1), 1);
  EXPECT_EQ(c.keys[0].label, "hi");
  EXPECT_EQ(c.keys[0].kind, 2);
  EXPECT_EQ(c.keys[0].text, "hello there");
}

TEST_F(CommandKeyTest, CancelWritesNothing) {
  auto before = Snapshot();
  WORD r = RunKeys([&](HWND dlg) {
    Choose(dlg, 620, 1);
    Press(dlg, IDCANCEL);
  });
  EXPECT_EQ(r, 2);
  ExpectSame(before, Snapshot());
}

}  // namespace
