// The tick clock, the wall clock and the version, each settable for tests:
// in the program itself, or for a program a test starts through a file the
// environment names (read on every call, so the test moves the clock while
// the program runs).
#include <time.h>

#include <atomic>
#include <ctime>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel/kernel_internal.h"

using namespace pelquin::kernel;

namespace {

std::atomic<bool> g_manualTicks{false};
std::atomic<DWORD> g_ticks{0};
std::atomic<bool> g_manualTime{false};
std::atomic<int64_t> g_time{0};
std::atomic<bool> g_versionSet{false};
std::atomic<DWORD> g_version{0};

// Windows 3.10 on DOS 6.22.
constexpr DWORD kDefaultVersion = 0x06160A03;

// The decimal number in the file `var` names; false when there is none.
bool NumberFromFile(const char* var, int64_t* out) {
  const char* path = getenv(var);
  if (!path || !*path) return false;
  std::string text;
  if (!ReadFileText(path, &text)) return false;
  text = Trim(text);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.empty() || text.size() > 20) return false;
  errno = 0;
  char* end = nullptr;
  long long v = strtoll(text.c_str(), &end, 10);
  if (errno != 0 || !end || (*end && *end != '\n' && *end != '\r' && *end != ' ')) return false;
  *out = v;
  return true;
}

}  // namespace

// CLOCK_MONOTONIC counts from boot, so every program of the session reads
// the same tick count, as Windows gave one count to all programs.
DWORD GetTickCount() {
  if (g_manualTicks) return g_ticks;
  int64_t v;
  if (NumberFromFile("PELQUIN_TICK_FILE", &v)) return DWORD(v);
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return DWORD(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

DWORD GetCurrentTime() { return GetTickCount(); }

void PelquinSetTickCount(DWORD ms) {
  g_ticks = ms;
  g_manualTicks = true;
}

void PelquinAdvanceTicks(DWORD ms) {
  if (!g_manualTicks) PelquinSetTickCount(GetTickCount());
  g_ticks += ms;
}

void PelquinUseRealClock() {
  g_manualTicks = false;
  g_manualTime = false;
}

bool PelquinClockIsSet() {
  int64_t v;
  return g_manualTicks || NumberFromFile("PELQUIN_TICK_FILE", &v);
}

int64_t PelquinTime() {
  if (g_manualTime) return g_time;
  int64_t v;
  if (NumberFromFile("PELQUIN_TIME_FILE", &v)) return v;
  return int64_t(time(nullptr));
}

void PelquinSetTime(int64_t seconds) {
  g_time = seconds;
  g_manualTime = true;
}

DWORD GetVersion() {
  if (g_versionSet) return g_version;
  if (const char* v = getenv("PELQUIN_WINVER"); v && *v) {
    char* end = nullptr;
    errno = 0;
    unsigned long n = strtoul(v, &end, 16);
    if (errno == 0 && end && *end == 0 && n <= 0xFFFFFFFFul) return DWORD(n);
  }
  return kDefaultVersion;
}

void PelquinSetVersion(DWORD version) {
  g_version = version;
  g_versionSet = true;
}

int64_t PelquinLocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  return t == std::time_t(-1) ? -1 : int64_t(t);
}
