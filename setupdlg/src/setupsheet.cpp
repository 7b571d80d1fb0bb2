// The setup-sheet pattern.
#include "setupsheet.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pageutil.h"
#include "resource.h"

// Routes window creation to OnCreate, which puts the Default button in Apply Now's place, and
// closing to OnClose, which acts as Cancel. Button clicks come through OnCommand instead, and
// Enter and Escape are turned into such commands by PreTranslateMessage. From there OnSheetOK
// checks and saves the pages, while OnSheetDefault turns to the active page alone.
BEGIN_MESSAGE_MAP(CSetupSheet, CLookFeelPropertySheet)
ON_WM_CREATE()
ON_WM_CLOSE()
END_MESSAGE_MAP()

long ReadDecimal(const char* text) {
  if (!text) return 0;
  while (*text == ' ') ++text;
  // p just looks past the sign for a digit; strtol then parses from text, sign included. "12ab"
  // gives 12, and "-" or "ab" gives 0.
  const char* p = text;
  if (*p == '-' || *p == '+') ++p;
  if (!std::isdigit((unsigned char)*p)) return 0;
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would be
  // mistaken for a new one.
  errno = 0;
  long v = std::strtol(text, nullptr, 10);
  // A number too large for a long reads as 0, not as the largest long.
  return errno == ERANGE ? 0 : v;
}

CSetupSheet::CSetupSheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage, OkStyle style, BOOL bDefaultEnabled,
                         WORD placement)
    : CLookFeelPropertySheet(nIDCaption, pParentWnd, iSelectPage, placement),
      m_nOkStyle(style),
      m_bDefaultEnabled(bDefaultEnabled) {
  // Another program (pqwin) turns the pages and asks for the current one:
  // both carry numbers only.
  PelquinDescribeMessage(PSM_SETCURSEL, PELQUIN_LPARAM_VALUE, 0);
  PelquinDescribeMessage(PSM_GETCURRENTPAGEHWND, PELQUIN_LPARAM_VALUE, 0);
}

CSetupSheet::~CSetupSheet() {
  // The pages leave the sheet before they go, so the base sheet never
  // touches a deleted page.
  if (m_hWnd) DestroyWindow();
  while (GetPageCount() > 0) RemovePage(0);
  // Runs after RemovePage has emptied the sheet. The font goes last, when the button that used it
  // is already destroyed.
  for (CSetupPage* p : m_owned) delete p;
  if (m_hDefaultFont) ::DeleteObject(m_hDefaultFont);
}

void CSetupSheet::AddOwnedPage(CSetupPage* pPage) {
  if (!pPage) return;
  // The destructor deletes what is listed here. Pages must come in this way: the sheet casts each
  // of them to CSetupPage without a check.
  m_owned.push_back(pPage);
  AddPage(pPage);
}

int CSetupSheet::OnCreate(LPCREATESTRUCT lpcs) {
  int result = CLookFeelPropertySheet::OnCreate(lpcs);
  if (result != 0) return result;
  HWND apply = ::GetDlgItem(m_hWnd, ID_APPLY_NOW);
  // Stays all zero when there is no Apply button, which gives the Default button no size.
  RECT r{};
  HFONT font = nullptr;
  if (apply) {
    ::GetWindowRect(apply, &r);
    ::ScreenToClient(m_hWnd, (LPPOINT)&r.left);
    ::ScreenToClient(m_hWnd, (LPPOINT)&r.right);
    font = (HFONT)::SendMessage(apply, WM_GETFONT, 0, 0);
    ::ShowWindow(apply, SW_HIDE);
  }
  if (font) {
    LOGFONT lf;
    // The sheet makes its own copy of Apply's font, so the destructor can delete it without
    // touching the one Apply uses.
    if (::GetObject(font, sizeof lf, &lf)) m_hDefaultFont = ::CreateFontIndirect(&lf);
  }
  HWND button = ::CreateWindow("button", "&Default", WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP, r.left, r.top,
                               r.right - r.left, r.bottom - r.top, m_hWnd, (HMENU)(uintptr_t)IDC_DEFAULT_BUTTON,
                               AfxGetResourceHandle(), nullptr);
  if (button && m_hDefaultFont) ::SendMessage(button, WM_SETFONT, (WPARAM)m_hDefaultFont, 0);
  if (button && !m_bDefaultEnabled) ::EnableWindow(button, FALSE);
  return result;
}

void CSetupSheet::EnableDefault(BOOL bEnable) {
  if (HWND b = ::GetDlgItem(m_hWnd, IDC_DEFAULT_BUTTON)) ::EnableWindow(b, bEnable);
}

BOOL CSetupSheet::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam);
  int code = HIWORD(lParam);
  // The notification code is in the high word of lParam and the control in the low word. The
  // commands PreTranslateMessage sends have lParam 0 and count as clicks.
  bool click = code == BN_CLICKED || LOWORD(lParam) == 0;
  if (click && id == IDOK) {
    OnSheetOK();
    return TRUE;
  }
  if (click && id == IDCANCEL) {
    OnSheetCancel();
    return TRUE;
  }
  if (click && id == (UINT)IDC_DEFAULT_BUTTON) {
    OnSheetDefault();
    return TRUE;
  }
  return CLookFeelPropertySheet::OnCommand(wParam, lParam);
}

LRESULT CSetupSheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // An index past the last page returns 0 and leaves the current page alone.
  if (message == PSM_SETCURSEL) return (int)wParam < GetPageCount() && SetActivePage((int)wParam);
  if (message == PSM_GETCURRENTPAGEHWND) {
    CPropertyPage* page = GetActivePage();
    // The handle is returned as a number because the asker may be another program; 0 means no
    // active page.
    return page ? (LRESULT)HandleValue(page->m_hWnd) : 0;
  }
  return CLookFeelPropertySheet::WindowProc(message, wParam, lParam);
}

BOOL CSetupSheet::PreTranslateMessage(MSG* pMsg) {
  // Enter and Escape come to this sheet's own OK and Cancel.
  if (m_hWnd && pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE) &&
      (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd))) {
    HWND focus = ::GetFocus();
    // A focused control that asks for all keys, such as a multiline edit, keeps Enter and Escape
    // for itself.
    bool multiline = focus && (::SendMessage(focus, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS);
    if (!multiline) {
      SendMessage(WM_COMMAND, pMsg->wParam == VK_RETURN ? IDOK : IDCANCEL, 0);
      // TRUE ends the handling here, so the key is not also dispatched to the control.
      return TRUE;
    }
  }
  return CLookFeelPropertySheet::PreTranslateMessage(pMsg);
}

void CSetupSheet::OnClose() { OnSheetCancel(); }

BOOL CSetupSheet::CheckPages() {
  // The current page first, so its message comes while it is shown.
  auto* current = static_cast<CSetupPage*>(GetActivePage());
  // A page that was not opened has no controls to check, so uninitialised pages count as passed.
  if (current && current->IsInitialized() && !current->OnKillActive()) return FALSE;
  for (int i = 0; i < GetPageCount(); ++i) {
    auto* p = static_cast<CSetupPage*>(GetPage(i));
    if (p == current || !p->IsInitialized()) continue;
    if (!p->OnKillActive()) {
      // The page has already shown its message by now. The first refusal ends the check, and later
      // pages are not asked.
      SetActivePage(p);
      return FALSE;
    }
  }
  return TRUE;
}

void CSetupSheet::OnSheetOK() {
  // Here nothing is saved unless every initialised page passes. In the other style, pages before
  // the refusing one have already been saved when the sheet stays open.
  if (m_nOkStyle == CheckAllThenSave) {
    if (!CheckPages()) return;
    for (int i = 0; i < GetPageCount(); ++i) {
      auto* p = static_cast<CSetupPage*>(GetPage(i));
      // Saving an uninitialised page would read controls that do not exist and overwrite stored
      // settings with empty values.
      if (p->IsInitialized()) p->OnOK();
    }
  } else {
    for (int i = 0; i < GetPageCount(); ++i) {
      auto* p = static_cast<CSetupPage*>(GetPage(i));
      if (!p->IsInitialized()) continue;
      if (!p->OnKillActive()) {
        if (p != GetActivePage()) SetActivePage(p);
        return;
      }
      p->OnOK();
    }
  }
  EndDialog(IDOK);
}

void CSetupSheet::OnSheetCancel() {
  // Unlike OnOK, this reaches uninitialised pages too, so an OnCancel override must not count on
  // having a window.
  for (int i = 0; i < GetPageCount(); ++i) GetPage(i)->OnCancel();
  EndDialog(IDCANCEL);
}

void CSetupSheet::OnSheetDefault() {
  auto* page = static_cast<CSetupPage*>(GetActivePage());
  if (page && page->IsInitialized()) page->OnDefault();
}

// ---- Pages ---------------------------------------------------------------------------------
CSetupPage::CSetupPage(UINT nIDTemplate, UINT nHelpID) : CLookFeelPropertyPage(nIDTemplate, nHelpID), m_profile(0) {
  // The spin class must be registered before a dialog template that names it is created. Each page
  // registers once here and unregisters once in its destructor, so the calls stay paired.
  CQSpin::RegisterWndClass();
}

CSetupPage::~CSetupPage() { CQSpin::UnregisterWndClass(); }

BOOL CSetupPage::OnInitDialog() { return CLookFeelPropertyPage::OnInitDialog(); }

// The cast is unchecked: it holds just for pages placed in a CSetupSheet.
CSetupSheet* CSetupPage::Sheet() const { return static_cast<CSetupSheet*>(GetSheet()); }

CQSpin* CSetupPage::Spin(int id) {
  HWND h = ::GetDlgItem(m_hWnd, id);
  // The permanent lookup does not make a temporary wrapper, and the dynamic_cast turns away other
  // window types. Callers must expect null.
  return h ? dynamic_cast<CQSpin*>(CWnd::FromHandlePermanent(h)) : nullptr;
}

void CSetupPage::InitSpin(int id, int min, int max, int value, int step) {
  if (CQSpin* s = Spin(id)) s->SetIntRange(this, min, max, value, step);
  // Calling this again for the same spin changes its range instead of adding a second entry for
  // OnKillActive to check.
  for (SpinRange& r : m_spins)
    if (r.id == id) {
      r.min = min, r.max = max;
      return;
    }
  m_spins.push_back({id, min, max});
}

void CSetupPage::SetSpin(int id, int value) {
  // A stored value outside the range shows as the nearer end.
  for (const SpinRange& r : m_spins)
    if (r.id == id) value = std::clamp(value, r.min, r.max);
  // Passed by address, as SetSpinTime does with a SpinTime; the value must match the mode the spin
  // is in.
  if (CQSpin* s = Spin(id)) s->SetValue(&value);
}

void CSetupPage::SetSpinTime(int id, const std::string& hhmm) {
  SpinTime time{};
  // Shorter text leaves 00:00. Hours and minutes are limited separately, so "2575" shows as 23:59.
  if (hhmm.size() >= 4) {
    time.hour = (BYTE)std::clamp(std::atoi(hhmm.substr(0, 2).c_str()), 0, 23);
    time.minute = (BYTE)std::clamp(std::atoi(hhmm.substr(2, 2).c_str()), 0, 59);
  }
  if (CQSpin* s = Spin(id)) s->SetValue(&time);
}

std::string CSetupPage::SpinTimeText(int id) {
  SpinTime t{};
  if (CQSpin* s = Spin(id)) s->GetValue(&t);
  char text[8];
  // Always four digits, the form SetSpinTime reads: 8:05 becomes "0805".
  std::snprintf(text, sizeof text, "%02d%02d", t.hour % 24, t.minute % 60);
  return text;
}

BOOL CSetupPage::StepTimeSpin(int id, WORD code) {
  // Other codes give FALSE, so the page's OnCommand can pass them on.
  CQSpin* s = code == SPIN_STEPUP || code == SPIN_STEPDOWN ? Spin(id) : nullptr;
  if (!s) return FALSE;
  SpinTime t;
  s->GetValue(&t);
  // The spin has already moved one minute itself, so nine more make ten.
  int minutes = t.hour * 60 + t.minute + (code == SPIN_STEPUP ? 9 : -9);
  // Wraps at midnight both ways; adding 1440 is needed because % keeps the minus sign. Up from
  // 23:55 the spin shows 23:56, and 1445 becomes 00:05. Down from 00:05 it shows 00:04, and -5
  // becomes 1435, 23:55.
  minutes = ((minutes % 1440) + 1440) % 1440;
  t.hour = (BYTE)(minutes / 60);
  t.minute = (BYTE)(minutes % 60);
  s->SetValue(&t);
  return TRUE;
}

long CSetupPage::SpinNumber(int id) { return ReadDecimal(Text(id, 16).c_str()); }

BOOL CSetupPage::OnKillActive() {
  for (const SpinRange& r : m_spins) {
    HWND h = ::GetDlgItem(m_hWnd, r.id);
    // A missing or disabled spin cannot be corrected by the user, so it does not hold up OK.
    if (!h || !::IsWindowEnabled(h)) continue;
    long v = SpinNumber(r.id);
    std::string text = Text(r.id, 16);
    // An empty field reads as 0 and is refused just when 0 lies outside the range.
    if (v < r.min || v > r.max) {
      char format[160] = "", message[200];
      ::LoadString(AfxGetResourceHandle(), IDS_SPINRANGE, format, sizeof format);
      std::snprintf(message, sizeof message, format, r.min, r.max);
      PageMessageText(GetParent(), message);
      if (CQSpin* s = Spin(r.id)) {
        // The whole number is selected, so typing replaces it.
        s->SetEditFocus();
        if (CQSpinEdit* e = s->GetEdit()) e->SetSel(0, -1);
      }
      return FALSE;
    }
  }
  return TRUE;
}

std::string CSetupPage::Text(int id, int limit) {
  std::string buf((size_t)limit + 1, '\0');
  ::GetDlgItemText(m_hWnd, id, buf.data(), limit + 1);
  // The buffer was made for the longest text; this cuts it to what was actually read.
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

void CSetupPage::SetText(int id, const char* text, int limit) {
  // A negative limit, the default, leaves the field's limit as it was.
  if (limit >= 0) SendDlgItemMessage(id, EM_LIMITTEXT, (WPARAM)limit, 0);
  ::SetDlgItemText(m_hWnd, id, text ? text : "");
}

long CSetupPage::Number(int id) { return ReadDecimal(Text(id, 32).c_str()); }

void CSetupPage::Enable(int id, BOOL on) {
  if (HWND h = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(h, on);
}

void CSetupPage::Show(int id, BOOL on) {
  if (HWND h = ::GetDlgItem(m_hWnd, id)) ::ShowWindow(h, on ? SW_SHOW : SW_HIDE);
}

int CSetupPage::AddItem(int id, const char* text, LPARAM data) {
  int i = (int)SendDlgItemMessage(id, CB_ADDSTRING, 0, (LPARAM)text);
  // The data goes to the index the combo returned, which in a sorted one need not be the last. On
  // failure the negative result is returned and no data is set.
  if (i >= 0) SendDlgItemMessage(id, CB_SETITEMDATA, (WPARAM)i, data);
  return i;
}

int CSetupPage::Selected(int id) { return (int)SendDlgItemMessage(id, CB_GETCURSEL, 0, 0); }

LPARAM CSetupPage::SelectedData(int id) {
  int i = Selected(id);
  // CB_ERR is -1, so items should not carry -1 as data if callers must tell it from no selection.
  return i < 0 ? CB_ERR : (LPARAM)SendDlgItemMessage(id, CB_GETITEMDATA, (WPARAM)i, 0);
}

std::string CSetupPage::SelectedText(int id) {
  int i = Selected(id);
  if (i < 0) return "";
  // CB_GETLBTEXT takes no buffer size, so the length is asked first; failures and texts over 1024
  // characters give "".
  int len = (int)SendDlgItemMessage(id, CB_GETLBTEXTLEN, (WPARAM)i, 0);
  if (len < 0 || len > 1024) return "";
  std::string s((size_t)len + 1, '\0');
  SendDlgItemMessage(id, CB_GETLBTEXT, (WPARAM)i, (LPARAM)s.data());
  s.resize(std::strlen(s.c_str()));
  return s;
}

void CSetupPage::Select(int id, int index) { SendDlgItemMessage(id, CB_SETCURSEL, (WPARAM)index, 0); }

int CSetupPage::FindPrefix(int id, const char* text) {
  int n = (int)SendDlgItemMessage(id, CB_GETCOUNT, 0, 0);
  size_t len = std::strlen(text);
  for (int i = 0; i < n; ++i) {
    char item[128] = "";
    int l = (int)SendDlgItemMessage(id, CB_GETLBTEXTLEN, (WPARAM)i, 0);
    // Items too long for the buffer are skipped, as CB_GETLBTEXT would write past its end.
    if (l < 0 || l >= (int)sizeof item) continue;
    SendDlgItemMessage(id, CB_GETLBTEXT, (WPARAM)i, (LPARAM)item);
    // Case counts, and an empty text matches the first item that is not skipped.
    if (std::strncmp(item, text, len) == 0) return i;
  }
  return -1;
}

std::string CSetupPage::Short(int item, int defaults) {
  char buf[300] = "";
  // The enum type in the cast selects the short-text items; Long uses the same call with the
  // long-text enum, so equal numbers there name other settings.
  m_profile.GETPROFILE((ESETUPSHORTSTRITEMS)item, buf, sizeof buf, defaults);
  return buf;
}

std::string CSetupPage::Long(int item, int defaults) {
  char buf[300] = "";
  m_profile.GETPROFILE((ESETUPLONGSTRITEMS)item, buf, sizeof buf, defaults);
  return buf;
}
