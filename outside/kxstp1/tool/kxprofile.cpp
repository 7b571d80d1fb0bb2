// kxprofile: sets up the suite folder and reads or writes one item of the
// setup profile from the command line.
//
//   kxprofile --show                        make the folders, print where they are
//   kxprofile get num|short|long N          print the stored value
//   kxprofile set num|short|long N VALUE    store a value
//
// Exit status: 0 done, 1 the store failed, 2 bad arguments.
#include "kxstp1.h"
#include "kxstp1_catalog.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: kxprofile --show\n"
               "       kxprofile get num|short|long N\n"
               "       kxprofile set num|short|long N VALUE\n");
  return 2;
}

bool ParseKind(const char* text, ProfileKind* kind) {
  if (std::strcmp(text, "num") == 0) *kind = ProfileKind::Numeric;
  else if (std::strcmp(text, "short") == 0) *kind = ProfileKind::Short;
  else if (std::strcmp(text, "long") == 0) *kind = ProfileKind::Long;
  else return false;
  return true;
}

// Whole decimal (or 0x) numbers only, so a typing slip is not stored.
bool ParseLong(const char* text, long long low, long long high, long long* out) {
  if (!*text) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text, &end, 0);
  if (errno != 0 || *end != '\0' || v < low || v > high) return false;
  *out = v;
  return true;
}

int Show() {
  CQSETUPPROFILE profile;
  // The first read makes the suite folder and the store with factory defaults.
  char home[MAX_PATH];
  profile.GETPROFILE(ELONG_HOMEDIR, home, sizeof home);
  std::printf("suite folder:  %s\n", PelquinSuiteDir());
  std::printf("config folder: %s\n", PelquinConfigDir());
  std::printf("session:       %s\n", PelquinSessionDir());
  std::printf("setup profile: %s\n", ProfileDatabasePath().c_str());
  if (!*home) {
    std::fprintf(stderr, "kxprofile: the setup profile could not be read\n");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--show") == 0) return Show();
  if (argc < 4) return Usage();
  const bool set = std::strcmp(argv[1], "set") == 0;
  if (!set && std::strcmp(argv[1], "get") != 0) return Usage();
  if ((set && argc != 5) || (!set && argc != 4)) return Usage();
  ProfileKind kind;
  long long number = 0;
  if (!ParseKind(argv[2], &kind) || !ParseLong(argv[3], 0, INT_MAX, &number)) return Usage();

  CQSETUPPROFILE profile;
  if (set) {
    int ok = 0;
    switch (kind) {
      case ProfileKind::Numeric: {
        long long value = 0;
        if (!ParseLong(argv[4], INT_MIN, UINT32_MAX, &value)) return Usage();
        ok = profile.SETPROFILE((ESETUPNUMITEMS)number, (unsigned long)(uint32_t)value);
        break;
      }
      case ProfileKind::Short: ok = profile.SETPROFILE((ESETUPSHORTSTRITEMS)number, argv[4]); break;
      case ProfileKind::Long: ok = profile.SETPROFILE((ESETUPLONGSTRITEMS)number, argv[4]); break;
    }
    if (!ok) {
      std::fprintf(stderr, "kxprofile: item %lld was not stored\n", number);
      return 1;
    }
    return 0;
  }
  switch (kind) {
    case ProfileKind::Numeric: std::printf("%lu\n", profile.GETPROFILE((ESETUPNUMITEMS)number)); break;
    case ProfileKind::Short: std::printf("%s\n", profile.GETPROFILE((ESETUPSHORTSTRITEMS)number, nullptr, 0)); break;
    case ProfileKind::Long: std::printf("%s\n", profile.GETPROFILE((ESETUPLONGSTRITEMS)number, nullptr, 0)); break;
  }
  return 0;
}
