// A program with a window titled as the log manager's relay window, for
// tests of the refresh notices (the kxdbf1_logwindow helper).
#pragma once

#include "testenv.h"

#include <poll.h>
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
    fd_ = fd[0];
  }
  ~LogWindow() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }
  // The next line it printed; "" at its end, or when nothing came for a
  // long while (so a lost notice fails the test instead of hanging it).
  // Read a byte at a time so nothing waits in a buffer while poll says none.
  std::string Line() {
    std::string s;
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (fd_ < 0 || poll(&p, 1, 60000) <= 0) return "";
      char c;
      if (read(fd_, &c, 1) != 1) return "";
      if (c == '\n') return s;
      s += c;
    }
  }
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
};

