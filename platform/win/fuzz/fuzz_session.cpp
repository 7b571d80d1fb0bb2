// Requests from another program, unpacked and answered: the input becomes
// frames (kind, window, message, parameters and data all from it, or raw
// bytes) sent over this program's own socket to a window and the standard
// controls it holds, as a faulty or hostile program of the session would.
// Every request is answered or the connection is cut; every answer is a
// whole frame whose text ends inside it; the windows stay.
#include "scratch.h"
#include "user/wire.h"
#include "windows.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace wire = pelquin::user::wire;

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

constexpr UINT kPrivate = WM_USER + 100;  // described below: value, text, block, global, by wParam

LRESULT CALLBACK TopProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  // The frame stays whatever it is asked.
  if (msg == WM_CLOSE || msg == WM_SYSCOMMAND || msg == WM_QUERYENDSESSION || msg == WM_ENDSESSION) return 0;
  if (msg >= kPrivate && msg < kPrivate + 8) return (LRESULT)w;
  return DefWindowProc(h, msg, w, l);
}

std::vector<HWND>& Windows() {
  static std::vector<HWND> w;
  return w;
}

// The frame and one of each standard control, made again if a request
// destroyed one.
void MakeWindows() {
  for (HWND h : Windows())
    if (IsWindow(h)) DestroyWindow(h);
  Windows().clear();
  HWND top = CreateWindow("PelquinFuzzTop", "Pelquin Fuzz", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                          nullptr, nullptr);
  Windows().push_back(top);
  const struct {
    const char* cls;
    DWORD style;
  } controls[] = {{"BUTTON", BS_PUSHBUTTON},
                  {"BUTTON", BS_AUTOCHECKBOX},
                  {"EDIT", ES_AUTOHSCROLL},
                  {"EDIT", ES_MULTILINE},
                  {"LISTBOX", LBS_NOTIFY},
                  {"LISTBOX", LBS_OWNERDRAWFIXED},
                  {"COMBOBOX", CBS_DROPDOWN},
                  {"COMBOBOX", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS},
                  {"SCROLLBAR", SBS_HORZ},
                  {"STATIC", SS_LEFT}};
  int id = 100;
  for (const auto& c : controls)
    Windows().push_back(CreateWindow(c.cls, "item", WS_CHILD | WS_VISIBLE | c.style, 0, 0, 100, 20, top,
                                     (HMENU)(intptr_t)id++, nullptr, nullptr));
  HWND list = Windows()[5];
  SendMessage(list, LB_ADDSTRING, 0, (LPARAM) "first");
  SendMessage(list, LB_ADDSTRING, 0, (LPARAM) "second");
  HWND combo = Windows()[7];
  SendMessage(combo, CB_ADDSTRING, 0, (LPARAM) "one");
}

bool WindowsStand() {
  for (HWND h : Windows())
    if (!IsWindow(h)) return false;
  return true;
}

int g_fd = -1;

int Connect() {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s/sock/%d", PelquinSessionDir(), (int)getpid());
  if (fd >= 0 && connect(fd, (sockaddr*)&addr, sizeof addr) != 0) {
    close(fd);
    fd = -1;
  }
  return fd;
}

struct Input {
  const uint8_t* p;
  size_t n;
  template <typename T>
  T Take() {
    T v{};
    size_t k = std::min(sizeof v, n);
    std::memcpy(&v, p, k);
    p += k;
    n -= k;
    return v;
  }
};

// Messages that ask the program to act (end, close, or open a menu that
// waits for a person, as keys do) are left out, as the message sweep leaves
// them out: a program that takes them does what it is asked.
bool Acts(uint32_t msg) {
  return msg == WM_CLOSE || msg == WM_QUIT || msg == WM_SYSCOMMAND || msg == WM_DESTROY || msg == WM_NCDESTROY ||
         msg == WM_ENDSESSION || msg == WM_QUERYENDSESSION || (msg >= WM_KEYFIRST && msg <= WM_KEYLAST);
}

}  // namespace

// Qt's font setup keeps allocations for the life of the program, as the
// suite's leak-free runs leave them (leak checking is off there too).
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string dir = fuzzscratch::Folder();
  setenv("PELQUIN_HOME", (dir + "/home").c_str(), 1);
  setenv("PELQUIN_SESSION", (dir + "/s").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  WNDCLASS wc{};
  wc.lpfnWndProc = TopProc;
  wc.lpszClassName = "PelquinFuzzTop";
  RegisterClass(&wc);
  PelquinDescribeMessage(kPrivate, PELQUIN_LPARAM_VALUE, 0);
  PelquinDescribeMessage(kPrivate + 1, PELQUIN_LPARAM_TEXT, 0);
  PelquinDescribeMessage(kPrivate + 2, PELQUIN_LPARAM_BLOCK, 16);
  PelquinDescribeMessage(kPrivate + 3, PELQUIN_LPARAM_GLOBAL, 0);
  PelquinDescribeMessageParam(kPrivate + 4, 7, PELQUIN_LPARAM_TEXT, 32);
  PelquinDescribeMessage(kPrivate + 4, PELQUIN_LPARAM_VALUE, 0);
  MakeWindows();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!WindowsStand()) MakeWindows();
  if (g_fd < 0) g_fd = Connect();
  Check(g_fd >= 0);
  Input in{data, size};
  std::string stream;
  const uint8_t mode = in.Take<uint8_t>();
  uint32_t seq = 1;
  if (mode & 0x80) {
    stream.assign(reinterpret_cast<const char*>(in.p), in.n);  // raw bytes
  } else {
    while (in.n > 0 && seq < 256) {
      wire::Frame f;
      const uint8_t how = in.Take<uint8_t>();
      f.type = (how & 1) ? wire::kPost : wire::kSend;
      f.kind = uint8_t((how >> 1) % 6);
      const uint8_t target = in.Take<uint8_t>();
      f.hwnd = (target & 0x80) ? in.Take<uint32_t>() : HandleValue(Windows()[target % Windows().size()]);
      f.msg = in.Take<uint16_t>();
      if (Acts(f.msg)) continue;
      f.wParam = (how & 0x10) ? in.Take<uint64_t>() : in.Take<uint8_t>();
      f.lParam = (how & 0x20) ? in.Take<int64_t>() : in.Take<uint8_t>();
      if (f.kind != wire::kValue) {
        const uint8_t len = in.Take<uint8_t>();
        for (uint8_t i = 0; i < len && in.n > 0; ++i) f.data += char(in.Take<uint8_t>());
      }
      f.seq = seq++;
      f.pid = (uint32_t)getpid();
      stream += wire::Encode(f);
    }
  }
  // Last, a request every program answers: once its answer is in, every
  // request before it was answered (a connection serves its requests in turn).
  wire::Frame last;
  last.type = wire::kSend;
  last.seq = 0xFFFFFFFFu;
  last.hwnd = HandleValue(Windows()[0]);
  last.msg = WM_GETTEXTLENGTH;
  last.pid = (uint32_t)getpid();
  stream += wire::Encode(last);
  const bool raw = mode & 0x80;
  size_t sent = 0;
  std::string replies;
  bool closed = false, done = false;
  // Raw bytes may end inside a frame the program rightly waits to see
  // whole: those are given up once nothing moves any more.
  for (int round = 0, idle = 0; round < 100000 && !done && !closed && !(raw && idle > 50); ++round) {
    ++idle;
    if (sent < stream.size()) {
      ssize_t n = send(g_fd, stream.data() + sent, stream.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) sent += size_t(n), idle = 0;
      else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) closed = true;
    }
    PelquinPumpMessages();
    char buf[65536];
    ssize_t n = recv(g_fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) replies.append(buf, size_t(n)), idle = 0;
    else if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) closed = true;
    for (;;) {
      wire::Frame r;
      wire::Parse p = wire::Decode(replies, &r, PELQUIN_MAX_MESSAGE_BYTES);
      if (p == wire::Parse::kNeedMore) break;
      Check(p == wire::Parse::kFrame && r.type == wire::kReply);
      if (!r.data.empty()) Check(r.data.back() == 0);
      if (r.seq == last.seq) done = true;
    }
    if (!done && !closed && round > 1000) {
      pollfd pf{g_fd, POLLIN, 0};
      poll(&pf, 1, 1);
    }
  }
  // Whole frames are answered to the end: none is cut off or left unanswered.
  if (!raw) Check(done);
  if (!done) {
    close(g_fd);
    g_fd = -1;
    PelquinPumpMessages();
  }
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
    if (m.message != WM_QUIT) DispatchMessage(&m);
  return 0;
}
