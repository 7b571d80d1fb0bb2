// The grid field-map store over its INI file.
#include <gtest/gtest.h>

#include <filesystem>

#include "fldmap.h"
#include "kxstp1.h"
#include "testenv.h"

namespace {

class FieldMapTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::remove(CDBMAP().Path()); }
  std::string Get(const char* section, const char* key) {
    char buf[512] = "";
    GetPrivateProfileString(section, key, "", buf, sizeof buf, CDBMAP().Path().c_str());
    return buf;
  }
  void Put(const char* section, const char* key, const char* value) {
    WritePrivateProfileString(section, key, value, CDBMAP().Path().c_str());
  }
};

TEST_F(FieldMapTest, SavesIntoItsOwnSlotFirstThenAFreedOne) {
  Put("Maps", "Map0", "LOG");
  Put("Maps", "Map1", "host");
  Put("Maps", "Map2", "OTHER");
  Put("Maps", "Map3", "!.!");
  Put("1", "Field7", "Stale 1 1 1 1 0 x");
  CDBMAP map;
  map.SetMapName("HOST");
  map.fields[0] = {"Status", {1, 0, 1, 60, 0}, ""};
  map.fields[1] = {"Name", {1, 0, 2, 90, 1}, "abc"};
  ASSERT_EQ(map.Save(2), 1);
  EXPECT_EQ(Get("Maps", "Map1"), "host") << "the slot differing in case only is the map's";
  EXPECT_EQ(Get("1", "Field1"), "Name 1 0 2 90 1 abc");
  EXPECT_EQ(Get("1", "Field7"), "") << "the section is cleared before it is written";
  EXPECT_EQ(Get("1", "fieldMap"), "0 1") << "read back, the trailing blank goes";
  CDBMAP fresh;
  fresh.SetMapName("NEWMAP");
  ASSERT_EQ(fresh.Save(1), 1);
  EXPECT_EQ(Get("Maps", "Map3"), "NEWMAP");
}

TEST_F(FieldMapTest, LoadsWithDefaultsAndBoundsWhatItReads) {
  Put("Maps", "Map0", "HOST");
  Put("0", "Field0", "Status 1 0 1 60 0 ignored");
  Put("0", "Field1", "Name 1 0 2 90 1 second");
  Put("0", "fieldMap", "1 99 -4 0 ");
  CDBMAP map;
  map.SetMapName("HOST");
  ASSERT_EQ(map.Load(4), 1);
  EXPECT_EQ(map.fields[0].second, "") << "no second text when the fifth value is 0";
  EXPECT_EQ(map.fields[1].second, "second");
  EXPECT_EQ(map.fields[1].values[3], 90);
  EXPECT_EQ(map.fieldMap[0], 1);
  EXPECT_EQ(map.fieldMap[1], 1) << "a column number outside 0-63 keeps the default";
  EXPECT_EQ(map.fieldMap[2], 2);
  EXPECT_EQ(map.height, 20);
  EXPECT_EQ(map.rowButtonHeight, 25);
  EXPECT_EQ(map.rowButtonWidth, 20);
  EXPECT_EQ(map.sortOn, 0);
  CDBMAP none;
  none.SetMapName("NOTHERE");
  EXPECT_EQ(none.Load(4), 0);
  EXPECT_EQ(none.fieldMap[3], 3);
}

TEST_F(FieldMapTest, OnlyFileMapsAreDeletedAndNeverSlotZero) {
  Put("Maps", "Map0", "first.map");
  Put("Maps", "Map1", "HOST");
  Put("Maps", "Map2", "second.map");
  Put("2", "height", "30");
  CDBMAP a, b, c;
  a.SetMapName("HOST");
  EXPECT_EQ(a.DeleteMap(), 0);
  b.SetMapName("first.map");
  EXPECT_EQ(b.DeleteMap(), 0);
  c.SetMapName("second.map");
  EXPECT_EQ(c.DeleteMap(), 1);
  EXPECT_EQ(Get("Maps", "Map2"), "!.!");
  EXPECT_EQ(Get("2", "height"), "");
  std::string name;
  EXPECT_EQ(a.MapNameByNumber(0, &name), 1);
  EXPECT_EQ(name, "HOST") << "maps with a '.' count only when their file exists";
  EXPECT_EQ(a.MapNameByNumber(1, &name), 0);
}

}  // namespace
