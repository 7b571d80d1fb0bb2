
#include "xdesktop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QThread>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "testenv.h"
#include "windows.h"

namespace xdesktop {

namespace {

pid_t g_server = 0, g_wm = 0;
bool g_running = false;

// Started so that it ends with this test process, however that ends (a
// killed test leaves no X server behind).  keepFd stays open for the child;
// its output goes to /dev/null.
pid_t Spawn(const std::vector<std::string>& argv, int keepFd = -1) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 2);
      if (keepFd != 1) dup2(null, 1);
    }
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid > 0 ? pid : 0;
}

void Stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  pid = 0;
}

class Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!testenv::HaveTool("Xvfb") || !testenv::HaveTool("openbox") || !testenv::HaveTool("xprop")) return;
    // Xvfb picks a free display and writes its number to the pipe.
    int fds[2];
    if (pipe(fds) != 0) return;
    g_server = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten",
                      "tcp"},
                     fds[1]);
    close(fds[1]);
    std::string number;
    char c;
    while (g_server && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
      Stop(g_server);
      return;
    }
    const std::string display = ":" + number;
    setenv("DISPLAY", display.c_str(), 1);
    // The manager is up when it has run its start-up command, which it does
    // once it manages windows (it announces itself on the root window
    // before that: a window mapped in between waited long on a loaded
    // machine).  Now and then it gives up at once (it could not open the
    // display): it is started again, a few times.
    const std::string ready = "/tmp/pelquin-wm-" + std::to_string(getpid()) + "-ready";
    unlink(ready.c_str());
    const std::vector<std::string> wm = {"openbox", "--sm-disable", "--startup", "touch " + ready};
    g_wm = Spawn(wm);
    for (int i = 0, starts = 1; i < 3000 && g_wm; ++i) {
      if (access(ready.c_str(), F_OK) == 0 &&
          Prop(0, "_NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos) {
        g_running = true;
        break;
      }
      if (waitpid(g_wm, nullptr, WNOHANG) == g_wm) {
        g_wm = starts++ < 5 ? Spawn(wm) : 0;
        continue;
      }
      usleep(10000);
    }
    unlink(ready.c_str());
    if (!g_running) {
      Stop(g_wm);
      Stop(g_server);
      return;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  }
  void TearDown() override {
    Stop(g_wm);
    Stop(g_server);
  }
};

[[maybe_unused]] auto* const g_env = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace

bool Running() { return g_running; }

std::string Prop(unsigned long id, const std::string& property) {
  std::string out;
  std::vector<std::string> argv = {"xprop"};
  if (id) argv.insert(argv.end(), {"-id", std::to_string(id)});
  else argv.push_back("-root");
  argv.push_back(property);
  testenv::Run(argv, &out);
  return out;
}

bool WaitFor(const std::function<bool()>& fn) {
  for (int i = 0; i < 1500; ++i) {
    PelquinPumpMessages();
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
    if (fn()) return true;
    usleep(10000);
  }
  return fn();
}

}  // namespace xdesktop
