// The application object: start-up, the first run, the panes and the
// switching between them, idle time and exit.
#include "mainapp.h"

#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <string>

#include "kxcmmn1.h"
#include "kxloc1.h"
#include "kxlook1.h"
#include "kxmbx1.h"
#include "kxstp1.h"
#include "deskrail.h"
#include "mainframe.h"
#include "neighbours.h"
#include "percentbar.h"
#include "pqmessages.h"
#include "resource.h"

BEGIN_MESSAGE_MAP(CMainApp, CWinApp)
ON_COMMAND(ID_PQ_ABOUT, OnAppAbout)
ON_COMMAND(ID_VIEW_GENERAL, OnPaneGeneral)
ON_COMMAND(ID_VIEW_SENDFAX, OnPaneSend)
ON_COMMAND(ID_VIEW_RECEIVEFAX, OnPaneReceive)
ON_COMMAND(ID_VIEW_HOST, OnPaneHost)
ON_COMMAND(ID_VIEW_TRANSFER, OnPaneTransfer)
END_MESSAGE_MAP()

namespace {

// Forms of the panes 1 to 5, in pane order.
const UINT kPaneForms[6] = {400, 404, 402, 403, 1539, 1540};
// Title words of the panes in the main window's title.
const UINT kPaneTitles[6] = {0, IDS_PANE_SEND, IDS_PANE_RECEIVE, IDS_PANE_HOST, IDS_PANE_TRANSFER, IDS_PANE_TRANSFER};

CString LoadText(UINT id) {
  CString s;
  s.LoadString(id);
  return s;
}

// The pixel size of a form, as a dialog made from its template measures:
// the template's size in dialog units mapped with the units of the pane
// made from it (the same template and font), and the frame its style adds.
// The pane itself has been moved to the frame's layout by then.
CSize FormSizeOf(UINT formId, HWND pane) {
  HINSTANCE inst = AfxGetResourceHandle();
  HRSRC res = pane ? FindResource(inst, MAKEINTRESOURCE(formId), RT_DIALOG) : nullptr;
  const DWORD size = res ? SizeofResource(inst, res) : 0;
  const auto* b = res ? static_cast<const BYTE*>(LockResource(LoadResource(inst, res))) : nullptr;
  // style (4), item count (1), x, y, cx, cy (2 each), then the menu's name.
  if (!b || size < 14) return CSize(0, 0);
  const DWORD style = DWORD(b[0]) | DWORD(b[1]) << 8 | DWORD(b[2]) << 16 | DWORD(b[3]) << 24;
  RECT r{0, 0, int(int16_t(b[9] | b[10] << 8)), int(int16_t(b[11] | b[12] << 8))};
  ::MapDialogRect(pane, &r);
  const bool menu = b[13] != 0;
  ::AdjustWindowRectEx(&r, style & ~WS_VISIBLE, menu, 0);
  return CSize(r.right - r.left, r.bottom - r.top);
}

}  // namespace

// The Windows default printer "name,driver,port" split as the C library's
// tokenizer splits it; a part that is missing stays empty.
void SplitDeviceEntry(const char* entry, std::string* device, std::string* driver, std::string* port) {
  char buf[261] = "";
  std::strncpy(buf, entry ? entry : "", sizeof buf - 1);
  char* save = nullptr;
  const char* a = strtok_r(buf, ",", &save);
  const char* b = a ? strtok_r(nullptr, ",", &save) : nullptr;
  // The last part ends only at a newline, so commas inside it are kept: "A,B,C,D" gives device
  // "A", driver "B" and port "C,D".
  const char* c = b ? strtok_r(nullptr, "\n", &save) : nullptr;
  *device = a ? a : "";
  *driver = b ? b : "";
  *port = c ? c : "";
}

namespace {
constexpr DWORD kSplashMs = 2500;
UINT g_splashTimer = 0;

// The splash goes when its time is up: a timer wakes the loop for it, so
// the program sleeps until then instead of asking for idle time again and
// again.
void SplashTimerProc(HWND, UINT, UINT, DWORD) {
  // The timer comes again each period until the tick clock agrees.
  if (auto* app = dynamic_cast<CMainApp*>(AfxGetApp()))
    if (app->splash && (DWORD)(GetCurrentTime() - app->splashStart) > kSplashMs) app->RemoveSplash();
}
}  // namespace

CMainApp::CMainApp() : profile(new CQSETUPPROFILE) {}

int CMainApp::TakeInstanceLock() {
  if (instanceLock >= 0) return 1;
  const std::string path = std::string(PelquinSessionDir()) + "/kxmain.lock";
  // Not inherited: the programs this one starts must not keep the lock.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;  // no lock to take: the relay window alone decides
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return 0;
  }
  instanceLock = fd;
  return 1;
}

void CMainApp::ReleaseInstanceLock() {
  if (instanceLock < 0) return;
  ::close(instanceLock);
  instanceLock = -1;
}

CMainApp::~CMainApp() {
  ReleaseInstanceLock();
  for (int i = 0; i < 4; ++i) {
    PqDeleteLine(lines[i]);
    lines[i] = nullptr;
  }
  delete splash;
  splash = nullptr;
  delete profile;
  profile = nullptr;
  CQPercentBar::UnregisterWndClass();
}

BOOL CMainApp::InitInstance() {
  PqDescribeSuiteMessages();
  // The session's lock says whether a main program runs: one that is still
  // starting (its first-run set-up open) has no relay window yet, and the
  // relay title of one that died may linger in the session.
  const int lock = TakeInstanceLock();
  if (lock == 0 || (lock < 0 && ::FindWindow(nullptr, PQ_MAIN_RELAY_TITLE))) {
    secondInstance = 1;
    if (HWND running = ::FindWindow(nullptr, PQ_MAIN_RELAY_TITLE)) ::SendMessage(running, WM_PQ_ACTIVATE, 0, 0);
    return FALSE;
  }
  secondInstance = 0;
  if (m_nCmdShow == SW_MINIMIZE || m_nCmdShow == SW_SHOWMINIMIZED || m_nCmdShow == SW_SHOWMINNOACTIVE)
    startedMinimised = 1;

  INITLOOKFEEL();
  SetDialogBkColor(::GetSysColor(COLOR_BTNFACE), ::GetSysColor(COLOR_BTNTEXT));

  // The suite folder has the splash picture from its first start on.
  CSplashWnd::InstallPicture(PqLongItem(profile, ELONG_HOMEDIR).c_str());
  bool firstRun = profile->GETPROFILE((ESETUPNUMITEMS)0) != 0;
  // A store that cannot be used is told before anything else; the suite is
  // not new for it, so no first-run set-up writes into it.
  if (const char* problem = PqSetupProfileProblem()) {
    _KXMESSAGEBOX(nullptr, problem, LoadText(IDS_MAINTITLE), 0x30, 0, 1, 0);
    ::EnableWindow(::GetDesktopWindow(), TRUE);
    firstRun = false;
  }
  if (firstRun) {
    FirstRun();
  } else {
    splash = new CSplashWnd;
    // A child of the desktop is a top-level popup here.
    if (splash->Create(nullptr, "Pelquin Splash Window", WS_POPUP, CFrameWnd::rectDefault,
                       CWnd::FromHandle(::GetDesktopWindow()), 0)) {
      splash->ShowWindow(SW_SHOW);
      splash->UpdateWindow();
      splashStart = GetCurrentTime();
      g_splashTimer = ::SetTimer(nullptr, 0, kSplashMs + 1, SplashTimerProc);
    } else {
      delete splash;
      splash = nullptr;
    }
  }

  AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, PqPaneDocClass(), RUNTIME_CLASS(CMainFrame),
                                        PqPaneViewClass()));

  // Line 0 carries every job, so there is always at least one line; the
  // program has room for four.
  long count = (long)profile->GETPROFILE((ESETUPNUMITEMS)135);
  lineCount = count < 1 ? 1 : count > 4 ? 4 : (int)count;
  for (int i = 0; i < lineCount; ++i) lines[i] = PqNewLine(i);

  OnFileNew();
  CMainFrame* frame = PqMainFrame();
  if (!frame) return FALSE;
  currentPane = 0;
  panes[0] = dynamic_cast<CDeskrailView*>(frame->GetActiveView());
  paneSize[0] = FormSizeOf(kPaneForms[0], panes[0] ? panes[0]->m_hWnd : nullptr);
  CreatePanes();

  m_pMainWnd->SetWindowText(LoadText(IDS_MAINTITLE));
  LoadHotkeyLibrary();

  if (lines[0]) {
    PqLineSetUp(lines[0]);
    PqLineOpenPort(lines[0]);
  }
  PostCounterRefresh();
  frame->Layout(0);
  return TRUE;
}

// Fills in what a new installation lacks: the open commands of the file types, the default
// printer, the wizard's answers and the location. The first-run item is cleared at the end, so a
// run cut short before that leaves it set.
void CMainApp::FirstRun() {
  // The shell replaces %1 with the path of the file being opened.
  std::string viewer = PqLongItem(profile, ELONG_VIEWERPROGRAM) + " %1";
  WriteShellOpenCommand(".pqx", viewer.c_str());
  WriteShellOpenCommand(".jvx", viewer.c_str());
  WriteShellOpenCommand(".rec", viewer.c_str());
  std::string term = PqLongItem(profile, ELONG_TERMPROGRAM) + " %1";
  WriteShellOpenCommand(".pqc", term.c_str());

  char device[260] = "";
  ::GetProfileString("windows", "device", "", device, sizeof device);
  std::string name, driver, port;
  SplitDeviceEntry(device, &name, &driver, &port);
  profile->SETPROFILE(ELONG_RXPRINTERDRIVER, driver.c_str());
  profile->SETPROFILE(ELONG_RXPRINTER, name.c_str());
  profile->SETPROFILE(ESHORT_RXPRINTERPORT, port.c_str());
  profile->SETPROFILE((ESETUPLONGSTRITEMS)39, driver.c_str());
  profile->SETPROFILE((ESETUPLONGSTRITEMS)40, name.c_str());
  profile->SETPROFILE((ESETUPSHORTSTRITEMS)82, port.c_str());

  RunWizard(0);

  // A folder too long for the location's 260-byte path makes no location
  // (a cut path would name another folder).
  std::string folder = JOINPATH(PqLongItem(profile, ELONG_HOMEDIR).c_str(), PqLongItem(profile, 6).c_str());
  // The limit counts the terminating zero: 259 characters fit, 260 do not. A longer folder leaves
  // the stored location path as it was.
  if (folder.size() < 260) {
    const char* location = CREATELOCATION(PqShortItem(profile, ESHORT_USERCITY).c_str(), folder.c_str(),
                                          PqShortItem(profile, 97).c_str(),
                                          (int)profile->GETPROFILE((ESETUPNUMITEMS)84));
    profile->SETPROFILE(ELONG_LOCATIONPATH, location ? location : "", 1);
  }
  profile->SETPROFILE((ESETUPNUMITEMS)0, 0);
}

void CMainApp::CreatePanes() {
  CMainFrame* frame = PqMainFrame();
  CCreateContext context{};
  context.m_pCurrentDoc = frame->GetActiveDocument();
  for (int i = 1; i < 6; ++i) {
    CView* pane = PqNewPane(kPaneForms[i]);
    if (!pane) continue;
    if (!pane->Create(nullptr, "UnimportantString", WS_CHILD, CFrameWnd::rectDefault, frame,
                      AFX_IDW_PANE_FIRST + (UINT)i, &context)) {
      // A view whose window failed deletes itself.
      continue;
    }
    pane->OnInitialUpdate();
    panes[i] = static_cast<CDeskrailView*>(pane);
    paneSize[i] = FormSizeOf(kPaneForms[i], pane->m_hWnd);
  }
}

void CMainApp::LoadHotkeyLibrary() {
  if (KXLOADLIBRARY(&hotkeyLibrary, 13, 1) != 0) {
    hotkeyLibrary = nullptr;
    return;
  }
  std::string home = PqLongItem(profile, ELONG_HOMEDIR);
  std::string a = JOINPATH(home.c_str(), PqLongItem(profile, 21).c_str());
  char b[260] = "";
  MAKEPATH(b, home.c_str(), PqShortItem(profile, 36).c_str());
  BYTE block[174] = {};
  le::Put16(block, 0, (uint16_t)HandleValue(m_hInstance));
  le::Put16(block, 2, (uint16_t)HandleValue(AfxGetResourceHandle()));
  le::Put16(block, 4, (uint16_t)HandleValue(AfxGetSafeHwnd(m_pMainWnd)));
  typedef int (*InitHotKeyFn)(const char*, const char*, BYTE*, long, long);
  if (auto init = (InitHotKeyFn)GetProcAddress(hotkeyLibrary, "InitHotKey")) init(a.c_str(), b, block, 46081L, 46082L);
}

CSize CMainApp::GetPaneFormSize(int index) const {
  if (index < 0 || index > 5) return CSize(0, 0);
  if (paneSize[index].cx > 0) return paneSize[index];
  // A pane without a form of its own (or not yet built) keeps its window's size.
  return CSize(290, 150);
}


BOOL CMainApp::OnIdle(LONG count) {
  const BOOL result = CWinApp::OnIdle(count);
  if (splash && (DWORD)(GetCurrentTime() - splashStart) > kSplashMs) RemoveSplash();
  PqLinePortIdle(GetCurrentLine());
  return result;
}

// A key or mouse press takes the splash down early. The base class's answer is returned unchanged,
// so the press still reaches its window.
BOOL CMainApp::PreTranslateMessage(MSG* msg) {
  BOOL result = CWinApp::PreTranslateMessage(msg);
  if (splash) {
    switch (msg->message) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
      case WM_NCLBUTTONDOWN:
      case WM_NCRBUTTONDOWN:
      case WM_NCMBUTTONDOWN:
        RemoveSplash();
        break;
      default:
        break;
    }
  }
  return result;
}

void CMainApp::RemoveSplash() {
  if (!splash) return;
  CSplashWnd* s = splash;
  splash = nullptr;
  if (g_splashTimer) ::KillTimer(nullptr, g_splashTimer);
  g_splashTimer = 0;
  if (s->m_hWnd) s->DestroyWindow();
  delete s;
  if (m_pMainWnd && m_pMainWnd->m_hWnd) m_pMainWnd->UpdateWindow();
}

int CMainApp::ExitInstance() {
  if (secondInstance) return 0;
  RemoveSplash();
  if (HWND w = ::FindWindow(nullptr, "Pelquin Splash Window"); w && PelquinIsOwnWindow(w)) ::DestroyWindow(w);
  DEINITLOOKFEEL();
  if (hotkeyLibrary) {
    typedef int (*DeinitFn)();
    if (auto deinit = (DeinitFn)GetProcAddress(hotkeyLibrary, "DeinitHotKey")) deinit();
    FreeLibrary(hotkeyLibrary);
    hotkeyLibrary = nullptr;
  }
  ReleaseInstanceLock();
  return CWinApp::ExitInstance();
}

CView* CMainApp::ShowPane(int index) {
  CMainFrame* frame = PqMainFrame();
  if (!frame || !frame->GetActiveView()) return nullptr;
  CView* shown = frame->GetActiveView();
  if (index < 0 || index >= 6 || !panes[index]) return nullptr;
  CView* pane = panes[index];
  // In a compact view even the pane already shown goes through the whole switch, so that the frame
  // is laid out again.
  bool compact = frame->telephoneView || frame->counterView || frame->miniView || frame->microView ||
                 frame->speedDialView;
  if (pane == shown && !compact) return pane;

  currentPane = index;
  // Remembered so that OnPaneTransfer returns to whichever of the two was shown last.
  if (index == PANE_TRANSFER || index == PANE_BATCH) lastTransferPane = index;

  HWND active = ::GetActiveWindow();
  HINSTANCE resources = AfxGetResourceHandle();
  // Resources are loaded from the program itself during the switch; the caller's resource module
  // is put back at the end.
  AfxSetResourceHandle(AfxGetInstanceHandle());

  if (pane != shown) {
    // The frame gives its client area to the child with id AFX_IDW_PANE_FIRST, so swapping ids
    // decides which pane is laid out. Going from pane 0 to pane 2, pane 2 takes the first id and
    // pane 0 takes first + 2; the ids stay unique through any series of switches.
    WORD shownId = (WORD)::GetWindowWord(shown->m_hWnd, GWW_ID);
    WORD paneId = (WORD)::GetWindowWord(pane->m_hWnd, GWW_ID);
    ::SetWindowWord(shown->m_hWnd, GWW_ID, paneId);
    ::SetWindowWord(pane->m_hWnd, GWW_ID, shownId);
    shown->ShowWindow(SW_HIDE);
    frame->SetActiveView(pane);
  }
  frame->RecalcLayout();
  pane->Invalidate();
  pane->ShowWindow(SW_SHOW);

  frame->Layout(0);
  // Layout may have resized the frame, so the pane is fitted again to the new client area.
  frame->RecalcLayout();
  UpdateTitle();

  if (active && ::IsWindow(active)) ::SetActiveWindow(active);
  AfxSetResourceHandle(resources);
  return pane;
}

void CMainApp::UpdateTitle() {
  if (!m_pMainWnd || !m_pMainWnd->m_hWnd) return;
  CMainFrame* frame = PqMainFrame();
  CString title;
  // Pane 0 has no title word, and with the status window off the plain main title is used.
  if (frame && frame->showStatusWindow && currentPane >= 1 && currentPane <= 5)
    title = LoadText(IDS_TITLEPREFIX) + LoadText(kPaneTitles[currentPane]);
  else
    title = LoadText(IDS_MAINTITLE);
  m_pMainWnd->SetWindowText(title);
}

void CMainApp::PostCounterRefresh() {
  // Posted rather than sent, so the caller does not wait for the line window.
  if (HWND w = PqLineWindow(GetCurrentLine())) ::PostMessage(w, WM_PQ_MAINNOTIFY, 37, 0);
}

int CMainApp::IsVoiceMode() { return (int)profile->GETPROFILE(ENUM_VOICEMODE); }

void CMainApp::ShowMessage(UINT textId) {
  CString text = LoadText(textId);
  CString caption = LoadText(IDS_MAINTITLE);
  _KXMESSAGEBOX(AfxGetSafeHwnd(m_pMainWnd), text, caption, 0x30, 0, 1, 0);
  ::EnableWindow(::GetDesktopWindow(), TRUE);
}

void CMainApp::OnAppAbout() { PqAboutBox(AfxGetSafeHwnd(m_pMainWnd)); }
void CMainApp::OnPaneGeneral() { ShowPane(PANE_GENERAL); }
void CMainApp::OnPaneSend() { ShowPane(PANE_SEND); }
void CMainApp::OnPaneReceive() { ShowPane(PANE_RECEIVE); }
void CMainApp::OnPaneHost() { ShowPane(PANE_HOST); }
void CMainApp::OnPaneTransfer() { ShowPane(lastTransferPane == PANE_BATCH ? PANE_BATCH : PANE_TRANSFER); }

CMainApp* PqMainApp() { return dynamic_cast<CMainApp*>(AfxGetApp()); }
