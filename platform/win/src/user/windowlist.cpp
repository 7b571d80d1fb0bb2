// The session's window folder (windowlist.h).  A program writes its file in
// place through a descriptor it keeps: no new file and no rename for each
// title, and the folder itself changes only when programs come and go, so
// other programs' listing of it stays good.
#include "user/windowlist.h"

#include "../kernel/kernel_internal.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>

namespace pelquin::user::windowlist {

namespace {

constexpr size_t kMaxFile = 256 * 1024;  // far more than a program's windows; anything larger is not ours
// File times come from a coarse clock: a change within its tick of the one
// before can leave every stamp as it was, so a listing or a file is trusted
// again unread only when it last changed well before it was read.
constexpr long long kSettledNs = 100LL * 1000000LL;

long long Nanos(const timespec& t) { return (long long)t.tv_sec * 1000000000LL + t.tv_nsec; }
bool Same(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }
long long LastChange(const struct stat& st) { return std::max(Nanos(st.st_mtim), Nanos(st.st_ctim)); }

bool ProcessAlive(int pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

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

std::string Unescape(std::string_view s) {
  std::string r;
  auto hex = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      r += (char)(hex(s[i + 1]) * 16 + hex(s[i + 2]));
      i += 2;
      continue;
    }
    r += s[i];
  }
  return r;
}

uint64_t Fnv(std::string_view s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

// A decimal number in [1, max]; 0 when it is none.
long Number(std::string_view s, long max) {
  if (s.empty() || s.size() > 10) return 0;
  long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v >= 1 && v <= max ? v : 0;
}

}  // namespace

std::string Check(std::string_view body) {
  char b[24];
  snprintf(b, sizeof b, "%016llx", (unsigned long long)Fnv(body));
  return b;
}

std::string Text(int pid, const std::string& socket, const std::vector<Entry>& windows) {
  std::string t = "pid " + std::to_string(pid) + "\nsocket " + Escape(socket) + "\n";
  for (const Entry& w : windows)
    t += "window " + std::to_string(w.handle) + "\nclass " + Escape(w.cls) + "\ntitle " + Escape(w.title) + "\n";
  t += "sum " + Check(t) + "\n";
  return t;
}

bool Parse(std::string_view text, int* pid, std::vector<Entry>* windows) {
  windows->clear();
  *pid = 0;
  std::string socket;
  for (size_t pos = 0; pos < text.size();) {
    const size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) return false;
    const std::string_view line = text.substr(pos, nl - pos);
    const size_t sp = line.find(' ');
    const std::string_view key = line.substr(0, sp), val = sp == std::string_view::npos ? "" : line.substr(sp + 1);
    if (key == "sum") {
      // What follows it is what a longer file before this one left.
      if (val != Check(text.substr(0, pos)) || *pid <= 0) return false;
      for (Entry& w : *windows) {
        w.pid = *pid;
        w.socket = socket;
      }
      return true;
    }
    if (key == "pid") {
      if (*pid || !(*pid = int(Number(val, 0x7FFFFFFF)))) return false;
    } else if (key == "socket") {
      socket = Unescape(val);
    } else if (key == "window") {
      Entry e;
      if (!(e.handle = UINT(Number(val, 0xFFFF)))) return false;
      windows->push_back(e);
    } else if (key == "class" || key == "title") {
      if (windows->empty()) return false;
      (key == "class" ? windows->back().cls : windows->back().title) = Unescape(val);
    }
    pos = nl + 1;
  }
  return false;
}

// ---- This program's file -------------------------------------------------------

namespace {

struct Own {
  int pid = 0;
  const char* session = nullptr;
  std::string path;
  int fd = -1;
  off_t size = 0;               // of the file as last written
  std::vector<Entry> windows;   // by handle
  std::string socket, written;  // the text the file holds
};

Own& Mine() {
  static Own* o = new Own;  // never destroyed: used from atexit
  return *o;
}

void ForgetAtExit() { RemoveOwnFile(); }

// The state is this process's and this session's (a forked child starts
// with none: the windows it copied are its parent's).
Own& Current() {
  Own& o = Mine();
  const char* session = PelquinSessionDir();
  if (o.pid == getpid() && o.session == session) return o;
  if (o.fd >= 0) close(o.fd);
  o = Own{};
  o.pid = getpid();
  o.session = session;
  o.path = std::string(session) + "/windows/" + std::to_string(o.pid);
  static bool registered = false;
  if (!registered) {
    registered = true;
    atexit(ForgetAtExit);
  }
  return o;
}

void Write(Own& o) {
  const std::string text = Text(o.pid, o.socket, o.windows);
  struct stat st;
  // A file someone took away (a reader that thought this program gone) is made again.
  if (o.fd >= 0 && (fstat(o.fd, &st) != 0 || st.st_nlink == 0)) {
    close(o.fd);
    o.fd = -1;
  }
  if (o.fd >= 0 && text == o.written) return;
  if (o.fd < 0) {
    pelquin::kernel::MakeDirs(std::string(o.session) + "/windows");
    o.fd = open(o.path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (o.fd < 0) return;
    o.size = fstat(o.fd, &st) == 0 ? st.st_size : 0;  // one an ended program with this pid left
  }
  o.written.clear();
  if (pwrite(o.fd, text.data(), text.size(), 0) != ssize_t(text.size())) return;
  o.size = std::max(o.size, off_t(text.size()));
  if (o.size > off_t(text.size()) && ftruncate(o.fd, off_t(text.size())) == 0) o.size = off_t(text.size());
  o.written = text;
}

}  // namespace

void Publish(UINT handle, const std::string& cls, const std::string& title, const std::string& socket) {
  Own& o = Current();
  o.socket = socket;
  auto it = std::lower_bound(o.windows.begin(), o.windows.end(), handle,
                             [](const Entry& e, UINT h) { return e.handle < h; });
  if (it == o.windows.end() || it->handle != handle) it = o.windows.insert(it, Entry{handle, o.pid, "", "", ""});
  it->cls = cls;
  it->title = title;
  Write(o);
}

void Unpublish(UINT handle) {
  Own& o = Current();
  auto it = std::find_if(o.windows.begin(), o.windows.end(), [&](const Entry& e) { return e.handle == handle; });
  if (it == o.windows.end()) return;
  o.windows.erase(it);
  Write(o);
}

void RemoveOwnFile() {
  Own& o = Mine();
  if (o.pid != getpid() || o.fd < 0) return;
  unlink(o.path.c_str());
  close(o.fd);
  o.fd = -1;
  o.written.clear();
}

// ---- The other programs' files -------------------------------------------------

namespace {

struct Item {
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{}, ctime{};
  bool settled = false;  // read after its last change had settled
  bool valid = false;
  std::vector<Entry> windows;  // those whose handles are the program's
};

struct Cache {
  std::string dir;
  timespec mtime{}, ctime{};
  bool listed = false;  // the names below are the folder's while its stamps stay
  std::vector<std::string> names;
  std::map<std::string, Item> items;
};

// The file as it stands; a read that met a rewrite half done is tried again.
bool ReadProgramFile(const std::string& path, int* pid, std::vector<Entry>* windows) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    std::string text;
    char buf[8192];
    ssize_t n;
    while (text.size() <= kMaxFile && (n = read(fd, buf, sizeof buf)) > 0) text.append(buf, size_t(n));
    close(fd);
    if (text.size() > kMaxFile) return false;
    if (Parse(text, pid, windows)) return true;
  }
  return false;
}

void Relist(Cache& c, const struct stat& ds, long long settledBefore) {
  c.names.clear();
  const std::string own = std::to_string(getpid());
  if (DIR* d = opendir(c.dir.c_str())) {
    while (dirent* de = readdir(d)) {
      const std::string name = de->d_name;
      if (const size_t dot = name.find('.'); dot != std::string::npos) {
        // A file being written, or . and ..; one whose writer was killed goes.
        if (dot > 0 && pelquin::kernel::IsTemporaryOfEndedWriter(name, name.substr(0, dot)))
          unlinkat(dirfd(d), de->d_name, 0);
        continue;
      }
      if (name != own && Number(name, 0x7FFFFFFF)) c.names.push_back(name);
    }
    closedir(d);
  }
  std::erase_if(c.items, [&](const auto& item) { return std::find(c.names.begin(), c.names.end(), item.first) == c.names.end(); });
  c.mtime = ds.st_mtim;
  c.ctime = ds.st_ctim;
  c.listed = LastChange(ds) < settledBefore;
}

}  // namespace

std::vector<Entry> Foreign() {
  static Cache cache;
  const std::string dir = std::string(PelquinSessionDir()) + "/windows";
  struct stat ds;
  if (stat(dir.c_str(), &ds) != 0) return {};
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  const long long settledBefore = Nanos(now) - kSettledNs;
  if (cache.dir != dir) {
    cache = Cache{};
    cache.dir = dir;
  }
  if (!cache.listed || !Same(cache.mtime, ds.st_mtim) || !Same(cache.ctime, ds.st_ctim)) Relist(cache, ds, settledBefore);
  std::vector<Entry> out;
  for (const std::string& name : cache.names) {
    const std::string path = dir + "/" + name;
    const int pid = int(Number(name, 0x7FFFFFFF));
    struct stat st;
    if (!ProcessAlive(pid)) {
      // The file of a program that has ended goes.
      if (unlink(path.c_str()) == 0) cache.listed = false;
      cache.items.erase(name);
      continue;
    }
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      cache.items.erase(name);
      continue;
    }
    Item& item = cache.items[name];
    const bool unchanged = item.ino == st.st_ino && item.size == st.st_size && Same(item.mtime, st.st_mtim) &&
                           Same(item.ctime, st.st_ctim);
    if (!item.settled || !unchanged) {
      int filePid = 0;
      std::vector<Entry> windows;
      const bool read = size_t(st.st_size) <= kMaxFile && ReadProgramFile(path, &filePid, &windows) && filePid == pid;
      if (read) {
        std::vector<Entry> owned;
        for (const Entry& w : windows)
          if (PelquinHandleOwner(w.handle) == pid) owned.push_back(w);
        if (!windows.empty() && owned.empty()) {
          // A program that lives but owns none of these windows: the file of
          // an ended one whose pid came back.
          if (unlink(path.c_str()) == 0) cache.listed = false;
          cache.items.erase(name);
          continue;
        }
        item.windows = std::move(owned);
        item.valid = true;
      }
      // A live program's file that does not read whole is one caught in a
      // rewrite that has not ended (its writer stopped): what was read of it
      // before stands, and it is read again next time.
      const bool keptOld = !read && item.valid;
      item.ino = st.st_ino;
      item.size = st.st_size;
      item.mtime = st.st_mtim;
      item.ctime = st.st_ctim;
      item.settled = LastChange(st) < settledBefore && !keptOld;
    }
    if (item.valid) out.insert(out.end(), item.windows.begin(), item.windows.end());
  }
  return out;
}

}  // namespace pelquin::user::windowlist
