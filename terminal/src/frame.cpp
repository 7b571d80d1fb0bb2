// The terminal's main frame: placement and view switches kept in the
// profile, the status bar with its panes and the modem-monitor lights, the
// relay window, and closing only once the port is released.
#include "connlist.h"
#include "dialprogress.h"
#include "kxcmmn1.h"
#include "lookfeelfiledlg.h"
#include "modemcall.h"
#include "kxmbx1.h"
#include "kxstp1.h"
#include "pqmessages.h"
#include "termapp.h"
#include "win/bytes.h"
#include "../rc/resource.h"

#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_WINDOWPOSCHANGING()
// The action buttons need handlers to stay enabled; OnCommand runs them.
ON_COMMAND_RANGE(ID_ACTION_BUTTON0, ID_ACTION_BUTTON0 + 9, OnActionButton)
ON_COMMAND(ID_ACTION_SWITCHBANK, OnSwitchBank)
ON_COMMAND_RANGE(ID_VIEW_TERMTOOLBAR, ID_VIEW_TERMTOOLBAR, OnToggleFlag)
ON_COMMAND_RANGE(ID_VIEW_COMMANDBAR, ID_VIEW_COMMANDBAR, OnToggleFlag)
ON_COMMAND_RANGE(ID_VIEW_TERMSTATUSBAR, ID_VIEW_TERMSTATUSBAR, OnToggleFlag)
ON_COMMAND_RANGE(ID_VIEW_MONITOR, ID_VIEW_MONITOR, OnToggleFlag)
ON_COMMAND_RANGE(ID_VIEW_LARGEBUTTONS, ID_VIEW_LARGEBUTTONS, OnToggleFlag)
ON_UPDATE_COMMAND_UI(ID_VIEW_TERMTOOLBAR, OnUpdateFlag)
ON_UPDATE_COMMAND_UI(ID_VIEW_COMMANDBAR, OnUpdateFlag)
ON_UPDATE_COMMAND_UI(ID_VIEW_TERMSTATUSBAR, OnUpdateFlag)
ON_UPDATE_COMMAND_UI(ID_VIEW_MONITOR, OnUpdateFlag)
ON_UPDATE_COMMAND_UI(ID_VIEW_LARGEBUTTONS, OnUpdateFlag)
ON_UPDATE_COMMAND_UI_RANGE(ID_PANE_FIRST + 2, ID_PANE_FIRST + 5, OnUpdatePane)
ON_COMMAND(ID_TERM_CALLLOG, OnCallLog)
ON_COMMAND(ID_TERM_CONNECTION, OnConnectionDialog)
ON_CBN_SELCHANGE(IDC_TOOLBAR_CONNECTIONS, OnConnectionChosen)
ON_CBN_CLOSEUP(IDC_TOOLBAR_CONNECTIONS, OnConnectionListClosed)
ON_COMMAND_RANGE(ID_SETUP_TRANSFER, ID_SETUP_TRANSFER, OnSetupScreen)
ON_COMMAND_RANGE(ID_SETUP_HOST, ID_SETUP_HOST, OnSetupScreen)
ON_COMMAND_RANGE(ID_SETUP_PREFERENCES, ID_SETUP_PREFERENCES, OnSetupScreen)
ON_COMMAND_RANGE(ID_SETUP_TERMINAL, ID_SETUP_TERMINAL, OnSetupScreen)
ON_COMMAND_RANGE(ID_SETUP_CONNECTION, ID_SETUP_CONNECTION, OnSetupScreen)
ON_COMMAND_RANGE(ID_SETUP_LINE, ID_SETUP_LINE, OnSetupScreen)
ON_COMMAND_RANGE(ID_SETUP_COMMANDBAR, ID_SETUP_COMMANDBAR, OnSetupScreen)
ON_COMMAND_RANGE(ID_SETUP_MODEM, ID_SETUP_MODEM, OnSetupScreen)
ON_COMMAND_RANGE(ID_TERM_SENDFILE, ID_TERM_RECEIVEFILE, OnTransfer)
ON_MESSAGE(1126, OnPaneClick)
ON_MESSAGE(1127, OnPaneClick)
ON_MESSAGE(1128, OnPaneClick)
ON_MESSAGE(1130, OnPaneClick)
ON_COMMAND(ID_TERM_PHONEBOOK, OnPhoneBook)
ON_COMMAND(ID_TERM_KEYPADDIAL, OnKeypadDial)
ON_COMMAND(ID_TERM_CHAT, OnChat)
ON_UPDATE_COMMAND_UI(ID_TERM_CHAT, OnUpdateChat)
ON_COMMAND(ID_TERM_HOST, OnHost)
ON_UPDATE_COMMAND_UI(ID_TERM_HOST, OnUpdateHost)
ON_COMMAND(ID_TERM_LOCATION, OnLocation)
ON_COMMAND(ID_TERM_PORT, OnPort)
ON_UPDATE_COMMAND_UI(ID_TERM_PORT, OnUpdateOffline)
ON_UPDATE_COMMAND_UI(ID_TERM_CONNECTION, OnUpdateOffline)
ON_COMMAND(ID_TERM_RUNSCRIPT, OnRunScript)
ON_COMMAND(ID_TERM_EDITTEXT, OnEditTextFile)
ON_COMMAND(ID_TERM_CONTENTS, OnContents)
ON_MESSAGE(WM_PQ_CHATCLOSED, OnChatClosed)
END_MESSAGE_MAP()

namespace {

constexpr auto kPlacementItem = static_cast<ESETUPSHORTSTRITEMS>(49);
constexpr auto kFlagsItem = static_cast<ESETUPSHORTSTRITEMS>(48);
constexpr auto kAutoReceiveItem = static_cast<ESETUPNUMITEMS>(100);

// The view flag a command switches.
int FlagOf(UINT id) {
  switch (id) {
    case ID_VIEW_LARGEBUTTONS: return 1;
    case ID_VIEW_TERMTOOLBAR: return 2;
    case ID_VIEW_TERMSTATUSBAR: return 3;
    case ID_VIEW_MONITOR: return 4;
    case ID_VIEW_COMMANDBAR: return 5;
    default: return -1;
  }
}

// Blank-separated whole numbers; a missing one counts as 0.
void ReadNumbers(const char* text, int* out, int count) {
  std::istringstream in(text ? text : "");
  for (int i = 0; i < count; ++i) {
    long v = 0;
    if (!(in >> v)) v = 0;
    out[i] = int(v);
  }
}

CString LoadText(UINT id) {
  CString s;
  s.LoadString(id);
  return s;
}

const UINT kPanes[7] = {300, 301, 302, 303, 304, 305, 306};

}  // namespace

CMainFrame::~CMainFrame() {
  CQSETUPPROFILE profile;
  char flags[64];
  std::snprintf(flags, sizeof flags, "%d %d %d %d %d %d", viewFlags[0], viewFlags[1], viewFlags[2], viewFlags[3],
                viewFlags[4], viewFlags[5]);
  profile.SETPROFILE(kFlagsItem, flags);
  DetachModemMonitor();
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
  CQSETUPPROFILE profile;
  char text[64] = "";
  profile.GETPROFILE(kPlacementItem, text, 30);
  int place[4];
  ReadNumbers(text, place, 4);
  if (text[0]) {
    cs.x = place[0];
    cs.y = place[1];
    // A size is taken only whole.
    if (place[2] && place[3]) {
      cs.cx = place[2];
      cs.cy = place[3];
    }
  }
  text[0] = 0;
  profile.GETPROFILE(kFlagsItem, text, sizeof text);
  if (text[0]) ReadNumbers(text, viewFlags, 6);
  return CFrameWnd::PreCreateWindow(cs);
}

BOOL CMainFrame::DestroyWindow() {
  if (m_hWnd && !IsIconic()) {
    CRect r;
    GetWindowRect(&r);
    char text[64];
    std::snprintf(text, sizeof text, "%d %d %d %d", int(r.left), int(r.top), int(r.Width()), int(r.Height()));
    CQSETUPPROFILE profile;
    profile.SETPROFILE(kPlacementItem, text);
  }
  if (CTermView* view = dynamic_cast<CTermView*>(GetActiveView())) view->DeleteEmulator();
  return CFrameWnd::DestroyWindow();
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpcs) {
  if (CFrameWnd::OnCreate(lpcs) == -1) return -1;
  creating_ = true;
  relay.CreateRelay();
  static const UINT kButtons[14] = {0,     0, 0, ID_TERM_SENDFILE, ID_TERM_RECEIVEFILE, 0, ID_TERM_PHONEBOOK,
                                    ID_TERM_KEYPADDIAL, 0, ID_TERM_CHAT, ID_SCREEN_CLEAR, ID_TERM_HANGUP, 0, ID_TERM_HOST};
  if (!toolBar.Create(this, WS_CHILD | WS_VISIBLE | 0x2800, 0xE800) || !toolBar.SetButtons(kButtons, 14)) return -1;
  toolBar.SetButtonInfo(1, IDC_TOOLBAR_CONNECTIONS, TBBS_SEPARATOR, 200);
  toolBar.SetButtonInfo(2, ID_SEPARATOR, TBBS_SEPARATOR, 12);
  toolBar.AddControlButton(1);
  if (!ApplyButtonSize(viewFlags[1] ? 1 : 0)) return -1;
  barFont.CreateFont(-11, 5, 0, 0, 100, 0, 0, 0, ANSI_CHARSET, 1, 2, 1, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
  // A shown toolbar gets its list from ApplyViewFlags below: made once.
  if (!viewFlags[2]) CreateConnectionList();
  if (!statusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, 0xE801) || !statusBar.SetIndicators(kPanes, 7))
    return -1;
  statusBar.SetBarMetric(20);
  statusBar.SetPaneInfo(0, 300, SBPS_STRETCH, 70);
  statusBar.SetPaneInfo(1, 301, SBPS_NOBORDERS, 222);
  statusBar.SetPaneInfo(2, 302, SBPS_NORMAL, 50);
  statusBar.SetPaneInfo(3, 303, SBPS_NORMAL, 80);
  statusBar.SetPaneInfo(4, 304, SBPS_NORMAL, 80);
  statusBar.SetPaneInfo(5, 305, SBPS_NORMAL, 43);
  statusBar.SetPaneInfo(6, 306, SBPS_DISABLED, 16);
  // A bar id, so that the frame's layout places it above the status bar.
  if (!commandBar.Create(this, IDD_COMMANDBAR, CBRS_BOTTOM, AFX_IDW_CONTROLBAR_FIRST + 2)) return -1;
  commandBar.UseFont(&barFont);
  ApplyViewFlags();
  creating_ = false;
  return 0;
}

void CMainFrame::ApplyViewFlags() {
  if (toolBar.m_hWnd) {
    toolBar.ShowWindow(viewFlags[2] ? SW_SHOWNA : SW_HIDE);
    if (viewFlags[2]) {
      const int large = viewFlags[1] ? 1 : 0;
      if (large != largeApplied) ApplyButtonSize(large);
      CreateConnectionList();
      RefreshConnectionBar();
    }
  }
  if (statusBar.m_hWnd) statusBar.ShowWindow(viewFlags[3] ? SW_SHOWNA : SW_HIDE);
  if (!creating_) {
    if (viewFlags[3] && viewFlags[4]) {
      if (!modemMonitor) AttachModemMonitor();
    } else {
      DetachModemMonitor();
    }
  }
  if (statusBar.m_hWnd) statusBar.SetPaneInfo(1, 301, SBPS_NOBORDERS, modemMonitor ? 222 : 0);
  if (commandBar.m_hWnd) {
    commandBar.ShowWindow(viewFlags[5] ? SW_SHOWNA : SW_HIDE);
    CRect client;
    GetClientRect(&client);
    if (viewFlags[5]) LayoutCommandBar(client.Width());
  }
  DrawCommandBar();
  RecalcLayout();
}

bool CMainFrame::ApplyButtonSize(int large) {
  const bool loaded = toolBar.LoadBitmap(large ? IDB_TERMBARLARGE : IDB_TERMBAR);
  toolBar.SetSizes(large ? CSize(48, 40) : CSize(24, 22), large ? CSize(40, 29) : CSize(16, 15));
  toolBar.SetShowTips(!large);
  largeApplied = large;
  return loaded;
}

void CMainFrame::AttachModemMonitor() {
  CTermApp* app = PqTermApp();
  if (modemMonitor || !statusBar.m_hWnd) return;
  modemMonitor = std::make_unique<CQMODEMMONITOR>(AfxGetInstanceHandle(), AfxGetInstanceHandle());
  const short positions[20] = {5, 84, 100, 116, 132, 148, 164, 180, 196, 212, 27, 49};
  modemMonitor->SETLIGHTPOS(0, positions, 8);
  if (app && app->GetPort()) app->GetPort()->ATTACHMODEMMONITOR(modemMonitor.get());
  statusBar.SetPaneInfo(1, 301, SBPS_NOBORDERS, 222);
  CRect pane;
  statusBar.GetItemRect(1, &pane);
  modemMonitor->CREATE(statusBar.m_hWnd, nullptr, pane.left, pane.top);
}

void CMainFrame::DetachModemMonitor() {
  CTermApp* app = PqTermApp();
  if (!modemMonitor) return;
  if (app && app->GetPort()) app->GetPort()->ATTACHMODEMMONITOR(nullptr);
  if (HWND w = modemMonitor->WINDOW()) ::DestroyWindow(w);
  modemMonitor.reset();
  if (statusBar.m_hWnd) statusBar.SetPaneInfo(1, 301, SBPS_NOBORDERS, 0);
}

void CMainFrame::OnSize(UINT type, int cx, int cy) {
  CFrameWnd::OnSize(type, cx, cy);
  if (modemMonitor && modemMonitor->WINDOW() && statusBar.m_hWnd) {
    CRect pane;
    statusBar.GetItemRect(1, &pane);
    ::SetWindowPos(modemMonitor->WINDOW(), nullptr, pane.left, pane.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  if (viewFlags[5] && commandBar.m_hWnd) LayoutCommandBar(cx);
  DrawCommandBar();
}

// The frame keeps the size the character grid needs, with its frame,
// caption, menu, scroll bars and the bars shown.
void CMainFrame::OnWindowPosChanging(WINDOWPOS* pos) {
  CTermView* view = dynamic_cast<CTermView*>(GetActiveView());
  if (pos && view && !IsIconic() && !(pos->flags & SWP_NOSIZE)) {
    WINDOWPOS fit = *pos;
    if (view->FitToWindow(&fit)) {
      pos->cx = fit.cx + 2 * GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXHTHUMB);
      pos->cy = fit.cy + 2 * GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) +
                GetSystemMetrics(SM_CYMENU) + GetSystemMetrics(SM_CYVTHUMB) + BarsHeight();
      view->Invalidate();
      view->UpdateWindow();
    }
  }
  CFrameWnd::OnWindowPosChanging(pos);
}

int CMainFrame::BarsHeight() const {
  return (viewFlags[2] ? (viewFlags[1] ? 36 : 22) : 0) + (viewFlags[3] ? 16 : 0) + (viewFlags[5] ? 32 : 0);
}

void CMainFrame::OnToggleFlag(UINT id) {
  const int flag = FlagOf(id);
  if (flag < 0) return;
  viewFlags[flag] = !viewFlags[flag];
  ApplyViewFlags();
}

void CMainFrame::OnUpdateFlag(CCmdUI* ui) {
  const int flag = FlagOf(ui->m_nID);
  ui->SetCheck(flag >= 0 && viewFlags[flag]);
}

int CMainFrame::RefreshConnectionBar() {
  CTermApp* app = PqTermApp();
  CTermView* view = dynamic_cast<CTermView*>(GetActiveView());
  if (view && connectionList.m_hWnd) {
    int at = -1;
    for (int i = 0; i < connectionList.GetCount() && at < 0; ++i)
      if (const CQTERMSETTINGS* e = connectionList.Entry(connectionList.GetItemData(i)))
        if (e->Path() == view->GetSettings()->Path()) at = i;
    connectionList.SetCurSel(at);
  }
  // The actions are read with or without a port: bank 0 is the user's.
  if (view) {
    ReadActions();
    DrawCommandBar();
  }
  if (!app || !app->GetPort() || !view || !view->GetEmulator()) return 0;
  const CQTERMSETTINGS* s = view->GetSettings();
  const int type = std::clamp(view->GetEmulator()->GetTerminalType(), 0, 4);
  paneTexts[0] = LoadText(IDS_TERMTYPE0 + UINT(type));
  const std::string parity = s->Text(termset::ParityAt, termset::ParitySize);
  char line[40];
  std::snprintf(line, sizeof line, "%ld %d-%c-%d", s->Get32(termset::SpeedAt), int(s->RECORD()[termset::DataBitsAt]),
                parity.empty() ? 'N' : parity[0], int(s->RECORD()[termset::StopBitsAt]));
  paneTexts[2] = line;
  ShowProtocol(s->Get16(termset::ProtocolAt));
  return 1;
}

void CMainFrame::ShowProtocol(int protocol) {
  paneTexts[1] = (protocol >= 0 && protocol <= 9) ? LoadText(IDS_PROTOCOL0 + UINT(protocol)) : CString("");
}

// Panes 2 to 4 show their texts; pane 5 the connected time or "Offline".
void CMainFrame::OnUpdatePane(CCmdUI* ui) {
  const int pane = int(ui->m_nID) - ID_PANE_FIRST;
  ui->Enable(TRUE);
  if (pane >= 2 && pane <= 4) {
    ui->SetText(paneTexts[pane - 2]);
    return;
  }
  CTermView* view = dynamic_cast<CTermView*>(GetActiveView());
  const unsigned char* status = view ? view->GetCallStatus() : nullptr;
  const bool connected = status && le::Get16(status, 0) == 1;
  if (modemMonitor) modemMonitor->SETDATA(connected ? 0 : 2);
  // No other connection is chosen while one is connected.
  if (connectionList.m_hWnd && bool(connectionList.IsWindowEnabled()) == connected) connectionList.EnableWindow(!connected);
  if (!connected) {
    zmodemPosted_ = false;
    ui->SetText(LoadText(IDS_OFFLINE));
    return;
  }
  const long seconds = long(le::GetI32(status, termset::SecondsAt - termset::StatusAt));
  char text[16];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", seconds / 3600, (seconds / 60) % 60, seconds % 60);
  ui->SetText(text);
  // A Zmodem start: the transfer is asked for once; the command clears the
  // mark, and a later start sequence asks again.
  CQSETUPPROFILE profile;
  const bool seen = le::Get16(status, termset::ZmodemSeenAt - termset::StatusAt) != 0;
  if (!seen) zmodemPosted_ = false;
  if (seen && profile.GETPROFILE(kAutoReceiveItem) && !zmodemPosted_) {
    zmodemPosted_ = true;
    PostMessage(WM_COMMAND, ID_TERM_RECEIVEFILE, 0);
  }
}

void CMainFrame::SetOffHookLight(int on) {
  if (modemMonitor) modemMonitor->SETOFFHOOK(on ? 0 : 2);
}

void CMainFrame::OnCallLog() {
  if (HWND log = ::FindWindow(nullptr, PQ_LOG_TITLE)) {
    static const char kFolder[] = "Data";
    ::SendMessage(log, WM_PQ_OPENFOLDER, 1, LPARAM(kFolder));
  } else {
    ExecSuiteProgram(ELONG_LOGPROGRAM, "/fData", 5, 1);
  }
}

// Forms: 0 the window only, 1 the window and a text, 2 the window and the
// program's port.
int CMainFrame::RunSetupEntry(const char* name, int form, const char* text) {
  HINSTANCE library = nullptr;
  if (KXLOADLIBRARY(&library, ESHORT_SETUPDLL, 1) != 0 || !library) return 1;
  const auto init = reinterpret_cast<int (*)()>(GetProcAddress(library, "InitSetupDlg"));
  const auto deinit = reinterpret_cast<void (*)()>(GetProcAddress(library, "DeInitSetupDlg"));
  const FARPROC entry = GetProcAddress(library, name);
  int result = 1;
  if (init && entry && deinit) {
    if (init()) {
      CTermApp* app = PqTermApp();
      switch (form) {
        case 1: reinterpret_cast<int (*)(HWND, const char*)>(entry)(m_hWnd, text); break;
        case 2: reinterpret_cast<int (*)(HWND, void*)>(entry)(m_hWnd, app ? app->GetPort() : nullptr); break;
        case 3: reinterpret_cast<int (*)(HWND, int)>(entry)(m_hWnd, text ? std::atoi(text) : 0); break;
        default: reinterpret_cast<int (*)(HWND)>(entry)(m_hWnd); break;
      }
    }
    deinit();
    result = 0;
  }
  FreeLibrary(library);
  return result;
}

// Receive File and Send File through the transfer library; a missing
// library or entry ends the command with the frame as it was, and is said.
void CMainFrame::OnTransfer(UINT id) {
  CTermApp* app = PqTermApp();
  CTermView* view = dynamic_cast<CTermView*>(GetActiveView());
  if (!view || busy) return;
  CQTERMSETTINGS* settings = view->GetSettings();
  CQSETUPPROFILE profile;
  // The Zmodem mark goes before the library is tried: one try a detection.
  const bool automatic = id == ID_TERM_RECEIVEFILE && settings->Get16(termset::ZmodemSeenAt) &&
                         profile.GETPROFILE(ENUM_ZMODEMAUTORECEIVE);
  if (automatic) settings->Set16(termset::ZmodemSeenAt, 0);
  char libraryName[MAX_PATH] = "";
  profile.GETPROFILE(ESHORT_XFERDLL, libraryName, sizeof libraryName);
  auto unavailable = [&](const std::string& what) {
    CString format = LoadText(IDS_NOTRANSFER);
    char text[512];
    std::snprintf(text, sizeof text, static_cast<const char*>(format), what.c_str());
    _KXMESSAGEBOX(m_hWnd, text, LoadText(IDS_TERMTITLE), 0x30, 0, 1, 0);
  };
  HINSTANCE library = nullptr;
  if (KXLOADLIBRARY(&library, ESHORT_XFERDLL, 1) != 0 || !library) {
    unavailable(std::string(libraryName[0] ? libraryName : "?") + " not found");
    return;
  }
  const std::string list = view->CallAttachmentList();
  void* port = app ? app->GetPort() : nullptr;
  if (auto init = reinterpret_cast<int (*)()>(GetProcAddress(library, "InitXferDlgDLL"))) init();
  const char* name = automatic ? "AutoReceiveFile" : id == ID_TERM_RECEIVEFILE ? "ReceiveFile" : "SendFile";
  bool ran = false;
  if (automatic) {
    if (auto f = reinterpret_cast<int (*)(HWND, void*, int, const char*)>(GetProcAddress(library, name))) {
      f(m_hWnd, port, 9, list.c_str());
      ran = true;
    }
  } else if (auto f = reinterpret_cast<int (*)(HWND, void*, const char*)>(GetProcAddress(library, name))) {
    f(m_hWnd, port, list.c_str());
    ran = true;
  }
  if (auto deinit = reinterpret_cast<int (*)()>(GetProcAddress(library, "DeInitXferDlgDLL"))) deinit();
  FreeLibrary(library);
  if (!ran) unavailable(std::string(libraryName) + ": no " + name);
}

// Clicks on the status panes: 2 terminal setup, 3 the transfer page of the
// connection's protocol, 4 line settings, 6 About.
LRESULT CMainFrame::OnPaneClick(WPARAM, LPARAM) {
  const MSG* msg = GetCurrentMessage();
  const UINT code = msg ? msg->message : 0;
  CTermView* view = dynamic_cast<CTermView*>(GetActiveView());
  switch (code) {
    case 1126: OnSetupScreen(ID_SETUP_TERMINAL); break;
    case 1128: OnSetupScreen(ID_SETUP_LINE); break;
    case 1130: PQABOUTBOX(m_hWnd); break;
    case 1127: {
      static const int kPage[10] = {1, 5, 4, 4, 3, 3, 3, 3, 3, 2};
      const int protocol = view ? view->GetSettings()->Get16(termset::ProtocolAt) : -1;
      const std::string page = std::to_string(protocol >= 0 && protocol <= 9 ? kPage[protocol] : 0);
      RunSetupEntry("DoXferSetupDlgModalTab", 3, page.c_str());
      break;
    }
    default: break;
  }
  return 0;
}

void CMainFrame::OnSetupScreen(UINT id) {
  CTermApp* app = PqTermApp();
  CTermView* view = dynamic_cast<CTermView*>(GetActiveView());
  if (!view || busy) return;
  std::string text;
  const char* name = nullptr;
  int form = 1;
  switch (id) {
    case ID_SETUP_TRANSFER: name = "DoXferSetupDlgModal"; form = 0; break;
    case ID_SETUP_HOST: name = "DoHostSetupDlgModal"; form = 0; break;
    case ID_SETUP_PREFERENCES: name = "DoPrefSetupDlgModal"; form = 0; break;
    case ID_SETUP_MODEM: name = "DoComDevSetupDlgModal"; form = 2; break;
    case ID_SETUP_TERMINAL:
      name = "DoTermSetupDlgModal";
      text = view->GetSettings()->Text(termset::ConfigAt, termset::ConfigSize);
      break;
    case ID_SETUP_CONNECTION: name = "DoDataConnectSetupDlgModal"; break;
    case ID_SETUP_LINE: name = "DoConnectPortSetupDlgModal"; break;
    case ID_SETUP_COMMANDBAR: name = "DoFuncKeySetupDlgModal"; break;
    default: return;
  }
  if (form == 1 && id != ID_SETUP_TERMINAL) text = STRIPFILEPATH(view->GetSettings()->Path().c_str());
  if (form != 1) {
    RunSetupEntry(name, form, nullptr);
    return;
  }
  busy = 1;
  EnableWindow(FALSE);
  const int r = RunSetupEntry(name, form, text.c_str());
  EnableWindow(TRUE);
  busy = 0;
  if (r != 0) return;  // nothing ran: nothing to refresh
  // The connection is opened again with what the screen changed.
  if (app) app->DoWaitCursor(1);
  view->OpenConnection(view->GetSettings()->Path().c_str(), app ? app->GetPort() : nullptr, 1);
  view->SetFocus();
  RefreshConnectionBar();
  if (app) app->DoWaitCursor(-1);
}

// A script that runs: the user is asked whether to stop it; true on Yes
// (the script program was told to stop).
bool CMainFrame::StopRunningScript(HWND script) {
  if (_KXMESSAGEBOX(m_hWnd, LoadText(IDS_SCRIPTRUNNING), LoadText(IDS_WARNINGCAPTION), 0x24, 0, 1, 0) != IDYES)
    return false;
  ::SendMessage(script, WM_PQ_SCRIPTCMD, 4, 0);
  return true;
}

void CMainFrame::OnClose() {
  CTermApp* app = PqTermApp();
  if (busy || (app && !app->ready)) return;
  // The script program's window is looked up now, never kept from before.
  if (HWND script = ::FindWindow(nullptr, PQ_SCRIPT_TITLE)) {
    if (::SendMessage(script, WM_PQ_SCRIPTCMD, 6, 0) != 0) {
      if (!StopRunningScript(script)) return;
    } else {
      ::SendMessage(script, WM_PQ_SCRIPTCMD, 4, 0);
    }
  }
  if (app && !app->ReleasePort()) return;  // the port is still in use
  CFrameWnd::OnClose();
}

void CMainFrame::OnDestroy() {
  if (chatLibrary) OnChatClosed(0, 0);
  DetachModemMonitor();
  FillConnectionList(&connectionList, 1);
  if (relay.m_hWnd) relay.DestroyWindow();
  CFrameWnd::OnDestroy();
}

HWND CMainFrame::FindOrStartScriptProgram(bool always) {
  HWND script = ::FindWindow(nullptr, PQ_SCRIPT_TITLE);
  const bool started = !script;
  if (started) {
    if (ExecSuiteProgram(ELONG_SCRIPTPROGRAM, nullptr, 8, 1) != 0) return nullptr;
    for (int i = 0; i < 50 && !script; ++i) {
      KXSLEEP(100);
      script = ::FindWindow(nullptr, PQ_SCRIPT_TITLE);
    }
    if (!script) return nullptr;
  }
  if (started || always) {
    CView* view = GetActiveView();
    ::SendMessage(script, WM_PQ_SCRIPTCMD, 18, 0);
    ::SendMessage(script, WM_PQ_SCRIPTCMD, 13, LPARAM(uintptr_t(view ? view->m_hWnd : nullptr) & 0xFFFF));
    ::SendMessage(script, WM_PQ_SCRIPTCMD, 7, 0);
  }
  return script;
}

namespace {
// Each request has a block of its own, freed once the program copied it.
void SendScriptPath(HWND script, const char* path) {
  HGLOBAL block = GlobalAlloc(GHND, 260);
  if (!block) return;
  if (char* p = static_cast<char*>(GlobalLock(block))) {
    std::memcpy(p, path, std::strlen(path) + 1);
    GlobalUnlock(block);
    ::SendMessage(script, WM_PQ_SCRIPTCMD, 5, LPARAM(uintptr_t(block)));
  }
  GlobalFree(block);
}
}  // namespace

void CMainFrame::RunScript(const char* path) {
  // A path the script block cannot hold whole is refused, never cut.
  if (!path || !*path || std::strlen(path) > 259) return;
  HWND script = ::FindWindow(nullptr, PQ_SCRIPT_TITLE);
  if (script) {
    // A script that runs is not replaced, whatever the user answers.
    if (::SendMessage(script, WM_PQ_SCRIPTCMD, 6, 0) != 0) {
      StopRunningScript(script);
      return;
    }
  } else if (!(script = FindOrStartScriptProgram(false))) {
    return;
  }
  SendScriptPath(script, path);
}

void CMainFrame::ReattachScriptProgram() {
  HWND script = ::FindWindow(nullptr, PQ_SCRIPT_TITLE);
  if (!script) return;
  hostRunning = 1;
  CView* view = GetActiveView();
  ::SendMessage(script, WM_PQ_SCRIPTCMD, 13, LPARAM(uintptr_t(view ? view->m_hWnd : nullptr) & 0xFFFF));
}

bool CMainFrame::Connected() {
  CTermView* view = dynamic_cast<CTermView*>(GetActiveView());
  const unsigned char* status = view ? view->GetCallStatus() : nullptr;
  return status && le::Get16(status, 0) == 1;
}

void CMainFrame::OnPhoneBook() {
  if (ExecSuiteProgram(16, nullptr, 1, 1) == 0) return;
  CQSETUPPROFILE profile;
  char program[MAX_PATH] = "";
  profile.GETPROFILE(static_cast<ESETUPLONGSTRITEMS>(16), program, sizeof program);
  char text[MAX_PATH + 64];
  std::snprintf(text, sizeof text, static_cast<const char*>(LoadText(IDS_CANNOTSTART)), program);
  _KXMESSAGEBOX(m_hWnd, text, LoadText(IDS_TERMTITLE), 0x30, 0, 1, 0);
}

void CMainFrame::OnEditTextFile() {
  if (ExecTextEditor(nullptr) == 0) return;
  char text[MAX_PATH + 64];
  std::snprintf(text, sizeof text, static_cast<const char*>(LoadText(IDS_CANNOTSTART)), "a text editor");
  _KXMESSAGEBOX(m_hWnd, text, LoadText(IDS_TERMTITLE), 0x30, 0, 1, 0);
}

void CMainFrame::OnContents() { KXWINHELP(m_hWnd, 0x4000, 0); }

std::string (*CMainFrame::chooseScript)() = nullptr;

void CMainFrame::OnRunScript() {
  std::string path;
  if (chooseScript) {
    path = chooseScript();
  } else {
    CLookFeelFileDialog dlg(TRUE, "srp", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                            " Script Files (*.srp) |*.srp| All Files  (*.*)   |*.*||", this);
    dlg.SetTitle("Run Script");
    // Scripts are looked for in the suite folder, not the working folder.
    CQSETUPPROFILE profile;
    char folder[MAX_PATH] = "";
    profile.GETPROFILE(ELONG_HOMEDIR, folder, sizeof folder);
    dlg.m_ofn.lpstrInitialDir = folder;
    if (dlg.DoModal() != IDOK) return;
    path = static_cast<const char*>(dlg.GetPathName());
  }
  if (!path.empty()) RunScript(path.c_str());
}

// Host mode is the script program's: started with the host script, or
// stopped when it runs from here.
void CMainFrame::OnHost() {
  if (hostRunning) {
    hostRunning = 0;
    if (HWND script = ::FindWindow(nullptr, PQ_SCRIPT_TITLE)) ::PostMessage(script, WM_PQ_SCRIPTCMD, 4, 0);
    return;
  }
  HWND script = FindOrStartScriptProgram(true);
  if (!script) return;
  hostRunning = 1;
  CQSETUPPROFILE profile;
  char path[260] = "";
  profile.GETPROFILE(ELONG_HOSTSCRIPT, path, sizeof path);
  SendScriptPath(script, path);
}

void CMainFrame::OnUpdateHost(CCmdUI* ui) { ui->SetCheck(hostRunning != 0); }

void CMainFrame::OnUpdateChat(CCmdUI* ui) { ui->Enable(Connected()); }

void CMainFrame::OnUpdateOffline(CCmdUI* ui) { ui->Enable(!Connected()); }

// The chat window is the chat library's; it stays loaded until the window
// says it closed (1224).
void CMainFrame::OnChat() {
  if (HWND script = ::FindWindow(nullptr, PQ_SCRIPT_TITLE)) {
    ::SendMessage(script, WM_PQ_SCRIPTCMD, 10, 0);
    return;
  }
  if (chatLibrary) return;  // its window is open
  HINSTANCE library = nullptr;
  if (KXLOADLIBRARY(&library, 22, 1) != 0 || !library) return;
  const auto init = reinterpret_cast<int (*)()>(GetProcAddress(library, "InitChatWnd"));
  const auto show = reinterpret_cast<int (*)(HWND, void*, int, int)>(GetProcAddress(library, "DoChatWndShow"));
  if (!init || !show) {
    FreeLibrary(library);
    return;
  }
  CTermApp* app = PqTermApp();
  chatLibrary = library;
  init();
  show(m_hWnd, app ? app->GetPort() : nullptr, 1, 1);
}

LRESULT CMainFrame::OnChatClosed(WPARAM, LPARAM) {
  if (!chatLibrary) return 0;
  if (CView* view = GetActiveView()) view->EnableWindow(TRUE);
  HINSTANCE library = chatLibrary;
  chatLibrary = nullptr;
  const auto deinit = reinterpret_cast<int (*)()>(GetProcAddress(library, "DeInitChatWnd"));
  if (deinit) deinit();
  FreeLibrary(library);
  return deinit ? 0 : 1;
}

// A number typed on the keypad is dialled without the connection's logon.
void CMainFrame::OnKeypadDial() {
  CTermView* view = dynamic_cast<CTermView*>(GetActiveView());
  if (busy || !view) return;
  CQSETUPPROFILE profile;
  KEYPADBLOCK block{};
  block.timeout = 90;
  block.attempts = int16_t(profile.GETPROFILE(static_cast<ESETUPNUMITEMS>(146)));
  block.redialWait = int16_t(profile.GETPROFILE(static_cast<ESETUPNUMITEMS>(147)));
  block.dialMethod = '0';
  for (int i = 0; i < 10; ++i)
    profile.GETPROFILE(static_cast<ESETUPSHORTSTRITEMS>(52 + i), block.lastNumbers[i], sizeof block.lastNumbers[i]);
  HINSTANCE library = nullptr;
  if (KXLOADLIBRARY(&library, 20, 1) != 0 || !library) return;
  busy = 1;
  EnableWindow(FALSE);
  const auto init = reinterpret_cast<int (*)()>(GetProcAddress(library, "InitKeyPadDlg"));
  const auto run = reinterpret_cast<int (*)(HWND, KEYPADBLOCK*)>(GetProcAddress(library, "DoKeyPadModal"));
  const auto deinit = reinterpret_cast<int (*)()>(GetProcAddress(library, "DeInitKeyPadDlg"));
  if (init && run) {
    init();
    run(m_hWnd, &block);
  }
  if (deinit) deinit();
  FreeLibrary(library);
  EnableWindow(TRUE);
  busy = 0;
  // What the library left is read within its fields only.
  block.number[sizeof block.number - 1] = 0;
  // Only what a modem dials reaches it, or the list of last numbers.
  if (!init || !run || !block.number[0] || !CModemCallHandler::IsDialableNumber(block.number)) return;
  for (int i = 0; i < 10; ++i) {
    block.lastNumbers[i][sizeof block.lastNumbers[i] - 1] = 0;
    profile.SETPROFILE(static_cast<ESETUPSHORTSTRITEMS>(52 + i), block.lastNumbers[i]);
  }
  SetOffHookLight(1);
  DialBlock dial;
  dial.number = block.number;
  dial.timeout = block.timeout;
  dial.attempts = block.attempts;
  dial.redialWait = block.redialWait;
  dial.dialMethod = block.dialMethod;
  CDialProgressDialog dialog(this, view, dial, view->GetEmulator(), 0);
  dialog.DoModal();
  if (dialog.status != MCR_CONNECT) SetOffHookLight(0);
}

void CMainFrame::OnLocation() { PqRunLocationDialog(m_hWnd, AfxGetInstanceHandle()); }

// The port dialog names the modem's device; a new one is taken at once
// (the command is offered only while no call is up).
void CMainFrame::OnPort() {
  CTermApp* app = PqTermApp();
  CTermView* view = dynamic_cast<CTermView*>(GetActiveView());
  if (busy) return;
  busy = 1;
  EnableWindow(FALSE);
  const int chosen = PqRunPortDialog(m_hWnd, app ? app->GetPort() : nullptr);
  if (chosen == 1 && view && app) {
    app->DoWaitCursor(1);
    // The emulator lets go of the old port before it is closed.
    GFSERIAL* port = app->GetPort();
    if (!Connected() && (!port || port->SAFETODESTROY())) {
      view->DeleteEmulator();
      app->ReleasePort();
      view->OpenConnection(nullptr, nullptr, 0);
    } else {
      view->OpenConnection(view->GetSettings()->Path().c_str(), port, 1);
    }
    RefreshConnectionBar();
    app->DoWaitCursor(-1);
  }
  EnableWindow(TRUE);
  busy = 0;
}

// Connect menu "Connection....": the chosen connection is opened; Connect
// with nothing chosen (or an empty list) opens nothing.
void CMainFrame::OnConnectionDialog() {
  CTermApp* app = PqTermApp();
  CTermView* view = dynamic_cast<CTermView*>(GetActiveView());
  if (busy || !view) return;
  busy = 1;
  EnableWindow(FALSE);
  CConnectionDialog dlg(this);
  if (dlg.DoModal() == IDOK && dlg.fileName[0]) {
    if (app) app->DoWaitCursor(1);
    view->OpenConnection(dlg.fileName, app ? app->GetPort() : nullptr, 0);
    if (app) app->DoWaitCursor(-1);
  }
  busy = 0;
  EnableWindow(TRUE);
  RefreshConnectionBar();
}

BOOL CTermToolBar::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (CToolTipBar::OnCommand(wParam, lParam)) return TRUE;
  CWnd* frame = GetParentFrame();
  return frame ? (BOOL)(frame->SendMessage(WM_COMMAND, wParam, lParam), TRUE) : FALSE;
}

// The toolbar's list in the place of button 1, with its dropped height.
void CMainFrame::CreateConnectionList() {
  if (!toolBar.m_hWnd) return;
  if (connectionList.m_hWnd) {
    FillConnectionList(&connectionList, 1);
    connectionList.DestroyWindow();
  }
  CRect r;
  toolBar.GetItemRect(1, &r);
  r.left = 1;
  r.top = 1;
  r.bottom = r.top + 200;
  if (!connectionList.Create(WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_SORT, r,
                             &toolBar, IDC_TOOLBAR_CONNECTIONS))
    return;
  connectionList.SetFont(&barFont, TRUE);
  FillConnectionList(&connectionList, 0);
}

// A connection chosen in the toolbar opens at once; the list then shows the
// open connection again (also when nothing was opened).
void CMainFrame::OnConnectionChosen() {
  CTermApp* app = PqTermApp();
  CTermView* view = dynamic_cast<CTermView*>(GetActiveView());
  if (busy || !view) return;
  busy = 1;
  EnableWindow(FALSE);
  if (const CQTERMSETTINGS* s = connectionList.Selected()) {
    const std::string path = s->Path();
    if (!path.empty()) {
      if (app) app->DoWaitCursor(1);
      view->OpenConnection(path.c_str(), app ? app->GetPort() : nullptr, 0);
      if (app) app->DoWaitCursor(-1);
      view->SetFocus();
    }
  }
  RefreshConnectionBar();
  busy = 0;
  EnableWindow(TRUE);
}

void CMainFrame::OnConnectionListClosed() {
  if (CView* view = GetActiveView()) view->SetFocus();
}
