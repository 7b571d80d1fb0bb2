#include "dialprogress.h"

#include "modemcall.h"
#include "pqmessages.h"
#include "termapp.h"
#include "termemu.h"
#include "win/bytes.h"

#include <cstdio>

BEGIN_MESSAGE_MAP(CDialProgressDialog, CLookFeelDialog)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_MESSAGE(WM_PQ_TERMCMD, OnDialStatus)
END_MESSAGE_MAP()

namespace {
constexpr UINT kDialTimer = 1;
CString LoadText(UINT id) {
  CString s;
  s.LoadString(id);
  return s;
}
}  // namespace

CDialProgressDialog::CDialProgressDialog(CWnd* parent, CTermView* view, const DialBlock& block,
                                         CTermEmulator* emulator, int logon)
    : CLookFeelDialog(750, parent, 0), view_(view), block_(block), emulator_(emulator), logon_(logon) {
  startTime_ = long(PelquinTime());
}

BOOL CDialProgressDialog::OnInitDialog() {
  if (!CLookFeelDialog::OnInitDialog()) return FALSE;
  if (emulator_) emulator_->SetDialWindow(m_hWnd);
  SetDlgItemText(1100, block_.number.c_str());
  startTime_ = long(PelquinTime());
  timerId_ = SetTimer(kDialTimer, 1000, nullptr);
  return TRUE;
}

void CDialProgressDialog::End() {
  if (timerId_) KillTimer(kDialTimer);
  timerId_ = 0;
  if (emulator_) emulator_->SetDialWindow(nullptr);
  EndDialog(IDOK);
}

void CDialProgressDialog::OnDestroy() {
  // The controller never posts to a dialog that has gone.
  if (emulator_) emulator_->SetDialWindow(nullptr);
  CLookFeelDialog::OnDestroy();
}

void CDialProgressDialog::OnTimer(UINT id) {
  if (id != kDialTimer || cancelled_) return;
  CTermApp* app = PqTermApp();
  const CQTERMSETTINGS* s = view_ ? view_->GetSettings() : nullptr;
  status = (app && app->GetPort() && s) ? s->Get16(termset::LastResultAt) : MCR_ERROR;
  const int allowed = std::max(block_.attempts, 1);
  // No carrier, busy, no dial tone, no answer, a time-out: redialled; an
  // error or another result ends the dialog with it.
  const bool redial = status == MCR_BUSY || status == MCR_NOCARRIER || status == MCR_NODIALTONE ||
                      status == MCR_NOANSWER || status == MCR_TIMEOUT;
  const bool final = status == MCR_CONNECT || status == MCR_ERROR || status == MCR_OTHER;
  if (attempts != 0 && !dialing_ && (final || attempts > allowed)) {
    End();
    return;
  }
  const long elapsed = long(PelquinTime()) - startTime_;
  char sep[10] = "";
  GetProfileString("intl", "stime", "", sep, sizeof sep);
  char text[40];
  std::snprintf(text, sizeof text, "%02ld%s%02ld", (elapsed / 60) % 60, sep, elapsed % 60);
  SetDlgItemText(1102, text);
  if (dialing_) return;  // re-entered while the dial runs
  if (!readyToDial_) {
    if (redial) {
      readyToDial_ = 1;
      if (attempts < allowed) {
        SetDlgItemText(1103, LoadText(201));
        startTime_ = long(PelquinTime());
      } else {
        ++attempts;
      }
    }
    return;
  }
  if (attempts == 0 || elapsed >= block_.redialWait) {
    ++attempts;
    std::snprintf(text, sizeof text, "%d of %d", attempts, allowed);
    SetDlgItemText(1101, text);
    readyToDial_ = 0;
    startTime_ = long(PelquinTime());
    char number[256];
    std::snprintf(number, sizeof number, "%s", block_.number.c_str());
    dialing_ = true;
    if (view_) view_->DialAndLog(number, logon_, block_.dialMethod);
    dialing_ = false;
    if (cancelled_) return;
  }
}

LRESULT CDialProgressDialog::OnDialStatus(WPARAM code, LPARAM param) {
  if (code == 10) {
    SetDlgItemText(1103, LoadText(61204 + UINT(param)));
    return 0;
  }
  if (code == 11) {
    if (param) SetDlgItemText(1086, reinterpret_cast<const char*>(param));
    return 0;
  }
  return 1;
}

void CDialProgressDialog::OnCancel() {
  cancelled_ = true;
  if (timerId_) KillTimer(kDialTimer);
  timerId_ = 0;
  if (view_) view_->CancelModemWait();
  if (emulator_) emulator_->SetDialWindow(nullptr);
  status = MCR_CANCELLED;
  CLookFeelDialog::OnCancel();
}
