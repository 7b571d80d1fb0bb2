// Session handles and global memory shared between programs.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>

#include "test_util.h"

namespace {

TEST(Handles, ThousandsAreUniqueAndFreed) {
  std::vector<UINT> hs;
  std::set<UINT> seen;
  for (int i = 0; i < 3000; ++i) {
    UINT h = PelquinAllocHandle(i % 2 ? 'W' : 'M');
    ASSERT_GE(h, 32u);
    ASSERT_LE(h, 0xFFFFu);
    ASSERT_TRUE(seen.insert(h).second) << "handle given twice: " << h;
    hs.push_back(h);
  }
  EXPECT_EQ(PelquinHandleKind(hs[0]), 'M');
  EXPECT_EQ(PelquinHandleKind(hs[1]), 'W');
  EXPECT_EQ(PelquinHandleOwner(hs[1]), getpid());
  for (UINT h : hs) PelquinFreeHandle(h);
  EXPECT_EQ(PelquinHandleKind(hs[0]), 0);
  EXPECT_EQ(PelquinHandleOwner(hs[0]), 0);
}

// The numbers a child wrote, one a line.
std::vector<UINT> ReadNumbers(const std::string& path) {
  for (int t = 0; t < 6000 && access(path.c_str(), F_OK) != 0; ++t) usleep(10000);
  std::vector<UINT> out;
  std::istringstream in(testenv::ReadFile(path));
  for (std::string line; std::getline(in, line);) out.push_back(UINT(std::stoul(line)));
  return out;
}

// Programs allocating at the same moment never get the same number, also
// while they free and take numbers again (blocks of numbers given up and
// claimed by the others meanwhile).
TEST(Handles, ProgramsAllocatingTogetherGetDistinctNumbers) {
  const struct {
    const char* mode;
    int programs, count;
    size_t kept;  // numbers each holds at the end
  } cases[] = {{"many", 3, 500, 500}, {"churn", 6, 600, 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    std::string dir = testenv::MakeTempDir(c.mode);
    std::string stop = dir + "/stop";
    std::vector<UINT> kids;
    for (int i = 0; i < c.programs; ++i)
      kids.push_back(WinExecArgv(
          {kt::ChildProgram(), c.mode, std::to_string(c.count), dir + "/out" + std::to_string(i), stop}, SW_HIDE));
    for (UINT k : kids) ASSERT_GE(k, 32u);
    std::set<UINT> all(kids.begin(), kids.end());
    size_t expected = kids.size();
    for (int i = 0; i < c.programs; ++i) {
      const int pid = PelquinInstancePid(HandleFromValue<HINSTANCE>(kids[size_t(i)]));
      std::vector<UINT> got = ReadNumbers(dir + "/out" + std::to_string(i));
      EXPECT_EQ(got.size(), c.kept);
      for (UINT h : got) {
        EXPECT_GE(h, 32u);
        EXPECT_EQ(PelquinHandleKind(h), 'W') << h;
        EXPECT_EQ(PelquinHandleOwner(h), pid) << h;
        all.insert(h);
      }
      expected += got.size();
    }
    EXPECT_EQ(all.size(), expected) << "a number was given to two programs";
    testenv::WriteFile(stop, "");
    for (UINT k : kids) EXPECT_TRUE(kt::WaitEnded(HandleFromValue<HINSTANCE>(k)));
  }
}

// The files of the session's handle folder whose text names this process.
std::vector<std::string> HandleFilesOf(int pid) {
  std::vector<std::string> out;
  const std::string mark = std::to_string(pid) + "\n";
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(std::string(PelquinSessionDir()) + "/handles", ec))
    if (testenv::ReadFile(e.path().string()).rfind(mark, 0) == 0) out.push_back(e.path().filename().string());
  return out;
}

// A program that ends normally leaves no handle or block behind.
TEST(Handles, ANormalExitFreesTheProgramsHandles) {
  std::string out = testenv::MakeTempDir("exit") + "/alloc.txt";
  UINT kid = WinExecArgv({kt::ChildProgram(), "alloc", out}, SW_HIDE);
  ASSERT_GE(kid, 32u);
  const int pid = PelquinInstancePid(HandleFromValue<HINSTANCE>(kid));
  ASSERT_TRUE(kt::WaitEnded(HandleFromValue<HINSTANCE>(kid)));
  unsigned w = 0, g = 0;
  ASSERT_EQ(sscanf(testenv::ReadFile(out).c_str(), "%u %u", &w, &g), 2);
  ASSERT_GE(w, 32u);
  ASSERT_GE(g, 32u);
  EXPECT_EQ(HandleFilesOf(pid), std::vector<std::string>{});
  char name[8];
  snprintf(name, sizeof name, "%04x", g);
  EXPECT_NE(access((std::string(PelquinSessionDir()) + "/gmem/" + name).c_str(), F_OK), 0);
  EXPECT_EQ(GlobalSize(HandleFromValue<HGLOBAL>(g)), 0u);
}

TEST(Handles, OutOfRangeValuesAreNoHandles) {
  for (UINT h : {0u, 1u, 31u, 0x10000u, 0xFFFFFFFFu}) {
    EXPECT_EQ(PelquinHandleKind(h), 0) << h;
    EXPECT_EQ(PelquinHandleOwner(h), 0) << h;
    PelquinFreeHandle(h);  // harmless
  }
}

// A program that ends without freeing its numbers (its exit handlers never
// ran, or it was killed): they read as free at once; its global block stays
// until the next program that claims numbers takes the dead program's back,
// block and all.
TEST(Handles, ADeadProgramsNumbersAndBlocksAreTakenBack) {
  PelquinFreeHandle(PelquinAllocHandle('W'));  // this process has its numbers before the fork
  const struct {
    const char* how;
    bool forked;  // else a started program, killed
  } cases[] = {{"forked child ending without its exit handlers", true}, {"started program killed", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    std::vector<UINT> numbers;  // window handles, then a global block of 64 bytes
    int pid = 0;
    if (c.forked) {
      int fds[2];
      ASSERT_EQ(pipe(fds), 0);
      pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        UINT hs[3] = {PelquinAllocHandle('W'), PelquinAllocHandle('W'), 0};
        HGLOBAL g = GlobalAlloc(GHND, 64);
        if (char* p = static_cast<char*>(GlobalLock(g))) strcpy(p, "orphan");
        hs[2] = HandleValue(g);
        if (write(fds[1], hs, sizeof hs) != sizeof hs) _exit(1);
        _exit(0);  // no exit handlers: the handles stay behind
      }
      close(fds[1]);
      UINT hs[3] = {};
      EXPECT_EQ(read(fds[0], hs, sizeof hs), ssize_t(sizeof hs));
      close(fds[0]);
      waitpid(pid, nullptr, 0);
      numbers.assign(hs, hs + 3);
    } else {
      std::string dir = testenv::MakeTempDir("killed");
      UINT kid = WinExecArgv({kt::ChildProgram(), "hold", "100", dir + "/out", dir + "/stop"}, SW_HIDE);
      ASSERT_GE(kid, 32u);
      pid = PelquinInstancePid(HandleFromValue<HINSTANCE>(kid));
      numbers = ReadNumbers(dir + "/out");
      kill(pid, SIGKILL);
      EXPECT_TRUE(kt::WaitEnded(HandleFromValue<HINSTANCE>(kid)));
    }
    ASSERT_GE(numbers.size(), 3u);
    for (UINT h : numbers) {
      ASSERT_GE(h, 32u);
      EXPECT_EQ(PelquinHandleKind(h), 0) << h;  // the owner is gone
      EXPECT_EQ(PelquinHandleOwner(h), 0) << h;
    }
    const HGLOBAL orphan = HandleFromValue<HGLOBAL>(numbers.back());
    EXPECT_EQ(GlobalSize(orphan), 64u);  // not yet taken back
    EXPECT_FALSE(HandleFilesOf(pid).empty());
    std::string out = testenv::MakeTempDir("next") + "/alloc.txt";
    ASSERT_TRUE(kt::RunChild({"alloc", out}));
    EXPECT_EQ(GlobalSize(orphan), 0u) << "the dead program's block stayed";
    EXPECT_EQ(GlobalLock(orphan), nullptr);
    EXPECT_EQ(HandleFilesOf(pid), std::vector<std::string>{});
  }
}

// A forked copy of this process that reports through `up` and waits for
// word through `down`: 0 in the child (up[1] and down[0] open), the child's
// pid in this process (up[0] and down[1] open), -1 when it cannot be made.
pid_t ForkTalking(int up[2], int down[2]) {
  if (pipe(up) != 0) return -1;
  if (pipe(down) != 0) {
    close(up[0]);
    close(up[1]);
    return -1;
  }
  const pid_t pid = fork();
  close(pid == 0 ? up[0] : up[1]);
  close(pid == 0 ? down[1] : down[0]);
  return pid;
}

// A forked child takes numbers of its own, never its parent's, and its end,
// however it comes, leaves the parent's handles as they are.
TEST(Handles, AForkedChildTakesNumbersOfItsOwn) {
  const UINT mine = PelquinAllocHandle('W');  // the parent's block has free numbers at the fork
  ASSERT_GE(mine, 32u);
  const struct {
    const char* how;
    int end;  // 0 exit(), 1 _exit(), 2 killed
  } cases[] = {{"exit", 0}, {"_exit", 1}, {"killed", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    int up[2], down[2];
    const pid_t pid = ForkTalking(up, down);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Its own numbers, what it sees of the parent's, then it waits for the word to end.
      UINT report[5] = {PelquinAllocHandle('W'), PelquinAllocHandle('W'), 0, 0, 0};
      report[2] = PelquinHandleKind(report[0]) == 'W' && PelquinHandleOwner(report[1]) == getpid();
      report[3] = UINT(PelquinHandleKind(mine));
      report[4] = UINT(PelquinHandleOwner(mine));
      if (write(up[1], report, sizeof report) != sizeof report) _exit(1);
      char go;
      if (read(down[0], &go, 1) != 1) _exit(1);
      PelquinFreeHandle(mine);  // not the child's to free
      if (c.end == 2) kill(getpid(), SIGKILL);
      if (c.end == 1) _exit(0);
      exit(0);
    }
    UINT report[5] = {};
    ASSERT_EQ(read(up[0], report, sizeof report), ssize_t(sizeof report));
    close(up[0]);
    EXPECT_NE(report[0], mine);
    EXPECT_NE(report[1], mine);
    EXPECT_NE(report[0], report[1]);
    EXPECT_EQ(report[2], 1u) << "the child does not see its own numbers";
    EXPECT_EQ(report[3], UINT('W'));
    EXPECT_EQ(int(report[4]), getpid());
    EXPECT_EQ(PelquinHandleOwner(report[0]), pid);
    // While the child holds its numbers, the parent's next ones (past its block) are others.
    std::vector<UINT> more;
    for (int i = 0; i < 300; ++i) more.push_back(PelquinAllocHandle('W'));
    for (UINT h : more) {
      EXPECT_NE(h, report[0]);
      EXPECT_NE(h, report[1]);
    }
    ASSERT_EQ(write(down[1], "x", 1), 1);
    close(down[1]);
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(PelquinHandleKind(mine), 'W');
    EXPECT_EQ(PelquinHandleOwner(mine), getpid());
    for (UINT h : more) EXPECT_EQ(PelquinHandleKind(h), 'W') << h;
    EXPECT_EQ(PelquinHandleKind(report[0]), 0);
    for (UINT h : more) PelquinFreeHandle(h);
  }
  PelquinFreeHandle(mine);
}

TEST(GlobalMemory, AllocLockReallocFree) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 100);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(PelquinHandleKind(HandleValue(h)), 'G');
  EXPECT_EQ(GlobalSize(h), 100u);
  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0) << i;
  memset(p, 0xAB, 100);
  EXPECT_EQ(GlobalHandle(p + 50), h);
  EXPECT_EQ(GlobalLock(h), p);  // a second lock, same place
  EXPECT_TRUE(GlobalUnlock(h));   // still locked once
  EXPECT_FALSE(GlobalUnlock(h));  // now unlocked
  EXPECT_FALSE(GlobalUnlock(h));  // not locked at all

  ASSERT_EQ(GlobalReAlloc(h, 300, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
  EXPECT_EQ(GlobalSize(h), 300u);
  p = static_cast<unsigned char*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0xAB) << "content lost at " << i;
  for (int i = 100; i < 300; ++i) ASSERT_EQ(p[i], 0) << "growth not zeroed at " << i;
  GlobalUnlock(h);
  ASSERT_EQ(GlobalReAlloc(h, 10, GMEM_MOVEABLE), h);
  EXPECT_EQ(GlobalSize(h), 10u);

  EXPECT_EQ(GlobalFree(h), nullptr);
  EXPECT_EQ(GlobalSize(h), 0u);
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalFree(h), h);  // already gone
}

TEST(GlobalMemory, HandlesThatAreNoBlocks) {
  UINT window = PelquinAllocHandle('W');
  const HGLOBAL bad[] = {nullptr, HandleFromValue<HGLOBAL>(31), HandleFromValue<HGLOBAL>(0x7FFF),
                         (HGLOBAL)(uintptr_t)0x123456, HandleFromValue<HGLOBAL>(window), (HGLOBAL)&window};
  for (HGLOBAL h : bad) {
    EXPECT_EQ(GlobalLock(h), nullptr) << h;
    EXPECT_EQ(GlobalSize(h), 0u) << h;
    EXPECT_FALSE(GlobalUnlock(h)) << h;
    EXPECT_EQ(GlobalReAlloc(h, 10, GMEM_MOVEABLE), nullptr) << h;
    if (h) {
      EXPECT_EQ(GlobalFree(h), h) << h;
    }
  }
  EXPECT_EQ(GlobalHandle(&window), nullptr);
  EXPECT_EQ(PelquinHandleKind(window), 'W');  // GlobalFree left the window's handle alone
  PelquinFreeHandle(window);
}

TEST(GlobalMemory, RefusesAbsurdSizes) {
  EXPECT_EQ(GlobalAlloc(GHND, (16u << 20) + 1), nullptr);
  EXPECT_EQ(GlobalAlloc(GHND, 0xFFFFFFFFu), nullptr);
  HGLOBAL h = GlobalAlloc(GHND, 16);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalReAlloc(h, 0x80000000u, GMEM_MOVEABLE), nullptr);
  EXPECT_EQ(GlobalSize(h), 16u);
  GlobalFree(h);
}

TEST(GlobalMemory, AnotherProgramReadsTheBlockByHandle) {
  const char text[] = "path/to/fax file; with \"quotes\"";
  HGLOBAL h = GlobalAlloc(GHND, 260);
  ASSERT_NE(h, nullptr);
  char* p = static_cast<char*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  strcpy(p, text);
  GlobalUnlock(h);
  std::string out = testenv::MakeTempDir("gmem") + "/read.txt";
  ASSERT_TRUE(kt::RunChild({"gmem", std::to_string(HandleValue(h)), out}));
  std::string got = testenv::ReadFile(out);
  EXPECT_EQ(got, "260:" + std::string(text) + std::string(260 - strlen(text), '\0'));
  // A block that is gone is read by nobody.
  GlobalFree(h);
  std::string out2 = testenv::MakeTempDir("gmem") + "/read2.txt";
  ASSERT_TRUE(kt::RunChild({"gmem", std::to_string(HandleValue(h)), out2}));
  EXPECT_EQ(testenv::ReadFile(out2), "");
}

// Only the program that allocated a block frees it; others may read it.
TEST(GlobalMemory, OnlyTheOwnerFrees) {
  int up[2], down[2];
  const pid_t pid = ForkTalking(up, down);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    HGLOBAL g = GlobalAlloc(GHND, 32);
    if (char* p = static_cast<char*>(GlobalLock(g))) strcpy(p, "from the child");
    UINT h = HandleValue(g);
    char c;
    if (write(up[1], &h, sizeof h) != sizeof h || read(down[0], &c, 1) != 1) _exit(1);
    _exit(0);
  }
  UINT h = 0;
  ASSERT_EQ(read(up[0], &h, sizeof h), ssize_t(sizeof h));
  HGLOBAL g = HandleFromValue<HGLOBAL>(h);
  EXPECT_EQ(GlobalFree(g), g);
  const char* p = static_cast<const char*>(GlobalLock(g));
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "from the child");
  GlobalUnlock(g);
  ASSERT_EQ(write(down[1], "x", 1), 1);
  int status;
  waitpid(pid, &status, 0);
  close(up[0]);
  close(down[1]);
}

}  // namespace

namespace {

// A program that still has the block locked at its old size goes on
// reading it when the owner makes the block smaller; it must not fault.
TEST(GlobalMemory, ShrinkingLeavesOtherProgramsMappingsReadable) {
  HGLOBAL h = GlobalAlloc(GHND, 8192);
  ASSERT_NE(h, nullptr);
  char* p = static_cast<char*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  memset(p, 'k', 8192);
  GlobalUnlock(h);
  int up[2], down[2];
  ASSERT_EQ(pipe(up), 0);
  ASSERT_EQ(pipe(down), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    volatile char* q = static_cast<char*>(GlobalLock(h));
    char c = q ? 'y' : 'n';
    if (write(up[1], &c, 1) != 1 || read(down[0], &c, 1) != 1) _exit(1);
    c = q ? q[8000] : 'n';  // past the new end
    _exit(write(up[1], &c, 1) == 1 ? 0 : 1);
  }
  close(up[1]);  // so a reader that died shows as the end of the pipe
  close(down[0]);
  char c = 0;
  ASSERT_EQ(read(up[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  ASSERT_EQ(GlobalReAlloc(h, 16, GMEM_MOVEABLE), h);
  EXPECT_EQ(GlobalSize(h), 16u);
  ASSERT_EQ(write(down[1], "x", 1), 1);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status)) << "the reader was killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  c = 0;
  EXPECT_EQ(read(up[0], &c, 1), 1);
  EXPECT_EQ(c, 'k');
  close(up[0]);
  close(down[1]);
  // The owner's own view is the smaller block with its contents.
  p = static_cast<char*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(p, 16), std::string(16, 'k'));
  GlobalUnlock(h);
  GlobalFree(h);
}

}  // namespace
