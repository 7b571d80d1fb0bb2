// The suite's property sheets and pages: the look, fonts, placement and help
// of the dialog base, narrower standard buttons, buttons a sheet can drop,
// and a restore-defaults operation on every page.
#pragma once

#include "afxdlgs.h"
#include "lookfeeldlg.h"

class CLookFeelPropertySheet : public CPropertySheet {
 public:
  CLookFeelPropertySheet(LPCSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage, WORD placement = 0);
  CLookFeelPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage, WORD placement = 0);
  CLookFeelPropertySheet(LPCSTR pszCaption, CWnd* pParentWnd, WORD placement = 0);
  CLookFeelPropertySheet(UINT nIDCaption, CWnd* pParentWnd, WORD placement = 0);
  explicit CLookFeelPropertySheet(LPCSTR pszCaption, WORD placement = 0);
  explicit CLookFeelPropertySheet(UINT nIDCaption, WORD placement = 0);
  ~CLookFeelPropertySheet() override;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The sheet's modal loop offers each message to the help hook, as a
  // dialog's does, so F1 reaches the page on top.
  BOOL PreTranslateMessage(MSG* pMsg) override;
  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnHelp();

  // Narrows a standard button to `width` dialog units; slot counts its place
  // from the right, so narrowed buttons keep their right-aligned row.
  void PlaceButton(CWnd* pButton, int width, int slot);
  // Hides a standard button; the buttons left of it close up to the right.
  void RemoveButton(UINT nID);
  void SetCaption(LPCSTR text);
  void SetHelpWindow(HWND hwnd);

 protected:
  CLookFeelDialog m_lookDlg;  // runs the caption routines on the sheet's window
  WORD m_nPlacement;
  WORD m_bSystemCaption = 0;
  HFONT m_hSheetFont = nullptr;
  HFONT m_hButtonFonts[4] = {};  // OK, Cancel, Apply Now, Help
  DECLARE_MESSAGE_MAP()
};

class CLookFeelPropertyPage : public CPropertyPage {
 public:
  CLookFeelPropertyPage(LPCSTR lpszTemplateName, UINT nIDCaption, UINT nHelpID);
  CLookFeelPropertyPage(UINT nIDTemplate, UINT nIDCaption, UINT nHelpID);
  CLookFeelPropertyPage(LPCSTR lpszTemplateName, UINT nHelpID);
  CLookFeelPropertyPage(UINT nIDTemplate, UINT nHelpID);
  ~CLookFeelPropertyPage() override;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;
  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  // Puts the page's controls back to the factory defaults.
  virtual void OnDefault() {}
  void OnHelp();
  // Makes the page active as the sheet would and keeps whether it was shown.
  BOOL ActivatePage();

  void SetHelpID(UINT nID) { m_nHelpID = (WORD)nID; }
  UINT GetHelpID() const { return m_nHelpID; }
  void SetCaption(LPCSTR text);
  void SetHelpWindow(HWND hwnd);

  WORD m_bInitialized = 0;  // the page's controls hold data

 protected:
  CLookFeelDialog m_lookDlg;
  WORD m_nHelpID;
  WORD m_bSystemCaption = 0;
  HFONT m_hFont = nullptr;
  DECLARE_MESSAGE_MAP()
};
