// The Windows version code and the version record.
#include "compat.h"

#include <gtest/gtest.h>

namespace {

DWORD Version(int major, int minor, WORD dos = 0x0616) { return DWORD(major | (minor << 8)) | (DWORD(dos) << 16); }

TEST(Version, Codes) {
  // 3.1 and 3.10 share a code, versions below 3 give 512, and 3.12 or later gives 917.
  const struct {
    int major, minor;
    DWORD code;
  } cases[] = {{3, 95, 917}, {3, 10, 784}, {3, 1, 784},  {3, 11, 785}, {3, 0, 768}, {2, 0, 512},
               {2, 11, 512}, {1, 3, 512},  {3, 12, 917}, {4, 0, 917},  {3, 50, 917}};
  for (const auto& c : cases) {
    PelquinSetVersion(Version(c.major, c.minor));
    EXPECT_EQ(Win16GetVersionEx(nullptr), c.code) << c.major << "." << c.minor;
    EXPECT_EQ(GetWindowsVersionCode(), c.code) << c.major << "." << c.minor;
  }
}

TEST(Version, Record) {
  PelquinSetVersion(Version(3, 95, 0x0700));
  WIN16_VERSIONINFO info;
  // The nonzero fill shows that the call itself writes the zeros checked below.
  std::memset(info.bytes, 0xEE, sizeof info.bytes);
  EXPECT_EQ(Win16GetVersionEx(&info), 917u);
  EXPECT_EQ(info.StructSize(), 148u);
  EXPECT_EQ(info.MajorVersion(), 3u);
  EXPECT_EQ(info.MinorVersion(), 95u);
  EXPECT_EQ(info.BuildNumber(), 0x0700u);
  EXPECT_EQ(info.PlatformId(), 917u);
  EXPECT_EQ(info.Text(), "Windows 3.95 (16-bit)");
  EXPECT_EQ(info.bytes[0], 148);  // little-endian at offset 0
  EXPECT_EQ(info.bytes[147], 0);  // the text is zero-filled to its end
}

}  // namespace
