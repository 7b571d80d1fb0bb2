// Start-up marks for the benchmarks.  With PELQUIN_STARTUP_REPORT naming a
// file, a program appends "paint <ns>" when its first top-level window is
// painted and "idle <ns> <rss kB>" when its main loop first runs out of
// work (ns on CLOCK_MONOTONIC, which the starting program shares); with
// PELQUIN_EXIT_AT_IDLE=1 the main loop ends there.
#include "user_internal.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pelquin::user {
namespace {

const char* ReportPath() {
  static const char* path = std::getenv("PELQUIN_STARTUP_REPORT");
  return path && *path ? path : nullptr;
}

long long NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

long RssKb() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::atol(line + 6);
  std::fclose(f);
  return kb;
}

void Append(const char* text) {
  FILE* f = std::fopen(ReportPath(), "a");
  if (!f) return;
  std::fputs(text, f);
  std::fclose(f);
}

}  // namespace

void NoteFirstPaint() {
  static bool done = false;
  if (done || !ReportPath()) return;
  done = true;
  char text[64];
  std::snprintf(text, sizeof text, "paint %lld\n", NowNs());
  Append(text);
}

bool NoteFirstIdle() {
  static bool done = false;
  if (done) return false;
  done = true;
  if (ReportPath()) {
    char text[96];
    std::snprintf(text, sizeof text, "idle %lld %ld\n", NowNs(), RssKb());
    Append(text);
  }
  const char* exitAtIdle = std::getenv("PELQUIN_EXIT_AT_IDLE");
  return exitAtIdle && std::strcmp(exitAtIdle, "1") == 0;
}

}  // namespace pelquin::user
