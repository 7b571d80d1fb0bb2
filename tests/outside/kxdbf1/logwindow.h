// A program with a window titled as the log manager's relay window, for
// tests of the refresh notices (the kxdbf1_logwindow helper).
#pragma once

#include "testenv.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

class LogWindow {
 public:
  explicit LogWindow(int notices) {
    int fd[2];
    if (pipe(fd) != 0) return;
    const std::string program = testenv::BinDir() + "/kxdbf1_logwindow";
    const std::string count = std::to_string(notices);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fd[1], 1);
      close(fd[0]);
      close(fd[1]);
      execl(program.c_str(), program.c_str(), count.c_str(), (char*)nullptr);
      _exit(127);
    }
    close(fd[1]);
    out_ = fdopen(fd[0], "r");
  }
  ~LogWindow() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_) std::fclose(out_);
  }
  // The next line it printed ("" at its end).
  std::string Line() {
    char buf[128];
    if (!out_ || !std::fgets(buf, sizeof buf, out_)) return "";
    std::string s(buf);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
};

