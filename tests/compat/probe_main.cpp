// A program for the program-start tests: writes its arguments (each ended by
// a zero byte) to the file $COMPAT_PROBE_OUT, then, when $COMPAT_PROBE_WAIT
// names a file, runs until that file exists (at most a minute) so that the
// test can see it running.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (const char* out = std::getenv("COMPAT_PROBE_OUT")) {
    std::string tmp = std::string(out) + ".part";
    if (FILE* f = std::fopen(tmp.c_str(), "wb")) {
      for (int i = 1; i < argc; ++i) std::fwrite(argv[i], 1, std::string(argv[i]).size() + 1, f);
      std::fclose(f);
      std::rename(tmp.c_str(), out);  // the reader sees all or nothing
    }
  }
  if (const char* wait = std::getenv("COMPAT_PROBE_WAIT"))
    for (int i = 0; i < 6000 && access(wait, F_OK) != 0; ++i) usleep(10000);
  return 0;
}
