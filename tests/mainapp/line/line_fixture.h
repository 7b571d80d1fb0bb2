// The line controller in the test process: windows standing in for the fax
// engine, the script program and the terminal, the six status panes on a
// frame, the OutBox scheduler on the test's own log tables, and (for the
// port tests) the modem simulator on a pseudo-terminal.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "deskrail.h"
#include "kxdbf1.h"
#include "linecontroller.h"
#include "modemsim.h"
#include "outbox.h"
#include "setupitems.h"

using setupitems::SetLong;
using setupitems::SetNum;
using setupitems::SetShort;
using setupitems::SetShorts;

// A window of another program, as the line controller sees it: it records
// what it is sent and answers as the test says.
struct FakeProgram {
  struct Request {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::vector<uint8_t> block;      // the global block lParam named, as it was then
    std::vector<std::string> list;   // the "Fax List" entries (fax engine, request 5)
  };
  explicit FakeProgram(const char* title);
  ~FakeProgram();
  FakeProgram(const FakeProgram&) = delete;
  FakeProgram& operator=(const FakeProgram&) = delete;

  std::vector<WPARAM> Codes() const;
  const Request* Find(WPARAM code) const;

  HWND hwnd = nullptr;
  std::vector<Request> got;
  std::map<WPARAM, LRESULT> answers;
  // Requests whose lParam names a global block to record (wParam -> size).
  std::map<WPARAM, size_t> blocks;
};

class LineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Makes the controller and sets it up with the panes and the scheduler.
  void MakeLine();
  // The text of a pane's control.
  std::string Text(int pane, int id) const;
  bool Enabled(int pane, int id) const;

  // A record in the log table; returns its number.
  struct Rec {
    const char* name = "Alice";
    const char* number = "5551234";
    const char* folder = "OutBox";
    int schedule = LOGSCHED_IMMEDIATE;
    uint8_t resolution = 0;
    uint16_t channel = 0;
    uint16_t attempts = 0;
    uint16_t flags = 0;
    uint16_t type = LOGTYPE_OUTFAX;
    std::vector<std::string> documents;  // text documents of its attachment list
    bool listFile = true;                // false: names a list file that is not there
  };
  int32_t Add(const Rec& r);
  LOGRECORDFRAME Get(int32_t number);
  long Count(const char* folder);
  // The record the OutBox finds due, copied into the scheduler.
  bool Due();

  // A global block of bytes given for an engine or script event.
  HGLOBAL Block(const std::vector<uint8_t>& bytes);

  CWinApp app{"Line Test"};
  CFrameWnd* frame = nullptr;
  CDeskrailView* panes[6] = {};
  std::unique_ptr<COutBoxScheduler> scheduler;
  std::unique_ptr<FakeProgram> engine;
  std::unique_ptr<CLineController> line;
  std::vector<HGLOBAL> blocks;
  std::string logPath;
};

// The port tests: the line's port is the simulator's pseudo-terminal.
class LinePortTest : public LineTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  void OpenPort();
  // Sends bytes from the modem and runs messages until cond holds.
  bool WaitFor(const std::function<bool()>& cond, int timeoutMs = 5000);
  void Pump();

  std::unique_ptr<modemsim::ModemSim> sim;
};
