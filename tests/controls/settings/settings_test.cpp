// The mailbox and voice-board settings, over files the test writes and reads
// back with a plain INI reader of its own.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "kxstp1.h"
#include "testenv.h"
#include "voiceboard.h"

namespace {

// The name is joined to the folder GETPROFILESTR(0) gives, so Write, Value and the remove and
// chmod calls below all reach one and the same path.
std::string FileOf(const char* name) { return std::string(GETPROFILESTR(0)) + "/" + name; }

// section -> key -> value, as the file holds it.
std::map<std::string, std::map<std::string, std::string>> ReadIni(const std::string& path) {
  // A file that can't be opened gives an empty map, as the first getline fails. Keys before a
  // section header land under the empty section name.
  std::map<std::string, std::map<std::string, std::string>> out;
  std::ifstream in(path);
  std::string line, section;
  while (std::getline(in, line)) {
    // getline drops the newline but keeps the carriage return of a CRLF file. Left in place, it
    // would hide the closing bracket of a header and end up in the values.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The size test comes first because front() and back() are undefined on an empty line.
    if (line.size() > 1 && line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
    } else if (const size_t eq = line.find('='); eq != std::string::npos) {
      // The split is at the first '=', so "a=b=c" gives key "a" and value "b=c". Blanks are kept,
      // and a repeated key takes its last value.
      out[section][line.substr(0, eq)] = line.substr(eq + 1);
    }
  }
  return out;
}

class SettingsTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps gtest from running the test body, so nothing is written when
  // the folders are missing.
  void SetUp() override { ASSERT_TRUE(PelquinEnsureFolders()); }
  void Write(const char* name, const std::string& text) { testenv::WriteFile(FileOf(name), text); }
  // The file is read anew on each call, so the answer is what is on disk now. A missing section or
  // key reads as "", the same as an empty value.
  std::string Value(const char* name, const char* section, const char* key) {
    auto ini = ReadIni(FileOf(name));
    return ini[section][key];
  }
};

TEST_F(SettingsTest, MailboxValuesTheirDefaultsAndTheirRules) {
  // Defaults show only while the file lacks these keys, so these checks come before the first
  // Write.
  EXPECT_EQ(GetFaxOnDemandLimit(), 10u);
  EXPECT_EQ(GetMessageLengthLimit(), 60u);
  EXPECT_EQ(GetHandsetEndsTree(), 1u);
  EXPECT_EQ(GetDialogFontSetting(), 1u);
  EXPECT_EQ(GetFlashMailBox(), 0u);

  Write(MAILBOX_FILE_NAME, "[Mailboxes]\nFaxOnDemandLimit=4\nFlashMailBox=11\n[Intl]\nDialogFontSetting=0\n");
  EXPECT_EQ(GetFaxOnDemandLimit(), 4u);
  EXPECT_EQ(GetDialogFontSetting(), 0u);
  EXPECT_EQ(GetFlashMailBox(), 0u) << "a box past 10";
  // The getter itself repaired the file: it read 11, answered 0 and stored 0. This check therefore
  // has to follow the read above.
  EXPECT_EQ(Value(MAILBOX_FILE_NAME, "Mailboxes", "FlashMailBox"), "0") << "is rewritten as 0";

  struct Case {
    int box;
    // Boxes 0 to 10 are stored as given, while -1 and 11 become 0. The setter still answers
    // nonzero for those two, so success doesn't mean the number was kept.
    const char* stored;
  } boxes[] = {{7, "7"}, {-1, "0"}, {11, "0"}, {10, "10"}, {0, "0"}};
  for (const Case& c : boxes) {
    EXPECT_NE(SetFlashMailBox(c.box), 0) << c.box;
    EXPECT_EQ(Value(MAILBOX_FILE_NAME, "Mailboxes", "FlashMailBox"), c.stored) << c.box;
  }
  // The flag is brought down to 0 or 1, so 5 is stored as "1". The debug value below keeps its 42.
  EXPECT_NE(SetFlashMailEnabled(5), 0);
  EXPECT_EQ(Value(MAILBOX_FILE_NAME, "Mailboxes", "FlashMailEnabled"), "1");
  EXPECT_EQ(GetFlashMailEnabled(), 1u);
  EXPECT_NE(SetVoiceMailDebug(42), 0);
  EXPECT_EQ(GetVoiceMailDebug(), 42u);
  char text[16] = "x";
  EXPECT_EQ(GetMailboxProfileString("Mailboxes", "Nothing", "dflt", text, sizeof text), 4);
  EXPECT_STREQ(text, "dflt");
  EXPECT_EQ(GetMailboxProfileString("Mailboxes", "Nothing", "dflt", nullptr, 0), 0);
}

TEST_F(SettingsTest, BoardKeysComeFromTheBoardsSectionAndFallBackToSetupOptions) {
  struct Case {
    const char* what;
    const char* file;
    // Traced for the third case: the board's count 4 wins over the 9 in Setup Options, its delay
    // 200 is cut to 180, and the ability, found in neither section, is 0. A delay of -1 is raised
    // to 0.
    UINT ability, count, pager;
  } cases[] = {
      {"no file", nullptr, 0, 15, 0},
      {"only Setup Options", "[Setup Options]\nVoiceBoard=Board1\nLocalPhoneRingAbility=1\nLocalPhoneRingCount=9\n"
                             "PagerDelay=30\n", 1, 9, 30},
      {"the board's own over them", "[Setup Options]\nVoiceBoard=Board1\nLocalPhoneRingCount=9\n[Board1]\n"
                                    "LocalPhoneRingCount=4\nPagerDelay=200\n", 0, 4, 180},
      {"a negative delay", "[Setup Options]\nVoiceBoard=Board1\n[Board1]\nPagerDelay=-1\n", 0, 15, 0},
      {"no board named", "[Setup Options]\nLocalPhoneRingCount=9\n[Board1]\nLocalPhoneRingCount=4\n", 0, 15, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The file of the previous case has to go first, or the case with a null file would read old
    // settings.
    std::remove(FileOf(VOICEBOARD_FILE_NAME).c_str());
    if (c.file) Write(VOICEBOARD_FILE_NAME, c.file);
    EXPECT_EQ(GetLocalPhoneRingAbility(), c.ability);
    if (std::string(c.what) == "no board named") {
      // Without a board the defaults of the calls come back, not Setup Options'.
      EXPECT_EQ(GetVoiceBoardInt("LocalPhoneRingCount", 15), 15u);
    } else {
      EXPECT_EQ(GetLocalPhoneRingCount(), c.count);
    }
    EXPECT_EQ(GetPagerDelay(), c.pager);
  }
}

TEST_F(SettingsTest, WritesGoToTheBoardsSectionOrAnswerZero) {
  Write(VOICEBOARD_FILE_NAME, "[Setup Options]\nLocalPhoneRingCount=9\n");
  char text[64] = "";
  EXPECT_EQ(GetVoiceBoardString("Model", "none", text, sizeof text), 4);
  EXPECT_STREQ(text, "none");
  EXPECT_EQ(WriteVoiceBoardString("Model", "X1"), 0) << "no board named";
  EXPECT_EQ(WriteVoiceBoardInt("PagerDelay", 5), 0);
  // count() asks without adding the section, which operator[] would do. The refused writes must
  // not have started a [Board1].
  EXPECT_EQ(ReadIni(FileOf(VOICEBOARD_FILE_NAME)).count("Board1"), 0u);

  // This call names its section itself, so it works before a board is chosen. From here on the
  // board calls have [Board1] to write to.
  EXPECT_NE(WriteVoiceBoardFileString("Setup Options", "VoiceBoard", "Board1"), 0);
  EXPECT_NE(WriteVoiceBoardString("Model", "X1"), 0);
  EXPECT_NE(WriteVoiceBoardInt("PagerDelay", 45), 0);
  EXPECT_EQ(Value(VOICEBOARD_FILE_NAME, "Board1", "Model"), "X1");
  EXPECT_EQ(Value(VOICEBOARD_FILE_NAME, "Board1", "PagerDelay"), "45");
  EXPECT_EQ(GetVoiceBoardString("Model", "none", text, sizeof text), 2);
  EXPECT_STREQ(text, "X1");
  EXPECT_EQ(GetPagerDelay(), 45u);
}

TEST_F(SettingsTest, AReadOnlyFileIsLeftAsItIsAndWritesAnswerZero) {
  const std::string before = "[Mailboxes]\nFlashMailBox=3\n";
  Write(MAILBOX_FILE_NAME, before);
  Write(VOICEBOARD_FILE_NAME, "[Setup Options]\nVoiceBoard=B\n");
  const std::string voiceBefore = testenv::ReadFile(FileOf(VOICEBOARD_FILE_NAME));
  ASSERT_EQ(chmod(FileOf(MAILBOX_FILE_NAME).c_str(), 0444), 0);
  ASSERT_EQ(chmod(FileOf(VOICEBOARD_FILE_NAME).c_str(), 0444), 0);
  // Each refused write answers zero, and the byte comparison below shows that neither file was cut
  // short or partly written.
  EXPECT_EQ(SetFlashMailBox(5), 0);
  EXPECT_EQ(SetFlashMailEnabled(TRUE), 0);
  EXPECT_EQ(WriteMailboxProfileInt("Mailboxes", "Other", 1), 0);
  EXPECT_EQ(WriteVoiceBoardInt("PagerDelay", 9), 0);
  EXPECT_EQ(testenv::ReadFile(FileOf(MAILBOX_FILE_NAME)), before);
  EXPECT_EQ(testenv::ReadFile(FileOf(VOICEBOARD_FILE_NAME)), voiceBefore);
  // Reading still works on the read-only file. Box 3 is in range, so it comes back as stored.
  EXPECT_EQ(GetFlashMailBox(), 3u);
  // Write permission is given back so that later tests can write these names again. The EXPECT
  // checks above don't end the test on failure, so this is still reached.
  chmod(FileOf(MAILBOX_FILE_NAME).c_str(), 0644);
  chmod(FileOf(VOICEBOARD_FILE_NAME).c_str(), 0644);
}

}  // namespace
