// Dialogs with data exchange both ways, and the suite's message box.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "afx_test_ids.h"
#include "afxwin.h"
#include "kxmbx1.h"

namespace {

// Drives a dialog through its data exchange, checks what reaches the controls and what comes back,
// then checks the suite's message box. The dialog's members are the data: DoDataExchange binds
// them to controls, and OnInitDialog runs the test's callback once the controls are filled.
// DoModal blocks, so the callback changes the controls directly but posts the OK or Cancel command
// for the modal loop to handle later. Message box answers are set before a box appears, and the
// fixture puts the setting back to 0 around a test.
class CFormDlg : public CDialog {
 public:
  explicit CFormDlg(CWnd* parent = nullptr) : CDialog(IDD_FORMDLG, parent) {}
  CString m_name = "Ann";
  int m_count = 5;
  int m_urgent = 1;
  int m_choice = 2;
  int m_listSel = 1;
  CString m_kind = "Data";
  // What the test does once the dialog is up.
  std::function<void(CFormDlg*)> whileShown;
  // Counts refused attempts too, since OnOK increments it before the base class validates.
  int okTries = 0;

  // One routine serves both directions, and pDX tells which. A DDV check has to follow the DDX
  // call of its own field, so that it judges the value just read and a refusal concerns that
  // control.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, IDC_NAME, m_name);
    DDV_MaxChars(pDX, m_name, 10);
    DDX_Text(pDX, IDC_COUNT, m_count);
    DDV_MinMaxInt(pDX, m_count, 1, 99);
    DDX_Check(pDX, IDC_URGENT, m_urgent);
    // The member is the zero-based place in the group that starts at IDC_RADIO1, so the initial 2
    // checks IDC_RADIO3.
    DDX_Radio(pDX, IDC_RADIO1, m_choice);
    DDX_LBIndex(pDX, IDC_LIST, m_listSel);
    DDX_CBString(pDX, IDC_KIND, m_kind);
  }
  BOOL OnInitDialog() override {
    // The entries must exist before the base class fills the controls, because index 1 and the
    // text "Data" can only select something already in the lists.
    for (const char* s : {"zero", "one", "two"}) SendDlgItemMessage(IDC_LIST, LB_ADDSTRING, 0, (LPARAM)s);
    for (const char* s : {"Fax", "Data", "Voice"}) SendDlgItemMessage(IDC_KIND, CB_ADDSTRING, 0, (LPARAM)s);
    BOOL r = CDialog::OnInitDialog();
    // Runs after the base call so that the callback sees filled controls. It may be unset, as in
    // the modeless test, and calling an empty std::function would throw.
    if (whileShown) whileShown(this);
    return r;
  }
  void OnOK() override {
    ++okTries;
    CDialog::OnOK();
  }
};

std::string Text(CWnd* dlg, int id) {
  CString s;
  dlg->GetDlgItemText(id, s);
  return s.str();
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override { PelquinSetMessageBoxAnswer(0); }
  void TearDown() override { PelquinSetMessageBoxAnswer(0); }
  // This name is the caption expected on boxes raised by validation and by AfxMessageBox.
  CWinApp app{"Dialog Test"};
};

TEST_F(DialogTest, ModalDialogExchangesDataBothWays) {
  CFormDlg dlg;
  std::string shownName, shownCount, shownKind;
  // The starting values are ones the controls do not report: 9 is no check state, and -2 is
  // neither an index nor the -1 for no selection. A callback that never ran therefore fails the
  // checks.
  UINT shownUrgent = 9, shownRadio2 = 9, shownRadio3 = 9;
  int shownList = -2;
  dlg.whileShown = [&](CFormDlg* d) {
    // The members went to the controls before the dialog was shown.
    shownName = Text(d, IDC_NAME);
    shownCount = Text(d, IDC_COUNT);
    shownUrgent = d->IsDlgButtonChecked(IDC_URGENT);
    shownRadio2 = d->IsDlgButtonChecked(IDC_RADIO2);
    shownRadio3 = d->IsDlgButtonChecked(IDC_RADIO3);
    shownList = (int)d->SendDlgItemMessage(IDC_LIST, LB_GETCURSEL);
    CString kind;
    int sel = (int)d->SendDlgItemMessage(IDC_KIND, CB_GETCURSEL);
    // With no selection the index is -1 and shownKind stays empty. CB_GETLBTEXT takes no buffer
    // size, so buf must hold the longest entry; "Voice" needs 6 bytes.
    if (sel >= 0) {
      char buf[32] = {};
      d->SendDlgItemMessage(IDC_KIND, CB_GETLBTEXT, (WPARAM)sel, (LPARAM)buf);
      shownKind = buf;
    }
    // The user changes everything, then presses OK.
    d->SetDlgItemText(IDC_NAME, "Bob");
    // The blanks are deliberate: the number must still be read as 42.
    d->SetDlgItemText(IDC_COUNT, " 42 ");
    d->CheckDlgButton(IDC_URGENT, 0);
    // Checks the first button and clears the rest of the range, which takes m_choice from 2 to 0.
    d->CheckRadioButton(IDC_RADIO1, IDC_RADIO3, IDC_RADIO1);
    d->SendDlgItemMessage(IDC_LIST, LB_SETCURSEL, 2);
    d->SendDlgItemMessage(IDC_KIND, CB_SETCURSEL, 2);
    d->PostMessage(WM_COMMAND, IDOK, 0);
  };
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(shownName, "Ann");
  EXPECT_EQ(shownCount, "5");
  EXPECT_EQ(shownUrgent, 1u);
  EXPECT_EQ(shownRadio2, 0u);
  EXPECT_EQ(shownRadio3, 1u);
  EXPECT_EQ(shownList, 1);
  EXPECT_EQ(shownKind, "Data");

  EXPECT_STREQ(dlg.m_name, "Bob");
  EXPECT_EQ(dlg.m_count, 42);
  EXPECT_EQ(dlg.m_urgent, 0);
  EXPECT_EQ(dlg.m_choice, 0);
  EXPECT_EQ(dlg.m_listSel, 2);
  EXPECT_STREQ(dlg.m_kind, "Voice");
  EXPECT_EQ(dlg.m_hWnd, nullptr);  // the window is gone, the object stays
}

struct BadInput {
  const char* name;
  const char* count;
  const char* message;
  int countAfter;  // a number that does not parse is not stored; one out of range is, then refused
};

// The first four counts do not parse ("99999999999" is too large for an int), so m_count keeps 5.
// The counts 0 and 100 parse and are stored before the 1 to 99 check refuses them. The long name
// has 13 characters against a limit of 10.
TEST_F(DialogTest, RefusedValuesKeepTheDialogOpen) {
  const BadInput cases[] = {
      {"Bob", "abc", "Please enter an integer.", 5},
      {"Bob", "", "Please enter an integer.", 5},
      {"Bob", "12x", "Please enter an integer.", 5},
      {"Bob", "99999999999", "Please enter an integer.", 5},
      {"Bob", "0", "Please enter an integer between 1 and 99.", 0},
      {"Bob", "100", "Please enter an integer between 1 and 99.", 100},
      {"Much too long", "5", "Enter no more than 10 characters.", 5},
  };
  for (const auto& c : cases) {
    // A new dialog for each case starts again with m_count 5 and okTries 0.
    CFormDlg dlg;
    dlg.whileShown = [&](CFormDlg* d) {
      // A limit of 0 asks for the largest length the control allows, not for an empty field.
      d->SendDlgItemMessage(IDC_NAME, EM_LIMITTEXT, 0);  // as if the field took any length
      d->SetDlgItemText(IDC_NAME, c.name);
      d->SetDlgItemText(IDC_COUNT, c.count);
      PelquinSetMessageBoxAnswer(IDOK);
      // Posted messages keep their order, so OK is tried and refused before Cancel arrives. If OK
      // had been accepted, DoModal would return IDOK.
      d->PostMessage(WM_COMMAND, IDOK, 0);      // refused: the dialog stays
      d->PostMessage(WM_COMMAND, IDCANCEL, 0);  // then the user gives up
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL) << c.count;
    EXPECT_EQ(dlg.okTries, 1);
    EXPECT_EQ(dlg.m_count, c.countAfter) << c.count;
    std::string text, caption;
    UINT type = 0;
    PelquinLastMessageBox(&text, &caption, &type);
    EXPECT_EQ(text, c.message);
    EXPECT_EQ(caption, "Dialog Test");
  }
}

TEST_F(DialogTest, ModelessDialogAndMissingTemplate) {
  CFormDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_FORMDLG));
  ASSERT_NE(dlg.m_hWnd, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(dlg.m_hWnd), &dlg);
  EXPECT_EQ(Text(&dlg, IDC_NAME), "Ann");
  dlg.SetDlgItemText(IDC_COUNT, "7");
  // Reads the controls without closing the dialog and returns TRUE because 7 lies within 1 to 99.
  // UpdateData(FALSE) below goes the other way.
  EXPECT_TRUE(dlg.UpdateData(TRUE));
  EXPECT_EQ(dlg.m_count, 7);
  dlg.m_name = "Zed";
  EXPECT_TRUE(dlg.UpdateData(FALSE));
  EXPECT_EQ(Text(&dlg, IDC_NAME), "Zed");
  dlg.DestroyWindow();
  EXPECT_EQ(dlg.m_hWnd, nullptr);

  // No template has this id, so the modal call reports -1 and the modeless one FALSE.
  CDialog missing(999);
  EXPECT_EQ(missing.DoModal(), -1);
  EXPECT_FALSE(missing.Create(999));
}

TEST_F(DialogTest, SuiteMessageBoxAnswersAndShowsItsTexts) {
  struct Case {
    const char* text;
    const char* caption;
    UINT style;
    int answer;
  };
  const Case cases[] = {
      {"Delete the item?", "Warning", 0x24, IDYES},
      {"Delete the item?", "Warning", 0x24, IDNO},
      {"Cannot open the port.", "Pelquin", 0x30, IDOK},
  };
  for (const auto& c : cases) {
    // The answer must be in place before the call, because the box returns it instead of waiting
    // for a user.
    PelquinSetMessageBoxAnswer(c.answer);
    EXPECT_EQ(_KXMESSAGEBOX(nullptr, c.text, c.caption, c.style, 0, 1, 0), c.answer);
    std::string text, caption;
    UINT type = 0;
    PelquinLastMessageBox(&text, &caption, &type);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(caption, c.caption);
    EXPECT_EQ(type, c.style);
  }
  // A vanished owner and null texts are no reason to fail.
  PelquinSetMessageBoxAnswer(IDOK);
  EXPECT_EQ(_KXMESSAGEBOX((HWND)(uintptr_t)0xFFF0, nullptr, nullptr, 0x30, 10, 1, 0), IDOK);
  std::string text, caption;
  PelquinLastMessageBox(&text, &caption, nullptr);
  EXPECT_EQ(text, "");

  PelquinSetMessageBoxAnswer(IDOK);
  // The text comes from the string resource. No caption is passed, so the application's name is
  // used.
  EXPECT_EQ(AfxMessageBox(IDS_GREETING), IDOK);
  PelquinLastMessageBox(&text, &caption, nullptr);
  EXPECT_EQ(text, "Hello, world");
  EXPECT_EQ(caption, "Dialog Test");
}

}  // namespace
