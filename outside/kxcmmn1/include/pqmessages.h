// The private messages by which the suite's programs talk to one another,
// and what their lParam carries across programs.  Every program that sends
// or receives them calls PqDescribeSuiteMessages() once at start-up.
#pragma once

#include "windows.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#define WM_PQ_MAINCOMMAND 1001    // to the main frame: run a command (wParam)
#define WM_PQ_MAINCLOSED 1225     // to the phone book: the main program closed
#define WM_PQ_SENDFAXEVENT 16024  // fax engine -> line window: a send event
#define WM_PQ_RECVFAXEVENT 16025  // fax engine -> line window: a receive event
#define WM_PQ_XFEREVENT 16026     // script program -> line window: a file-transfer event
#define WM_PQ_HOSTEVENT 16027     // script program -> line window: a host event
#define WM_PQ_MAINNOTIFY 16028    // to the relay or line window: a notification (wParam)
#define WM_PQ_FAXENGINE 16030     // line -> fax engine: a request (wParam)
#define WM_PQ_SCRIPTCMD 16031     // to the script program: a command (wParam)
// A data call handed over (lParam the connection block): the script program
// (WM_PQ_SCRIPTCMD wParam 8 or 1) answers 0 when it takes the call; the
// terminal (wParam 5 or 6) answers non-zero when it takes it.  A call that
// is not taken is hung up by the main program.
#define WM_PQ_TERMCMD 16033       // to the terminal: a command (wParam)
#define WM_PQ_SCRIPTDONE 1357     // script program -> the terminal's view: a script ended
#define WM_PQ_OPENFOLDER 16037    // to the log manager: open a folder (lParam: its name)
#define WM_PQ_DIALNUMBER 16040    // to the main relay window: dial (lParam: the number)
#define WM_PQ_ACTIVATE 16041      // to a relay window: bring the program forward
#ifndef WM_PQ_REFRESHFOLDER
#define WM_PQ_REFRESHFOLDER 16034  // folder library -> the window watching a folder: re-read it (wParam)
#endif

// Requests of the line to the fax engine (wParam of WM_PQ_FAXENGINE).
enum : int {
  FAXREQ_CANCEL = 2, FAXREQ_SHUTDOWN = 3, FAXREQ_SETUP = 4, FAXREQ_SEND = 5, FAXREQ_RECEIVE = 7,
  FAXREQ_BUSY = 9, FAXREQ_DROP = 10, FAXREQ_HANGUP = 13,
};

// Titles of the windows the programs find one another by.
#define PQ_MAIN_RELAY_TITLE "KXVQ-Pelquin Main"
#define PQ_LINE_TITLE "KXVQ-Pelquin Madmin"
#define PQ_FAXENGINE_TITLE "KXVQ-Fax"
#define PQ_SCRIPT_TITLE "KXVQ-Script"
#define PQ_TERMINAL_TITLE "KXVQ-Pelquin Terminal"
#define PQ_LOG_TITLE "KXVQ-Pelquin Log"
#define PQ_PHONEBOOK_TITLE "KXVQ-Phone Book"
#define PQ_SHARE_PORT_MESSAGE "KXVQCOMMShareCommPort"
#define PQ_SHARE_BLOCK_SIZE 40  // the block the port-sharing message points to

// Global-memory handles travel as plain numbers (a block is found by its
// handle in every program of the session); only pointers need describing.
inline void PqDescribeSuiteMessages() {
  // Another program's message is taken only as described: these carry numbers.
  for (UINT msg : {WM_PQ_MAINCOMMAND, WM_PQ_MAINCLOSED, WM_PQ_SENDFAXEVENT, WM_PQ_RECVFAXEVENT, WM_PQ_XFEREVENT,
                   WM_PQ_HOSTEVENT, WM_PQ_MAINNOTIFY, WM_PQ_FAXENGINE, WM_PQ_SCRIPTCMD, WM_PQ_TERMCMD, WM_PQ_SCRIPTDONE,
                   WM_PQ_ACTIVATE, WM_PQ_REFRESHFOLDER})
    PelquinDescribeMessage(msg, PELQUIN_LPARAM_VALUE, 0);
  PelquinDescribeMessage(WM_PQ_OPENFOLDER, PELQUIN_LPARAM_TEXT, 260);
  PelquinDescribeMessage(WM_PQ_DIALNUMBER, PELQUIN_LPARAM_TEXT, 300);
  // Terminal request 3: a text to send to the connection.
  PelquinDescribeMessageParam(WM_PQ_TERMCMD, 3, PELQUIN_LPARAM_TEXT, 260);
  // Receive event 50: the folder the fax was filed in.
  PelquinDescribeMessageParam(WM_PQ_RECVFAXEVENT, 50, PELQUIN_LPARAM_TEXT, 260);
  // The port-sharing message points to a 40-byte block.
  PelquinDescribeMessage(RegisterWindowMessage(PQ_SHARE_PORT_MESSAGE), PELQUIN_LPARAM_BLOCK, PQ_SHARE_BLOCK_SIZE);
}

// The hidden window by which a suite program is found (by its title) and
// spoken to, made after the suite's messages are described; *shareMessage
// gets the port-sharing message.
inline HWND PqCreateProgramWindow(const char* className, WNDPROC proc, const char* title, UINT* shareMessage) {
  PqDescribeSuiteMessages();
  *shareMessage = RegisterWindowMessage(PQ_SHARE_PORT_MESSAGE);
  WNDCLASS wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = className;
  RegisterClass(&wc);
  return CreateWindow(className, title, WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

// A program borrowing the line's port asks for it (3) and gives it back (4)
// by the sharing message with an empty block; no line, nothing is sent.
enum { PQ_SHARE_TAKE_PORT = 3, PQ_SHARE_GIVE_BACK_PORT = 4 };
inline void PqSharePort(HWND line, UINT shareMessage, WPARAM request) {
  BYTE block[PQ_SHARE_BLOCK_SIZE] = {};
  if (line) SendMessage(line, shareMessage, request, (LPARAM)block);
}

// Copies the first `size` bytes of a block another program handed over by
// its handle; false when the handle is no block of at least that size.
inline bool PqCopyBlock(LPARAM handle, void* to, size_t size) {
  HGLOBAL h = (HGLOBAL)(uintptr_t)handle;
  if (!h || GlobalSize(h) < size) return false;
  const void* p = GlobalLock(h);
  if (!p) return false;
  std::memcpy(to, p, size);
  GlobalUnlock(h);
  return true;
}
