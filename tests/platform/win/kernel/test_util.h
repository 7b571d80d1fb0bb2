// Small helpers shared by the kernel tests.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

#include "testenv.h"
#include "win/kernel.h"

namespace kt {

inline std::string ChildProgram() { return testenv::BinDir() + "/wintest_child"; }

// Polls until the started program has ended; false if it is still running
// after a minute (the bound only guards against a hung child).
inline bool WaitEnded(HINSTANCE inst) {
  for (int i = 0; i < 6000; ++i) {
    if (GetModuleUsage(inst) == 0) return true;
    usleep(10000);
  }
  return false;
}

// Starts the child with these arguments and waits for it; false if it did
// not start or did not end.
inline bool RunChild(const std::vector<std::string>& args, UINT show = SW_SHOWNORMAL) {
  std::vector<std::string> argv{ChildProgram()};
  argv.insert(argv.end(), args.begin(), args.end());
  UINT r = WinExecArgv(argv, show);
  return r >= 32 && WaitEnded(HandleFromValue<HINSTANCE>(r));
}

// Splits a list of zero-ended names (ended by a second zero).
inline std::vector<std::string> ZeroList(const char* buf) {
  std::vector<std::string> out;
  for (const char* p = buf; *p; p += out.back().size() + 1) out.emplace_back(p);
  return out;
}

}  // namespace kt
