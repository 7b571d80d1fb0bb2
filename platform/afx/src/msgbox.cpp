// Message boxes of the class library.
#include "afxwin.h"

// Shows message boxes, captioned with the application's name unless the caller gives a caption.
int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT) {
  CWinApp* app = AfxGetApp();
  CWnd* main = AfxGetMainWnd();
  HWND owner = main ? main->m_hWnd : nullptr;
  // While a dialog is open, the box should belong to it and not to the main window behind it.
  if (owner) owner = ::GetLastActivePopup(owner);
  return ::MessageBox(owner, lpszText, app && app->m_pszAppName ? app->m_pszAppName : "", nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
  CString text;
  text.LoadString(nIDPrompt);
  // An nIDHelp of -1 selects the prompt's own identifier.
  return AfxMessageBox(text, nType, nIDHelp == (UINT)-1 ? nIDPrompt : nIDHelp);
}

int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType) {
  CWinApp* app = AfxGetApp();
  if (!lpszCaption) lpszCaption = app && app->m_pszAppName ? app->m_pszAppName : "";
  return ::MessageBox(m_hWnd, lpszText, lpszCaption, nType);
}
