/*
 * Runs a program as a child process against a simulated modem, while a window in the test process
 * records the messages the program sends. ProgramTest::StartProgram sets up the modem, the profile
 * and the window before it starts the child. After that, tests wait through WaitFor, which pumps
 * messages so that the window can receive them, and then look through the window's log. Further
 * helpers build the fax files, list boxes and global memory blocks that tests hand over.
 */
#include "programs_fixture.h"

#include "kxxfer1.h"
#include "pqmessages.h"
#include "testenv.h"
#include "winpump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace progtest {

// The plain strings go in first, so the values set below win over any they share.
void SetModemProfile(const std::string& device) {
  SetPlainModemStrings();
  SetShort(107, "Fax");
  SetNum(150, 10000);
  SetNum(155, 40);
  SetNum(156, 0);
  SetNum(137, 0);
  SetNum(2, 0);
  SetLong(55, device.c_str());
  SetLong(58, "");
  SetLong(22, "");
}

// Messages are pumped before each try, since pred often depends on what they bring. pred is tried
// at least once, even with a timeout of 0, and may run many times, so it must bear repeating.
bool WaitFor(const std::function<bool()>& pred, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    testenv::PumpMessages();
    if (pred()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// True means only that the fork worked; a program that cannot be executed shows up later as exit
// code 127.
bool Child::Start(const std::string& program, const std::vector<std::string>& args) {
  const std::string path = testenv::BinDir() + "/" + program;
  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    // _exit keeps the child from running the test process's exit handlers and flushing its copied
    // output buffers.
    _exit(127);
  }
  status_ = -1;
  return true;
}

// waitpid hands over an exit status once, so it is kept in status_ and pid_ is cleared; later
// calls then return false at once.
bool Child::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  const pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == pid_) {
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
    return false;
  }
  return true;
}

// -1 stands for a timeout and also for a child ended by a signal.
int Child::WaitExit(int timeoutMs) {
  if (!WaitFor([&] { return !Running(); }, timeoutMs)) return -1;
  return status_;
}

// Waits for the killed child so that no zombie stays behind. Clearing pid_ makes a second call
// harmless, as the number may by then belong to another process.
void Child::Kill() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

namespace {
// The window procedure gets no object pointer and finds its object here, so only one LineWindow
// can be in use at a time.
LineWindow* g_line = nullptr;

// Events whose lParam is a block handle of the sender's.
bool CarriesBlock(UINT msg, WPARAM w) {
  if (msg == WM_PQ_SENDFAXEVENT) return w == 12 || w == 25 || w == 26 || w == 32 || w == 49;
  if (msg == WM_PQ_RECVFAXEVENT) return w == 7 || w == 12 || w == 26 || w == 32;
  if (msg == WM_PQ_HOSTEVENT) return w == 11 || w == 12;
  if (msg == WM_PQ_XFEREVENT) return w == 25 || w == 26 || w == 28;
  return false;
}
}  // namespace

LineWindow::LineWindow() {
  g_line = this;
  hwnd_ = PqCreateProgramWindow("ProgTestLine", Proc, PQ_LINE_TITLE, &share_);
}

LineWindow::~LineWindow() {
  if (hwnd_) DestroyWindow(hwnd_);
  g_line = nullptr;
}

LRESULT CALLBACK LineWindow::Proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  LineWindow* self = g_line;
  // Messages that arrive while the window is still being created come before hwnd_ is set and get
  // the default handling.
  if (!self || hwnd != self->hwnd_) return DefWindowProc(hwnd, msg, w, l);
  const bool ours = msg == WM_PQ_SENDFAXEVENT || msg == WM_PQ_RECVFAXEVENT || msg == WM_PQ_HOSTEVENT ||
                    msg == WM_PQ_XFEREVENT || msg == self->share_;
  if (!ours) return DefWindowProc(hwnd, msg, w, l);
  Recorded r{msg, w, l, {}};
  if (CarriesBlock(msg, w)) {
    // The bytes are copied now because the handle stays with the sender, who may free it later. If
    // the lock fails, the record keeps an empty block.
    HGLOBAL h = (HGLOBAL)(uintptr_t)l;
    const DWORD size = GlobalSize(h);
    if (const auto* p = static_cast<const uint8_t*>(GlobalLock(h))) {
      r.block.assign(p, p + size);
      GlobalUnlock(h);
    }
  }
  self->log_.push_back(r);
  // Called after the record is stored, so a callback that searches the log finds the new entry
  // too.
  if (self->onRecord) self->onRecord(self->log_.back());
  if (msg == self->share_) return (w == 1 || w == 3 || w == 5) ? 2 : 0;
  return 0;
}

std::vector<int> LineWindow::Events(UINT msg) const {
  std::vector<int> out;
  for (const auto& r : log_)
    if (r.msg == msg) out.push_back(int(r.wParam));
  return out;
}

// Searches from the newest entry back. The result points into the log itself and is not a copy.
const Recorded* LineWindow::Last(UINT msg, int event) const {
  for (auto it = log_.rbegin(); it != log_.rend(); ++it)
    if (it->msg == msg && int(it->wParam) == event) return &*it;
  return nullptr;
}

// Finds the oldest match, so comparing two results shows which message came first.
int LineWindow::IndexOf(UINT msg, WPARAM wParam) const {
  for (size_t i = 0; i < log_.size(); ++i)
    if (log_[i].msg == msg && log_[i].wParam == wParam) return int(i);
  return -1;
}

std::vector<int> LineWindow::PortRequests() const { return Events(share_); }

void ProgramTest::StartProgram(const char* name, const char* title) {
  sim = std::make_unique<modemsim::ModemSim>();
  SetModemProfile(sim->SlavePath());
  line = std::make_unique<LineWindow>();
  // The modem's answer is set up before the program starts, so that it is ready when the command
  // arrives.
  sim->Expect("ATH0", {modemsim::Result("OK")});
  ASSERT_TRUE(program.Start(name));
  ASSERT_TRUE(WaitFor([&] { return (window = FindWindow(nullptr, title)) != nullptr; }));
}

// The program is stopped first, so it cannot still be using a block when that is freed.
void ProgramTest::TearDown() {
  program.Kill();
  for (HGLOBAL h : blocks) GlobalFree(h);
}

HGLOBAL ProgramTest::KeepBlock(const std::vector<uint8_t>& bytes) {
  blocks.push_back(MakeBlock(bytes));
  return blocks.back();
}

std::string MakeFaxFile(const std::string& name, int pages, std::vector<std::string>* coded) {
  std::vector<xfer::BitPage> bitmaps;
  for (int i = 0; i < pages; ++i) {
    xfer::BitPage page;
    page.Resize(xfer::kPageWidth, 20);
    // Gives every page its own bar: page 0 has 50 dots in row 5, page 1 has 100 in row 6. With 20
    // rows there is room for 15 pages.
    for (int x = 100; x < 100 + 50 * (i + 1); ++x) page.SetBlack(x, 5 + i);
    bitmaps.push_back(page);
    if (coded) {
      const auto data = xfer::EncodePage(page);
      coded->emplace_back(data.begin(), data.end());
    }
  }
  const std::string path = testenv::MakeTempDir("docs") + "/" + name;
  EXPECT_TRUE(xfer::WriteFaxFile(path, bitmaps, false));
  return path;
}

HWND MakeFaxList(const std::vector<std::string>& paths) {
  HWND list = CreateWindow("LISTBOX", "Fax List", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  for (const auto& p : paths) SendMessage(list, LB_ADDSTRING, 0, (LPARAM)p.c_str());
  return list;
}

// The caller owns the handle; KeepBlock leaves it to TearDown instead. Moveable memory has no
// fixed address, so it is locked for the copy.
HGLOBAL MakeBlock(const std::vector<uint8_t>& bytes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DWORD(bytes.size()));
  if (auto* p = static_cast<uint8_t*>(GlobalLock(h))) {
    std::memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(h);
  }
  return h;
}

}  // namespace progtest
