// The zip and unzip libraries as the log manager binds them: archives made
// and added to under bare names (checked with unzip and zipinfo), the file
// removed only after a good close, members extracted whole or not at all,
// and the progress callback stopping either.
#include "kxzip.h"

#include "testenv.h"
#include "windows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Kept in a function-local static because the callback gets no pointer to the fixture. It outlives
// each test, so SetUp empties it.
std::vector<std::string>& Messages() {
  static std::vector<std::string> m;
  return m;
}
// Add and Extract both put 77 in messageUser, so this check shows that the library hands the value
// back unchanged.
void OnMessage(uintptr_t user, const char* text) {
  EXPECT_EQ(user, 77u);
  Messages().push_back(text);
}
// A negative value lets every command run on. A value of n asks for a stop from the nth progress
// call onward.
int g_stopAt = -1;
std::vector<uint32_t> g_progress;
// The call is recorded before the count is compared, so with g_stopAt at 1 the very first call
// already returns 1.
uint16_t OnProgress(uint32_t, uint32_t percent, uint32_t) {
  g_progress.push_back(percent);
  return g_stopAt >= 0 && g_progress.size() >= size_t(g_stopAt) ? 1 : 0;
}

class Zip : public ::testing::Test {
 protected:
  void SetUp() override {
    zipLib = LoadLibrary("KXZIP1.DLL");
    unzipLib = LoadLibrary("KXUNZIP1.DLL");
    // A fatal failure in SetUp skips the test body, so no test calls through a null procedure
    // pointer.
    ASSERT_TRUE(zipLib && unzipLib);
    zip = (KXDZIPPROC)GetProcAddress(zipLib, "dzip");
    unzip = (KXDUNZIPPROC)GetProcAddress(unzipLib, "dunzip");
    ASSERT_TRUE(zip && unzip);
    // The counter goes up once per test. The tests reuse its value to name their output folders.
    dir = testenv::MakeTempDir("zip" + std::to_string(++counter));
    archive = dir + "/items.zip";
    Messages().clear();
    g_progress.clear();
    g_stopAt = -1;
  }
  void TearDown() override {
    FreeLibrary(zipLib);
    FreeLibrary(unzipLib);
  }
  // The i * 7 part repeats every 256 bytes, and i >> 9 shifts the pattern in each 512-byte block.
  // With seed 1, byte 0 is 1, byte 1 is 8 and byte 512 is 2, so data from the wrong block shows up
  // in a comparison.
  std::string Doc(const std::string& name, size_t size, char seed) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i) data[i] = char(seed + i * 7 + (i >> 9));
    return testenv::WriteFile(dir + "/docs/" + name, data);
  }
  // The block only borrows the text of archive and file, so both strings must stay alive and
  // unchanged until zip returns. Members not set here are zero.
  int Add(const std::string& file, uint16_t function, bool remove) {
    KXZIPBLOCK b{};
    b.size = sizeof b;
    b.function = function;
    b.archive = archive.c_str();
    b.file = file.c_str();
    b.progress = OnProgress;
    b.value28 = 1;
    b.value32 = 5;
    b.removeFile = remove ? 1 : 0;
    b.value92 = 1;
    b.message = OnMessage;
    b.messageUser = 77;
    b.value110 = 2;
    return zip(&b);
  }
  int Extract(const std::string& name, const std::string& to) {
    uint8_t area[168] = {};
    KXUNZIPBLOCK b{};
    b.size = sizeof b;
    b.function = KXUNZIP_EXTRACT;
    b.archive = archive.c_str();
    b.area = area;
    b.file = name.c_str();
    b.directory = to.c_str();
    b.progress = OnProgress;
    b.value60 = 1;
    b.message = OnMessage;
    b.messageUser = 77;
    b.value78 = 2;
    return unzip(&b);
  }
  HINSTANCE zipLib = nullptr, unzipLib = nullptr;
  KXDZIPPROC zip = nullptr;
  KXDUNZIPPROC unzip = nullptr;
  std::string dir, archive;
  static int counter;
};
int Zip::counter = 0;

TEST_F(Zip, ArchivesHoldBareNamesAndTheFilesGoOnlyAfterAGoodClose) {
  std::string a = Doc("report.pdf", 200000, 1), b = Doc("note.txt", 3000, 9);
  // The contents must be read before the first Add, which removes report.pdf from the disk.
  std::string keepA = testenv::ReadFile(a), keepB = testenv::ReadFile(b);
  ASSERT_EQ(Add(a, KXZIP_CREATE, true), 0);
  EXPECT_FALSE(fs::exists(a));
  ASSERT_EQ(Add(b, KXZIP_ADD, false), 0);
  EXPECT_TRUE(fs::exists(b));
  EXPECT_EQ(testenv::Run({"unzip", "-tq", archive}), 0);
  std::string names;
  testenv::Run({"zipinfo", "-1", archive}, &names);
  EXPECT_EQ(names, "report.pdf\nnote.txt\n");
  EXPECT_FALSE(g_progress.empty());
  // The same name again replaces the member.
  testenv::WriteFile(b, "changed");
  ASSERT_EQ(Add(b, KXZIP_ADD, true), 0);
  names.clear();
  testenv::Run({"zipinfo", "-1", archive}, &names);
  EXPECT_EQ(names, "report.pdf\nnote.txt\n");
  // Out again, equal to what went in.
  std::string out = testenv::MakeTempDir("out" + std::to_string(counter));
  ASSERT_EQ(Extract("report.pdf", out), 0);
  // The original is gone by now, so the saved contents are written out again for cmp to compare
  // with.
  EXPECT_EQ(testenv::Run({"cmp", out + "/report.pdf", testenv::WriteFile(dir + "/expect", keepA)}), 0);
  ASSERT_EQ(Extract("note.txt", out), 0);
  EXPECT_EQ(testenv::ReadFile(out + "/note.txt"), "changed");
  EXPECT_TRUE(Messages().empty());
}

TEST_F(Zip, FailuresLeaveEverythingAsItWas) {
  std::string a = Doc("a.bin", 1000, 3);
  EXPECT_EQ(Add(dir + "/docs/missing.bin", KXZIP_CREATE, true), 2);
  EXPECT_FALSE(fs::exists(archive));
  // Counted before any further command runs, so the one message belongs to the failed Add.
  EXPECT_EQ(Messages().size(), 1u);
  ASSERT_EQ(Add(a, KXZIP_CREATE, false), 0);
  std::string out = testenv::MakeTempDir("fail" + std::to_string(counter));
  EXPECT_EQ(Extract("other.bin", out), 4);
  // A name with folders is taken by its bare name only.
  ASSERT_EQ(Extract("../../a.bin", out), 0);
  EXPECT_TRUE(fs::exists(out + "/a.bin"));
  // Damaged data: no file at the target.
  std::string bytes = testenv::ReadFile(archive);
  // The first match is the name in front of the member's data. Adding 5 skips the name itself, and
  // 40 more reaches into the data.
  size_t at = bytes.find("a.bin") + 5 + 40;
  ASSERT_LT(at, bytes.size());
  // XOR with a nonzero mask changes the byte whatever it held.
  bytes[at] = char(bytes[at] ^ 0x55);
  testenv::WriteFile(archive, bytes);
  std::string out2 = testenv::MakeTempDir("damaged" + std::to_string(counter));
  EXPECT_NE(Extract("a.bin", out2), 0);
  EXPECT_FALSE(fs::exists(out2 + "/a.bin"));
  // Any entry counts as a failure, so a partial file under a temporary name is caught too.
  for (const auto& e : fs::directory_iterator(out2)) ADD_FAILURE() << "left behind: " << e.path();
  // An all-zero block has a size of 0, which is refused with code 1.
  KXZIPBLOCK bad{};
  EXPECT_EQ(zip(&bad), 1);
}

TEST_F(Zip, TheProgressCallbackStopsTheCommand) {
  std::string a = Doc("big.bin", 4 << 20, 5);
  g_stopAt = 1;
  EXPECT_EQ(Add(a, KXZIP_CREATE, true), 6);
  EXPECT_TRUE(fs::exists(a)) << "a stopped command keeps the file";
  // Stopping is switched off so that a whole archive exists for the extraction below.
  g_stopAt = -1;
  ASSERT_EQ(Add(a, KXZIP_CREATE, false), 0);
  std::string out = testenv::MakeTempDir("stop" + std::to_string(counter));
  // The threshold counts recorded calls, so the list restarts for the extraction's own calls.
  g_progress.clear();
  g_stopAt = 1;
  EXPECT_EQ(Extract("big.bin", out), 6);
  EXPECT_FALSE(fs::exists(out + "/big.bin"));
}

}  // namespace
