// The relay window: the address other programs of the suite send to.
#include "kxdbf1.h"
#include "mainapp.h"
#include "mainframe.h"
#include "neighbours.h"
#include "pqmessages.h"

BEGIN_MESSAGE_MAP(CRelayWnd, CWnd)
ON_MESSAGE(WM_PQ_MAINNOTIFY, OnMainNotify)
ON_MESSAGE(WM_PQ_DIALNUMBER, OnDialNumber)
ON_MESSAGE(WM_PQ_ACTIVATE, OnActivate)
END_MESSAGE_MAP()

BOOL CRelayWnd::CreateRelay() {
  // Style 0 leaves out WS_VISIBLE, so the window takes messages without being seen.
  return Create(nullptr, PQ_MAIN_RELAY_TITLE, 0, CFrameWnd::rectDefault, CWnd::FromHandle(::GetDesktopWindow()), 0);
}

LRESULT CRelayWnd::OnMainNotify(WPARAM code, LPARAM param) {
  CMainApp* app = PqMainApp();
  switch (code) {
    case 37:
      if (app) app->PostCounterRefresh();
      break;
    case 39:
      // The close is posted, not sent, so this handler returns to the sender before the main
      // window begins to shut down.
      if (app && app->m_pMainWnd && app->m_pMainWnd->m_hWnd) app->m_pMainWnd->PostMessage(WM_CLOSE, 0, 0);
      break;
    case 1001:
      ADJUSTLOGRECORDS(0, param, nullptr);
      // Calls the frame's timer handler by hand, so the outbox work runs now and not at the next
      // tick.
      if (CMainFrame* frame = PqMainFrame()) frame->OnTimer(PQ_OUTBOX_TIMER);
      break;
    case 1002:
      ADJUSTLOGRECORDS(1, param, nullptr);
      break;
    default:
      break;
  }
  return 0;
}

LRESULT CRelayWnd::OnDialNumber(WPARAM, LPARAM number) {
  CMainApp* app = PqMainApp();
  if (!app || app->IsVoiceMode() || !number) return 0;
  PqLineDial(app->GetCurrentLine(), reinterpret_cast<const char*>(number));
  return 0;
}

LRESULT CRelayWnd::OnActivate(WPARAM, LPARAM) {
  CMainApp* app = PqMainApp();
  if (!app || !app->m_pMainWnd || !app->m_pMainWnd->m_hWnd) return 0;
  HWND main = app->m_pMainWnd->m_hWnd;
  ::BringWindowToTop(main);
  if (::IsIconic(main)) ::ShowWindow(main, SW_RESTORE);
  // A dialog owned by the main window may be the one that takes input, so it is raised last. The
  // call returns the main window itself when no popup is open, hence the comparison.
  HWND popup = ::GetLastActivePopup(main);
  if (popup && popup != main) ::BringWindowToTop(popup);
  return 0;
}
