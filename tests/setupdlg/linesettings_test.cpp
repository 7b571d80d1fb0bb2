// Line Settings Setup over the connection files.
#include <gtest/gtest.h>

#include "kxtset1.h"
#include "setuplib.h"
#include "testenv.h"

namespace {

using namespace setuptest;

class LineSettingsTest : public SetupLibTest {
 protected:
  void SetUp() override {
    SetupLibTest::SetUp();
    CQTERMSETTINGS c("DEFAULT.PQC");
    c.LOAD(1);
    c.Set32(termset::SpeedAt, 1200);
    c.RECORD()[termset::StopBitsAt] = 3;
    c.SetText(termset::ParityAt, termset::ParitySize, "Even");
    ASSERT_EQ(c.SAVE(0), 1);
    path = c.Path();
    profile_.SETPROFILE(ESHORT_DEFCONNECTION, "default.pqc");
  }
  std::string path;
};

TEST_F(LineSettingsTest, TheDefaultConnectionShowsItsLineAndOkStoresTheChoice) {
  std::string speed, stop, parity;
  int stops = 0;
  WORD r = Run("DoPortSetupDlgModal", KXSTDG_LINE_TITLE, [&](HWND sheet) {
    HWND page = Page(sheet);
    speed = Text(page, 1021);
    stop = Text(page, 1024);
    parity = Text(page, 1023);
    stops = (int)SendMessage(Item(page, 1024), CB_GETCOUNT, 0, 0);
    Choose(page, 1021, 12);
    Choose(page, 1024, 2);
    Choose(page, 1025, 1);
    Press(sheet, IDOK);
  });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(speed, "1200") << "not 12000";
  EXPECT_EQ(stop, "1.5");
  EXPECT_EQ(parity, "Even");
  EXPECT_EQ(stops, 3) << "stop bits are 1, 1.5 and 2 only";
  CQTERMSETTINGS c("DEFAULT.PQC");
  ASSERT_EQ(c.LOAD(1), 1);
  EXPECT_EQ(c.Get32(termset::SpeedAt), 57600);
  EXPECT_EQ(c.RECORD()[termset::StopBitsAt], 2);
  EXPECT_EQ(c.Get16(termset::FlowAt), 1);
  char baud[32] = "";
  GetPrivateProfileString("Settings", "BaudRate", "", baud, sizeof baud, path.c_str());
  EXPECT_STREQ(baud, "57600") << "the key the line reads";
}

TEST_F(LineSettingsTest, WithoutTheDefaultConnectionOkSavesNothing) {
  profile_.SETPROFILE(ESHORT_DEFCONNECTION, "GONE.PQC");
  const std::string before = testenv::ReadFile(path);
  int selected = 0;
  WORD r = Run("DoPortSetupDlgModal", KXSTDG_LINE_TITLE, [&](HWND sheet) {
    selected = Chosen(Page(sheet), 1128);
    Choose(Page(sheet), 1021, 3);
    Press(sheet, IDOK);
  });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(selected, -1);
  EXPECT_EQ(testenv::ReadFile(path), before);
}

}  // namespace
