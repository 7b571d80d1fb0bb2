#include "suitehelpers.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kxcmmn1.h"
#include "logtables.h"

namespace fs = std::filesystem;

namespace suite {
namespace {

// The programs this test started and the ones they started in turn (the
// main program starts the fax engine), by process id.
std::vector<int> Descendants() {
  std::map<int, int> parent;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename();
    if (name.empty() || !std::isdigit((unsigned char)name[0])) continue;
    std::ifstream stat(e.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    int ppid = 0;
    rest >> state >> ppid;
    parent[std::stoi(name)] = ppid;
  }
  std::vector<int> out;
  std::set<int> mine = {getpid()};
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [pid, ppid] : parent)
      if (mine.count(ppid) && !mine.count(pid)) {
        mine.insert(pid);
        out.push_back(pid);
        grew = true;
      }
  }
  return out;
}

}  // namespace

// The programs the started ones start come back to this process when their
// parent ends, so that they are reaped here: an unreaped one still counts
// as running, and its windows' titles stay in the session.
const int kSubreaper = prctl(PR_SET_CHILD_SUBREAPER, 1);

void KillDescendants() {
  (void)kSubreaper;
  for (int pid : Descendants()) kill(pid, SIGKILL);
  // Reaped until none is left (bounded: a killed program ends at once).
  for (int i = 0; i < 500; ++i) {
    const pid_t r = waitpid(-1, nullptr, WNOHANG);
    if (r < 0) break;  // no children left
    if (r == 0) usleep(10000);
  }
}

LOGRECORDFRAME ReadRecord(int32_t number) {
  char path[MAX_PATH];
  MAKEDBFPATH(2, path);
  LOGDBF table(path, 1);
  LOGRECORDFRAME r;
  r.Clear();
  r.SetRecordNumber(number);
  if (table.OPEN() != 1 || table.GETRECORD(&r) != 1) r.Clear();
  return r;
}

// The records of a folder, oldest first.
std::vector<LOGRECORDFRAME> Folder(const char* folder) {
  char path[MAX_PATH];
  MAKEDBFPATH(2, path);
  return logtables::Folder(path, folder);
}

HWND ControlOf(HWND top, int id) {
  std::function<HWND(HWND, int)> walk = [&](HWND parent, int depth) -> HWND {
    if (depth > 8) return nullptr;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      if (GetDlgCtrlID(c) == id) return c;
      if (HWND inner = walk(c, depth + 1)) return inner;
    }
    return nullptr;
  };
  return top ? walk(top, 0) : nullptr;
}

}  // namespace suite
