// Starting programs and watching them.
#include "compat.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testenv.h"

namespace {

// Starts a small helper program through RunProgram and checks the start result, the arguments as
// the helper received them and its status over time. The fixture passes file names to the helper
// in environment variables, so these must be set before RunProgram is called. A test then waits
// for the helper's output file, and ReadArgs splits it back into arguments to compare with what
// was passed. Creating the release file is what lets a waiting helper end.
std::string Probe() { return testenv::BinDir() + "/compat_probe"; }

// Waits (a bounded number of short polls) until the file exists.
bool WaitForFile(const std::string& path) {
  // 3000 polls of 10 ms give up after about 30 seconds.
  for (int i = 0; i < 3000; ++i) {
    if (std::filesystem::exists(path)) return true;
    usleep(10000);
  }
  return false;
}

std::vector<std::string> ReadArgs(const std::string& path) {
  std::string data = testenv::ReadFile(path);
  std::vector<std::string> args;
  size_t start = 0;
  // A zero byte ends an argument, so "a", 0, "b c", 0 gives "a" and "b c". An empty file gives no
  // arguments, while an empty argument still gives an empty entry.
  for (size_t i = 0; i < data.size(); ++i)
    if (data[i] == 0) {
      args.push_back(data.substr(start, i - start));
      start = i + 1;
    }
  return args;
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testenv::MakeTempDir(std::string("program-") +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    out = dir + "/args";
    release = dir + "/release";
    setenv("COMPAT_PROBE_OUT", out.c_str(), 1);
    // Only a test that wants the probe to keep running sets this; in the others the probe ends
    // right after writing its arguments.
    unsetenv("COMPAT_PROBE_WAIT");
  }
  void TearDown() override {
    testenv::WriteFile(release, "");  // never leave a probe waiting
    unsetenv("COMPAT_PROBE_OUT");
    unsetenv("COMPAT_PROBE_WAIT");
  }
  std::string dir, out, release;
};

TEST_F(ProgramTest, WithoutAProgram) {
  // Starts from a non-null handle, so finding null afterwards shows that the failed call cleared
  // it.
  HINSTANCE inst = HandleFromValue<HINSTANCE>(99);
  EXPECT_EQ(RunProgram(&inst, nullptr, "x", SW_SHOW), 123u);
  EXPECT_EQ(inst, nullptr);
  inst = HandleFromValue<HINSTANCE>(99);
  EXPECT_EQ(RunProgram(&inst, "", nullptr, SW_SHOW), 123u);
  EXPECT_EQ(inst, nullptr);
  EXPECT_EQ(RunProgram(nullptr, nullptr, std::vector<std::string>{"a"}, SW_SHOW), 123u);
}

TEST_F(ProgramTest, MissingProgram) {
  HINSTANCE inst = HandleFromValue<HINSTANCE>(99);
  EXPECT_EQ(RunProgram(&inst, (dir + "/missing-program").c_str(), nullptr, SW_SHOW), 2u);
  EXPECT_EQ(inst, nullptr);
  EXPECT_EQ(RunProgram(&inst, "no-such-program-anywhere", nullptr, SW_SHOW), 2u);
  EXPECT_EQ(inst, nullptr);
}

TEST_F(ProgramTest, StatusOfStartResults) {
  // A started program's handle is at least 32, so these small values are failed starts: 0 becomes
  // 1208, 2 stays 2 and 11 becomes 192.
  EXPECT_EQ(GetProgramStatus(HandleFromValue<HINSTANCE>(0)), 1208u);
  EXPECT_EQ(GetProgramStatus(HandleFromValue<HINSTANCE>(2)), 2u);
  EXPECT_EQ(GetProgramStatus(HandleFromValue<HINSTANCE>(11)), 192u);
}

TEST_F(ProgramTest, RunningThenEnded) {
  setenv("COMPAT_PROBE_WAIT", release.c_str(), 1);
  HINSTANCE inst = nullptr;
  ASSERT_EQ(RunProgram(&inst, Probe().c_str(), nullptr, SW_SHOW), 0u);
  ASSERT_GE(HandleValue(inst), 32u);
  ASSERT_TRUE(WaitForFile(out));
  EXPECT_EQ(GetProgramStatus(inst), 0u);  // it waits for the release file
  testenv::WriteFile(release, "");
  DWORD status = 0;
  // The probe looks for the release file every 10 ms, so it does not end at once. Status 0 means
  // still running, and the first other status stops the loop.
  for (int i = 0; i < 3000 && (status = GetProgramStatus(inst)) == 0; ++i) usleep(10000);
  EXPECT_EQ(status, 126u);
}

// The arguments text is one argument: blanks, quotes and shell characters
// reach the program as they are and cannot start anything else.
TEST_F(ProgramTest, ArgumentsTextIsOneArgument) {
  const std::string text = "COVERPAGE MAXCHILD /tmp/my \"cover\"; touch " + dir + "/owned";
  ASSERT_EQ(RunProgram(nullptr, Probe().c_str(), text.c_str(), SW_SHOW), 0u);
  ASSERT_TRUE(WaitForFile(out));
  EXPECT_EQ(ReadArgs(out), std::vector<std::string>{text});
  EXPECT_FALSE(std::filesystem::exists(dir + "/owned"));
}

TEST_F(ProgramTest, ArgumentVector) {
  const std::vector<std::string> args = {"COVERPAGE", "MAXCHILD", "/tmp/a b;c \"d\".cvr", "$(id)"};
  ASSERT_EQ(RunProgram(nullptr, Probe().c_str(), args, SW_SHOW), 0u);
  ASSERT_TRUE(WaitForFile(out));
  EXPECT_EQ(ReadArgs(out), args);
}

TEST_F(ProgramTest, NoArgumentsWhenNullOrEmpty) {
  for (const char* a : {static_cast<const char*>(nullptr), ""}) {
    // Without this the second pass would find the first pass's file and not wait for its own
    // probe.
    std::filesystem::remove(out);
    ASSERT_EQ(RunProgram(nullptr, Probe().c_str(), a, SW_SHOW), 0u);
    ASSERT_TRUE(WaitForFile(out));
    // One empty argument would have left a single zero byte and been read as one entry, so an
    // empty list shows that nothing was passed.
    EXPECT_TRUE(ReadArgs(out).empty());
  }
}

}  // namespace
