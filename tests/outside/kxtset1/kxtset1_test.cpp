// Terminal configurations and connection files: defaults, values read
// safely, and what is written comes back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "kxcmmn1.h"
#include "kxstp1.h"
#include "kxtset1.h"
#include "testenv.h"
#include "win/bytes.h"

namespace {

// Gives the folder that the code under test takes as its home, so paths built here name the files
// it will look for. The buffer starts as an empty string, so a lookup that writes nothing yields
// an empty path instead of stray bytes.
std::string Suite() {
  CQSETUPPROFILE profile;
  char home[260] = "";
  profile.GETPROFILE(ELONG_HOMEDIR, home, sizeof home);
  return home;
}

// The section name Nowhere must stay unused by the test data, since the defaults can be checked
// only while no stored section answers to it.
TEST(TermConfig, DefaultsStandWithoutAFile) {
  CQTERMCONFIG c;
  c.SetName("Nowhere");
  c.LOAD();
  EXPECT_EQ(c.Type(), 0);
  EXPECT_EQ(c.Get(termcfg::AutoFontAt), 1);
  EXPECT_EQ(c.Get(termcfg::LineWrapAt), 1);
  EXPECT_EQ(c.Get(termcfg::CRLFInAt), 0);
  EXPECT_EQ(c.Get(termcfg::BlinkRateAt), 500);
  EXPECT_EQ(c.Get(termcfg::CursorWidthAt), 2);
  EXPECT_EQ(c.Get(termcfg::TextColorOutAt), 7);
  EXPECT_EQ(c.Get(termcfg::BackGroundColorAt), 0);
  EXPECT_EQ(c.FontName(), "FixedSys");
  EXPECT_EQ(c.Get(termcfg::FontSizeAt), 10);
  EXPECT_EQ(c.Rows(), 25);
  EXPECT_EQ(c.Cols(), 80);
  // No SetPath call came before this, so the path is the one the object picks by itself.
  EXPECT_EQ(c.Path(), JOINPATH(Suite().c_str(), "TERMCFG.INI"));
}

// Two rules are told apart here. A whole number beyond a range moves to the nearer end: Cols runs
// from 20 to 132, so 500 gives 132 and -3 gives 20. Text that is not wholly a number gives the
// default: 12x becomes 80, not 12 or 20. Type is a choice, not a range, so 9 falls back to 0.
TEST(TermConfig, NumbersOutsideTheirRangeTakeTheNearerEndOtherBadValuesTheirDefaults) {
  struct Case {
    const char* key;
    const char* value;
    size_t at;
    int expected;
  } cases[] = {
      {"Cols", "500", termcfg::ColsAt, 132},       {"Cols", "-3", termcfg::ColsAt, 20},
      {"Cols", "132", termcfg::ColsAt, 132},       {"Cols", "12x", termcfg::ColsAt, 80},
      {"Type", "9", termcfg::TypeAt, 0},           {"Type", "2", termcfg::TypeAt, 2},
      {"Rows", "0", termcfg::RowsAt, 10},          {"Rows", "100", termcfg::RowsAt, 50},
      {"Rows", "50", termcfg::RowsAt, 50},         {"Rows", "", termcfg::RowsAt, 25},
      {"TextColorOut", "16", termcfg::TextColorOutAt, 15},
      {"TextColorIn", "99999", termcfg::TextColorInAt, 15},
      {"BackGroundColor", "-1", termcfg::BackGroundColorAt, 0},
      {"BlinkRate", "0", termcfg::BlinkRateAt, 1},
      {"BlinkRate", "1", termcfg::BlinkRateAt, 1},
      {"LineWrap", "7", termcfg::LineWrapAt, 1},
  };
  for (const Case& t : cases) {
    testenv::WriteFile(JOINPATH(Suite().c_str(), "TERMCFG.INI"),
                       std::string("[Config]\nConfig0=VT\n[VT]\n") + t.key + "=" + t.value + "\n");
    // A new object for each case keeps a value loaded by one case from passing as the result of
    // the next.
    CQTERMCONFIG c;
    c.SetName("vt");  // sections ignore case
    c.LOAD();
    EXPECT_EQ(c.Get(t.at), t.expected) << t.key << "=" << t.value;
  }
  // A font name longer than its field is cut, terminated.
  testenv::WriteFile(JOINPATH(Suite().c_str(), "TERMCFG.INI"),
                     "[VT]\nFontName=" + std::string(60, 'F') + "\n");
  CQTERMCONFIG c;
  c.SetName("VT");
  c.LOAD();
  // Sixty characters go in and 31 come back, so the limit counts characters without the
  // terminator.
  EXPECT_EQ(c.FontName(), std::string(31, 'F'));
}

// However the file is named and its section split, a LOAD reads what a key
// read finds; with no key in the section every field is its default again.
TEST(TermConfig, TheSectionIsFoundWhereverAKeyReadFindsIt) {
  // The third case splits the section: Type=4 belongs to Other and must not leak in, while Cols=40
  // under the second heading, spelled vt, still counts. That gives type 0 and 40 columns. In the
  // fourth, the semicolon turns Type=4 into a remark, so the default stands.
  struct Case {
    const char* file;
    const char* text;
    int type, cols;
  } cases[] = {
      {"TERMCFG.INI", "[VT]\nType=2\n", 2, 80},
      {"termcfg.ini", "[VT]\nType=3\nCols=100\n", 3, 100},
      {"TERMCFG.INI", "[VT]\n[Other]\nType=4\n[vt]\nCols=40\n", 0, 40},
      {"TERMCFG.INI", "[VT]\n; Type=4\n[Other]\nType=1\n", 0, 80},
      {"TERMCFG.INI", "", 0, 80},
      {nullptr, nullptr, 0, 80},
  };
  for (const Case& t : cases) {
    // Both spellings go before each case, because where file names are case sensitive they are two
    // files and a leftover could answer in place of the one being tested.
    for (const char* name : {"TERMCFG.INI", "termcfg.ini"}) std::remove(JOINPATH(Suite().c_str(), name).c_str());
    if (t.file) testenv::WriteFile(JOINPATH(Suite().c_str(), t.file), t.text);
    CQTERMCONFIG c;
    c.SetName("VT");
    // These differ from the defaults on purpose. A LOAD that merely skipped absent keys would
    // leave 1 and 132 in place, and the cases expecting 0 and 80 would fail.
    c.Set(termcfg::TypeAt, 1);
    c.Set(termcfg::ColsAt, 132);
    c.LOAD();
    EXPECT_EQ(c.Type(), t.type) << (t.text ? t.text : "no file");
    EXPECT_EQ(c.Cols(), t.cols) << (t.text ? t.text : "no file");
    EXPECT_EQ(c.FontName(), "FixedSys");
  }
  std::remove(JOINPATH(Suite().c_str(), "termcfg.ini").c_str());
}

// Expecting Mine at Config0 needs a list with no earlier entry. The second object asks for MINE,
// so both finding the section and avoiding a double entry depend on comparing names without case,
// while the list keeps the spelling first saved.
TEST(TermConfig, WrittenConfigurationComesBackListed) {
  CQTERMCONFIG c;
  c.SetName("Mine");
  c.Set(termcfg::TypeAt, 2);
  c.Set(termcfg::ColsAt, 132);
  c.Set(termcfg::TextColorInAt, 10);
  ASSERT_EQ(c.SAVE(), 1);
  CQTERMCONFIG d;
  d.SetName("MINE");
  d.LOAD();
  EXPECT_EQ(d.Type(), 2);
  EXPECT_EQ(d.Cols(), 132);
  EXPECT_EQ(d.Get(termcfg::TextColorInAt), 10);
  char name[100] = "";
  GetPrivateProfileString("Config", "Config0", "", name, sizeof name, c.Path().c_str());
  EXPECT_STREQ(name, "Mine");
  ASSERT_EQ(d.SAVE(), 1);  // the same name is listed once
  // The empty fallback makes an absent key read as an empty string, which is how a missing second
  // entry shows.
  GetPrivateProfileString("Config", "Config1", "", name, sizeof name, c.Path().c_str());
  EXPECT_STREQ(name, "");
}

TEST(TermConfig, AFileThatCannotBeWrittenIsReported) {
  // The folder the file should be in is a plain file.
  const std::string blocker = JOINPATH(Suite().c_str(), "NOTADIR");
  // A plain file in the folder's place makes the write fail even for a user whom permissions would
  // not stop.
  testenv::WriteFile(blocker, "x");
  CQTERMCONFIG c;
  c.SetPath(JOINPATH(blocker.c_str(), "TERMCFG.INI").c_str());
  c.SetName("Mine");
  EXPECT_EQ(c.SAVE(), 0);
}

TEST(TermSettings, DefaultsAndTheLineSettingsTheMainProgramReads) {
  CQTERMSETTINGS none;
  // With no connection named, LOAD reports 0 yet the record still holds usable defaults, which the
  // next checks read.
  EXPECT_EQ(none.LOAD(1), 0);
  EXPECT_EQ(none.Get32(termset::SpeedAt), 19200);
  EXPECT_EQ(none.RECORD()[termset::DataBitsAt], 8);
  EXPECT_EQ(none.RECORD()[termset::StopBitsAt], 1);
  EXPECT_EQ(none.Text(termset::ParityAt, termset::ParitySize), "None");
  EXPECT_EQ(none.Text(termset::ConfigAt, termset::ConfigSize), "Default");

  testenv::WriteFile(JOINPATH(Suite().c_str(), "default.pqc"),
                     "[Settings]\nBaudRate=2400\nParity=Even\nBits=7\nStopBits=2\n");
  // The name is given in capitals while the file is in lower case, so the lookup has to ignore
  // case.
  CQTERMSETTINGS s("DEFAULT.PQC");
  ASSERT_EQ(s.LOAD(1), 1);
  EXPECT_EQ(s.Get32(termset::SpeedAt), 2400);
  EXPECT_EQ(s.Text(termset::ParityAt, termset::ParitySize), "Even");
  EXPECT_EQ(s.RECORD()[termset::DataBitsAt], 7);
  EXPECT_EQ(s.RECORD()[termset::StopBitsAt], 2);

  testenv::WriteFile(JOINPATH(Suite().c_str(), "bad.pqc"),
                     "[Settings]\nBaudRate=fast\nBits=12\nStopBits=9\nFlow=7\n[Step0]\nAction=77\n");
  CQTERMSETTINGS b("bad.pqc");
  // Bad values do not fail the load; each field is mended by itself. Unlike the terminal ranges
  // above, Bits=12 and StopBits=9 return to the defaults 8 and 1 instead of moving to a nearer
  // end.
  ASSERT_EQ(b.LOAD(1), 1);
  EXPECT_EQ(b.Get32(termset::SpeedAt), 19200);
  EXPECT_EQ(b.RECORD()[termset::DataBitsAt], 8);
  EXPECT_EQ(b.RECORD()[termset::StopBitsAt], 1);
  EXPECT_EQ(b.Get16(termset::FlowAt), 1);
  EXPECT_EQ(b.Get16(termset::StepsAt), 0);

  // A carriage return inside a value (a damaged file) ends the text: what
  // was loaded can be saved and loads back the same.
  testenv::WriteFile(JOINPATH(Suite().c_str(), "cr.pqc"), "[Step0]\nText=login:\rgarbage\n[Login]\nName=bob\r\r\n");
  CQTERMSETTINGS cr("cr.pqc");
  ASSERT_EQ(cr.LOAD(1), 1);
  // Step fields are addressed as the start of the step plus an offset within it; the first step
  // begins at StepsAt itself.
  EXPECT_EQ(cr.Text(termset::StepsAt + termset::StepTextAt, termset::StepTextSize), "login:");
  EXPECT_EQ(cr.Text(termset::UserAt, termset::UserSize), "bob");
  ASSERT_EQ(cr.SAVE(), 1);
  CQTERMSETTINGS again("cr.pqc");
  ASSERT_EQ(again.LOAD(1), 1);
  EXPECT_EQ(again.Text(termset::StepsAt + termset::StepTextAt, termset::StepTextSize), "login:");
}

TEST(TermSettings, TheDefaultConnectionIsMadeWhenFirstWanted) {
  const std::string path = JOINPATH(Suite().c_str(), "DEFAULT.PQC");
  std::remove(path.c_str());
  CQTERMSETTINGS s("DEFAULT.PQC");
  ASSERT_EQ(s.LOAD(1), 1);
  struct stat st {};
  // Looking at the disk shows that LOAD wrote the file and did not just fill the record with
  // defaults.
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(s.Text(termset::NameAt, termset::NameSize), "Default");
  char name[260] = "";
  bool listed = false;
  // The index counts up from 0 until GETSETTINGS returns false. A fresh unnamed object serves for
  // each call, so the listing does not depend on a loaded connection.
  for (int i = 0; CQTERMSETTINGS().GETSETTINGS(i, name); ++i) listed = listed || std::strcmp(name, "DEFAULT.PQC") == 0;
  EXPECT_TRUE(listed);
  CQTERMSETTINGS again("DEFAULT.PQC");
  ASSERT_EQ(again.LOAD(1), 1);
  EXPECT_EQ(again.Get32(termset::SpeedAt), 19200);

  // Any other missing connection stays missing.
  const std::string other = JOINPATH(Suite().c_str(), "MISSING.PQC");
  CQTERMSETTINGS m("MISSING.PQC");
  EXPECT_EQ(m.LOAD(1), 0);
  EXPECT_NE(stat(other.c_str(), &st), 0);
  std::remove(path.c_str());
}

TEST(TermSettings, ATextCutToItsRoomLoadsBackTheSame) {
  // The cut falls among blanks, which the file would not give back.
  const std::string value = std::string(termset::NameSize - 3, 'x') + "\t \t\tend";
  testenv::WriteFile(JOINPATH(Suite().c_str(), "cut.pqc"), "[Connection]\nDescription=" + value + "\n");
  CQTERMSETTINGS s("cut.pqc");
  ASSERT_EQ(s.LOAD(1), 1);
  EXPECT_EQ(s.Name(), std::string(termset::NameSize - 3, 'x'));
  // Changing the stored path sends the save to a second file, so the load that follows reads what
  // SAVE wrote and not the original text.
  s.SetText(termset::PathAt, termset::PathSize, JOINPATH(Suite().c_str(), "cut2.pqc").c_str());
  ASSERT_EQ(s.SAVE(1), 1);
  CQTERMSETTINGS back("cut2.pqc");
  ASSERT_EQ(back.LOAD(1), 1);
  EXPECT_EQ(back.Name(), s.Name());
}

TEST(TermSettings, RoundTripKeepsThePasswordOnlySealed) {
  const std::string path = JOINPATH(Suite().c_str(), "ABC.PQC");
  {
    CQTERMSETTINGS s(path.c_str());
    // The result is left unchecked because the file need not exist yet; the call is there to start
    // from a filled record.
    s.LOAD(1);
    s.SetText(termset::NameAt, termset::NameSize, "Work BBS");
    s.SetText(termset::NumberAt, termset::NumberSize, "5551234");
    s.SetText(termset::UserAt, termset::UserSize, "alice");
    s.SetText(termset::PasswordAt, termset::PasswordSize, "s3cret!");
    s.SetText(termset::ConfigAt, termset::ConfigSize, "VT");
    // A step's action is the 16-bit value at its very start, so this sets step 0 to action 4;
    // adding StepSize further down reaches step 1.
    s.Set16(termset::StepsAt, 4);
    s.SetText(termset::StepsAt + termset::StepTextAt, termset::StepTextSize, "login:");
    // RECORD gives access to the object's own bytes, so a value put there directly is saved like
    // one set through the methods.
    le::Put16(s.RECORD(), termset::StepsAt + termset::StepSecondsAt, 30);
    s.Set16(termset::StepsAt + termset::StepSize, 1);
    s.Set32(termset::SpeedAt, 57600);
    // The text holds a comma and blanks, which must come back as part of one value and not split
    // or shorten it.
    s.keys[3] = {"Mail", 4, 0, "kxmail a, b.txt"};
    ASSERT_EQ(s.SAVE(0), 1);
  }
  const std::string text = testenv::ReadFile(path);
  EXPECT_EQ(text.find("s3cret"), std::string::npos);
  // Finding the speed proves that the settings were written, so the missing password above cannot
  // be explained by an empty file.
  EXPECT_NE(text.find("BaudRate=57600"), std::string::npos);

  CQTERMSETTINGS r("abc.pqc");
  ASSERT_EQ(r.LOAD(1), 1);
  EXPECT_EQ(r.Name(), "Work BBS");
  EXPECT_EQ(r.Text(termset::NumberAt, termset::NumberSize), "5551234");
  // The password is clear again in the record after loading; just the file holds the sealed form.
  EXPECT_EQ(r.Text(termset::PasswordAt, termset::PasswordSize), "s3cret!");
  EXPECT_EQ(r.Text(termset::ConfigAt, termset::ConfigSize), "VT");
  EXPECT_EQ(r.Get16(termset::StepsAt), 4);
  EXPECT_EQ(r.Text(termset::StepsAt + termset::StepTextAt, termset::StepTextSize), "login:");
  EXPECT_EQ(le::Get16(r.RECORD(), termset::StepsAt + termset::StepSecondsAt), 30);
  EXPECT_EQ(r.Get16(termset::StepsAt + termset::StepSize), 1);
  EXPECT_EQ(r.Get32(termset::SpeedAt), 57600);
  EXPECT_EQ(r.keys[3].label, "Mail");
  EXPECT_EQ(r.keys[3].kind, 4);
  EXPECT_EQ(r.keys[3].text, "kxmail a, b.txt");
  EXPECT_FALSE(r.FROMOUTSIDE());

  // A password written in the clear by hand is not taken.
  testenv::WriteFile(JOINPATH(Suite().c_str(), "clear.pqc"), "[Login]\nName=bob\nPassword=plain\n");
  CQTERMSETTINGS c("clear.pqc");
  c.LOAD(1);
  EXPECT_EQ(c.Text(termset::PasswordAt, termset::PasswordSize), "");

  // Every connection file of the suite folder is listed once, by name.
  char name[260];
  std::string listed;
  for (int n = 0; r.GETSETTINGS(n, name); ++n) listed += std::string(name) + ";";
  // Searching backwards from position 0 can match only at the very start, so this checks that
  // ABC.PQC comes first. The semicolon after each name keeps a longer name from matching.
  EXPECT_EQ(listed.rfind("ABC.PQC;", 0), 0u) << listed;
  EXPECT_NE(listed.find("clear.pqc;"), std::string::npos) << listed;
  EXPECT_FALSE(r.GETSETTINGS(-1, name));

  const std::string outside = testenv::MakeTempDir("elsewhere") + "/x.pqc";
  testenv::WriteFile(outside, "[Connection]\nDescription=Far\n");
  CQTERMSETTINGS o(outside.c_str());
  o.LOAD(1);
  EXPECT_EQ(o.Name(), "Far");
  // Being outside depends on the folder: a file elsewhere loads normally but is marked, while the
  // one in the suite folder above was not, even though it was first opened by its full path.
  EXPECT_TRUE(o.FROMOUTSIDE());
}

}  // namespace
