// The setup wizard as the main program runs it at the first start: loaded by
// its profile item, its answers stored where the other programs read them.
#include "kxwiz1.h"

#include <gtest/gtest.h>

#include <string>

#include "kxcmmn1.h"
#include "kxstp1.h"
#include "modalstep.h"

namespace {

using testenv::DlgText;
using testenv::ModalStep;

typedef int (*PFN_INIT)();
typedef WORD (*PFN_DO)(int);
typedef int (*PFN_DEINIT)();

// A fatal ASSERT in SetUp skips the test body but not TearDown, so the pointers start as null and
// are tested before use.
class WizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(KXLOADLIBRARY(&lib_, 21, 1), 0u) << "the library of short-string item 21";
    init_ = reinterpret_cast<PFN_INIT>(GetProcAddress(lib_, "InitWizardDlg"));
    run_ = reinterpret_cast<PFN_DO>(GetProcAddress(lib_, "DoSetupWizard"));
    deinit_ = reinterpret_cast<PFN_DEINIT>(GetProcAddress(lib_, "DeInitWizardDlg"));
    ASSERT_TRUE(init_ && run_ && deinit_);
    ASSERT_NE(init_(), 0);
  }
  // deinit_ points into the library's own code, so it has to run before FreeLibrary.
  void TearDown() override {
    if (deinit_) deinit_();
    if (lib_) FreeLibrary(lib_);
  }
  // Takes the raw item number, so a test can check where an answer lands without the enum's names.
  // The string is built before the local buffer goes out of scope.
  std::string Short(int item) {
    char text[300] = {};
    return profile_.GETPROFILE((ESETUPSHORTSTRITEMS)item, text, sizeof text);
  }
  std::string Port() {
    char text[300] = {};
    return profile_.GETPROFILE(ELONG_COMMPORT, text, sizeof text);
  }
  HINSTANCE lib_ = nullptr;
  PFN_INIT init_ = nullptr;
  PFN_DO run_ = nullptr;
  PFN_DEINIT deinit_ = nullptr;
  CQSETUPPROFILE profile_;
};

// Holds bare pointers, so the strings must outlive the call to Fill.
struct Answers {
  const char* name;
  const char* fax;
  const char* city;
  const char* port;
};

// Only sets the four fields; the caller then sends the command that closes the dialog.
void Fill(HWND dlg, const Answers& a) {
  SetDlgItemText(dlg, IDC_WIZ_NAME, a.name);
  SetDlgItemText(dlg, IDC_WIZ_FAX, a.fax);
  SetDlgItemText(dlg, IDC_WIZ_CITY, a.city);
  SetDlgItemText(dlg, IDC_WIZ_PORT, a.port);
}

TEST_F(WizardTest, FinishStoresTheAnswersWhereTheSuiteReadsThem) {
  profile_.SETPROFILE(ESHORT_USERNAME, "Old Name");
  profile_.SETPROFILE(ELONG_COMMPORT, "COM3");
  std::string shownName, shownPort;
  // The step is set up before run_ because run_ returns only once the dialog is closed. A failed
  // ASSERT inside the lambda leaves the lambda alone, not the test.
  ModalStep step([&] {
    HWND dlg = FindWindow(nullptr, KXWIZ_TITLE);
    ASSERT_NE(dlg, nullptr);
    shownName = DlgText(dlg, IDC_WIZ_NAME);
    shownPort = DlgText(dlg, IDC_WIZ_PORT);
    Fill(dlg, {"Ada Example", "+44 20 7946 0000", "Leeds", "/dev/ttyUSB0"});
    // Posted rather than sent, so the step returns before the dialog handles the button.
    PostMessage(dlg, WM_COMMAND, IDOK, 0);
  });
  // 1 means finished; the cancel test expects 2.
  EXPECT_EQ(run_(0), 1);
  EXPECT_TRUE(step.ran());
  EXPECT_EQ(shownName, "Old Name") << "the dialog starts from what is stored";
  EXPECT_EQ(shownPort, "COM3");
  EXPECT_EQ(Short(86), "Ada Example");
  EXPECT_EQ(Short(89), "+44 20 7946 0000");
  EXPECT_EQ(Short(92), "Leeds");
  EXPECT_EQ(Port(), "/dev/ttyUSB0");
}

TEST_F(WizardTest, CancelStoresNothing) {
  profile_.SETPROFILE(ESHORT_USERCITY, "York");
  ModalStep step([&] {
    HWND dlg = FindWindow(nullptr, KXWIZ_TITLE);
    ASSERT_NE(dlg, nullptr);
    Fill(dlg, {"Someone", "123", "Hull", "COM2"});
    PostMessage(dlg, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(run_(0), 2);
  EXPECT_EQ(Short(92), "York");
  // Holds only if no name or port from another test is still in the profile.
  EXPECT_EQ(Short(86), "");
  EXPECT_EQ(Port(), "");
}

TEST_F(WizardTest, AnEmptyPortIsRefusedWithAMessageAndTheDialogStays) {
  bool stillOpen = false;
  std::string text;
  ModalStep step([&] {
    HWND dlg = FindWindow(nullptr, KXWIZ_TITLE);
    ASSERT_NE(dlg, nullptr);
    // Two spaces: a blank port has to count as an empty one.
    Fill(dlg, {"Bo", "1", "Ely", "  "});
    // The answer is set first because the message box comes up inside the SendMessage below, which
    // returns after the refusal has been handled.
    PelquinSetMessageBoxAnswer(IDOK);
    SendMessage(dlg, WM_COMMAND, IDOK, 0);
    PelquinLastMessageBox(&text, nullptr, nullptr);
    stillOpen = IsWindow(dlg) && IsWindowVisible(dlg);
    // The user then names the port and finishes.
    SetDlgItemText(dlg, IDC_WIZ_PORT, "COM2");
    PostMessage(dlg, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(run_(0), 1);
  EXPECT_TRUE(stillOpen);
  EXPECT_NE(text.find("port"), std::string::npos) << text;
  EXPECT_EQ(Short(86), "Bo");
  EXPECT_EQ(Port(), "COM2");
}

TEST_F(WizardTest, LongAnswersAreCutToTheLengthsTheSuiteKeeps) {
  ModalStep step([&] {
    HWND dlg = FindWindow(nullptr, KXWIZ_TITLE);
    ASSERT_NE(dlg, nullptr);
    std::string longText(100, 'x');
    Fill(dlg, {longText.c_str(), longText.c_str(), longText.c_str(), "COM1"});
    PostMessage(dlg, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(run_(0), 1);
  // 100 characters go into each field; the name and fax number keep 40 and the city 60.
  EXPECT_EQ(Short(86).size(), 40u);
  EXPECT_EQ(Short(89).size(), 40u);
  EXPECT_EQ(Short(92).size(), 60u);
}

}  // namespace
