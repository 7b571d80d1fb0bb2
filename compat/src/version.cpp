// The Win32-shaped version record and the suite's Windows version code.
#include "compat.h"

#include <cstdio>

namespace {

// Splits the packed GetVersion value into major and minor, turns the pair into one of the suite's
// codes and returns it. When the caller passes a record, that is filled from the same numbers; a
// null record is allowed, which is how GetWindowsVersionCode gets the code alone.
DWORD VersionCode(unsigned major, unsigned minor) {
  if (major <= 2) return kWinVersion2;
  if (major == 3) {
    if (minor == 0) return kWinVersion30;
    if (minor <= 10) return kWinVersion31;
    if (minor == 11) return kWinVersion311;
  }
  // Reached by 3.12 and up as well as by major 4 or more, so 3.95 and 4.0 give the same code.
  return kWinVersion395;
}

}  // namespace

DWORD Win16GetVersionEx(WIN16_VERSIONINFO* info) {
  DWORD v = GetVersion();
  unsigned major = LOBYTE(LOWORD(v)), minor = HIBYTE(LOWORD(v));
  DWORD code = VersionCode(major, minor);
  if (info) {
    std::memset(info->bytes, 0, sizeof info->bytes);
    compat_le::Put32(info->bytes + WIN16_VERSIONINFO::kStructSize, DWORD(WIN16_VERSIONINFO::kSize));
    compat_le::Put32(info->bytes + WIN16_VERSIONINFO::kMajor, major);
    compat_le::Put32(info->bytes + WIN16_VERSIONINFO::kMinor, minor);
    compat_le::Put32(info->bytes + WIN16_VERSIONINFO::kBuild, HIWORD(v));
    compat_le::Put32(info->bytes + WIN16_VERSIONINFO::kPlatform, code);
    char text[WIN16_VERSIONINFO::kTextSize];
    std::snprintf(text, sizeof text, "Windows %u.%u (16-bit)", major, minor);
    compat_le::PutText(info->bytes + WIN16_VERSIONINFO::kText, WIN16_VERSIONINFO::kTextSize, text);
  }
  return code;
}

DWORD GetWindowsVersionCode() { return Win16GetVersionEx(nullptr); }
