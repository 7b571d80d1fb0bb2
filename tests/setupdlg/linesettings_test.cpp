// Line Settings Setup over the connection files.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>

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

TEST_F(LineSettingsTest, TheListShowsEveryConnectionDrawnByThePageAndChoosingOneShowsItsLine) {
  CQTERMSETTINGS other("OTHER.PQC");
  other.LOAD(1);
  other.SetText(termset::NameAt, termset::NameSize, "Bulletin board");
  other.Set32(termset::SpeedAt, 38400);
  ASSERT_EQ(other.SAVE(0), 1);
  CQTERMSETTINGS def("DEFAULT.PQC");
  def.LOAD(1);
  def.SetText(termset::NameAt, termset::NameSize, "Default line");
  ASSERT_EQ(def.SAVE(0), 1);
  const std::string png = testenv::MakeTempDir("connections") + "/list.png";
  std::string first, speed;
  bool saved = false;
  Run("DoPortSetupDlgModal", KXSTDG_LINE_TITLE, [&](HWND sheet) {
    HWND page = Page(sheet);
    HWND list = Item(page, 1128);
    ASSERT_EQ(SendMessage(list, CB_GETCOUNT, 0, 0), 2);
    first = Text(page, 1021);
    // Sorted by name: "Bulletin board" before "Default line".
    Choose(page, 1128, 0);
    speed = Text(page, 1021);
    saved = PelquinSaveDropDownImage(list, png.c_str());
    Press(sheet, IDCANCEL);
  });
  EXPECT_EQ(first, "1200");
  EXPECT_EQ(speed, "38400") << "the chosen connection's line";
  ASSERT_TRUE(saved);
  QImage img(QString::fromStdString(png));
  ASSERT_EQ(img.height(), 72) << "two items of 36";
  // Each item has its name drawn 36 pixels in: dark text in the lower
  // (not chosen) item, light text on the highlight in the upper one.
  auto inked = [&](int top, QRgb background) {
    int n = 0;
    for (int y = top; y < top + 36; ++y)
      for (int x = 36; x < img.width(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF);
    return n;
  };
  EXPECT_GT(inked(0, img.pixel(34, 18)), 20);
  EXPECT_GT(inked(36, img.pixel(34, 54)), 20);
}

}  // namespace
