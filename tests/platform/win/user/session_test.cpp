// Two programs of one session: finding windows by title, sending text and
// global blocks, posting in order, calling each other at once, a killed
// program, and input that is refused.
#include "peer_protocol.h"
#include "user_test_util.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testenv.h"

#include <QCoreApplication>

using namespace usertest;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The peer program, run while this program keeps answering its messages.
class Peer {
 public:
  explicit Peer(std::vector<std::string> args) {
    args.insert(args.begin(), testenv::BinDir() + "/user_peer");
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(fds[1]);
    fd_ = fds[0];
    fcntl(fd_, F_SETFL, O_NONBLOCK);
  }
  ~Peer() {
    if (pid_ > 0 && !done_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }
  // Pumps this program's messages until the peer wrote a line (or ended).
  std::string ReadLine() {
    return ReadLineWhile([] { Pump(); });
  }
  // Runs step (instead of pumping) until the peer wrote a line.
  std::string ReadLineWhile(const std::function<void()>& step) {
    for (;;) {
      auto nl = out_.find('\n', taken_);
      if (nl != std::string::npos) {
        std::string line = out_.substr(taken_, nl - taken_);
        taken_ = nl + 1;
        return line;
      }
      if (eof_) return {};
      step();
      Read();
    }
  }
  // Pumps until the peer ends; its exit code.
  int Wait() {
    while (!eof_) Step();
    int status = 0;
    waitpid(pid_, &status, 0);
    done_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void Kill() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    done_ = true;
  }
  pid_t Pid() const { return pid_; }
  int Fd() const { return fd_; }
  // Stops the peer (it takes nothing until Continue) and waits until it is.
  void Stop() {
    kill(pid_, SIGSTOP);
    AwaitStop();
  }
  void Continue() { kill(pid_, SIGCONT); }
  // Waits (without pumping) until the peer is stopped; false when it ended.
  bool AwaitStop() {
    int status = 0;
    if (waitpid(pid_, &status, WUNTRACED) == pid_ && WIFSTOPPED(status)) return true;
    done_ = true;  // reaped
    return false;
  }
  // The status once the peer ended, if it ends within a generous bound
  // (without pumping); -1 when it is still running.
  int EndedStatus() {
    for (int i = 0; i < 2000; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        done_ = true;
        return status;
      }
      usleep(5000);
    }
    return -1;
  }
  std::map<std::string, std::string> Values() {
    std::map<std::string, std::string> v;
    std::istringstream in(out_);
    std::string line;
    while (std::getline(in, line)) {
      auto eq = line.find('=');
      if (eq != std::string::npos) v[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return v;
  }

 private:
  void Step() {
    Pump();
    Read();
  }
  void Read() {
    pollfd p = {fd_, POLLIN, 0};
    poll(&p, 1, 5);  // a short wait for output; messages are pumped between
    char buf[4096];
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n > 0) out_.append(buf, (size_t)n);
    else if (n == 0) eof_ = true;
  }
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string out_;
  size_t taken_ = 0;
  bool eof_ = false;
  bool done_ = false;
};

class SessionTest : public WindowTest {
 protected:
  // The base set-up comes first, and a_ is the window that peers look for by title. A failed
  // ASSERT here keeps the test body from running with a null window.
  void SetUp() override {
    WindowTest::SetUp();
    peer::Describe();
    a_ = Top(peer::kTitleA);
    ASSERT_TRUE(a_);
  }
  HWND a_ = nullptr;
};

TEST_F(SessionTest, PeerFindsTheWindowAndSendsTextAndAGlobalBlock) {
  // The handlers capture nothing, so they write to statics. Those outlive a single run of the test
  // and are therefore cleared first.
  static std::string text, block;
  static DWORD blockSize;
  text.clear();
  block.clear();
  Handlers()[peer::kText] = [](HWND, WPARAM, LPARAM l, bool*) -> LRESULT {
    text = (const char*)l;
    return 42;
  };
  // lParam holds a memory handle that must be locked to reach the bytes. The block may be larger
  // than its text, so strnlen stops at the end of the string or of the block. "block from B" gives
  // the reply 12.
  Handlers()[peer::kGlobal] = [](HWND, WPARAM, LPARAM l, bool*) -> LRESULT {
    HGLOBAL g = (HGLOBAL)l;
    blockSize = GlobalSize(g);
    const char* p = (const char*)GlobalLock(g);
    if (!p) return -1;
    block.assign(p, strnlen(p, blockSize));
    GlobalUnlock(g);
    return (LRESULT)block.size();
  };
  Handlers()[peer::kBlock] = [](HWND, WPARAM, LPARAM l, bool*) -> LRESULT {
    const unsigned char* b = (const unsigned char*)l;
    LRESULT sum = 0;
    for (DWORD i = 0; i < peer::kBlockSize; ++i) sum += b[i];
    return sum;
  };
  static std::string mixed;
  // wParam decides how lParam is read: as text for kMixedText, otherwise as a plain number, which
  // goes back unchanged as 1234.
  Handlers()[peer::kMixed] = [](HWND, WPARAM w, LPARAM l, bool*) -> LRESULT {
    if (w != peer::kMixedText) return l;
    mixed = (const char*)l;
    return 1;
  };
  static BOOL inSend;
  static LRESULT late;
  Handlers()[peer::kReply] = [](HWND, WPARAM, LPARAM, bool*) -> LRESULT {
    inSend = InSendMessage();
    ReplyMessage(77);  // the sender goes on with this; what follows is not sent
    late = 1;
    return 1;
  };
  EXPECT_FALSE(InSendMessage());
  Peer b({"send"});
  ASSERT_EQ(b.Wait(), 0);
  // Wait() stops pumping when the output closes, so a message posted just before that may still be
  // queued. The count of kToQueue below needs it delivered.
  Pump();
  auto v = b.Values();
  EXPECT_EQ(v["reply"], "77");
  EXPECT_EQ(v["longtext"], "0");
  char title[32];
  GetWindowText(a_, title, sizeof title);
  EXPECT_STREQ(title, peer::kTitleA);
  EXPECT_TRUE(inSend);
  EXPECT_EQ(late, 1);
  EXPECT_EQ(v["toqueue"], "1");
  EXPECT_EQ(Count(nullptr, peer::kToQueue), 1);
  EXPECT_EQ(v["own"], "0");
  EXPECT_EQ(v["text"], "42");
  EXPECT_EQ(text, "hello from B");
  EXPECT_EQ(v["global"], "12");
  EXPECT_EQ(block, "block from B");
  EXPECT_GE(blockSize, 64u);
  // 136, the sum of the bytes 1 to 16.
  EXPECT_EQ(v["block"], std::to_string(16 * 17 / 2));
  EXPECT_EQ(v["title"], std::string(peer::kTitleA) + " len=14");
  EXPECT_EQ(v["small"], "Pel len=3");  // cut to the buffer and ended inside it
  EXPECT_EQ(v["length"], "14");
  EXPECT_EQ(v["registered"], std::to_string(RegisterWindowMessage("pelquinpeershared")));
  EXPECT_EQ(v["badglobal"], "0");
  EXPECT_EQ(v["mixedvalue"], "1234");
  EXPECT_EQ(v["mixedtext"], "1");
  EXPECT_EQ(mixed, "InBox");
}

TEST_F(SessionTest, PostedMessagesArriveInOrder) {
  static std::vector<WPARAM> seq;
  static std::vector<std::string> texts;
  static bool ended;
  seq.clear();
  texts.clear();
  ended = false;
  Handlers()[peer::kSeq] = [](HWND, WPARAM w, LPARAM, bool*) -> LRESULT {
    seq.push_back(w);
    return 0;
  };
  Handlers()[peer::kText] = [](HWND, WPARAM w, LPARAM l, bool*) -> LRESULT {
    texts.push_back(std::to_string(w) + ":" + (const char*)l);
    return 0;
  };
  Handlers()[peer::kSeqEnd] = [](HWND, WPARAM, LPARAM, bool*) -> LRESULT {
    ended = true;
    return 0;
  };
  Peer b({"post", "300"});
  ASSERT_EQ(b.Wait(), 0);
  // The peer may exit before its posts have been dispatched. Messages handled during Wait() may
  // already have set ended, so the loop tests it before GetMessage, which would otherwise block on
  // an empty queue.
  MSG m;
  while (!ended && GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
  ASSERT_EQ(seq.size(), 300u);
  for (size_t i = 0; i < seq.size(); ++i) ASSERT_EQ(seq[i], i);
  EXPECT_EQ(texts, (std::vector<std::string>{"0:post 0", "50:post 50", "100:post 100", "150:post 150",
                                             "200:post 200", "250:post 250"}));
}

TEST_F(SessionTest, CalledBackWhileWaiting) {
  // B is still waiting for the reply to kNested when this handler sends to it, so B has to serve
  // kCallBack inside its own send. B's answer 7 plus 1 gives the 8 checked below.
  Handlers()[peer::kNested] = [](HWND, WPARAM, LPARAM, bool*) -> LRESULT {
    HWND b = FindWindow(nullptr, peer::kTitleB);
    if (!b) return -1;
    return SendMessage(b, peer::kCallBack, 0, 0) + 1;  // B answers while it waits for us
  };
  Peer b({"nested"});
  ASSERT_EQ(b.Wait(), 0);
  EXPECT_EQ(b.Values()["nested"], "8");
}

TEST_F(SessionTest, TwoProgramsSendingToEachOtherAtOnceBothComplete) {
  static int crossed;
  crossed = 0;
  Handlers()[peer::kCross] = [](HWND, WPARAM w, LPARAM, bool*) -> LRESULT {
    ++crossed;
    return 2000 + (LRESULT)w;
  };
  Peer b({"cross"});
  // B's window must exist before it is looked up, and this line is the sign that it does.
  ASSERT_EQ(b.ReadLine(), "ready");
  HWND bw = FindWindow("PelquinPeer", peer::kTitleB);
  ASSERT_TRUE(bw);
  EXPECT_FALSE(PelquinIsOwnWindow(bw));
  EXPECT_NE(GetWindowTask(bw), GetCurrentTask());
  EXPECT_EQ(GetWindowTask(a_), GetCurrentTask());
  // B waits for this file, then sends without reading what we send it.
  testenv::WriteFile(std::string(PelquinSessionDir()) + "/go", "");
  // While this call waits for 1009, B's own kCross with wParam 5 has to be answered here with 2000
  // + 5. If a waiting sender did not serve incoming messages, both sides would hang.
  EXPECT_EQ(SendMessage(bw, peer::kCross, 9, 0), 1009);
  ASSERT_EQ(b.Wait(), 0);
  auto v = b.Values();
  EXPECT_EQ(v["cross"], "2005");
  EXPECT_EQ(v["answered"], "1");
  EXPECT_EQ(crossed, 1);
}

TEST_F(SessionTest, AKilledProgramLeavesNoWindowToFind) {
  Peer b({"doomed"});
  ASSERT_EQ(b.ReadLine(), "ready");
  HWND d = FindWindow(nullptr, "Pelquin Peer Doomed");
  ASSERT_TRUE(d);
  EXPECT_TRUE(IsWindow(d));
  EXPECT_EQ(FindWindow("pelquinpeer", nullptr), d);  // class names ignore case
  EXPECT_EQ(FindWindow("OtherClass", "Pelquin Peer Doomed"), nullptr);
  // The peer cannot destroy its window on the way out, so the lookups below have to notice by
  // themselves that its program has ended.
  b.Kill();
  EXPECT_EQ(FindWindow(nullptr, "Pelquin Peer Doomed"), nullptr);
  EXPECT_FALSE(IsWindow(d));
  EXPECT_EQ(SendMessage(d, WM_GETTEXTLENGTH, 0, 0), 0);
  EXPECT_FALSE(PostMessage(d, WM_NULL, 0, 0));
}

TEST_F(SessionTest, OwnWindowsComeFirstAndFollowTheirTitles) {
  EXPECT_EQ(FindWindow(nullptr, peer::kTitleA), a_);
  EXPECT_EQ(FindWindow(kClass, nullptr), a_);
  SetWindowText(a_, "Renamed");
  EXPECT_EQ(FindWindow(nullptr, peer::kTitleA), nullptr);
  EXPECT_EQ(FindWindow(nullptr, "Renamed"), a_);
  // Another program finds the new title; the entry goes with the window.
  std::string list = std::string(PelquinSessionDir()) + "/windows/" + std::to_string(getpid());
  const std::string entry = "window " + std::to_string(HandleValue(a_)) + "\nclass " + kClass + "\ntitle Renamed\n";
  EXPECT_NE(testenv::ReadFile(list).find(entry), std::string::npos);
  DestroyWindow(a_);
  EXPECT_EQ(testenv::ReadFile(list).find("window " + std::to_string(HandleValue(a_)) + "\n"), std::string::npos);
  EXPECT_EQ(FindWindow(nullptr, "Renamed"), nullptr);
}

TEST_F(SessionTest, BadInputFromAnotherProgramIsRefused) {
  static int texts, blocks, globals;
  static std::vector<std::string> seen;
  texts = blocks = globals = 0;
  seen.clear();
  Handlers()[peer::kText] = [](HWND, WPARAM, LPARAM l, bool*) -> LRESULT {
    ++texts;
    seen.push_back((const char*)l);
    return 42;
  };
  Handlers()[peer::kBlock] = [](HWND, WPARAM, LPARAM, bool*) -> LRESULT { return ++blocks; };
  Handlers()[peer::kGlobal] = [](HWND, WPARAM, LPARAM, bool*) -> LRESULT { return ++globals; };
  Peer b({"raw"});
  ASSERT_EQ(b.Wait(), 0);
  auto v = b.Values();
  // 0 can only come from the refusal, as the handlers above answer 42 or a count that starts at 1.
  // The zero counts at the end confirm that the block and global handlers did not run.
  for (const char* refused : {"text-without-end", "block-too-large", "block-too-small", "global-no-block",
                              "pointer-as-value", "kind-mismatch", "no-such-window", "pointer-message",
                              "minmax-message"})
    EXPECT_EQ(v[refused], "reply 0") << refused;
  EXPECT_EQ(v["text-ok"], "reply 42");
  EXPECT_EQ(v["gettext"], "reply 4 0");  // "Pel" and its end, no more
  EXPECT_EQ(v["gettext-huge"], "reply 14 15");  // the whole title, the program still there
  EXPECT_EQ(v["garbage"], "closed");
  EXPECT_EQ(v["oversize"], "closed");
  EXPECT_EQ(v["length-disagrees"], "closed");
  // A valid text sent after the closed connections is still answered.
  EXPECT_EQ(v["after"], "reply 42");
  EXPECT_EQ(seen, (std::vector<std::string>{"ok", "again"}));
  EXPECT_EQ(blocks, 0);
  EXPECT_EQ(globals, 0);
}

// A list box of our own making: the list-box messages, strings kept in order.
std::vector<std::string> g_items;
// LB_GETTEXT carries no buffer size, so the caller must provide room for the text and its end, 13
// bytes for "second entry". An index past the end answers -1 for both the text and its length.
LRESULT CALLBACK ListProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case LB_ADDSTRING: g_items.push_back((const char*)l); return (LRESULT)g_items.size() - 1;
    case LB_GETCOUNT: return (LRESULT)g_items.size();
    case LB_GETTEXTLEN: return w < g_items.size() ? (LRESULT)g_items[w].size() : -1;
    case LB_GETTEXT:
      if (w >= g_items.size()) return -1;
      strcpy((char*)l, g_items[w].c_str());
      return (LRESULT)g_items[w].size();
  }
  return DefWindowProc(h, msg, w, l);
}

TEST_F(SessionTest, ListBoxMessagesCarryTheirTextsToAListBoxOnly) {
  WNDCLASS wc{};
  wc.lpfnWndProc = ListProc;
  wc.lpszClassName = "ListBox";
  if (!RegisterClass(&wc)) {
    UnregisterClass("ListBox", nullptr);  // the standard one, when an earlier case brought it
    ASSERT_TRUE(RegisterClass(&wc));
  }
  g_items.clear();
  HWND list = CreateWindow("ListBox", "Fax List", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(list);
  static LPARAM seen;
  seen = 0;
  // Another window takes the number only as this program described it.
  PelquinDescribeMessage(LB_ADDSTRING, PELQUIN_LPARAM_VALUE, 0);
  Handlers()[LB_ADDSTRING] = [](HWND, WPARAM, LPARAM l, bool*) -> LRESULT {
    seen = l;
    return 1;
  };
  Peer b({"listbox"});
  ASSERT_EQ(b.Wait(), 0);
  Pump();
  auto v = b.Values();
  EXPECT_EQ(v["add1"], "0");
  EXPECT_EQ(v["add2"], "1");
  EXPECT_EQ(v["count"], "2");
  EXPECT_EQ(v["len"], "12");
  EXPECT_EQ(v["get"], "12 second entry");
  EXPECT_EQ(v["missing"], "-1");
  EXPECT_EQ(v["value"], "1");
  EXPECT_EQ(seen, 12345);
  EXPECT_EQ(g_items, (std::vector<std::string>{"first", "second entry", "posted"}));
  DestroyWindow(list);
  UnregisterClass("ListBox", nullptr);
}

// Three outcomes can be told apart: the clipboard could not be opened, it holds no text, or the
// text itself. The copy is made before closing because the handle belongs to the clipboard.
std::string ClipText() {
  std::string r = "(none)";
  if (!OpenClipboard(nullptr)) return "(busy)";
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    r = (const char*)GlobalLock(h);
    GlobalUnlock(h);
  }
  CloseClipboard();
  return r;
}

TEST_F(SessionTest, TheClipboardIsSharedByTheSession) {
  ASSERT_TRUE(OpenClipboard(a_));
  EXPECT_FALSE(OpenClipboard(a_));  // open once at a time
  EXPECT_TRUE(EmptyClipboard());
  // Once SetClipboardData succeeds the clipboard owns the block, so the test does not free it.
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 32);
  strcpy((char*)GlobalLock(g), "InBox\r\n");
  GlobalUnlock(g);
  EXPECT_TRUE(SetClipboardData(CF_TEXT, g));
  {
    Peer busy({"clip"});  // while we hold it, another program cannot open it
    ASSERT_EQ(busy.Wait(), 0);
    EXPECT_EQ(busy.Values()["open"], "0");
  }
  EXPECT_TRUE(CloseClipboard());
  EXPECT_FALSE(CloseClipboard());
  // The owner is the window that emptied the clipboard, and closing it does not change that.
  EXPECT_EQ(GetClipboardOwner(), a_);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
  EXPECT_EQ(CountClipboardFormats(), 1);
  Peer b({"clip"});
  ASSERT_EQ(b.Wait(), 0);
  auto v = b.Values();
  EXPECT_EQ(v["open"], "1");
  EXPECT_EQ(v["available"], "1");
  EXPECT_EQ(v["text"], "InBox\r");  // the line ends at the newline in the peer's output
  EXPECT_EQ(ClipText(), "from B\r\n");
  // Without opening it nothing can be put or taken.
  EXPECT_EQ(SetClipboardData(CF_TEXT, GlobalAlloc(GMEM_MOVEABLE, 4)), nullptr);
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
  // A damaged clipboard file reads as an empty clipboard.
  struct Case {
    const char* name;
    // The explicit lengths below are needed because the literals contain zero bytes, at which a
    // plain conversion would stop.
    std::string bytes;
  } damaged[] = {
      {"short", "PQ"},
      {"wrong magic", std::string("XXXX\1\0\0\0\1\0\0\0\4\0\0\0abcd", 20)},
      {"count beyond data", std::string("PQCB\5\0\0\0\1\0\0\0\2\0\0\0ab", 18)},
      {"size beyond data", std::string("PQCB\1\0\0\0\1\0\0\0\xff\0\0\0ab", 18)},
  };
  for (auto& d : damaged) {
    // Overwrites the shared file directly. ClipText() must answer "(none)" and not "(busy)", so
    // opening still has to succeed on damaged data.
    testenv::WriteFile(std::string(PelquinSessionDir()) + "/clipboard", d.bytes);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT)) << d.name;
    EXPECT_EQ(ClipText(), "(none)") << d.name;
  }
}

// Flooded with connections, posts and unread requests, the program keeps a
// bounded queue and still answers a fresh request at once.
TEST_F(SessionTest, AFloodingProgramCannotStallOrSwampAnother) {
  Peer b({"flood"});
  // Only socket input is taken meanwhile: posts stay queued, as in a busy program.
  auto take = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); };
  std::map<std::string, std::string> v;
  for (std::string line; (line = b.ReadLineWhile(take)) != "done" && !line.empty();)
    v[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
  EXPECT_LE(std::stoi(v["held"]), 8);
  EXPECT_EQ(v["posted"], "30000");
  EXPECT_EQ(v["cutoff"], "1");  // the deaf connection was dropped, not served for ever
  while (!b.ReadLineWhile(take).empty()) {
  }
  ASSERT_EQ(b.Wait(), 0);
  MSG m;
  size_t queued = 0;
  while (PeekMessage(&m, a_, peer::kSeq, peer::kSeq, PM_REMOVE | 0x8000)) ++queued;
  EXPECT_GT(queued, 0u);
  EXPECT_LE(queued, 2000u);  // one program's share of the queue
  Peer c({"send"});
  ASSERT_EQ(c.Wait(), 0);
  EXPECT_EQ(c.Values()["length"], "14");
}

// A program waiting on another that takes nothing goes on answering the
// rest: here the third program's answer is what ends the wait (it kills
// the stalled one once answered).
TEST_F(SessionTest, WaitingOnAStalledProgramOthersAreStillAnswered) {
  Peer b({"serve"});
  ASSERT_EQ(b.ReadLine(), "ready");
  HWND bw = FindWindow("PelquinPeer", peer::kTitleB);
  ASSERT_TRUE(bw);
  b.Stop();
  PelquinSetHungProgramWait(120000);  // longer than the test may take: only C ends the wait
  Peer c({"sendkill", std::to_string(b.Pid())});
  EXPECT_EQ(SendMessage(bw, peer::kCallBack, 0, 0), 0);
  PelquinSetHungProgramWait(0);
  int status = b.EndedStatus();
  EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  ASSERT_EQ(c.Wait(), 0);
  EXPECT_EQ(c.Values()["length"], "14");
}

// A program that answers nothing, not even whether it is alive, is given up
// after the hung wait; one busy in a loop of its own (a dialog box) answers
// that it is alive and is waited for as long as it takes.
TEST_F(SessionTest, AProgramThatAnswersNothingIsGivenUpAndABusyOneIsWaitedFor) {
  Peer b({"serve"});
  ASSERT_EQ(b.ReadLine(), "ready");
  HWND bw = FindWindow("PelquinPeer", peer::kTitleB);
  ASSERT_TRUE(bw);
  PelquinSetHungProgramWait(2000);
  EXPECT_EQ(SendMessage(bw, peer::kBusy, 4000, 0), 42);  // twice the hung wait
  b.Stop();
  EXPECT_EQ(SendMessage(bw, peer::kCallBack, 0, 0), 0);
  b.Continue();
  EXPECT_EQ(SendMessage(bw, peer::kCallBack, 0, 0), 7);  // going again, it is spoken to afresh
  PelquinSetHungProgramWait(0);
}

// With no descriptor left for new connections, the program refuses them
// without spinning on them (the CPU time it uses while they wait stays a
// small part of the time they wait) and goes on serving the connection it has.
TEST_F(SessionTest, OutOfDescriptorsTheConnectionsInHandAreStillServed) {
  Peer b({"hold"});
  EXPECT_EQ(b.ReadLine(), "before=14");
  ASSERT_TRUE(b.AwaitStop());
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  size_t open = 0;
  for (auto& e : std::filesystem::directory_iterator("/proc/self/fd")) (void)e, ++open;
  rlimit low = saved;
  low.rlim_cur = open + 2;
  auto cpu = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
  };
  auto wall = [] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
  };
  constexpr UINT kPeerWrote = WM_USER + 50;
  if (!kSanitized) {
    ASSERT_TRUE(PelquinWatchDescriptor(b.Fd(), a_, kPeerWrote, 0));
  }
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  const double cpu0 = cpu(), wall0 = wall();
  b.Continue();  // its connections and its hold begin now
  std::string after;
  if (kSanitized) {
    // The undefined-behaviour checker needs descriptors of its own for the
    // objects the idle wait uses: there the connections are only served.
    after = b.ReadLine();
  } else {
    // Idle in GetMessage, as a program is, until the peer speaks again.
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0) && m.message != kPeerWrote) DispatchMessage(&m);
  }
  const double cpuUsed = cpu() - cpu0, waited = wall() - wall0;
  setrlimit(RLIMIT_NOFILE, &saved);
  if (!kSanitized) {
    PelquinUnwatchDescriptor(b.Fd());
    after = b.ReadLine();
  }
  EXPECT_EQ(after, "after=14");
  EXPECT_EQ(b.Wait(), 0);
  if (kSanitized) return;
  EXPECT_GE(waited, 500.0);  // the peer held its connections that long
  EXPECT_LT(cpuUsed, waited / 4) << cpuUsed << " ms of CPU in " << waited << " ms";
}

// A program killed while it wrote a window entry or the clipboard leaves its
// temporary file: the next look at the windows, or the next clipboard
// write, takes it away; a live writer's stays.
TEST_F(SessionTest, TemporariesOfKilledWritersInTheSessionGo) {
  pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  const std::string session = PelquinSessionDir(), windows = session + "/windows";
  const std::string d = std::to_string(dead), live = std::to_string(getppid());
  const struct {
    std::string path;
    bool stays;
  } files[] = {{windows + "/4097.tmp" + d, false},     {windows + "/4098.tmp" + live, true},
               {session + "/clipboard.tmp" + d, false}, {session + "/clipboard.tmp" + live, true},
               {windows + "/notes.txt", true}};
  for (const auto& f : files) testenv::WriteFile(f.path, "x");
  FindWindow(nullptr, "Pelquin No Such Window");
  ASSERT_TRUE(OpenClipboard(a_));
  EmptyClipboard();
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, 4);
  strcpy((char*)GlobalLock(g), "abc");
  GlobalUnlock(g);
  SetClipboardData(CF_TEXT, g);
  CloseClipboard();
  for (const auto& f : files) EXPECT_EQ(std::filesystem::exists(f.path), f.stays) << f.path;
  for (const auto& f : files) std::filesystem::remove(f.path);
}

// A messages file whose last line lost its end (a writer cut short) still
// gives each name its own number.
TEST_F(SessionTest, RegisteredMessagesAfterALastLineWithoutItsEnd) {
  const std::string file = std::string(PelquinSessionDir()) + "/messages";
  testenv::WriteFile(file, "C100 PelquinCutShortOne");
  UINT second = RegisterWindowMessage("PelquinCutShortTwo");
  EXPECT_EQ(second, 0xC101u);
  EXPECT_EQ(testenv::ReadFile(file), "C100 PelquinCutShortOne\nC101 PelquinCutShortTwo\n");
}

TEST_F(SessionTest, DescriptorsAreCheckedWhenEntered) {
  struct Case {
    UINT msg;
    int kind;
    DWORD size;
    BOOL ok;
  } cases[] = {
      {WM_USER + 100, PELQUIN_LPARAM_VALUE, 0, TRUE},    {WM_USER + 101, PELQUIN_LPARAM_BLOCK, 0, FALSE},
      {WM_USER + 102, PELQUIN_LPARAM_BLOCK, 260, TRUE},  {WM_USER + 103, PELQUIN_LPARAM_BLOCK, 1u << 21, FALSE},
      {WM_USER + 104, 9, 0, FALSE},                      {WM_SETTEXT, PELQUIN_LPARAM_VALUE, 0, FALSE},
      {WM_USER + 105, PELQUIN_LPARAM_TEXT, 64, TRUE},
      {0x0362, PELQUIN_LPARAM_VALUE, 0, FALSE},  // the class library's: never from another program
      {WM_NCCALCSIZE, PELQUIN_LPARAM_VALUE, 0, FALSE},
  };
  for (auto c : cases) {
    EXPECT_EQ(PelquinDescribeMessage(c.msg, c.kind, c.size), c.ok) << c.msg;
    EXPECT_EQ(PelquinDescribeMessageParam(c.msg, 7, c.kind, c.size), c.ok) << c.msg;
  }
}

}  // namespace
