// The spin control.
#include "spin.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Builds a spin control from an edit and a 12-pixel scroll bar, both children of one window.
// SetIntRange, SetRealRange or SetTimeDateMode picks the mode, and the value, text and step code
// switches on it. The members hold the value: UpdateText writes it to the edit, and ReadText
// brings a typed number back. The arrows arrive through OnVScroll, step the value, rewrite the
// text and then tell the notify window with WM_COMMAND. The mode should be set after the window
// exists, because the text limit and the read-only state reach only an edit already created.
IMPLEMENT_DYNCREATE(CQSpinEdit, CEdit)
IMPLEMENT_DYNCREATE(CQSpin, CWnd)

BEGIN_MESSAGE_MAP(CQSpinEdit, CEdit)
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CQSpin, CWnd)
ON_WM_CREATE()
ON_WM_VSCROLL()
ON_MESSAGE(WM_SETTEXT, OnSetText)
ON_MESSAGE(WM_GETTEXT, OnGetText)
END_MESSAGE_MAP()

namespace {

const char kClassName[] = "CQSpin";
// RegisterWndClass calls not yet matched by UnregisterWndClass, shared by the whole process. The
// window class goes with the last of them.
int g_registrations = 0;

// The first character of a WIN.INI [Intl] separator, else `missing`.
char IntlChar(const char* key, char missing) {
  char fallback[2] = {missing, 0};
  char text[8] = "";
  ::GetProfileString("Intl", key, fallback, text, sizeof text);
  // A key that is there but empty yields empty text and not the fallback, hence the second test.
  return text[0] ? text[0] : missing;
}

// A fresh suite has no [Intl] section: its dates and times read as the
// factory's month/day/year with "/" and hours:minutes, as the suite's other
// date and time texts do, not "01+01+1980" and "12+00 AM".
constexpr char kFactoryDateSeparator = '/';
constexpr char kFactoryTimeSeparator = ':';

}  // namespace

void CQSpinEdit::OnSetFocus(CWnd* pOldWnd) {
  Invalidate(TRUE);
  CEdit::OnSetFocus(pOldWnd);
}

// Gregorian leap years: February has 29 days in 2000 and 2024 but 28 in 1900. A month outside 1 to
// 12 gives 31, which also keeps the index inside the table.
int SpinDaysInMonth(int month, int year) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 31;
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return kDays[month - 1];
}

CQSpin::CQSpin() = default;

CQSpin::~CQSpin() {
  delete m_pEdit;
  delete m_pScroll;
}

ATOM CQSpin::RegisterWndClass() {
  WNDCLASS wc;
  HINSTANCE inst = AfxGetInstanceHandle();
  if (::GetClassInfo(inst, kClassName, &wc)) {
    ++g_registrations;
    // Not the class's atom, just a nonzero value that tells the caller the class is there.
    return 1;
  }
  std::memset(&wc, 0, sizeof wc);
  wc.style = 0x4003;
  wc.lpfnWndProc = &CQSpin::FirstMsgOnlyWndProc;
  wc.hInstance = inst;
  wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
  wc.lpszClassName = kClassName;
  ATOM atom = ::RegisterClass(&wc);
  if (atom) g_registrations = 1;
  return atom;
}

// With two registrations the first call only counts down and the second removes the class. A class
// that is not registered counts as success.
BOOL CQSpin::UnregisterWndClass() {
  WNDCLASS wc;
  HINSTANCE inst = AfxGetInstanceHandle();
  if (!::GetClassInfo(inst, kClassName, &wc)) return TRUE;
  // Another page still holding a registration keeps the class.
  if (g_registrations > 1) {
    --g_registrations;
    return TRUE;
  }
  g_registrations = 0;
  return ::UnregisterClass(kClassName, inst);
}

int CQSpin::RegistrationCount() { return g_registrations; }

// Window procedure of the class for a window created by class name, as from a dialog template,
// that has no CQSpin yet. The first message makes the object, attaches it and switches the window
// to AfxWndProc, so later messages no longer come here. The first message is passed on too, or the
// control would miss it.
LRESULT CALLBACK CQSpin::FirstMsgOnlyWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* spin = new CQSpin;
  if (spin->Attach(hWnd)) {
    spin->m_bSelfDelete = 1;
  } else {
    delete spin;
  }
  ::SetWindowLongPtr(hWnd, GWL_WNDPROC, (LONG_PTR)&AfxWndProc);
  return AfxWndProc(hWnd, message, wParam, lParam);
}

// m_bSelfDelete is set in FirstMsgOnlyWndProc, whose objects have no other owner. An object made
// by the program is left to its maker.
void CQSpin::PostNcDestroy() {
  if (m_bSelfDelete) delete this;
}

// A child that cannot be created does not fail the control: its pointer goes back to null, and the
// other methods test for that before they use it.
int CQSpin::OnCreate(LPCREATESTRUCT lpcs) {
  int result = CWnd::OnCreate(lpcs);
  CRect client;
  GetClientRect(client);
  m_pScroll = new CScrollBar;
  if (m_pScroll->Create(WS_CHILD | WS_VISIBLE | SBS_VERT, client, this, IDC_SPIN_SCROLL)) {
    m_pScroll->MoveWindow(client.right - 12, 0, 12, client.Height());
  } else {
    delete m_pScroll;
    m_pScroll = nullptr;
  }
  m_pEdit = new CQSpinEdit;
  CRect edit = client;
  // Leaves the 12 pixels of the bar and one for a gap. The maximum keeps the width from going
  // negative: a client 10 pixels wide gives an edit of width 0, not -3.
  edit.right = std::max(edit.left, edit.right - 13);
  if (!m_pEdit->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, edit, this,
                       IDC_SPIN_EDIT)) {
    delete m_pEdit;
    m_pEdit = nullptr;
  } else if (CWnd* parent = GetParent()) {
    // Inside a dialog the edit takes the dialog's font.
    if (HFONT font = (HFONT)::SendMessage(parent->m_hWnd, WM_GETFONT, 0, 0))
      ::SendMessage(m_pEdit->m_hWnd, WM_SETFONT, (WPARAM)font, 0);
  }
  return result;
}

// Passes the edit's notifications on to the notify window under this control's own ID. They carry
// the edit's handle value in the low word of lParam and the code in the high word, the same
// packing that Notify uses.
LRESULT CQSpin::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && m_pEdit && HandleFromValue<HWND>(LOWORD(lParam)) == m_pEdit->m_hWnd)
    Notify(HIWORD(lParam));
  return CWnd::WindowProc(message, wParam, lParam);
}

void CQSpin::Notify(UINT nCode) {
  if (!m_pNotify || !m_pNotify->m_hWnd) return;
  ::SendMessage(m_pNotify->m_hWnd, WM_COMMAND, (WPARAM)(WORD)GetDlgCtrlID(), MAKELPARAM(HandleValue(m_hWnd), nCode));
}

namespace {
int PrintedLength(const char* format, double v) {
  char text[64];
  return std::snprintf(text, sizeof text, format, v);
}
int PrintedLength(int v) {
  char text[32];
  return std::snprintf(text, sizeof text, "%d", v);
}
}  // namespace

void CQSpin::SetIntRange(CWnd* pNotify, int nMin, int nMax, int nValue, int nStep) {
  m_pNotify = pNotify;
  m_nMode = SPIN_INTEGER;
  m_nMin = (SHORT)nMin, m_nMax = (SHORT)nMax, m_nValue = (SHORT)nValue, m_nStep = (SHORT)nStep;
  // Ends given in reverse are swapped, since std::clamp in ReadText needs the lower one first. For
  // -100 to 50 the printed lengths are 4 and 2, so the edit takes 4 characters.
  if (m_nMax < m_nMin) std::swap(m_nMin, m_nMax);
  // The limit fits both ends, so a negative minimum can be typed.
  LimitText(std::max(PrintedLength(m_nMin), PrintedLength(m_nMax)));
  // Undoes the read-only state that an earlier SetTimeDateMode left on the edit.
  if (m_pEdit) m_pEdit->SetReadOnly(FALSE);
  UpdateText();
}

void CQSpin::SetRealRange(CWnd* pNotify, float fMin, float fMax, float fValue, float fStep) {
  m_pNotify = pNotify;
  m_nMode = SPIN_REAL;
  m_fMin = fMin, m_fMax = fMax, m_fValue = fValue, m_fStep = fStep;
  if (m_fMax < m_fMin) std::swap(m_fMin, m_fMax);
  LimitText(std::max(PrintedLength("%7.2f", m_fMin), PrintedLength("%7.2f", m_fMax)));
  if (m_pEdit) m_pEdit->SetReadOnly(FALSE);
  UpdateText();
}

void CQSpin::SetTimeDateMode(CWnd* pNotify, SpinMode mode) {
  m_pNotify = pNotify;
  // Anything but SPIN_DATE becomes time. In both modes the edit is read-only, so the value changes
  // by steps or SetValue and not by typing.
  m_nMode = mode == SPIN_DATE ? SPIN_DATE : SPIN_TIME;
  if (m_pEdit) m_pEdit->SetReadOnly(TRUE);
  // "hh:mm AM" and "mm/dd/yyyy".
  LimitText(m_nMode == SPIN_TIME ? 8 : 10);
  UpdateText();
}

// The mode decides what pValue must point to: an int, a float, a SpinTime or a SpinDate. The
// compiler cannot check this, so the caller has to pass the type that fits the current mode.
void CQSpin::SetValue(const void* pValue) {
  if (!pValue) return;
  switch (m_nMode) {
    case SPIN_INTEGER: m_nValue = (SHORT) * static_cast<const int*>(pValue); break;
    case SPIN_REAL: m_fValue = *static_cast<const float*>(pValue); break;
    case SPIN_TIME: {
      SpinTime t = *static_cast<const SpinTime*>(pValue);
      // Carry keeping the remainder: 10:59:75 is 11:00:15.
      int second = t.second, minute = t.minute + second / 60, hour = t.hour + minute / 60;
      second %= 60;
      minute %= 60;
      // The carry can run past midnight: 23:59:60 becomes hour 24 and is stored as 00:00:00.
      if (hour > 23) hour = 0;
      m_time = {(BYTE)hour, (BYTE)minute, (BYTE)second, t.hundredths};
      break;
    }
    case SPIN_DATE: {
      SpinDate d = *static_cast<const SpinDate*>(pValue);
      // Year and month are brought into range first because the limit for the day depends on both:
      // 02/31/2023 becomes 02/28/2023.
      d.year = (WORD)std::clamp<int>(d.year, 1980, 2099);
      d.month = (BYTE)std::clamp<int>(d.month, 1, 12);
      d.day = (BYTE)std::clamp<int>(d.day, 1, SpinDaysInMonth(d.month, d.year));
      m_date = d;
      break;
    }
  }
  UpdateText();
}

// Gives the stored value, not what the edit shows. A number just typed counts only after ReadText
// or a step has taken it over. The pointer types are those of SetValue.
void CQSpin::GetValue(void* pValue) const {
  if (!pValue) return;
  switch (m_nMode) {
    case SPIN_INTEGER: *static_cast<int*>(pValue) = m_nValue; break;
    case SPIN_REAL: *static_cast<float*>(pValue) = m_fValue; break;
    case SPIN_TIME: *static_cast<SpinTime*>(pValue) = m_time; break;
    case SPIN_DATE: *static_cast<SpinDate*>(pValue) = m_date; break;
  }
}

std::string CQSpin::EditText() const {
  if (!m_pEdit || !m_pEdit->m_hWnd) return "";
  char text[257] = "";
  ::GetWindowText(m_pEdit->m_hWnd, text, sizeof text);
  return text;
}

void CQSpin::UpdateText() {
  if (!m_pEdit || !m_pEdit->m_hWnd) return;
  char text[64] = "";
  switch (m_nMode) {
    case SPIN_INTEGER: std::snprintf(text, sizeof text, "%d", (int)m_nValue); break;
    case SPIN_REAL: std::snprintf(text, sizeof text, "%7.2f", (double)m_fValue); break;
    case SPIN_TIME: {
      // Twelve-hour clock: 0 shows as 12 AM, 12 as 12 PM and 13 as 01 PM.
      int hour = m_time.hour % 12;
      if (hour == 0) hour = 12;
      std::snprintf(text, sizeof text, m_time.hour >= 12 ? "%02d%c%02d PM" : "%02d%c%02d AM", hour, IntlChar("sTime", kFactoryTimeSeparator),
                    (int)m_time.minute);
      break;
    }
    case SPIN_DATE: {
      char sep = IntlChar("sDate", kFactoryDateSeparator);
      std::snprintf(text, sizeof text, "%02d%c%02d%c%04d", (int)m_date.month, sep, (int)m_date.day, sep,
                    (int)m_date.year);
      break;
    }
  }
  // Text that is already right is not written again. Setting it would make the edit send a change
  // notification, which WindowProc forwards to the notify window, and would move the caret.
  if (EditText() != text) ::SetWindowText(m_pEdit->m_hWnd, text);
}

// Takes a typed number into the value. A character that is neither a digit, a point, a minus nor a
// separator gives FALSE and leaves the value as it was. In the time and date modes nothing is
// stored.
BOOL CQSpin::ReadText() {
  std::string text = EditText();
  char date = IntlChar("sDate", kFactoryDateSeparator), time = IntlChar("sTime", kFactoryTimeSeparator);
  for (char c : text) {
    if (!(std::isdigit((unsigned char)c) || c == '.' || c == '-' || c == date || c == time)) return FALSE;
  }
  if (m_nMode == SPIN_INTEGER) {
    // Empty text reads as 0 and is then clamped, so a range of 5 to 10 gives 5. Reading stops at
    // the first character that does not fit: "12-3" gives 12.
    long v = std::strtol(text.c_str(), nullptr, 10);
    // A typed number outside the range reads as the nearer end.
    m_nValue = (SHORT)std::clamp<long>(v, m_nMin, m_nMax);
  } else if (m_nMode == SPIN_REAL) {
    double v = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(v)) v = m_fMin;
    m_fValue = (float)std::clamp<double>(v, m_fMin, m_fMax);
  }
  return TRUE;
}

// Reads the edit first, so a step starts from the typed number: 7 typed with a step of 1 gives 8.
// The text is updated before the notification, so a receiver that asks for it gets the new one.
void CQSpin::StepUp() {
  if (m_nMode == SPIN_INTEGER || m_nMode == SPIN_REAL) ReadText();
  switch (m_nMode) {
    // The sum is made as an int and limited before it goes back into a SHORT: 32760 + 10 cannot
    // wrap but ends at the maximum.
    case SPIN_INTEGER: m_nValue = (SHORT)std::min<int>(m_nValue + m_nStep, m_nMax); break;
    case SPIN_REAL: m_fValue = std::min(m_fValue + m_fStep, m_fMax); break;
    case SPIN_TIME:
      // 23:59 goes on to 00:00; the time has no date to carry into.
      if (++m_time.minute >= 60) {
        m_time.minute = 0;
        if (++m_time.hour > 23) m_time.hour = 0;
      }
      break;
    case SPIN_DATE:
      // 02/28/2023 steps to 03/01/2023, but 02/28/2024 to 02/29/2024. At the end of the range the
      // year stays: 12/31/2099 goes to 01/01/2099.
      if (++m_date.day > SpinDaysInMonth(m_date.month, m_date.year)) {
        m_date.day = 1;
        if (++m_date.month > 12) {
          m_date.month = 1;
          if (++m_date.year >= 2100) m_date.year = 2099;
        }
      }
      break;
  }
  UpdateText();
  Notify(SPIN_STEPUP);
}

void CQSpin::StepDown() {
  ReadText();
  switch (m_nMode) {
    case SPIN_INTEGER: m_nValue = (SHORT)std::max<int>(m_nValue - m_nStep, m_nMin); break;
    case SPIN_REAL: m_fValue = std::max(m_fValue - m_fStep, m_fMin); break;
    case SPIN_TIME:
      if (m_time.minute == 0) {
        m_time.minute = 59;
        m_time.hour = m_time.hour == 0 ? 23 : (BYTE)(m_time.hour - 1);
      } else {
        --m_time.minute;
      }
      break;
    case SPIN_DATE:
      // Mirrors StepUp: 01/01/1980 goes to 12/31/1980, as the year does not fall below 1980.
      if (m_date.day <= 1) {
        if (m_date.month <= 1) {
          m_date.month = 12;
          if (m_date.year <= 1980) m_date.year = 1980;
          else --m_date.year;
        } else {
          --m_date.month;
        }
        // Must come after the month and year have changed, since it takes the length of the new
        // month: 03/01/2024 steps back to 02/29/2024.
        m_date.day = (BYTE)SpinDaysInMonth(m_date.month, m_date.year);
      } else {
        --m_date.day;
      }
      break;
  }
  UpdateText();
  Notify(SPIN_STEPDOWN);
}

// Only the two arrows step; thumb and page movements are ignored.
void CQSpin::OnVScroll(UINT nSBCode, UINT, CScrollBar* pScrollBar) {
  if (!pScrollBar || pScrollBar->GetDlgCtrlID() != IDC_SPIN_SCROLL) return;
  if (nSBCode == SB_LINEUP) StepUp();
  else if (nSBCode == SB_LINEDOWN) StepDown();
}

// The control's text is that of its edit. Setting it leaves the stored value alone until ReadText
// takes it over.
LRESULT CQSpin::OnSetText(WPARAM, LPARAM lParam) {
  const char* text = reinterpret_cast<const char*>(lParam);
  if (text && m_pEdit && m_pEdit->m_hWnd) ::SetWindowText(m_pEdit->m_hWnd, text);
  return 0;
}

LRESULT CQSpin::OnGetText(WPARAM wParam, LPARAM lParam) {
  char* buffer = reinterpret_cast<char*>(lParam);
  if (!buffer || wParam == 0) return 0;
  std::string text = EditText();
  // wParam counts the terminating null too: with a buffer of 4, "12345" comes back as "123" and
  // the result is 3.
  size_t n = std::min<size_t>(text.size(), (size_t)wParam - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return (LRESULT)n;
}

void CQSpin::EnableControls(BOOL bEnable) {
  if (m_pEdit) m_pEdit->EnableWindow(bEnable);
  if (m_pScroll) m_pScroll->EnableWindow(bEnable);
}

void CQSpin::ShowControls(int nCmdShow, BOOL bWithEdit) {
  if (m_pScroll) m_pScroll->ShowWindow(nCmdShow);
  if (bWithEdit && m_pEdit) m_pEdit->ShowWindow(nCmdShow);
}

void CQSpin::SetReadOnly(BOOL bReadOnly) {
  if (m_pEdit) m_pEdit->SetReadOnly(bReadOnly);
}

void CQSpin::LimitText(int nChars) {
  if (m_pEdit && m_pEdit->m_hWnd) m_pEdit->LimitText(nChars);
}

// Both children must exist and be enabled; one alone is not enough.
BOOL CQSpin::IsControlEnabled() const {
  return m_pEdit && m_pScroll && m_pEdit->IsWindowEnabled() && m_pScroll->IsWindowEnabled();
}

void CQSpin::SetEditFocus() {
  if (m_pEdit) m_pEdit->SetFocus();
}

void CQSpin::SetEditFont(CFont* pFont, BOOL bRedraw) {
  if (m_pEdit && pFont) m_pEdit->SetFont(pFont, bRedraw);
}

CFont* CQSpin::GetEditFont() const { return m_pEdit ? m_pEdit->GetFont() : GetFont(); }
