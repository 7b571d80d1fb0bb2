// The common dialogs of the class library.
#include <cstring>

#include "afxdlgs.h"
#include "afximpl.h"

// The hook of the class library's common dialogs: the dialog's window is
// handed to its object at its first message; WM_INITDIALOG is answered by
// the object's OnInitDialog, everything else by the dialog's own handling
// after the object's map has seen it.
static UINT AfxCommDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return (UINT)AfxDlgProc(hWnd, message, wParam, lParam);
}

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags,
                         LPCSTR lpszFilter, CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog) {
  m_pParentWnd = pParentWnd;
  std::memset(&m_ofn, 0, sizeof m_ofn);
  m_ofn.lStructSize = sizeof m_ofn;
  m_ofn.lpstrFile = m_szFileName;
  m_ofn.nMaxFile = sizeof m_szFileName;
  m_ofn.lpstrFileTitle = m_szFileTitle;
  m_ofn.nMaxFileTitle = sizeof m_szFileTitle;
  m_ofn.Flags = dwFlags | OFN_ENABLEHOOK;
  m_ofn.lpfnHook = AfxCommDlgProc;
  m_ofn.hInstance = AfxGetResourceHandle();
  if (lpszDefExt) {
    m_strDefExt = lpszDefExt;
    m_ofn.lpstrDefExt = m_strDefExt.c_str();
  }
  if (lpszFileName) lstrcpyn(m_szFileName, lpszFileName, sizeof m_szFileName);
  if (lpszFilter) {
    // '|' separates the texts; the list ends with a second zero.
    m_strFilter = lpszFilter;
    for (char& c : m_strFilter)
      if (c == '|') c = '\0';
    m_strFilter.push_back('\0');
    m_strFilter.push_back('\0');
    m_ofn.lpstrFilter = m_strFilter.data();
  }
}

int CFileDialog::DoModal() {
  m_ofn.hwndOwner = PreModal();
  // A derived dialog may have put its own hook in place of the library's.
  if ((m_ofn.Flags & OFN_ENABLEHOOK) && !m_ofn.lpfnHook) m_ofn.lpfnHook = AfxCommDlgProc;
  CWnd* outer = AfxSetDialogInit(this);
  m_bModal = TRUE;
  BOOL ok = m_bOpenFileDialog ? ::GetOpenFileName(&m_ofn) : ::GetSaveFileName(&m_ofn);
  m_bModal = FALSE;
  AfxSetDialogInit(outer);
  if (m_hWnd && !::IsWindow(m_hWnd)) Detach();
  return ok ? IDOK : IDCANCEL;
}

void CFileDialog::OnOK() { Default(); }
void CFileDialog::OnCancel() { Default(); }

CString CFileDialog::GetFileName() const {
  const char* slash = std::strrchr(m_szFileName, '/');
  return CString(slash ? slash + 1 : m_szFileName);
}

CString CFileDialog::GetFileExt() const {
  CString name = GetFileName();
  int dot = name.ReverseFind('.');
  return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const {
  CString name = GetFileName();
  int dot = name.ReverseFind('.');
  return dot < 0 ? name : name.Left(dot);
}

IMPLEMENT_DYNAMIC(CPrintDialog, CDialog)

CPrintDialog::CPrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags, CWnd* pParentWnd) {
  m_pParentWnd = pParentWnd;
  std::memset(&m_pd, 0, sizeof m_pd);
  m_pd.lStructSize = sizeof m_pd;
  m_pd.Flags = dwFlags | (bPrintSetupOnly ? PD_PRINTSETUP : PD_RETURNDC);
  m_pd.nFromPage = m_pd.nToPage = m_pd.nMinPage = 1;
  m_pd.nMaxPage = 0xFFFF;
  m_pd.nCopies = 1;
}

CPrintDialog::~CPrintDialog() {
  if (m_pd.hDevMode) ::GlobalFree(m_pd.hDevMode);
  if (m_pd.hDevNames) ::GlobalFree(m_pd.hDevNames);
}

int CPrintDialog::DoModal() {
  m_pd.hwndOwner = PreModal();
  return ::PrintDlg(&m_pd) ? IDOK : IDCANCEL;
}

BOOL CPrintDialog::GetDefaults() {
  DWORD flags = m_pd.Flags;
  m_pd.Flags = (flags | PD_RETURNDEFAULT) & ~PD_RETURNDC;
  BOOL ok = ::PrintDlg(&m_pd);
  m_pd.Flags = flags;
  return ok;
}

CString CPrintDialog::GetDeviceName() const { return CString(PelquinDevNamesDevice(m_pd.hDevNames)); }

HDC CPrintDialog::CreatePrinterDC() {
  std::string device = PelquinDevNamesDevice(m_pd.hDevNames);
  if (device.empty()) return nullptr;
  // With the device mode chosen (copies, paper, orientation).
  const void* block = m_pd.hDevMode ? ::GlobalLock(m_pd.hDevMode) : nullptr;
  m_pd.hDC = ::CreateDC(nullptr, device.c_str(), nullptr, block);
  if (block) ::GlobalUnlock(m_pd.hDevMode);
  return m_pd.hDC;
}

void CPrintDialog::OnOK() { Default(); }
void CPrintDialog::OnCancel() { Default(); }
