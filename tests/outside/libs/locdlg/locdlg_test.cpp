// The location dialog as the Location command runs it: it edits the current
// location (or makes the default one) and answers the file it saved.
#include "kxlocdg1.h"

#include <gtest/gtest.h>

#include <string>

#include "kxcmmn1.h"
#include "kxloc1.h"
#include "kxstp1.h"
#include "modalstep.h"
#include "testenv.h"

namespace {

using testenv::DlgText;
using testenv::ModalStep;

// Runs the library's dialog on a parameter block. invoke_ takes the files to use from block_ and
// answers the name of the saved file, or an empty string after Cancel.
class LocationDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(KXLOADLIBRARY(&lib_, 12, 1), 0u) << "the library of short-string item 12";
    init_ = reinterpret_cast<int (*)()>(GetProcAddress(lib_, "InitLocSetupDialog"));
    invoke_ = reinterpret_cast<const char* (*)(BYTE*, int)>(GetProcAddress(lib_, "InvokeMethodSetupDialog"));
    deinit_ = reinterpret_cast<int (*)()>(GetProcAddress(lib_, "DeInitLocSetupDialog"));
    ASSERT_TRUE(init_ && invoke_ && deinit_);
    ASSERT_NE(init_(), 0);
    dir_ = testenv::MakeTempDir("loc");
  }
  void TearDown() override {
    // The library is still loaded here, as deinit_ is code inside it.
    if (deinit_) deinit_();
    if (lib_) FreeLibrary(lib_);
    PelquinSetMessageBoxAnswer(0);
  }
  // Fills the block for one call. block_ has no initialiser, so it is zeroed first; otherwise the
  // fields not set here would hold leftovers. Index 3 is a marker that a test can read back to see
  // that the dialog left it alone.
  void Block(const std::string& defaultFile, const std::string& current) {
    std::memset(block_, 0, sizeof block_);
    le::SetText(block_, locblock::DefaultFileAt, locblock::FileSize, defaultFile.c_str());
    le::SetText(block_, locblock::CurrentFileAt, locblock::FileSize, current.c_str());
    le::Put16(block_, locblock::IndexAt, 3);
  }
  HINSTANCE lib_ = nullptr;
  int (*init_)() = nullptr;
  const char* (*invoke_)(BYTE*, int) = nullptr;
  int (*deinit_)() = nullptr;
  BYTE block_[locblock::BlockSize];
  std::string dir_;
};

// Follows one location through the whole path: created on disk, shown in the dialog, changed,
// saved to the same file, read back and used to dial.
TEST_F(LocationDialogTest, TheCurrentLocationIsEditedAndItsFileAnswered) {
  const std::string file = CREATELOCATION("Leeds", (dir_ + "/leeds.ini").c_str(), "0113", 44);
  ASSERT_FALSE(file.empty());
  Block(dir_ + "/default.ini", file);
  std::string city;
  ModalStep step([&] {
    HWND dlg = FindWindow(nullptr, KXLOCDG_TITLE);
    ASSERT_NE(dlg, nullptr);
    city = DlgText(dlg, IDC_LD_CITY);
    EXPECT_EQ(DlgText(dlg, IDC_LD_AREA), "0113");
    EXPECT_EQ(DlgText(dlg, IDC_LD_COUNTRY), "44");
    SetDlgItemText(dlg, IDC_LD_NAME, "Office");
    SetDlgItemText(dlg, IDC_LD_OUTSIDE, "9");
    SetDlgItemText(dlg, IDC_LD_WAITING, "*70,");
    PostMessage(dlg, WM_COMMAND, IDOK, 0);
  });
  // Wrapped in std::string so that the characters are compared, not the pointers.
  EXPECT_EQ(std::string(invoke_(block_, 1)), file);
  EXPECT_EQ(city, "Leeds");
  const KXLOCATIONSTRUCT* rec = READLOCATIONSTRUCT(file.c_str());
  ASSERT_NE(rec, nullptr);
  EXPECT_STREQ(rec->Text(KXLOC_NAME), "Office");
  EXPECT_STREQ(rec->Text(KXLOC_OUTSIDELINE), "9");
  EXPECT_STREQ(rec->Text(KXLOC_CALLWAITING), "*70,");
  EXPECT_STREQ(rec->Text(KXLOC_AREACODE), "0113");
  EXPECT_EQ(rec->CountryCode(), 44);
  // The saved location dials: the outside line goes in front.
  char number[256] = "5550100";
  WORD result = 1;
  // The number is changed in place, so the buffer is much larger than the text. With these
  // arguments only the outside line is added: "5550100" becomes "95550100", without the "*70," or
  // the area and country codes.
  ADDCUSTOMIZATIONTODIALSTR(number, 0, 0, '0', &result, file.c_str());
  EXPECT_STREQ(number, "95550100");
  EXPECT_EQ(le::Get16(block_, locblock::IndexAt), 3);
}

TEST_F(LocationDialogTest, WithoutALocationTheDefaultOneIsMadeAndCancelSavesNothing) {
  // The current file is empty, so there is no location to edit, and the default entry holds just
  // the test's folder.
  Block(dir_, "");
  ModalStep cancel([&] {
    HWND dlg = FindWindow(nullptr, KXLOCDG_TITLE);
    ASSERT_NE(dlg, nullptr);
    SetDlgItemText(dlg, IDC_LD_NAME, "Never saved");
    PostMessage(dlg, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_STREQ(invoke_(block_, 1), "");
  // Made only after the first invoke_ has returned. A step is posted when it is constructed, so an
  // earlier one could run in the first dialog's loop.
  ModalStep ok([&] {
    HWND dlg = FindWindow(nullptr, KXLOCDG_TITLE);
    ASSERT_NE(dlg, nullptr);
    SetDlgItemText(dlg, IDC_LD_CITY, "York");
    PostMessage(dlg, WM_COMMAND, IDOK, 0);
  });
  const std::string saved = invoke_(block_, 1);
  ASSERT_FALSE(saved.empty());
  const KXLOCATIONSTRUCT* rec = READLOCATIONSTRUCT(saved.c_str());
  ASSERT_NE(rec, nullptr);
  EXPECT_STREQ(rec->Text(KXLOC_CITY), "York");
  // The name typed before Cancel must not come back in the location that the second run makes.
  EXPECT_STRNE(rec->Text(KXLOC_NAME), "Never saved");
}

// Each value breaks a different rule: a semicolon with letters, a country code of zero, a letter
// after digits, and a letter after a space. "0" is all digits and is still refused, with the same
// message.
TEST_F(LocationDialogTest, CodesThatCannotBeDialledAreRefused) {
  const std::string file = CREATELOCATION("Hull", (dir_ + "/hull.ini").c_str(), "01482", 44);
  Block("", file);
  // Only the first element spells out std::pair; the braced ones after it take their type from it.
  for (std::pair<int, const char*> bad : {std::pair{IDC_LD_OUTSIDE, "9;ATH"}, {IDC_LD_COUNTRY, "0"},
                                          {IDC_LD_COUNTRY, "44x"}, {IDC_LD_AREA, "01482 A"}}) {
    SCOPED_TRACE(bad.second);
    std::string text;
    ModalStep step([&] {
      HWND dlg = FindWindow(nullptr, KXLOCDG_TITLE);
      ASSERT_NE(dlg, nullptr);
      SetDlgItemText(dlg, bad.first, bad.second);
      PelquinSetMessageBoxAnswer(IDOK);
      SendMessage(dlg, WM_COMMAND, IDOK, 0);
      PelquinLastMessageBox(&text, nullptr, nullptr);
      PostMessage(dlg, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_STREQ(invoke_(block_, 1), "");
    EXPECT_NE(text.find("only digits"), std::string::npos) << text;
  }
  // Read from the file again: the "9;ATH" typed in the first pass was not saved.
  EXPECT_STREQ(READLOCATIONSTRUCT(file.c_str())->Text(KXLOC_OUTSIDELINE), "");
}

}  // namespace
