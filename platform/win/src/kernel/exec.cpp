// Program start: spawned from an argument vector, never through a shell, so
// a file name is always one argument.  The instance handle is a session
// handle; the child learns its show code and its own instance handle from
// the environment.
#include <spawn.h>
#include <strings.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "kernel/kernel_internal.h"

extern char** environ;

using namespace pelquin::kernel;

namespace {

struct Child {
  pid_t pid = 0;
  bool ended = false;
};

std::mutex g_m;
std::map<UINT, Child>& Children() {
  static auto* m = new std::map<UINT, Child>;
  return *m;
}

// Each started program has a thread that waits for its end, so an ended
// program is reaped at once instead of staying a zombie.
void WatchChild(UINT h, pid_t pid) {
  std::thread([h, pid] {
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::lock_guard<std::mutex> g(g_m);
    auto it = Children().find(h);
    if (it != Children().end() && it->second.pid == pid && !it->second.ended) {
      it->second.ended = true;
      PelquinFreeHandle(h);
    }
  }).detach();
}

bool IsFile(const std::string& path, struct stat* st) { return stat(path.c_str(), st) == 0 && S_ISREG(st->st_mode); }

// A regular file of `dir` whose name equals `name` ignoring case.
std::string FindInFolder(const std::string& dir, const std::string& name) {
  struct stat st;
  std::string exact = dir + "/" + name;
  if (IsFile(exact, &st)) return exact;
  DIR* d = opendir(dir.c_str());
  if (!d) return std::string();
  std::string found;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, name.c_str()) != 0) continue;
    std::string p = dir + "/" + e->d_name;
    if (IsFile(p, &st)) {
      found = p;
      break;
    }
  }
  closedir(d);
  return found;
}

// Start errors of Windows: 2 file not found, 3 path not found.
UINT Locate(const std::string& program, std::string* path) {
  struct stat st;
  if (program.find('/') != std::string::npos) {
    if (stat(program.c_str(), &st) == 0) {
      *path = program;
      return 0;
    }
    size_t slash = program.find_last_of('/');
    std::string dir = slash == 0 ? "/" : program.substr(0, slash);
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 2 : 3;
  }
  std::string base = program;
  if (base.size() > 4 && (strcasecmp(base.c_str() + base.size() - 4, ".exe") == 0 ||
                          strcasecmp(base.c_str() + base.size() - 4, ".com") == 0))
    base.resize(base.size() - 4);
  std::string found = FindInFolder(PelquinProgramsDir(), base);
  if (found.empty() && base != program) found = FindInFolder(PelquinProgramsDir(), program);
  if (found.empty()) {
    const char* envPath = getenv("PATH");
    std::stringstream dirs(envPath ? envPath : "/usr/bin:/bin");
    std::string dir;
    while (found.empty() && std::getline(dirs, dir, ':')) {
      if (dir.empty()) continue;
      for (const std::string& n : {program, base, ToLower(base)})
        if (IsFile(dir + "/" + n, &st)) {
          found = dir + "/" + n;
          break;
        }
    }
  }
  if (found.empty()) return 2;
  *path = found;
  return 0;
}

UINT SpawnError(int err) {
  switch (err) {
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EACCES: case EPERM: return 5;
    case ENOMEM: case E2BIG: case EAGAIN: return 8;
    case ENOEXEC: case ELIBBAD: case EISDIR: return 11;
    default: return 2;
  }
}

}  // namespace

UINT WinExecArgv(const std::vector<std::string>& argv, UINT show) {
  if (argv.empty() || argv[0].empty()) return 2;
  std::string path;
  if (UINT e = Locate(argv[0], &path)) return e;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return 2;
  if (S_ISDIR(st.st_mode)) return 5;
  if (access(path.c_str(), X_OK) != 0) return 5;

  std::lock_guard<std::mutex> g(g_m);
  UINT h = PelquinAllocHandle('P');
  if (!h) return 8;

  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e)
    if (strncmp(*e, "PELQUIN_CMDSHOW=", 16) != 0 && strncmp(*e, "PELQUIN_HINSTANCE=", 18) != 0) env.push_back(*e);
  env.push_back("PELQUIN_CMDSHOW=" + std::to_string(show));
  env.push_back("PELQUIN_HINSTANCE=" + std::to_string(h));
  std::vector<char*> envp, args;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argCopy = argv;
  for (auto& a : argCopy) args.push_back(a.data());
  args.push_back(nullptr);

  pid_t pid = 0;
  int err = posix_spawn(&pid, path.c_str(), nullptr, nullptr, args.data(), envp.data());
  if (err != 0) {
    PelquinFreeHandle(h);
    return SpawnError(err);
  }
  Children()[h] = Child{pid, false};
  WatchChild(h, pid);
  return h;
}

std::vector<std::string> SplitCommandLine(const char* cmdLine) {
  std::vector<std::string> out;
  if (!cmdLine) return out;
  std::string cur;
  bool inArg = false, quoted = false;
  for (const char* p = cmdLine; *p; ++p) {
    char c = *p;
    if (c == '\\' && p[1] == '"') {
      cur += '"';
      inArg = true;
      ++p;
    } else if (c == '"') {
      quoted = !quoted;
      inArg = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inArg) out.push_back(cur);
      cur.clear();
      inArg = false;
    } else {
      cur += c;
      inArg = true;
    }
  }
  if (inArg) out.push_back(cur);
  return out;
}

UINT WinExec(LPCSTR cmdLine, UINT show) {
  std::vector<std::string> argv = SplitCommandLine(cmdLine);
  if (argv.empty()) return 2;
  return WinExecArgv(argv, show);
}

int GetModuleUsage(HINSTANCE module) {
  UINT h = HandleValue(module);
  {
    std::lock_guard<std::mutex> g(g_m);
    auto it = Children().find(h);
    if (it != Children().end()) return it->second.ended ? 0 : 1;
  }
  if (module && module == PelquinCurrentInstance()) return 1;
  return ModuleUsage(h);
}

int PelquinInstancePid(HINSTANCE instance) {
  UINT h = HandleValue(instance);
  {
    std::lock_guard<std::mutex> g(g_m);
    auto it = Children().find(h);
    if (it != Children().end()) return it->second.ended ? 0 : int(it->second.pid);
  }
  return instance && instance == PelquinCurrentInstance() ? int(getpid()) : 0;
}

// The handle the starting program allocated for this one, when it was
// started by WinExec; otherwise one of its own.  Read once and taken out of
// the environment, so programs this one starts by other means do not take
// it for theirs.
HINSTANCE PelquinCurrentInstance() {
  static std::once_flag once;
  static UINT self = 0;
  std::call_once(once, [] {
    if (const char* v = getenv("PELQUIN_HINSTANCE")) {
      char* end = nullptr;
      unsigned long n = strtoul(v, &end, 10);
      if (end && *end == 0 && n >= 32 && n <= 0xFFFF && PelquinHandleKind(UINT(n)) == 'P') self = UINT(n);
      unsetenv("PELQUIN_HINSTANCE");
    }
    if (!self) self = PelquinAllocHandle('P');
  });
  return HandleFromValue<HINSTANCE>(self);
}
