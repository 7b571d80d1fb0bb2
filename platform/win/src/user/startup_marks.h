// The start-up marks' writing, shared by the programs (startup.cpp) and the
// bare Qt program the benchmark runs beside them: the time on
// CLOCK_MONOTONIC, the resident size, a line appended to the report named
// by PELQUIN_STARTUP_REPORT.  Header only: the bare program links nothing
// of the suite.
#pragma once

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace startupmarks {

inline long long NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

inline long RssKb() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::atol(line + 6);
  std::fclose(f);
  return kb;
}

inline const char* ReportPath() {
  const char* path = std::getenv("PELQUIN_STARTUP_REPORT");
  return path && *path ? path : nullptr;
}

inline void Append(const char* text) {
  const char* path = ReportPath();
  if (!path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fputs(text, f);
    std::fclose(f);
  }
}

inline void Paint() {
  char text[64];
  std::snprintf(text, sizeof text, "paint %lld\n", NowNs());
  Append(text);
}

inline void Idle() {
  char text[96];
  std::snprintf(text, sizeof text, "idle %lld %ld\n", NowNs(), RssKb());
  Append(text);
}

inline bool ExitAtIdle() {
  const char* exitAtIdle = std::getenv("PELQUIN_EXIT_AT_IDLE");
  return exitAtIdle && std::strcmp(exitAtIdle, "1") == 0;
}

}  // namespace startupmarks
