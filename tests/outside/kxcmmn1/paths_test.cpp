// Joining paths, DOS-style names and finding files whatever their case.
#include "kxcmmn1.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "testenv.h"

namespace {

namespace fs = std::filesystem;

// Checks how path pieces are joined and matched against files on disk whatever their case, and how
// a file name is taken from a path. The fixture builds a small tree in a folder of its own, and
// the joining and finding tests look names up in it. JOINPATH gives a usable path even when
// nothing is there, FindFileIgnoringCase gives an empty string instead, and MAKEPATH puts the
// joined path into a caller's buffer.
class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testenv::MakeTempDir(std::string("paths-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Two pairs of names differ only in case, so the tree needs a file system that tells case
    // apart.
    for (const char* f : {"Default.pqc", "templates/Cover1.CVR", "Data/LogTable.db", "exact.txt", "EXACT.TXT",
                          "aB.txt", "Ab.txt"})
      testenv::WriteFile(root + "/" + f, "x");
  }
  std::string root;
};

TEST_F(PathsTest, JoinPath) {
  // With both aB.txt and Ab.txt present, "ab.TXT" gives Ab.txt, because 'A' (65) sorts before 'a'
  // (97).
  const struct {
    std::string folder;
    const char* part;
    std::string expect;
  } cases[] = {
      {root, "DEFAULT.PQC", root + "/Default.pqc"},                       // existing file, other case
      {root + "/", "default.pqc", root + "/Default.pqc"},                 // one '/' between
      {root + "//", "Default.pqc", root + "/Default.pqc"},
      {root, "TEMPLATES\\COVER1.cvr", root + "/templates/Cover1.CVR"},   // backslash separates folders
      {root, "templates/cover1.CVR", root + "/templates/Cover1.CVR"},
      {root, "data\\", root + "/Data"},
      {root, "\\Data\\\\LOGTABLE.DB", root + "/Data/LogTable.db"},
      {root, "DATA\\new.db", root + "/Data/new.db"},                      // found folder, new file kept
      {root, "NewDir\\New.TXT", root + "/NewDir/New.TXT"},                // nothing there: kept as given
      {root, "exact.txt", root + "/exact.txt"},                           // an exact match wins
      {root, "EXACT.TXT", root + "/EXACT.TXT"},
      {root, "ab.TXT", root + "/Ab.txt"},                                 // several: the first in byte order
      {root, "", root},
      {root, nullptr, root},
      {"/", "tmp", "/tmp"},
      {"", "no-such-file.xyz", "no-such-file.xyz"},
      {"", "/no-such-folder\\x", "/no-such-folder/x"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(JOINPATH(c.folder.c_str(), c.part), c.expect) << c.folder << " + " << (c.part ? c.part : "(null)");
  EXPECT_EQ(JOINPATH(nullptr, nullptr), "");
  // With an empty folder the part may be a full path, and its case is still matched to the disk.
  EXPECT_EQ(JOINPATH("", (root + "\\default.PQC").c_str()), root + "/Default.pqc");
}

TEST_F(PathsTest, FindFileIgnoringCase) {
  const struct {
    std::string folder;
    const char* name;
    std::string expect;
  } cases[] = {
      {root, "default.PQC", root + "/Default.pqc"},
      {root + "/", "Default.pqc", root + "/Default.pqc"},
      {root, "templates\\COVER1.cvr", root + "/templates/Cover1.CVR"},
      {root, "TEMPLATES", root + "/templates"},
      {root, "Exact.Txt", root + "/EXACT.TXT"},
      {root, "missing.txt", ""},
      {root, "Data\\missing.db", ""},
      {root, "", ""},
      {root, nullptr, ""},
      {root + "/no-folder", "Default.pqc", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FindFileIgnoringCase(c.folder.c_str(), c.name), c.expect)
        << c.folder << " + " << (c.name ? c.name : "(null)");
}

TEST_F(PathsTest, MakePathFitsOr260ByteBufferRefuses) {
  char out[MAX_PATH];
  ASSERT_EQ(MAKEPATH(out, root.c_str(), "default.pqc"), out);
  EXPECT_EQ(std::string(out), root + "/Default.pqc");

  // 259 characters fit with their terminating zero; 260 do not.
  std::string folder = "/f";
  // Folder 2, separator 1 and 256 letters make 259 characters, which with the zero fill the
  // 260-byte buffer.
  std::string name259(259 - folder.size() - 1, 'n');
  std::memset(out, 'X', sizeof out);
  ASSERT_EQ(MAKEPATH(out, folder.c_str(), name259.c_str()), out);
  EXPECT_EQ(std::strlen(out), 259u);
  std::string name260 = name259 + "n";
  // Filling the buffer again means the zero found in out[0] must come from the refused call.
  std::memset(out, 'X', sizeof out);
  EXPECT_EQ(MAKEPATH(out, folder.c_str(), name260.c_str()), nullptr);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(MAKEPATH(nullptr, "/a", "b"), nullptr);
}

TEST(StripFilePath, FileNamePart) {
  const struct {
    const char* path;
    const char* expect;
  } cases[] = {
      {"/home/u/fax/FAX0001.PQX", "FAX0001.PQX"},
      {"C:\\PQ\\FAX0001.PQX", "FAX0001.PQX"},
      {"a\\b/c.txt", "c.txt"},
      {"name.txt", "name.txt"},
      {"folder/", ""},
      {"", ""},
  };
  for (const auto& c : cases)
    for (int flag : {0, 1}) {
      const char* r = STRIPFILEPATH(c.path, flag);
      EXPECT_STREQ(r, c.expect) << c.path << " flag " << flag;
      // The result is a pointer into the argument, not a copy: the name in the C:\\PQ path starts
      // 6 characters in, and for "folder/" it points at the ending zero.
      EXPECT_EQ(r, c.path + std::strlen(c.path) - std::strlen(c.expect)) << "points into the path: " << c.path;
    }
  // A null path gives an empty string, so the result can be read without a null check.
  EXPECT_STREQ(STRIPFILEPATH(nullptr), "");
}

}  // namespace
