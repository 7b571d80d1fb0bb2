// A program's start through the class library: show command, command line
// and the message loop to the end of the main window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "testenv.h"

namespace {

std::string Probe() { return testenv::BinDir() + "/afx_probe"; }

struct StartCase {
  const char* cmdShow;  // null: none given
  std::vector<std::string> args;
  const char* wantShow;
  const char* wantCmd;
};

TEST(ProgramStart, ShowCommandAndCommandLineReachTheApplication) {
  const StartCase cases[] = {
      {nullptr, {}, "show=1", "cmd=[]"},
      {"2", {"file.pqx"}, "show=2", "cmd=[file.pqx]"},
      {"7", {"a b", "c"}, "show=7", "cmd=[\"a b\" c]"},
      {"junk", {"x"}, "show=1", "cmd=[x]"},  // a bad show command is the normal one
      {"99", {}, "show=1", "cmd=[]"},
  };
  for (const auto& c : cases) {
    if (c.cmdShow) setenv("PELQUIN_CMDSHOW", c.cmdShow, 1);
    else unsetenv("PELQUIN_CMDSHOW");
    std::vector<std::string> argv = {Probe()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string out;
    EXPECT_EQ(testenv::Run(argv, &out), 3) << out;  // InitInstance failed: ExitInstance's code
    EXPECT_NE(out.find(c.wantShow), std::string::npos) << out;
    EXPECT_NE(out.find(c.wantCmd), std::string::npos) << out;
    EXPECT_NE(out.find("exe=afx_probe"), std::string::npos) << out;
  }
  unsetenv("PELQUIN_CMDSHOW");
}

TEST(ProgramStart, RunEndsWhenTheMainWindowCloses) {
  std::string out;
  EXPECT_EQ(testenv::Run({Probe(), "run"}, &out), 0) << out;
  EXPECT_NE(out.find("exit idles=yes"), std::string::npos) << out;
}

}  // namespace
