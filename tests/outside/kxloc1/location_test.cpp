// Dialing methods: their codes and names, and what each dials for a table of
// numbers from a location with every code set and from one with none.
#include <gtest/gtest.h>

#include <string>

#include "kxloc1.h"
#include "testenv.h"

namespace {

// Every test starts from a new location file for area code 212 and country 1, with all four
// dialing codes written into it. The expected strings in the tables below are built from these
// values, so a change in SetUp changes nearly all of them.
class DialMethods : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string dir = testenv::MakeTempDir("loc");
    path = CREATELOCATION("Springfield", dir.c_str(), "212", 1);
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with an empty
    // path.
    ASSERT_FALSE(path.empty());
    const char* keys[][2] = {{"OutsideLine", "9,"}, {"LongDistance", "1"}, {"International", "011"},
                             {"CallWaiting", "*70,"}};
    for (auto& kv : keys) ASSERT_TRUE(WritePrivateProfileString("Location", kv[0], kv[1], path.c_str()));
  }
  // The call under test rewrites the number in place, so it is first copied into a 256-byte
  // buffer; lstrcpyn keeps at most 255 characters and ends the text.
  std::string Dial(const std::string& number, char method, WORD* word = nullptr) {
    char buf[256];
    lstrcpyn(buf, number.c_str(), sizeof buf);
    // 77 is neither of the answers the tests expect (0 for dialled, 1 for left alone), so a call
    // that forgets to set the word is noticed.
    WORD w = 77;
    ADDCUSTOMIZATIONTODIALSTR(buf, 0, 0, method, &w, path.c_str());
    if (word) *word = w;
    return buf;
  }
  std::string path;
};

TEST_F(DialMethods, FifteenCodesEachWithItsOwnName) {
  const char codes[] = "0123456789ABCDE";
  KXLOCATIONSTRUCT* loc = READLOCATIONSTRUCT(path.c_str());
  ASSERT_NE(loc, nullptr);
  std::string seen[KXLOC_METHODCOUNT];
  for (int i = 0; i < KXLOC_METHODCOUNT; ++i) {
    EXPECT_EQ(KXLOCMETHODCODE(i), codes[i]);
    char text[80];
    // With no zero byte in the buffer beforehand, the comparison holds only if the call writes
    // both the name and its end.
    memset(text, 'x', sizeof text);
    const char* name = GETDIALMETHODNAME(codes[i], loc, text);
    EXPECT_STREQ(text, name);
    EXPECT_GT(strlen(name), 0u) << codes[i];
    EXPECT_STREQ(GETDIALMETHODNAME(codes[i], nullptr, nullptr), name) << "the name does not need a location";
    // The plain index is accepted as well as the character: 3 gives the same name as '3', and 14
    // the same as 'E'.
    EXPECT_STREQ(GETDIALMETHODNAME((char)i, loc, nullptr), name) << "the index as a code";
    for (int j = 0; j < i; ++j) EXPECT_NE(seen[j], name) << codes[i];
    seen[i] = name;
  }
  EXPECT_STREQ(GETDIALMETHODNAME('1', loc, nullptr), "Dial as entered");
  EXPECT_STREQ(GETDIALMETHODNAME(0, loc, nullptr), GETDIALMETHODNAME('0', loc, nullptr));
  // The valid indexes run from 0 to KXLOC_METHODCOUNT - 1; the neighbours on both sides answer 0.
  EXPECT_EQ(KXLOCMETHODCODE(-1), 0);
  EXPECT_EQ(KXLOCMETHODCODE(KXLOC_METHODCOUNT), 0);
  // 'F' is the first letter after the last code, and 'a' shows that lower case is not taken for
  // 'A'. The caller's text must be emptied too, not left as "junk".
  for (char bad : {'F', 'a', '?', '\xff'}) {
    char text[80] = "junk";
    EXPECT_STREQ(GETDIALMETHODNAME(bad, loc, text), "") << bad;
    EXPECT_STREQ(text, "");
  }
}

// A traced row: method '0' with the 415 number gives "9," for the outside line, "1" for long
// distance and then 4155551234, so "9,14155551234". The same method drops +1 and 212 from a number
// in the location's own area, and puts "011" before the 44 of a number abroad.
TEST_F(DialMethods, EachMethodDialsByItsRule) {
  const std::string local = "555-1234";
  const std::string sameArea = "+1 (212) 555-1234";
  const std::string otherArea = "+1 (415) 555-1234";
  const std::string abroad = "+44 (20) 7946 0000";
  struct Case {
    char method;
    const std::string& number;
    const char* dialled;
  } cases[] = {
      {'0', local, "9,5551234"},          {'0', sameArea, "9,5551234"},
      {'0', otherArea, "9,14155551234"},  {'0', abroad, "9,011442079460000"},
      {0, otherArea, "9,14155551234"},    {3, local, "9,12125551234"},
      {14, abroad, "*70,9,011442079460000"}, {'F', otherArea, "9,14155551234"},  // unknown: the default
      {'1', local, "555-1234"},           {'1', otherArea, "+1 (415) 555-1234"},
      {'2', otherArea, "9,5551234"},      {'2', local, "9,5551234"},
      {'3', local, "9,12125551234"},      {'3', otherArea, "9,14155551234"},
      {'4', local, "9,01112125551234"},   {'4', abroad, "9,011442079460000"},
      {'5', sameArea, "5551234"},         {'5', local, "5551234"},
      {'6', otherArea, "*70,9,14155551234"}, {'7', local, "T9,5551234"},
      {'8', abroad, "P9,011442079460000"}, {'9', local, "9,W5551234"},
      {'A', sameArea, "9,,5551234"},      {'B', otherArea, "14155551234"},
      {'B', local, "5551234"},            {'C', local, "9,2125551234"},
      {'C', otherArea, "9,4155551234"},   {'D', sameArea, "*70,9,12125551234"},
      {'E', abroad, "*70,9,011442079460000"},
  };
  for (const Case& c : cases) {
    WORD word;
    EXPECT_EQ(Dial(c.number, c.method, &word), c.dialled) << c.method << " " << c.number;
    EXPECT_EQ(word, 0) << c.method << " " << c.number;
  }
}

// Only the four codes become empty. Method '3' still adds the area code, giving 2125551234 without
// the leading 1, and method '9' still adds its W.
TEST_F(DialMethods, ALocationWithoutCodesDialsTheNumberItself) {
  for (const char* key : {"OutsideLine", "LongDistance", "International", "CallWaiting"})
    ASSERT_TRUE(WritePrivateProfileString("Location", key, "", path.c_str()));
  struct Case {
    char method;
    const char* number;
    const char* dialled;
  } cases[] = {
      {'0', "555 1234", "5551234"}, {'0', "+1 (415) 555-1234", "4155551234"},
      {'3', "555-1234", "2125551234"}, {'6', "5551234", "5551234"}, {'9', "5551234", "W5551234"},
  };
  for (const Case& c : cases) EXPECT_EQ(Dial(c.number, c.method), c.dialled) << c.method << " " << c.number;
}

// A refused number must come back unchanged, with the word set to 1. In the last row, 255 digits
// and the "9," would need 257 characters, more than the buffer holds.
TEST_F(DialMethods, WhatCannotBeDialledIsLeftAsItWas) {
  struct Case {
    std::string number;
    char method;
  } cases[] = {
      {"555-CALL", '0'},                // letters a modem would take as commands
      {"5551234;H", '2'},
      {"5551234\r", '0'},
      {std::string(250, '5'), '4'},     // would not fit
      {std::string(255, '5'), '0'},
  };
  for (const Case& c : cases) {
    WORD word;
    // The cut to 255 matches the one made in Dial; no row is longer than that.
    EXPECT_EQ(Dial(c.number, c.method, &word), c.number.substr(0, 255)) << c.number;
    EXPECT_EQ(word, 1) << c.number;
  }
  // A location code the user edited badly does not reach the modem either.
  ASSERT_TRUE(WritePrivateProfileString("Location", "OutsideLine", "9;X", path.c_str()));
  WORD word;
  EXPECT_EQ(Dial("5551234", '0', &word), "5551234");
  EXPECT_EQ(word, 1);
  char number[256] = "5551234";
  ADDCUSTOMIZATIONTODIALSTR(number, 0, 0, '0', &word, (path + ".missing").c_str());
  EXPECT_STREQ(number, "5551234");
  EXPECT_EQ(word, 1);
  ADDCUSTOMIZATIONTODIALSTR(nullptr, 0, 0, '0', &word, path.c_str());  // no harm
}

// The location's own area code is hidden, another area of the same country loses only its +1, and
// a foreign number or one without an area code is shown as given. An empty path means no location,
// so nothing is removed.
TEST_F(DialMethods, NumbersAreShownAsTheLocationNeedsThem) {
  struct Case {
    const char* number;
    const char* shown;
  } cases[] = {
      {"+1 (212) 555-1234", "555-1234"},
      {"+1 (415) 555-1234", "(415) 555-1234"},
      {"+44 (20) 7946 0000", "+44 (20) 7946 0000"},
      {"555-1234", "555-1234"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_STREQ(FORMATEDDIALSTRING(c.number, path.c_str()), c.shown) << c.number;
  EXPECT_STREQ(FORMATEDDIALSTRING("+1 (415) 555-1234", ""), "+1 (415) 555-1234") << "no location";
  EXPECT_STREQ(FORMATEDDIALSTRING(nullptr, path.c_str()), "");
}

}  // namespace
