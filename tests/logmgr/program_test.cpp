// The kxlog program in this test's session: the relay window and the frame
// it shows, a second start handing its folder over, and a record another
// program writes showing at once.
#include "logfixture.h"

#include "kxstp1.h"
#include "widgets.h"
#include "pqmessages.h"
#include "testenv.h"
#include "winpump.h"

#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

using namespace logtest;

namespace {

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    PqDescribeSuiteMessages();
    ClearSuite();
    CQSETUPPROFILE profile;
    profile.SETPROFILE((ESETUPLONGSTRITEMS)33, "");
  }
  void TearDown() override {
    for (pid_t pid : children) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  pid_t Spawn(const std::vector<std::string>& args) {
    pid_t pid = fork();
    if (pid == 0) {
      std::string program = testenv::BinDir() + "/kxlog";
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    children.push_back(pid);
    return pid;
  }
  int WaitExit(pid_t pid) {
    int code = -1;
    WaitFor([&] {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) != pid) return false;
      code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      std::erase(children, pid);
      return true;
    });
    return code;
  }
  std::vector<pid_t> children;
};

TEST_F(Program, StartsOnTheNamedFolderAndASecondStartHandsItsFolderOver) {
  AddRecord("OutBox");
  pid_t first = Spawn({"/fOutBox"});
  HWND frame = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (frame = ::FindWindow(nullptr, "Pelquin Log Manager - OutBox")) != nullptr; }));
  HWND relay = ::FindWindow(nullptr, PQ_LOG_TITLE);
  ASSERT_NE(relay, nullptr);
  EXPECT_EQ(PelquinWindowProcess(relay), first);

  // The clipboard stays as the user left it.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 8);
  std::memcpy(GlobalLock(text), "keep me", 8);
  GlobalUnlock(text);
  SetClipboardData(CF_TEXT, text);
  CloseClipboard();

  pid_t second = Spawn({"-FData"});
  EXPECT_EQ(WaitExit(second), 0);
  EXPECT_EQ(::FindWindow(nullptr, "Pelquin Log Manager - Data"), nullptr);
  CQSETUPPROFILE profile;
  char folder[64] = {};
  profile.GETPROFILE((ESETUPLONGSTRITEMS)33, folder, sizeof folder);
  EXPECT_STREQ(folder, "Data");
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE h = GetClipboardData(CF_TEXT);
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(h)), "keep me");
  GlobalUnlock(h);
  CloseClipboard();
  EXPECT_EQ(::FindWindow(nullptr, PQ_LOG_TITLE), relay) << "the first one still runs";
}

TEST_F(Program, MessagesThatNameNoChangeLeaveTheFolderOpen) {
  Spawn({"/fInBox"});
  HWND relay = nullptr;
  ASSERT_TRUE(WaitFor([&] { return ::FindWindow(nullptr, "Pelquin Log Manager - InBox") != nullptr; }));
  relay = ::FindWindow(nullptr, PQ_LOG_TITLE);
  for (WPARAM code : {2, 6}) EXPECT_EQ(::SendMessage(relay, WM_PQ_REFRESHFOLDER, code, 0), 1);
  ::SendMessage(relay, WM_PQ_OPENFOLDER, 0, (LPARAM) "OutBox");
  EXPECT_NE(::FindWindow(nullptr, "Pelquin Log Manager - InBox"), nullptr);
  ::SendMessage(relay, WM_PQ_OPENFOLDER, 1, (LPARAM) "OutBox");
  EXPECT_TRUE(WaitFor([&] { return ::FindWindow(nullptr, "Pelquin Log Manager - OutBox") != nullptr; }));
}

// The log manager in this program; the record comes from another.
class PostBack : public LogApp {};

TEST_F(PostBack, ARecordAnotherProgramWritesShowsAtOnce) {
  AddRecord("InBox");
  ASSERT_TRUE(Start("/fInBox"));
  EXPECT_EQ(Grid()->GetRowCount(), 1);
  std::string writer = testenv::BinDir() + "/logmgr_writer";
  EXPECT_EQ(testenv::Run({writer, "InBox"}), 0);
  EXPECT_TRUE(WaitFor([&] { return Grid()->GetRowCount() == 2; }));
}

}  // namespace
