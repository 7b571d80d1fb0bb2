// The clock, the version, folders and the string helpers.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>

#include "test_util.h"

namespace {

// Sets environment variables for one test and puts them back after it.
class EnvGuard {
 public:
  // The old value is saved at the first Set of a name and not at later ones. A test that sets
  // PELQUIN_WINVER three times therefore still gets back the value from before the test. A null
  // value removes the variable, which is different from setting it to "".
  void Set(const char* name, const char* value) {
    if (!saved_.count(name)) {
      const char* old = getenv(name);
      // The old text is copied into a string, because the pointer from getenv may not survive the
      // setenv below. An empty optional means the variable did not exist, so the destructor can
      // unset it instead of leaving it empty.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // Being a destructor, this also runs when an ASSERT leaves the test early, so a failed test does
  // not pass its settings on to the next.
  ~EnvGuard() {
    for (auto& [n, v] : saved_) {
      if (v)
        setenv(n.c_str(), v->c_str(), 1);
      else
        unsetenv(n.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(Clock, SettableTicks) {
  PelquinUseRealClock();
  EXPECT_FALSE(PelquinClockIsSet());
  PelquinSetTickCount(1000);
  EXPECT_TRUE(PelquinClockIsSet());
  EXPECT_EQ(GetTickCount(), 1000u);
  EXPECT_EQ(GetTickCount(), 1000u);  // a set clock stands still
  PelquinAdvanceTicks(250);
  EXPECT_EQ(GetTickCount(), 1250u);
  EXPECT_EQ(GetCurrentTime(), 1250u);
  // 0xFFFFFFF0 + 0x20 is 0x100000010. The low 32 bits, 0x10, are what is left.
  PelquinSetTickCount(0xFFFFFFF0u);
  PelquinAdvanceTicks(0x20);
  EXPECT_EQ(GetTickCount(), 0x10u);  // wraps as a DWORD does
  PelquinSetTime(1700000000);
  EXPECT_EQ(PelquinTime(), 1700000000);
  PelquinUseRealClock();
  EXPECT_FALSE(PelquinClockIsSet());
  // The real time has to be later than the value set above, so the check needs a machine whose
  // date is past November 2023.
  EXPECT_GT(PelquinTime(), 1700000000);
}

TEST(Clock, FilesDriveAStartedProgram) {
  std::string dir = testenv::MakeTempDir("clock");
  std::string tick = testenv::WriteFile(dir + "/tick", "123456\n");
  std::string time = testenv::WriteFile(dir + "/time", "946684800");
  EnvGuard env;
  env.Set("PELQUIN_TICK_FILE", tick.c_str());
  env.Set("PELQUIN_TIME_FILE", time.c_str());
  // A tick count set by an earlier test is dropped first, so that the files named in the
  // environment supply the clock.
  PelquinUseRealClock();
  EXPECT_TRUE(PelquinClockIsSet());
  EXPECT_EQ(GetTickCount(), 123456u);
  testenv::WriteFile(tick, "123500");  // read again on each call
  EXPECT_EQ(GetTickCount(), 123500u);
  EXPECT_EQ(PelquinTime(), 946684800);
  std::string out = dir + "/child.txt";
  // The child inherits the two variables and so reads the same files. It writes the tick count and
  // the time, separated by a blank.
  ASSERT_TRUE(kt::RunChild({"tick", out}));
  EXPECT_EQ(testenv::ReadFile(out), "123500 946684800");
  // A file that holds no number leaves the real clock running.
  testenv::WriteFile(tick, "soon");
  EXPECT_FALSE(PelquinClockIsSet());
}

TEST(Version, WindowsThreeTenOnDosSixTwentyTwo) {
  EnvGuard env;
  env.Set("PELQUIN_WINVER", nullptr);
  DWORD v = GetVersion();
  // The low word carries Windows with the major number in its low byte, so 3.10 is 0x0A03. The
  // high word carries DOS the other way round: 0x0616 is 6 and 0x16, which is 22.
  EXPECT_EQ(LOBYTE(LOWORD(v)), 3);
  EXPECT_EQ(HIBYTE(LOWORD(v)), 10);
  EXPECT_EQ(HIWORD(v), 0x0616);
  env.Set("PELQUIN_WINVER", "5F03");
  // The text is read as hex and taken as the whole DWORD, so the DOS word becomes 0 here. Text
  // that is not hex falls back to the default version.
  EXPECT_EQ(GetVersion(), 0x5F03u);
  env.Set("PELQUIN_WINVER", "not hex");
  EXPECT_EQ(GetVersion(), v);
  PelquinSetVersion(0x06160B03);
  EXPECT_EQ(GetVersion(), 0x06160B03u);
}

TEST(Folders, FollowTheEnvironment) {
  const std::string uid = std::to_string(getuid());
  // The rows go from the strongest setting to the weakest. PELQUIN_HOME and PELQUIN_SESSION are
  // used first, then the XDG folders with "/pelquin" added, then paths under HOME and /tmp. The
  // last row shows that a relative or empty XDG value counts as not set.
  const struct {
    const char *home, *xdgData, *xdgConfig, *session, *runtime, *userHome;
    std::string suite, config, sessionDir;
  } cases[] = {
      {"/h", "/xd", "/xc", "/s", "/r", "/u", "/h/data", "/h/config", "/s"},
      {nullptr, "/xd", "/xc", nullptr, "/r", "/u", "/xd/pelquin", "/xc/pelquin", "/r/pelquin"},
      {nullptr, nullptr, nullptr, nullptr, nullptr, "/u", "/u/.local/share/pelquin", "/u/.config/pelquin",
       "/tmp/pelquin-" + uid},
      {nullptr, "relative", "", nullptr, "rel", "/u", "/u/.local/share/pelquin", "/u/.config/pelquin",
       "/tmp/pelquin-" + uid},
  };
  for (const auto& c : cases) {
    // The guard lives for one row, so the environment is restored before the next row sets its six
    // variables.
    EnvGuard env;
    env.Set("PELQUIN_HOME", c.home);
    env.Set("XDG_DATA_HOME", c.xdgData);
    env.Set("XDG_CONFIG_HOME", c.xdgConfig);
    env.Set("PELQUIN_SESSION", c.session);
    env.Set("XDG_RUNTIME_DIR", c.runtime);
    env.Set("HOME", c.userHome);
    EXPECT_EQ(PelquinSuiteDir(), c.suite);
    EXPECT_EQ(PelquinConfigDir(), c.config);
    EXPECT_EQ(PelquinSessionDir(), c.sessionDir);
  }
  EXPECT_EQ(PelquinProgramsDir(), testenv::BinDir());
  EnvGuard env;
  env.Set("PELQUIN_BIN", nullptr);
  char exe[PATH_MAX];
  // readlink does not end the text with a zero, so the string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  std::string self(exe, size_t(n));
  EXPECT_EQ(PelquinProgramsDir(), self.substr(0, self.find_last_of('/')));
}

TEST(Folders, EnsureMakesSuiteAndConfig) {
  EXPECT_TRUE(PelquinEnsureFolders());
  EXPECT_EQ(access(PelquinSuiteDir(), F_OK), 0);
  EXPECT_EQ(access(PelquinConfigDir(), F_OK), 0);
}

TEST(Strings, CopyCompareAndCase) {
  char buf[16];
  // The size counts the closing zero, so 5 leaves room for four letters.
  EXPECT_EQ(lstrcpyn(buf, "abcdefgh", 5), buf);
  EXPECT_STREQ(buf, "abcd");
  lstrcpyn(buf, "ab", 16);
  EXPECT_STREQ(buf, "ab");
  buf[0] = 'q';
  lstrcpyn(buf, "xyz", 0);  // nothing written
  EXPECT_EQ(buf[0], 'q');
  lstrcpy(buf, "ab");
  lstrcat(buf, "cd");
  EXPECT_STREQ(buf, "abcd");
  EXPECT_EQ(lstrlen(buf), 4);
  EXPECT_EQ(lstrlen(nullptr), 0);
  EXPECT_EQ(lstrcmpi("Hello", "hELLO"), 0);
  EXPECT_LT(lstrcmpi("abc", "ABD"), 0);
  EXPECT_NE(lstrcmp("Hello", "hello"), 0);
  EXPECT_EQ(lstrcmp("same", "same"), 0);
  char text[] = "Fax Line 1 ok";
  // The text is changed in place and the same buffer is returned, which is why it is an array and
  // not a literal. AnsiLower then works on the capitals left by AnsiUpper.
  EXPECT_STREQ(AnsiUpper(text), "FAX LINE 1 OK");
  EXPECT_STREQ(AnsiLower(text), "fax line 1 ok");
  char utf8[] = "gr\xC3\xBC\xC3\x9F";  // only ASCII letters change
  EXPECT_STREQ(AnsiUpper(utf8), "GR\xC3\xBC\xC3\x9F");
  EXPECT_EQ((uintptr_t)AnsiUpper((LPSTR)(uintptr_t)'q'), uintptr_t('Q'));  // one character in the pointer
  Yield();
}

TEST(Strings, WindowsFormats) {
  char buf[1100];
  const LONG minus = -1;
  const DWORD big = 0xFFFFFFFFu;
  // The result counts characters without the closing zero: 2 + 1 + 1 + 1 + 10 = 15.
  EXPECT_EQ(wsprintf(buf, "%d|%i|%u", -5, 7, 3000000000u), 15);
  EXPECT_STREQ(buf, "-5|7|3000000000");
  wsprintf(buf, "%ld %lu %lx %lX", minus, big, big, 0xABCDu);
  EXPECT_STREQ(buf, "-1 4294967295 ffffffff ABCD");
  wsprintf(buf, "[%5d][%-5d][%05d][%#x][%04X]", 42, 42, 42, 255, 0xBEu);
  EXPECT_STREQ(buf, "[   42][42   ][00042][0xff][00BE]");
  wsprintf(buf, "%s=%c, %.3s|%-6s|%s", "key", 'v', "truncate", "ab", (const char*)nullptr);
  EXPECT_STREQ(buf, "key=v, tru|ab    |(null)");
  EXPECT_EQ(wsprintf(buf, "100%% %f done"), 12);  // no floats: kept as written
  EXPECT_STREQ(buf, "100% %f done");
  std::string longText(2000, 'x');
  // Output stops at 1023 characters plus the zero, 1024 bytes in all, so the buffer of 1100 is
  // large enough. The closing ">" is lost, and the result is the cut length, not the 2002 that the
  // full text would need.
  EXPECT_EQ(wsprintf(buf, "<%s>", longText.c_str()), 1023);
  EXPECT_EQ(strlen(buf), 1023u);
  EXPECT_EQ(buf[0], '<');
}

}  // namespace
