// Property sheets: pages made when first shown, data kept by refusing to
// leave a page, the standard buttons and help routed to the page on top.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx_test_ids.h"
#include "afxdlgs.h"

namespace {

class CCountPage : public CPropertyPage {
 public:
  CCountPage() : CPropertyPage(IDD_PAGE1) {}
  int m_count = 3;
  int oks = 0, cancels = 0, helps = 0;
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, IDC_PAGE_COUNT, m_count);
    DDV_MinMaxInt(pDX, m_count, 1, 9);
  }
  void OnOK() override { ++oks; }
  void OnCancel() override { ++cancels; }
  afx_msg LRESULT OnHelp(WPARAM, LPARAM) {
    ++helps;
    return 1;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CCountPage, CPropertyPage)
ON_MESSAGE(WM_COMMANDHELP, OnHelp)
END_MESSAGE_MAP()

class CFlagPage : public CPropertyPage {
 public:
  CFlagPage() : CPropertyPage(IDD_PAGE2, IDS_SECOND_PAGE) {}
  int m_flag = 1;
  int oks = 0, setActives = 0;
  void DoDataExchange(CDataExchange* pDX) override { DDX_Check(pDX, IDC_PAGE_FLAG, m_flag); }
  BOOL OnSetActive() override {
    ++setActives;
    return CPropertyPage::OnSetActive();
  }
  void OnOK() override { ++oks; }
};

class SheetTest : public ::testing::Test {
 protected:
  void SetUp() override { PelquinSetMessageBoxAnswer(IDOK); }
  void TearDown() override { PelquinSetMessageBoxAnswer(0); }
  CWinApp app{"Sheet Test"};
};

TEST_F(SheetTest, ModelessSheetSwitchesPagesAndKeepsRefusedData) {
  CCountPage first;
  CFlagPage second;
  CPropertySheet sheet("Settings");
  sheet.AddPage(&first);
  sheet.AddPage(&second);
  ASSERT_TRUE(sheet.Create());
  CString caption;
  sheet.GetWindowText(caption);
  EXPECT_STREQ(caption, "Settings");
  EXPECT_EQ(sheet.GetActivePage(), &first);
  EXPECT_NE(first.m_hWnd, nullptr);
  EXPECT_EQ(second.m_hWnd, nullptr);  // made when first shown
  EXPECT_STREQ(first.GetCaption(), "First");  // from the template
  EXPECT_STREQ(second.GetCaption(), "Second");  // from its string

  // The four buttons sit right-aligned in one row; Apply Now waits for a change.
  HWND ok = ::GetDlgItem(sheet.m_hWnd, IDOK), cancel = ::GetDlgItem(sheet.m_hWnd, IDCANCEL);
  HWND apply = ::GetDlgItem(sheet.m_hWnd, ID_APPLY_NOW), help = ::GetDlgItem(sheet.m_hWnd, ID_HELP);
  ASSERT_TRUE(ok && cancel && apply && help);
  CRect rOk, rCancel, rApply, rHelp, client;
  ::GetWindowRect(ok, rOk);
  ::GetWindowRect(cancel, rCancel);
  ::GetWindowRect(apply, rApply);
  ::GetWindowRect(help, rHelp);
  EXPECT_EQ(rOk.top, rHelp.top);
  EXPECT_LT(rOk.right, rCancel.left);
  EXPECT_LT(rCancel.right, rApply.left);
  EXPECT_LT(rApply.right, rHelp.left);
  EXPECT_FALSE(::IsWindowEnabled(apply));
  first.SetModified();
  EXPECT_TRUE(::IsWindowEnabled(apply));

  // A value the page refuses keeps it on top.
  first.SetDlgItemText(IDC_PAGE_COUNT, "42");
  EXPECT_FALSE(sheet.SetActivePage(1));
  EXPECT_EQ(sheet.GetActivePage(), &first);
  first.SetDlgItemText(IDC_PAGE_COUNT, "7");
  // A click on the second tab shows the second page.
  CRect tab;
  sheet.GetTabRect(1, tab);
  ASSERT_FALSE(tab.IsRectEmpty());
  sheet.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(tab.CenterPoint().x, tab.CenterPoint().y));
  EXPECT_EQ(sheet.GetActivePage(), &second);
  EXPECT_EQ(first.m_count, 7);
  EXPECT_FALSE(first.IsWindowVisible());
  EXPECT_TRUE(second.IsWindowVisible());
  EXPECT_EQ(second.setActives, 1);

  // Help goes to the page on top: the second has no help of its own.
  sheet.SendMessage(WM_COMMAND, ID_HELP, MAKELPARAM(HandleValue(help), BN_CLICKED));
  EXPECT_EQ(first.helps, 0);
  sheet.SetActivePage(&first);
  sheet.SendMessage(WM_COMMAND, ID_HELP, MAKELPARAM(HandleValue(help), BN_CLICKED));
  EXPECT_EQ(first.helps, 1);

  // Apply Now: every made page takes its data; the sheet stays.
  sheet.SendMessage(WM_COMMAND, ID_APPLY_NOW, MAKELPARAM(HandleValue(apply), BN_CLICKED));
  EXPECT_EQ(first.oks, 1);
  EXPECT_EQ(second.oks, 1);
  EXPECT_FALSE(::IsWindowEnabled(apply));
  EXPECT_NE(sheet.m_hWnd, nullptr);
  // OK ends it.
  sheet.SendMessage(WM_COMMAND, IDOK, MAKELPARAM(HandleValue(ok), BN_CLICKED));
  EXPECT_EQ(first.oks, 2);
  EXPECT_EQ(sheet.m_hWnd, nullptr);
}

class CAutoOkPage : public CCountPage {
 public:
  BOOL OnInitDialog() override {
    BOOL r = CCountPage::OnInitDialog();
    SetDlgItemText(IDC_PAGE_COUNT, "5");
    GetParent()->PostMessage(WM_COMMAND, IDOK, 0);
    return r;
  }
};

class CAutoCancelPage : public CCountPage {
 public:
  BOOL OnInitDialog() override {
    BOOL r = CCountPage::OnInitDialog();
    GetParent()->PostMessage(WM_CLOSE);
    return r;
  }
};

TEST_F(SheetTest, ModalSheetRunsUntilOkOrCancel) {
  {
    CAutoOkPage first;
    CFlagPage second;
    CPropertySheet sheet(IDS_GREETING);
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(first.m_count, 5);
    EXPECT_EQ(first.oks, 1);
    EXPECT_EQ(second.oks, 0);  // never shown: nothing to take
    EXPECT_EQ(second.m_hWnd, nullptr);
    EXPECT_EQ(sheet.m_hWnd, nullptr);
  }
  {
    CAutoCancelPage only;
    CPropertySheet sheet("Cancel me");
    sheet.AddPage(&only);
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(only.cancels, 1);
    EXPECT_EQ(only.m_count, 3);
  }
  // A sheet without pages cannot be made.
  CPropertySheet empty("Empty");
  EXPECT_EQ(empty.DoModal(), -1);
}

}  // namespace
