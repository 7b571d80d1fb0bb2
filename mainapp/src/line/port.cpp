// The line's serial port, its sharing with the suite's other programs, the
// modem-monitor lights, ring counting and the hand-over of data calls.
#include "linecontroller.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "deskrail.h"
#include "kxcmmn1.h"
#include "kxcomm2.h"
#include "mainapp.h"
#include "modemcall.h"
#include "pqmessages.h"

namespace {

// Passed to SetTimer and compared in OnTimer; ReleasePort kills the same id, so the three places
// must agree.
constexpr UINT kRingTimer = 101;
// Longest silence allowed between two rings of one call. When it runs out OnTimer sets the count
// back to 0, so the next ring starts a new call.
constexpr UINT kRingGapMs = 20000;
// How long the caller identification between the first and second ring may
// take to arrive.
constexpr DWORD kCallerIdWaitMs = 10000;

}  // namespace

// Reads the line settings from a connection file in the home directory. A null or empty name means
// DEFAULT.PQC, and leading slashes are dropped so that the name always joins below the home
// directory.
PqcSettings ReadConnectionFile(const char* fileName) {
  PqcSettings s;
  CQSETUPPROFILE profile;
  char home[260] = "";
  profile.GETPROFILE(ELONG_HOMEDIR, home, sizeof home);
  const char* name = fileName && *fileName ? fileName : "DEFAULT.PQC";
  while (*name == '\\' || *name == '/') ++name;
  const std::string path = JOINPATH(home, name);
  char baud[20] = "", parity[10] = "";
  // The default given here serves only a missing key. A key that is present but empty yields an
  // empty string, which atol turns into 0, and the range check below then makes it 19200.
  GetPrivateProfileString("Settings", "BaudRate", "19200", baud, sizeof baud, path.c_str());
  GetPrivateProfileString("Settings", "Parity", "None", parity, sizeof parity, path.c_str());
  s.baudRate = std::atol(baud);
  // Only the first letter counts: "None" gives 'N', "Even" gives 'E', and an empty value falls
  // back to 'N'.
  s.parity = parity[0] ? parity[0] : 'N';
  s.dataBits = int(GetPrivateProfileInt("Settings", "Bits", 8, path.c_str()));
  s.stopBits = int(GetPrivateProfileInt("Settings", "StopBits", 1, path.c_str()));
  // A value the line cannot run at takes its default; speed 0 would drop it.
  if (s.baudRate <= 0) s.baudRate = 19200;
  if (s.dataBits < 5 || s.dataBits > 8) s.dataBits = 8;
  if (s.stopBits < 1 || s.stopBits > 3) s.stopBits = 1;
  return s;
}

// ---- Port and lights -----------------------------------------------------------------

void CLineController::CreateMonitor() {
  monitor = new CQMODEMMONITOR(AfxGetInstanceHandle(), AfxGetInstanceHandle());
  // Twelve positions are given; the other eight of the twenty are zero.
  static const short positions[20] = {5, 84, 100, 116, 132, 148, 164, 180, 196, 212, 27, 49};
  monitor->SETLIGHTPOS(1, positions, 8);
}

// Creates the light window once and places it. The bar is remembered even while there is no
// monitor, so a later call without a bar, as in OpenPort, can still use it.
void CLineController::ShowMonitor(HWND newBar) {
  if (newBar) monitorBar = newBar;
  if (!monitor) return;
  CWnd* main = AfxGetMainWnd();
  // A minimized frame has no useful client width to centre the lights in, so creation waits for a
  // later call.
  if (main && main->GetSafeHwnd() && ::IsIconic(main->GetSafeHwnd())) return;
  HWND bar = monitorBar;
  if (!bar || !IsWindow(bar)) return;
  HWND frame = main && main->GetSafeHwnd() ? main->GetSafeHwnd() : ::GetParent(bar);
  RECT client = {};
  if (frame) ::GetClientRect(frame, &client);
  // Starts 114 pixels left of the frame's middle: a client width of 640 gives 320 - 114 = 206.
  if (!monitor->WINDOW()) monitor->CREATE(bar, nullptr, (client.right - client.left) / 2 - 114, 4);
  if (profile.GETPROFILE(ENUM_HOSTONDATACALL)) monitor->SETHOST(0);
}

namespace {

// The general pane says what the line is doing, drawn at once: the line
// waits for the modem before the program's loop runs again.
void SayNow(CDeskrailView* pane, const std::string& text) {
  if (!pane || !pane->GetSafeHwnd()) return;
  pane->SetStatus(text.c_str());
  CWnd* main = AfxGetMainWnd();
  HWND top = main && main->GetSafeHwnd() ? main->GetSafeHwnd() : pane->GetSafeHwnd();
  ::RedrawWindow(top, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

}  // namespace

std::string CLineController::PortProblem() {
  char portName[260] = "";
  profile.GETPROFILE(ELONG_COMMPORT, portName, sizeof portName);
  const std::string name = portName[0] ? portName : "the modem port";
  if (!portName[0]) return "No modem port is set up.";
  if (!port || !portAvailable) return "The port " + name + " cannot be opened.";
  if (modemAnswered == 0) return "No modem answers on " + name + ".";
  return std::string();
}

int CLineController::OpenPort() {
  char portName[260] = "";
  profile.GETPROFILE(ELONG_COMMPORT, portName, sizeof portName);
  if (portName[0]) SayNow(generalPane, std::string("Opening ") + portName + "...");
  port = new GFSERIAL(1, portName, selfWindow, 11, 11, 0x4000, 0x4000, 0, 0);
  if (profile.GETPROFILE((ESETUPNUMITEMS)136)) ADDCOMHOOK();
  const int first = port->GETCOMMERROR();
  const int second = port->GETCOMMERROR();
  portAvailable = (first == KXCOMM_ERR_OPEN || second != 0) ? 0 : 1;
  port->REGISTERPRIORITIES(3, 5);
  shareMessage = RegisterWindowMessage(PQ_SHARE_PORT_MESSAGE);
  if (monitor) {
    port->ATTACHMODEMMONITOR(monitor);
    ShowMonitor();
  }
  modemHandler = new CModemCallHandler(port, selfWindow);
  if (portAvailable && port->PASSIDLE() == 1) {
    SayNow(generalPane, std::string("Initializing the modem on ") + portName + "...");
    port->DELAY(1000);
    port->COMMNOTIFY(1, 0, -1, -1);
    SetUpPort();
  }
  // The last word waits for nothing: the loop draws it with the window.
  const std::string problem = PortProblem();
  if (generalPane && generalPane->GetSafeHwnd()) {
    if (!problem.empty())
      generalPane->SetStatus(problem.c_str());
    else
      generalPane->SetStatusString(57345);  // "Idle"
  }
  return 1;
}

void CLineController::SetUpPort() {
  if (!port || !modemHandler) return;
  scriptWindow = ::FindWindow(nullptr, PQ_SCRIPT_TITLE);
  LRESULT hostMode = 0;
  if (scriptWindow) hostMode = ::SendMessage(scriptWindow, WM_PQ_SCRIPTCMD, 16, 0);
  if (profile.GETPROFILE(ENUM_HOSTONDATACALL) || hostMode) {
    char parity[30] = "", flow[60] = "";
    profile.GETPROFILE(ESHORT_HOSTPARITY, parity, sizeof parity);
    profile.GETPROFILE(ESHORT_HOSTFLOW, flow, sizeof flow);
    // Host line items never written read 0; a speed of 0 would drop the
    // line (DTR low), so unset values take the usual ones.
    long speed = long(profile.GETPROFILE(ENUM_HOSTBAUD));
    int dataBits = int(profile.GETPROFILE(ENUM_HOSTDATABITS));
    int stopBits = int(profile.GETPROFILE(ENUM_HOSTSTOPBITS));
    if (speed <= 0) speed = 19200;
    if (dataBits < 5 || dataBits > 8) dataBits = 8;
    if (stopBits < 1 || stopBits > 3) stopBits = 1;
    port->SETUP(speed, parity[0] ? parity[0] : 'N', dataBits, stopBits);
    port->SETHANDSHAKE(flow);
    modemHandler->SendCommandItem(148);
  } else {
    const PqcSettings s = ReadConnectionFile("DEFAULT.PQC");
    port->SETUP(s.baudRate, s.parity, s.dataBits, s.stopBits);
    modemAnswered = modemHandler->SendLongCommandItem(profile.GETPROFILE(ENUM_MOBILEMODE) ? 56 : 58) ? 1 : 0;
  }
}

// Takes down what OpenPort and CreateMonitor built. It returns 0 with nothing changed while the
// port cannot be destroyed yet, so the caller must be ready to try again.
int CLineController::ReleasePort() {
  if (port && port->SAFETODESTROY() == 0) return 0;
  if (host) {
    // The host holds the same two pointers. They are cleared before the objects are deleted, or it
    // would be left with dangling ones.
    host->port = nullptr;
    host->modemHandler = nullptr;
  }
  if (ringTimerRunning) ::KillTimer(selfWindow, kRingTimer);
  ringTimerRunning = false;
  ringCount = 0;
  // Noted before the delete, because the hook is to be removed only if there was a port to add it
  // for.
  const bool hadPort = port != nullptr;
  delete port;
  port = nullptr;
  portAvailable = 0;
  if (hadPort && profile.GETPROFILE((ESETUPNUMITEMS)136)) REMOVECOMHOOK();
  delete monitor;
  monitor = nullptr;
  delete modemHandler;
  modemHandler = nullptr;
  return 1;
}

// ---- Rings ---------------------------------------------------------------------------

void CLineController::CollectCallerId() {
  // The identification comes as tagged lines before the first ring (the
  // ring check has kept them) or between the first and the second ring;
  // the second ring ends the wait and counts as a ring.
  char tags[4][50] = {};
  for (int i = 0; i < 4; ++i) profile.GETPROFILE((ESETUPSHORTSTRITEMS)(153 + i), tags[i], sizeof tags[i]);
  char name[50] = "", number[50] = "";
  std::snprintf(name, sizeof name, "%s", modemHandler->GetCallerName());
  std::snprintf(number, sizeof number, "%s", modemHandler->GetCallerNumber());
  if (name[0] || number[0]) callerIdCaptured = true;
  const DWORD start = GetTickCount();
  while (modemHandler && GetTickCount() - start < kCallerIdWaitMs) {
    char line[81] = "";
    if (modemHandler->ReadLine(MCF_EOL_CRLF, 3000, line, sizeof line) != MCR_OK) break;
    if (modemHandler->CheckRing(0, line)) {
      ++ringCount;
      break;
    }
    if (tags[0][0] && std::strstr(line, tags[0])) {
      CModemCallHandler::ExtractCallerField(name, line, tags[0]);
      callerIdCaptured = true;
    }
    if (tags[1][0] && std::strstr(line, tags[1])) {
      CModemCallHandler::ExtractCallerField(number, line, tags[1]);
      callerIdCaptured = true;
    }
  }
  if (callerIdCaptured && connect.data) {
    le::Put16(connect.data, lineblk::ConnCallerIdAt, 4);
    le::SetText(connect.data, lineblk::ConnCallerNameAt, lineblk::ConnCallerNameSize, name);
    le::SetText(connect.data, lineblk::ConnCallerNumberAt, lineblk::ConnCallerNumberSize, number);
  }
}

LRESULT CLineController::OnCommNotify(WPARAM, LPARAM flags) {
  if (!(flags & CN_EVENT)) return 0;
  if (!port || !modemHandler) return 1;
  port->RESETCOMMNOTIFY();
  if (port->ISPORTSTOLEN() || port->RXCOUNT() == 0) return 1;
  // Fewer than one ring would answer on any byte the modem sends.
  int needed = int16_t(uint16_t(profile.GETPROFILE(ENUM_ANSWERRINGS)));
  if (needed < 1) needed = 1;
  if (modemHandler->CheckRing(MCF_BULKREAD, nullptr)) {
    if (ringCount > 0) {
      ::KillTimer(selfWindow, kRingTimer);
    } else {
      // A new call: nothing of the last one's caller stays in the block.
      callerIdCaptured = false;
      connect.Zero();
    }
    ++ringCount;
    if (ringCount == 1 && profile.GETPROFILE(ENUM_CALLERID)) CollectCallerId();
    if (!modemHandler) return 1;
    ::SetTimer(selfWindow, kRingTimer, kRingGapMs, nullptr);
    ringTimerRunning = true;
    if (ringCount >= needed) {
      ringCount = 0;
      ::KillTimer(selfWindow, kRingTimer);
      ringTimerRunning = false;
      AnswerCall();
      // The next call's caller is its own.
      if (modemHandler) modemHandler->ClearCallerId();
    }
  }
  return 1;
}

void CLineController::OnTimer(UINT id) {
  if (id == kRingTimer) {
    ringCount = 0;
    ::KillTimer(selfWindow, kRingTimer);
    ringTimerRunning = false;
    if (modemHandler) modemHandler->ClearCallerId();
  }
}

// Takes the call according to the answer mode: fax and automatic go to a receive job, data to
// another program. The caller fields are filled in first because the hand-over passes the
// connection block along.
void CLineController::AnswerCall() {
  if (!modemHandler) return;
  const int callFlags = modemHandler->GetCallFlags();
  if (monitor) monitor->SETAUTOANSWER();
  const int type = modemHandler->GetAnswerMode(callFlags);
  if ((callFlags & CF_CALLERID) && connect.data) {
    le::Put16(connect.data, lineblk::ConnCallerIdAt, 4);
    le::SetText(connect.data, lineblk::ConnCallerNumberAt, lineblk::ConnCallerNumberSize,
                modemHandler->GetCallerNumber());
    le::SetText(connect.data, lineblk::ConnCallerNameAt, lineblk::ConnCallerNameSize, modemHandler->GetCallerName());
  }
  if (type == CT_FAX || type == CT_AUTO)
    StartReceiveJob(type);
  else if (type == CT_DATA)
    HandOverDataCall(1);
}

void CLineController::HangUpAndSetUp() {
  if (modemHandler) modemHandler->HangUp();
  SetUpPort();
}

// Offers the call to the script program first, then to the terminal; if it is not taken, the modem
// hangs up and is set up again. A script program that refuses ends the search, so the terminal is
// tried only when no script window exists.
void CLineController::HandOverDataCall(int fromRing) {
  const LPARAM block = LPARAM(connect.handle);
  scriptWindow = ::FindWindow(nullptr, PQ_SCRIPT_TITLE);
  if (profile.GETPROFILE(ENUM_HOSTONDATACALL) && !scriptWindow) {
    // Looked up again afterwards, since loading the host may have brought the window into being.
    LoadHost();
    scriptWindow = ::FindWindow(nullptr, PQ_SCRIPT_TITLE);
  }
  if (scriptWindow) {
    // The script program answers 0 when it takes the call (it refuses one
    // while it is in a call already, or when the block does not reach it).
    if (::SendMessage(scriptWindow, WM_PQ_SCRIPTCMD, fromRing ? 8 : 1, block) == 0) {
      ShowLinePane(3);
      return;
    }
    HangUpAndSetUp();
    return;
  }
  terminalWindow = ::FindWindow(nullptr, PQ_TERMINAL_TITLE);
  if (profile.GETPROFILE((ESETUPNUMITEMS)145) && !terminalWindow) {
    ExecSuiteProgram(ELONG_TERMPROGRAM, nullptr, SW_SHOWNA, 1);
    // Gives the started terminal up to 50 waits of 100 ms, about five seconds, to show its window.
    for (int i = 0; i < 50 && !terminalWindow; ++i) {
      KXSLEEP(100);
      terminalWindow = ::FindWindow(nullptr, PQ_TERMINAL_TITLE);
    }
  }
  if (terminalWindow) {
    // The terminal says whether it takes the call; one that does not would
    // leave the modem off hook with nobody on the line.
    if (::SendMessage(terminalWindow, WM_PQ_SCRIPTCMD, fromRing ? 5 : 6, block) != 0) {
      ShowLinePane(0);
      return;
    }
  }
  HangUpAndSetUp();
}

// Returns -1 without dialing when the port is missing, unavailable or lent out, when a job or the
// host is active, or when the number is unfit. The longest number accepted has 255 characters,
// which leaves room for the terminator in the copy.
int CLineController::DialNumber(const char* number) {
  if (!number || !port || !modemHandler || !portAvailable || port->ISPORTSTOLEN()) return -1;
  if (busy || hostLoaded) return -1;
  if (strnlen(number, 256) >= 256 || !CModemCallHandler::IsDialableNumber(number)) return -1;
  char copy[256];
  std::snprintf(copy, sizeof copy, "%s", number);
  return modemHandler->Dial(copy, 48);
}

// ---- Port sharing --------------------------------------------------------------------

LRESULT CLineController::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The message number is 0 until OpenPort registers it. Without the first test, WM_NULL, which is
  // also 0, would be taken for a sharing request.
  if (shareMessage && message == shareMessage) return OnShareCommPort(wParam, lParam);
  return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CLineController::OnShareCommPort(WPARAM wParam, LPARAM lParam) {
  uint8_t block[kShareBlockSize] = {};
  if (lParam) std::memcpy(block, reinterpret_cast<const void*>(lParam), sizeof block);
  switch (wParam) {
    case 1:
      return 2;
    case 2:
      // The port comes back: take the device again before using it.
      if (port && port->ISPORTSTOLEN()) port->REOPEN();
      if (le::Get16(block, lineblk::ShareReasonAt) == 5)
        AnswerCall();
      else if (jobKind == 2)
        // The engine may hand back a call that is up (a data call): the
        // set-up strings must not go into it.  The job's end sets the port
        // up; a data call is handed on or hung up first.
        portSetUpPending = true;
      else
        SetUpPort();
      return 0;
    case 3:
      if (port) port->CLOSE();
      return 2;
    case 4:
      for (CDeskrailView* pane : {generalPane, sendPane, receivePane, hostPane, transferPane})
        if (pane) pane->SetStatusString(57345);
      if (port) port->REOPEN();
      SetUpPort();
      return 0;
    case 5:
      if (!port) return 2;
      port->STATUS();
      return port->CARRIER() ? 1 : 2;
    case 6:
      if (port) port->REOPEN();
      return CWnd::DefWindowProc(shareMessage, wParam, lParam);
    default:
      return CWnd::DefWindowProc(shareMessage, wParam, lParam);
  }
}
