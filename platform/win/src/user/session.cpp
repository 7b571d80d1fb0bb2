// The programs of a session: published windows, FindWindow, registered
// messages, and messages to and from other programs over Unix sockets.
#include "user_internal.h"
#include "wire.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace pelquin::user {

namespace {

constexpr size_t kMaxText = 64 * 1024;

std::string SessionDir() {
  const char* s = PelquinSessionDir();
  return s ? s : "";
}

std::string WindowsDir() { return SessionDir() + "/windows"; }

bool ProcessAlive(int pid) {
  if (pid <= 0) return false;
  return kill(pid, 0) == 0 || errno == EPERM;
}

// ---- Entry files -------------------------------------------------------------

std::string Escape(const std::string& s) {
  std::string r;
  for (unsigned char c : s) {
    if (c < 0x20 || c == '%' || c == 0x7F) {
      char b[4];
      snprintf(b, sizeof b, "%%%02X", c);
      r += b;
    } else {
      r += (char)c;
    }
  }
  return r;
}

std::string Unescape(const std::string& s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      int v = 0;
      if (sscanf(s.substr(i + 1, 2).c_str(), "%2x", &v) == 1) {
        r += (char)v;
        i += 2;
        continue;
      }
    }
    r += s[i];
  }
  return r;
}

struct Entry {
  UINT handle = 0;
  int pid = 0;
  std::string cls, title, socket;
};

bool ReadEntry(const fs::path& p, Entry* e) {
  std::error_code ec;
  auto size = fs::file_size(p, ec);
  if (ec || size > 16384) return false;  // an entry is small; anything else is not ours
  std::ifstream f(p, std::ios::binary);
  std::string line;
  bool havePid = false;
  while (std::getline(f, line)) {
    auto sp = line.find(' ');
    if (sp == std::string::npos) continue;
    std::string key = line.substr(0, sp), val = line.substr(sp + 1);
    if (key == "pid") {
      char* end = nullptr;
      long v = strtol(val.c_str(), &end, 10);
      if (end && !*end && v > 0 && v < INT32_MAX) {
        e->pid = (int)v;
        havePid = true;
      }
    } else if (key == "class") {
      e->cls = Unescape(val);
    } else if (key == "title") {
      e->title = Unescape(val);
    } else if (key == "socket") {
      e->socket = Unescape(val);
    }
  }
  char* end = nullptr;
  const std::string name = p.filename().string();  // end points into it
  unsigned long h = strtoul(name.c_str(), &end, 10);
  if (!end || *end || h == 0 || h > 0xFFFF) return false;
  e->handle = (UINT)h;
  return havePid;
}

// ---- Sockets -----------------------------------------------------------------

bool Address(int pid, sockaddr_un* addr, socklen_t* len) {
  memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  std::string path = SessionDir() + "/sock/" + std::to_string(pid);
  if (path.size() < sizeof addr->sun_path) {
    memcpy(addr->sun_path, path.c_str(), path.size() + 1);
    *len = (socklen_t)(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
  }
  // A session folder too deep for a socket path: the abstract namespace,
  // named by a hash of the folder.
  size_t h = std::hash<std::string>()(SessionDir());
  char name[80];
  int n = snprintf(name, sizeof name, "pelquin-%zx-%d", h, pid);
  addr->sun_path[0] = 0;
  memcpy(addr->sun_path + 1, name, (size_t)n);
  *len = (socklen_t)(offsetof(sockaddr_un, sun_path) + 1 + (size_t)n);
  return true;
}

struct Conn {
  int fd = -1;
  std::string in;
  QSocketNotifier* notifier = nullptr;
  bool dead = false;
};

int g_listen = -1;
QSocketNotifier* g_listenNotifier = nullptr;
std::vector<std::shared_ptr<Conn>> g_incoming;
std::map<int, std::shared_ptr<Conn>> g_outgoing;  // by the receiving program's pid
uint32_t g_seq = 1;

struct SendContext {
  std::shared_ptr<Conn> conn;
  wire::Frame request;
  bool replied = false;
  std::vector<char>* outBuffer = nullptr;
};
std::vector<SendContext*> g_sendStack;

void CloseConn(const std::shared_ptr<Conn>& c) {
  if (c->dead) return;
  c->dead = true;
  if (c->notifier) {
    c->notifier->setEnabled(false);
    c->notifier->deleteLater();
    c->notifier = nullptr;
  }
  if (c->fd >= 0) close(c->fd);
  c->fd = -1;
  c->in.clear();
}

// Reads what is there without waiting; false at the end of the stream.
bool ReadSome(const std::shared_ptr<Conn>& c) {
  if (c->dead) return false;
  char buf[65536];
  for (;;) {
    ssize_t n = recv(c->fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      c->in.append(buf, (size_t)n);
      // A peer that sends more than any frame may hold is cut off.
      if (c->in.size() > 2 * (PELQUIN_MAX_MESSAGE_BYTES + wire::kHeader)) return false;
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

void ProcessConn(const std::shared_ptr<Conn>& c);
void AcceptAll();

// Reads every incoming connection that has data; with handle, also acts on it.
void ServiceIncoming(const std::vector<pollfd>& fds, size_t firstIncoming, bool handle) {
  if (g_listen >= 0 && fds.size() > 0 && fds[0].fd == g_listen && (fds[0].revents & POLLIN)) AcceptAll();
  std::vector<std::shared_ptr<Conn>> ready;
  for (size_t i = firstIncoming; i < fds.size(); ++i) {
    if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    for (auto& c : g_incoming)
      if (c->fd == fds[i].fd) ready.push_back(c);
  }
  for (auto& c : ready) {
    bool open = ReadSome(c);
    if (handle) ProcessConn(c);
    if (!open) CloseConn(c);
  }
  g_incoming.erase(std::remove_if(g_incoming.begin(), g_incoming.end(), [](auto& c) { return c->dead; }),
                   g_incoming.end());
}

std::vector<pollfd> PollSet(int extraFd, short extraEvents) {
  std::vector<pollfd> fds;
  fds.push_back({g_listen, POLLIN, 0});
  if (extraFd >= 0) fds.push_back({extraFd, extraEvents, 0});
  for (auto& c : g_incoming)
    if (!c->dead) fds.push_back({c->fd, POLLIN, 0});
  return fds;
}

// Writes a whole frame.  While the peer's buffer is full this keeps reading
// what others write to us (without acting on it), so two programs writing
// to each other at once both get through.
bool WriteAll(const std::shared_ptr<Conn>& c, const std::string& data, int peerPid) {
  size_t done = 0;
  while (done < data.size()) {
    if (c->dead) return false;
    ssize_t n = send(c->fd, data.data() + done, data.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += (size_t)n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    auto fds = PollSet(c->fd, POLLOUT);
    int r = poll(fds.data(), fds.size(), 1000);
    if (r == 0 && !ProcessAlive(peerPid)) return false;
    if (r > 0) ServiceIncoming(fds, 2, false);
  }
  return true;
}

std::shared_ptr<Conn> Connect(int pid) {
  auto it = g_outgoing.find(pid);
  if (it != g_outgoing.end() && !it->second->dead) return it->second;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  sockaddr_un addr;
  socklen_t len;
  Address(pid, &addr, &len);
  if (connect(fd, (sockaddr*)&addr, len) != 0) {
    close(fd);
    return nullptr;
  }
  auto c = std::make_shared<Conn>();
  c->fd = fd;
  g_outgoing[pid] = c;
  return c;
}

void OnIncomingReadable(const std::shared_ptr<Conn>& c) {
  bool open = ReadSome(c);
  ProcessConn(c);
  if (!open) CloseConn(c);
  g_incoming.erase(std::remove_if(g_incoming.begin(), g_incoming.end(), [](auto& x) { return x->dead; }),
                   g_incoming.end());
}

void AcceptAll() {
  for (;;) {
    int fd = accept4(g_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    // Only programs of the same user take part in a session: the socket may
    // sit in the abstract namespace, which has no file permissions.
    ucred peer{};
    socklen_t peerLen = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerLen) != 0 || peer.uid != getuid()) {
      close(fd);
      continue;
    }
    auto c = std::make_shared<Conn>();
    c->fd = fd;
    if (QCoreApplication::instance()) {
      c->notifier = new QSocketNotifier((qintptr)fd, QSocketNotifier::Read);
      std::weak_ptr<Conn> weak = c;
      QObject::connect(c->notifier, &QSocketNotifier::activated, [weak] {
        if (auto conn = weak.lock()) OnIncomingReadable(conn);
      });
    }
    g_incoming.push_back(c);
  }
}

std::vector<std::string> g_ownEntries;
std::string g_ownSocket;

void CleanUpAtExit() {
  for (auto& p : g_ownEntries) unlink(p.c_str());
  if (!g_ownSocket.empty()) unlink(g_ownSocket.c_str());
}

// ---- Descriptors -------------------------------------------------------------

struct Descriptor {
  int kind;
  DWORD size;
};

std::map<UINT, Descriptor>& Descriptors() {
  static std::map<UINT, Descriptor> table = {
      {WM_SETTEXT, {wire::kText, kMaxText}}, {WM_GETTEXT, {wire::kTextOut, 0}},
      {WM_GETTEXTLENGTH, {wire::kValue, 0}}, {WM_COMMAND, {wire::kValue, 0}},
      {WM_CLOSE, {wire::kValue, 0}},         {WM_NULL, {wire::kValue, 0}},
      {WM_WININICHANGE, {wire::kText, kMaxText}}, {WM_DEVMODECHANGE, {wire::kText, kMaxText}},
      {PQ_WM_GETCLASSNAME, {wire::kTextOut, 0}},  {PQ_WM_SAVEIMAGE, {wire::kText, kMaxText}},
  };
  return table;
}

// Messages whose lParam differs with wParam: (message, wParam) before the message's own entry.
std::map<std::pair<UINT, WPARAM>, Descriptor>& ParamDescriptors() {
  static std::map<std::pair<UINT, WPARAM>, Descriptor> table;
  return table;
}

// Standard messages whose lParam points into the sender's memory.  From
// another program they come only as described; as a bare number they would
// be followed by the window procedure, so they are refused.
bool CarriesPointer(UINT msg, const std::string& cls) {
  switch (msg) {
    case WM_CREATE: case WM_NCCREATE: case WM_NCCALCSIZE: case WM_GETMINMAXINFO: case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED: case WM_DRAWITEM: case WM_MEASUREITEM: case WM_DELETEITEM: case WM_COMPAREITEM:
    case WM_MDICREATE:
      return true;
  }
  std::string c = Lower(cls);
  if (c == "edit")
    return msg == EM_GETRECT || msg == EM_SETRECT || msg == EM_SETRECTNP || msg == EM_REPLACESEL ||
           msg == EM_GETLINE || msg == EM_SETTABSTOPS;
  if (c == "listbox")
    return msg == LB_INSERTSTRING || msg == LB_SELECTSTRING || msg == LB_DIR || msg == LB_FINDSTRING ||
           msg == LB_GETSELITEMS || msg == LB_SETTABSTOPS || msg == LB_GETITEMRECT || msg == LB_FINDSTRINGEXACT;
  if (c == "combobox")
    return msg == CB_ADDSTRING || msg == CB_DIR || msg == CB_GETLBTEXT || msg == CB_INSERTSTRING ||
           msg == CB_FINDSTRING || msg == CB_SELECTSTRING || msg == CB_GETDROPPEDCONTROLRECT ||
           msg == CB_FINDSTRINGEXACT;
  return false;
}

bool IsBuiltIn(UINT msg) {
  switch (msg) {
    case WM_SETTEXT: case WM_GETTEXT: case WM_GETTEXTLENGTH: case WM_COMMAND: case WM_CLOSE: case WM_NULL:
    case WM_WININICHANGE: case WM_DEVMODECHANGE: case PQ_WM_WINDOWQUERY: case PQ_WM_GETCLASSNAME: case PQ_WM_SAVEIMAGE:
      return true;
  }
  return false;
}

// List-box messages share their numbers with private WM_USER messages of
// other windows, so they carry list-box descriptors only to a list box.
bool IsListBoxMessage(UINT msg) {
  return msg == LB_ADDSTRING || msg == LB_GETCOUNT || msg == LB_GETTEXT || msg == LB_GETTEXTLEN;
}

Descriptor Describe(UINT msg, bool listBox, WPARAM wParam) {
  if (listBox && IsListBoxMessage(msg)) {
    if (msg == LB_ADDSTRING) return {wire::kText, kMaxText};
    if (msg == LB_GETTEXT) return {wire::kListTextOut, 0};
    return {wire::kValue, 0};
  }
  auto pit = ParamDescriptors().find({msg, wParam});
  if (pit != ParamDescriptors().end()) return pit->second;
  auto it = Descriptors().find(msg);
  return it == Descriptors().end() ? Descriptor{wire::kValue, 0} : it->second;
}

std::string ClassesDir() { return SessionDir() + "/classes"; }

bool IsListBoxClass(const std::string& name) { return Lower(name) == "listbox"; }

// Whether another program's window is a list box, as its program published.
bool ForeignIsListBox(HWND hwnd) {
  std::string path = ClassesDir() + "/" + std::to_string(HandleValue(hwnd));
  std::ifstream f(path);
  std::string cls;
  std::getline(f, cls);
  return IsListBoxClass(cls);
}

// Builds the request's lParam part; false when the sender's own data is bad.
bool PackLParam(UINT msg, WPARAM wParam, LPARAM lParam, bool posting, bool listBox, wire::Frame* f) {
  Descriptor d = Describe(msg, listBox, wParam);
  f->kind = (uint8_t)d.kind;
  f->lParam = 0;
  switch (d.kind) {
    case wire::kValue:
      f->lParam = lParam;
      return true;
    case wire::kGlobal:
      if (!GlobalSize((HGLOBAL)lParam)) return false;  // no block behind the handle
      f->lParam = lParam;
      return true;
    case wire::kText: {
      if (!lParam) {
        f->kind = wire::kValue;
        return true;
      }
      size_t limit = d.size ? d.size : kMaxText;
      const char* s = (const char*)lParam;
      size_t n = strnlen(s, limit);
      if (n >= limit) return false;  // no end within what the message may carry
      f->data.assign(s, n + 1);
      return true;
    }
    case wire::kBlock:
      if (!lParam) {
        f->kind = wire::kValue;
        return true;
      }
      f->data.assign((const char*)lParam, d.size);
      return true;
    case wire::kTextOut:
      if (posting || !lParam) return false;
      f->wParam = std::min<uint64_t>(wParam, kMaxText);
      return true;
    case wire::kListTextOut:
      if (posting || !lParam) return false;
      f->wParam = wParam;
      return true;
  }
  return false;
}

// Checks a request against this program's table; on success gives the lParam
// to hand to the window procedure (pointing into *payload for copied data).
bool UnpackLParam(const wire::Frame& f, const std::string& cls, std::shared_ptr<std::vector<char>>* payload,
                  LPARAM* lParam) {
  Descriptor d = Describe(f.msg, IsListBoxClass(cls), (WPARAM)f.wParam);
  *lParam = 0;
  if (f.kind == wire::kValue) {
    if (d.kind == wire::kValue && f.lParam != 0 && CarriesPointer(f.msg, cls)) return false;
    if (d.kind == wire::kGlobal) return GlobalSize((HGLOBAL)(intptr_t)f.lParam) != 0;
    if (d.kind != wire::kValue && f.lParam != 0) return false;  // a number where a pointer belongs
    if (!f.data.empty()) return false;
    *lParam = (d.kind == wire::kValue) ? (LPARAM)f.lParam : 0;
    return true;
  }
  if (f.kind != d.kind) return false;  // the two programs disagree on the message
  switch (d.kind) {
    case wire::kGlobal:
      if (!f.data.empty() || !GlobalSize((HGLOBAL)(intptr_t)f.lParam)) return false;
      *lParam = (LPARAM)f.lParam;
      return true;
    case wire::kText: {
      size_t limit = d.size ? d.size : kMaxText;
      if (f.data.empty() || f.data.size() > limit || f.data.back() != '\0') return false;
      *payload = std::make_shared<std::vector<char>>(f.data.begin(), f.data.end());
      *lParam = (LPARAM)(*payload)->data();
      return true;
    }
    case wire::kBlock:
      if (f.data.size() != d.size) return false;  // larger or smaller than it says
      *payload = std::make_shared<std::vector<char>>(std::max<size_t>(1, f.data.size()), '\0');
      memcpy((*payload)->data(), f.data.data(), f.data.size());
      *lParam = (LPARAM)(*payload)->data();
      return true;
    case wire::kTextOut:
    case wire::kListTextOut:
      return f.data.empty();
  }
  return false;
}

void WriteReply(SendContext& ctx, LRESULT result) {
  if (ctx.replied) return;
  ctx.replied = true;
  wire::Frame r;
  r.type = wire::kReply;
  r.seq = ctx.request.seq;
  r.hwnd = ctx.request.hwnd;
  r.msg = ctx.request.msg;
  r.lParam = result;
  r.pid = (uint32_t)getpid();
  if (ctx.outBuffer && !ctx.outBuffer->empty()) {
    auto& b = *ctx.outBuffer;
    b.back() = 0;  // whatever the procedure wrote, the text ends inside the buffer
    size_t n = strnlen(b.data(), b.size());
    r.data.assign(b.data(), n + 1);
  }
  if (ctx.conn && !ctx.conn->dead) WriteAll(ctx.conn, wire::Encode(r), (int)ctx.request.pid);
}

void HandleRequest(const std::shared_ptr<Conn>& c, const wire::Frame& f) {
  HWND hwnd = HandleFromValue<HWND>(f.hwnd);
  Window* w = Find(hwnd);
  bool toQueue = f.type == wire::kPost && f.hwnd == 0;  // PostAppMessage
  bool ok = toQueue || (w && !w->desktop && !w->destroying);
  std::shared_ptr<std::vector<char>> payload;
  LPARAM lParam = 0;
  if (ok) ok = UnpackLParam(f, w ? w->cls->name : std::string(), &payload, &lParam);
  if (f.type == wire::kPost) {
    if (ok) QueuePosted(hwnd, f.msg, (WPARAM)f.wParam, lParam, payload);
    return;
  }
  SendContext ctx;
  ctx.conn = c;
  ctx.request = f;
  if (!ok) {
    WriteReply(ctx, 0);
    return;
  }
  std::vector<char> out;
  WPARAM wParam = (WPARAM)f.wParam;
  if (f.kind == wire::kTextOut) {
    // The buffer size comes from the other program: bounded here, not trusted.
    size_t size = (size_t)std::min<uint64_t>(f.wParam, kMaxText);
    wParam = (WPARAM)size;
    out.assign(std::max<size_t>(1, size), 0);
    lParam = (LPARAM)out.data();
    ctx.outBuffer = size ? &out : nullptr;
  } else if (f.kind == wire::kListTextOut) {
    LRESULT len = CallProc(hwnd, LB_GETTEXTLEN, wParam, 0);
    if (len < 0 || (size_t)len >= kMaxText || !Find(hwnd)) {
      WriteReply(ctx, len < 0 ? len : 0);
      return;
    }
    out.assign((size_t)len + 1, 0);
    lParam = (LPARAM)out.data();
    ctx.outBuffer = &out;
  }
  g_sendStack.push_back(&ctx);
  LRESULT result = CallProc(hwnd, f.msg, wParam, lParam);
  g_sendStack.pop_back();
  WriteReply(ctx, result);
}

void ProcessConn(const std::shared_ptr<Conn>& c) {
  for (;;) {
    if (c->dead) return;
    wire::Frame f;
    wire::Parse p = wire::Decode(c->in, &f, PELQUIN_MAX_MESSAGE_BYTES);
    if (p == wire::Parse::kNeedMore) return;
    if (p == wire::Parse::kBad || f.type == wire::kReply) {
      CloseConn(c);  // the stream cannot be trusted past a bad frame
      return;
    }
    HandleRequest(c, f);
  }
}

}  // namespace

void EnsureListening() {
  if (g_listen >= 0) return;
  std::string dir = SessionDir();
  if (dir.empty()) return;
  std::error_code ec;
  fs::create_directories(dir + "/sock", ec);
  fs::create_directories(dir + "/windows", ec);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  sockaddr_un addr;
  socklen_t len;
  Address(getpid(), &addr, &len);
  if (addr.sun_path[0]) unlink(addr.sun_path);  // left by an ended program with our pid
  if (bind(fd, (sockaddr*)&addr, len) != 0 || listen(fd, 64) != 0) {
    close(fd);
    return;
  }
  g_listen = fd;
  if (addr.sun_path[0]) g_ownSocket = addr.sun_path;
  static bool registered = false;
  if (!registered) {
    registered = true;
    atexit(CleanUpAtExit);
  }
  EnsureApplication();
  g_listenNotifier = new QSocketNotifier((qintptr)fd, QSocketNotifier::Read);
  QObject::connect(g_listenNotifier, &QSocketNotifier::activated, [] { AcceptAll(); });
}

void PublishClass(Window* w) {
  if (!w || !IsListBoxClass(w->cls->name)) return;
  std::error_code ec;
  fs::create_directories(ClassesDir(), ec);
  std::string path = ClassesDir() + "/" + std::to_string(HandleValue(w->hwnd));
  std::ofstream f(path, std::ios::trunc);
  f << Lower(w->cls->name) << "\n";
  g_ownEntries.push_back(path);
}

void UnpublishClass(Window* w) {
  if (!w || !IsListBoxClass(w->cls->name)) return;
  std::string path = ClassesDir() + "/" + std::to_string(HandleValue(w->hwnd));
  unlink(path.c_str());
  g_ownEntries.erase(std::remove(g_ownEntries.begin(), g_ownEntries.end(), path), g_ownEntries.end());
}

void PublishWindow(Window* w) {
  if (!w || !IsTopLevel(w)) return;
  std::string dir = WindowsDir();
  std::string path = dir + "/" + std::to_string(HandleValue(w->hwnd));
  if (w->text.empty()) {
    if (w->published) UnpublishWindow(w);
    return;
  }
  std::error_code ec;
  fs::create_directories(dir, ec);
  std::string tmp = path + ".tmp" + std::to_string(getpid());
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) return;
    f << "pid " << getpid() << "\nclass " << Escape(w->cls->name) << "\ntitle " << Escape(w->text)
      << "\nsocket " << Escape(g_ownSocket) << "\n";
    if (!f) return;
  }
  if (rename(tmp.c_str(), path.c_str()) != 0) {
    unlink(tmp.c_str());
    return;
  }
  if (!w->published) g_ownEntries.push_back(path);
  w->published = true;
}

void UnpublishWindow(Window* w) {
  if (!w || !w->published) return;
  std::string path = WindowsDir() + "/" + std::to_string(HandleValue(w->hwnd));
  unlink(path.c_str());
  g_ownEntries.erase(std::remove(g_ownEntries.begin(), g_ownEntries.end(), path), g_ownEntries.end());
  w->published = false;
}

bool IsForeignWindow(HWND hwnd) {
  UINT h = HandleValue(hwnd);
  if (!h || h > 0xFFFF || Find(hwnd)) return false;
  if (PelquinHandleKind(h) != 'W') return false;
  int owner = PelquinHandleOwner(h);
  return owner != 0 && owner != getpid() && ProcessAlive(owner);
}

LRESULT SendToProgram(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool* ok) {
  *ok = false;
  int pid = PelquinHandleOwner(HandleValue(hwnd));
  wire::Frame f;
  f.type = wire::kSend;
  f.seq = g_seq++;
  f.hwnd = HandleValue(hwnd);
  f.msg = msg;
  f.wParam = wParam;
  f.pid = (uint32_t)getpid();
  bool listBox = IsListBoxMessage(msg) && ForeignIsListBox(hwnd);
  if (!PackLParam(msg, wParam, lParam, false, listBox, &f)) return 0;
  EnsureListening();
  auto c = Connect(pid);
  if (!c) return 0;
  if (!WriteAll(c, wire::Encode(f), pid)) {
    CloseConn(c);
    g_outgoing.erase(pid);
    return 0;
  }
  // Wait for the answer, answering meanwhile what is sent to us.
  for (;;) {
    wire::Frame r;
    wire::Parse p = wire::Decode(c->in, &r, PELQUIN_MAX_MESSAGE_BYTES);
    if (p == wire::Parse::kBad) break;
    if (p == wire::Parse::kFrame) {
      if (r.type != wire::kReply || r.seq != f.seq) continue;  // a late answer to an earlier wait
      Descriptor d = Describe(msg, listBox, wParam);
      if (d.kind == wire::kTextOut) {
        // Never more than the caller's buffer, and always ended inside it.
        size_t cap = std::min<size_t>(wParam, kMaxText);
        char* buf = (char*)lParam;
        if (!cap) return 0;
        size_t n = std::min(r.data.size(), cap);
        memcpy(buf, r.data.data(), n);
        if (n == 0 || buf[n - 1] != 0) buf[std::min(n, cap - 1)] = 0;
        *ok = true;
        return (LRESULT)strnlen(buf, cap);
      }
      if (d.kind == wire::kListTextOut) {
        // The answer must be the text the count says, with its end.
        if (r.lParam < 0) {
          *ok = true;
          return (LRESULT)r.lParam;
        }
        if (r.data.size() != (size_t)r.lParam + 1 || r.data.back() != 0 || strnlen(r.data.data(), r.data.size()) != (size_t)r.lParam)
          return -1;
        memcpy((char*)lParam, r.data.data(), r.data.size());
      }
      *ok = true;
      return (LRESULT)r.lParam;
    }
    auto fds = PollSet(c->fd, POLLIN);
    int n = poll(fds.data(), fds.size(), 1000);
    if (n < 0 && errno != EINTR) break;
    if (n == 0) {
      if (!ProcessAlive(pid)) break;
      continue;
    }
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      if (!ReadSome(c)) {
        // Take what came before the end, then give up if no answer is in it.
        wire::Frame last;
        std::string copy = c->in;
        bool found = false;
        while (wire::Decode(copy, &last, PELQUIN_MAX_MESSAGE_BYTES) == wire::Parse::kFrame)
          if (last.type == wire::kReply && last.seq == f.seq) found = true;
        if (!found) break;
      }
    }
    ServiceIncoming(fds, 2, true);
  }
  CloseConn(c);
  g_outgoing.erase(pid);
  return 0;
}

// A posted message to another program: to one of its windows, or with no
// window (hwnd 0) to its queue.
static BOOL PostToPid(int pid, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!ProcessAlive(pid) || pid == getpid()) return FALSE;
  wire::Frame f;
  f.type = wire::kPost;
  f.seq = g_seq++;
  f.hwnd = HandleValue(hwnd);
  f.msg = msg;
  f.wParam = wParam;
  f.pid = (uint32_t)getpid();
  bool listBox = hwnd && IsListBoxMessage(msg) && ForeignIsListBox(hwnd);
  if (!PackLParam(msg, wParam, lParam, true, listBox, &f)) return FALSE;
  EnsureListening();
  auto c = Connect(pid);
  if (!c) return FALSE;
  if (!WriteAll(c, wire::Encode(f), pid)) {
    CloseConn(c);
    g_outgoing.erase(pid);
    return FALSE;
  }
  return TRUE;
}

BOOL PostToProgram(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return PostToPid(PelquinHandleOwner(HandleValue(hwnd)), hwnd, msg, wParam, lParam);
}

BOOL PostToTask(int pid, UINT msg, WPARAM wParam, LPARAM lParam) {
  return PostToPid(pid, nullptr, msg, wParam, lParam);
}

bool InInterProgramSend() { return !g_sendStack.empty(); }

bool InInterProgramSendOf(HWND hwnd, UINT msg) {
  return !g_sendStack.empty() && g_sendStack.back()->request.hwnd == HandleValue(hwnd) &&
         g_sendStack.back()->request.msg == msg;
}

void ReplyInterProgram(LRESULT result) {
  if (g_sendStack.empty()) return;
  WriteReply(*g_sendStack.back(), result);
}

}  // namespace pelquin::user

using namespace pelquin::user;

namespace {

bool CheckDescriptor(int kind, DWORD* size) {
  switch (kind) {
    case PELQUIN_LPARAM_VALUE:
    case PELQUIN_LPARAM_GLOBAL:
      *size = 0;
      return true;
    case PELQUIN_LPARAM_TEXT:
      if (*size == 1 || *size > PELQUIN_MAX_MESSAGE_BYTES) return false;
      if (*size == 0) *size = kMaxText;
      return true;
    case PELQUIN_LPARAM_BLOCK:
      return *size != 0 && *size <= PELQUIN_MAX_MESSAGE_BYTES;
  }
  return false;
}

}  // namespace

BOOL PelquinDescribeMessageParam(UINT msg, WPARAM wParam, int kind, DWORD size) {
  if (IsBuiltIn(msg) || !CheckDescriptor(kind, &size)) return FALSE;
  ParamDescriptors()[{msg, wParam}] = {kind, size};
  return TRUE;
}

BOOL PelquinDescribeMessage(UINT msg, int kind, DWORD size) {
  if (IsBuiltIn(msg) || !CheckDescriptor(kind, &size)) return FALSE;
  Descriptors()[msg] = {kind, size};
  return TRUE;
}

HWND FindWindow(LPCSTR className, LPCSTR title) {
  std::string cls = className && !IS_INTRESOURCE(className) ? className : "";
  auto matches = [&](const std::string& c, const std::string& t) {
    if (!cls.empty() && Lower(c) != Lower(cls)) return false;
    if (title && t != title) return false;
    return true;
  };
  for (HWND h : TopLevels()) {
    Window* w = Find(h);
    if (w && !w->destroying && matches(w->cls->name, w->text)) return h;
  }
  std::error_code ec;
  std::vector<Entry> found;
  for (auto& de : fs::directory_iterator(WindowsDir(), ec)) {
    std::string name = de.path().filename().string();
    if (name.find('.') != std::string::npos) continue;  // a file being written
    Entry e;
    if (!ReadEntry(de.path(), &e)) continue;
    if (e.pid == getpid()) continue;
    // An entry of a program that has ended, or whose handle went elsewhere, goes.
    if (!ProcessAlive(e.pid) || PelquinHandleOwner(e.handle) != e.pid) {
      fs::remove(de.path(), ec);
      continue;
    }
    if (matches(e.cls, e.title)) found.push_back(e);
  }
  if (found.empty()) return nullptr;
  std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) { return a.handle < b.handle; });
  return HandleFromValue<HWND>(found.front().handle);
}

std::vector<HWND> PelquinSessionWindows() {
  std::vector<HWND> out;
  for (HWND h : TopLevels()) {
    Window* w = Find(h);
    if (w && !w->destroying && !w->text.empty()) out.push_back(h);
  }
  std::error_code ec;
  std::vector<UINT> others;
  for (auto& de : fs::directory_iterator(WindowsDir(), ec)) {
    if (de.path().filename().string().find('.') != std::string::npos) continue;
    Entry e;
    if (!ReadEntry(de.path(), &e) || e.pid == getpid()) continue;
    if (ProcessAlive(e.pid) && PelquinHandleOwner(e.handle) == e.pid) others.push_back(e.handle);
  }
  std::sort(others.begin(), others.end());
  for (UINT h : others) out.push_back(HandleFromValue<HWND>(h));
  return out;
}

HTASK GetCurrentTask() { return (HTASK)(intptr_t)getpid(); }

HTASK GetWindowTask(HWND hwnd) {
  if (Find(hwnd)) return GetCurrentTask();
  if (IsForeignWindow(hwnd)) return (HTASK)(intptr_t)PelquinHandleOwner(HandleValue(hwnd));
  return nullptr;
}

BOOL PelquinIsOwnWindow(HWND hwnd) { return Find(hwnd) ? TRUE : FALSE; }

int PelquinWindowProcess(HWND hwnd) {
  if (Find(hwnd)) return getpid();
  return IsForeignWindow(hwnd) ? PelquinHandleOwner(HandleValue(hwnd)) : 0;
}

// Registered messages live in one file of the session, under a lock, so every
// program gets the same number for the same name.
UINT RegisterWindowMessage(LPCSTR name) {
  if (!name || !*name) return 0;
  std::string n = name;
  if (n.size() > 255) return 0;
  for (unsigned char ch : n)
    if (ch < 0x20) return 0;
  static std::map<std::string, UINT, NoCaseLess> cache;
  if (auto it = cache.find(n); it != cache.end()) return it->second;
  std::string dir = PelquinSessionDir() ? PelquinSessionDir() : "";
  if (dir.empty()) return 0;
  std::error_code ec;
  fs::create_directories(dir, ec);
  std::string path = dir + "/messages";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  if (flock(fd, LOCK_EX) != 0) {
    close(fd);
    return 0;
  }
  std::string text;
  char buf[4096];
  ssize_t r;
  while ((r = read(fd, buf, sizeof buf)) > 0 && text.size() < (1u << 24)) text.append(buf, (size_t)r);
  UINT result = 0, highest = 0xBFFF;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    auto sp = line.find(' ');
    if (sp == std::string::npos) continue;
    char* end = nullptr;
    const std::string number = line.substr(0, sp);  // end points into it
    unsigned long v = strtoul(number.c_str(), &end, 16);
    if (!end || *end || v < 0xC000 || v > 0xFFFF) continue;
    highest = std::max(highest, (UINT)v);
    if (Lower(line.substr(sp + 1)) == Lower(n)) result = (UINT)v;
  }
  if (!result && highest < 0xFFFF) {
    result = highest + 1;
    char entry[300];
    int len = snprintf(entry, sizeof entry, "%04X %s\n", result, n.c_str());
    lseek(fd, 0, SEEK_END);
    if (write(fd, entry, (size_t)len) != len) result = 0;
  }
  flock(fd, LOCK_UN);
  close(fd);
  if (result) cache[n] = result;
  return result;
}
