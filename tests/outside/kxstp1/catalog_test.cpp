/*
 * Checks the built-in table of setup items for mistakes that are easy to make when a line is
 * added. Most tests walk ProfileCatalog() once and look at one rule: unique numbers and names,
 * order, name prefixes, or the form of the defaults. Another compares the public enumerators with
 * literal numbers and looks each one up through FindProfileItem. The last covers
 * ExpandProfileDefault, which puts real folders in place of the placeholders in a default. None of
 * them reads or writes a profile.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "kxstp1.h"
#include "kxstp1_catalog.h"

namespace {

// Used only in failure messages. A value outside the three enumerators falls through the switch
// and gives "?".
const char* KindName(ProfileKind kind) {
  switch (kind) {
    case ProfileKind::Numeric: return "numeric";
    case ProfileKind::Short: return "short";
    case ProfileKind::Long: return "long";
  }
  return "?";
}

}  // namespace

// A number has to be unique only within its kind, so the set holds pairs: numeric item 4 and short
// item 4 can both exist. Names must differ across all kinds, but an item may have an empty name,
// and those are skipped.
TEST(SetupProfileCatalogTest, NoNumberOrNameIsUsedTwice) {
  std::set<std::pair<int, int>> numbers;
  std::set<std::string> names;
  for (const ProfileItem& item : ProfileCatalog()) {
    EXPECT_GE(item.number, 0);
    EXPECT_TRUE(numbers.insert({(int)item.kind, item.number}).second)
        << KindName(item.kind) << " item " << item.number << " is listed twice";
    if (*item.name) {
      EXPECT_TRUE(names.insert(item.name).second) << item.name << " names two items";
    }
  }
}

// Later lines are added in place, so a kind's lines stay easy to search.
TEST(SetupProfileCatalogTest, LinesOfAKindAreInNumberOrder) {
  // Keeps the last number seen for each kind, so lines of different kinds may be mixed as long as
  // each kind rises on its own.
  std::map<ProfileKind, int> last;
  for (const ProfileItem& item : ProfileCatalog()) {
    auto it = last.find(item.kind);
    if (it != last.end()) {
      EXPECT_GT(item.number, it->second) << KindName(item.kind) << " item " << item.number << " is out of order";
    }
    last[item.kind] = item.number;
  }
}

TEST(SetupProfileCatalogTest, NamesFollowTheirKind) {
  const std::map<ProfileKind, std::string> prefix = {
      {ProfileKind::Numeric, "ENUM_"}, {ProfileKind::Short, "ESHORT_"}, {ProfileKind::Long, "ELONG_"}};
  for (const ProfileItem& item : ProfileCatalog()) {
    if (*item.name) {
      // rfind with position 0 can match only at the start, so this is a "starts with" test that
      // does not search the whole name.
      EXPECT_EQ(std::string(item.name).rfind(prefix.at(item.kind), 0), 0u)
          << item.name << " is a " << KindName(item.kind) << " item";
    }
  }
}

TEST(SetupProfileCatalogTest, NumericDefaultsAreNumbers) {
  for (const ProfileItem& item : ProfileCatalog()) {
    if (item.kind != ProfileKind::Numeric || !*item.factory) continue;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an older error would
    // otherwise be taken for one of this item.
    errno = 0;
    const long long v = std::strtoll(item.factory, &end, 0);
    // The range covers signed and unsigned ways to write 32 bits: "-1" and "4294967295" both pass.
    // The check on *end refuses trailing text such as "12x".
    EXPECT_TRUE(errno == 0 && *end == '\0' && v >= INT32_MIN && v <= (long long)UINT32_MAX)
        << "numeric item " << item.number << " has default \"" << item.factory << "\"";
  }
}

// Readers take file names into buffers sized for DOS names.
TEST(SetupProfileCatalogTest, FileNameDefaultsAreDosNames) {
  for (const ProfileItem& item : ProfileCatalog()) {
    // Only text with a dot is taken for a file name; numeric items and plain words are passed
    // over.
    if (item.kind == ProfileKind::Numeric || !std::strchr(item.factory, '.')) continue;
    const std::string name = item.factory;
    if (name.find('/') != std::string::npos) continue;  // a path, not a file name
    const size_t dot = name.find('.');
    // One to eight characters before the dot and one to three after it. KXSTDG1.DLL has its dot at
    // 7 and a length of 11, which leaves 11 - 7 - 1 = 3 for the extension.
    EXPECT_TRUE(dot >= 1 && dot <= 8 && name.size() - dot - 1 <= 3 && name.size() - dot - 1 >= 1)
        << KindName(item.kind) << " item " << item.number << ": " << name;
  }
}

// The enumerators others code against stand for the numbers the suite uses.
struct NamedItem {
  ProfileKind kind;
  // The enumerator as the header defines it, compared with the literal in number.
  int value;
  // Written out as a literal, so that renumbering an enumerator makes the test fail instead of
  // moving both sides together.
  int number;
  const char* name;
};

// Each row is checked twice: the enumerator has the expected number, and the catalogue line under
// that number carries the same name. Renumbering only the header or only the catalogue is
// therefore caught.
TEST(SetupProfileCatalogTest, EnumeratorsHaveTheirNumbers) {
  const NamedItem named[] = {
      {ProfileKind::Numeric, ENUM_MOBILEMODE, 2, "ENUM_MOBILEMODE"},
      {ProfileKind::Numeric, ENUM_LOCATIONINDEX, 4, "ENUM_LOCATIONINDEX"},
      {ProfileKind::Numeric, ENUM_DIALATTEMPTS, 12, "ENUM_DIALATTEMPTS"},
      {ProfileKind::Numeric, ENUM_RETRYINTERVAL, 13, "ENUM_RETRYINTERVAL"},
      {ProfileKind::Numeric, ENUM_RXFORWARD, 31, "ENUM_RXFORWARD"},
      {ProfileKind::Numeric, ENUM_OCRLANGUAGE, 69, "ENUM_OCRLANGUAGE"},
      {ProfileKind::Numeric, ENUM_ZMODEMAUTORECEIVE, 100, "ENUM_ZMODEMAUTORECEIVE"},
      {ProfileKind::Numeric, ENUM_RINGATYPE, 140, "ENUM_RINGATYPE"},
      {ProfileKind::Numeric, ENUM_RINGDTYPE, 143, "ENUM_RINGDTYPE"},
      {ProfileKind::Numeric, ENUM_CONNECTTIMEOUT, 150, "ENUM_CONNECTTIMEOUT"},
      {ProfileKind::Numeric, ENUM_ANSWERRINGS, 151, "ENUM_ANSWERRINGS"},
      {ProfileKind::Numeric, ENUM_RPIOPTIONS, 156, "ENUM_RPIOPTIONS"},
      {ProfileKind::Numeric, ENUM_HOSTSTOPBITS, 181, "ENUM_HOSTSTOPBITS"},
      {ProfileKind::Numeric, ENUM_VOICEMODE, 183, "ENUM_VOICEMODE"},
      {ProfileKind::Short, ESHORT_HOSTUSERTABLE, 4, "ESHORT_HOSTUSERTABLE"},
      {ProfileKind::Short, ESHORT_XFERDLL, 10, "ESHORT_XFERDLL"},
      {ProfileKind::Short, ESHORT_IMAGEDLL, 17, "ESHORT_IMAGEDLL"},
      {ProfileKind::Short, ESHORT_SETUPDLL, 19, "ESHORT_SETUPDLL"},
      {ProfileKind::Short, ESHORT_COMDLL, 23, "ESHORT_COMDLL"},
      {ProfileKind::Short, ESHORT_FWDCOVERPAGE, 40, "ESHORT_FWDCOVERPAGE"},
      {ProfileKind::Short, ESHORT_DEFCONNECTION, 51, "ESHORT_DEFCONNECTION"},
      {ProfileKind::Short, ESHORT_CONFIRMDELETE, 68, "ESHORT_CONFIRMDELETE"},
      {ProfileKind::Short, ESHORT_FWDTIME, 79, "ESHORT_FWDTIME"},
      {ProfileKind::Short, ESHORT_USERNAME, 86, "ESHORT_USERNAME"},
      {ProfileKind::Short, ESHORT_SPEAKER, 101, "ESHORT_SPEAKER"},
      {ProfileKind::Short, ESHORT_ANSWERMODE, 107, "ESHORT_ANSWERMODE"},
      {ProfileKind::Short, ESHORT_MODEMNAME, 109, "ESHORT_MODEMNAME"},
      {ProfileKind::Short, ESHORT_HOSTFLOW, 150, "ESHORT_HOSTFLOW"},
      {ProfileKind::Short, ESHORT_MOBILEANSWER, 167, "ESHORT_MOBILEANSWER"},
      {ProfileKind::Long, ELONG_HOMEDIR, 0, "ELONG_HOMEDIR"},
      {ProfileKind::Long, ELONG_LOGPROGRAM, 10, "ELONG_LOGPROGRAM"},
      {ProfileKind::Long, ELONG_VIEWERPROGRAM, 11, "ELONG_VIEWERPROGRAM"},
      {ProfileKind::Long, ELONG_TERMPROGRAM, 12, "ELONG_TERMPROGRAM"},
      {ProfileKind::Long, ELONG_SCRIPTPROGRAM, 15, "ELONG_SCRIPTPROGRAM"},
      {ProfileKind::Long, ELONG_MENUPROGRAM, 17, "ELONG_MENUPROGRAM"},
      {ProfileKind::Long, ELONG_LOCATIONPATH, 22, "ELONG_LOCATIONPATH"},
      {ProfileKind::Long, ELONG_COMMANDKEY1, 23, "ELONG_COMMANDKEY1"},
      {ProfileKind::Long, ELONG_RXSOUNDFILE, 34, "ELONG_RXSOUNDFILE"},
      {ProfileKind::Long, ELONG_HOSTSCRIPT, 42, "ELONG_HOSTSCRIPT"},
      {ProfileKind::Long, ELONG_COMMPORT, 55, "ELONG_COMMPORT"},
      {ProfileKind::Long, ELONG_MOBILEINIT, 56, "ELONG_MOBILEINIT"},
  };
  for (const NamedItem& n : named) {
    EXPECT_EQ(n.value, n.number) << n.name;
    const ProfileItem* item = FindProfileItem(n.kind, n.number);
    // Must be fatal, since the next line reads through the pointer.
    ASSERT_NE(item, nullptr) << n.name;
    EXPECT_STREQ(item->name, n.name);
  }
  EXPECT_EQ(FindProfileItem(ProfileKind::Short, 9999), nullptr);
}

// The second argument replaces {suite} and the third {programs}. Every occurrence is replaced and
// the text between is kept, hence the double slash in "/s//s". Text without a placeholder passes
// unchanged, and a null default gives an empty string.
TEST(SetupProfileCatalogTest, DefaultsFillInTheMachinesFolders) {
  EXPECT_EQ(ExpandProfileDefault("{programs}/kxlog", "/s", "/p/bin"), "/p/bin/kxlog");
  EXPECT_EQ(ExpandProfileDefault("{suite}", "/home/a/.local/share/pelquin", "/p"), "/home/a/.local/share/pelquin");
  EXPECT_EQ(ExpandProfileDefault("{suite}/{suite}", "/s", "/p"), "/s//s");
  EXPECT_EQ(ExpandProfileDefault("KXSTDG1.DLL", "/s", "/p"), "KXSTDG1.DLL");
  EXPECT_EQ(ExpandProfileDefault(nullptr, "/s", "/p"), "");
  // A folder that itself holds the placeholder text is not expanded again.
  EXPECT_EQ(ExpandProfileDefault("{suite}/x", "/a{suite}", "/p"), "/a{suite}/x");
}
