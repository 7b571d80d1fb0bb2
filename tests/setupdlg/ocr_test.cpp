// OCR Setup: the OCR and Miscellaneous OCR pages.
#include <gtest/gtest.h>

#include "setuplib.h"
#include "testenv.h"

namespace {

using namespace setuptest;

class OcrTest : public SetupLibTest {
 protected:
  void SetUp() override {
    SetupLibTest::SetUp();
    out = testenv::MakeTempDir("ocrout");
    profile_.SETPROFILE((ESETUPLONGSTRITEMS)52, out.c_str());
    profile_.SETPROFILE((ESETUPLONGSTRITEMS)54, out.c_str());
    profile_.SETPROFILE((ESETUPNUMITEMS)69, 0x5UL);
  }
  std::string out;
};

TEST_F(OcrTest, OkStoresBothPagesAndTheLanguageMask) {
  bool english = false, german = true, french = false, defaultOn = false;
  std::string extension;
  WORD r = Run("DoOcrSetupDlgModal", KXSTDG_OCR_TITLE, [&](HWND sheet) {
    HWND ocr = Page(sheet);
    defaultOn = IsWindowEnabled(GetDlgItem(sheet, IDC_SHEET_DEFAULT));
    if (!Checked(ocr, 362)) Click(ocr, 362);
    Choose(ocr, 372, 10);
    extension = Text(ocr, 371);
    SetText(ocr, 369, "#");
    TurnTo(sheet, 1);
    HWND misc = Page(sheet);
    HWND list = Item(misc, 368);
    english = SendMessage(list, LB_GETSEL, 0, 0) > 0;
    german = SendMessage(list, LB_GETSEL, 1, 0) > 0;
    french = SendMessage(list, LB_GETSEL, 2, 0) > 0;
    SendMessage(list, LB_SETSEL, TRUE, 11);
    Press(sheet, IDOK);
  });
  EXPECT_EQ(r, 1);
  EXPECT_TRUE(defaultOn) << "in OCR Setup the Default button stays on";
  EXPECT_TRUE(english && french && !german);
  EXPECT_EQ(extension, "DOC");
  EXPECT_EQ(ProfileGet("num", 63), "10");
  EXPECT_EQ(ProfileGet("short", 98), "DOC");
  EXPECT_EQ(ProfileGet("num", 58), std::to_string('#'));
  EXPECT_EQ(ProfileGet("num", 59), "1");
  EXPECT_EQ(ProfileGet("num", 69), "4294967295") << "All stores every bit";
}

TEST_F(OcrTest, AMissingOutputFolderKeepsThePageAndStoresNothing) {
  auto before = Snapshot();
  std::string text;
  WORD r = Run("DoOcrSetupDlgModal", KXSTDG_OCR_TITLE, [&](HWND sheet) {
    SetText(Page(sheet), 370, "/nonexistent/ocr");
    PelquinSetMessageBoxAnswer(IDOK);
    Press(sheet, IDOK);
    PelquinLastMessageBox(&text, nullptr, nullptr);
    Press(sheet, IDCANCEL);
  });
  EXPECT_EQ(r, 2);
  EXPECT_NE(text.find("Path does not exist"), std::string::npos) << text;
  ExpectSame(before, Snapshot());
}

}  // namespace
