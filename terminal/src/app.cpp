// The terminal's application object, relay window and main frame.
#include "termapp.h"

#include "kxcmmn1.h"
#include "kxlook1.h"
#include "kxmbx1.h"
#include "kxstp1.h"
#include "pqblocks.h"
#include "pqmessages.h"
#include "../rc/resource.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

BEGIN_MESSAGE_MAP(CTermApp, CWinApp)
ON_COMMAND(ID_TERM_ABOUT, OnAppAbout)
END_MESSAGE_MAP()

namespace {
CString LoadText(UINT id) {
  CString s;
  s.LoadString(id);
  return s;
}

// Asks the main program's line to lend or take back its device; the
// answer of the sharing message (2: done, 1: refused while connected).
LRESULT AskLine(int request) {
  HWND line = ::FindWindow(nullptr, PQ_LINE_TITLE);
  if (!line) return 0;
  const UINT share = ::RegisterWindowMessage(PQ_SHARE_PORT_MESSAGE);
  uint8_t block[kShareBlockSize] = {};
  return ::SendMessage(line, share, WPARAM(request), LPARAM(block));
}
}  // namespace

CTermApp::CTermApp() : CWinApp("pqterm") {}
CTermApp::~CTermApp() = default;

CTermApp* PqTermApp() { return dynamic_cast<CTermApp*>(AfxGetApp()); }

CMainFrame* CTermApp::Frame() const { return m_pMainWnd ? dynamic_cast<CMainFrame*>(m_pMainWnd) : nullptr; }
CTermView* CTermApp::View() const {
  CMainFrame* f = Frame();
  return f ? dynamic_cast<CTermView*>(f->GetActiveView()) : nullptr;
}

BOOL CTermApp::InitInstance() {
  PqDescribeSuiteMessages();
  if (HWND running = ::FindWindow(nullptr, PQ_TERMINAL_TITLE)) {
    secondInstance = 1;
    ::SendMessage(running, WM_PQ_ACTIVATE, 0, 0);
    return FALSE;
  }
  INITLOOKFEEL();
  AddDocTemplate(new CSingleDocTemplate(IDR_TERMFRAME, RUNTIME_CLASS(CTermDoc), RUNTIME_CLASS(CMainFrame),
                                        RUNTIME_CLASS(CTermView)));
  DoWaitCursor(1);
  OnFileNew();
  if (!m_pMainWnd) return FALSE;
  // The bars take their place once the frame is shown.
  if (CMainFrame* f = Frame()) f->RecalcLayout();
  ::SetCapture(m_pMainWnd->m_hWnd);
  m_pMainWnd->SetWindowText(LoadText(IDS_TERMTITLE));
  // The window is on the screen before the port is opened: a port that
  // cannot be opened says so in a box over the drawn window.
  m_pMainWnd->UpdateWindow();
  CTermView* view = View();
  const std::string line = m_lpCmdLine ? m_lpCmdLine : "";
  std::string upper = line;
  for (char& c : upper) c = char(std::toupper(uint8_t(c)));
  if (view) {
    // The folded copy decides; the text is used as given.
    if (upper.find(".SRP") != std::string::npos) {
      view->OpenConnection(nullptr, GetPort(), 0);
      if (CMainFrame* f = Frame()) f->RunScript(line.c_str());
    } else {
      view->OpenConnection(nullptr, GetPort(), 0);
      if (!line.empty()) {
        KXSLEEP(3);
        view->OpenConnection(line.c_str(), GetPort(), 0);
      }
    }
  }
  ready = 1;
  ::ReleaseCapture();
  DoWaitCursor(-1);
  return TRUE;
}

BOOL CTermApp::OnIdle(LONG lCount) {
  if (port && ready) port->ONIDLE();
  return CWinApp::OnIdle(lCount);
}

int CTermApp::ExitInstance() {
  if (secondInstance) return 0;
  DEINITLOOKFEEL();
  return CWinApp::ExitInstance();
}

bool CTermApp::CreatePort() {
  if (port) return true;
  CQSETUPPROFILE profile;
  char name[260] = "";
  profile.GETPROFILE(ELONG_COMMPORT, name, sizeof name);
  // One program holds the device at a time: the main program's line lends it.
  borrowed = false;
  if (::FindWindow(nullptr, PQ_LINE_TITLE)) {
    const LRESULT r = AskLine(3);
    if (r != 2) return false;
    borrowed = true;
  }
  CTermView* view = View();
  port = std::make_unique<GFSERIAL>(1, name, view ? view->m_hWnd : nullptr, 11, 12, 0x4000, 0x4000, 0, 0);
  int status = 0;
  if (port->GETCOMMERROR(&status) != 0) {
    port.reset();
    if (borrowed) AskLine(4);
    borrowed = false;
    return false;
  }
  port->REGISTERPRIORITIES(5, 3);
  // The lights follow the port when the frame shows them.
  if (CMainFrame* frame = Frame()) {
    if (frame->viewFlags[3] && frame->viewFlags[4]) {
      if (!frame->modemMonitor) frame->AttachModemMonitor();
      else port->ATTACHMODEMMONITOR(frame->modemMonitor.get());
    }
  }
  port->COMMNOTIFY(1, 0, -1, -1);
  port->DTR(1);
  return true;
}

bool CTermApp::ReleasePort() {
  if (port) {
    if (!port->SAFETODESTROY()) return false;
    port.reset();
  }
  if (borrowed) {
    borrowed = false;
    AskLine(4);
  }
  return true;
}

void CTermApp::ShowMessage(UINT id) {
  _KXMESSAGEBOX(m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr, LoadText(id), LoadText(IDS_TERMTITLE), 0x30, 0, 1, 0);
}

void CTermApp::OnAppAbout() { PQABOUTBOX(m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr); }

// ---- relay window ----

BEGIN_MESSAGE_MAP(CTermRelayWnd, CWnd)
ON_MESSAGE(WM_PQ_TERMCMD, OnTermCommand)
ON_MESSAGE(WM_PQ_ACTIVATE, OnActivateRequest)
ON_MESSAGE(WM_PQ_SCRIPTCMD, OnScriptCommand)
END_MESSAGE_MAP()

BOOL CTermRelayWnd::CreateRelay() {
  return Create(nullptr, PQ_TERMINAL_TITLE, 0, CFrameWnd::rectDefault, CWnd::FromHandle(::GetDesktopWindow()), 0);
}

LRESULT CTermRelayWnd::OnTermCommand(WPARAM code, LPARAM param) {
  CTermApp* app = PqTermApp();
  CTermView* view = app ? app->View() : nullptr;
  return view ? view->HandleTermRequest(code, param) : 0;
}

LRESULT CTermRelayWnd::OnActivateRequest(WPARAM, LPARAM) {
  CWnd* main = AfxGetMainWnd();
  if (!main || !main->m_hWnd) return 0;
  HWND popup = ::GetLastActivePopup(main->m_hWnd);
  ::BringWindowToTop(main->m_hWnd);
  if (::IsIconic(main->m_hWnd)) ::ShowWindow(main->m_hWnd, SW_RESTORE);
  if (popup && popup != main->m_hWnd) ::BringWindowToTop(popup);
  return 0;
}

// The main program hands over a data call (5 ringing, 6 connected): the
// call is taken after this answer, so the sender is not held meanwhile.
LRESULT CTermRelayWnd::OnScriptCommand(WPARAM code, LPARAM) {
  if (code != 5 && code != 6) return 0;
  CTermApp* app = PqTermApp();
  CTermView* view = app ? app->View() : nullptr;
  if (!view || !view->m_hWnd) return 0;
  view->PostMessage(WM_PQ_HANDOVER, code, 0);
  return 1;
}

IMPLEMENT_DYNCREATE(CTermDoc, CDocument)
