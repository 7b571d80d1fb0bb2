// Libraries and started programs.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

#include "test_util.h"

namespace {

using AddFn = int (*)(int, int);
using TwiceFn = int (*)(int);
using PlainFn = int (*)();

// Loads and starts answer with either a handle or a small error number in the same value, and 32
// is the border: anything below it is an error. The tests compare the plain number for that
// reason.
UINT Code(HINSTANCE h) { return HandleValue(h); }

// An entry as the function type it has (through void*, which any function
// pointer converts to and from).
template <class F>
F As(FARPROC p) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(p));
}

TEST(Modules, EntriesByNameIgnoringCaseAndByOrdinal) {
  // The capital name with ".DLL" has to lead to libwintestmod.so, which the path check near the
  // end confirms.
  HINSTANCE lib = LoadLibrary("WINTESTMOD.DLL");
  ASSERT_GE(Code(lib), 32u) << "load error " << Code(lib);
  auto add = As<AddFn>(GetProcAddress(lib, "WinTest_Add"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  auto twice = As<TwiceFn>(GetProcAddress(lib, MAKEINTRESOURCE(46)));
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(twice(21), 42);
  // Ordinal 7 and the name must give one and the same function. Both sides become void* because
  // their function types differ.
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(lib, MAKEINTRESOURCE(7))), reinterpret_cast<void*>(add));
  // Not in the table: found by its exact symbol only.
  auto plain = As<PlainFn>(GetProcAddress(lib, "wintest_plain"));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain(), 99);
  // Outside the table the case of the letters counts, so the capital form of a symbol that was
  // just found is not found.
  EXPECT_EQ(GetProcAddress(lib, "WINTEST_PLAIN"), nullptr);
  EXPECT_EQ(GetProcAddress(lib, "NoSuchEntry"), nullptr);
  EXPECT_EQ(GetProcAddress(lib, MAKEINTRESOURCE(8)), nullptr);
  EXPECT_EQ(GetProcAddress(lib, nullptr), nullptr);
  EXPECT_EQ(GetProcAddress(HandleFromValue<HINSTANCE>(0x7FF0), "WINTEST_ADD"), nullptr);

  EXPECT_EQ(GetModuleHandle("wintestmod.dll"), lib);
  char path[512];
  int n = GetModuleFileName(lib, path, sizeof path);
  ASSERT_GT(n, 0);
  EXPECT_NE(std::string(path).find("/libwintestmod.so"), std::string::npos) << path;
  // Gives back this test's single load. LoadsAreCountedPerProgram expects exact counts for the
  // same library, so a load left over here would upset it when both run in one process.
  FreeLibrary(lib);
}

TEST(Modules, LoadsAreCountedPerProgram) {
  HINSTANCE a = LoadLibrary("WinTestMod.dll");
  // The second load names the file by its full path, yet must give the same handle and raise the
  // count to 2 instead of making a second module.
  HINSTANCE b = LoadLibrary((testenv::BinDir() + "/libwintestmod.so").c_str());
  ASSERT_GE(Code(a), 32u);
  EXPECT_EQ(a, b);
  EXPECT_EQ(GetModuleUsage(a), 2);
  FreeLibrary(a);
  EXPECT_EQ(GetModuleUsage(a), 1);
  EXPECT_NE(GetProcAddress(a, "WINTEST_ADD"), nullptr);
  FreeLibrary(b);
  EXPECT_EQ(GetModuleUsage(a), 0);
  // After the last free the handle is only a stale number, and a lookup through it has to answer
  // null.
  EXPECT_EQ(GetProcAddress(a, "WINTEST_ADD"), nullptr);
  EXPECT_EQ(GetModuleHandle("WINTESTMOD"), nullptr);
  FreeLibrary(a);  // once too often: harmless
}

// The codes tell the failures apart: 2 for a missing file or an empty name, 3 when the folder
// itself is missing, 11 for something that exists but is no library.
TEST(Modules, LoadErrors) {
  std::string dir = testenv::MakeTempDir("libs");
  std::string junk = testenv::WriteFile(dir + "/libjunk.so", "this is no library");
  const struct {
    std::string name;
    UINT code;
  } cases[] = {
      {"NOSUCH.DLL", 2},
      {dir + "/libnosuch.so", 2},
      {dir + "/nofolder/libx.so", 3},
      {junk, 11},
      {dir, 11},  // a folder
      {"", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(Code(LoadLibrary(c.name.c_str())), c.code) << c.name;
  EXPECT_EQ(Code(LoadLibrary(nullptr)), 2u);
  EXPECT_EQ(Code(LoadLibrary("libpelquin-none.so")), 2u);
}

// A bare ".so" name that is not in the programs folder goes to the loader's
// own search, as given.
TEST(Modules, BareSoNamesUseTheLoadersSearch) {
  HINSTANCE lib = LoadLibrary("libz.so");
  // The bare name without a version is often present only where development packages are
  // installed, so its absence skips the test instead of failing it.
  if (Code(lib) < 32) GTEST_SKIP() << "no libz.so for the loader to find";
  EXPECT_NE(GetProcAddress(lib, "zlibVersion"), nullptr);
  FreeLibrary(lib);
}

TEST(Programs, ArgumentsReachTheChildUnchanged) {
  std::string out = testenv::MakeTempDir("args") + "/argv.bin";
  // Blanks, quotes, a semicolon, $HOME and backticks would all be changed by a shell, so this
  // argument arrives whole only if none stands between.
  const std::string tricky = "My Fax; \"quoted\" & $HOME `x` 'y'.tif";
  // The program is named as the suite names it: capitals and ".EXE".
  UINT h = WinExecArgv({"WINTEST_CHILD.EXE", "args", out, tricky, "", "plain"}, SW_SHOWMINIMIZED);
  ASSERT_GE(h, 32u) << "start error " << h;
  ASSERT_TRUE(kt::WaitEnded(HandleFromValue<HINSTANCE>(h)));
  // The child writes the show value first, 2 for SW_SHOWMINIMIZED, then the arguments after the
  // file name, each with a zero behind it. The empty argument is therefore a lone zero. The length
  // 2 is given because a string made from the bare literal would stop at its zero.
  EXPECT_EQ(testenv::ReadFile(out), std::string("2\0", 2) + tricky + '\0' + '\0' + "plain" + '\0');
}

TEST(Programs, WinExecSplitsTheCommandLine) {
  std::string out = testenv::MakeTempDir("winexec") + "/argv.bin";
  // The output path goes in without quotes, so it must hold no blanks. The escaped quotes around
  // hi must reach the child as characters, and the last pair of quotes as an empty argument.
  std::string cmd = "\"" + kt::ChildProgram() + "\" args " + out + " \"two words\" say\\\"hi\\\" \"\"";
  UINT h = WinExec(cmd.c_str(), SW_SHOW);
  ASSERT_GE(h, 32u) << "start error " << h;
  ASSERT_TRUE(kt::WaitEnded(HandleFromValue<HINSTANCE>(h)));
  // The 21 bytes are "5" and its zero (2), "two words" (10), say"hi" (8) and the zero of the empty
  // argument (1).
  EXPECT_EQ(testenv::ReadFile(out), std::string("5\0two words\0say\"hi\"\0\0", 21));
}

// Blanks and tabs separate, quotes group even in the middle of a word, and \" is a plain quote.
// Other backslashes stay, so DOS paths survive. A quote left open runs to the end of the line.
TEST(Programs, SplitCommandLine) {
  const struct {
    const char* line;
    std::vector<std::string> args;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"kxlog", {"kxlog"}},
      {"  a\tb   c ", {"a", "b", "c"}},
      {"viewer \"C:\\My Faxes\\f 1.tif\"", {"viewer", "C:\\My Faxes\\f 1.tif"}},
      {"a\"b c\"d", {"ab cd"}},
      {"x \"\" y", {"x", "", "y"}},
      {"say \\\"hi\\\"", {"say", "\"hi\""}},
      {"path\\to\\file", {"path\\to\\file"}},
      {"\"unclosed arg", {"unclosed arg"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
  EXPECT_TRUE(SplitCommandLine(nullptr).empty());
}

TEST(Programs, StartErrors) {
  std::string dir = testenv::MakeTempDir("progs");
  std::string noexec = testenv::WriteFile(dir + "/noexec", "#!/bin/sh\n");
  // Without an execute bit the file is found but may not be started, which gives 5 and not 2.
  chmod(noexec.c_str(), 0644);
  std::string junk = testenv::WriteFile(dir + "/junk", "\x01\x02\x03 not a program");
  // With the execute bit set the start gets past the permission check, so the contents are what
  // make it fail with 11.
  chmod(junk.c_str(), 0755);
  const struct {
    std::vector<std::string> argv;
    UINT code;
  } cases[] = {
      {{"NOSUCHPROGRAM.EXE"}, 2},
      {{dir + "/missing"}, 2},
      {{dir + "/nofolder/prog"}, 3},
      {{noexec}, 5},
      {{dir}, 5},
      {{junk}, 11},
      {{}, 2},
      {{""}, 2},
  };
  // The empty argument list is one of the cases, so the message must not read its first element.
  for (const auto& c : cases) EXPECT_EQ(WinExecArgv(c.argv, SW_SHOW), c.code) << (c.argv.empty() ? "" : c.argv[0]);
  EXPECT_EQ(WinExec("", SW_SHOW), 2u);
  EXPECT_EQ(WinExec(nullptr, SW_SHOW), 2u);
  EXPECT_EQ(WinExec("NoSuchProgram.exe arg", SW_SHOW), 2u);
}

TEST(Programs, UsageIsOneWhileRunningThenZero) {
  std::string stop = testenv::MakeTempDir("usage") + "/stop";
  UINT h = WinExecArgv({kt::ChildProgram(), "wait", stop}, SW_SHOW);
  ASSERT_GE(h, 32u);
  HINSTANCE inst = HandleFromValue<HINSTANCE>(h);
  EXPECT_EQ(PelquinHandleKind(h), 'P');
  EXPECT_EQ(GetModuleUsage(inst), 1);  // it waits for the stop file
  // The process id has to be taken now, since it reads as 0 once the program has ended.
  int pid = PelquinInstancePid(inst);
  EXPECT_GT(pid, 0);
  testenv::WriteFile(stop, "");
  ASSERT_TRUE(kt::WaitEnded(inst));
  EXPECT_EQ(GetModuleUsage(inst), 0);
  EXPECT_EQ(PelquinInstancePid(inst), 0);
  // Reaped: no zombie is left behind.
  EXPECT_NE(access(("/proc/" + std::to_string(pid)).c_str(), F_OK), 0);
}

// An ended program is reaped without anyone asking after it.
TEST(Programs, EndedProgramIsReapedWithoutBeingAsked) {
  std::string stop = testenv::MakeTempDir("reap") + "/stop";
  UINT h = WinExecArgv({kt::ChildProgram(), "wait", stop}, SW_SHOW);
  ASSERT_GE(h, 32u);
  int pid = PelquinInstancePid(HandleFromValue<HINSTANCE>(h));
  ASSERT_GT(pid, 0);
  testenv::WriteFile(stop, "");
  // A zombie keeps its /proc entry until its parent reaps it. Watching the entry, and not calling
  // WaitEnded, keeps the test from asking the library about the program, which is the point here.
  const std::string proc = "/proc/" + std::to_string(pid);
  bool gone = false;
  // At most 3000 rounds of 10 ms, about 30 seconds.
  for (int i = 0; i < 3000 && !gone; ++i) {
    gone = access(proc.c_str(), F_OK) != 0;
    if (!gone) usleep(10000);
  }
  EXPECT_TRUE(gone) << "the ended program stays a zombie";
}

// The started program's own instance handle is the one its starter got.
TEST(Programs, ChildKnowsItsInstanceHandle) {
  std::string out = testenv::MakeTempDir("self") + "/self.txt";
  UINT h = WinExecArgv({kt::ChildProgram(), "self", out}, SW_SHOW);
  ASSERT_GE(h, 32u);
  ASSERT_TRUE(kt::WaitEnded(HandleFromValue<HINSTANCE>(h)));
  EXPECT_EQ(testenv::ReadFile(out), std::to_string(h));
}

TEST(Programs, CurrentInstanceIsAProgramHandle) {
  HINSTANCE self = PelquinCurrentInstance();
  EXPECT_GE(HandleValue(self), 32u);
  EXPECT_EQ(PelquinCurrentInstance(), self);
  EXPECT_EQ(PelquinHandleKind(HandleValue(self)), 'P');
  EXPECT_EQ(PelquinInstancePid(self), getpid());
  // The running program counts as used once, like a started one that has not ended.
  EXPECT_EQ(GetModuleUsage(self), 1);
  EXPECT_EQ(GetModuleHandle(nullptr), self);
  EXPECT_EQ(GetModuleHandle("TEST_WIN_KERNEL.EXE"), self);
  EXPECT_EQ(GetModuleHandle("NOSUCHMODULE"), nullptr);
}

}  // namespace
