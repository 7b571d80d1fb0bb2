// The notices of a received fax: sound or beep, the wait cursor and the
// "Fax Just In ..." dialog, which closes by itself after a while.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "afxwin.h"
#include "faxactions.h"
#include "kxcmmn1.h"

namespace {
constexpr UINT kCloseTimer = 100;
constexpr UINT kWaitCursor = 133;
constexpr UINT kNoticeIcon = 108;
constexpr UINT kOnePage = 61235, kPages = 61236;
}  // namespace

// Spins without handling messages, so the thread's windows do not repaint or react until the time
// is up.
void BusyWait(int seconds) {
  const DWORD end = GetTickCount() + DWORD(seconds) * 1000;
  while (GetTickCount() < end) {
  }
}

// ---- The notifier ---------------------------------------------------------------

CFaxNotifier::CFaxNotifier(LOGRECORDFRAME* r) : record(r) {}

void CFaxNotifier::Beep() { MessageBeep(0); }

void CFaxNotifier::PlaySound() {
  char file[260] = {};
  profile.GETPROFILE(ELONG_RXSOUNDFILE, file, sizeof file);
  // Flag 0 plays synchronously: the call returns when the sound has ended. The file is checked
  // first because sndPlaySound would otherwise fall back to the system's default sound.
  if (file[0] && access(file, F_OK) == 0) sndPlaySound(file, 0);
}

void CFaxNotifier::ShowWaitCursor() {
  HCURSOR wait = LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(kWaitCursor));
  HCURSOR before = SetCursor(wait);
  // With no messages handled during the wait, no window of this thread gets to set its own cursor
  // over this one.
  BusyWait(1);
  SetCursor(before);
}

void CFaxNotifier::ShowFaxJustIn() {
  // The notice closes itself after 20 seconds. DoModal() holds the caller until then or until the
  // user closes it.
  CFaxJustInDlg dlg(AfxGetMainWnd(), record, 20);
  dlg.DoModal();
}

// ---- The notice ---------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CFaxJustInDlg, CLookFeelDialog)
  ON_WM_PAINT()
  ON_WM_TIMER()
END_MESSAGE_MAP()

CFaxJustInDlg::CFaxJustInDlg(CWnd* parent, LOGRECORDFRAME* r, WORD s)
    : CLookFeelDialog(IDD, parent, 1, PlaceOnParent), seconds(s), record(r) {}

BOOL CFaxJustInDlg::OnInitDialog() {
  const BOOL result = CLookFeelDialog::OnInitDialog();
  if (!result) return result;
  // 0 seconds means no timer: the notice stays until the user closes it.
  if (seconds != 0) SetTimer(kCloseTimer, UINT(seconds) * 1000, nullptr);
  icon = LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(kNoticeIcon));
  // The place is a system static that repaints itself over what is drawn
  // into its DC, so it also holds the icon.
  if (icon && ::GetDlgItem(m_hWnd, 1003)) SendDlgItemMessage(1003, STM_SETICON, (WPARAM)icon, 0);
  if (record) {
    const int pages = record->Amount();
    char format[64] = {}, text[96] = {};
    // One page has its own wording; 0 pages takes the plural.
    LoadString(AfxGetResourceHandle(), pages == 1 ? kOnePage : kPages, format, sizeof format);
    // If the string is missing from the resources, the bare number is shown instead of an empty
    // field.
    std::snprintf(text, sizeof text, format[0] ? format : "%d", pages);
    SetDlgItemText(1075, text);

    const long stamp = GETDATETIMEFROMLOGRECORD(record);
    std::string when = FORMATDATESTRING(stamp, 1);
    when += "  ";
    when += FORMATTIMESTRING(stamp);
    SetDlgItemText(1076, when.c_str());

    const std::string file = record->FaxFile();
    SetDlgItemText(1079, STRIPFILEPATH(file.c_str(), 1));
    SetDlgItemText(1078, record->Station().c_str());
    SetDlgItemText(1080, GETERRSTRING(record->Result()));
  }
  PaintCaption(TRUE);
  return result;
}

void CFaxJustInDlg::OnPaint() {
  // The default painting comes first, so that the icon is drawn on top of it.
  Default();
  HWND place = ::GetDlgItem(m_hWnd, 1003);
  if (!icon || !place) return;
  HDC dc = ::GetDC(place);
  if (!dc) return;
  DrawIcon(dc, 4, 4, icon);
  ::ReleaseDC(place, dc);
}

void CFaxJustInDlg::OnTimer(UINT id) {
  if (id != kCloseTimer) return;
  // Tells OnOK() that the timer is already dealt with, so it does not stop it a second time.
  seconds = 0;
  KillTimer(kCloseTimer);
  OnOK();
}

void CFaxJustInDlg::OnOK() {
  // Still non-zero when the user closes the notice before the time is up; the timer is then
  // running and has to be stopped.
  if (seconds != 0) KillTimer(kCloseTimer);
  CLookFeelDialog::OnOK();
}
