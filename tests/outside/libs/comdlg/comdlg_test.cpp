// The port dialog as the Port command runs it: the port the user names goes
// to long-string item 55; a name that opens no device is refused.
#include "kxcomdg1.h"

#include <gtest/gtest.h>

#include <string>

#include "kxcmmn1.h"
#include "kxstp1.h"
#include "modalstep.h"

namespace {

using testenv::DlgText;
using testenv::ModalStep;

// Loads the dialog's library and finds its three entry points by name. run_ returns only when the
// dialog has closed, so each test puts its edits in a ModalStep made before the call.
class PortDialogTest : public ::testing::Test {
 protected:
  // A failed ASSERT here skips the test body but not TearDown, which is why the pointers start as
  // null and are checked there.
  void SetUp() override {
    ASSERT_EQ(KXLOADLIBRARY(&lib_, 23, 1), 0u) << "the library of short-string item 23";
    init_ = reinterpret_cast<int (*)()>(GetProcAddress(lib_, "InitSetComDlg"));
    run_ = reinterpret_cast<int (*)(HWND, void*)>(GetProcAddress(lib_, "DoSetupComDlgModal"));
    deinit_ = reinterpret_cast<int (*)()>(GetProcAddress(lib_, "DeInitSetComDlg"));
    ASSERT_TRUE(init_ && run_ && deinit_);
    ASSERT_EQ(init_(), 1);
  }
  void TearDown() override {
    // deinit_ points into the library, so it has to run before FreeLibrary.
    if (deinit_) deinit_();
    if (lib_) FreeLibrary(lib_);
    PelquinSetMessageBoxAnswer(0);
  }
  std::string Port() {
    char text[300] = {};
    return profile_.GETPROFILE(ELONG_COMMPORT, text, sizeof text);
  }
  HINSTANCE lib_ = nullptr;
  int (*init_)() = nullptr;
  int (*run_)(HWND, void*) = nullptr;
  int (*deinit_)() = nullptr;
  CQSETUPPROFILE profile_;
};

TEST_F(PortDialogTest, TheChosenPortIsStoredAndItsDeviceShown) {
  // Gives COM3 a device of its own. COM2 has no entry here and is expected to show /dev/ttyS1,
  // while a device path is shown as typed.
  WriteProfileString("ports", "COM3", "/dev/ttyUSB0");
  struct Case {
    const char* typed;
    const char* device;  // shown for the typed name
    const char* stored;
  } cases[] = {{"COM3", "/dev/ttyUSB0", "COM3"}, {"COM2", "/dev/ttyS1", "COM2"}, {"/dev/null", "/dev/null", "/dev/null"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string shown;
    ModalStep step([&] {
      HWND dlg = FindWindow(nullptr, KXCOMDG_TITLE);
      ASSERT_NE(dlg, nullptr);
      SetDlgItemText(dlg, IDC_CD_PORT, c.typed);
      // The test sends the edit notification itself, in the 16-bit layout: the control's id in
      // wParam, its handle and the code in lParam. SendMessage returns after the dialog has
      // handled it, so the device text can be read next.
      SendMessage(dlg, WM_COMMAND, IDC_CD_PORT, MAKELPARAM(HandleValue(GetDlgItem(dlg, IDC_CD_PORT)), CBN_EDITCHANGE));
      shown = DlgText(dlg, IDC_CD_DEVICE);
      PostMessage(dlg, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(run_(nullptr, nullptr), 1);
    EXPECT_EQ(shown, c.device);
    EXPECT_EQ(Port(), c.stored);
  }
}

TEST_F(PortDialogTest, ANameThatOpensNoDeviceIsRefusedAndCancelKeepsThePort) {
  // COM1 is none of the refused names, so a refused name that got stored would show up in the
  // checks below.
  profile_.SETPROFILE(ELONG_COMMPORT, "COM1");
  for (const char* bad : {"COM9", "LPT1", "/no/such/device", "/etc/passwd", ""}) {
    SCOPED_TRACE(bad);
    std::string text;
    bool stillOpen = false;
    ModalStep step([&] {
      HWND dlg = FindWindow(nullptr, KXCOMDG_TITLE);
      ASSERT_NE(dlg, nullptr);
      EXPECT_EQ(DlgText(dlg, IDC_CD_PORT), "COM1") << "the stored port is shown";
      SetDlgItemText(dlg, IDC_CD_PORT, bad);
      PelquinSetMessageBoxAnswer(IDOK);
      // Sent, not posted: the refusal and its message box are over when this returns, so the text
      // and the window's state can be read at once. The posted Cancel then ends the loop.
      SendMessage(dlg, WM_COMMAND, IDOK, 0);
      PelquinLastMessageBox(&text, nullptr, nullptr);
      stillOpen = IsWindow(dlg) && IsWindowVisible(dlg);
      PostMessage(dlg, WM_COMMAND, IDCANCEL, 0);
    });
    // 2 is IDCANCEL: the dialog was ended by the Cancel, not by the refused OK.
    EXPECT_EQ(run_(nullptr, nullptr), 2);
    EXPECT_TRUE(stillOpen);
    EXPECT_NE(text.find("COM1 to COM4"), std::string::npos) << text;
    EXPECT_EQ(Port(), "COM1");
  }
}

}  // namespace
