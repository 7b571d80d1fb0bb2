// Folders of the suite and the file helpers the profile and registration
// code share.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <strings.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>

#include "kernel/kernel_internal.h"

namespace pelquin::kernel {

// What the suite writes (received faxes, logs, settings, the registration
// database) is its user's alone: every program takes this mask at start.
[[maybe_unused]] const mode_t g_startMask = umask(077);

bool MakeDirs(const std::string& path, mode_t mode) {
  if (path.empty()) return false;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) MakeDirs(path.substr(0, slash), mode);
  if (mkdir(path.c_str(), mode) == 0 || errno == EEXIST)
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  return false;
}

// A folder of the suite left open to others by an earlier version is closed.
static bool MakePrivate(const char* dir) {
  struct stat st;
  if (stat(dir, &st) != 0) return false;
  if (st.st_uid == getuid() && (st.st_mode & 077)) chmod(dir, st.st_mode & 0700);
  return true;
}

bool ReadFileText(const std::string& path, std::string* out) {
  out->clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[8192];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      close(fd);
      return false;
    }
    if (n == 0) break;
    out->append(buf, size_t(n));
  }
  close(fd);
  return true;
}

static std::string DirOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

static std::string BaseOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsTemporaryOfEndedWriter(std::string_view name, std::string_view base) {
  if (name.size() <= base.size() + 4 || name.substr(0, base.size()) != base || name.substr(base.size(), 4) != ".tmp")
    return false;
  std::string_view rest = name.substr(base.size() + 4);
  size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  if (digits == 0 || digits > 9 || (digits < rest.size() && rest[digits] != '-')) return false;
  int pid = atoi(std::string(rest.substr(0, digits)).c_str());
  return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
}

// Temporary files of replaces of this file whose writer has ended (killed
// while writing) go; so do unnamed ones of older writers left an hour.
static void RemoveStaleTemporaries(const std::string& dir, const std::string& base) {
  const std::string prefix = "." + base + ".";
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    std::string_view name = e->d_name;
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) continue;
    std::string_view rest = name.substr(prefix.size());
    bool stale = false;
    if (rest.size() > 3 && rest.substr(0, 3) == "tmp") {
      stale = IsTemporaryOfEndedWriter(name, "." + base);
    } else if (rest.size() == 6 && rest != "lock") {
      struct stat st;
      stale = fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
              st.st_mtime < time(nullptr) - 3600;
    }
    if (stale) unlinkat(dirfd(d), e->d_name, 0);
  }
  closedir(d);
}

bool ReplaceFileAtomically(const std::string& path, const std::string& data) {
  std::string dir = DirOf(path);
  RemoveStaleTemporaries(dir, BaseOf(path));
  // Named by the writer, so a later writer knows one whose writer has ended.
  std::string tmp = dir + "/." + BaseOf(path) + ".tmp" + std::to_string(getpid()) + "-XXXXXX";
  int fd = mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // A file is its user's alone: the owner's bits of the file being replaced
  // are kept, others' taken away (files of older versions were 0644).
  struct stat st;
  mode_t mode = 0600;
  if (stat(path.c_str(), &st) == 0) mode = st.st_mode & 0700;
  fchmod(fd, mode);
  const char* p = data.data();
  size_t left = data.size();
  bool ok = true;
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    p += n;
    left -= size_t(n);
  }
  if (ok && fsync(fd) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  if (ok && rename(tmp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    unlink(tmp.c_str());
    return false;
  }
  int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return true;
}

FileLock::FileLock(const std::string& lockPath) {
  fd_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) return;
  while (flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      close(fd_);
      fd_ = -1;
      return;
    }
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) {
    flock(fd_, LOCK_UN);
    close(fd_);
  }
}

// Named in lower case: writers that spell the file differently (the name
// ignores case) still share one lock.
std::string LockPathFor(const std::string& path) { return DirOf(path) + "/." + ToLower(BaseOf(path)) + ".lock"; }

std::string FindIgnoringCase(const std::string& path) {
  if (access(path.c_str(), F_OK) == 0) return path;
  std::string dir = DirOf(path), base = BaseOf(path);
  DIR* d = opendir(dir.c_str());
  if (!d) return path;
  std::string found;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, base.c_str()) == 0) {
      found = e->d_name;
      break;
    }
  }
  closedir(d);
  if (found.empty()) return path;
  return (path.find('/') == std::string::npos ? std::string() : dir + "/") + found;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
    if (x >= 'A' && x <= 'Z') x = (unsigned char)(x + 32);
    if (y >= 'A' && y <= 'Z') y = (unsigned char)(y + 32);
    if (x != y) return false;
  }
  return true;
}

std::string ToLower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return r;
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return std::string(s.substr(b, e - b));
}

int CopyOut(std::string_view text, char* buf, long size) {
  if (!buf || size <= 0) return 0;
  size_t n = text.size();
  if (n > size_t(size - 1)) n = size_t(size - 1);
  memmove(buf, text.data(), n);  // the text may be the caller's own buffer (a default read into itself)
  buf[n] = 0;
  return int(n);
}

std::string SessionSubdir(const char* name) {
  std::string dir = std::string(PelquinSessionDir()) + "/" + name;
  MakeDirs(dir, 0700);
  return dir;
}

// Folder names are worked out on each call (tests move them by changing the
// environment) but handed out as pointers that stay valid: each distinct
// value is kept once for the life of the process.
static const char* Intern(const std::string& s) {
  static std::mutex m;
  static std::set<std::string>* values = new std::set<std::string>;
  std::lock_guard<std::mutex> g(m);
  return values->insert(s).first->c_str();
}

static std::string Env(const char* name) {
  const char* v = getenv(name);
  return v && *v ? v : "";
}

static std::string HomeDir() {
  std::string home = Env("HOME");
  if (!home.empty()) return home;
  if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

// XDG says a relative value is to be ignored.
static std::string XdgDir(const char* var, const char* fallback) {
  std::string v = Env(var);
  if (!v.empty() && v[0] == '/') return v;
  return HomeDir() + "/" + fallback;
}

}  // namespace pelquin::kernel

using namespace pelquin::kernel;

BOOL PelquinReplaceFile(LPCSTR path, const void* data, DWORD size) {
  if (!path || !*path || (!data && size)) return FALSE;
  return ReplaceFileAtomically(path, std::string(static_cast<const char*>(data), size)) ? TRUE : FALSE;
}

const char* PelquinSuiteDir() {
  std::string home = Env("PELQUIN_HOME");
  if (!home.empty()) return Intern(home + "/data");
  return Intern(XdgDir("XDG_DATA_HOME", ".local/share") + "/pelquin");
}

const char* PelquinConfigDir() {
  std::string home = Env("PELQUIN_HOME");
  if (!home.empty()) return Intern(home + "/config");
  return Intern(XdgDir("XDG_CONFIG_HOME", ".config") + "/pelquin");
}

const char* PelquinSessionDir() {
  std::string s = Env("PELQUIN_SESSION");
  if (!s.empty()) return Intern(s);
  std::string run = Env("XDG_RUNTIME_DIR");
  if (!run.empty() && run[0] == '/') return Intern(run + "/pelquin");
  // Anyone may make a folder in /tmp: one that another user made (or a
  // link) is not taken for this user's session.
  std::string tmp = "/tmp/pelquin-" + std::to_string(getuid());
  struct stat st;
  if (lstat(tmp.c_str(), &st) == 0 && (!S_ISDIR(st.st_mode) || st.st_uid != getuid()))
    return Intern(HomeDir() + "/.cache/pelquin-session");
  return Intern(tmp);
}

const char* PelquinProgramsDir() {
  std::string bin = Env("PELQUIN_BIN");
  if (!bin.empty()) return Intern(bin);
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return Intern(".");
  exe[n] = 0;
  return Intern(DirOf(exe));
}

bool PelquinEnsureFolders() {
  bool a = MakeDirs(PelquinSuiteDir(), 0700) && MakePrivate(PelquinSuiteDir());
  bool b = MakeDirs(PelquinConfigDir(), 0700) && MakePrivate(PelquinConfigDir());
  return a && b;
}

// Windows answers the length copied, or the size needed (with the
// terminating zero) when the buffer is too small.
static UINT DirectoryOut(const char* dir, LPSTR buf, UINT size) {
  size_t len = strlen(dir);
  if (!buf || len + 1 > size) return UINT(len + 1);
  memcpy(buf, dir, len + 1);
  return UINT(len);
}

UINT GetWindowsDirectory(LPSTR buf, UINT size) { return DirectoryOut(PelquinConfigDir(), buf, size); }
UINT GetSystemDirectory(LPSTR buf, UINT size) { return DirectoryOut(PelquinProgramsDir(), buf, size); }
