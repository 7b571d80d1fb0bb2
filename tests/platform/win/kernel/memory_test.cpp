// Session handles and global memory shared between programs.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <set>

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

// Programs allocating at the same moment never get the same number.
TEST(Handles, ProgramsAllocatingTogetherGetDistinctNumbers) {
  std::string dir = testenv::MakeTempDir("many");
  std::string stop = dir + "/stop";
  std::vector<UINT> kids;
  for (int i = 0; i < 3; ++i)
    kids.push_back(WinExecArgv({kt::ChildProgram(), "many", "500", dir + "/out" + std::to_string(i), stop}, SW_HIDE));
  for (UINT k : kids) ASSERT_GE(k, 32u);
  std::set<UINT> all(kids.begin(), kids.end());
  size_t expected = kids.size();
  for (int i = 0; i < 3; ++i) {
    std::string out = dir + "/out" + std::to_string(i);
    for (int t = 0; t < 6000 && access(out.c_str(), F_OK) != 0; ++t) usleep(10000);
    std::string text = testenv::ReadFile(out);
    size_t pos = 0;
    while (pos < text.size()) {
      size_t nl = text.find('\n', pos);
      UINT h = UINT(std::stoul(text.substr(pos, nl - pos)));
      EXPECT_GE(h, 32u);
      all.insert(h);
      ++expected;
      pos = nl + 1;
    }
  }
  EXPECT_EQ(expected, 3u + 3 * 500);
  EXPECT_EQ(all.size(), expected) << "a number was given to two programs";
  testenv::WriteFile(stop, "");
  for (UINT k : kids) EXPECT_TRUE(kt::WaitEnded(HandleFromValue<HINSTANCE>(k)));
}

// A program that ends normally leaves no handle or block behind.
TEST(Handles, ANormalExitFreesTheProgramsHandles) {
  std::string out = testenv::MakeTempDir("exit") + "/alloc.txt";
  ASSERT_TRUE(kt::RunChild({"alloc", out}));
  unsigned w = 0, g = 0;
  ASSERT_EQ(sscanf(testenv::ReadFile(out).c_str(), "%u %u", &w, &g), 2);
  ASSERT_GE(w, 32u);
  ASSERT_GE(g, 32u);
  char name[8];
  for (unsigned h : {w, g}) {
    snprintf(name, sizeof name, "%04x", h);
    EXPECT_NE(access((std::string(PelquinSessionDir()) + "/handles/" + name).c_str(), F_OK), 0) << h;
  }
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

// A forked child starts from the parent's next-number hint, takes that
// number and dies without freeing it: the parent's next allocation finds the
// owner gone and takes the number back, with the child's block.
TEST(Handles, DeadOwnersNumbersAreTakenBack) {
  PelquinFreeHandle(PelquinAllocHandle('W'));  // the state is set up before the fork
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    HGLOBAL g = GlobalAlloc(GHND, 64);
    if (char* p = static_cast<char*>(GlobalLock(g))) strcpy(p, "orphan");
    UINT h = HandleValue(g);
    if (write(fds[1], &h, sizeof h) != sizeof h) _exit(1);
    _exit(0);  // no exit handlers: the handle stays behind
  }
  close(fds[1]);
  UINT orphan = 0;
  ASSERT_EQ(read(fds[0], &orphan, sizeof orphan), ssize_t(sizeof orphan));
  close(fds[0]);
  int status;
  waitpid(pid, &status, 0);
  ASSERT_GE(orphan, 32u);
  EXPECT_EQ(PelquinHandleKind(orphan), 0);  // its owner is gone
  EXPECT_EQ(GlobalSize(HandleFromValue<HGLOBAL>(orphan)), 64u);  // not yet taken back
  UINT again = PelquinAllocHandle('W');
  EXPECT_EQ(again, orphan);
  EXPECT_EQ(PelquinHandleKind(again), 'W');
  EXPECT_EQ(GlobalSize(HandleFromValue<HGLOBAL>(again)), 0u) << "the dead program's block stayed";
  EXPECT_EQ(GlobalLock(HandleFromValue<HGLOBAL>(again)), nullptr);
  PelquinFreeHandle(again);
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
  ASSERT_EQ(pipe(up), 0);
  ASSERT_EQ(pipe(down), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    HGLOBAL g = GlobalAlloc(GHND, 32);
    if (char* p = static_cast<char*>(GlobalLock(g))) strcpy(p, "from the child");
    UINT h = HandleValue(g);
    char c;
    if (write(up[1], &h, sizeof h) != sizeof h || read(down[0], &c, 1) != 1) _exit(1);
    _exit(0);
  }
  close(up[1]);
  close(down[0]);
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
