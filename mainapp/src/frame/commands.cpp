// The main frame's commands and their update handlers, and the commands
// other programs send with WM_PQ_MAINCOMMAND.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "kxcmmn1.h"
#include "kxdbf1.h"
#include "kxlook1.h"
#include "kxmbx1.h"
#include "kxstp1.h"
#include "mainapp.h"
#include "mainframe.h"
#include "../app/neighbours.h"
#include "pqmessages.h"
#include "resource.h"

namespace {

// Carries out the main frame's menu, toolbar and remote commands. Most handlers either start a
// suite program or load a library, call its init, dialog and deinit entries by name, and unload
// it. The view commands shrink the frame, flip a flag and call Layout, and the update handlers
// show those same flags as check marks. OnMainCommand leads requests from other programs into the
// same handlers. dialogBusy keeps the New, Open and send dialogs from overlapping, while
// commandBusy covers only the remote requests.
CMainApp* App() { return PqMainApp(); }

CLineController* CurrentLine() {
  CMainApp* app = App();
  return app ? app->GetCurrentLine() : nullptr;
}


typedef int (*IntFn)();
typedef void (*VoidFn)();

// A new empty file "Untitled<ext>" ("Untitled 2<ext>", ...) in the user's
// home folder, made so that no other file is taken; "" when none could be.
std::string NewUntitledFile(const char* ext) {
  const char* home = std::getenv("HOME");
  if (!home || !*home) return std::string();
  for (int n = 1; n < 1000; ++n) {
    std::string path = std::string(home) + "/Untitled" + (n > 1 ? " " + std::to_string(n) : std::string()) + ext;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST) break;
  }
  return std::string();
}

}  // namespace

int CMainFrame::RunSetupEntry(const char* entryName) {
  PqItemLibrary library(ESHORT_SETUPDLL);
  if (!library) return 1;
  int ran = 0;
  if (auto init = library.Entry<IntFn>("InitSetupDlg")) {
    ++ran;
    if (init() != 0) {
      if (auto entry = library.Entry<int (*)(HWND)>(entryName)) {
        ++ran;
        entry(m_hWnd);
      }
    }
  }
  if (auto deinit = library.Entry<VoidFn>("DeInitSetupDlg")) {
    ++ran;
    deinit();
  }
  return ran == 3 ? 0 : 1;
}

// ---- File and help ----------------------------------------------------------------
void CMainFrame::OnNew() {
  if (dialogBusy) return;
  dialogBusy = 1;
  int choice = -1;
  // The flag stays set while the choice is acted on, so a setup dialog opened from here also
  // blocks a second New or Open.
  if (PqFileNew(this, &choice)) ActOnNewChoice(choice);
  dialogBusy = 0;
}

void CMainFrame::ActOnNewChoice(int choice) {
  switch (choice) {
    case 0: RunSetupEntry("DoNewConnectSetupDlgModal"); break;
    case 1: ExecSuiteProgram(11, std::vector<std::string>{"COVERPAGE", "NEW"}, SW_SHOW, 1); break;
    case 2: ExecSuiteProgram(11, std::vector<std::string>{"COVERPAGE", "HEADER", "NEW"}, SW_SHOW, 1); break;
    case 3: ExecSuiteProgram(16, std::vector<std::string>{"NEW", "PHONEBOOK"}, SW_SHOW, 1); break;
    case 4:
    case 5: {
      // The editor gets a new empty file of its own to work on, which the
      // desktop's program for the kind can open.
      const std::string file = NewUntitledFile(choice == 4 ? ".srp" : ".txt");
      if (file.empty() || ExecTextEditor(file.c_str()) != 0) {
        if (!file.empty()) std::remove(file.c_str());
        if (CMainApp* app = App()) app->ShowMessage(IDS_UNABLETOEXECUTE);
      }
      break;
    }
    default: break;
  }
}

void CMainFrame::OnOpen() { PqFileOpen(this, dialogBusy); }

void CMainFrame::OnHelpContents() { KXWINHELP(m_hWnd, (UINT)0, 0); }

void CMainFrame::OnHelpSearch() {
  KXWINHELP(m_hWnd, (UINT)0, 3);
  KXWINHELP(m_hWnd, "Search()", 0x102);
}

void CMainFrame::OnHelpKey() {
  // GetActiveWindow sees only windows of the calling thread. A dialog that is active gets the help
  // command itself; with no active window nothing happens.
  HWND active = ::GetActiveWindow();
  // Posted back to this frame the command would come here again without
  // end: the main window's own help is the contents.
  if (active == m_hWnd) {
    OnHelpContents();
    return;
  }
  if (active) ::PostMessage(active, WM_COMMAND, ID_HELP, 0);
}

// ---- Dialog libraries ---------------------------------------------------------------
void CMainFrame::OnPort() {
  const int chosen = PqRunPortDialog(m_hWnd, PqLineSerialPort(CurrentLine()));
  // The line takes the port the user chose at once, unless a call or job
  // holds the port now (then at the next start).
  if (chosen == 1)
    if (CLineController* line = CurrentLine(); line && PqLineReleasePort(line)) PqLineOpenPort(line);
}

void CMainFrame::SendCommand(const char* entryName, int rapid) {
  LOGRECORDFRAME record;
  std::memset(&record, 0, sizeof record);
  int result = 2;
  // A request while a dialog is open is refused before anything is loaded.
  if (dialogBusy) return;
  {
    PqItemLibrary library(18);
    if (!library) return;
    dialogBusy = 1;
    if (auto init = library.Entry<IntFn>("InitSendDlg")) init();
    if (auto run = library.Entry<int (*)(HWND, LOGRECORDFRAME*, int, int, int)>(entryName))
      result = run(m_hWnd, &record, 0, 0, rapid);
    if (auto deinit = library.Entry<VoidFn>("DeInitSendDlg")) deinit();
  }
  dialogBusy = 0;
  if (result == 1 && record.Schedule() == LOGSCHED_IMMEDIATE) OnTimer(PQ_OUTBOX_TIMER);
}

void CMainFrame::OnSendFax() { SendCommand("DoSendDlgModal", 0); }
void CMainFrame::OnRapidsend() { SendCommand("DoRapidsend", 1); }

void CMainFrame::OnLocation() {
  CMainApp* app = App();
  PqRunLocationDialog(m_hWnd, app ? app->m_hInstance : nullptr);
}

void CMainFrame::OnHotkeys() {
  CMainApp* app = App();
  // This library belongs to the application object and is already loaded, so it is not freed here.
  HINSTANCE library = app ? app->hotkeyLibrary : nullptr;
  if (!library) return;
  BYTE block[174] = {};
  le::Put16(block, 2, (uint16_t)HandleValue(AfxGetResourceHandle()));
  le::Put16(block, 4, (uint16_t)HandleValue(m_hWnd));
  auto enable = reinterpret_cast<int (*)(int)>(GetProcAddress(library, "EnableAllHotKeys"));
  auto dialog = reinterpret_cast<int (*)(int, void*)>(GetProcAddress(library, "HotKeyDialog"));
  // Hot keys are off while the dialog is open and come back on afterwards, even if the library has
  // no dialog entry.
  if (enable) enable(0);
  if (dialog) dialog(0, block);
  if (enable) enable(1);
}

void CMainFrame::OnModemSetup() {
  PqItemLibrary library(ESHORT_SETUPDLL);
  if (!library) return;
  auto init = library.Entry<IntFn>("InitSetupDlg");
  if (!init || init() == 0) {
    if (auto deinit = library.Entry<VoidFn>("DeInitSetupDlg")) deinit();
    return;
  }
  if (auto run = library.Entry<int (*)(HWND, GFSERIAL*)>("DoComDevSetupDlgModal")) {
    run(m_hWnd, PqLineSerialPort(CurrentLine()));
    if (auto deinit = library.Entry<VoidFn>("DeInitSetupDlg")) deinit();
  }
}

void CMainFrame::OnTransferSetup() { RunSetupEntry("DoXferSetupDlgModal"); }
void CMainFrame::OnSendFaxSetup() { RunSetupEntry("DoSendFaxSetupDlgModal"); }
void CMainFrame::OnReceiveFaxSetup() { RunSetupEntry("DoReceiveFaxSetupDlgModal"); }
void CMainFrame::OnHostSetup() { RunSetupEntry("DoHostSetupDlgModal"); }
void CMainFrame::OnRemoteAccessSetup() { RunSetupEntry("DoHostAccessSetupDlgModal"); }
void CMainFrame::OnPreferences() { RunSetupEntry("DoPrefSetupDlgModal"); }
void CMainFrame::OnMobile() { RunSetupEntry("DoMobileSetupDlgModal"); }
void CMainFrame::OnLookAndFeel() { SETUPLOOKANDFEEL(m_hWnd, 0, 100, 100); }

// ---- Programs ------------------------------------------------------------------------
void CMainFrame::OnHost() {
  CLineController* line = CurrentLine();
  // One command serves both ways: a loaded host is unloaded, otherwise it is loaded. OnUpdateHost
  // shows the same state as a check mark.
  if (PqLineHostLoaded(line))
    PqLineUnloadHost(line);
  else
    PqLineLoadHost(line);
}

void CMainFrame::OpenFolder(const char* folder) {
  if (HWND log = ::FindWindow(nullptr, PQ_LOG_TITLE)) {
    ::PostMessage(log, WM_PQ_OPENFOLDER, 1, reinterpret_cast<LPARAM>(folder));
    return;
  }
  // Switch and folder form one word, so "InBox" gives "/fInBox".
  std::string argument = std::string("/f") + folder;
  ExecSuiteProgram(ELONG_LOGPROGRAM, argument.c_str(), SW_SHOW, 1);
}

void CMainFrame::OnInBox() { OpenFolder("InBox"); }
void CMainFrame::OnOutBox() { OpenFolder("OutBox"); }

void CMainFrame::OnLog() {
  // The log manager's title window is its hidden relay window: focusing it
  // would show nothing, so the running program is asked to come forward.
  if (HWND log = ::FindWindow(nullptr, PQ_LOG_TITLE)) {
    ::SendMessage(log, WM_PQ_ACTIVATE, 0, 0);
    return;
  }
  ExecSuiteProgram(ELONG_LOGPROGRAM, (const char*)nullptr, SW_SHOW, 1);
}

void CMainFrame::OnPhoneBook() { ExecSuiteProgram(16, (const char*)nullptr, SW_SHOW, 1); }

void CMainFrame::OnPqMenu() {
  // The flag was last refreshed by OnUpdatePqMenu and may be out of date, so the window is looked
  // up again before it is asked to close.
  if (menuRunning) {
    if (HWND menu = ::FindWindow(nullptr, "PelquinMenu")) ::PostMessage(menu, WM_CLOSE, 0, 0);
    return;
  }
  // The menu program takes its switch as an argument of its own.
  CString sw;
  sw.LoadString(IDS_MENUSWITCH);
  std::string program = PqLongItem(profile, ELONG_MENUPROGRAM);
  std::string word = (const char*)sw;
  // Leading spaces are dropped: "  abc" becomes "abc", and a string of spaces only becomes empty.
  size_t first = word.find_first_not_of(' ');
  word = first == std::string::npos ? "" : word.substr(first);
  if (program.empty()) return;
  ExecProgram(program.c_str(), word.c_str(), SW_SHOW, nullptr);
}

void CMainFrame::OnManualReceive() {
  CMainApp* app = App();
  if (!app) return;
  int line = app->AcquireFreeLine();
  if (line < 0) return;
  // No port or no modem is said as such, not as a modem in use.
  const std::string problem = PqLinePortProblem(app->GetLine(line));
  const int result = problem.empty() ? PqLineStartReceiveJob(app->GetLine(line), 5) : -1;
  if (result != 0) {
    CString text, caption;
    if (!problem.empty()) text = problem.c_str();
    else if (result == 7009) text.LoadString(IDS_MODEMINUSE);
    else text = GETERRSTRING(result);
    caption.LoadString(IDS_ERRORCAPTION);
    _KXMESSAGEBOX(m_hWnd, text, caption, 0x30, 0, 1, 0);
  }
  app->ReleaseLine(line);
}

void CMainFrame::OnTerminal() {
  // ExecSuiteProgram returns 0 on success. The extra command goes to the terminal window only when
  // a host is loaded on the current line.
  if (ExecSuiteProgram(ELONG_TERMPROGRAM, (const char*)nullptr, SW_SHOW, 1) == 0 && PqLineHostLoaded(CurrentLine())) {
    if (HWND term = ::FindWindow(nullptr, PQ_TERMINAL_TITLE)) ::SendMessage(term, WM_PQ_TERMCMD, 18, 0);
  }
}

void CMainFrame::OnFaxViewer() { ExecSuiteProgram(ELONG_VIEWERPROGRAM, (const char*)nullptr, SW_SHOW, 1); }
void CMainFrame::OnCoverPage() { ExecSuiteProgram(ELONG_VIEWERPROGRAM, "COVERPAGE", SW_SHOW, 1); }

// ---- View elements ---------------------------------------------------------------------
void CMainFrame::OnLargeButtons() {
  // The order matters: ShrinkBeforeToggle measures the parts as they are still shown, then the
  // flag changes, then Layout builds the new size. While the first placement is pending there is
  // no finished layout to shrink. The other view toggles follow the same pattern.
  if (!placementPending) ShrinkBeforeToggle(0);
  largeButtons = !largeButtons;
  toolBar.SetShowTips(!largeButtons);
  Layout(0);
}

void CMainFrame::OnToolBar() {
  if (!placementPending) ShrinkBeforeToggle(0);
  showToolBar = !showToolBar;
  Layout(0);
}

void CMainFrame::OnStatusWindow() {
  if (!placementPending) ShrinkBeforeToggle(1);
  showStatusWindow = !showStatusWindow;
  CMainApp* app = App();
  if (app) app->UpdateTitle();
  if (showStatusWindow) {
    // Turning the status window on also leaves these views and returns to the general pane;
    // OnUpdateStatusWindow would otherwise show no check mark in the telephone or counter view.
    speedDialView = counterView = telephoneView = 0;
    if (app) app->ShowPane(PANE_GENERAL);
  }
  Layout(0);
}

void CMainFrame::OnStatusBar() {
  if (!placementPending) ShrinkBeforeToggle(6);
  showStatusBar = !showStatusBar;
  Layout(0);
}

void CMainFrame::OnModemMonitor() {
  if (!placementPending) ShrinkBeforeToggle(5);
  showModemMonitor = !showModemMonitor;
  Layout(0);
}

void CMainFrame::OnAlwaysOnTop() {
  // No part of the frame changes size, so nothing is shrunk first; Layout applies the flag through
  // its last SetWindowPos.
  alwaysOnTop = !alwaysOnTop;
  Layout(0);
}

// Goes through OnClose, which may keep the frame open.
void CMainFrame::OnExit() { SendMessage(WM_CLOSE, 0, 0); }

// ---- Commands from other programs --------------------------------------------------------
LRESULT CMainFrame::OnMainCommand(WPARAM code, LPARAM) {
  // Modal dialogs keep dispatching messages, so another request can arrive while one is being
  // handled. It is dropped, and the sender gets 0 just as for a request that was carried out.
  if (commandBusy) return 0;
  commandBusy = 1;
  switch (code) {
    case 1: OnSendFax(); break;
    case 2: OnRapidsend(); break;
    case 3: OnFaxViewer(); break;
    case 4: OnInBox(); break;
    case 5: OnOutBox(); break;
    case 6: OnLog(); break;
    case 7: OnPhoneBook(); break;
    case 8: OnTerminal(); break;
    // Posted, not sent: closing can destroy the frame, and commandBusy is still written after the
    // switch.
    case 9: OnNew(); break;
    case 10: OnOpen(); break;
    case 13: PostMessage(WM_CLOSE, 0, 0); break;
    default: break;
  }
  commandBusy = 0;
  return 0;
}

// ---- Update handlers ---------------------------------------------------------------------
void CMainFrame::OnUpdateLogPrograms(CCmdUI* cmd) { cmd->Enable(logPresent); }
// The flag was set in OnCreate from the presence of the program file; the disk is not searched on
// each update.
void CMainFrame::OnUpdatePhoneBook(CCmdUI* cmd) { cmd->Enable(phoneBookPresent); }
void CMainFrame::OnUpdateTerminal(CCmdUI* cmd) { cmd->Enable(terminalPresent); }
void CMainFrame::OnUpdateViewer(CCmdUI* cmd) { cmd->Enable(viewerPresent); }

void CMainFrame::OnUpdateHost(CCmdUI* cmd) {
  cmd->Enable(scriptPresent);
  cmd->SetCheck(PqLineHostLoaded(CurrentLine()) ? 1 : 0);
}

void CMainFrame::OnUpdatePqMenu(CCmdUI* cmd) {
  cmd->Enable(menuPresent);
  // More than display: OnPqMenu reads this flag to decide between closing the menu program and
  // starting it.
  menuRunning = ::FindWindow(nullptr, "PelquinMenu") ? 1 : 0;
  cmd->SetCheck(menuRunning);
}

void CMainFrame::OnUpdatePaneCommand(CCmdUI* cmd) { cmd->Enable(showStatusWindow); }
void CMainFrame::OnUpdateLargeButtons(CCmdUI* cmd) { cmd->SetCheck(largeButtons ? 1 : 0); }
void CMainFrame::OnUpdateToolBar(CCmdUI* cmd) { cmd->SetCheck(showToolBar ? 1 : 0); }
void CMainFrame::OnUpdateStatusWindow(CCmdUI* cmd) {
  // The telephone and counter views also use the status window, so the check mark stands only for
  // the window without them.
  cmd->SetCheck(showStatusWindow && !telephoneView && !counterView ? 1 : 0);
}
void CMainFrame::OnUpdateStatusBar(CCmdUI* cmd) { cmd->SetCheck(showStatusBar ? 1 : 0); }
void CMainFrame::OnUpdateModemMonitor(CCmdUI* cmd) { cmd->SetCheck(showModemMonitor ? 1 : 0); }
void CMainFrame::OnUpdateAlwaysOnTop(CCmdUI* cmd) { cmd->SetCheck(alwaysOnTop ? 1 : 0); }
void CMainFrame::OnUpdateIndicatorMessage(CCmdUI* cmd) { cmd->Enable(TRUE); }

void CMainFrame::OnUpdateIndicatorPicture(CCmdUI* cmd) {
  // The update call serves as the moment to draw: the pane carries no text, and the picture is
  // copied into it each time.
  cmd->Enable(FALSE);
  if (!statusBar.m_hWnd) return;
  CRect r;
  statusBar.GetItemRect(1, r);
  // Its destructor deletes the bitmap on return. A bitmap still selected into a device context
  // cannot be deleted, so the old object is selected back first.
  CBitmap picture;
  if (!picture.LoadBitmap(IDB_PANEPICTURE)) return;
  CClientDC dc(&statusBar);
  HDC mem = ::CreateCompatibleDC(dc.m_hDC);
  HGDIOBJ was = ::SelectObject(mem, picture.GetSafeHandle());
  ::BitBlt(dc.m_hDC, r.left + 1, r.top + 1, 16, 14, mem, 0, 0, SRCCOPY);
  ::SelectObject(mem, was);
  ::DeleteDC(mem);
}
