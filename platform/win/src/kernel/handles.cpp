// Session handles: one file per allocated number in $session/handles, named
// by the number in hex and holding "<owner pid> <kind>".  A number is taken
// by hard-linking a per-process template file to its name: link() fails if
// the name exists, so two processes never get the same number, and the
// handle file is complete the moment it appears.  Numbers whose owner has
// died are taken back under a lock, so two reclaimers never remove a handle
// that a third has just allocated.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "kernel/kernel_internal.h"

using namespace pelquin::kernel;

namespace {

// From 33: a handle is never HINSTANCE_ERROR (32), which the shell's callers
// (ShellExecute answers 32 or less on failure) would take for an error.
constexpr UINT kFirst = 33, kLast = 0xFFFF;

struct HandleState {
  std::mutex m;
  pid_t pid = 0;                  // the process the rest belongs to (reset after fork)
  std::string dir;                // the session's handle folder it was made for
  std::string templates[128];     // per kind
  std::set<UINT> own;             // allocated here, freed at exit
  UINT hint = kFirst;
  bool atexitDone = false;
};

HandleState& State() {
  static HandleState* s = new HandleState;  // never destroyed: used from atexit
  return *s;
}

std::string HandleDir() { return SessionSubdir("handles"); }

std::string HandlePath(const std::string& dir, UINT h) {
  char name[16];
  snprintf(name, sizeof name, "/%04x", h);
  return dir + name;
}

bool ReadOwner(const std::string& path, int* pid, char* kind) {
  char buf[64];
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return false;
  buf[n] = 0;
  int p = 0;
  char k = 0;
  if (sscanf(buf, "%d %c", &p, &k) != 2 || p <= 0) return false;
  *pid = p;
  *kind = k;
  return true;
}

bool Alive(int pid) { return pid > 0 && (kill(pid, 0) == 0 || errno != ESRCH); }

void ForgetRemovedHandle(UINT h, char kind) {
  if (kind == 'G') RemoveBlockFile(h);
}

void FreeOwnAtExit() {
  HandleState& s = State();
  std::lock_guard<std::mutex> g(s.m);
  if (s.pid != getpid()) return;  // a forked child does not free its parent's handles
  for (UINT h : s.own) {
    std::string path = HandlePath(s.dir, h);
    int pid;
    char kind;
    if (ReadOwner(path, &pid, &kind) && pid == s.pid) {
      ForgetRemovedHandle(h, kind);
      unlink(path.c_str());
    }
  }
  s.own.clear();
  for (auto& t : s.templates)
    if (!t.empty()) unlink(t.c_str());
}

// Called with s.m held: the state is this process's and this session's.
void Refresh(HandleState& s, const std::string& dir) {
  if (s.pid == getpid() && s.dir == dir) return;
  s.pid = getpid();
  s.dir = dir;
  for (auto& t : s.templates) t.clear();
  s.own.clear();
  if (!s.atexitDone) {
    s.atexitDone = true;
    atexit(FreeOwnAtExit);
  }
}

const std::string& Template(HandleState& s, char kind) {
  std::string& t = s.templates[(unsigned char)kind & 127];
  if (!t.empty() && access(t.c_str(), F_OK) == 0) return t;
  char name[64];
  snprintf(name, sizeof name, "/.owner-%d-%02x", int(s.pid), (unsigned char)kind);
  t = s.dir + name;
  std::string content = std::to_string(s.pid) + " " + kind + "\n";
  int fd = open(t.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || write(fd, content.data(), content.size()) != ssize_t(content.size())) {
    if (fd >= 0) close(fd);
    t.clear();
    return t;
  }
  close(fd);
  return t;
}

// Takes back a number whose owner has ended; true when it is free now.
bool Reclaim(const std::string& dir, UINT h) {
  FileLock lock(dir + "/.reclaim.lock");
  std::string path = HandlePath(dir, h);
  int pid;
  char kind;
  if (!ReadOwner(path, &pid, &kind)) return access(path.c_str(), F_OK) != 0;
  if (Alive(pid)) return false;
  ForgetRemovedHandle(h, kind);
  if (kind == 'G') RemoveBlockTemporary(h, pid);
  unlink(path.c_str());
  // The dead owner's templates go too.
  char prefix[32];
  int len = snprintf(prefix, sizeof prefix, ".owner-%d-", pid);
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (strncmp(e->d_name, prefix, size_t(len)) == 0) unlinkat(dirfd(d), e->d_name, 0);
    closedir(d);
  }
  return true;
}

}  // namespace

UINT PelquinAllocHandle(char kind) {
  if (kind <= 0) return 0;
  HandleState& s = State();
  std::string dir = HandleDir();
  std::lock_guard<std::mutex> g(s.m);
  Refresh(s, dir);
  const UINT count = kLast - kFirst + 1;
  std::set<int> alive;  // owners already seen alive during this scan
  for (UINT i = 0; i < count; ++i) {
    UINT h = kFirst + (s.hint - kFirst + i) % count;
    std::string path = HandlePath(dir, h);
    for (int attempt = 0; attempt < 3; ++attempt) {
      const std::string& t = Template(s, kind);
      if (t.empty()) return 0;
      if (link(t.c_str(), path.c_str()) == 0) {
        s.own.insert(h);
        s.hint = h == kLast ? kFirst : h + 1;
        return h;
      }
      if (errno == EMLINK) {  // the template has as many names as it can: start another
        unlink(t.c_str());
        s.templates[(unsigned char)kind & 127].clear();
        continue;
      }
      if (errno != EEXIST) return 0;
      int pid;
      char k;
      if (ReadOwner(path, &pid, &k)) {
        if (alive.count(pid) || Alive(pid)) {
          alive.insert(pid);
          break;
        }
      }
      if (!Reclaim(dir, h)) break;
    }
  }
  return 0;
}

void PelquinFreeHandle(UINT handle) {
  if (handle < kFirst || handle > kLast) return;
  HandleState& s = State();
  std::string dir = HandleDir();
  std::lock_guard<std::mutex> g(s.m);
  Refresh(s, dir);
  std::string path = HandlePath(dir, handle);
  int pid;
  char kind;
  // Only the owner frees a handle; another program's stays as it is.
  if (!ReadOwner(path, &pid, &kind) || pid != s.pid) return;
  ForgetRemovedHandle(handle, kind);
  unlink(path.c_str());
  s.own.erase(handle);
}

char PelquinHandleKind(UINT handle) {
  if (handle < kFirst || handle > kLast) return 0;
  int pid;
  char kind;
  if (!ReadOwner(HandlePath(HandleDir(), handle), &pid, &kind) || !Alive(pid)) return 0;
  return kind;
}

int PelquinHandleOwner(UINT handle) {
  if (handle < kFirst || handle > kLast) return 0;
  int pid;
  char kind;
  if (!ReadOwner(HandlePath(HandleDir(), handle), &pid, &kind) || !Alive(pid)) return 0;
  return pid;
}
