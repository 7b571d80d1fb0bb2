// The routines that take tables, libraries and programs from the setup
// profile, and program start with exact arguments.
#include "kxcmmn1.h"
#include "kxstp1.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testenv.h"

namespace {

namespace fs = std::filesystem;

// The enum type tells SETPROFILE which group of items a number belongs to: in TablePaths, Long(2)
// holds a directory while Short(2) holds a table's name.
ESETUPLONGSTRITEMS Long(int n) { return static_cast<ESETUPLONGSTRITEMS>(n); }
ESETUPSHORTSTRITEMS Short(int n) { return static_cast<ESETUPSHORTSTRITEMS>(n); }

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testenv::MakeTempDir(std::string("profile-") +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    out = root + "/args";
    // Started programs inherit the environment, so this must be set before KXWINEXEC runs the
    // probe, which has no other word of where to write.
    setenv("KXCMMN1_PROBE_OUT", out.c_str(), 1);
  }
  void TearDown() override { unsetenv("KXCMMN1_PROBE_OUT"); }

  // The probe's arguments, once it has written them (bounded wait).
  std::vector<std::string> ProbeArgs() {
    // At most 3000 rounds of 10 ms, about 30 seconds, so a probe that never writes cannot hang the
    // test.
    for (int i = 0; i < 3000 && !fs::exists(out); ++i) usleep(10000);
    std::string data = testenv::ReadFile(out);
    std::vector<std::string> args;
    size_t start = 0;
    // A zero byte ends each argument, so an empty one is kept: "a", 0, 0 gives {"a", ""}. Bytes
    // after the last zero are dropped.
    for (size_t i = 0; i < data.size(); ++i)
      if (data[i] == 0) {
        args.push_back(data.substr(start, i - start));
        start = i + 1;
      }
    // Without this a second call in the same test would read the old arguments at once instead of
    // waiting for the new ones.
    fs::remove(out);
    return args;
  }

  std::string root, out;
  // MAKEDBFPATH, KXLOADLIBRARY and KXWINEXEC are not given this object; they must find what it
  // stored by item number.
  CQSETUPPROFILE profile;
};

TEST_F(ProfileTest, TablePaths) {
  testenv::WriteFile(root + "/data/pqlog.dbf", "");
  ASSERT_EQ(profile.SETPROFILE(Long(0), root.c_str()), 1);
  // Upper case with a trailing backslash must still lead to the existing lower-case "data"
  // directory below the root in Long(0).
  ASSERT_EQ(profile.SETPROFILE(Long(2), "DATA\\"), 1);
  const struct {
    int item;
    const char* name;
    std::string expect;
  } cases[] = {
      {2, "PQLOG.DBF", root + "/data/pqlog.dbf"},    // an existing table, whatever the case
      {3, "PQSEND.DBF", root + "/data/PQSEND.DBF"},  // a new one as named
      {4, "HOSTUSER.DBF", root + "/data/HOSTUSER.DBF"},
      {7, "modems.dbf", root + "/data/modems.dbf"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(profile.SETPROFILE(Short(c.item), c.name), 1);
    char path[MAX_PATH];
    ASSERT_EQ(MAKEDBFPATH(c.item, path), path) << c.item;
    EXPECT_EQ(std::string(path), c.expect) << c.item;
  }
  // A path that does not fit the 260-byte buffer is refused, not cut.
  ASSERT_EQ(profile.SETPROFILE(Short(2), std::string(250, 't').c_str()), 1);
  char path[MAX_PATH];
  EXPECT_EQ(MAKEDBFPATH(2, path), nullptr);
  // The buffer is left an empty string, so no partial path remains in it.
  EXPECT_EQ(path[0], 0);
}

TEST_F(ProfileTest, LoadLibraryNamedByItem) {
  ASSERT_EQ(profile.SETPROFILE(Short(19), "KXCMMN1PROBE.DLL"), 1);
  HINSTANCE lib = nullptr;
  ASSERT_EQ(KXLOADLIBRARY(&lib, 19, 1), 0u);
  ASSERT_NE(lib, nullptr);
  // The library exports PROBEANSWER, so the lookup has to work whatever the case of the name.
  auto answer = reinterpret_cast<int (*)()>(GetProcAddress(lib, "ProbeAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  FreeLibrary(lib);

  ASSERT_EQ(profile.SETPROFILE(Short(19), "NOSUCHLIB.DLL"), 1);
  // A handle preset to a value that is not null shows that a failed load resets it.
  lib = HandleFromValue<HINSTANCE>(77);
  EXPECT_NE(KXLOADLIBRARY(&lib, 19, 0), 0u);
  EXPECT_EQ(lib, nullptr);
  ASSERT_EQ(profile.SETPROFILE(Short(19), ""), 1);
  lib = HandleFromValue<HINSTANCE>(77);
  // An empty item gives exactly 2, while the missing library above only has to give something
  // other than 0.
  EXPECT_EQ(KXLOADLIBRARY(&lib, 19, 1), 2u);
  EXPECT_EQ(lib, nullptr);
}

// Each argument reaches the program unchanged: a file name with blanks,
// quotes and ";" stays one argument and nothing else runs.
TEST_F(ProfileTest, WinExecPassesArgumentsUnchanged) {
  const std::string probe = testenv::BinDir() + "/kxcmmn1_argv_probe";
  // Were this line given to a shell, the part after ";" would create owned.pqx; the last check of
  // the test looks for that file.
  const std::string file = root + "/My \"Faxes\"; touch " + root + "/owned.pqx";
  ASSERT_EQ(KXWINEXEC(probe.c_str(), 0, file.c_str(), SW_SHOW, 1), 0u);
  EXPECT_EQ(ProbeArgs(), std::vector<std::string>{file});

  // The empty string in the middle must arrive as an argument of its own, and the last one must
  // not be expanded.
  const std::vector<std::string> args = {file, "COVERPAGE", "", "$(id) `id` *"};
  ASSERT_EQ(KXWINEXEC(probe.c_str(), 0, args, SW_SHOW, 1), 0u);
  EXPECT_EQ(ProbeArgs(), args);

  // A null argument string means no arguments at all, not one empty argument.
  ASSERT_EQ(KXWINEXEC(probe.c_str(), 0, static_cast<const char*>(nullptr), SW_SHOW, 1), 0u);
  EXPECT_TRUE(ProbeArgs().empty());
  EXPECT_FALSE(fs::exists(root + "/owned.pqx"));
}

TEST_F(ProfileTest, WinExecProgramOfLongItem) {
  const std::string probe = testenv::BinDir() + "/kxcmmn1_argv_probe";
  ASSERT_EQ(profile.SETPROFILE(Long(11), probe.c_str()), 1);
  // With no program given, its path is taken from long item 11.
  ASSERT_EQ(KXWINEXEC(nullptr, 11, "/fInBox", SW_SHOW, 1), 0u);
  EXPECT_EQ(ProbeArgs(), std::vector<std::string>{"/fInBox"});

  ASSERT_EQ(profile.SETPROFILE(Long(11), (root + "/missing-program").c_str()), 1);
  // A program that does not exist and an empty item both give 2.
  EXPECT_EQ(KXWINEXEC(nullptr, 11, "x", SW_SHOW, 1), 2u);
  ASSERT_EQ(profile.SETPROFILE(Long(11), ""), 1);
  EXPECT_EQ(KXWINEXEC(nullptr, 11, "x", SW_SHOW, 1), 2u);
}

}  // namespace
