// DOS directory search over a temporary folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "test_util.h"

namespace {

// Builds file times from calendar fields, so that RecordFields can expect the same fields back in
// wr_date and wr_time.
time_t LocalTime(int y, int mo, int d, int h, int mi, int s) { return time_t(PelquinLocalTime(y, mo, d, h, mi, s)); }

class DosFind : public ::testing::Test {
 protected:
  // Gives the search one example of each kind: mixed case, no extension, two dots, a hidden dot
  // name, a read-only file and a folder. Every file holds five bytes, the size RecordFields
  // checks.
  void SetUp() override {
    dir_ = testenv::MakeTempDir("find");
    for (const char* f : {"Report.TXT", "notes.txt", "readme", ".hidden.txt", "ro.dat", "a.b.c"})
      testenv::WriteFile(dir_ + "/" + f, "12345");
    mkdir((dir_ + "/sub").c_str(), 0755);
    chmod((dir_ + "/ro.dat").c_str(), 0444);
    // Sets both access and modification time. The odd second shows the two-second steps of DOS
    // times.
    utimbuf old{LocalTime(2001, 2, 3, 4, 5, 7), LocalTime(2001, 2, 3, 4, 5, 7)};
    utime((dir_ + "/notes.txt").c_str(), &old);
    utimbuf older{LocalTime(1975, 6, 1, 12, 0, 0), LocalTime(1975, 6, 1, 12, 0, 0)};
    utime((dir_ + "/readme").c_str(), &older);
  }

  // Runs a whole search and returns the long names found. A caller that expects no match must pass
  // `first`; without it, a search that fails at once breaks the check after the loop.
  std::vector<std::string> All(const std::string& pattern, UINT attrs, UINT* first = nullptr) {
    std::vector<std::string> names;
    DOSFINDDATA d;
    UINT r = DosFindFirst((dir_ + "/" + pattern).c_str(), attrs, &d);
    if (first) *first = r;
    while (r == 0) {
      names.push_back(d.longName);
      r = DosFindNext(&d);
    }
    // A search that started must end with 18, no more files. One that never started keeps its
    // first result: "notes.t?" stays at 2 and the loop does not run.
    EXPECT_EQ(r, first && *first ? *first : 18u) << pattern;
    // Folder order is not fixed, so the names are sorted. The order is by byte, which puts dots
    // before capitals and capitals before small letters in the expected lists.
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string dir_;
};

TEST_F(DosFind, WildcardsAndAttributes) {
  using V = std::vector<std::string>;
  // Attributes widen a search rather than filter it: hidden files and folders appear only when
  // asked for, while ro.dat is listed even with 0. The "." and ".." entries come with the folders.
  const struct {
    const char* pattern;
    UINT attrs;
    V names;
  } cases[] = {
      {"*.txt", 0, {"Report.TXT", "notes.txt"}},
      {"*.*", 0, {"Report.TXT", "a.b.c", "notes.txt", "readme", "ro.dat"}},
      {"*.*", _A_HIDDEN, {".hidden.txt", "Report.TXT", "a.b.c", "notes.txt", "readme", "ro.dat"}},
      {"*.*", _A_SUBDIR, {".", "..", "Report.TXT", "a.b.c", "notes.txt", "readme", "ro.dat", "sub"}},
      {"*.*", _A_RDONLY, {"Report.TXT", "a.b.c", "notes.txt", "readme", "ro.dat"}},
      {"*", 0, {"readme"}},  // DOS: no extension
      {"r*", 0, {"readme"}},
      {"R*.*", 0, {"Report.TXT", "readme", "ro.dat"}},
      {"?otes.TXT", 0, {"notes.txt"}},
      {"notes.t?", 0, {}},
      {"notes.t??", 0, {"notes.txt"}},
      {"readme?", 0, {"readme"}},  // '?' matches nothing at the end
      {"read?", 0, {}},
      {"a.b.*", 0, {"a.b.c"}},
      {"*.c", 0, {"a.b.c"}},
      {"README", 0, {"readme"}},
      {"s*", 0, {}},
      {"s*", _A_SUBDIR, {"sub"}},
  };
  for (const auto& c : cases) {
    UINT first;
    EXPECT_EQ(All(c.pattern, c.attrs, &first), c.names) << c.pattern << " " << c.attrs;
    EXPECT_EQ(first, c.names.empty() ? 2u : 0u) << c.pattern;
  }
}

TEST_F(DosFind, RecordFields) {
  DOSFINDDATA d;
  ASSERT_EQ(DosFindFirst((dir_ + "/notes.txt").c_str(), 0, &d), 0u);
  EXPECT_EQ(d.attrib, _A_ARCH);
  EXPECT_EQ(uint32_t(d.size), 5u);  // a copy: the record is packed
  EXPECT_STREQ(d.name, "notes.txt");
  // Years count from 1980 in the bits from 9 up, then the month from bit 5 and the day below: 2001
  // gives 21.
  EXPECT_EQ(d.wr_date, (21 << 9) | (2 << 5) | 3);
  EXPECT_EQ(d.wr_time, (4 << 11) | (5 << 5) | 3);  // 7 seconds are stored as 6
  ASSERT_EQ(DosFindFirst((dir_ + "/readme").c_str(), 0, &d), 0u);
  EXPECT_EQ(d.wr_date, (0 << 9) | (1 << 5) | 1);  // before 1980: the first DOS day
  EXPECT_EQ(d.wr_time, 0);
  ASSERT_EQ(DosFindFirst((dir_ + "/ro.dat").c_str(), 0, &d), 0u);
  EXPECT_EQ(d.attrib, _A_ARCH | _A_RDONLY);
  ASSERT_EQ(DosFindFirst((dir_ + "/.hidden.txt").c_str(), _A_HIDDEN, &d), 0u);
  EXPECT_EQ(d.attrib, _A_ARCH | _A_HIDDEN);
  // Even an exact name does not find a hidden file unless the attribute is given.
  EXPECT_EQ(DosFindFirst((dir_ + "/.hidden.txt").c_str(), 0, &d), 2u);
  ASSERT_EQ(DosFindFirst((dir_ + "/sub").c_str(), _A_SUBDIR, &d), 0u);
  EXPECT_EQ(d.attrib, _A_SUBDIR);
  // A long name is cut in the DOS field and whole in the long one.
  testenv::WriteFile(dir_ + "/a very long file name.tiff", "");
  ASSERT_EQ(DosFindFirst((dir_ + "/a very*.tiff").c_str(), 0, &d), 0u);
  EXPECT_STREQ(d.longName, "a very long file name.tiff");
  // Twelve characters are an eight-letter name, the dot and a three-letter extension.
  EXPECT_EQ(strlen(d.name), 12u);
}

// Keeps three results apart: 3 when the folder does not exist, 2 when nothing in it matches, and
// 18 when a search has no more to give.
TEST_F(DosFind, MissingFolderNothingAndNoMore) {
  DOSFINDDATA d;
  EXPECT_EQ(DosFindFirst((dir_ + "/nosuch/*.*").c_str(), 0x37, &d), 3u);
  EXPECT_EQ(DosFindFirst((dir_ + "/readme/*.*").c_str(), 0x37, &d), 3u);  // a file is no folder
  EXPECT_EQ(DosFindFirst((dir_ + "/*.xyz").c_str(), 0x37, &d), 2u);
  ASSERT_EQ(DosFindFirst((dir_ + "/notes.txt").c_str(), 0, &d), 0u);
  EXPECT_EQ(DosFindNext(&d), 18u);
  // A finished search stays finished when asked again; a zeroed record and a null pointer give the
  // same answer.
  EXPECT_EQ(DosFindNext(&d), 18u);
  DOSFINDDATA zero{};
  EXPECT_EQ(DosFindNext(&zero), 18u);
  EXPECT_EQ(DosFindNext(nullptr), 18u);
}

TEST_F(DosFind, ACopiedStateContinuesTheSearch) {
  DOSFINDDATA d, copy;
  ASSERT_EQ(DosFindFirst((dir_ + "/*.txt").c_str(), 0, &d), 0u);
  std::string first = d.longName;
  // Clearing the copy first means that its longName can only come from DosFindNext.
  memset(&copy, 0, sizeof copy);
  memcpy(copy.reserved, d.reserved, sizeof d.reserved);  // only the state travels
  ASSERT_EQ(DosFindNext(&copy), 0u);
  // Two visible names match, Report.TXT and notes.txt. Either may come first, so the test only
  // requires the second to differ, and then the end.
  EXPECT_NE(std::string(copy.longName), first);
  EXPECT_EQ(DosFindNext(&copy), 18u);
}

// Checks the pattern rules without any files. Case is ignored, a folder before the pattern is
// dropped, and the rest of a part after '*' is not compared, so "f*x.tif" takes fbbb.tif. A '?'
// may match nothing at the end of a part, as in fax1.tif, but not in the middle, as in "a?c".
TEST(DosNames, Matching) {
  const struct {
    const char *pattern, *name;
    bool match;
  } cases[] = {
      {"*.*", "anything", true},  {"*.*", "a.b", true},         {"*.*", ".profile", true},
      {"*.CVR", "cover.cvr", true}, {"*.cvr", "cover.cvrx", false}, {"DEFAULT.PQC", "default.pqc", true},
      {"fax??.tif", "fax01.tif", true}, {"fax??.tif", "fax1.tif", true}, {"fax??", "fax1", true},
      {"f*x.tif", "fbbb.tif", true}, {"*", "noext", true},   {"*", "has.ext", false},
      {"*.", "noext", true},       {"dir/*.txt", "a.txt", true}, {"", "", true},
      {"a?c", "ac", false},
  };
  for (const auto& c : cases) EXPECT_EQ(DosNameMatches(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  // Null on either side is simply no match, whereas two empty strings do match.
  EXPECT_FALSE(DosNameMatches(nullptr, "a"));
  EXPECT_FALSE(DosNameMatches("a", nullptr));
}

}  // namespace
