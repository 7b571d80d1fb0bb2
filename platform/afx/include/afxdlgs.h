// The class library's property sheets and pages.
#pragma once

#include <vector>

#include "afxwin.h"

class CPropertySheet;

// A page: a child dialog of its sheet, made the first time it is shown.
class CPropertyPage : public CDialog {
  DECLARE_DYNAMIC(CPropertyPage)
 public:
  explicit CPropertyPage(LPCSTR lpszTemplateName, UINT nIDCaption = 0);
  explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
  ~CPropertyPage() override;

  // The page becomes the one on top (TRUE to accept) / stops being it
  // (FALSE keeps it on top: its data were refused).
  virtual BOOL OnSetActive();
  virtual BOOL OnKillActive();
  // OK and Cancel of the sheet, for every page that was made.
  void OnOK() override;
  void OnCancel() override;
  void SetModified(BOOL bChanged = TRUE);
  BOOL IsModified() const { return m_bChanged; }
  CPropertySheet* GetSheet() const { return m_pSheet; }
  const CString& GetCaption() const { return m_strCaption; }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 protected:
  CString m_strCaption;
  BOOL m_bChanged = FALSE;
  BOOL m_bFirstSetActive = TRUE;
  CPropertySheet* m_pSheet = nullptr;
  BOOL CreatePage();
  friend class CPropertySheet;
};

// A sheet of pages with a row of tabs and the buttons OK, Cancel, Apply Now
// (ID_APPLY_NOW) and Help (ID_HELP).
class CPropertySheet : public CWnd {
  DECLARE_DYNAMIC(CPropertySheet)
 public:
  explicit CPropertySheet(LPCSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  explicit CPropertySheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  ~CPropertySheet() override;

  void AddPage(CPropertyPage* pPage);
  void RemovePage(CPropertyPage* pPage);
  void RemovePage(int nPage);
  int GetPageCount() const { return (int)m_pages.size(); }
  CPropertyPage* GetPage(int nPage) const;
  CPropertyPage* GetActivePage() const { return GetPage(m_nCurPage); }
  int GetActiveIndex() const { return m_nCurPage; }
  BOOL SetActivePage(int nPage);
  BOOL SetActivePage(CPropertyPage* pPage);
  void SetTitle(LPCSTR lpszText);
  // Modal: answers IDOK or IDCANCEL (-1 when the sheet could not be made).
  virtual int DoModal();
  BOOL Create(CWnd* pParentWnd = nullptr, DWORD dwStyle = WS_SYSMENU | WS_POPUP | WS_CAPTION | WS_VISIBLE,
              DWORD dwExStyle = 0);
  void EndDialog(int nEndID);
  // The rectangle of tab nPage in client coordinates (empty for none).
  void GetTabRect(int nPage, LPRECT lpRect) const;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnClose();
  afx_msg LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);

 protected:
  std::vector<CPropertyPage*> m_pages;
  CString m_strCaption;
  CWnd* m_pParentWnd = nullptr;
  int m_nCurPage = -1;
  UINT m_nSelectPage = 0;
  BOOL m_bModeless = TRUE;
  volatile bool m_bDone = false;
  int m_nModalResult = IDCANCEL;
  CRect m_rectPage;   // where pages go
  std::vector<CRect> m_tabs;
  HFONT m_hFont = nullptr;
  CSize m_sizeUnits{0, 0};   // the first page's template size, for scaling the others
  CSize m_sizePixels{0, 0};  // and its size made
  CSize TemplateSize(CPropertyPage* pPage) const;
  void LayoutTabs();
  void PressButton(int nID);
  void UpdateApplyNow();
  friend class CPropertyPage;
  DECLARE_MESSAGE_MAP()
};

// ---- Common dialogs -------------------------------------------------------------------
// The File Open and Save As dialog; the class library's hook brings its
// messages to this object, so a derived class handles them in its map.
class CFileDialog : public CDialog {
  DECLARE_DYNAMIC(CFileDialog)
 public:
  // Filters are "text|pattern|text|pattern||", as the class library has them.
  CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt = nullptr, LPCSTR lpszFileName = nullptr,
              DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR lpszFilter = nullptr,
              CWnd* pParentWnd = nullptr);
  OPENFILENAME m_ofn;
  int DoModal() override;
  CString GetPathName() const { return CString(m_szFileName); }
  CString GetFileName() const;   // the name with its extension
  CString GetFileExt() const;    // without the dot
  CString GetFileTitle() const;  // the name without its extension
  BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0; }
  void OnOK() override;      // the dialog's own handling checks and ends it
  void OnCancel() override;

 protected:
  BOOL m_bOpenFileDialog;
  std::string m_strFilter;
  std::string m_strDefExt;
  char m_szFileTitle[64] = {};
  char m_szFileName[_MAX_PATH] = {};
};

// The Print and Print Setup dialog.
class CPrintDialog : public CDialog {
  DECLARE_DYNAMIC(CPrintDialog)
 public:
  explicit CPrintDialog(BOOL bPrintSetupOnly,
                        DWORD dwFlags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE |
                                        PD_NOSELECTION,
                        CWnd* pParentWnd = nullptr);
  ~CPrintDialog() override;
  PRINTDLG m_pd;
  int DoModal() override;
  BOOL GetDefaults();
  CString GetDeviceName() const;
  int GetCopies() const { return m_pd.nCopies; }
  int GetFromPage() const { return m_pd.nFromPage; }
  int GetToPage() const { return m_pd.nToPage; }
  BOOL PrintAll() const { return !(m_pd.Flags & (PD_PAGENUMS | PD_SELECTION)); }
  BOOL PrintRange() const { return (m_pd.Flags & PD_PAGENUMS) != 0; }
  BOOL PrintSelection() const { return (m_pd.Flags & PD_SELECTION) != 0; }
  // A device context for the chosen printer (PD_RETURNDC), which the caller deletes.
  HDC GetPrinterDC() const { return m_pd.hDC; }
  HDC CreatePrinterDC();
  void OnOK() override;
  void OnCancel() override;
};
