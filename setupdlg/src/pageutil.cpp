// The setup pages' shared routines.
#include "pageutil.h"

#include <cstring>

#include "kxcmmn1.h"
#include "kxmbx1.h"
#include "kxstp1.h"
#include "resource.h"

std::string LoadLibString(UINT id) {
  char text[512] = "";
  ::LoadString(AfxGetResourceHandle(), id, text, sizeof text);
  return text;
}

namespace {

int Box(CWnd* pWnd, const char* text, UINT style) {
  std::string caption = LoadLibString(IDS_PAGECAPTION);
  return _KXMESSAGEBOX(pWnd ? pWnd->GetSafeHwnd() : nullptr, text, caption.c_str(), style, 0, 1, 0);
}

// "%1" and "%2" of a message replaced by the texts.
std::string Fill(std::string format, const std::string& one, const std::string& two = "") {
  for (auto [key, value] : {std::pair<const char*, const std::string*>{"%1", &one}, {"%2", &two}}) {
    size_t at = format.find(key);
    if (at != std::string::npos) format.replace(at, 2, *value);
  }
  return format;
}

std::string FieldText(CWnd* pPage, int nID) {
  char text[261] = "";
  ::GetDlgItemText(pPage->m_hWnd, nID, text, sizeof text);
  return text;
}

void FocusField(CWnd* pPage, int nID) {
  HWND field = ::GetDlgItem(pPage->m_hWnd, nID);
  if (!field) return;
  ::SetFocus(field);
  ::SendMessage(field, EM_SETSEL, 0, MAKELPARAM(0, -1));
}

}  // namespace

void PageMessage(CWnd* pWnd, UINT nIDText) { Box(pWnd, LoadLibString(nIDText).c_str(), 0x30); }
void PageMessageText(CWnd* pWnd, const char* text) { Box(pWnd, text, 0x30); }
int PageQuestion(CWnd* pWnd, UINT nIDText) { return Box(pWnd, LoadLibString(nIDText).c_str(), 0x24); }
int PageQuestionText(CWnd* pWnd, const char* text) { return Box(pWnd, text, 0x24); }

BOOL CheckFileField(CWnd* pPage, int nID, UINT nIDFieldName, BOOL bOwnerSheet) {
  HWND field = ::GetDlgItem(pPage->m_hWnd, nID);
  if (field && !::IsWindowEnabled(field)) return TRUE;
  if (VALIDATEFILE(FieldText(pPage, nID).c_str())) return TRUE;
  char title[128] = "";
  ::GetWindowText(pPage->m_hWnd, title, sizeof title);
  std::string text = Fill(LoadLibString(IDS_FILEINVALID), LoadLibString(nIDFieldName), title);
  PageMessageText(bOwnerSheet ? pPage->GetParent() : pPage, text.c_str());
  FocusField(pPage, nID);
  return FALSE;
}

BOOL CheckPathField(CWnd* pPage, int nID, BOOL bOwnerSheet, BOOL bQuiet) {
  HWND field = ::GetDlgItem(pPage->m_hWnd, nID);
  if (field && !::IsWindowEnabled(field)) return TRUE;
  std::string path = FieldText(pPage, nID);
  if (VALIDATEPATH(path.c_str())) return TRUE;
  if (bQuiet) return FALSE;
  std::string text = Fill(LoadLibString(IDS_PATHINVALID), path);
  PageMessageText(bOwnerSheet ? pPage->GetParent() : pPage, text.c_str());
  FocusField(pPage, nID);
  return FALSE;
}

void BrowseForDirectory(CWnd* pPage, int nID) {
  char buffer[261] = "";
  ::GetDlgItemText(pPage->m_hWnd, nID, buffer, sizeof buffer);
  CSelectDirDialog dlg(buffer);
  if (dlg.DoModal() == IDOK) ::SetDlgItemText(pPage->m_hWnd, nID, buffer);
}

void BrowseForFile(CWnd* pPage, int nID, UINT nIDFilter, BOOL bOwnerSheet) {
  std::string filter = LoadLibString(nIDFilter);
  CLookFeelFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_SHOWHELP | OFN_FILEMUSTEXIST, filter.c_str(),
                          bOwnerSheet ? pPage->GetParent() : pPage);
  dlg.SetHelpID(HID_BROWSEFILE);
  if (dlg.DoModal() == IDOK) ::SetDlgItemText(pPage->m_hWnd, nID, dlg.GetPathName());
}

// ---- Select Directory ----------------------------------------------------------------------
namespace {
constexpr UINT kCopyDirectory = WM_USER + 261;
}

CSelectDirDialog::CSelectDirDialog(char* pBuffer)
    : CLookFeelFileDialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_SHOWHELP | OFN_ENABLETEMPLATE, nullptr,
                          nullptr),
      m_pBuffer(pBuffer), m_strDir(pBuffer ? pBuffer : "") {
  m_ofn.hInstance = AfxGetResourceHandle();
  m_ofn.lpTemplateName = MAKEINTRESOURCE(IDD_SELECTDIR);
  m_ofn.lpstrInitialDir = m_strDir.c_str();
  SetHelpID(HID_SELECTDIR);
}

CSelectDirDialog::~CSelectDirDialog() {
  if (m_hLabelFont) ::DeleteObject(m_hLabelFont);
}

BOOL CSelectDirDialog::OnInitDialog() {
  BOOL r = CLookFeelFileDialog::OnInitDialog();
  m_hLabelFont = ::CreateFont(5, 3, 0, 0, 400, 0, 0, 0, 0, 1, 2, 1, 0x21, "MS Arial");
  if (m_hLabelFont) SendDlgItemMessage(IDC_SELDIR_LABEL, WM_SETFONT, (WPARAM)m_hLabelFont, 0);
  char current[261] = "";
  GetDlgItemText(IDC_SELDIR_LABEL, current, sizeof current);
  SetDlgItemText(IDC_SELDIR_EDIT, m_strDir.empty() ? current : m_strDir.c_str());
  return r;
}

BOOL CSelectDirDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The directory list moved: once the dialog has shown the new current
  // directory, the edit takes it.
  if (LOWORD(wParam) == lst2) PostMessage(kCopyDirectory, 0, 0);
  return CLookFeelFileDialog::OnCommand(wParam, lParam);
}

LRESULT CSelectDirDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kCopyDirectory) {
    char current[261] = "";
    GetDlgItemText(IDC_SELDIR_LABEL, current, sizeof current);
    SetDlgItemText(IDC_SELDIR_EDIT, current);
    return 0;
  }
  return CLookFeelFileDialog::WindowProc(message, wParam, lParam);
}

void CSelectDirDialog::OnOK() {
  if (!CheckPathField(this, IDC_SELDIR_EDIT, TRUE, FALSE)) return;
  char chosen[261] = "";
  GetDlgItemText(IDC_SELDIR_EDIT, chosen, sizeof chosen);
  if (m_pBuffer) std::strcpy(m_pBuffer, chosen);
  EndDialog(IDOK);
}

// ---- Print set-up with help ----------------------------------------------------------------
CHelpPrintDialog::CHelpPrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags, CWnd* pParentWnd)
    : CPrintDialog(bPrintSetupOnly, dwFlags, pParentWnd) {}

CHelpPrintDialog::~CHelpPrintDialog() {
  if (m_hFont) ::DeleteObject(m_hFont);
}

BOOL CHelpPrintDialog::OnInitDialog() {
  if (!m_bLookActive) CLookFeelDialog::SetNormalWeightFont(m_hWnd, &m_hFont);
  return CPrintDialog::OnInitDialog();
}

BOOL CHelpPrintDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == 57669 && m_nHelpID) {
    KXWINHELP(m_hWnd, (UINT)m_nHelpID, 0);
    return TRUE;
  }
  return CPrintDialog::OnCommand(wParam, lParam);
}

// ---- StartUp items -------------------------------------------------------------------------
void ProgramGroupItem(BOOL bMain, BOOL bMenu, BOOL bOn) {
  if (!bMain && !bMenu) return;
  HINSTANCE library = nullptr;
  if (KXLOADLIBRARY(&library, 35, 0) != 0 || !library) return;
  using InitFn = int (*)(int);
  using VoidFn = int (*)();
  using GroupFn = int (*)(const char*, const char*, int);
  using AddFn = int (*)(const char*, const char*);
  using DelFn = int (*)(const char*);
  auto init = reinterpret_cast<InitFn>(::GetProcAddress(library, "InitKXUtil"));
  auto deinit = reinterpret_cast<VoidFn>(::GetProcAddress(library, "DeInitKXUtil"));
  if (init && deinit && init(1)) {
    auto group = reinterpret_cast<GroupFn>(::GetProcAddress(library, "ProgmanManageGroup"));
    auto add = reinterpret_cast<AddFn>(::GetProcAddress(library, "ProgmanAddItem"));
    auto del = reinterpret_cast<DelFn>(::GetProcAddress(library, "ProgmanDeleteItem"));
    std::string startup = LoadLibString(IDS_STARTUPGROUP);
    if (group && add && del && group(startup.c_str(), startup.c_str(), 0)) {
      CQSETUPPROFILE profile;
      auto apply = [&](UINT nameId, int programItem, int flagItem) {
        std::string name = LoadLibString(nameId);
        char program[300] = "";
        profile.GETPROFILE((ESETUPLONGSTRITEMS)programItem, program, sizeof program);
        std::string command = std::string("\"") + program + "\"";
        if (bOn) {
          if (add(name.c_str(), command.c_str())) profile.SETPROFILE((ESETUPNUMITEMS)flagItem, 1UL);
        } else if (del(name.c_str())) {
          // Only an entry that is gone is recorded as gone.
          profile.SETPROFILE((ESETUPNUMITEMS)flagItem, 0UL);
        }
      };
      if (bMain) apply(IDS_PROGRAMITEM, 9, 9);
      if (bMenu) apply(IDS_MENUITEM, ELONG_MENUPROGRAM, 10);
    }
    deinit();
  }
  ::FreeLibrary(library);
}
