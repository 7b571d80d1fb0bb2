// Every message number, with random parameters, from a program that speaks
// the session's frames directly (as a faulty or hostile one would), to every
// window of a running kxmain, kxlog, pqterm and the viewer and cover-page
// designer (and of the programs they started): each stays up and answers
// every request.
#include "pqmessages.h"
#include "programs_fixture.h"
#include "testenv.h"
#include "user/wire.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace wire = pelquin::user::wire;

namespace {

// The session's windows of other programs: handle -> owner.
std::map<uint32_t, int> ForeignWindows() {
  std::map<uint32_t, int> found;
  for (const PelquinSessionHandle& h : PelquinSessionHandles('W'))
    if (h.owner != getpid()) found[h.handle] = h.owner;
  return found;
}

// The program's name and whether it still runs, or how it ended: an ended
// child answers kill(pid, 0) until it is waited for, so it is asked here
// without being reaped.
std::string ProgramState(int pid) {
  std::string name;
  std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), name);
  siginfo_t info{};
  if (waitid(P_PID, (id_t)pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
    return name + (info.si_code == CLD_EXITED ? " ended with exit code " : " ended by signal ") +
           std::to_string(info.si_status);
  return name + (kill(pid, 0) == 0 ? " still running" : " ended");
}

// One connection to a program, with requests sent in batches and every
// reply awaited.
class Link {
 public:
  explicit Link(int pid) : pid_(pid) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = std::string(PelquinSessionDir()) + "/sock/" + std::to_string(pid);
    snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    if (connect(fd_, (sockaddr*)&addr, sizeof addr) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~Link() {
    if (fd_ >= 0) close(fd_);
  }
  bool Open() const { return fd_ >= 0; }
  // Sends the frames; true when every request among them was answered.
  bool Exchange(std::vector<wire::Frame>& frames, std::string* why) {
    std::string out;
    std::set<uint32_t> waiting;
    for (auto& f : frames) {
      f.seq = seq_++;
      f.pid = (uint32_t)getpid();
      if (f.type == wire::kSend) waiting.insert(f.seq);
      out += wire::Encode(f);
    }
    size_t done = 0;
    while (done < out.size() || !waiting.empty()) {
      pollfd p = {fd_, short(POLLIN | (done < out.size() ? POLLOUT : 0)), 0};
      if (poll(&p, 1, 60000) <= 0) return *why = "no answer within a minute", false;
      if ((p.revents & POLLOUT) && done < out.size()) {
        ssize_t n = send(fd_, out.data() + done, out.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN) return *why = "the program hung up", false;
        if (n > 0) done += (size_t)n;
      }
      if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
        char buf[65536];
        ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN)) return *why = "the program hung up", false;
        if (n > 0) in_.append(buf, (size_t)n);
        wire::Frame r;
        wire::Parse parse;
        while ((parse = wire::Decode(in_, &r, 1 << 21)) == wire::Parse::kFrame)
          if (r.type == wire::kReply) waiting.erase(r.seq);
        if (parse == wire::Parse::kBad) return *why = "a bad reply", false;
      }
    }
    return true;
  }

 private:
  int pid_;
  int fd_ = -1;
  uint32_t seq_ = 1;
  std::string in_;
};

// Messages that ask a program to act (close, quit, run a command, press
// keys, click): they do what they say, which is not what this test is about.
bool Acts(uint32_t msg) {
  switch (msg) {
    case WM_CLOSE: case WM_QUIT: case WM_COMMAND: case WM_SYSCOMMAND: case WM_QUERYENDSESSION: case WM_ENDSESSION:
    case BM_CLICK: case WM_PQ_MAINCOMMAND: case WM_PQ_MAINNOTIFY: case WM_PQ_FAXENGINE: case WM_PQ_SCRIPTCMD:
    case WM_PQ_TERMCMD: case WM_PQ_ACTIVATE: case WM_PQ_DIALNUMBER:
      return true;
  }
  return msg >= WM_KEYFIRST && msg <= WM_KEYLAST;
}

// A request with random parameters: mostly plain numbers, now and then a
// kind of data with random bytes, ended or not.
wire::Frame RandomRequest(std::mt19937_64& rng, uint32_t hwnd, uint32_t msg) {
  wire::Frame f;
  f.type = wire::kSend;
  f.hwnd = hwnd;
  f.msg = msg;
  uint64_t pick = rng();
  f.wParam = (pick & 1) ? rng() : rng() % 0x10000;
  f.lParam = (pick & 2) ? (int64_t)rng() : (int64_t)(rng() % 0x10000);
  if ((pick & 0x1C) == 0) {
    f.kind = (uint8_t)(1 + rng() % wire::kListTextOut);
    f.data.resize(rng() % 80);
    for (auto& c : f.data) c = (char)rng();
    if (!f.data.empty() && (pick & 0x20)) f.data.back() = 0;
  }
  return f;
}

TEST(MessageSweep, EveryMessageToEveryWindowOfTheSuitesProgramsIsAnswered) {
  PelquinEnsureFolders();
  progtest::SetNum(0, 0);  // not the first run: no wizard
  progtest::Child main, log, term;
  ASSERT_TRUE(main.Start("kxmain"));
  ASSERT_TRUE(progtest::WaitFor([] { return FindWindow(nullptr, PQ_MAIN_RELAY_TITLE) != nullptr; }));
  ASSERT_TRUE(log.Start("kxlog"));
  ASSERT_TRUE(progtest::WaitFor([] { return FindWindow(nullptr, PQ_LOG_TITLE) != nullptr; }));
  ASSERT_TRUE(term.Start("pqterm"));
  ASSERT_TRUE(progtest::WaitFor([] { return FindWindow(nullptr, PQ_TERMINAL_TITLE) != nullptr; }));
  // The viewer and the cover-page designer, as the main program and the log
  // manager start them.
  progtest::Child viewer, designer;
  ASSERT_TRUE(viewer.Start("kxview"));
  ASSERT_TRUE(designer.Start("kxview", {"COVERPAGE"}));
  for (progtest::Child* c : {&viewer, &designer}) {
    const int pid = c->Pid();
    ASSERT_TRUE(progtest::WaitFor([pid] {
      for (const auto& w : ForeignWindows())
        if (w.second == pid) return true;
      return false;
    }));
  }
  // The windows of the programs started here: a program a test before
  // ended may still have titles in the session for a moment.
  std::map<uint32_t, int> windows = ForeignWindows();
  const std::set<int> started = {main.Pid(), log.Pid(), term.Pid(), viewer.Pid(), designer.Pid()};
  std::erase_if(windows, [&](const auto& w) { return !started.count(w.second); });
  ASSERT_GT(windows.size(), 3u);
  const HWND relay = FindWindow(nullptr, PQ_MAIN_RELAY_TITLE);
  std::set<int> programs;
  for (auto& [h, pid] : windows) programs.insert(pid);
  std::map<int, std::unique_ptr<Link>> links;
  for (int pid : programs) {
    links[pid] = std::make_unique<Link>(pid);
    ASSERT_TRUE(links[pid]->Open()) << pid;
  }
  // The suite's private messages, and the registered ones the programs share.
  std::vector<uint32_t> high = {WM_PQ_MAINCLOSED, WM_PQ_SENDFAXEVENT, WM_PQ_RECVFAXEVENT, WM_PQ_XFEREVENT,
                                WM_PQ_HOSTEVENT, WM_PQ_OPENFOLDER, WM_PQ_REFRESHFOLDER};
  for (uint32_t m = 0xC000; m < 0xC040; ++m) high.push_back(m);
  std::mt19937_64 rng(15);
  size_t sent = 0;
  for (auto& [h, pid] : windows) {
    std::vector<wire::Frame> batch;
    auto flush = [&] {
      std::string why;
      ASSERT_TRUE(links[pid]->Exchange(batch, &why))
          << why << " (window " << h << ", program " << pid << ", " << ProgramState(pid)
          << ", batch up to message " << (batch.empty() ? 0 : batch.back().msg) << ")";
      sent += batch.size();
      batch.clear();
    };
    for (uint32_t msg = 0; msg <= 0x7FFF; ++msg) {
      if (Acts(msg)) continue;
      batch.push_back(RandomRequest(rng, h, msg));
      if (batch.size() == 512) flush();
      if (HasFatalFailure()) return;
    }
    for (uint32_t msg : high) batch.push_back(RandomRequest(rng, h, msg));
    flush();
    if (HasFatalFailure()) return;
  }
  for (int pid : programs) EXPECT_EQ(0, kill(pid, 0)) << "program " << pid << " ended";
  EXPECT_TRUE(main.Running());
  EXPECT_TRUE(log.Running());
  EXPECT_TRUE(term.Running());
  EXPECT_TRUE(viewer.Running());
  EXPECT_TRUE(designer.Running());
  // A normal request on a new connection is still answered at once.
  Link fresh(PelquinWindowProcess(relay));
  std::vector<wire::Frame> hello(1);
  hello[0].type = wire::kSend;
  hello[0].hwnd = HandleValue(relay);
  hello[0].msg = WM_GETTEXTLENGTH;
  std::string why;
  EXPECT_TRUE(fresh.Exchange(hello, &why)) << why;
  std::printf("%zu requests to %zu windows of %zu programs\n", sent, windows.size(), programs.size());
}

}  // namespace
