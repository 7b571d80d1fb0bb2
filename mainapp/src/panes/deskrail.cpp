// The status panes: field setters, the duration clock, the buttons, the
// rate toggle and the pane menu.
#include "deskrail.h"

#include <cstdio>
#include <cstring>

#include "kxcmmn1.h"
#include "kxlook1.h"
#include "linecontroller.h"
#include "lookfeeldlg.h"
#include "mainapp.h"
#include "percentbar.h"
#include "pqmessages.h"

namespace {

// Controls of the forms.
enum : int {
  // An id can stand for different controls on different forms, so SetResult and EnableChat reach
  // the same id, as do SetUnread and EnableCancel. Which of them makes sense depends on the form
  // the pane was built from.
  IDC_NUMBER = 1008,
  IDC_STATUS = 1017,
  IDC_DESTINATION = 1018,
  IDC_STATION = 1019,
  IDC_DURATION = 1020,
  IDC_PAGE = 1021,
  IDC_CONNECTED = 1023,
  IDC_LASTCONNECTED = 1024,
  IDC_DETAILS = 1027,
  IDC_HANGUP = 1028,
  IDC_RESULT = 1029,  // General: the result; Host: the Chat button
  IDC_CONNECTION = 1030,
  IDC_LASTCALLER = 1031,
  IDC_CALLERS = 1032,  // also the General pane's sent result
  IDC_CANCEL = 1033,   // also the General pane's unread count
  IDC_RESOLUTION = 1034,
  IDC_DOCUMENT = 1035,
  IDC_PERCENT = 1051,
  IDC_PROTOCOL = 1053,
  IDC_RATE = 1054,
  IDC_FILES = 1055,
  IDC_FILENAME = 1056,
  IDC_REMAINING = 1062,
  IDC_DIRECTORY = 1063,
  IDC_RATELABEL = 1067,
  IDC_RATETOGGLE = 1068,
  IDC_BATCHSIZE = 1070,
  IDC_BATCHDONE = 1071,
  IDC_FILESIZE = 1072,
  IDC_FILEDONE = 1073,
};

// The protocol names must stay consecutive, because SetProtocol adds its code to the first id.
enum : UINT {
  IDS_PROTOCOL_FIRST = 530,
  IDS_PROTOCOL_LAST = 539,
  IDS_TOGGLE_CPS = 61229,
  IDS_LABEL_CPS = 61230,
  IDS_TOGGLE_BPS = 61231,
  IDS_LABEL_BPS = 61232,
  IDR_PANE_MENU = 103,
};

// OnTimer ignores ids outside this range, both ends included, so a clock started with another id
// would tick without updating the field.
constexpr UINT kFirstClockTimer = 200;
constexpr UINT kLastClockTimer = 500;
constexpr DWORD kClockUpdateMs = 1000;
// Both string limits leave out the terminating null; the buffers add one for it, and LoadString
// cuts longer text to fit.
constexpr int kMaxStatusString = 200;
constexpr int kMaxToggleString = 10;

// A count as the fields show it.
CString CountText(unsigned long count) {
  CString text;
  text.Format("%lu", count);
  return text;
}

}  // namespace

// ---- document ----------------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CDeskrailDoc, CDocument)

BEGIN_MESSAGE_MAP(CDeskrailDoc, CDocument)
END_MESSAGE_MAP()

BOOL CDeskrailDoc::OnNewDocument() {
  CDocument::OnNewDocument();
  return TRUE;
}

// ---- view --------------------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CDeskrailView, CFormView)

BEGIN_MESSAGE_MAP(CDeskrailView, CFormView)
ON_WM_TIMER()
ON_WM_RBUTTONDOWN()
ON_COMMAND(IDC_CANCEL, OnCancelButton)
ON_COMMAND(IDC_RESULT, OnChatButton)
ON_COMMAND(IDC_DETAILS, OnDetailsButton)
ON_COMMAND(IDC_HANGUP, OnHangupButton)
ON_COMMAND(IDC_RATETOGGLE, OnRateToggle)
END_MESSAGE_MAP()

CDeskrailView::CDeskrailView(UINT nFormId) : CFormView(nFormId), formId((WORD)nFormId) {
  // The forms place the percent bar by its class name.
  CQPercentBar::RegisterWndClass();
}

// Unhooks the pane from everything the application still reaches it through; a pointer left in a
// line or in the panes table would be used after the view is gone.
CDeskrailView::~CDeskrailView() {
  // The font was handed over through the pointer given to SetNormalWeightFont in OnInitialUpdate,
  // and the view deletes it here.
  if (font) ::DeleteObject(font);
  // The lines keep the panes to show their events in: not this one any more.
  if (CMainApp* app = PqMainApp()) {
    for (int i = 0; i < 4; ++i)
      if (CLineController* line = app->GetLine(i)) line->ForgetPane(this);
    for (auto& p : app->panes)
      if (p == this) p = nullptr;
  }
}

// CUSTOMDLG sees each message first, and a nonzero result ends the handling. A zero result passes
// the message on to the form view, so the two share messages that neither claims outright.
LRESULT CDeskrailView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_hWnd) {
    if (LRESULT r = CUSTOMDLG(m_hWnd, message, wParam, lParam, 1)) return r;
  }
  return CFormView::WindowProc(message, wParam, lParam);
}

void CDeskrailView::OnInitialUpdate() {
  CFormView::OnInitialUpdate();
  SETUPPROPSANDOBJECTS(m_hWnd, 1);
  CLookFeelDialog::SetNormalWeightFont(m_hWnd, &font);
  if (HWND bar = ::GetDlgItem(m_hWnd, IDC_PERCENT)) {
    // Only a permanent object is accepted: a temporary wrapper may be deleted by MFC at idle time,
    // and the pointer is kept for the life of the view. The class check guards the cast.
    CWnd* w = CWnd::FromHandlePermanent(bar);
    if (w && w->IsKindOf(RUNTIME_CLASS(CQPercentBar))) percentBar = (CQPercentBar*)w;
  }
}

// ---- fields ------------------------------------------------------------------------------
void CDeskrailView::SetField(int id, LPCSTR text) {
  // Setting a field before the window exists drops the text; it is not kept for later.
  if (!m_hWnd) return;
  // Forms differ in their controls, so a missing one is skipped quietly and callers need not know
  // which form they write to.
  HWND control = ::GetDlgItem(m_hWnd, id);
  if (!control) return;
  ::SetWindowText(control, text ? text : "");
  ::InvalidateRect(control, nullptr, TRUE);
}

// A time of zero means there is none and blanks the field, rather than showing the epoch as a
// date.
void CDeskrailView::SetDateField(int id, int dateFormat, long time) {
  if (time == 0) {
    SetField(id, "");
    return;
  }
  // The date routine's buffer is reused by the next call: copy it first.
  CString date = FORMATDATESTRING(time, dateFormat);
  CString text;
  text.Format("%s  %s", (LPCSTR)date, FORMATTIMESTRING(time));
  SetField(id, text);
}

void CDeskrailView::SetStatus(LPCSTR text) { SetField(IDC_STATUS, text); }

void CDeskrailView::SetStatusString(UINT stringId) {
  char text[kMaxStatusString + 1];
  // When the string cannot be loaded, the field keeps the text it had.
  if (::LoadString(AfxGetResourceHandle(), stringId, text, sizeof text) <= 0) return;
  SetField(IDC_STATUS, text);
}

void CDeskrailView::SetDestination(LPCSTR text) { SetField(IDC_DESTINATION, text); }
void CDeskrailView::SetNumber(LPCSTR text) { SetField(IDC_NUMBER, text); }
void CDeskrailView::SetStation(LPCSTR text) { SetField(IDC_STATION, text); }
void CDeskrailView::SetPage(LPCSTR text) { SetField(IDC_PAGE, text); }
void CDeskrailView::SetResult(LPCSTR text) { SetField(IDC_RESULT, text); }
void CDeskrailView::SetConnection(LPCSTR text) { SetField(IDC_CONNECTION, text); }
void CDeskrailView::SetLastCaller(LPCSTR text) { SetField(IDC_LASTCALLER, text); }

// Shares its control with SetSentResult, so on one form the later call of the two wins.
void CDeskrailView::SetCallersToday(WORD count) { SetField(IDC_CALLERS, CountText(count)); }

void CDeskrailView::SetSentResult(LPCSTR text) { SetField(IDC_CALLERS, text); }
void CDeskrailView::SetUnread(LPCSTR text) { SetField(IDC_CANCEL, text); }
void CDeskrailView::SetResolution(LPCSTR text) { SetField(IDC_RESOLUTION, text); }
void CDeskrailView::SetDocument(LPCSTR text) { SetField(IDC_DOCUMENT, text); }
void CDeskrailView::SetConnected(int dateFormat, long time) { SetDateField(IDC_CONNECTED, dateFormat, time); }
void CDeskrailView::SetLastConnected(int dateFormat, long time) {
  SetDateField(IDC_LASTCONNECTED, dateFormat, time);
}

// Code 0 loads string 530 and code 9 loads 539; codes -1 and 10 leave the field alone.
void CDeskrailView::SetProtocol(int code) {
  // Only the ten protocol names: another code would show an unrelated string.
  if (code < 0 || code > (int)(IDS_PROTOCOL_LAST - IDS_PROTOCOL_FIRST)) return;
  char text[64];
  if (::LoadString(AfxGetResourceHandle(), IDS_PROTOCOL_FIRST + (UINT)code, text, sizeof text) <= 0) return;
  SetField(IDC_PROTOCOL, text);
}

// Takes characters a second and shows ten times that while cpsMode is 0: 1440 appears as 14400
// then, and as 1440 in the other mode.
void CDeskrailView::SetRate(DWORD cps) {
  char text[24];
  // Widened before the multiplication, since ten times a large DWORD would not fit in 32 bits:
  // 500000000 becomes 5000000000.
  unsigned long long value = cps;
  if (cpsMode == 0) value *= 10;
  std::snprintf(text, sizeof text, "%llu", value);
  SetField(IDC_RATE, text);
}

void CDeskrailView::SetFiles(LPCSTR text) { SetField(IDC_FILES, text); }
void CDeskrailView::SetFileName(LPCSTR text) { SetField(IDC_FILENAME, text); }
void CDeskrailView::SetTimeRemaining(LPCSTR text) { SetField(IDC_REMAINING, text); }
void CDeskrailView::SetDirectory(LPCSTR text) { SetField(IDC_DIRECTORY, text); }

void CDeskrailView::SetBatchSize(DWORD size) { SetField(IDC_BATCHSIZE, CountText(size)); }

void CDeskrailView::SetBatchTransferred(LPCSTR text) { SetField(IDC_BATCHDONE, text); }

void CDeskrailView::SetFileSize(DWORD size) { SetField(IDC_FILESIZE, CountText(size)); }

void CDeskrailView::SetFileTransferred(LPCSTR text) { SetField(IDC_FILEDONE, text); }

// ---- percent bar -------------------------------------------------------------------------
void CDeskrailView::ShowPercent(int value) {
  // An unchanged value is not drawn again, which avoids flicker when progress is reported often.
  if (value == lastPercent || !percentBar) return;
  percentBar->SetPercent(value);
  percentBar->Invalidate(TRUE);
  // Paints at once instead of waiting for the message loop, so the bar moves even while the caller
  // is busy.
  percentBar->UpdateWindow();
  lastPercent = (short)value;
}

// ---- duration clock ----------------------------------------------------------------------
void CDeskrailView::StartClock(UINT timerId, UINT periodMs) {
  // No timer procedure is given, so the ticks arrive in OnTimer. Starting an id that is already
  // running replaces its timer.
  if (m_hWnd) ::SetTimer(m_hWnd, timerId, periodMs, nullptr);
  timerStart = ::GetTickCount();
}

// Returns the whole seconds since StartClock, rounded down: 61999 ms gives 61. The unsigned
// subtraction stays right when the tick count wraps past zero once. The duration field keeps its
// last text.
DWORD CDeskrailView::StopClock(UINT timerId) {
  if (m_hWnd) ::KillTimer(m_hWnd, timerId);
  return (DWORD)(::GetTickCount() - timerStart) / 1000;
}

// Leaves timerStart alone; only StartClock sets the origin of the elapsed time. Moving lastTick
// keeps the zero on show for at least a second before OnTimer may replace it.
void CDeskrailView::ResetClock() {
  lastTick = ::GetTickCount();
  SetField(IDC_DURATION, "00:00");
}

// Does not stop the timer: a clock still running writes over the blank at its next update.
void CDeskrailView::ClearClock() { SetField(IDC_DURATION, " "); }

// Takes milliseconds and shows hours only when there are some: 65000 gives "01:05" and 3723000
// gives "01:02:03".
CString CDeskrailView::FormatDuration(DWORD elapsed) {
  CString text;
  const DWORD hours = elapsed / 3600000;
  if (hours != 0) text.Format("%2.2lu:", (unsigned long)hours);
  char rest[16];
  std::snprintf(rest, sizeof rest, "%2.2lu:%2.2lu", (unsigned long)((elapsed % 3600000) / 60000),
                (unsigned long)((elapsed % 60000) / 1000));
  text += rest;
  return text;
}

void CDeskrailView::OnTimer(UINT nIDEvent) {
  if (nIDEvent < kFirstClockTimer || nIDEvent > kLastClockTimer) return;
  const DWORD now = ::GetTickCount();
  // At most one update a second whatever the period; a tick due exactly a
  // second after the last update is not early and must not be skipped.
  if ((DWORD)(now - lastTick) < kClockUpdateMs) return;
  // Counts from this tick, not from the second that was due, so a 300 ms period updates every 1200
  // ms. The time shown does not drift, as it is worked out from timerStart.
  lastTick = now;
  SetField(IDC_DURATION, FormatDuration(now - timerStart));
}

// ---- buttons -----------------------------------------------------------------------------
void CDeskrailView::EnableField(int id, BOOL enable) {
  if (!m_hWnd) return;
  if (HWND control = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(control, enable);
}

void CDeskrailView::EnableCancel(BOOL enable) {
  if (!m_hWnd) return;
  HWND control = ::GetDlgItem(m_hWnd, IDC_CANCEL);
  if (!control) return;
  ::EnableWindow(control, enable);
  ::SetFocus(control);
}

void CDeskrailView::EnableChat(BOOL enable) { EnableField(IDC_RESULT, enable); }
void CDeskrailView::EnableDetails(BOOL enable) { EnableField(IDC_DETAILS, enable); }
void CDeskrailView::EnableHangup(BOOL enable) { EnableField(IDC_HANGUP, enable); }
void CDeskrailView::EnableRateToggle(BOOL enable) { EnableField(IDC_RATETOGGLE, enable); }

// The message tells the line window which kind of pane the event comes from; the code in wParam
// tells which button. Both transfer forms share one message.
UINT CDeskrailView::GetEventMessage() const {
  switch (formId) {
    case IDD_PANE_SEND:
      return WM_PQ_SENDFAXEVENT;
    case IDD_PANE_RECEIVE:
      return WM_PQ_RECVFAXEVENT;
    case IDD_PANE_HOST:
      return WM_PQ_HOSTEVENT;
    case IDD_PANE_TRANSFER:
    case IDD_PANE_BATCH:
      return WM_PQ_XFEREVENT;
    default:
      return WM_PQ_MAINNOTIFY;
  }
}

// Can return null when the title search finds nothing either, so callers must check.
HWND CDeskrailView::GetLineWindow() {
  if (CMainApp* app = PqMainApp())
    if (CLineController* line = app->GetCurrentLine())
      if (HWND h = line->GetLineWindow()) return h;
  // Without the application's controller (a pane on its own), the line
  // window is found by its title.
  return ::FindWindow(nullptr, PQ_LINE_TITLE);
}

// Posted, not sent: the button returns without waiting for the line window to act. Without a line
// window the event is dropped.
void CDeskrailView::PostEvent(WPARAM code) {
  if (HWND line = GetLineWindow()) ::PostMessage(line, GetEventMessage(), code, 0);
}

void CDeskrailView::OnCancelButton() { PostEvent(PANE_EVENT_CANCEL); }
void CDeskrailView::OnChatButton() { PostEvent(PANE_EVENT_CHAT); }
void CDeskrailView::OnDetailsButton() { PostEvent(PANE_EVENT_DETAILS); }
void CDeskrailView::OnHangupButton() { PostEvent(PANE_EVENT_HANGUP); }

void CDeskrailView::OnRateToggle() {
  HINSTANCE res = AfxGetResourceHandle();
  // Empty to begin with, so a string that fails to load shows as blank and not as stray bytes.
  char toggleCps[kMaxToggleString + 1] = "", labelCps[kMaxToggleString + 1] = "";
  char toggleBps[kMaxToggleString + 1] = "", labelBps[kMaxToggleString + 1] = "";
  ::LoadString(res, IDS_TOGGLE_CPS, toggleCps, sizeof toggleCps);
  ::LoadString(res, IDS_LABEL_CPS, labelCps, sizeof labelCps);
  ::LoadString(res, IDS_TOGGLE_BPS, toggleBps, sizeof toggleBps);
  ::LoadString(res, IDS_LABEL_BPS, labelBps, sizeof labelBps);
  // The button offers the other mode; the label names the one now shown.
  if (cpsMode == 1) {
    SetField(IDC_RATETOGGLE, toggleCps);
    SetField(IDC_RATELABEL, labelBps);
  } else {
    SetField(IDC_RATETOGGLE, toggleBps);
    SetField(IDC_RATELABEL, labelCps);
  }
  // Flipped last, because the branch above reads the old mode. The rate field itself still shows
  // the old figure until the next SetRate.
  cpsMode = cpsMode ? 0 : 1;
}

// ---- pane menu ---------------------------------------------------------------------------
void CDeskrailView::OnRButtonDown(UINT, CPoint point) {
  if (CFrameWnd* frame = GetParentFrame()) frame->ActivateFrame();
  // Finishes pending painting first, as the menu then runs its own loop until it is dismissed.
  UpdateWindow();
  CMenu menu;
  if (!menu.LoadMenu(IDR_PANE_MENU)) AfxThrowResourceException();
  CMenu* popup = menu.GetSubMenu(0);
  if (popup) {
    // The click comes in client coordinates, while TrackPopupMenu wants screen coordinates.
    ClientToScreen(&point);
    // The chosen command goes to the main window, and to the pane itself only when there is no
    // main window.
    CWnd* owner = AfxGetMainWnd();
    popup->TrackPopupMenu(TPM_CENTERALIGN | TPM_RIGHTBUTTON, point.x, point.y, owner ? owner : this);
  }
  // The popup belongs to this menu and goes with it, so it must not be used after this.
  menu.DestroyMenu();
}
