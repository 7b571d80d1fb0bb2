// The resource-script compiler on any script: it ends with a result or a
// file:line message, within its bounds of depth, size and work.
#include "scratch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#define main PqrcMain
#include "../pqrc.cpp"
#undef main

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = fuzzscratch::Folder();
  const std::string script = fuzzscratch::WriteInput(dir + "/input.rc", data, size), out = dir + "/input.cpp";
  // Its messages are the expected outcome of most inputs: not shown (a
  // crash still leaves its input behind to replay).
  static const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const int saved = dup(2);
  dup2(devNull, 2);
  std::string a0 = "pqrc", a1 = "-o", a2 = out, a3 = script;
  char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
  PqrcMain(4, argv);
  dup2(saved, 2);
  close(saved);
  return 0;
}
