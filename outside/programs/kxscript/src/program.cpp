#include "scriptprog.h"

#include "kxcomm2.h"
#include "kxstp1.h"
#include "modemcall.h"
#include "pqmessages.h"
#include "win/bytes.h"

#include <cstdio>
#include <cstring>

namespace script {

namespace {

constexpr UINT WM_TAKECALL = WM_USER + 100;
constexpr UINT WM_SCRIPTSTEP = WM_USER + 101;
constexpr UINT_PTR kScriptTimer = 1;
constexpr const char* kClassName = "KxScriptProgram";
constexpr DWORD kDefaultConnectMs = 60000;
constexpr unsigned long kFlags = MCF_DEFAULT & ~MCF_LOCATION;

// WindowProc is static and reaches the object through this pointer.
Program* g_program = nullptr;

unsigned long NumItem(int item) {
  CQSETUPPROFILE profile;
  return profile.GETPROFILE(static_cast<ESETUPNUMITEMS>(item));
}

std::string TextItem(bool isLong, int item) {
  CQSETUPPROFILE profile;
  char buf[MAX_PATH] = "";
  if (isLong) profile.GETPROFILE(static_cast<ESETUPLONGSTRITEMS>(item), buf, sizeof buf);
  else profile.GETPROFILE(static_cast<ESETUPSHORTSTRITEMS>(item), buf, sizeof buf);
  return buf;
}

}  // namespace

Program::Program() { g_program = this; }

Program::~Program() {
  modem_.reset();
  port_.reset();
  if (connection_) GlobalFree(connection_);
  if (window_) DestroyWindow(window_);
  g_program = nullptr;
}

bool Program::Create() {
  window_ = PqCreateProgramWindow(kClassName, WindowProc, PQ_SCRIPT_TITLE, &shareMessage_);
  connection_ = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kConnectBlockSize);
  return window_ && connection_;
}

LRESULT CALLBACK Program::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (g_program && hwnd == g_program->window_) {
    if (msg == WM_PQ_SCRIPTCMD) return g_program->Command(wParam, lParam);
    if (msg == WM_TAKECALL) {
      g_program->TakeCall(wParam != 0);
      return 0;
    }
    if (msg == WM_SCRIPTSTEP || (msg == WM_TIMER && wParam == kScriptTimer)) {
      KillTimer(hwnd, kScriptTimer);
      g_program->StepScript();
      return 0;
    }
    if (msg == WM_COMMNOTIFY) {
      g_program->OnPortData();
      return 0;
    }
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

HWND Program::Line() {
  // The line's window may have closed since the last use, so a stale handle is looked up again by
  // title.
  if (!line_ || !IsWindow(line_)) line_ = FindWindow(nullptr, PQ_LINE_TITLE);
  return line_;
}

void Program::HostEvent(int event, LPARAM lParam) {
  if (quit_) return;
  if (HWND line = Line()) SendMessage(line, WM_PQ_HOSTEVENT, WPARAM(event), lParam);
}

LRESULT Program::Command(WPARAM command, LPARAM lParam) {
  switch (int(command)) {
    case CMD_HOSTMODE:
      return hostMode_ ? 1 : 0;
    case CMD_EVENTWINDOW:
      line_ = (HWND)(uintptr_t)LOWORD(lParam);
      return 0;
    case CMD_RESETHOST:
      return 0;
    case CMD_TERMINAL:
      terminal_ = true;
      return 0;
    case CMD_VIEWWINDOW:
      view_ = (HWND)(uintptr_t)LOWORD(lParam);
      return 0;
    case CMD_SCRIPTRUNNING:
      return running_ ? 1 : 0;
    case CMD_TYPED:
      return 0;  // what the user types is the terminal's; no statement waits for it
    case CMD_STARTHOST:
      // The terminal sends it before each script: no host mode for the line.
      if (!terminal_) hostMode_ = true;
      return 0;
    case CMD_RUNSCRIPT: {
      if (terminal_) return StartScript(lParam) ? 0 : 1;
      uint8_t path[kHostPathSize] = {};
      if (!PqCopyBlock(lParam, path, kHostPathSize)) {
        HostEvent(HEV_LOADFAILED, 0);
        return 1;
      }
      hostScript_ = le::GetText(path, 0, kHostPathSize);
      hostMode_ = true;
      HostEvent(HEV_LOADED, 0);
      if (!inCall_) HostEvent(HEV_WAITING, 0);
      return 0;
    }
    case CMD_RINGCALL:
    case CMD_ENGINECALL:
      if (inCall_ || !PqCopyBlock(lParam, pending_, kConnectBlockSize)) return 1;
      inCall_ = true;
      PostMessage(window_, WM_TAKECALL, command == CMD_RINGCALL ? 1 : 0, 0);
      return 0;
    case CMD_HANGUP:
      if (modem_ && !connected_) modem_->Cancel();  // an answer still waiting
      else if (connected_) EndCall(true);
      return 0;
    case CMD_CANCELXFER:
      // No transfer runs here: the line's transfer pane goes back to idle.
      if (HWND line = Line()) SendMessage(line, WM_PQ_XFEREVENT, 1, 0);
      return 0;
    case CMD_STOP:
      if (running_) EndScript();
      if (connected_) EndCall(true);
      else if (modem_) modem_->Cancel();
      hostMode_ = false;
      quit_ = true;
      PostQuitMessage(0);
      return 0;
    default:
      return 0;
  }
}

bool Program::StartScript(LPARAM pathBlock) {
  // One script at a time; a path comes whole in its block or not at all.
  uint8_t path[kHostPathSize] = {};
  if (running_ || !PqCopyBlock(pathBlock, path, kHostPathSize) || !path[0]) return false;
  std::string error;
  running_ = true;
  next_ = 0;
  if (!LoadScript(le::GetText(path, 0, kHostPathSize), &script_, &error)) {
    std::fprintf(stderr, "kxscript: %s\n", error.c_str());
    script_.clear();
  }
  // The script runs from the message loop: the sender is answered first.
  PostMessage(window_, WM_SCRIPTSTEP, 0, 0);
  return true;
}

void Program::StepScript() {
  if (!running_) return;
  while (next_ < script_.size()) {
    const Statement& st = script_[next_++];
    if (st.kind == Statement::WAIT) {
      if (st.ms) {
        SetTimer(window_, kScriptTimer, UINT(st.ms), nullptr);
        return;
      }
      continue;
    }
    // The terminal's view sends it to its connection; a view that has gone
    // ends the script.
    if (!view_ || !IsWindow(view_)) break;
    SendMessage(view_, WM_PQ_TERMCMD, 3, (LPARAM)st.text.c_str());
  }
  EndScript();
}

void Program::EndScript() {
  KillTimer(window_, kScriptTimer);
  running_ = false;
  script_.clear();
  next_ = 0;
  if (view_ && IsWindow(view_)) PostMessage(view_, WM_PQ_SCRIPTDONE, 0, 0);
}

bool Program::TakePort() {
  // The line must be told to let go of the port before it is opened here.
  PqSharePort(Line(), shareMessage_, PQ_SHARE_TAKE_PORT);
  return OpenModemPort(TextItem(true, 55).c_str(), window_, 12, port_, modem_);
}

void Program::GiveBackPort() {
  modem_.reset();
  port_.reset();
  if (!quit_) PqSharePort(Line(), shareMessage_, PQ_SHARE_GIVE_BACK_PORT);
}

void Program::TakeCall(bool answer) {
  if (!TakePort()) {
    inCall_ = false;
    // Needed after a failed open too, since the line has already been told to give up the port.
    GiveBackPort();
    HostEvent(hostMode_ ? HEV_WAITING : HEV_NOTLOADED, 0);
    return;
  }
  std::string text = le::GetText(pending_, lineblk::ConnDescriptionAt, lineblk::ConnDescriptionSize);
  if (answer) {
    // A call taken at the ring count is answered here.
    HostEvent(HEV_ANSWERING, 0);
    int r = modem_->AnswerEx(kFlags & ~MCF_WAITREPLY);
    if (r == MCR_OK && !quit_) {
      DWORD wait = DWORD(NumItem(150));
      // A profile value of 0 means the default of 60000 ms.
      r = modem_->WaitForConnect(kFlags, wait ? wait : kDefaultConnectMs, false);
    }
    if (r != MCR_CONNECT) {
      EndCall(true);
      return;
    }
    text = modem_->GetConnectText();
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    le::Put32(pending_, lineblk::ConnTimeAt, uint32_t(PelquinTime()));
    le::SetText(pending_, lineblk::ConnDescriptionAt, lineblk::ConnDescriptionSize, text.c_str());
  }
  // A time already filled in by the line is kept.
  if (le::Get32(pending_, lineblk::ConnTimeAt) == 0) le::Put32(pending_, lineblk::ConnTimeAt, uint32_t(PelquinTime()));
  if (text.empty()) le::SetText(pending_, lineblk::ConnDescriptionAt, lineblk::ConnDescriptionSize, "CONNECT");
  // connection_ is one block reused for each call and freed only in the destructor; its handle
  // travels in lParam.
  if (auto* p = static_cast<uint8_t*>(GlobalLock(connection_))) {
    std::memcpy(p, pending_, kConnectBlockSize);
    GlobalUnlock(connection_);
  }
  // Set before COMMNOTIFY, because OnPortData ignores data while this is false.
  connected_ = true;
  lineText_.clear();
  port_->COMMNOTIFY(1, 0, -1, -1);
  HostEvent(HEV_MODEM, (LPARAM)(uintptr_t)connection_);
  HostEvent(HEV_CALLER, (LPARAM)(uintptr_t)connection_);
}

void Program::EndCall(bool hangUp) {
  const bool wasConnected = connected_;
  // Cleared first so that OnPortData does nothing during the hang-up; wasConnected still decides
  // whether HEV_LOGGEDOFF is sent.
  connected_ = false;
  if (modem_ && hangUp) {
    // The port may not see the carrier of a line it shares: DTR low ends
    // the call whatever the port shows, then the modem's hang-up command.
    if (wasConnected) {
      port_->DTR(0);
      port_->DELAY(500);
      port_->DTR(1);
      port_->DELAY(200);
    }
    modem_->HangUp();
  }
  GiveBackPort();
  // Cleared before the events go out, so the line can hand over a new call in response to them.
  inCall_ = false;
  if (wasConnected) HostEvent(HEV_LOGGEDOFF, 0);
  HostEvent(hostMode_ ? HEV_WAITING : HEV_NOTLOADED, 0);
}

void Program::OnPortData() {
  if (!port_ || !connected_) return;
  char buf[512];
  bool dropped = false;
  const std::string noCarrier = TextItem(false, 118).empty() ? "NO CARRIER" : TextItem(false, 118);
  while (unsigned n = port_->GETBUFFER(buf, sizeof buf)) {
    // What the caller types is not acted on; only the modem's word that the
    // far end has gone matters.
    for (unsigned i = 0; i < n; ++i) {
      if (buf[i] == '\r' || buf[i] == '\n') {
        // lineText_ outlives a single read, so "NO CAR" followed by "RIER" and a line end is still
        // found.
        if (lineText_.find(noCarrier) != std::string::npos) dropped = true;
        lineText_.clear();
      } else if (lineText_.size() < 80) {
        lineText_ += buf[i];
      }
    }
  }
  if (port_) port_->RESETCOMMNOTIFY();
  // Left until the loop is done, because EndCall destroys the port the loop reads from.
  if (dropped) EndCall(true);
}

}  // namespace script
