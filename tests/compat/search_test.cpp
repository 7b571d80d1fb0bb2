// The directory search over a real folder.
#include "compat.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "testenv.h"

namespace {

// Runs the directory search over a real temporary folder, through the CFindFile class and through
// the functions that keep their search in a WORD flag. The fixture fills the folder with three
// files and a subfolder of known names and sizes, and FindAll gathers a whole search into a map
// for comparison by name. The other tests step through searches by hand to pin down the results: 0
// for an entry found, 2 for no match or the end, and 1 when a CFindFile has no open search.
class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testenv::MakeTempDir(std::string("search-") +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    testenv::WriteFile(dir + "/COVER1.CVR", "12345");
    // 300 does not fit in one byte, so the size check covers more than the lowest byte of the
    // record's field.
    testenv::WriteFile(dir + "/cover two.cvr", std::string(300, 'x'));
    testenv::WriteFile(dir + "/notes.txt", "");
    testenv::WriteFile(dir + "/Sub Folder/inner.cvr", "inner");
  }
  // Name -> record of everything a pattern finds.
  std::map<std::string, WIN16_FIND_DATA> FindAll(const std::string& pattern) {
    std::map<std::string, WIN16_FIND_DATA> found;
    WIN16_FIND_DATA fd;
    CFindFile search;
    for (DWORD r = search.FindFirst(pattern.c_str(), &fd); r == 0; r = search.FindNext(&fd)) {
      // emplace refuses a name that is already in the map, so an entry returned twice fails the
      // test.
      EXPECT_TRUE(found.emplace(fd.FileName(), fd).second) << "found twice: " << fd.FileName();
      if (found.size() > 100) break;
    }
    return found;
  }
  std::string dir;
};

TEST_F(SearchTest, FindsEveryEntryWithItsDetails) {
  auto found = FindAll(dir + "/*.*");
  // Erasing a missing key does nothing, so the count of four holds whether or not the search
  // returns the dot entries.
  found.erase(".");
  found.erase("..");
  ASSERT_EQ(found.size(), 4u);
  ASSERT_TRUE(found.count("cover two.cvr"));  // the long Linux name is kept
  EXPECT_EQ(found["cover two.cvr"].SizeLow(), 300u);
  EXPECT_EQ(found["cover two.cvr"].SizeHigh(), 0u);
  EXPECT_EQ(found["COVER1.CVR"].SizeLow(), 5u);
  EXPECT_EQ(found["notes.txt"].SizeLow(), 0u);
  ASSERT_TRUE(found.count("Sub Folder"));
  EXPECT_NE(found["Sub Folder"].Attributes() & _A_SUBDIR, 0u);
  EXPECT_EQ(found["notes.txt"].Attributes() & _A_SUBDIR, 0u);
  for (auto& [name, fd] : found) {
    EXPECT_FALSE(fd.ShortName().empty()) << name;
    // Files made just now carry this year's date, so the times converted.
    FILETIME16 t = fd.LastWriteTime();
    int y, mo, d, h, mi, s;
    EXPECT_EQ(FileTimeToDateParts(&t, &y, &mo, &d, &h, &mi, &s), 1) << name;
    EXPECT_EQ(fd.CreationTime().dwLowDateTime, t.dwLowDateTime) << name;
    EXPECT_EQ(fd.LastAccessTime().dwHighDateTime, t.dwHighDateTime) << name;
  }
}

TEST_F(SearchTest, PatternIgnoresCaseAndKeepsToTheFolder) {
  auto found = FindAll(dir + "/*.CVR");
  // inner.cvr fits the pattern too but lies one folder down, so a count of two shows that the
  // search does not descend.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_TRUE(found.count("COVER1.CVR"));
  EXPECT_TRUE(found.count("cover two.cvr"));
  EXPECT_EQ(FindAll(dir + "\\*.cvr").size(), 2u);  // a DOS-style pattern
  auto inner = FindAll(dir + "/Sub Folder/*.cvr");
  ASSERT_EQ(inner.size(), 1u);
  EXPECT_TRUE(inner.count("inner.cvr"));
}

TEST_F(SearchTest, NoMatch) {
  // A nonzero start value lets the check for 0 show that the failed search reset the flag.
  WORD flag = 7;
  WIN16_FIND_DATA fd;
  EXPECT_EQ(Win16FindFirstFile(&flag, (dir + "/*.none").c_str(), &fd), 2u);
  EXPECT_EQ(flag, 0);
  // Flag 0 stands for no search: asking for the next entry gives 2 here, where CFindFile gives 1,
  // and closing it is accepted.
  EXPECT_EQ(Win16FindNextFile(flag, &fd), 2u);
  EXPECT_EQ(Win16FindClose(flag), 0u);
  EXPECT_EQ(Win16FindFirstFile(&flag, (dir + "/no such folder/*.*").c_str(), &fd), 2u);
  EXPECT_EQ(flag, 0);

  CFindFile search((dir + "/*.none").c_str(), &fd);
  EXPECT_EQ(search.LastResult(), 2);
  EXPECT_EQ(search.HandleFlag(), 0);  // no open search
  EXPECT_EQ(search.FindNext(&fd), 1u);
  CFindFile idle;
  EXPECT_EQ(idle.LastResult(), 0);
  EXPECT_EQ(idle.FindNext(&fd), 1u);
}

TEST_F(SearchTest, EndOfSearchIsRepeatedAndFindFirstStartsAgain) {
  WIN16_FIND_DATA fd;
  CFindFile search;
  ASSERT_EQ(search.FindFirst((dir + "/COVER1.CVR").c_str(), &fd), 0u);
  EXPECT_EQ(search.HandleFlag(), 1);
  EXPECT_EQ(fd.FileName(), "COVER1.CVR");
  EXPECT_EQ(search.FindNext(&fd), 2u);
  EXPECT_EQ(search.FindNext(&fd), 2u);  // repeated without searching
  EXPECT_EQ(search.LastResult(), 2);
  // Even a record that could continue another search is not searched on.
  WORD other = 0;
  WIN16_FIND_DATA live;
  ASSERT_EQ(Win16FindFirstFile(&other, (dir + "/*.*").c_str(), &live), 0u);
  EXPECT_EQ(search.FindNext(&live), 2u);
  EXPECT_EQ(Win16FindNextFile(other, &live), 0u);  // that search was left where it was
  // A new search while one is open closes it first.
  ASSERT_EQ(search.FindFirst((dir + "/notes.TXT").c_str(), &fd), 0u);
  // The record carries the name as the folder stores it, not as the pattern spells it.
  EXPECT_EQ(fd.FileName(), "notes.txt");
  EXPECT_EQ(search.LastResult(), 0);
}

}  // namespace
