// Receive Fax Setup: the General and Forward pages, the forwarding check and
// the OCR pages' "&Default".
#include <gtest/gtest.h>

#include <filesystem>

#include "pqtemplate.h"
#include "setuplib.h"

#include "testenv.h"

namespace {

using namespace setuptest;

class ReceiveFaxTest : public SetupLibTest {
 protected:
  void SetUp() override {
    SetupLibTest::SetUp();
    inbox = testenv::MakeTempDir("rxinbox");
    WriteProfileString("Intl", "sTime", ":");
    profile_.SETPROFILE((ESETUPLONGSTRITEMS)5, inbox.c_str());
    profile_.SETPROFILE((ESETUPLONGSTRITEMS)52, inbox.c_str());
    profile_.SETPROFILE((ESETUPLONGSTRITEMS)54, inbox.c_str());
    profile_.SETPROFILE(ENUM_RXFORWARD, 0UL);
    profile_.SETPROFILE(ELONG_FWDNUMBER, "");
  }
  std::string inbox;
};

TEST_F(ReceiveFaxTest, OkStoresGeneralAndForwardWithTheDailyTime) {
  profile_.SETPROFILE(ESHORT_FWDTIME, "0730");
  profile_.SETPROFILE(ENUM_FWDWHEN, 2UL);
  std::string shown, after;
  bool defaults[4] = {};
  WORD r = Run("DoReceiveFaxSetupDlgModal", KXSTDG_RECEIVE_TITLE, [&](HWND sheet) {
    for (int i = 0; i < 4; ++i) {
      TurnTo(sheet, i);
      defaults[i] = IsWindowEnabled(GetDlgItem(sheet, IDC_SHEET_DEFAULT));
    }
    TurnTo(sheet, 0);
    HWND general = Page(sheet);
    Click(general, 1581);
    Click(general, 1579);
    TurnTo(sheet, 1);
    HWND forward = Page(sheet);
    shown = Text(forward, 1079);
    HWND spin = Item(forward, 1079);
    SendMessage(spin, WM_VSCROLL, SB_LINEUP, MAKELPARAM(0, HandleValue(GetDlgItem(spin, 100))));
    after = Text(forward, 1079);
    SetText(forward, 1056, "5550123");
    Press(sheet, IDOK);
  });
  EXPECT_EQ(r, 1);
  EXPECT_FALSE(defaults[0] || defaults[1]) << "Default is off on General and Forward";
  EXPECT_TRUE(defaults[2] && defaults[3]) << "and on on the OCR pages";
  EXPECT_EQ(shown, "07:30 AM");
  EXPECT_EQ(after, "07:40 AM");
  EXPECT_EQ(ProfileGet("num", 24), "1");
  EXPECT_EQ(ProfileGet("num", 31), "1");
  EXPECT_EQ(ProfileGet("short", 79), "0740");
  EXPECT_EQ(ProfileGet("long", 37), "5550123");
}

TEST_F(ReceiveFaxTest, ForwardingWithoutANumberIsRefusedEvenUnshown) {
  auto before = Snapshot();
  std::string text;
  WORD r = Run("DoReceiveFaxSetupDlgModal", KXSTDG_RECEIVE_TITLE, [&](HWND sheet) {
    Click(Page(sheet), 1579);
    PelquinSetMessageBoxAnswer(IDOK);
    Press(sheet, IDOK);
    PelquinLastMessageBox(&text, nullptr, nullptr);
    Press(sheet, IDCANCEL);
  });
  EXPECT_EQ(r, 2);
  EXPECT_EQ(text, "Please enter the forwarding fax number.");
  ExpectSame(before, Snapshot());
}

TEST_F(ReceiveFaxTest, AMissingReceiveFolderKeepsTheSheetOpen) {
  auto before = Snapshot();
  std::string text;
  WORD r = Run("DoReceiveFaxSetupDlgModal", KXSTDG_RECEIVE_TITLE, [&](HWND sheet) {
    SetText(Page(sheet), 1558, "/nonexistent/inbox");
    PelquinSetMessageBoxAnswer(IDOK);
    Press(sheet, IDOK);
    PelquinLastMessageBox(&text, nullptr, nullptr);
    Press(sheet, IDCANCEL);
  });
  EXPECT_EQ(r, 2);
  EXPECT_NE(text.find("Path does not exist"), std::string::npos) << text;
  ExpectSame(before, Snapshot());
}

TEST_F(ReceiveFaxTest, TheCoverListHoldsTaggedCoverPagesAndKeepsTheStoredOneByName) {
  char data[300] = "";
  profile_.GETPROFILE((ESETUPLONGSTRITEMS)0, data, sizeof data);
  const std::string folder = std::string(data) + "/covers";
  std::filesystem::create_directories(folder);
  profile_.SETPROFILE((ESETUPLONGSTRITEMS)1, "covers");
  for (const char* name : {"a.cvr", "B.CVR", "top.hdr"}) {
    PqTemplate t;
    t.header = std::string(name).ends_with(".hdr");
    t.description = name;
    ASSERT_TRUE(PqWriteTemplate((folder + "/" + name).c_str(), t));
  }
  PqTemplate header;
  header.header = true;
  ASSERT_TRUE(PqWriteTemplate((folder + "/header.cvr").c_str(), header));  // a header's tag
  profile_.SETPROFILE(ESHORT_FWDCOVERPAGE, "b.cvr");
  profile_.SETPROFILE(ENUM_FWDCOVERPAGE, 1UL);
  int count = 0, chosen = -2;
  WORD r = Run("DoReceiveFaxSetupDlgModal", KXSTDG_RECEIVE_TITLE, [&](HWND sheet) {
    TurnTo(sheet, 1);
    HWND forward = Page(sheet);
    count = (int)SendMessage(Item(forward, 857), CB_GETCOUNT, 0, 0);
    chosen = Chosen(forward, 857);
    Choose(forward, 857, 0);
    SetText(forward, 1056, "5550123");
    Press(sheet, IDOK);
  });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(chosen, 1) << "the stored name, case ignored";
  EXPECT_EQ(ProfileGet("short", 40), "a.cvr");
}

}  // namespace
