// The terminal configuration store over the terminal configuration file.
#include <gtest/gtest.h>

#include <filesystem>

#include "termconfig.h"
#include "testenv.h"

namespace {

class TermConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::remove(TermConfigPath());
    for (const char* n : {"Default", "VT", "BBS"}) Write(n, 24);
  }
  // The name must be set before ReadConfig, which looks the settings up by it. Keys not in the
  // file get their defaults, so a new configuration differs from these in its rows alone.
  void Write(const char* name, int rows) {
    CQTERMCONFIG r;
    InitConfigRecord(&r);
    r.SetName(name);
    ReadConfig(&r);
    r.Set(termcfg::RowsAt, rows);
    ASSERT_EQ(WriteConfig(FALSE, &r), 1);
  }
  // Stops at the first number without a name, so a gap left by a deletion would cut the list short
  // and fail the comparison.
  std::vector<std::string> List() {
    std::vector<std::string> names;
    char name[81];
    for (int i = 0; GetConfigName(i, name); ++i) names.push_back(name);
    return names;
  }
  // Judges a section by its "Rows" key, which Write always stores.
  bool HasSection(const char* name) {
    char buf[16] = "";
    GetPrivateProfileString(name, "Rows", "", buf, sizeof buf, TermConfigPath().c_str());
    return buf[0] != 0;
  }
};

TEST_F(TermConfigTest, DeletingClosesTheGapInTheList) {
  // The stored name is "VT": names are matched without regard to case.
  EXPECT_EQ(DeleteConfig("vt", TermConfigPath().c_str()), 1);
  EXPECT_EQ(List(), (std::vector<std::string>{"Default", "BBS"}));
  EXPECT_FALSE(HasSection("VT"));
  EXPECT_EQ(DeleteConfig("Nothing", TermConfigPath().c_str()), 0);
}

TEST_F(TermConfigTest, RenamingKeepsThePlaceAndRefusesAListedName) {
  CQTERMCONFIG r;
  InitConfigRecord(&r);
  r.SetName("BBS");
  ReadConfig(&r);
  ASSERT_EQ(RenameConfig("BBS", "Club", &r), 1);
  EXPECT_EQ(List(), (std::vector<std::string>{"Default", "VT", "Club"}));
  EXPECT_TRUE(HasSection("Club"));
  EXPECT_FALSE(HasSection("BBS"));
  // Refused although the case differs from the listed "VT"; the list checked next must be
  // unchanged.
  EXPECT_EQ(RenameConfig("Club", "vt", &r), 0) << "VT is another configuration";
  EXPECT_EQ(List(), (std::vector<std::string>{"Default", "VT", "Club"}));
  EXPECT_EQ(RenameConfig("Club", "", &r), 0);
}

TEST_F(TermConfigTest, MissingKeysReadTheirDefaults) {
  CQTERMCONFIG r;
  InitConfigRecord(&r);
  r.SetName("Unlisted");
  ASSERT_EQ(ReadConfig(&r), 1);
  EXPECT_EQ(r.FontName(), "FixedSys");
  EXPECT_EQ(r.Rows(), 25);
  EXPECT_EQ(r.Cols(), 80);
}

}  // namespace
