// What the tests of the outside programs share: a program of the build run
// as a child of the test (killed when the test ends), a stand-in for the
// main program's line window "KXVQ-Pelquin Madmin" that records every event
// and port request it gets with a copy of the block it carries, the modem
// strings of a plain command-set modem, and bounded waits that keep this
// program's messages running.
#pragma once

#include "modemsim.h"
#include "setupitems.h"
#include "windows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace progtest {

using setupitems::SetLong;
using setupitems::SetNum;
using setupitems::SetPlainModemStrings;
using setupitems::SetShort;
using setupitems::SetShorts;
// The modem strings and waits every test starts from; the port is `device`.
void SetModemProfile(const std::string& device);

// Pumps this program's messages until pred holds or the time runs out.
bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 20000);

class Child {
 public:
  Child() = default;
  ~Child() { Kill(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // Starts the program of the build folder with these arguments.
  bool Start(const std::string& program, const std::vector<std::string>& args = {});
  // Waits (pumping) until the program ended; its exit code, or -1.
  int WaitExit(int timeoutMs = 20000);
  bool Running();
  void Kill();
  int Pid() const { return pid_; }

 private:
  int pid_ = -1;
  int status_ = -1;
};

struct Recorded {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  std::vector<uint8_t> block;  // the block the handle named, when it was one
};

// The line window stand-in.  Port requests (the registered sharing message)
// answer as the line controller does: 3 gives the port away (2), 4 and 2
// take it back (0), 1 answers 2, 5 answers 2 (no carrier seen here).
class LineWindow {
 public:
  LineWindow();
  ~LineWindow();
  HWND Window() const { return hwnd_; }
  UINT ShareMessage() const { return share_; }
  const std::vector<Recorded>& All() const { return log_; }
  // The events of one message (16024, 16025, 16026, 16027), in order.
  std::vector<int> Events(UINT msg) const;
  // The last record of an event of msg (null when none).
  const Recorded* Last(UINT msg, int event) const;
  bool Has(UINT msg, int event) const { return Last(msg, event) != nullptr; }
  // Position in All() of the first record of msg with wParam, or -1.
  int IndexOf(UINT msg, WPARAM wParam) const;
  std::vector<int> PortRequests() const;
  // Called for every record, after it is logged (a test reacts to events).
  std::function<void(const Recorded&)> onRecord;
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  HWND hwnd_ = nullptr;
  UINT share_ = 0;
  std::vector<Recorded> log_;
};

// A program of the build started against the modem simulator (the port of
// the modem strings) and the line stand-in, and found by its window title.
class ProgramTest : public ::testing::Test {
 protected:
  void StartProgram(const char* program, const char* title);
  // Kills the program, then frees the blocks the test made.
  void TearDown() override;
  // A block holding `bytes`, freed when the test ends.
  HGLOBAL KeepBlock(const std::vector<uint8_t>& bytes);

  std::unique_ptr<modemsim::ModemSim> sim;
  std::unique_ptr<LineWindow> line;
  Child program;
  HWND window = nullptr;
  std::vector<HGLOBAL> blocks;
};

// A fax file of `pages` pages, each a few black rows at its page number, in
// the test's own folder; the pages' coded rows go into *coded when given.
std::string MakeFaxFile(const std::string& name, int pages, std::vector<std::string>* coded = nullptr);

// A hidden list box titled "Fax List" holding these paths.
HWND MakeFaxList(const std::vector<std::string>& paths);

// Global block of `size` bytes filled from `bytes` (the test frees it).
HGLOBAL MakeBlock(const std::vector<uint8_t>& bytes);

}  // namespace progtest
