// The common dialogs through the class library: the file dialog's messages
// reach the object, and the print dialog names the chosen device.
#include <gtest/gtest.h>

#include <string>

#include "afxdlgs.h"
#include "testenv.h"

namespace {

// Runs a modal dialog without a user: it answers itself during initialisation, with OK for a given
// path and with Cancel for an empty one.
class CPickFileDialog : public CFileDialog {
 public:
  CPickFileDialog(BOOL open, const std::string& pick)
      : CFileDialog(open, "pqx", nullptr, OFN_HIDEREADONLY, "Fax files (*.pqx)|*.pqx|All files (*.*)|*.*||"),
        m_pick(pick) {}
  int inits = 0;
  BOOL OnInitDialog() override {
    ++inits;
    BOOL r = CFileDialog::OnInitDialog();
    if (m_pick.empty()) {
      // Posted rather than sent, as is IDOK below: the command then waits until initialisation is
      // over and the dialog's own loop takes it.
      PostMessage(WM_COMMAND, IDCANCEL, 0);
    } else {
      // edt1 is the standard id of the file name field.
      SetDlgItemText(edt1, m_pick.c_str());
      PostMessage(WM_COMMAND, IDOK, 0);
    }
    return r;
  }

 private:
  std::string m_pick;
};

TEST(CommonDialogs, FileDialogHandsItsMessagesToTheObject) {
  CWinApp app("Common Dialogs");
  std::string dir = testenv::MakeTempDir("filedlg");
  std::string file = testenv::WriteFile(dir + "/Report.Final.pqx", "x");

  CPickFileDialog open(TRUE, file);
  EXPECT_EQ(open.DoModal(), IDOK);
  EXPECT_EQ(open.inits, 1);
  EXPECT_STREQ(open.GetPathName(), file.c_str());
  EXPECT_STREQ(open.GetFileName(), "Report.Final.pqx");
  EXPECT_STREQ(open.GetFileExt(), "pqx");
  // Only the last extension is cut off, so the inner dot stays.
  EXPECT_STREQ(open.GetFileTitle(), "Report.Final");
  // The window is gone after DoModal, while the chosen names remain readable in the object.
  EXPECT_EQ(open.m_hWnd, nullptr);

  CPickFileDialog cancelled(TRUE, "");
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
  EXPECT_EQ(cancelled.inits, 1);
}

TEST(CommonDialogs, PrintDialogNamesTheChosenDevice) {
  CWinApp app("Common Dialogs");
  std::string pdf = "PDF:" + testenv::MakeTempDir("printdlg") + "/out.pdf";
  // The answer must be in place before DoModal; an empty one, as further down, stands for Cancel.
  PelquinSetPrintDlgAnswer(pdf.c_str());
  CPrintDialog dlg(FALSE);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_STREQ(dlg.GetDeviceName(), pdf.c_str());
  EXPECT_TRUE(dlg.PrintAll());
  HDC dc = dlg.GetPrinterDC();
  // The dialog may not have made a device context itself, so one is created then. Either way the
  // caller has to delete it.
  if (!dc) dc = dlg.CreatePrinterDC();
  EXPECT_NE(dc, nullptr);
  if (dc) DeleteDC(dc);

  PelquinSetPrintDlgAnswer("");
  // TRUE asks for the print setup form of the dialog.
  CPrintDialog setup(TRUE);
  EXPECT_EQ(setup.DoModal(), IDCANCEL);
}

}  // namespace

namespace {

TEST(CommonDialogs, ApplicationPrintSetupKeepsThePrinter) {
  CWinApp app("Common Dialogs");
  EXPECT_TRUE(app.GetPrinterDeviceName().IsEmpty());
  std::string pdf = "PDF:" + testenv::MakeTempDir("setup") + "/setup.pdf";
  PelquinSetPrintDlgAnswer(pdf.c_str());
  app.OnFilePrintSetup();
  EXPECT_STREQ(app.GetPrinterDeviceName(), pdf.c_str());
  // Cancelling the next setup keeps the printer chosen before.
  PelquinSetPrintDlgAnswer("");
  app.OnFilePrintSetup();
  EXPECT_STREQ(app.GetPrinterDeviceName(), pdf.c_str());
}

}  // namespace
