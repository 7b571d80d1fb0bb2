// The script program: a hidden window titled "KXVQ-Script" that runs host
// mode for the main program's line and takes the data calls the line hands
// over (WM_PQ_SCRIPTCMD).  Host mode here is the least the line relies on:
// it answers a handed-over call, reports the modem connection and the
// caller, notices the far end hanging up, hangs up on command and gives the
// serial port back.  Host scripts are not interpreted; their path is kept.
// For the terminal (which says so with 18) it runs scripts (scriptrun.h):
// their texts go to the terminal's view (13 names it), 6 answers whether
// one runs, and the view is told (1357) when one ends.
#pragma once

#include "pqblocks.h"
#include "scriptrun.h"
#include "windows.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GFSERIAL;
class CModemCallHandler;

namespace script {

// Commands (wParam of WM_PQ_SCRIPTCMD).
enum : int {
  CMD_ENGINECALL = 1, CMD_CANCELXFER = 3, CMD_STOP = 4, CMD_RUNSCRIPT = 5, CMD_STARTHOST = 7, CMD_RINGCALL = 8,
  CMD_HANGUP = 9, CMD_CHAT = 10, CMD_RESETHOST = 14, CMD_HOSTMODE = 16, CMD_EVENTWINDOW = 17,
  // From the terminal.
  CMD_SCRIPTRUNNING = 6, CMD_VIEWWINDOW = 13, CMD_TYPED = 15, CMD_TERMINAL = 18,
};


// Host events (wParam of WM_PQ_HOSTEVENT) the program reports.
enum : int {
  HEV_NOTLOADED = 1, HEV_ANSWERING = 6, HEV_MODEM = 11, HEV_CALLER = 12, HEV_LOADFAILED = 18, HEV_LOADED = 19,
  HEV_LOGGEDOFF = 22, HEV_WAITING = 29,
};

// The connection block and the host script's path block: pqblocks.h.

class Program {
 public:
  Program();
  ~Program();
  bool Create();
  HWND Window() const { return window_; }
  LRESULT Command(WPARAM command, LPARAM lParam);
  bool HostMode() const { return hostMode_; }
  bool Connected() const { return connected_; }
  bool ScriptRunning() const { return running_; }
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  void TakeCall(bool answer);
  void EndCall(bool hangUp);
  void OnPortData();
  bool TakePort();
  void GiveBackPort();
  HWND Line();
  void HostEvent(int event, LPARAM lParam);
  // The terminal's scripts: started from a path block, run a statement at
  // a time, ended by their last statement or by a stop.
  bool StartScript(LPARAM pathBlock);
  void StepScript();
  void EndScript();

  HWND window_ = nullptr;
  HWND line_ = nullptr;
  UINT shareMessage_ = 0;
  bool hostMode_ = false;
  bool connected_ = false;
  bool inCall_ = false;
  bool quit_ = false;
  std::string hostScript_;
  std::string lineText_;
  uint8_t pending_[kConnectBlockSize] = {};
  std::unique_ptr<GFSERIAL> port_;
  std::unique_ptr<CModemCallHandler> modem_;
  HGLOBAL connection_ = nullptr;
  bool terminal_ = false;
  HWND view_ = nullptr;
  std::vector<Statement> script_;
  size_t next_ = 0;
  bool running_ = false;
};

}  // namespace script
