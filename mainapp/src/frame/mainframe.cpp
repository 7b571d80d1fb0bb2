// The main frame: its bars, its size and place, its timer and closing.
#include "mainframe.h"

#include <cstdio>
#include <unistd.h>

#include "kxmbx1.h"
#include "kxstp1.h"
#include "mainapp.h"
#include "../app/neighbours.h"
#include "outbox.h"
#include "pqmessages.h"
#include "resource.h"

// Builds the frame and its bars, works out its size from the parts shown, and keeps its view flags
// and place in the profile. The constructor reads the flags, OnCreate makes the bars and starts
// the outbox timer, and Layout places the window the first time and resizes it after each view
// change. ShrinkBeforeToggle must run before a flag changes and Layout after it. DestroyWindow
// saves the place and the destructor saves the flags. The timer starts due faxes, and OnClose lets
// the frame go only once the host is unloaded and the port released.
IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
ON_WM_CREATE()
ON_WM_TIMER()
ON_WM_CLOSE()
ON_WM_MENUSELECT()
ON_MESSAGE(WM_PQ_MAINCOMMAND, OnMainCommand)
ON_MESSAGE(WM_PQ_STATUSPANECLICK + 1, OnStatusPaneClick)
ON_COMMAND(ID_PQ_NEW, OnNew)
ON_COMMAND(ID_PQ_OPEN, OnOpen)
ON_COMMAND(ID_HELP_CONTENTS, OnHelpContents)
ON_COMMAND(ID_HELP_SEARCH, OnHelpSearch)
ON_COMMAND(ID_HELP, OnHelpKey)
ON_COMMAND(ID_SETUP_PORT, OnPort)
ON_COMMAND(ID_SENDFAX, OnSendFax)
ON_COMMAND(ID_RAPIDSEND, OnRapidsend)
ON_COMMAND(ID_HOST, OnHost)
ON_COMMAND(ID_INBOX, OnInBox)
ON_COMMAND(ID_OUTBOX, OnOutBox)
ON_COMMAND(ID_LOG, OnLog)
ON_COMMAND(ID_PHONEBOOK, OnPhoneBook)
ON_COMMAND(ID_PQMENU, OnPqMenu)
ON_COMMAND(ID_MANUALRECEIVE, OnManualReceive)
ON_COMMAND(ID_TERMINAL, OnTerminal)
ON_COMMAND(ID_FAXVIEWER, OnFaxViewer)
ON_COMMAND(ID_COVERPAGE, OnCoverPage)
ON_COMMAND(ID_VIEW_LARGEBUTTONS, OnLargeButtons)
ON_COMMAND(ID_VIEW_PQTOOLBAR, OnToolBar)
ON_COMMAND(ID_VIEW_STATUSWINDOW, OnStatusWindow)
ON_COMMAND(ID_VIEW_PQSTATUSBAR, OnStatusBar)
ON_COMMAND(ID_VIEW_MODEMMONITOR, OnModemMonitor)
ON_COMMAND(ID_VIEW_ALWAYSONTOP, OnAlwaysOnTop)
ON_COMMAND(ID_SETUP_LOOKFEEL, OnLookAndFeel)
ON_COMMAND(ID_SETUP_LOCATION, OnLocation)
ON_COMMAND(ID_SETUP_HOTKEYS, OnHotkeys)
ON_COMMAND(ID_SETUP_TRANSFER, OnTransferSetup)
ON_COMMAND(ID_SETUP_MODEM, OnModemSetup)
ON_COMMAND(ID_SETUP_SENDFAX, OnSendFaxSetup)
ON_COMMAND(ID_SETUP_RECEIVEFAX, OnReceiveFaxSetup)
ON_COMMAND(ID_SETUP_HOST, OnHostSetup)
ON_COMMAND(ID_SETUP_REMOTEACCESS, OnRemoteAccessSetup)
ON_COMMAND(ID_SETUP_PREFERENCES, OnPreferences)
ON_COMMAND(ID_SETUP_MOBILE, OnMobile)
ON_COMMAND(ID_APP_EXIT, OnExit)
ON_UPDATE_COMMAND_UI(ID_INBOX, OnUpdateLogPrograms)
ON_UPDATE_COMMAND_UI(ID_OUTBOX, OnUpdateLogPrograms)
ON_UPDATE_COMMAND_UI(ID_LOG, OnUpdateLogPrograms)
ON_UPDATE_COMMAND_UI(ID_PHONEBOOK, OnUpdatePhoneBook)
ON_UPDATE_COMMAND_UI(ID_TERMINAL, OnUpdateTerminal)
ON_UPDATE_COMMAND_UI(ID_FAXVIEWER, OnUpdateViewer)
ON_UPDATE_COMMAND_UI(ID_COVERPAGE, OnUpdateViewer)
ON_UPDATE_COMMAND_UI(ID_HOST, OnUpdateHost)
ON_UPDATE_COMMAND_UI(ID_PQMENU, OnUpdatePqMenu)
ON_UPDATE_COMMAND_UI(ID_VIEW_GENERAL, OnUpdatePaneCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_SENDFAX, ID_VIEW_TRANSFER, OnUpdatePaneCommand)
ON_UPDATE_COMMAND_UI(ID_VIEW_LARGEBUTTONS, OnUpdateLargeButtons)
ON_UPDATE_COMMAND_UI(ID_VIEW_PQTOOLBAR, OnUpdateToolBar)
ON_UPDATE_COMMAND_UI(ID_VIEW_STATUSWINDOW, OnUpdateStatusWindow)
ON_UPDATE_COMMAND_UI(ID_VIEW_PQSTATUSBAR, OnUpdateStatusBar)
ON_UPDATE_COMMAND_UI(ID_VIEW_MODEMMONITOR, OnUpdateModemMonitor)
ON_UPDATE_COMMAND_UI(ID_VIEW_ALWAYSONTOP, OnUpdateAlwaysOnTop)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_MESSAGE, OnUpdateIndicatorMessage)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_PICTURE, OnUpdateIndicatorPicture)
END_MESSAGE_MAP()

namespace {

// The order here is the order of the buttons and of their images, so a new id needs a matching
// image in both the small and the large bitmap.
const UINT kButtons[] = {ID_SENDFAX, ID_RAPIDSEND, ID_FAXVIEWER, ID_TERMINAL, ID_HOST, ID_LOG, ID_PHONEBOOK};
// The position is the pane number used elsewhere: 0 takes the menu prompts, 1 the picture.
const UINT kIndicators[] = {ID_INDICATOR_MESSAGE, ID_INDICATOR_PICTURE};

// What OpenFile(path, OF_EXIST) tells: the program file is there.
WORD ProgramPresent(CQSETUPPROFILE* profile, int longItem) {
  char path[300] = "";
  profile->GETPROFILE((ESETUPLONGSTRITEMS)longItem, path, sizeof path);
  // An empty profile entry counts as not present, without a look at the disk.
  return path[0] && access(path, F_OK) == 0 ? 1 : 0;
}

int WindowHeight(CWnd& w) {
  // 0 means there is no window or it has no height yet; Layout reacts to the latter by making room
  // and measuring again.
  if (!w.m_hWnd) return 0;
  CRect r;
  w.GetWindowRect(r);
  return r.Height();
}

}  // namespace

CMainFrame* PqMainFrame() {
  CWinApp* app = AfxGetApp();
  // Null while there is no application object, or when its main window is missing or of another
  // class.
  return app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
}

CMainFrame::CMainFrame() : profile(new CQSETUPPROFILE) {
  scheduler = new COutBoxScheduler;
  relay = new CRelayWnd;
  // If the relay window cannot be made, the frame runs without it, so other uses test the pointer
  // for null.
  if (!relay->CreateRelay()) {
    delete relay;
    relay = nullptr;
  }
  char flags[30] = "";
  profile->GETPROFILE((ESETUPSHORTSTRITEMS)46, flags, sizeof flags);
  // Must happen before the window is created, since OnCreate already reads largeButtons. An empty
  // text leaves the defaults.
  ParseViewFlags(flags);
}

CMainFrame::~CMainFrame() {
  // Written first, while the profile still exists; it is deleted last.
  profile->SETPROFILE((ESETUPSHORTSTRITEMS)46, (const char*)FormatViewFlags());
  delete scheduler;
  scheduler = nullptr;
  // Usually null by now, because DestroyWindow deletes the relay and clears the pointer; this
  // covers a frame destroyed without that call.
  if (relay) {
    if (relay->m_hWnd) relay->DestroyWindow();
    delete relay;
    relay = nullptr;
  }
  delete profile;
}

CString CMainFrame::FormatViewFlags() const {
  // Eleven WORD values of at most five digits, ten spaces and the end mark need 66 characters. The
  // order must match ParseViewFlags, which reads by position.
  char text[80];
  std::snprintf(text, sizeof text, "%d %d %d %d %d %d %d %d %d %d %d", alwaysOnTop, largeButtons, showToolBar,
                showStatusWindow, showStatusBar, showModemMonitor, telephoneView, counterView, miniView, microView,
                speedDialView);
  return CString(text);
}

void CMainFrame::ParseViewFlags(const char* text) {
  // Starts from the current values, and sscanf stops at the first item that is not a number. "1 0
  // 1" sets alwaysOnTop to 1, largeButtons to 0 and showToolBar to 1 and leaves the other eight
  // alone.
  int v[11] = {alwaysOnTop, largeButtons, showToolBar, showStatusWindow, showStatusBar, showModemMonitor,
               telephoneView, counterView, miniView, microView, speedDialView};
  // Numbers that are missing keep their defaults.
  std::sscanf(text ? text : "", "%d %d %d %d %d %d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
              &v[7], &v[8], &v[9], &v[10]);
  WORD* fields[11] = {&alwaysOnTop, &largeButtons, &showToolBar, &showStatusWindow, &showStatusBar, &showModemMonitor,
                      &telephoneView, &counterView, &miniView, &microView, &speedDialView};
  for (int i = 0; i < 11; ++i) *fields[i] = (WORD)v[i];
  // Derived from five of the flags and not saved itself.
  compactView = (telephoneView || counterView || miniView || microView || speedDialView) ? 1 : 0;
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
  if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
  // Only a starting size; Layout computes the real one.
  cs.cx = 350;
  cs.cy = 220;
  // Out of sight until the layout places it.
  cs.x = 10000;
  cs.y = 10000;
  // The user cannot resize or maximise the frame, because its size follows from the parts shown.
  // OnCreate removes the matching system menu entries.
  cs.style &= ~(LONG)(WS_MAXIMIZEBOX | WS_THICKFRAME | WS_VSCROLL | WS_HSCROLL);
  return TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCT cs) {
  if (CFrameWnd::OnCreate(cs) == -1) return -1;
  if (!toolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR) || !toolBar.LoadBitmap(IDR_MAINFRAME) ||
      !toolBar.SetButtons(kButtons, (int)(sizeof kButtons / sizeof kButtons[0])))
    return -1;
  if (largeButtons) toolBar.SetShowTips(FALSE);
  if (!statusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
      !statusBar.SetIndicators(kIndicators, 2))
    return -1;
  statusBar.SetPaneInfo(0, ID_INDICATOR_MESSAGE, SBPS_STRETCH, 200);
  statusBar.SetPaneInfo(1, ID_INDICATOR_PICTURE, SBPS_DISABLED, 16);
  if (!monitorBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_TOOLBAR)) return -1;

  if (CMenu* sys = GetSystemMenu(FALSE)) {
    sys->DeleteMenu(SC_MAXIMIZE, MF_BYCOMMAND);
    sys->DeleteMenu(SC_SIZE, MF_BYCOMMAND);
  }
  UINT period = (UINT)profile->GETPROFILE((ESETUPNUMITEMS)1);
  // With a period of 0 no timer runs, and the outbox is then checked only when OnTimer is called
  // directly, as SendCommand does.
  if (period != 0) SetTimer(PQ_OUTBOX_TIMER, period, nullptr);

  viewerPresent = ProgramPresent(profile, 11);
  logPresent = ProgramPresent(profile, 10);
  terminalPresent = ProgramPresent(profile, 12);
  phoneBookPresent = ProgramPresent(profile, 16);
  scriptPresent = ProgramPresent(profile, 15);
  menuPresent = ProgramPresent(profile, 17);
  return 0;
}

BOOL CMainFrame::DestroyWindow() {
  // A minimised window reports a place off the screen, so the last saved one is kept instead.
  if (m_hWnd && !IsIconic()) {
    CRect r;
    GetWindowRect(r);
    char text[40];
    std::snprintf(text, sizeof text, "%d %d", (int)r.left, (int)r.top);
    profile->SETPROFILE((ESETUPSHORTSTRITEMS)47, text);
  }
  // The timer and the relay go while the frame's window still exists. The pointer is cleared so
  // that the destructor does not delete the relay again.
  if (m_hWnd) KillTimer(PQ_OUTBOX_TIMER);
  if (relay) {
    if (relay->m_hWnd) relay->DestroyWindow();
    delete relay;
    relay = nullptr;
  }
  return CFrameWnd::DestroyWindow();
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SIZE && wParam == SIZE_RESTORED) {
    CMainApp* app = PqMainApp();
    // Needed for a program that started minimised, on its first restore. Layout clears
    // startedMinimised before it moves the window, so the WM_SIZE caused by that move does not
    // come back in here.
    if (app && app->startedMinimised) Layout(1);
  }
  return CFrameWnd::WindowProc(message, wParam, lParam);
}

void CMainFrame::SetButtonSizes() {
  if (largeButtons) {
    toolBar.LoadBitmap(IDB_LARGEBUTTONS);
    // MFC wants a button at least 7 wider and 6 higher than its image. 48 by 36 around 40 by 29
    // leaves 8 and 7, as does 24 by 22 around 16 by 15.
    toolBar.SetSizes(CSize(48, 36), CSize(40, 29));
  } else {
    toolBar.LoadBitmap(IDR_MAINFRAME);
    toolBar.SetSizes(CSize(24, 22), CSize(16, 15));
  }
}

void CMainFrame::Layout(int restoring) {
  if (!m_hWnd) return;
  CMainApp* app = PqMainApp();
  // A restore that comes before the first placement is left to the ordinary Layout call.
  if (restoring && placementPending) return;
  CRect frame;
  GetWindowRect(frame);
  if (placementPending || restoring) {
    char text[40] = "";
    profile->GETPROFILE((ESETUPSHORTSTRITEMS)47, text, sizeof text);
    int left = 0, top = 0;
    // Fewer than two numbers, as with an empty entry, place the window at the top left corner.
    if (std::sscanf(text, "%d %d", &left, &top) != 2) left = top = 0;
    // A place saved on a larger screen (or a broken value) would leave the
    // window out of sight: it is brought back onto the screen.
    int cx = ::GetSystemMetrics(SM_CXSCREEN), cy = ::GetSystemMetrics(SM_CYSCREEN);
    int w = frame.Width(), h = frame.Height();
    // The right and bottom limits come before the zero tests, so a window larger than the screen
    // ends at 0. On a screen 800 wide, a frame 350 wide saved at 1000 moves to 450.
    if (left > cx - w) left = cx - w;
    if (top > cy - h) top = cy - h;
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    frame = CRect(left, top, left + w, top + h);
    placementPending = 0;
    if (restoring && app) {
      app->startedMinimised = 0;
      PqLineCreateMonitorLights(app->GetCurrentLine(), &monitorBar);
    }
  }

  int b = ::GetSystemMetrics(SM_CYBORDER), c = ::GetSystemMetrics(SM_CYCAPTION), m = ::GetSystemMetrics(SM_CYMENU);
  // Height of the frame without its parts. With a border of 1 and a caption and menu of 19 each,
  // the normal frame starts at 2 + 19 + 19 = 40, the mini view at 2 + 19 - 1 = 20 and the micro
  // view at 2 + 10 - 1 = 11. The mini and micro widths start at 0 and come from the pane.
  int h = 2 * b, w;
  if (miniView || microView) {
    w = 0;
    if (miniView) h += c;
    if (microView) h += c / 2 + 1;
    h -= b;
  } else {
    w = 350;
    h += c + m;
  }

  if (CView* pane = GetActiveView()) {
    if (showStatusWindow) {
      CSize form = app ? app->GetPaneFormSize(app->currentPane) : CSize(0, 0);
      pane->ShowWindow(SW_SHOW);
      h += form.cy + 2;
      // The pane can only widen the frame: a form 380 wide gives 390, one 300 wide leaves the
      // normal 350.
      if (form.cx + 10 > w) w = form.cx + 10;
    } else {
      pane->ShowWindow(SW_HIDE);
    }
  }
  toolBar.ShowWindow(showToolBar ? SW_SHOWNA : SW_HIDE);
  monitorBar.ShowWindow(showModemMonitor ? SW_SHOWNA : SW_HIDE);
  statusBar.ShowWindow(showStatusBar ? SW_SHOWNA : SW_HIDE);

  if (showToolBar) {
    SetButtonSizes();
    // The tool bar is not measured; these are the button heights from SetButtonSizes, 36 and 22,
    // plus 5.
    h += largeButtons ? 41 : 27;
  }
  // The bars are measured at the width the frame gets.
  if (frame.Width() != w) {
    frame.right = frame.left + w;
    MoveWindow(frame.left, frame.top, w, frame.Height(), FALSE);
    RecalcLayout();
  }
  CWnd* bars[2] = {&monitorBar, &statusBar};
  WORD shown[2] = {showModemMonitor, showStatusBar};
  for (int i = 0; i < 2; ++i) {
    if (!shown[i]) continue;
    if (WindowHeight(*bars[i]) == 0) {
      // A bar gets its height from a layout with room for it.
      MoveWindow(frame.left, frame.top, frame.Width(), h + 100, FALSE);
      RecalcLayout();
    }
    h += WindowHeight(*bars[i]);
  }

  RecalcLayout();
  // h is complete only now that both bars are measured. The SetWindowPos call that follows also
  // shows the frame, which ShrinkBeforeToggle hides in a compact view.
  MoveWindow(frame.left, frame.top, w, h, TRUE);
  RecalcLayout();
  ::SetWindowPos(m_hWnd, alwaysOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
}

// Hides the part about to change and those below it, and takes their heights off the frame; Layout
// shows again what the flags ask for. In a compact view the frame is hidden and made 640 higher
// instead.
void CMainFrame::ShrinkBeforeToggle(int element) {
  CRect r;
  GetWindowRect(r);
  if (compactView) {
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, r.Width(), r.Height() + 640,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_HIDEWINDOW);
    return;
  }
  int start;
  switch (element) {
    case 0: start = 0; break;
    case 1: start = 1; break;
    case 5: start = 2; break;
    case 6: start = 3; break;
    default: return;
  }
  // Top to bottom as the parts are stacked, so start picks a part and all below it. For element 5,
  // a monitor bar 24 high and a status bar 20 high take a frame of 300 down to 256.
  CWnd* order[4] = {&toolBar, GetActiveView(), &monitorBar, &statusBar};
  int sum = 0;
  for (int i = start; i < 4; ++i) {
    CWnd* part = order[i];
    // Hidden parts take no height, so counting them would shrink the frame too far.
    if (!part || !part->m_hWnd || !part->IsWindowVisible()) continue;
    sum += WindowHeight(*part);
    part->ShowWindow(SW_HIDE);
  }
  RecalcLayout();
  MoveWindow(r.left, r.top, r.Width(), r.Height() - sum, TRUE);
}

void CMainFrame::OnTimer(UINT id) {
  if (id != PQ_OUTBOX_TIMER) return;
  CMainApp* app = PqMainApp();
  if (!app || !scheduler) return;
  // The line is taken before the outbox is checked, so a due fax has one to go out on. Without a
  // free line the check waits for a later call.
  int line = app->AcquireFreeLine();
  if (line < 0) return;
  if (scheduler->CheckOutBox() == COutBoxScheduler::FAX_DUE) PqLineStartSendJob(app->GetLine(line));
  app->ReleaseLine(line);
}

void CMainFrame::OnClose() {
  CMainApp* app = PqMainApp();
  CLineController* line = app ? app->GetCurrentLine() : nullptr;
  if (PqLineHostLoaded(line)) {
    CString text, caption;
    text.LoadString(IDS_HOSTRUNNING);
    caption.LoadString(IDS_WARNING);
    // Any answer but Yes keeps both the host and the frame as they are.
    if (_KXMESSAGEBOX(m_hWnd, text, caption, 0x24, 0, 1, 0) != IDYES) return;
    PqLineUnloadHost(line);
  }
  PqLineShutDownFaxEngine(line);
  // The fax engine is shut down before the port is released. Only a released port lets the frame
  // close and the phone book hear of it; otherwise the window stays open with a message.
  if (PqLineReleasePort(line)) {
    if (HWND book = ::FindWindow(nullptr, PQ_PHONEBOOK_TITLE)) ::PostMessage(book, WM_PQ_MAINCLOSED, 0, 0);
    CFrameWnd::OnClose();
  } else if (app) {
    app->ShowMessage(IDS_PORTINUSE);
  }
}

void CMainFrame::OnMenuSelect(UINT itemId, UINT flags, HMENU sysMenu) {
  CString prompt;
  // Item 0 and items without a string of their own show the general prompt.
  if (itemId == 0 || !prompt.LoadString(itemId)) prompt.LoadString(0xE001);
  int cut = prompt.Find('\n');
  // A command's string can hold the prompt and the tool tip separated by a line break; "Send a
  // fax\nSend" shows "Send a fax".
  if (cut >= 0) prompt = prompt.Left(cut);
  if (statusBar.m_hWnd) {
    statusBar.SetPaneText(0, prompt);
    // Paints the prompt at once, without waiting for the next paint message while the menu is
    // being tracked.
    statusBar.UpdateWindow();
  }
  CFrameWnd::OnMenuSelect(itemId, flags, sysMenu);
}

LRESULT CMainFrame::OnStatusPaneClick(WPARAM, LPARAM) {
  if (CMainApp* app = PqMainApp()) PqAboutBox(AfxGetSafeHwnd(app->m_pMainWnd));
  return 0;
}
