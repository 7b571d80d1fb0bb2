// Profile files: reading and writing with the Windows rules, on fixtures.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_util.h"

namespace fs = std::filesystem;

namespace {

// The fixture holds the awkward cases on purpose. Name occurs twice in one section, and General
// occurs twice with different case. There are blanks around a value and inside quotes, and a
// comment stands inside a section. The tests compare exact text and lengths, so a change here
// changes their expected numbers.
const char* kFixture =
    "; suite settings\n"
    "[General]\n"
    "Name = Alpha Beta  \n"
    "name=second\n"
    "Quoted=\"  spaced  \"\n"
    "Number=42abc\n"
    "Negative=-5\n"
    "Empty=\n"
    "\n"
    "[Other]\n"
    "; about Other\n"
    "Key=1\n"
    "[GENERAL]\n"
    "Extra=x\n";

class Profile : public ::testing::Test {
 protected:
  // A new copy is written for each test, because several tests change the file.
  void SetUp() override {
    dir_ = testenv::MakeTempDir("ini");
    file_ = testenv::WriteFile(dir_ + "/fixture.ini", kFixture);
  }
  std::string dir_, file_;
};

// The size is what the call is told, not the real size of the buffer. The expected return value
// counts the characters copied, without the closing zero.
struct ReadCase {
  const char* section;
  const char* key;
  const char* def;
  int size;
  const char* want;
  int ret;
};

const ReadCase kReadCases[] = {
      {"general", "NAME", "d", 64, "Alpha Beta", 10},     // case ignored, blanks trimmed, first wins
      {"GENERAL", "quoted", "", 64, "  spaced  ", 10},    // quotes removed, blanks inside kept
      {"General", "Extra", "", 64, "x", 1},               // from the section's second occurrence
      {"General", "Empty", "def", 64, "", 0},             // present but empty: not the default
      {"General", "Missing", "def", 64, "def", 3},
      {"Nosuch", "Name", "def", 64, "def", 3},
      {"General", "Name", "", 5, "Alph", 4},              // cut at size-1
      {"Nosuch", "x", "defaultvalue", 4, "def", 3},       // the default is cut the same way
      {"General", "Name", nullptr, 1, "", 0},
      {"Other", "Key", nullptr, 64, "1", 1},
      {"Other", "about Other", "no", 64, "no", 2},        // a comment is no key
      {"General", nullptr, "", 64, "Name", 40},           // a null key lists the keys, each once
};

TEST_F(Profile, ReadsValuesWithWindowsRules) {
  for (const auto& c : kReadCases) {
    char buf[64];
    memset(buf, 'z', sizeof buf);
    int r = GetPrivateProfileString(c.section, c.key, c.def, buf, c.size, file_.c_str());
    EXPECT_EQ(r, c.ret) << c.section << "/" << c.key;
    EXPECT_STREQ(buf, c.want) << c.section << "/" << c.key;
  }
}

// Several reads at once answer each as a read of its own does; without the
// file every one gives its default.
TEST_F(Profile, ReadsSeveralValuesAtOnceAsOneByOne) {
  const std::string missing = dir_ + "/missing.ini";
  for (const std::string& file : {file_, missing}) {
    constexpr size_t n = sizeof kReadCases / sizeof kReadCases[0];
    char bufs[n][64], singles[n][64];
    std::vector<PelquinProfileRead> reads;
    for (size_t i = 0; i < n; ++i) {
      const ReadCase& c = kReadCases[i];
      memset(bufs[i], 'z', sizeof bufs[i]);
      memset(singles[i], 'z', sizeof singles[i]);
      reads.push_back({c.section, c.key, c.def, bufs[i], c.size, -1});
    }
    PelquinGetPrivateProfileStrings(reads.data(), reads.size(), file.c_str());
    for (size_t i = 0; i < n; ++i) {
      const ReadCase& c = kReadCases[i];
      const int single = GetPrivateProfileString(c.section, c.key, c.def, singles[i], c.size, file.c_str());
      EXPECT_EQ(reads[i].length, single) << file << " " << c.section << "/" << (c.key ? c.key : "(keys)");
      EXPECT_EQ(memcmp(bufs[i], singles[i], sizeof bufs[i]), 0) << file << " " << c.section;
    }
  }
}

TEST_F(Profile, ReadsNumbersAsWindows) {
  const char* f = file_.c_str();
  EXPECT_EQ(GetPrivateProfileInt("general", "number", 7, f), 42u);  // leading digits
  // Reading stops at the first character that is no digit, so "42abc" gives 42. "-5" has no digit
  // in front and gives 0, not the default. The default is for a key that is missing or has an
  // empty value.
  EXPECT_EQ(GetPrivateProfileInt("General", "Negative", 7, f), 0u);  // no leading digit
  EXPECT_EQ(GetPrivateProfileInt("General", "Empty", 7, f), 7u);
  EXPECT_EQ(GetPrivateProfileInt("General", "Missing", 9, f), 9u);
  // The default comes back converted to UINT, so -1 arrives as the largest unsigned value.
  EXPECT_EQ(GetPrivateProfileInt("General", "Missing", -1, f), UINT(-1));
  EXPECT_EQ(GetPrivateProfileInt("Other", "Key", 0, f), 1u);
}

TEST_F(Profile, ListsSectionsAndKeys) {
  char buf[256];
  // A null section asks for the section names, and a null key asks for the key names of one
  // section. Names that differ in case alone are listed once, in the spelling that came first.
  int r = GetPrivateProfileString(nullptr, nullptr, "", buf, sizeof buf, file_.c_str());
  EXPECT_EQ(kt::ZeroList(buf), (std::vector<std::string>{"General", "Other"}));
  EXPECT_EQ(r, 14);  // "General\0Other\0"
  r = GetPrivateProfileString("general", nullptr, "", buf, sizeof buf, file_.c_str());
  EXPECT_EQ(kt::ZeroList(buf), (std::vector<std::string>{"Name", "Quoted", "Number", "Negative", "Empty", "Extra"}));
  // Each name counts with its zero: 5 + 7 + 7 + 9 + 6 + 6 = 40. The zero that ends the list is not
  // counted. Extra comes from the second General section.
  EXPECT_EQ(r, 40);
  r = GetPrivateProfileString("nosuch", nullptr, "", buf, sizeof buf, file_.c_str());
  EXPECT_EQ(r, 0);
  // An empty list still ends with two zeros, so a caller that walks the names stops at once.
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[1], 0);
}

TEST_F(Profile, CutsListsAtSizeMinusTwo) {
  // A list that is too long is cut to size - 2 characters and then closed with two zeros. With
  // size 12 that leaves 10: "General" and its zero take 8, and "Ot" takes 2. The full list needs
  // 14 + 1 bytes, so size 15 cuts nothing and returns 14.
  const struct {
    int size;
    int ret;
    std::vector<std::string> names;
  } cases[] = {
      {10, 8, {"General"}},          // "General\0" + the second zero
      {12, 10, {"General", "Ot"}},   // the last name is cut
      {15, 14, {"General", "Other"}},  // just fits
      {2, 0, {}},
  };
  for (const auto& c : cases) {
    char buf[32];
    memset(buf, 'z', sizeof buf);
    int r = GetPrivateProfileString(nullptr, nullptr, "", buf, c.size, file_.c_str());
    EXPECT_EQ(r, c.ret) << c.size;
    EXPECT_EQ(kt::ZeroList(buf), c.names) << c.size;
    EXPECT_EQ(buf[c.size - 1], 0) << c.size;
    // The buffer has 32 bytes and the largest size passed is 15, so this byte exists and must
    // still hold the filler.
    EXPECT_EQ(buf[c.size], 'z') << "wrote past the buffer, size " << c.size;
  }
}

TEST_F(Profile, MissingFileGivesDefaults) {
  std::string f = dir_ + "/nosuch.ini";
  char buf[16];
  EXPECT_EQ(GetPrivateProfileString("a", "b", "dflt", buf, sizeof buf, f.c_str()), 4);
  EXPECT_STREQ(buf, "dflt");
  EXPECT_EQ(GetPrivateProfileInt("a", "b", 5, f.c_str()), 5u);
  EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, "", buf, sizeof buf, f.c_str()), 0);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[1], 0);
  // Deleting from a missing file makes no file.
  EXPECT_TRUE(WritePrivateProfileString("a", "b", nullptr, f.c_str()));
  EXPECT_NE(access(f.c_str(), F_OK), 0);
}

TEST_F(Profile, WriteReplacesTheValueAndKeepsTheRest) {
  ASSERT_TRUE(WritePrivateProfileString("general", "NAME", "New", file_.c_str()));
  std::string text = testenv::ReadFile(file_);
  // The first match is replaced, since reads take the first. The key keeps the file's spelling,
  // "Name", although the call said "NAME", and the blanks around "=" are gone. The second spelling
  // and the comment stay.
  EXPECT_NE(text.find("; suite settings\n[General]\nName=New\nname=second\n"), std::string::npos) << text;
  EXPECT_NE(text.find("; about Other\n"), std::string::npos);
  char buf[32];
  GetPrivateProfileString("General", "Name", "", buf, sizeof buf, file_.c_str());
  EXPECT_STREQ(buf, "New");
}

TEST_F(Profile, WriteAddsKeysAndSections) {
  ASSERT_TRUE(WritePrivateProfileString("Other", "Added", "a b", file_.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("Fresh", "K", "v", file_.c_str()));
  std::string text = testenv::ReadFile(file_);
  // The new key goes to the end of its own section, before the next header. A new section goes to
  // the end of the file after a blank line.
  EXPECT_NE(text.find("Key=1\nAdded=a b\n[GENERAL]"), std::string::npos) << text;
  EXPECT_NE(text.find("Extra=x\n\n[Fresh]\nK=v\n"), std::string::npos) << text;
  char buf[32];
  EXPECT_EQ(GetPrivateProfileString("fresh", "k", "", buf, sizeof buf, file_.c_str()), 1);
}

TEST_F(Profile, DeletesKeysAndSections) {
  char buf[256];
  // Deleting removes every line with this key in the first General section, while a write replaces
  // one. Otherwise "name=second" would become the value.
  ASSERT_TRUE(WritePrivateProfileString("GENERAL", "name", nullptr, file_.c_str()));
  // Both spellings go, so the older one does not show through.
  GetPrivateProfileString("General", "Name", "gone", buf, sizeof buf, file_.c_str());
  EXPECT_STREQ(buf, "gone");
  // With the key null as well, the whole section goes, including its second occurrence [GENERAL].
  ASSERT_TRUE(WritePrivateProfileString("general", nullptr, nullptr, file_.c_str()));
  GetPrivateProfileString(nullptr, nullptr, "", buf, sizeof buf, file_.c_str());
  EXPECT_EQ(kt::ZeroList(buf), (std::vector<std::string>{"Other"}));
  GetPrivateProfileString("General", "Extra", "gone", buf, sizeof buf, file_.c_str());
  EXPECT_STREQ(buf, "gone");
  // The comment before the first header belongs to no section and stays. The blank line in front
  // of [Other] was part of General and goes with it.
  EXPECT_EQ(testenv::ReadFile(file_), "; suite settings\n[Other]\n; about Other\nKey=1\n");
}

TEST_F(Profile, RefusesTextsThatWouldChangeTheFileStructure) {
  // Each text would be read back as something else. A line break starts a new line, "K=J" would
  // become key K with value "J=v", "]" closes the header early, ";" makes a comment, and a blank
  // key trims to nothing.
  const struct {
    const char *section, *key, *value;
  } cases[] = {
      {"General", "K", "one\n[Evil]\nx=1"},
      {"General", "K\nEvil", "v"},
      {"General", "K=J", "v"},
      {"Gen]eral", "K", "v"},
      {"General\r\n", "K", "v"},
      {"General", ";K", "v"},
      {"General", " ", "v"},
  };
  for (const auto& c : cases) EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, file_.c_str())) << c.key;
  // A refused write leaves the file as it was, byte for byte.
  EXPECT_EQ(testenv::ReadFile(file_), kFixture);
}

TEST_F(Profile, KeepsCrLfAndNewFilesUseLf) {
  std::string crlf = testenv::WriteFile(dir_ + "/dos.ini", "[A]\r\nx=1\r\n");
  ASSERT_TRUE(WritePrivateProfileString("A", "y", "2", crlf.c_str()));
  // The added line takes the CR LF ending that the file already uses. The read below shows that
  // the CR does not become part of the value.
  EXPECT_EQ(testenv::ReadFile(crlf), "[A]\r\nx=1\r\ny=2\r\n");
  char buf[8];
  GetPrivateProfileString("A", "x", "", buf, sizeof buf, crlf.c_str());
  EXPECT_STREQ(buf, "1");
  std::string fresh = dir_ + "/new.ini";
  ASSERT_TRUE(WritePrivateProfileString("A", "x", "1", fresh.c_str()));
  EXPECT_EQ(testenv::ReadFile(fresh), "[A]\nx=1\n");
}

TEST_F(Profile, SeveralWritesInOneRewriteGiveWhatTheyGiveOneByOne) {
  const PelquinProfileWrite writes[] = {
      {"general", "NAME", "New"},   {"Other", "Added", "a b"}, {"Fresh", "K", "v"},
      {"Fresh", "K", "w"},          {"GENERAL", "name", nullptr}, {"Other", nullptr, nullptr},
      {"Fresher", "Only", ""},      {"General", "Extra", "y"},    {"Fresh", "T", "no 0 "},
  };
  std::string single = testenv::WriteFile(dir_ + "/single.ini", kFixture);
  for (const auto& w : writes) ASSERT_TRUE(WritePrivateProfileString(w.section, w.key, w.value, single.c_str()));
  const auto inode = [](const std::string& f) {
    struct stat st {};
    return stat(f.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  ASSERT_TRUE(PelquinWritePrivateProfileStrings(writes, std::size(writes), file_.c_str()));
  EXPECT_EQ(testenv::ReadFile(file_), testenv::ReadFile(single));
  // Writes that change nothing leave the file as it is, also one whose
  // value ends in a blank (which a read does not give back).
  const auto before = inode(file_);
  const PelquinProfileWrite again[] = {{"fresh", "k", "w"}, {"General", "Extra", "y"}, {"Fresh", "T", "no 0 "}};
  ASSERT_TRUE(PelquinWritePrivateProfileStrings(again, std::size(again), file_.c_str()));
  EXPECT_EQ(inode(file_), before);
}

TEST_F(Profile, SeveralWritesWithOneRefusedWriteNothing) {
  const PelquinProfileWrite writes[] = {{"General", "Name", "New"}, {"General", "K=J", "v"}};
  EXPECT_FALSE(PelquinWritePrivateProfileStrings(writes, std::size(writes), file_.c_str()));
  const PelquinProfileWrite noSection[] = {{"General", "Name", "New"}, {nullptr, "K", "v"}};
  EXPECT_FALSE(PelquinWritePrivateProfileStrings(noSection, std::size(noSection), file_.c_str()));
  EXPECT_EQ(testenv::ReadFile(file_), kFixture);
  EXPECT_TRUE(PelquinWritePrivateProfileStrings(nullptr, 0, file_.c_str()));
  EXPECT_EQ(testenv::ReadFile(file_), kFixture);
}

TEST_F(Profile, BareNamesLiveInTheConfigFolderIgnoringCase) {
  ASSERT_TRUE(WritePrivateProfileString("S", "k", "v", "Test.INI"));
  std::string path = std::string(PelquinConfigDir()) + "/Test.INI";
  // The first write creates the file in the spelling it was given. Later calls find it under any
  // case, although the file system may tell the spellings apart.
  EXPECT_EQ(testenv::ReadFile(path), "[S]\nk=v\n");
  char buf[8];
  EXPECT_EQ(GetPrivateProfileString("s", "K", "", buf, sizeof buf, "TEST.ini"), 1);
  // A write through another spelling updates the same file.
  ASSERT_TRUE(WritePrivateProfileString("S", "k", "w", "test.ini"));
  EXPECT_EQ(testenv::ReadFile(path), "[S]\nk=w\n");
  EXPECT_NE(access((std::string(PelquinConfigDir()) + "/test.ini").c_str(), F_OK), 0);
}

TEST_F(Profile, WinIniIsInTheConfigFolder) {
  ASSERT_TRUE(WriteProfileString("Intl", "sTime", ":"));
  // The whole file is compared, so this holds when nothing else has been written to win.ini.
  EXPECT_EQ(testenv::ReadFile(std::string(PelquinConfigDir()) + "/win.ini"), "[Intl]\nsTime=:\n");
  char buf[8];
  EXPECT_EQ(GetProfileString("intl", "STIME", "+", buf, sizeof buf), 1);
  EXPECT_STREQ(buf, ":");
  EXPECT_EQ(GetProfileInt("Mail", "Mapi", 3), 3u);
  char dir[512];
  EXPECT_EQ(GetWindowsDirectory(dir, sizeof dir), strlen(PelquinConfigDir()));
  EXPECT_STREQ(dir, PelquinConfigDir());
  // On success the length comes back without the zero, and on a short buffer the size needed, with
  // the zero. A result not below the size passed therefore tells the caller that the buffer was
  // too small.
  EXPECT_EQ(GetWindowsDirectory(dir, 3), strlen(PelquinConfigDir()) + 1);  // too small: the size needed
}

// Names are trimmed as the file keeps them: what is written with blanks at
// either end reads back the same way, and a write never adds a second copy
// of the section.  A name with a zero in it is left out of the lists.
TEST_F(Profile, NamesWithBlanksAtTheEndsReadBackAndZerosStayOutOfLists) {
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(WritePrivateProfileString("  Padded ", " Key\t", "v", file_.c_str()));
  char buf[64];
  EXPECT_EQ(GetPrivateProfileString(" Padded  ", "  Key ", "", buf, sizeof buf, file_.c_str()), 1);
  EXPECT_STREQ(buf, "v");
  EXPECT_EQ(GetPrivateProfileString("Padded", "Key", "", buf, sizeof buf, file_.c_str()), 1);
  GetPrivateProfileString("\tpadded ", nullptr, "", buf, sizeof buf, file_.c_str());
  EXPECT_EQ(kt::ZeroList(buf), (std::vector<std::string>{"Key"}));
  std::string text = testenv::ReadFile(file_);
  EXPECT_EQ(text.find("[Padded]"), text.rfind("[Padded]")) << text;

  const char zeros[] = "[A\0B]\nK=1\n[C]\nX\0Y=2\nZ=3\n";
  testenv::WriteFile(file_, std::string(zeros, sizeof zeros - 1));
  char list[64];
  GetPrivateProfileString(nullptr, nullptr, "", list, sizeof list, file_.c_str());
  EXPECT_EQ(kt::ZeroList(list), (std::vector<std::string>{"C"}));
  GetPrivateProfileString("C", nullptr, "", list, sizeof list, file_.c_str());
  EXPECT_EQ(kt::ZeroList(list), (std::vector<std::string>{"Z"}));

  // A value ends at a zero byte, trimmed there as at the end of its line,
  // and the length answered is the text's.
  const char values[] = "[V]\nTab=g\t\0\0uest\nQuoted= \"q\" \0x\nZero=\0after\n";
  testenv::WriteFile(file_, std::string(values, sizeof values - 1));
  const struct {
    const char* key;
    const char* value;
  } cases[] = {{"Tab", "g"}, {"Quoted", "q"}, {"Zero", ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(GetPrivateProfileString("V", c.key, "def", buf, sizeof buf, file_.c_str()), (int)strlen(c.value))
        << c.key;
    EXPECT_STREQ(buf, c.value) << c.key;
  }
}

// A writer killed during a replace leaves its temporary file; the next
// write takes it away (and one of a live writer stays).
TEST_F(Profile, AWriteRemovesTemporariesOfEndedWriters) {
  pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  const std::string stale = testenv::WriteFile(dir_ + "/.fixture.ini.tmp" + std::to_string(dead) + "-Ab12Cd", "x");
  const std::string live = testenv::WriteFile(dir_ + "/.fixture.ini.tmp" + std::to_string(getppid()) + "-Ef34Gh", "y");
  ASSERT_TRUE(WritePrivateProfileString("Other", "Key", "2", file_.c_str()));
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(live));
  std::vector<std::string> left;  // the write's own temporary went too
  for (auto& e : fs::directory_iterator(dir_))
    if (e.path().filename().string().starts_with(".fixture.ini.tmp")) left.push_back(e.path().string());
  EXPECT_EQ(left, (std::vector<std::string>{live}));
}

// What the suite writes is its user's alone.
TEST_F(Profile, NewFilesAndTheSuiteFoldersAreTheUsersAlone) {
  const std::string fresh = dir_ + "/fresh.ini";
  ASSERT_TRUE(WritePrivateProfileString("S", "K", "v", fresh.c_str()));
  EXPECT_EQ(fs::status(fresh).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  // One an earlier version left readable to all is closed at its next write.
  fs::permissions(fresh, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  ASSERT_TRUE(WritePrivateProfileString("S", "K", "w", fresh.c_str()));
  EXPECT_EQ(fs::status(fresh).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(PelquinEnsureFolders());
  for (const char* dir : {PelquinSuiteDir(), PelquinConfigDir()})
    EXPECT_EQ(fs::status(dir).permissions(), fs::perms::owner_all) << dir;
  // A folder an earlier version left open is closed.
  fs::permissions(PelquinConfigDir(), fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  ASSERT_TRUE(PelquinEnsureFolders());
  EXPECT_EQ(fs::status(PelquinConfigDir()).permissions(), fs::perms::owner_all);
}

TEST_F(Profile, TwoWritersLoseNothing) {
  std::string f = dir_ + "/shared.ini";
  std::vector<std::string> base{kt::ChildProgram(), "ini", f, "Keys"};
  auto a = base, b = base;
  a.insert(a.end(), {"a", "40"});
  b.insert(b.end(), {"b", "40"});
  // Both children are started before either is waited for, so their writes to the one file can
  // overlap. An update that read the file before the other's write and stored it afterwards would
  // lose keys.
  UINT ha = WinExecArgv(a, SW_HIDE), hb = WinExecArgv(b, SW_HIDE);
  ASSERT_GE(ha, 32u);
  ASSERT_GE(hb, 32u);
  ASSERT_TRUE(kt::WaitEnded(HandleFromValue<HINSTANCE>(ha)));
  ASSERT_TRUE(kt::WaitEnded(HandleFromValue<HINSTANCE>(hb)));
  for (const char* prefix : {"a", "b"})
    for (int i = 0; i < 40; ++i) {
      std::string key = prefix + std::to_string(i);
      // The default -1 equals none of the expected values 0 to 39, so a lost key fails the check.
      EXPECT_EQ(GetPrivateProfileInt("Keys", key.c_str(), -1, f.c_str()), UINT(i)) << key;
    }
}

// Reads may reuse a parsed file, but never past a change made by anyone
// else: rewritten in place at the same size, replaced by another file of the
// same size, or removed.
TEST_F(Profile, ReadsSeeEveryChangeOthersMakeToTheFile) {
  const std::string f = dir_ + "/others.ini";
  auto read = [&] {
    char buf[16] = "";
    GetPrivateProfileString("S", "K", "none", buf, sizeof buf, f.c_str());
    return std::string(buf);
  };
  testenv::WriteFile(f, "[S]\nK=1\n");
  EXPECT_EQ(read(), "1");
  // Old enough for a parsed copy to be kept; the outcome is the same either way.
  usleep(300 * 1000);
  EXPECT_EQ(read(), "1");
  EXPECT_EQ(read(), "1");
  const struct {
    const char* how;
    std::function<void()> change;
    const char* want;
  } cases[] = {
      {"rewritten in place", [&] { testenv::WriteFile(f, "[S]\nK=2\n"); }, "2"},
      {"replaced", [&] {
         testenv::WriteFile(f + ".new", "[S]\nK=3\n");
         fs::rename(f + ".new", f);
       }, "3"},
      {"removed", [&] { fs::remove(f); }, "none"},
      {"made again", [&] { testenv::WriteFile(f, "[S]\nK=4\n"); }, "4"},
  };
  for (const auto& c : cases) {
    c.change();
    EXPECT_EQ(read(), c.want) << c.how;
    usleep(300 * 1000);
    EXPECT_EQ(read(), c.want) << c.how << ", read again";
  }
  // A write of this program is seen at once too.
  ASSERT_TRUE(WritePrivateProfileString("S", "K", "5", f.c_str()));
  EXPECT_EQ(read(), "5");
}

}  // namespace
