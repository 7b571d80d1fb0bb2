// The other program of a session in the tests: finds the test's window and
// talks to it, or offers a window of its own.
#include "peer_protocol.h"
#include "user/wire.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace {

// Runs as a second process beside the test: argv[1] picks a mode, which sends or posts messages,
// mostly to the window titled kTitleA, and prints what came back as name=value lines. The modes
// built on SendMessage and PostMessage need peer::Describe to have run first, since it tells the
// library which lParam is a text, a block or global memory. The raw mode goes round that layer and
// writes hand-made wire frames to the socket of the window's owner. Modes with a window of their
// own answer through PeerProc, which tells Cross through g_answered that A's message has been
// handled.
bool g_answered = false;

LRESULT CALLBACK PeerProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == peer::kCallBack) return 7;
  if (msg == peer::kCross) {
    g_answered = true;
    PostMessage(h, WM_NULL, 0, 0);  // a sent message alone does not end GetMessage
    return 1000 + (LRESULT)w;
  }
  if (msg == peer::kBusy) {
    // Busy as a dialog box is: its own loop, taking messages as they come.
    const DWORD start = GetTickCount();
    SetTimer(h, 1, 20, nullptr);
    MSG m;
    while (GetTickCount() - start < (DWORD)w && GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
    KillTimer(h, 1);
    return 42;
  }
  return DefWindowProc(h, msg, w, l);
}

// Not visible, as it only has to be found by title and to receive messages. Zeroing wc leaves the
// fields not set here null.
HWND MakeWindow(const char* title) {
  WNDCLASS wc{};
  wc.lpfnWndProc = PeerProc;
  wc.lpszClassName = "PelquinPeer";
  RegisterClass(&wc);
  return CreateWindow("PelquinPeer", title, WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
}

// Ends the process with status 2 when no window has the title, so callers use the handle without a
// check. The null class name matches windows of any class.
HWND FindA() {
  HWND a = FindWindow(nullptr, peer::kTitleA);
  if (!a) {
    printf("error=no window\n");
    fflush(stdout);
    exit(2);
  }
  return a;
}

// SendMessage returns only once the call is answered, so locals and literals can serve as buffers.
// The global block stays owned here and is freed after the last send that uses it.
int Send() {
  HWND a = FindA();
  printf("own=%d\n", PelquinIsOwnWindow(a));
  printf("text=%ld\n", (long)SendMessage(a, peer::kText, 0, (LPARAM) "hello from B"));
  // A moveable block is known by its handle, not its address, so it has to be locked to be filled
  // and is unlocked again before the handle is sent.
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, 64);
  char* p = (char*)GlobalLock(g);
  strcpy(p, "block from B");
  GlobalUnlock(g);
  printf("global=%ld\n", (long)SendMessage(a, peer::kGlobal, 0, (LPARAM)g));
  unsigned char block[peer::kBlockSize];
  // Bytes 1 to 16: none is zero and no two are alike, so a cut or shifted copy shows.
  for (unsigned i = 0; i < sizeof block; ++i) block[i] = (unsigned char)(i + 1);
  printf("block=%ld\n", (long)SendMessage(a, peer::kBlock, 0, (LPARAM)block));
  // kMixed is described as a text only for wParam 50. With 1 the lParam travels as the number
  // 1234; the next call passes a real pointer.
  printf("mixedvalue=%ld\n", (long)SendMessage(a, peer::kMixed, 1, 1234));
  printf("mixedtext=%ld\n", (long)SendMessage(a, peer::kMixed, peer::kMixedText, (LPARAM) "InBox"));
  char title[64];
  LRESULT n = SendMessage(a, WM_GETTEXT, sizeof title, (LPARAM)title);
  printf("title=%s len=%ld\n", title, (long)n);
  // The x bytes show how much was written. WM_GETTEXT counts the terminator in the size, so 4
  // bytes hold "Pel" and a zero; %.4s keeps printf inside the array even without one.
  char small[4] = {'x', 'x', 'x', 'x'};
  n = SendMessage(a, WM_GETTEXT, sizeof small, (LPARAM)small);
  printf("small=%.4s len=%ld\n", small, (long)n);
  printf("length=%ld\n", (long)SendMessage(a, WM_GETTEXTLENGTH, 0, 0));
  printf("registered=%u\n", RegisterWindowMessage("PelquinPeerShared"));
  // A handle that is no block is refused before it leaves.
  printf("badglobal=%ld\n", (long)SendMessage(a, peer::kGlobal, 0, (LPARAM)(uintptr_t)0x7777));
  printf("reply=%ld\n", (long)SendMessage(a, peer::kReply, 0, 0));
  // A text longer than a message may carry is not sent at all.
  std::string longText(70000, 'x');
  printf("longtext=%ld\n", (long)SendMessage(a, WM_SETTEXT, 0, (LPARAM)longText.c_str()));
  // Goes to the task that owns the window and names no window, so it must be taken from that
  // program's queue.
  printf("toqueue=%d\n", PostAppMessage(GetWindowTask(a), peer::kToQueue, 5, 0));
  GlobalFree(g);
  return 0;
}

// List-box messages go with list-box descriptors to a list box only.
int ListBox() {
  HWND list = FindWindow(nullptr, "Fax List");
  HWND a = FindA();
  if (!list) return 2;
  printf("add1=%ld\n", (long)SendMessage(list, LB_ADDSTRING, 0, (LPARAM) "first"));
  printf("add2=%ld\n", (long)SendMessage(list, LB_ADDSTRING, 0, (LPARAM) "second entry"));
  printf("count=%ld\n", (long)SendMessage(list, LB_GETCOUNT, 0, 0));
  // If the list began empty, index 1 is "second entry": length 12, and 13 bytes with the
  // terminator for LB_GETTEXT below.
  printf("len=%ld\n", (long)SendMessage(list, LB_GETTEXTLEN, 1, 0));
  char buf[64] = "";
  // The call is finished before printf starts, so buf is already filled when %s reads it.
  printf("get=%ld %s\n", (long)SendMessage(list, LB_GETTEXT, 1, (LPARAM)buf), buf);
  // A list box answers an index past its end with LB_ERR, which is -1.
  printf("missing=%ld\n", (long)SendMessage(list, LB_GETTEXT, 7, (LPARAM)buf));
  PostMessage(list, LB_ADDSTRING, 0, (LPARAM) "posted");
  // The same numbers to another window are plain values.
  printf("value=%ld\n", (long)SendMessage(a, LB_ADDSTRING, 0, 12345));
  return 0;
}

// Reads the session's clipboard and leaves a text of its own there.
int Clip() {
  // Failing to open is a result to report, not an error of this program, so the exit status stays
  // 0.
  if (!OpenClipboard(nullptr)) {
    printf("open=0\n");
    return 0;
  }
  printf("open=1\n");
  printf("available=%d\n", IsClipboardFormatAvailable(CF_TEXT));
  HANDLE h = GetClipboardData(CF_TEXT);
  const char* p = h ? (const char*)GlobalLock(h) : nullptr;
  printf("text=%s\n", p ? p : "(none)");
  if (h) GlobalUnlock(h);
  // Must come after the text is printed, since emptying frees the data behind h, and before
  // SetClipboardData, so that the new text stands alone.
  EmptyClipboard();
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16);
  strcpy((char*)GlobalLock(g), "from B\r\n");
  GlobalUnlock(g);
  // From here the clipboard owns g, so it is not freed here.
  SetClipboardData(CF_TEXT, g);
  CloseClipboard();
  return 0;
}

// With 100 this posts kSeq 0 to 99, texts after numbers 0 and 50, and then kSeqEnd carrying 100,
// from which the receiver can tell whether any were lost. A count of 0 posts kSeqEnd alone.
int Post(int count) {
  HWND a = FindA();
  for (int i = 0; i < count; ++i) {
    PostMessage(a, peer::kSeq, (WPARAM)i, 0);
    if (i % 50 == 0) {
      std::string t = "post " + std::to_string(i);
      PostMessage(a, peer::kText, (WPARAM)i, (LPARAM)t.c_str());  // copied before it returns
    }
  }
  PostMessage(a, peer::kSeqEnd, (WPARAM)count, 0);
  return 0;
}

// The window has to exist before the send, so that there is something to call back. There is no
// message loop here: PeerProc can answer only while SendMessage is waiting.
int Nested() {
  HWND a = FindA();
  MakeWindow(peer::kTitleB);
  printf("nested=%ld\n", (long)SendMessage(a, peer::kNested, 0, 0));
  return 0;
}

// Sends to A at the moment A sends to us: neither reads before writing.
int Cross() {
  HWND a = FindA();
  MakeWindow(peer::kTitleB);
  printf("ready\n");
  // Output to a pipe is buffered, so without the flush a reader waiting for "ready" would not see
  // it before the send.
  fflush(stdout);
  // The file is the starting signal. No messages are handled while polling for it, so a request
  // from A stays unanswered until the SendMessage below or the loop after it.
  std::string go = std::string(PelquinSessionDir()) + "/go";
  struct stat st;
  while (stat(go.c_str(), &st) != 0) usleep(1000);
  printf("cross=%ld\n", (long)SendMessage(a, peer::kCross, 5, 0));
  fflush(stdout);
  // A's request may still be waiting for us.
  MSG m;
  while (!g_answered && GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
  printf("answered=%d\n", g_answered);
  return 0;
}

// PeerProc posts no WM_QUIT, so the loop normally runs until the process is ended from outside.
int Doomed() {
  MakeWindow("Pelquin Peer Doomed");
  printf("ready\n");
  fflush(stdout);
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
  return 0;
}

// Offers window B and answers what comes.
int Serve() {
  MakeWindow(peer::kTitleB);
  printf("ready\n");
  fflush(stdout);
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
  return 0;
}

// Asks A something, then kills the program victim.
int SendKill(int victim) {
  HWND a = FindA();
  printf("length=%ld\n", (long)SendMessage(a, WM_GETTEXTLENGTH, 0, 0));
  fflush(stdout);
  kill(victim, SIGKILL);
  return 0;
}

// ---- Raw frames, for what a faulty or hostile program may send ---------------

namespace wire = pelquin::user::wire;

// Each program listens on a socket named after its process id, so 1234 is reached at sock/1234 in
// the session directory. Returns -1 on failure; otherwise the caller closes the descriptor.
int Connect(int pid) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string path = std::string(PelquinSessionDir()) + "/sock/" + std::to_string(pid);
  snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  if (connect(fd, (sockaddr*)&addr, sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Writes bytes and reads one reply frame; "closed" when the peer hung up.
std::string Exchange(int fd, const std::string& bytes, wire::Frame* reply) {
  // MSG_NOSIGNAL turns a write to a closed connection into an error; the default SIGPIPE would end
  // this process before it could report "closed".
  if (send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != (ssize_t)bytes.size()) return "closed";
  std::string in;
  for (;;) {
    wire::Frame f;
    // Tried again after each read, because a stream may deliver a frame in pieces. A result that
    // is neither kFrame nor kBad means more bytes are needed.
    wire::Parse p = wire::Decode(in, &f, 1 << 20);
    if (p == wire::Parse::kFrame) {
      *reply = f;
      return "reply";
    }
    if (p == wire::Parse::kBad) return "bad";
    pollfd pfd = {fd, POLLIN, 0};
    // The 30 seconds apply to each wait, not to the whole exchange. A failing poll counts as a
    // timeout too.
    if (poll(&pfd, 1, 30000) <= 0) return "timeout";
    char buf[4096];
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return "closed";
    in.append(buf, (size_t)n);
  }
}

// Takes kind and data as given, so they can contradict the message, which SendMessage would not
// allow. The sequence number can stay 1 because Exchange waits for each reply before the next
// request goes out.
wire::Frame Request(HWND a, UINT msg, uint8_t kind, const std::string& data, int64_t lParam = 0, uint64_t wParam = 0) {
  wire::Frame f;
  f.type = wire::kSend;
  f.kind = kind;
  f.seq = 1;
  f.hwnd = HandleValue(a);
  f.msg = msg;
  f.wParam = wParam;
  f.lParam = lParam;
  f.pid = (uint32_t)getpid();
  f.data = data;
  return f;
}

int Raw() {
  HWND a = FindA();
  int pid = PelquinHandleOwner(HandleValue(a));
  int fd = Connect(pid);
  if (fd < 0) return 3;
  // The cases share one connection, so a cut after one of them shows as "closed" in those that
  // follow. The texts given with a length carry their terminator, "hi" being 3 bytes, while "abc"
  // has none. The well-formed text-ok comes last, to show that the connection still works.
  struct Case {
    const char* name;
    wire::Frame frame;
  } cases[] = {
      {"text-without-end", Request(a, peer::kText, wire::kText, "abc")},
      {"block-too-large", Request(a, peer::kBlock, wire::kBlock, std::string(peer::kBlockSize + 1, 'x'))},
      {"block-too-small", Request(a, peer::kBlock, wire::kBlock, std::string(peer::kBlockSize - 1, 'x'))},
      {"global-no-block", Request(a, peer::kGlobal, wire::kGlobal, "", 0x7777)},
      {"pointer-as-value", Request(a, peer::kText, wire::kValue, "", 0x12345678)},
      {"kind-mismatch", Request(a, peer::kText, wire::kBlock, std::string(peer::kBlockSize, 'x'))},
      {"no-such-window", Request((HWND)(uintptr_t)0xFFF0, peer::kText, wire::kText, std::string("hi\0", 3))},
      {"pointer-message", Request(a, WM_NCCALCSIZE, wire::kValue, "", 0x12345678)},
      {"minmax-message", Request(a, WM_GETMINMAXINFO, wire::kValue, "", 0x1000)},
      {"text-ok", Request(a, peer::kText, wire::kText, std::string("ok\0", 3))},
  };
  for (auto& c : cases) {
    wire::Frame r;
    std::string how = Exchange(fd, wire::Encode(c.frame), &r);
    // The -1 stands for no reply; the word before it tells it apart from a real result of -1.
    printf("%s=%s %lld\n", c.name, how.c_str(), how == "reply" ? (long long)r.lParam : -1LL);
  }
  {
    // A buffer that comes back is bounded by what was asked for, and ended.
    wire::Frame r;
    std::string how = Exchange(fd, wire::Encode(Request(a, WM_GETTEXT, wire::kTextOut, "", 0, 4)), &r);
    // Prints the last byte as a number: 0 when the text is ended, -1 when nothing came back.
    printf("gettext=%s %zu %d\n", how.c_str(), r.data.size(), r.data.empty() ? -1 : (int)r.data.back());
    // A buffer size no program has: bounded by the receiver.
    how = Exchange(fd, wire::Encode(Request(a, WM_GETTEXT, wire::kTextOut, "", 0, 1ull << 40)), &r);
    printf("gettext-huge=%s %lld %zu\n", how.c_str(), (long long)r.lParam, r.data.size());
  }
  // Broken streams: each is cut off, and A still answers a fresh connection.
  struct Stream {
    const char* name;
    std::string bytes;
  } streams[] = {
      {"garbage", std::string("this is not a frame at all, not at all.......................")},
      {"oversize", [&] {
         std::string b = wire::Encode(Request(a, peer::kText, wire::kText, std::string("x\0", 2)));
         // Both length fields are raised together so that they agree with each other: only the
         // size is wrong, with 2 bytes of data behind it.
         wire::Put32(b, wire::kOffDataLen, 1u << 30);
         wire::Put32(b, wire::kOffLength, (1u << 30) + wire::kHeader);
         return b;
       }()},
      {"length-disagrees", [&] {
         std::string b = wire::Encode(Request(a, peer::kText, wire::kText, std::string("xy\0", 3)));
         // The 5 added here match the 5 bytes of "extra", so the total fits what is sent and only
         // the data length contradicts it.
         wire::Put32(b, wire::kOffLength, (uint32_t)b.size() + 5);  // says more than it has
         return b + "extra";
       }()},
  };
  // A broken stream has no frame boundary to go on from, so each one gets a new connection.
  for (auto& s : streams) {
    close(fd);
    fd = Connect(pid);
    wire::Frame r;
    printf("%s=%s\n", s.name, Exchange(fd, s.bytes, &r).c_str());
  }
  close(fd);
  fd = Connect(pid);
  wire::Frame r;
  std::string how = Exchange(fd, wire::Encode(Request(a, peer::kText, wire::kText, std::string("again\0", 6))), &r);
  printf("after=%s %lld\n", how.c_str(), (long long)r.lParam);
  close(fd);
  return 0;
}

// A hostile neighbour: holds many connections, posts far more than anyone
// takes, and sends requests without ever reading the replies.
int Flood() {
  HWND a = FindA();
  int pid = PelquinHandleOwner(HandleValue(a));
  int posts = Connect(pid), deaf = Connect(pid);
  if (posts < 0 || deaf < 0) return 3;
  // Connections beyond a program's share are closed at once.
  std::vector<int> held;
  for (int i = 0; i < 400; ++i)
    if (int fd = Connect(pid); fd >= 0) held.push_back(fd);
  // Those the receiver closed report it; the rest are still taken.
  std::vector<pollfd> set;
  for (int fd : held) set.push_back({fd, POLLIN, 0});
  size_t closed = 0;
  while (held.size() - closed > 8 && poll(set.data(), set.size(), 30000) > 0)
    for (auto& p : set)
      if (p.revents) {
        ++closed;
        p.fd = -1;
      }
  printf("held=%zu\n", held.size() - closed);
  size_t sent = 0;
  for (uint64_t i = 0; i < 30000; ++i) {
    wire::Frame f = Request(a, peer::kSeq, wire::kValue, "", 0, i);
    f.type = wire::kPost;
    std::string b = wire::Encode(f);
    if (send(posts, b.data(), b.size(), MSG_NOSIGNAL) != (ssize_t)b.size()) break;
    ++sent;
  }
  printf("posted=%zu\n", sent);
  // Requests whose replies pile up unread: the receiver cuts this one off.
  size_t requests = 0;
  for (uint32_t i = 0; i < 200000; ++i) {
    wire::Frame f = Request(a, WM_GETTEXT, wire::kTextOut, "", 0, 64);
    f.seq = i;
    std::string b = wire::Encode(f);
    if (send(deaf, b.data(), b.size(), MSG_NOSIGNAL) != (ssize_t)b.size()) break;
    ++requests;
  }
  printf("cutoff=%d\n", requests < 200000);
  printf("done\n");
  fflush(stdout);
  for (int fd : held) close(fd);
  close(posts);
  close(deaf);
  return 0;
}

// Speaks once, then takes many more connections than the receiver has
// descriptors for, then speaks again on its first connection.
int Hold() {
  HWND a = FindA();
  int pid = PelquinHandleOwner(HandleValue(a));
  printf("before=%ld\n", (long)SendMessage(a, WM_GETTEXTLENGTH, 0, 0));
  fflush(stdout);
  raise(SIGSTOP);  // until the receiver has lowered its limit and started its clock
  std::vector<int> held;
  for (int i = 0; i < 60; ++i)
    if (int fd = Connect(pid); fd >= 0) held.push_back(fd);
  usleep(500000);  // held while the receiver meets them
  printf("after=%ld\n", (long)SendMessage(a, WM_GETTEXTLENGTH, 0, 0));
  for (int fd : held) close(fd);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the test
  peer::Describe();
  std::string mode = argv[1];
  int rc = 1;
  if (mode == "send") rc = Send();
  else if (mode == "listbox") rc = ListBox();
  else if (mode == "clip") rc = Clip();
  else if (mode == "post") rc = Post(argc > 2 ? atoi(argv[2]) : 100);
  else if (mode == "nested") rc = Nested();
  else if (mode == "cross") rc = Cross();
  else if (mode == "doomed") rc = Doomed();
  else if (mode == "raw") rc = Raw();
  else if (mode == "flood") rc = Flood();
  else if (mode == "hold") rc = Hold();
  else if (mode == "serve") rc = Serve();
  else if (mode == "sendkill" && argc > 2) rc = SendKill(atoi(argv[2]));
  fflush(stdout);
  return rc;
}
