
#include "xdesktop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QThread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "testenv.h"
#include "windows.h"

extern char** environ;

namespace xdesktop {

namespace {

pid_t g_server = 0, g_wm = 0;
bool g_running = false;

pid_t Spawn(const std::vector<std::string>& argv, posix_spawn_file_actions_t* fa) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], fa, nullptr, args.data(), environ) != 0) return 0;
  return pid;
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
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    g_server = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten",
                      "tcp"},
                     &fa);
    posix_spawn_file_actions_destroy(&fa);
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
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    g_wm = Spawn({"openbox", "--sm-disable"}, &quiet);
    posix_spawn_file_actions_destroy(&quiet);
    // The manager is up when it has announced itself on the root window.
    for (int i = 0; i < 3000 && g_wm; ++i) {
      if (Prop(0, "_NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos) {
        g_running = true;
        break;
      }
      usleep(10000);
    }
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
