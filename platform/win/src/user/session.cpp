// The programs of a session: published windows, FindWindow, registered
// messages, and messages to and from other programs over Unix sockets.
#include "../kernel/kernel_internal.h"
#include "user_internal.h"
#include "windowlist.h"
#include "wire.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <dirent.h>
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

// Text limit in bytes, the terminator included, so the longest text that travels is 65535
// characters.
constexpr size_t kMaxText = 64 * 1024;

// A null session folder becomes an empty string, which EnsureListening takes as "no session" and
// then opens no socket.
std::string SessionDir() {
  const char* s = PelquinSessionDir();
  return s ? s : "";
}

// Signal 0 delivers nothing and just tests that the process exists. EPERM also means it exists,
// but under another user. Zero and negative pids are turned away first because kill would take
// them as process groups.
bool ProcessAlive(int pid) {
  if (pid <= 0) return false;
  return kill(pid, 0) == 0 || errno == EPERM;
}

// ---- Sockets -----------------------------------------------------------------

uint64_t Fnv(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

// A folder only this user can enter; false when it is someone else's, a
// link, or open to others and cannot be closed.
bool PrivateFolder(const std::string& dir) {
  mkdir(dir.c_str(), 0700);
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return false;
  return (st.st_mode & 077) == 0 || chmod(dir.c_str(), 0700) == 0;
}

// Where a program's socket lies: in the session's sock folder, or, when the
// session folder is too deep for a socket path, under a short name in a
// private folder of the runtime folder.  Never in the abstract namespace,
// which has no permissions: another user could bind the name first.
std::string SocketPath(int pid) {
  constexpr size_t kMax = sizeof(sockaddr_un::sun_path);
  std::string path = SessionDir() + "/sock/" + std::to_string(pid);
  if (path.size() < kMax) return path;
  char name[96];
  snprintf(name, sizeof name, "/pelquin-%u/%016llx-%d", (unsigned)getuid(),
           (unsigned long long)Fnv(SessionDir()), pid);
  const char* run = getenv("XDG_RUNTIME_DIR");
  if (run && run[0] == '/' && strlen(run) + strlen(name) < kMax) return std::string(run) + name;
  return std::string("/tmp") + name;
}

bool Address(int pid, sockaddr_un* addr, socklen_t* len) {
  memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  std::string path = SocketPath(pid);
  if (path.size() >= sizeof addr->sun_path) return false;
  memcpy(addr->sun_path, path.c_str(), path.size() + 1);
  *len = (socklen_t)(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  return true;
}

bool SameUser(int fd, int* pid) {
  ucred peer{};
  socklen_t peerLen = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerLen) != 0 || peer.uid != getuid()) return false;
  if (pid) *pid = peer.pid;
  return true;
}

// What one peer program may leave in our queue at a time: past it, its
// posts are dropped, as a full queue drops posts.
struct PostBudget {
  size_t count = 0, bytes = 0;
};
constexpr size_t kMaxPostsPerPeer = 2000;
constexpr size_t kMaxPostBytesPerPeer = 8u << 20;
// Replies a peer leaves unread: past this it is cut off.
constexpr size_t kMaxUnsent = 2 * (PELQUIN_MAX_MESSAGE_BYTES + wire::kHeader);
// Connections taken at a time, in all and from one program.
constexpr size_t kMaxConnections = 128, kMaxConnectionsPerPeer = 8;

struct Conn {
  int fd = -1;
  int pid = 0;  // the peer's, as the kernel tells it
  std::string in, out;
  QSocketNotifier* notifier = nullptr;
  QSocketNotifier* writeNotifier = nullptr;
  std::shared_ptr<PostBudget> budget;
  bool dead = false;
  // A connection of ours to another program: the requests waited for (a
  // request sent while serving a wait waits above it), answers taken for
  // waits further down, when the program last answered anything, and the
  // sequence number of the question whether it is alive.
  std::set<uint32_t> waiting;
  std::map<uint32_t, wire::Frame> early;
  std::chrono::steady_clock::time_point heard;
  uint32_t ping = 0;
};

// How long a program that answers nothing, not even whether it is alive, is
// waited for; one that answers stays waited for (a dialog box it shows may
// take a person's time).
constexpr std::chrono::milliseconds kDefaultHungWait{30000};
std::chrono::milliseconds g_hungWait = kDefaultHungWait;

int g_listen = -1;
int g_reserveFd = -1;  // given up to refuse a connection when descriptors run out
QSocketNotifier* g_listenNotifier = nullptr;
std::vector<std::shared_ptr<Conn>> g_incoming;
std::map<int, std::shared_ptr<Conn>> g_outgoing;  // by the receiving program's pid
std::map<int, std::weak_ptr<PostBudget>> g_budgets;  // by the sending program's pid
// Numbers outgoing frames. A reply repeats the number of its request, which is how SendToProgram
// recognises its own answer.
uint32_t g_seq = 1;

// A request from another program while its window procedure runs. It lives on the stack of
// HandleRequest, as does the buffer outBuffer points to, so pointers to it must be gone before
// that function returns.
struct SendContext {
  std::shared_ptr<Conn> conn;
  wire::Frame request;
  bool replied = false;
  std::vector<char>* outBuffer = nullptr;
};
// Innermost request last. It can hold several, because a window procedure may itself send to
// another program and, while waiting, be handed further requests.
std::vector<SendContext*> g_sendStack;

void DropNotifier(QSocketNotifier** n) {
  if (!*n) return;
  (*n)->setEnabled(false);
  (*n)->deleteLater();
  *n = nullptr;
}

void CloseConn(const std::shared_ptr<Conn>& c) {
  if (c->dead) return;
  c->dead = true;
  DropNotifier(&c->notifier);
  DropNotifier(&c->writeNotifier);
  if (c->fd >= 0) close(c->fd);
  c->fd = -1;
  c->in.clear();
  c->out.clear();
}

// A peer cut off for what it did, said on stderr so that the one who runs
// the program can tell a dropped peer from one that went.
void DropPeer(const std::shared_ptr<Conn>& c, const char* why) {
  if (c->dead) return;
  std::fprintf(stderr, "program %d: the connection of program %d is closed: %s\n", int(getpid()), c->pid, why);
  CloseConn(c);
}

// A connection that fails other than by its peer going (its descriptor
// closed elsewhere in this program, say) is said on stderr too.
void NoteFailure(const std::shared_ptr<Conn>& c, int err) {
  if (err != ECONNRESET && err != EPIPE)
    std::fprintf(stderr, "program %d: the connection of program %d failed: %s\n", int(getpid()), c->pid, strerror(err));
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
      if (c->in.size() > 2 * (PELQUIN_MAX_MESSAGE_BYTES + wire::kHeader)) {
        DropPeer(c, "it sent more than any frame holds");
        return false;
      }
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
    NoteFailure(c, errno);
    return false;
  }
}

// Sends what is queued for the peer as far as it takes it now, and watches
// for room for the rest; false when the peer is gone.
bool Flush(const std::shared_ptr<Conn>& c) {
  if (c->dead) return false;
  size_t done = 0;
  while (done < c->out.size()) {
    ssize_t n = send(c->fd, c->out.data() + done, c->out.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += (size_t)n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    NoteFailure(c, n < 0 ? errno : EPIPE);
    return false;
  }
  c->out.erase(0, done);
  if (!c->out.empty() && !c->writeNotifier && QCoreApplication::instance()) {
    c->writeNotifier = new QSocketNotifier((qintptr)c->fd, QSocketNotifier::Write);
    std::weak_ptr<Conn> weak = c;
    QObject::connect(c->writeNotifier, &QSocketNotifier::activated, [weak] {
      if (auto conn = weak.lock(); conn && !Flush(conn)) CloseConn(conn);
    });
  }
  if (c->writeNotifier) c->writeNotifier->setEnabled(!c->out.empty());
  return true;
}

// Queues a frame for the peer without ever waiting on it: a peer that leaves
// too much unread is cut off.
bool Queue(const std::shared_ptr<Conn>& c, const std::string& frame) {
  if (c->dead || c->out.size() + frame.size() > kMaxUnsent) return false;
  c->out += frame;
  return Flush(c);
}

void ProcessConn(const std::shared_ptr<Conn>& c);
void AcceptAll();

// Reads every incoming connection that has data, and sends what waits for
// those that have room; with handle, also acts on what came.
void ServiceIncoming(const std::vector<pollfd>& fds, size_t firstIncoming, bool handle) {
  if (g_listen >= 0 && fds.size() > 0 && fds[0].fd == g_listen && (fds[0].revents & POLLIN)) AcceptAll();
  std::vector<std::shared_ptr<Conn>> ready;
  for (size_t i = firstIncoming; i < fds.size(); ++i) {
    if (!fds[i].revents) continue;
    for (auto& c : g_incoming)
      if (c->fd == fds[i].fd) {
        if ((fds[i].revents & POLLOUT) && !Flush(c)) CloseConn(c);
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) ready.push_back(c);
      }
  }
  for (auto& c : ready) {
    bool open = ReadSome(c);
    if (handle) ProcessConn(c);
    if (!open) CloseConn(c);
  }
  g_incoming.erase(std::remove_if(g_incoming.begin(), g_incoming.end(), [](auto& c) { return c->dead; }),
                   g_incoming.end());
}

short Events(const std::shared_ptr<Conn>& c) { return (short)(POLLIN | (c->out.empty() ? 0 : POLLOUT)); }

std::vector<pollfd> PollSet(const std::shared_ptr<Conn>& extra) {
  std::vector<pollfd> fds;
  fds.push_back({g_listen, POLLIN, 0});
  fds.push_back({extra->fd, Events(extra), 0});
  for (auto& c : g_incoming)
    if (!c->dead) fds.push_back({c->fd, Events(c), 0});
  return fds;
}

std::shared_ptr<Conn> Connect(int pid) {
  auto it = g_outgoing.find(pid);
  if (it != g_outgoing.end() && !it->second->dead) return it->second;
  sockaddr_un addr;
  socklen_t len;
  if (!Address(pid, &addr, &len)) return nullptr;
  // Non-blocking: a program that never accepts makes connect fail, not wait.
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return nullptr;
  int peerPid = 0;
  // The socket must be that program's: another user's is not spoken to.
  if (connect(fd, (sockaddr*)&addr, len) != 0 || !SameUser(fd, &peerPid) || peerPid != pid) {
    close(fd);
    return nullptr;
  }
  auto c = std::make_shared<Conn>();
  c->fd = fd;
  c->pid = pid;
  g_outgoing[pid] = c;
  return c;
}

// The path used when the Qt event loop finds data; ServiceIncoming does the same work during a
// blocking wait.
void OnIncomingReadable(const std::shared_ptr<Conn>& c) {
  bool open = ReadSome(c);
  ProcessConn(c);
  if (!open) CloseConn(c);
  g_incoming.erase(std::remove_if(g_incoming.begin(), g_incoming.end(), [](auto& x) { return x->dead; }),
                   g_incoming.end());
}

std::shared_ptr<PostBudget> BudgetOf(int pid) {
  auto& weak = g_budgets[pid];
  auto b = weak.lock();
  if (!b) weak = b = std::make_shared<PostBudget>();
  return b;
}

// Takes one waiting connection when no descriptor is left, only to close it,
// so the listening socket does not stay ready for ever.
void RefuseOneWithReserve() {
  if (g_reserveFd < 0) return;
  close(g_reserveFd);
  int fd = accept4(g_listen, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd >= 0) close(fd);
  g_reserveFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
}

void AcceptAll() {
  for (int round = 0; round < 256; ++round) {
    int fd = accept4(g_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR) continue;
      if (errno == EMFILE || errno == ENFILE) RefuseOneWithReserve();
      return;
    }
    // Only programs of the same user take part in a session, each with a
    // few connections at most.
    int pid = 0;
    g_incoming.erase(std::remove_if(g_incoming.begin(), g_incoming.end(), [](auto& c) { return c->dead; }),
                     g_incoming.end());
    if (!SameUser(fd, &pid) || g_incoming.size() >= kMaxConnections ||
        (size_t)std::count_if(g_incoming.begin(), g_incoming.end(), [&](auto& c) { return c->pid == pid; }) >=
            kMaxConnectionsPerPeer) {
      close(fd);
      continue;
    }
    auto c = std::make_shared<Conn>();
    c->fd = fd;
    c->pid = pid;
    c->budget = BudgetOf(pid);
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

std::string g_ownSocket;

void CleanUpAtExit() {
  if (!g_ownSocket.empty()) unlink(g_ownSocket.c_str());
}

// ---- Descriptors -------------------------------------------------------------

// Beyond the wire's kinds: messages never taken from another program, and
// messages taken only with both parameters 0 (given anything else, the
// window procedure would write through them).
constexpr int kRefused = -1, kZeroOnly = -2;

struct Descriptor {
  int kind;
  DWORD size;
};

constexpr Descriptor kPlain{wire::kValue, 0}, kInText{wire::kText, kMaxText}, kNo{kRefused, 0},
    kZero{kZeroOnly, 0};

// The standard messages another program may send to any window: those whose
// parameters are plain numbers (keys included), and texts in and out.  Every other standard
// message, and every message of the class library (0x0360..0x037F), can
// carry a pointer and is refused.
const std::map<UINT, Descriptor>& StandardMessages() {
  static const std::map<UINT, Descriptor> table = {
      {WM_NULL, kPlain},           {WM_SETTEXT, kInText},      {WM_GETTEXT, {wire::kTextOut, 0}},
      {WM_GETTEXTLENGTH, kPlain},  {WM_CLOSE, kPlain},         {WM_QUERYENDSESSION, kPlain},
      {WM_ENDSESSION, kPlain},     {WM_SYSCOLORCHANGE, kPlain}, {WM_WININICHANGE, kInText},
      {WM_DEVMODECHANGE, kInText}, {WM_ACTIVATEAPP, kPlain},   {WM_FONTCHANGE, kPlain},
      {WM_TIMECHANGE, kPlain},     {WM_CANCELMODE, kPlain},    {WM_GETFONT, kPlain},
      {WM_COMMAND, kPlain},        {WM_SYSCOMMAND, kPlain},    {WM_CUT, kPlain},
      {WM_COPY, kPlain},           {WM_PASTE, kPlain},         {WM_CLEAR, kPlain},
      {WM_UNDO, kPlain},           {WM_KEYDOWN, kPlain},       {WM_KEYUP, kPlain},
      {WM_CHAR, kPlain},           {WM_DEADCHAR, kPlain},      {WM_SYSKEYDOWN, kPlain},
      {WM_SYSKEYUP, kPlain},       {WM_SYSCHAR, kPlain},       {WM_SYSDEADCHAR, kPlain},
      {WM_NEXTDLGCTL, kPlain},  // a window handle or a direction: found, not followed
      // The platform's own, answered before any window procedure.
      {PQ_WM_WINDOWQUERY, kPlain}, {PQ_WM_GETCLASSNAME, {wire::kTextOut, 0}}, {PQ_WM_SAVEIMAGE, kInText},
  };
  return table;
}

// The standard controls' own messages (numbers other windows use for their
// private messages), by class.
const std::map<UINT, Descriptor>* ControlMessages(const std::string& cls) {
  static const std::map<UINT, Descriptor> button = {
      {BM_GETCHECK, kPlain}, {BM_SETCHECK, kPlain}, {BM_GETSTATE, kPlain},
      {BM_SETSTATE, kPlain}, {BM_SETSTYLE, kPlain}, {BM_CLICK, kPlain},
  };
  static const std::map<UINT, Descriptor> edit = {
      {EM_GETSEL, kZero},          {EM_SETSEL, kPlain},           {EM_LINESCROLL, kPlain},
      {EM_GETMODIFY, kPlain},      {EM_SETMODIFY, kPlain},        {EM_GETLINECOUNT, kPlain},
      {EM_LINEINDEX, kPlain},      {EM_LINELENGTH, kPlain},       {EM_REPLACESEL, kInText},
      {EM_LIMITTEXT, kPlain},      {EM_CANUNDO, kPlain},          {EM_UNDO, kPlain},
      {EM_FMTLINES, kPlain},       {EM_LINEFROMCHAR, kPlain},     {EM_SETPASSWORDCHAR, kPlain},
      {EM_EMPTYUNDOBUFFER, kPlain}, {EM_GETFIRSTVISIBLELINE, kPlain}, {EM_SETREADONLY, kPlain},
      {EM_GETPASSWORDCHAR, kPlain},
  };
  // Item data is left out: an owner may keep pointers there.
  static const std::map<UINT, Descriptor> listbox = {
      {LB_ADDSTRING, kInText},     {LB_INSERTSTRING, kInText},   {LB_DELETESTRING, kPlain},
      {LB_RESETCONTENT, kPlain},   {LB_SETSEL, kPlain},          {LB_SETCURSEL, kPlain},
      {LB_GETSEL, kPlain},         {LB_GETCURSEL, kPlain},       {LB_GETTEXT, {wire::kListTextOut, 0}},
      {LB_GETTEXTLEN, kPlain},     {LB_GETCOUNT, kPlain},        {LB_SELECTSTRING, kInText},
      {LB_GETTOPINDEX, kPlain},    {LB_FINDSTRING, kInText},     {LB_GETSELCOUNT, kPlain},
      {LB_GETHORIZONTALEXTENT, kPlain}, {LB_SETHORIZONTALEXTENT, kPlain}, {LB_SETCOLUMNWIDTH, kPlain},
      {LB_SETTOPINDEX, kPlain},    {LB_SELITEMRANGE, kPlain},    {LB_SETCARETINDEX, kPlain},
      {LB_GETCARETINDEX, kPlain},  {LB_SETITEMHEIGHT, kPlain},   {LB_GETITEMHEIGHT, kPlain},
      {LB_FINDSTRINGEXACT, kInText},
  };
  static const std::map<UINT, Descriptor> combobox = {
      {CB_GETEDITSEL, kZero},      {CB_LIMITTEXT, kPlain},       {CB_SETEDITSEL, kPlain},
      {CB_ADDSTRING, kInText},     {CB_DELETESTRING, kPlain},    {CB_GETCOUNT, kPlain},
      {CB_GETCURSEL, kPlain},      {CB_GETLBTEXT, {wire::kListTextOut, 0}}, {CB_GETLBTEXTLEN, kPlain},
      {CB_INSERTSTRING, kInText},  {CB_RESETCONTENT, kPlain},    {CB_FINDSTRING, kInText},
      {CB_SELECTSTRING, kInText},  {CB_SETCURSEL, kPlain},       {CB_SHOWDROPDOWN, kPlain},
      {CB_SETITEMHEIGHT, kPlain},  {CB_GETITEMHEIGHT, kPlain},   {CB_SETEXTENDEDUI, kPlain},
      {CB_GETEXTENDEDUI, kPlain},  {CB_GETDROPPEDSTATE, kPlain}, {CB_FINDSTRINGEXACT, kInText},
  };
  static const std::map<UINT, Descriptor> scrollbar = {
      {SBM_SETPOS, kPlain}, {SBM_GETPOS, kPlain}, {SBM_SETRANGE, kPlain}, {SBM_SETRANGEREDRAW, kPlain},
  };
  static const std::map<UINT, Descriptor> statics = {{STM_GETICON, kPlain}};
  static const std::map<std::string, const std::map<UINT, Descriptor>*> byClass = {
      {"button", &button},       {"edit", &edit},           {"listbox", &listbox},
      {"combobox", &combobox},   {"scrollbar", &scrollbar}, {"static", &statics},
  };
  auto it = byClass.find(Lower(cls));
  return it == byClass.end() ? nullptr : it->second;
}

// Messages a program may describe for itself: not the standard ones, which
// have their meaning everywhere.
bool IsSystemMessage(UINT msg) {
  if (StandardMessages().count(msg)) return true;
  if (msg >= 0x0360 && msg <= 0x037F) return true;  // the class library's
  switch (msg) {
    case WM_CREATE: case WM_DESTROY: case WM_MOVE: case WM_SIZE: case WM_ACTIVATE: case WM_SETFOCUS:
    case WM_KILLFOCUS: case WM_ENABLE: case WM_SETREDRAW: case WM_PAINT: case WM_QUIT: case WM_QUERYOPEN:
    case WM_ERASEBKGND: case WM_SHOWWINDOW: case WM_CTLCOLOR: case WM_SETCURSOR: case WM_MOUSEACTIVATE:
    case WM_CHILDACTIVATE: case WM_MOUSEWHEEL: case WM_QUEUESYNC: case WM_GETMINMAXINFO: case WM_PAINTICON: case WM_ICONERASEBKGND:
    case WM_SPOOLERSTATUS: case WM_DRAWITEM: case WM_MEASUREITEM: case WM_DELETEITEM:
    case WM_VKEYTOITEM: case WM_CHARTOITEM: case WM_SETFONT: case WM_QUERYDRAGICON: case WM_COMPAREITEM:
    case WM_COMPACTING: case WM_COMMNOTIFY: case WM_WINDOWPOSCHANGING: case WM_WINDOWPOSCHANGED: case WM_POWER:
    case WM_INITDIALOG: case WM_TIMER: case WM_HSCROLL: case WM_VSCROLL: case WM_INITMENU: case WM_INITMENUPOPUP:
    case WM_MENUSELECT: case WM_MENUCHAR: case WM_ENTERIDLE: case WM_PARENTNOTIFY: case WM_MDICREATE:
    case WM_MDIDESTROY: case WM_MDIACTIVATE: case WM_DROPFILES: case WM_RENDERFORMAT: case WM_RENDERALLFORMATS:
    case WM_DESTROYCLIPBOARD: case WM_QUERYNEWPALETTE: case WM_PALETTEISCHANGING: case WM_PALETTECHANGED:
      return true;
  }
  return (msg >= WM_NCCREATE && msg <= WM_NCMBUTTONDBLCLK) || (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) ||
         (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST);
}

// The program's own messages, as it described them.
std::map<UINT, Descriptor>& Descriptors() {
  static std::map<UINT, Descriptor> table;
  return table;
}

// Messages whose lParam differs with wParam: (message, wParam) before the message's own entry.
std::map<std::pair<UINT, WPARAM>, Descriptor>& ParamDescriptors() {
  static std::map<std::pair<UINT, WPARAM>, Descriptor> table;
  return table;
}

// How a message to a window of class cls crosses: the control's own
// messages first, then the standard ones, then what this program described.
// Anything else is refused; a sender packs it as a plain value and leaves
// the judgement to the receiver.
Descriptor Describe(UINT msg, const std::string& cls, WPARAM wParam) {
  if (auto* control = ControlMessages(cls); control && msg >= WM_USER) {
    auto it = control->find(msg);
    if (it != control->end()) return it->second;
  }
  auto st = StandardMessages().find(msg);
  if (st != StandardMessages().end()) return st->second;
  if (IsSystemMessage(msg)) return kNo;
  auto pit = ParamDescriptors().find({msg, wParam});
  if (pit != ParamDescriptors().end()) return pit->second;
  auto it = Descriptors().find(msg);
  return it == Descriptors().end() ? kNo : it->second;
}

// The control messages' numbers.
bool InControlRange(UINT msg) { return msg >= WM_USER && msg < WM_USER + 0x40; }

// Whether the sender must know the receiving window's class to pack the
// message: only when some control, or this program, takes more than numbers
// with that number.
bool NeedsClass(UINT msg) {
  if (!InControlRange(msg)) return false;
  if (Descriptors().count(msg)) return true;
  auto pit = ParamDescriptors().lower_bound({msg, 0});
  if (pit != ParamDescriptors().end() && pit->first.first == msg) return true;
  for (const char* cls : {"button", "edit", "listbox", "combobox", "scrollbar", "static"}) {
    auto* table = ControlMessages(cls);
    auto it = table->find(msg);
    if (it != table->end() && it->second.kind != wire::kValue) return true;
  }
  return false;
}

// Builds the request's lParam part; false when the sender's own data is bad.
bool PackLParam(UINT msg, WPARAM wParam, LPARAM lParam, bool posting, const std::string& cls, wire::Frame* f) {
  Descriptor d = Describe(msg, cls, wParam);
  if (d.kind == kRefused || d.kind == kZeroOnly) d = kPlain;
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
bool UnpackLParam(const wire::Frame& f, const Window* w, std::shared_ptr<std::vector<char>>* payload,
                  LPARAM* lParam) {
  std::string cls = w ? w->cls->name : std::string();
  Descriptor d = Describe(f.msg, cls, (WPARAM)f.wParam);
  *lParam = 0;
  if (d.kind == kRefused) return false;
  if (d.kind == kZeroOnly) return f.kind == wire::kValue && f.wParam == 0 && f.lParam == 0 && f.data.empty();
  // Strings into an owner-drawn list without strings would become its item data.
  if (d.kind == wire::kText && w && InControlRange(f.msg) && (Lower(cls) == "listbox" || Lower(cls) == "combobox")) {
    bool listBox = Lower(cls) == "listbox";
    DWORD ownerDraw = listBox ? (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE) : (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE);
    DWORD hasStrings = listBox ? LBS_HASSTRINGS : CBS_HASSTRINGS;
    if ((w->style & ownerDraw) && !(w->style & hasStrings)) return false;
  }
  if (f.kind == wire::kValue) {
    if (d.kind == wire::kGlobal) return f.data.empty() && GlobalSize((HGLOBAL)(intptr_t)f.lParam) != 0 &&
                                       (*lParam = (LPARAM)f.lParam, true);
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
  // Never waits for the peer: one that leaves too many replies unread is
  // cut off; one that has gone is only closed.
  if (!ctx.conn || ctx.conn->dead) return;
  const std::string frame = wire::Encode(r);
  if (ctx.conn->out.size() + frame.size() > kMaxUnsent) DropPeer(ctx.conn, "it does not read its replies");
  else if (!Queue(ctx.conn, frame)) CloseConn(ctx.conn);
}

// The payload of a posted message, counted against its sender's budget
// until the message leaves the queue; null when the budget is spent.
struct BudgetedData {
  BudgetedData(std::shared_ptr<PostBudget> b, size_t n, std::shared_ptr<std::vector<char>> p)
      : budget(std::move(b)), bytes(n), payload(std::move(p)) {
    ++budget->count;
    budget->bytes += bytes;
  }
  BudgetedData(const BudgetedData&) = delete;
  BudgetedData& operator=(const BudgetedData&) = delete;
  std::shared_ptr<PostBudget> budget;
  size_t bytes;
  std::shared_ptr<std::vector<char>> payload;
  ~BudgetedData() {
    --budget->count;
    budget->bytes -= bytes;
  }
};

std::shared_ptr<std::vector<char>> BudgetedPayload(const std::shared_ptr<PostBudget>& budget,
                                                   std::shared_ptr<std::vector<char>> payload) {
  if (!payload) payload = std::make_shared<std::vector<char>>();
  size_t bytes = payload->size() + 64;  // a queued message costs something even with no data
  if (budget->count >= kMaxPostsPerPeer || budget->bytes + bytes > kMaxPostBytesPerPeer) return nullptr;
  auto holder = std::make_shared<BudgetedData>(budget, bytes, std::move(payload));
  return std::shared_ptr<std::vector<char>>(holder, holder->payload.get());
}

void HandleRequest(const std::shared_ptr<Conn>& c, const wire::Frame& f) {
  HWND hwnd = HandleFromValue<HWND>(f.hwnd);
  Window* w = Find(hwnd);
  bool toQueue = f.type == wire::kPost && f.hwnd == 0;  // PostAppMessage
  bool ok = toQueue || (w && !w->desktop && !w->destroying);
  SendContext ctx;
  ctx.conn = c;
  ctx.request = f;
  std::shared_ptr<std::vector<char>> payload;
  LPARAM lParam = 0;
  if (ok) ok = UnpackLParam(f, w, &payload, &lParam);
  if (f.type == wire::kPost) {
    if (ok && c->budget) payload = BudgetedPayload(c->budget, std::move(payload));
    if (ok && payload) QueuePosted(hwnd, f.msg, (WPARAM)f.wParam, lParam, payload);
    return;
  }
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
    UINT lengthMsg = f.msg == CB_GETLBTEXT ? CB_GETLBTEXTLEN : LB_GETTEXTLEN;
    LRESULT len = CallProc(hwnd, lengthMsg, wParam, 0);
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
      // The stream cannot be trusted past a bad frame.
      DropPeer(c, p == wire::Parse::kBad ? "a frame that cannot be read" : "a reply nobody asked for");
      return;
    }
    HandleRequest(c, f);
  }
}

wire::Frame Request(uint8_t type, HWND hwnd, UINT msg, WPARAM wParam) {
  wire::Frame f;
  f.type = type;
  f.seq = g_seq++;
  f.hwnd = HandleValue(hwnd);
  f.msg = msg;
  f.wParam = wParam;
  f.pid = (uint32_t)getpid();
  return f;
}

// Sends a request and waits for its answer, answering meanwhile what other
// programs send us; false when the program is gone, its stream went bad, or
// it has answered nothing for the hung wait.  While the answer is out the
// program is asked now and then whether it is alive (a request to no
// window, which every program answers at once from its event loop).
bool Transact(int pid, const wire::Frame& f, wire::Frame* reply) {
  using Clock = std::chrono::steady_clock;
  EnsureListening();
  auto c = Connect(pid);
  if (!c) return false;
  if (c->waiting.empty()) c->heard = Clock::now();
  c->waiting.insert(f.seq);
  struct Waiting {
    std::shared_ptr<Conn> c;
    uint32_t seq;
    ~Waiting() {
      c->waiting.erase(seq);
      c->early.erase(seq);
    }
  } waiting{c, f.seq};
  bool ended = false;
  bool ok = Queue(c, wire::Encode(f));
  while (ok && !c->dead) {
    if (auto it = c->early.find(f.seq); it != c->early.end()) {
      *reply = std::move(it->second);
      return true;
    }
    wire::Frame r;
    wire::Parse p = wire::Decode(c->in, &r, PELQUIN_MAX_MESSAGE_BYTES);
    if (p == wire::Parse::kBad) break;
    if (p == wire::Parse::kFrame) {
      if (r.type != wire::kReply) continue;
      c->heard = Clock::now();
      if (r.seq == f.seq) {
        *reply = std::move(r);
        return true;
      }
      if (r.seq == c->ping) c->ping = 0;
      else if (c->waiting.count(r.seq)) c->early[r.seq] = std::move(r);
      continue;  // else a late answer to a wait given up
    }
    if (ended) break;  // the stream ended without the answer
    const auto quiet = Clock::now() - c->heard;
    if (quiet >= g_hungWait) break;
    if (!c->ping && quiet >= g_hungWait / 4) {
      wire::Frame ping = Request(wire::kSend, nullptr, WM_NULL, 0);
      c->ping = ping.seq;
      if (!Queue(c, wire::Encode(ping))) break;
    }
    const auto due = (c->ping ? g_hungWait : g_hungWait / 4) - quiet;
    const int timeout =
        (int)std::clamp<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(due).count() + 1, 1, 1000);
    auto fds = PollSet(c);
    int n = poll(fds.data(), fds.size(), timeout);
    if (n < 0 && errno != EINTR) break;
    if (n <= 0) {
      if (n == 0 && !ProcessAlive(pid)) break;
      continue;
    }
    if ((fds[1].revents & POLLOUT) && !Flush(c)) break;
    if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR)) && !ReadSome(c)) ended = true;  // take what came first
    ServiceIncoming(fds, 2, true);
  }
  // A program given up is spoken to afresh next time; waits on it further
  // down the stack end too.
  CloseConn(c);
  if (auto it = g_outgoing.find(pid); it != g_outgoing.end() && it->second == c) g_outgoing.erase(it);
  return false;
}

// The class of another program's window, asked of it, for the messages
// whose meaning depends on it.
// False when the program did not answer at all (it is gone or hung: the
// message itself is not tried after it).
bool ForeignClass(int pid, HWND hwnd, std::string* cls) {
  cls->clear();
  wire::Frame f = Request(wire::kSend, hwnd, PQ_WM_GETCLASSNAME, 256), r;
  f.kind = wire::kTextOut;
  if (!Transact(pid, f, &r)) return false;
  if (r.lParam > 0 && !r.data.empty() && r.data.back() == 0)
    *cls = Lower(std::string(r.data.data(), strnlen(r.data.data(), r.data.size())));
  return true;
}

}  // namespace

void EnsureListening() {
  if (g_listen >= 0) return;
  std::string dir = SessionDir();
  if (dir.empty()) return;
  std::error_code ec;
  fs::create_directories(dir + "/windows", ec);
  sockaddr_un addr;
  socklen_t len;
  if (!Address(getpid(), &addr, &len)) return;
  // The socket's folder is this user's alone, or no socket is made.
  if (!PrivateFolder(fs::path(addr.sun_path).parent_path().string())) return;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  unlink(addr.sun_path);  // left by an ended program with our pid
  if (bind(fd, (sockaddr*)&addr, len) != 0 || listen(fd, 64) != 0) {
    close(fd);
    return;
  }
  g_listen = fd;
  g_ownSocket = addr.sun_path;
  if (g_reserveFd < 0) g_reserveFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  static bool registered = false;
  if (!registered) {
    registered = true;
    atexit(CleanUpAtExit);
  }
  EnsureApplication();
  g_listenNotifier = new QSocketNotifier((qintptr)fd, QSocketNotifier::Read);
  QObject::connect(g_listenNotifier, &QSocketNotifier::activated, [] { AcceptAll(); });
}

void PublishWindow(Window* w) {
  if (!w || !IsTopLevel(w)) return;
  if (w->text.empty()) {
    if (w->published) UnpublishWindow(w);
    return;
  }
  windowlist::Publish(HandleValue(w->hwnd), w->cls->name, w->text, g_ownSocket);
  w->published = true;
}

void UnpublishWindow(Window* w) {
  if (!w || !w->published) return;
  windowlist::Unpublish(HandleValue(w->hwnd));
  w->published = false;
}

// True for a window handle owned by another living program. Handles found in this process are
// excluded first, so a caller can use this to choose between a local call and SendToProgram.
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
  wire::Frame f = Request(wire::kSend, hwnd, msg, wParam), r;
  std::string cls;
  if (NeedsClass(msg) && !ForeignClass(pid, hwnd, &cls)) return 0;
  if (!PackLParam(msg, wParam, lParam, false, cls, &f)) return 0;
  if (!Transact(pid, f, &r)) return 0;
  Descriptor d = Describe(msg, cls, wParam);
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
    if (r.data.size() != (size_t)r.lParam + 1 || r.data.back() != 0 ||
        strnlen(r.data.data(), r.data.size()) != (size_t)r.lParam)
      return -1;
    memcpy((char*)lParam, r.data.data(), r.data.size());
  }
  *ok = true;
  return (LRESULT)r.lParam;
}

// A posted message to another program: to one of its windows, or with no
// window (hwnd 0) to its queue.  It never waits for the receiver: one that
// does not read is cut off and the post fails.
static BOOL PostToPid(int pid, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!ProcessAlive(pid) || pid == getpid()) return FALSE;
  wire::Frame f = Request(wire::kPost, hwnd, msg, wParam);
  std::string cls;
  if (hwnd && NeedsClass(msg) && !ForeignClass(pid, hwnd, &cls)) return FALSE;
  if (!PackLParam(msg, wParam, lParam, true, cls, &f)) return FALSE;
  EnsureListening();
  auto c = Connect(pid);
  if (!c) return FALSE;
  if (!Queue(c, wire::Encode(f))) {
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

// True while a window procedure runs for another program's send. Posted messages don't count, as
// they go to the queue.
bool InInterProgramSend() { return !g_sendStack.empty(); }

bool InInterProgramSendOf(HWND hwnd, UINT msg) {
  return !g_sendStack.empty() && g_sendStack.back()->request.hwnd == HandleValue(hwnd) &&
         g_sendStack.back()->request.msg == msg;
}

// Answers the innermost request early, letting its sender go on while the window procedure still
// runs. The value the procedure returns later is then dropped by WriteReply.
void ReplyInterProgram(LRESULT result) {
  if (g_sendStack.empty()) return;
  WriteReply(*g_sendStack.back(), result);
}

}  // namespace pelquin::user

using namespace pelquin::user;

namespace {

// Checks a description and brings its size into the form the tables hold. Text of size 1 could
// carry just a terminator and is refused, while 0 becomes kMaxText. A block needs a size, because
// exactly that many bytes are copied and compared.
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
  if (IsSystemMessage(msg) || !CheckDescriptor(kind, &size)) return FALSE;
  ParamDescriptors()[{msg, wParam}] = {kind, size};
  return TRUE;
}

BOOL PelquinDescribeMessage(UINT msg, int kind, DWORD size) {
  if (IsSystemMessage(msg) || !CheckDescriptor(kind, &size)) return FALSE;
  Descriptors()[msg] = {kind, size};
  return TRUE;
}

void PelquinSetHungProgramWait(DWORD ms) {
  g_hungWait = ms ? std::chrono::milliseconds(ms) : kDefaultHungWait;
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
  UINT first = 0;
  for (const windowlist::Entry& e : windowlist::Foreign())
    if (matches(e.cls, e.title) && (!first || e.handle < first)) first = e.handle;
  return first ? HandleFromValue<HWND>(first) : nullptr;
}

std::vector<HWND> PelquinSessionWindows() {
  std::vector<HWND> out;
  for (HWND h : TopLevels()) {
    Window* w = Find(h);
    if (w && !w->destroying && !w->text.empty()) out.push_back(h);
  }
  std::vector<UINT> others;
  for (const windowlist::Entry& e : windowlist::Foreign()) others.push_back(e.handle);
  std::sort(others.begin(), others.end());
  for (UINT h : others) out.push_back(HandleFromValue<HWND>(h));
  return out;
}

// A task handle is simply the process id, so the value converts straight back to the pid that
// PostToTask takes.
HTASK GetCurrentTask() { return (HTASK)(intptr_t)getpid(); }

HTASK GetWindowTask(HWND hwnd) {
  if (Find(hwnd)) return GetCurrentTask();
  if (IsForeignWindow(hwnd)) return (HTASK)(intptr_t)PelquinHandleOwner(HandleValue(hwnd));
  return nullptr;
}

BOOL PelquinIsOwnWindow(HWND hwnd) { return Find(hwnd) ? TRUE : FALSE; }

// Returns 0 when the handle is neither this program's nor a living foreign window.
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
    // After a last line without its end (a writer cut short), a line end
    // first, or the new entry would run into it.
    std::string line = (!text.empty() && text.back() != '\n') ? "\n" : "";
    line.append(entry, (size_t)len);
    lseek(fd, 0, SEEK_END);
    if (write(fd, line.data(), line.size()) != (ssize_t)line.size()) result = 0;
  }
  flock(fd, LOCK_UN);
  close(fd);
  if (result) cache[n] = result;
  return result;
}
