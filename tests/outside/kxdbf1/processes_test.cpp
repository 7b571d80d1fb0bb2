// The log table shared between programs, and a writer killed mid-write.
#include "kxdbf1.h"

#include <gtest/gtest.h>

#include "testenv.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <set>

namespace {

// Shares one log table between this process and a helper program. The helper is run to its end,
// started eight times at once, or killed while it writes, and it reports the record numbers it
// stored on its standard output. Each test then checks through its own LOGDBF that the reported
// records are in the table.
std::string Helper() { return testenv::BinDir() + "/kxdbf1_helper"; }

class LogBetweenPrograms : public ::testing::Test {
 protected:
  void SetUp() override { path = testenv::MakeTempDir(std::string("shared-") + ::testing::UnitTest::GetInstance()->current_test_info()->name()) + "/log.db"; }
  std::string path;
};

TEST_F(LogBetweenPrograms, ARecordWrittenByOneIsReadByTheOtherAtOnce) {
  // This program writes, the other reads.
  LOGDBF table(path.c_str(), 3);
  ASSERT_EQ(table.OPEN(), 1);
  LOGRECORDFRAME r;
  r.Clear();
  r.SetFolder("OutBox");
  r.SetName("from the test");
  ASSERT_EQ(table.CREATERECORD(&r), 1);
  // Still open here: the other program does not wait for the close.
  std::string out;
  // The create put the record's number into the frame, and the helper looks the record up by it.
  ASSERT_EQ(testenv::Run({Helper(), "read", path, std::to_string(r.RecordNumber())}, &out), 0);
  EXPECT_EQ(out, "OutBox|from the test\n");

  // The other program writes, this one reads.
  out.clear();
  ASSERT_EQ(testenv::Run({Helper(), "create", path, "from the helper"}, &out), 0);
  LOGRECORDFRAME got;
  got.Clear();
  // The helper prints a number and a newline; stoi stops at the newline.
  got.SetRecordNumber(std::stoi(out));
  ASSERT_EQ(table.GETRECORD(&got), 1);
  EXPECT_EQ(got.Name(), "from the helper");
  got.Clear();
  got.SetFolder("InBox");
  ASSERT_EQ(table.GETRECORDFROMOFFSET(&got, 0, 1, LOGINDEX_NAME), 1);
  EXPECT_EQ(got.Name(), "from the helper");
  EXPECT_EQ(table.GETCOUNT("InBox", LOGINDEX_NAME, 0, DATATYPES_ALL), 1);
}

TEST_F(LogBetweenPrograms, ProgramsMakingTheTableAtOnceAllGetIn) {
  const std::string helper = Helper();
  std::vector<pid_t> pids;
  for (int i = 0; i < 8; ++i) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child must leave through exec or _exit, or it would go on running the tests as a second
    // copy. Status 127 from a failed exec fails the check below.
    if (pid == 0) {
      const int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 1);
      const std::string name = "p" + std::to_string(i);
      execl(helper.c_str(), helper.c_str(), "create", path.c_str(), name.c_str(), (char*)nullptr);
      _exit(127);
    }
    pids.push_back(pid);
  }
  // Waiting starts after all eight have been forked, so they can race to make the table.
  for (pid_t pid : pids) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
  LOGDBF table(path.c_str(), 1);
  ASSERT_EQ(table.OPEN(), 1);
  EXPECT_EQ(table.GETCOUNT("InBox", LOGINDEX_NAME, 0, DATATYPES_ALL), 8);
}

TEST_F(LogBetweenPrograms, AWriterKilledMidWriteLosesNothingItReported) {
  int pipefd[2];
  ASSERT_EQ(pipe(pipefd), 0);
  const std::string helper = Helper();
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(pipefd[1], 1);
    close(pipefd[0]);
    close(pipefd[1]);
    execl(helper.c_str(), helper.c_str(), "write", path.c_str(), "1000000", (char*)nullptr);
    _exit(127);
  }
  // Without this close the process would hold a write end of its own pipe, and the loop that
  // drains it after the kill would never see the end.
  close(pipefd[1]);
  FILE* in = fdopen(pipefd[0], "r");
  ASSERT_NE(in, nullptr);
  // Kill it while it writes on: after it reported some records, it is in the
  // middle of the next one.
  std::set<int> reported;
  char line[64];
  while (reported.size() < 60 && std::fgets(line, sizeof line, in)) reported.insert(std::atoi(line));
  kill(pid, SIGKILL);
  // Anything it reported before dying counts too.
  while (std::fgets(line, sizeof line, in)) reported.insert(std::atoi(line));
  std::fclose(in);
  int status = 0;
  waitpid(pid, &status, 0);
  // The helper was asked for a million records, so a normal exit would mean the kill came too late
  // to interrupt anything.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself";
  ASSERT_GE(reported.size(), 60u);

  {
    sqlite3* db = nullptr;
    // Read through SQLite itself, before LOGDBF opens the file again. The integrity check answers
    // with a single row, ok, when it finds no damage.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
  LOGDBF table(path.c_str(), 3);
  ASSERT_EQ(table.OPEN(), 1);
  for (int number : reported) {
    LOGRECORDFRAME r;
    r.Clear();
    r.SetRecordNumber(number);
    ASSERT_EQ(table.GETRECORD(&r), 1) << number;
    // The helper counts names from 0 and the new table numbers its records from 1, so record 60
    // holds rec59.
    EXPECT_EQ(r.Name(), "rec" + std::to_string(number - 1));
    EXPECT_EQ(r.Folder(), "Crash");
  }
  const long count = table.GETCOUNT("Crash", LOGINDEX_RECORDNUMBER, 0, DATATYPES_ALL);
  // The helper prints a number after its record is stored, so a kill between the two leaves one
  // record more than was reported.
  EXPECT_GE(count, long(reported.size()));
  EXPECT_LE(count, long(reported.size()) + 1) << "at most the one it had not reported yet";
  // And the table still takes writes.
  LOGRECORDFRAME r;
  r.Clear();
  r.SetFolder("Crash");
  EXPECT_EQ(table.CREATERECORD(&r), 1);
}

}  // namespace
