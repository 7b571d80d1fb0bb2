/*
 * Checks the settings store behind CQSETUPPROFILE from several sides: through the class in this
 * process, through the kxprofile tool in other processes, and with plain SQL on its database file.
 * The fixture points PELQUIN_HOME at a folder that does not exist yet, so the first use of a
 * profile object or of the tool makes the store. Started programs inherit that variable and so
 * work on the same store. Items are found by kind (number, short text, long text) and number, and
 * a stored value is kept apart from its factory default.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "kxstp1.h"
#include "kxstp1_catalog.h"
#include "profile_fixture.h"
#include "testenv.h"

// Handed to posix_spawn below, so that the started programs see the PELQUIN_HOME of the test.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Strips line ends only; spaces that belong to a printed value stay and are compared.
std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// Runs SQL on the store's database from outside the store, as another
// program (or a damaged disk) would.
void ExecSql(const std::string& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // The store may hold a lock on the same file, so wait up to ten seconds before giving up as
  // busy.
  sqlite3_busy_timeout(db, 10000);
  char* err = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  // sqlite allocates the error text, so sqlite has to free it; null is accepted.
  sqlite3_free(err);
  sqlite3_close(db);
}

}  // namespace

// ---- Two programs -----------------------------------------------------------

struct CrossCase {
  // The label becomes part of the test's name, so it may hold letters and digits only. kind is the
  // word the tool takes, value is what the tool writes, and again is what this process writes
  // afterwards.
  const char* label;
  const char* kind;
  int item;
  const char* value;
  const char* again;
};

// GoogleTest finds this by its name and uses it to print the parameter; without it a failure would
// show raw bytes.
void PrintTo(const CrossCase& c, std::ostream* os) { *os << c.kind << " item " << c.item; }

class SetupProfileCrossProcessTest : public SetupProfileTest, public ::testing::WithParamInterface<CrossCase> {};

// The object is made and used before the other program writes: the next
// read must still see the new value, so nothing may be cached.
TEST_P(SetupProfileCrossProcessTest, WriteInOneProgramIsTheNextReadInAnother) {
  const CrossCase& c = GetParam();
  CQSETUPPROFILE profile;
  char buf[300];
  // The enum type of the cast picks the overload, and so the kind of item. Numbers are turned into
  // text so that all kinds compare with the same strings.
  auto read = [&]() -> std::string {
    if (!std::strcmp(c.kind, "num")) return std::to_string(profile.GETPROFILE((ESETUPNUMITEMS)c.item));
    if (!std::strcmp(c.kind, "short")) return profile.GETPROFILE((ESETUPSHORTSTRITEMS)c.item, buf, sizeof buf);
    return profile.GETPROFILE((ESETUPLONGSTRITEMS)c.item, buf, sizeof buf);
  };
  const std::string before = read();
  // If the value were already there, the read after the tool's write would prove nothing.
  ASSERT_NE(before, c.value);

  ASSERT_EQ(testenv::Run({Tool(), "set", c.kind, std::to_string(c.item), c.value}), 0);
  EXPECT_EQ(read(), c.value);

  // And the other way: this program writes, a new program reads.
  const std::string again = c.again;
  if (!std::strcmp(c.kind, "num")) {
    ASSERT_EQ(profile.SETPROFILE((ESETUPNUMITEMS)c.item, std::stoul(again)), 1);
  } else if (!std::strcmp(c.kind, "short")) {
    ASSERT_EQ(profile.SETPROFILE((ESETUPSHORTSTRITEMS)c.item, again.c_str()), 1);
  } else {
    ASSERT_EQ(profile.SETPROFILE((ESETUPLONGSTRITEMS)c.item, again.c_str()), 1);
  }
  std::string out;
  ASSERT_EQ(testenv::Run({Tool(), "get", c.kind, std::to_string(c.item)}, &out), 0);
  EXPECT_EQ(Trimmed(out), again);
}

// The item numbered 49 takes the largest 32-bit value, 4294967295, to show that big numbers pass
// through the tool and the class without turning negative.
INSTANTIATE_TEST_SUITE_P(Kinds, SetupProfileCrossProcessTest,
                         ::testing::Values(CrossCase{"Number", "num", ENUM_DIALATTEMPTS, "7", "8"},
                                           CrossCase{"TopNumber", "num", 49, "4294967295", "4294967294"},
                                           CrossCase{"Short", "short", ESHORT_SETUPDLL, "OTHER.DLL", "THIRD.DLL"},
                                           CrossCase{"Long", "long", ELONG_COMMPORT, "/dev/ttyUSB0", "/dev/ttyS1"}),
                         [](const auto& info) { return std::string(info.param.label); });

// The programs also race to make the store on a first start.
TEST_F(SetupProfileTest, ProgramsWritingAtOnceAllSucceed) {
  std::vector<pid_t> children;
  // Programs 0 to 9 write the short items 52 to 61, and 10 and 11 the numbers 146 and 147. No two
  // share an item, so each value must be found afterwards. Nothing has made the store yet, so they
  // also compete to create it.
  const int kPrograms = 12;
  for (int i = 0; i < kPrograms; ++i) {
    std::vector<std::string> args = {Tool(), "set", "short", std::to_string(52 + (i % 10)),
                                     "number " + std::to_string(i)};
    if (i >= 10) args = {Tool(), "set", "num", std::to_string(146 + (i - 10)), std::to_string(i)};
    // These pointers point into args, so args must stay unchanged until the program has been
    // started.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns the error number itself, and 0 when it worked.
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    children.push_back(pid);
  }
  // All writers must have ended before the values are read.
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed";
  }
  CQSETUPPROFILE profile;
  char buf[80];
  // The factory defaults must be in place too, whichever program got to make the store.
  EXPECT_STREQ(profile.GETPROFILE(ESHORT_SETUPDLL, buf, sizeof buf), "KXSTDG1.DLL");
  for (int i = 0; i < 10; ++i)
    EXPECT_STREQ(profile.GETPROFILE((ESETUPSHORTSTRITEMS)(52 + i), buf, sizeof buf),
                 ("number " + std::to_string(i)).c_str());
  EXPECT_EQ(profile.GETPROFILE((ESETUPNUMITEMS)146), 10u);
  EXPECT_EQ(profile.GETPROFILE((ESETUPNUMITEMS)147), 11u);
}

// Objects of several threads share the process's connection.
TEST_F(SetupProfileTest, ThreadsReadAndWriteAtOnce) {
  constexpr int kThreads = 6;
  constexpr int kRounds = 100;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t) {
    // Each thread has items of its own (52 + t and 94 + t), so a read must give exactly what that
    // thread just wrote. Failures are counted and checked after the join, which keeps test
    // assertions out of the threads.
    threads.emplace_back([t, &failures] {
      char buf[40];
      for (int r = 0; r < kRounds; ++r) {
        // A new object is made in each round, so making and destroying objects is also done by
        // several threads at once.
        CQSETUPPROFILE profile;
        const std::string text = std::to_string(t) + ":" + std::to_string(r);
        if (profile.SETPROFILE((ESETUPSHORTSTRITEMS)(52 + t), text.c_str()) != 1) ++failures;
        if (text != profile.GETPROFILE((ESETUPSHORTSTRITEMS)(52 + t), buf, sizeof buf)) ++failures;
        if (profile.SETPROFILE((ESETUPNUMITEMS)(94 + t), (unsigned long)r) != 1) ++failures;
        if (profile.GETPROFILE((ESETUPNUMITEMS)(94 + t)) != (unsigned long)r) ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

// A child that goes on without exec makes its own connection.
TEST_F(SetupProfileTest, ForkedChildUsesItsOwnConnection) {
  CQSETUPPROFILE profile;
  ASSERT_EQ(profile.SETPROFILE(ESHORT_USERNAME, "parent"), 1);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    char buf[40];
    const bool ok = std::strcmp(profile.GETPROFILE(ESHORT_USERNAME, buf, sizeof buf), "parent") == 0 &&
                    profile.SETPROFILE(ESHORT_USERNAME, "child") == 1;
    // _exit leaves without running the test program's cleanup in the child; the exit code carries
    // the result to the parent.
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  char buf[40];
  // The parent must see what the child wrote, and its own connection must still work after the
  // child has ended.
  EXPECT_STREQ(profile.GETPROFILE(ESHORT_USERNAME, buf, sizeof buf), "child");
  ASSERT_EQ(profile.SETPROFILE(ESHORT_USERNAME, "parent again"), 1);
  EXPECT_STREQ(profile.GETPROFILE(ESHORT_USERNAME, buf, sizeof buf), "parent again");
}

// ---- Factory defaults ---------------------------------------------------------

TEST_F(SetupProfileTest, FactoryDefaultReadsApartFromTheStoredValue) {
  CQSETUPPROFILE profile;
  char buf[MAX_PATH];
  ASSERT_STREQ(profile.GETPROFILE(ESHORT_SETUPDLL, buf, sizeof buf), "KXSTDG1.DLL");
  ASSERT_EQ(profile.SETPROFILE(ESHORT_SETUPDLL, "MINE.DLL"), 1);
  EXPECT_STREQ(profile.GETPROFILE(ESHORT_SETUPDLL, buf, sizeof buf), "MINE.DLL");
  // EDEFAULT_FACTORY reads the default and passes over the stored value; storing "MINE.DLL" has
  // not changed it.
  EXPECT_STREQ(profile.GETPROFILE(ESHORT_SETUPDLL, buf, sizeof buf, EDEFAULT_FACTORY), "KXSTDG1.DLL");

  ASSERT_EQ(profile.SETPROFILE((ESETUPNUMITEMS)135, 3), 1);
  EXPECT_EQ(profile.GETPROFILE((ESETUPNUMITEMS)135), 3u);
  EXPECT_EQ(profile.GETPROFILE((ESETUPNUMITEMS)135, EDEFAULT_FACTORY), 1u);

  // This default is a path built from the folder the programs are in, so it is worked out here and
  // not written as a fixed text.
  const std::string log = testenv::BinDir() + "/kxlog";
  ASSERT_EQ(profile.SETPROFILE(ELONG_LOGPROGRAM, "/opt/elsewhere/kxlog"), 1);
  EXPECT_STREQ(profile.GETPROFILE(ELONG_LOGPROGRAM, buf, sizeof buf, EDEFAULT_FACTORY), log.c_str());
  EXPECT_STREQ(profile.GETPROFILE(ELONG_LOGPROGRAM, buf, sizeof buf), "/opt/elsewhere/kxlog");

  // An item without a factory default has none to read, whatever is stored.
  ASSERT_EQ(profile.SETPROFILE(ENUM_FWDAFTERCOUNT, 5), 1);
  EXPECT_EQ(profile.GETPROFILE(ENUM_FWDAFTERCOUNT, EDEFAULT_FACTORY), 0u);
  EXPECT_STREQ(profile.GETPROFILE(ESHORT_MODEMNAME, buf, sizeof buf, EDEFAULT_FACTORY), "");
}

TEST_F(SetupProfileTest, FirstStartMakesTheFoldersAndStoresTheDefaults) {
  // The fixture leaves the folder unmade; if it existed, the test would not show who makes it.
  ASSERT_FALSE(fs::exists(home_));
  CQSETUPPROFILE profile;
  char buf[MAX_PATH];
  EXPECT_STREQ(profile.GETPROFILE(ELONG_HOMEDIR, buf, sizeof buf), SuiteDir().c_str());
  EXPECT_TRUE(fs::is_directory(SuiteDir()));
  EXPECT_TRUE(fs::is_directory(ConfigDir()));
  EXPECT_TRUE(fs::exists(SuiteDir() + "/setup.db"));
  EXPECT_STREQ(GETPROFILESTR(0), SuiteDir().c_str());
  // It holds a password: owner only, its write-ahead log too.
  ASSERT_EQ(profile.SETPROFILE((ESETUPSHORTSTRITEMS)84, "secret"), 1);
  for (const char* f : {"/setup.db", "/setup.db-wal"}) {
    struct stat st;
    ASSERT_EQ(stat((SuiteDir() + f).c_str(), &st), 0) << f;
    // The mask drops the file type bits and leaves the permissions, which must be read and write
    // for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
  }
  // Every catalogued default is also the first stored value.
  for (const ProfileItem& item : ProfileCatalog()) {
    // Items with an empty factory text have no default to compare.
    if (!*item.factory) continue;
    // Defaults may refer to the suite or program folder, so they are expanded in the same way
    // before they are compared with what was stored.
    const std::string expected =
        ExpandProfileDefault(item.factory, SuiteDir(), testenv::BinDir());
    std::string stored;
    switch (item.kind) {
      case ProfileKind::Numeric:
        stored = std::to_string(profile.GETPROFILE((ESETUPNUMITEMS)item.number));
        break;
      case ProfileKind::Short:
        stored = profile.GETPROFILE((ESETUPSHORTSTRITEMS)item.number, buf, sizeof buf);
        break;
      case ProfileKind::Long:
        stored = profile.GETPROFILE((ESETUPLONGSTRITEMS)item.number, buf, sizeof buf);
        break;
    }
    EXPECT_EQ(stored, expected) << "item " << item.number;
  }
  EXPECT_STREQ(profile.GETPROFILE(ELONG_SCRIPTPROGRAM, buf, sizeof buf),
               (testenv::BinDir() + "/kxscript").c_str());
  EXPECT_EQ(profile.GETPROFILE(ENUM_FIRSTITEM), 1u);  // the first run is still to do
}

TEST_F(SetupProfileTest, ShowMakesTheFoldersAndTellsWhereTheyAre) {
  std::string out;
  ASSERT_EQ(testenv::Run({Tool(), "--show"}, &out), 0);
  EXPECT_TRUE(fs::is_directory(SuiteDir()));
  EXPECT_TRUE(fs::is_directory(ConfigDir()));
  EXPECT_NE(out.find(SuiteDir()), std::string::npos) << out;
  EXPECT_NE(out.find(ConfigDir()), std::string::npos) << out;
  // The output must also name the session folder, so PELQUIN_SESSION has to be set before this
  // test runs.
  EXPECT_NE(out.find(std::getenv("PELQUIN_SESSION")), std::string::npos) << out;
  CQSETUPPROFILE profile;
  char buf[40];
  EXPECT_STREQ(profile.GETPROFILE(ESHORT_IMAGEDLL, buf, sizeof buf), "KXIMG1.DLL");
}

// A store made from an older catalogue learns new items' defaults when the
// next program starts, and keeps what users stored.
TEST_F(SetupProfileTest, OlderStoreGainsNewDefaultsAndKeepsStoredValues) {
  CQSETUPPROFILE profile;
  ASSERT_EQ(profile.SETPROFILE(ESHORT_SETUPDLL, "MINE.DLL"), 1);
  // Kind 1 is short text. Item 19 (ESHORT_SETUPDLL) loses its default but keeps the user's value;
  // item 17 (ESHORT_IMAGEDLL) loses both. The changed catalogue mark makes the next program see
  // the store as made from another catalogue and fill the gaps.
  ExecSql(SuiteDir() + "/setup.db",
          "DELETE FROM defaults WHERE kind = 1 AND num = 19;"
          "DELETE FROM defaults WHERE kind = 1 AND num = 17;"
          "DELETE FROM items WHERE kind = 1 AND num = 17;"
          "UPDATE meta SET value = 'older' WHERE key = 'catalogue';");
  std::string out;
  // The tool is the next program to start. It must bring back item 17 with its default and leave
  // "MINE.DLL" in item 19.
  ASSERT_EQ(testenv::Run({Tool(), "get", "short", "17"}, &out), 0);
  EXPECT_EQ(Trimmed(out), "KXIMG1.DLL");
  out.clear();
  ASSERT_EQ(testenv::Run({Tool(), "get", "short", "19"}, &out), 0);
  EXPECT_EQ(Trimmed(out), "MINE.DLL");
  char buf[40];
  // This process started before the change and still sees the restored defaults, as they come from
  // the database.
  EXPECT_STREQ(profile.GETPROFILE(ESHORT_SETUPDLL, buf, sizeof buf, EDEFAULT_FACTORY), "KXSTDG1.DLL");
  EXPECT_STREQ(profile.GETPROFILE(ESHORT_IMAGEDLL, buf, sizeof buf), "KXIMG1.DLL");
}

// The suite folder removed while a program runs: its next use makes the
// folder and the store again, and what it writes then is kept.
TEST_F(SetupProfileTest, RemovedSuiteFolderIsMadeAgain) {
  CQSETUPPROFILE profile;
  ASSERT_EQ(profile.SETPROFILE(ESHORT_USERNAME, "Ann"), 1);
  // The store is removed while this process still has it in use.
  fs::remove_all(home_);
  char buf[40];
  // The user's name went with the old store, so it reads empty, while the factory defaults are
  // there again in the new one.
  EXPECT_STREQ(profile.GETPROFILE(ESHORT_USERNAME, buf, sizeof buf), "");
  EXPECT_STREQ(profile.GETPROFILE(ESHORT_SETUPDLL, buf, sizeof buf), "KXSTDG1.DLL");
  ASSERT_EQ(profile.SETPROFILE(ESHORT_USERNAME, "Bea"), 1);
  {
    CQSETUPPROFILE older = profile;  // objects from before share the new store
    EXPECT_STREQ(older.GETPROFILE(ESHORT_USERNAME, buf, sizeof buf), "Bea");
  }
  std::string out;
  // 86 is the number of ESHORT_USERNAME. A separate program finds "Bea", so the write went to the
  // file now at the path.
  ASSERT_EQ(testenv::Run({Tool(), "get", "short", "86"}, &out), 0);
  EXPECT_EQ(Trimmed(out), "Bea");
}

// ---- Missing items and values -------------------------------------------------

TEST_F(SetupProfileTest, MissingItemsReadZeroOrEmpty) {
  CQSETUPPROFILE profile;
  char buf[20];
  // The buffer and the numbers start with other contents, so the checks below show that a missing
  // item writes an empty text or a zero and does not leave them as they were.
  std::memset(buf, 'x', sizeof buf);
  unsigned short us = 9;
  int i = 9;
  unsigned long ul = 9;
  EXPECT_EQ(profile.GETPROFILE(ENUM_FWDAFTERCOUNT), 0u);
  EXPECT_EQ(profile.GETPROFILE((ESETUPNUMITEMS)9999, &us), 0u);
  EXPECT_EQ(profile.GETPROFILE((ESETUPNUMITEMS)9999, &i), 0u);
  EXPECT_EQ(profile.GETPROFILE((ESETUPNUMITEMS)9999, &ul), 0u);
  EXPECT_EQ(us, 0);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(ul, 0u);
  EXPECT_EQ(profile.GETPROFILE((ESETUPNUMITEMS)-1), 0u);
  EXPECT_STREQ(profile.GETPROFILE(ESHORT_USERNAME, buf, sizeof buf), "");
  EXPECT_EQ(buf[0], '\0');
  // With no buffer the answer for a missing item is an empty text, never null.
  EXPECT_STREQ(profile.GETPROFILE((ESETUPSHORTSTRITEMS)9999, nullptr, 0), "");
  EXPECT_STREQ(profile.GETPROFILE(ELONG_HOSTSCRIPT, nullptr, 0), "");
  EXPECT_STREQ(profile.GETPROFILE((ESETUPLONGSTRITEMS)-5, buf, sizeof buf), "");
  // A negative item number is refused on writing, while 9999, unknown to the catalogue, is stored
  // and read back.
  EXPECT_EQ(profile.SETPROFILE((ESETUPLONGSTRITEMS)-5, "x"), 0);
  // Items outside the catalogue are still stored.
  EXPECT_EQ(profile.SETPROFILE((ESETUPNUMITEMS)9999, 42), 1);
  EXPECT_EQ(profile.GETPROFILE((ESETUPNUMITEMS)9999), 42u);
}

struct NumberCase {
  // What is written is kept as its low 32 bits (read). The unsigned short overload gets the low 16
  // of those (low), and the int overload gets the same 32 bits as a signed number (asInt).
  unsigned long written;
  unsigned long read;
  unsigned short low;
  int asInt;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << "written " << c.written; }

class SetupProfileNumberTest : public SetupProfileTest, public ::testing::WithParamInterface<NumberCase> {};

// Numbers keep their 32-bit meaning whatever the width of long.
TEST_P(SetupProfileNumberTest, NumbersAreThirtyTwoBits) {
  const NumberCase& c = GetParam();
  CQSETUPPROFILE profile;
  ASSERT_EQ(profile.SETPROFILE(ENUM_OCRLANGUAGE, c.written), 1);
  unsigned short us = 0;
  int i = 0;
  unsigned long ul = 0;
  // Whichever type the value is delivered in, the return value stays the full 32-bit number; only
  // the variable is narrowed.
  EXPECT_EQ(profile.GETPROFILE(ENUM_OCRLANGUAGE), c.read);
  EXPECT_EQ(profile.GETPROFILE(ENUM_OCRLANGUAGE, &us), c.read);
  EXPECT_EQ(profile.GETPROFILE(ENUM_OCRLANGUAGE, &i), c.read);
  EXPECT_EQ(profile.GETPROFILE(ENUM_OCRLANGUAGE, &ul), c.read);
  EXPECT_EQ(us, c.low);
  EXPECT_EQ(i, c.asInt);
  EXPECT_EQ(ul, c.read);
}

// 0x12345678 shows the cut to 16 bits, 0x5678. 0x100000005 needs 33 bits and keeps the low 32,
// which is 5. -1 is stored as 0xFFFFFFFF and comes back as -1 through the int.
INSTANTIATE_TEST_SUITE_P(Values, SetupProfileNumberTest,
                         ::testing::Values(NumberCase{0, 0, 0, 0}, NumberCase{45000, 45000, 45000, 45000},
                                           NumberCase{0x12345678ul, 0x12345678ul, 0x5678, 0x12345678},
                                           NumberCase{(unsigned long)(long)-1, 0xFFFFFFFFul, 0xFFFF, -1},
                                           NumberCase{0x100000005ul, 5, 5, 5}),
                         [](const auto& info) { return "Value" + std::to_string(info.param.written); });

TEST_F(SetupProfileTest, SignedWriteReadsBackAsItsThirtyTwoBitValue) {
  CQSETUPPROFILE profile;
  int v = 0;
  ASSERT_EQ(profile.SETPROFILE(ENUM_ANSWERRINGS, -2), 1);
  EXPECT_EQ(profile.GETPROFILE(ENUM_ANSWERRINGS, &v), 0xFFFFFFFEul);
  EXPECT_EQ(v, -2);
  // An unsigned short must not be widened with a sign: 65535 stays 65535 and does not become
  // 4294967295.
  ASSERT_EQ(profile.SETPROFILE(ENUM_ANSWERRINGS, (unsigned short)65535), 1);
  EXPECT_EQ(profile.GETPROFILE(ENUM_ANSWERRINGS), 65535u);
}

// Values some other writer left in the database that are no 32-bit number
// or no text read as unset, never as garbage.
TEST_F(SetupProfileTest, BadStoredValuesReadAsUnset) {
  {
    // One read makes the database and its tables, which the SQL below needs.
    CQSETUPPROFILE profile;
    profile.GETPROFILE(ENUM_DIALATTEMPTS);
  }
  // The first column is the kind: 0 number, 1 short text, 2 long text. 'three' and 2.5 are no
  // whole numbers and 8589934592 is 2 to the power of 33, so all three read as 0. The NULL reads
  // as empty, the bytes end at their zero byte and give "AB", and the integer 1234 in a text item
  // reads as "1234".
  ExecSql(SuiteDir() + "/setup.db",
          "INSERT OR REPLACE INTO items VALUES(0, 12, 'three');"
          "INSERT OR REPLACE INTO items VALUES(0, 13, 8589934592);"
          "INSERT OR REPLACE INTO items VALUES(0, 14, 2.5);"
          "INSERT OR REPLACE INTO items VALUES(1, 86, NULL);"
          "INSERT OR REPLACE INTO items VALUES(1, 87, x'41420043');"
          "INSERT OR REPLACE INTO items VALUES(2, 45, 1234);");
  CQSETUPPROFILE profile;
  char buf[20];
  EXPECT_EQ(profile.GETPROFILE(ENUM_DIALATTEMPTS), 0u);
  EXPECT_EQ(profile.GETPROFILE(ENUM_RETRYINTERVAL), 0u);
  EXPECT_EQ(profile.GETPROFILE((ESETUPNUMITEMS)14), 0u);
  EXPECT_STREQ(profile.GETPROFILE(ESHORT_USERNAME, buf, sizeof buf), "");
  EXPECT_STREQ(profile.GETPROFILE((ESETUPSHORTSTRITEMS)87, buf, sizeof buf), "AB");
  EXPECT_STREQ(profile.GETPROFILE((ESETUPLONGSTRITEMS)45, buf, sizeof buf), "1234");
}

// ---- Text buffers -------------------------------------------------------------

struct TruncCase {
  // The size counts the ending zero, so size 10 leaves room for nine characters, "Harbour F". Size
  // 19 loses the last of the 19 letters and size 20 is the first that holds them all.
  unsigned short size;
  const char* expected;
};

void PrintTo(const TruncCase& c, std::ostream* os) { *os << "size " << c.size; }

class SetupProfileTruncationTest : public SetupProfileTest, public ::testing::WithParamInterface<TruncCase> {};

TEST_P(SetupProfileTruncationTest, TextIsCutToTheBufferAndEnded) {
  const TruncCase& c = GetParam();
  CQSETUPPROFILE profile;
  ASSERT_EQ(profile.SETPROFILE(ESHORT_USERCOMPANY, "Harbour Freight Ltd"), 1);  // 19 characters
  char buf[64];
  // The marks show how far the call writes: each byte from c.size on must still be '#'.
  std::memset(buf, '#', sizeof buf);
  const char* r = profile.GETPROFILE(ESHORT_USERCOMPANY, buf, c.size);
  EXPECT_EQ(r, buf);
  EXPECT_STREQ(buf, c.expected);
  for (size_t k = c.size; k < sizeof buf; ++k) ASSERT_EQ(buf[k], '#') << "written past the buffer at " << k;
}

INSTANTIATE_TEST_SUITE_P(Sizes, SetupProfileTruncationTest,
                         ::testing::Values(TruncCase{1, ""}, TruncCase{2, "H"}, TruncCase{10, "Harbour F"},
                                           TruncCase{19, "Harbour Freight Lt"},
                                           TruncCase{20, "Harbour Freight Ltd"},
                                           TruncCase{64, "Harbour Freight Ltd"}),
                         [](const auto& info) { return "Size" + std::to_string(info.param.size); });

TEST_F(SetupProfileTest, ZeroSizeBufferIsLeftAlone) {
  CQSETUPPROFILE profile;
  ASSERT_EQ(profile.SETPROFILE(ESHORT_USERCITY, "Leeds"), 1);
  char buf[4] = {'#', '#', '#', '#'};
  // With size 0 there is no room even for the ending zero, so the buffer is not touched and the
  // text is returned from elsewhere.
  EXPECT_STREQ(profile.GETPROFILE(ESHORT_USERCITY, buf, 0), "Leeds");
  EXPECT_EQ(buf[0], '#');
}

TEST_F(SetupProfileTest, NullBufferTextStaysValidUntilTheNextCall) {
  CQSETUPPROFILE profile;
  ASSERT_EQ(profile.SETPROFILE(ESHORT_MODEMNAME, "Line modem 1"), 1);
  const std::string longPath(250, 'p');
  ASSERT_EQ(profile.SETPROFILE(ELONG_LOCATIONPATH, longPath.c_str()), 1);
  // Without a buffer the text belongs to the profile object and lasts until that object's next
  // call, so name must not be used after the last line of this test.
  const char* name = profile.GETPROFILE(ESHORT_MODEMNAME, nullptr, 0);
  EXPECT_STREQ(name, "Line modem 1");
  // Another object's calls do not disturb it.
  CQSETUPPROFILE other;
  other.SETPROFILE(ESHORT_MODEMNAME, "changed");
  EXPECT_STREQ(name, "Line modem 1");
  // The long path comes back whole, so the object's own storage does not cut it at 250 characters.
  EXPECT_EQ(profile.GETPROFILE(ELONG_LOCATIONPATH, nullptr, 0), longPath);
}

// ---- Failed writes ------------------------------------------------------------

// The database refuses every change, as a read-only or damaged store would
// (a trigger does it, since file modes do not stop root).
TEST_F(SetupProfileTest, FailedWriteAnswersZeroAndKeepsTheOldValue) {
  CQSETUPPROFILE profile;
  ASSERT_EQ(profile.SETPROFILE(ENUM_DIALATTEMPTS, 3), 1);
  ASSERT_EQ(profile.SETPROFILE(ESHORT_USERNAME, "Ann"), 1);
  ASSERT_EQ(profile.SETPROFILE(ELONG_FWDNUMBER, "555"), 1);
  // Both insert and update are refused, so the write fails whichever of the two the store uses.
  ExecSql(SuiteDir() + "/setup.db",
          "CREATE TRIGGER refuse_insert BEFORE INSERT ON items BEGIN SELECT RAISE(ABORT, 'read-only'); END;"
          "CREATE TRIGGER refuse_update BEFORE UPDATE ON items BEGIN SELECT RAISE(ABORT, 'read-only'); END;");
  char buf[40];
  EXPECT_EQ(profile.SETPROFILE(ENUM_DIALATTEMPTS, 9), 0);
  // Item 300 has not been stored before, so this tries a new row, while the other writes go to
  // items that already have one.
  EXPECT_EQ(profile.SETPROFILE((ESETUPNUMITEMS)300, 9), 0);
  EXPECT_EQ(profile.SETPROFILE(ESHORT_USERNAME, "Bob"), 0);
  EXPECT_EQ(profile.SETPROFILE(ELONG_FWDNUMBER, "666"), 0);
  EXPECT_EQ(profile.GETPROFILE(ENUM_DIALATTEMPTS), 3u);
  EXPECT_STREQ(profile.GETPROFILE(ESHORT_USERNAME, buf, sizeof buf), "Ann");
  EXPECT_STREQ(profile.GETPROFILE(ELONG_FWDNUMBER, buf, sizeof buf), "555");
  // The tool answers 1 when the store refuses the write; 2 is kept for bad arguments.
  EXPECT_EQ(testenv::Run({Tool(), "set", "num", "12", "9"}), 1);
}

TEST_F(SetupProfileTest, DamagedDatabaseFailsWritesAndReadsTheFactorySettings) {
  fs::create_directories(SuiteDir());
  // The file has to be there before the first profile call, so that the store meets it in place of
  // a database it made itself.
  testenv::WriteFile(SuiteDir() + "/setup.db", std::string(4096, 'Z'));
  CQSETUPPROFILE profile;
  char buf[40] = "old";
  EXPECT_EQ(profile.SETPROFILE(ENUM_DIALATTEMPTS, 9), 0);
  EXPECT_EQ(profile.SETPROFILE(ESHORT_USERNAME, "Bob"), 0);
  // With no readable database, a plain read gives the same as a factory read.
  EXPECT_EQ(profile.GETPROFILE(ENUM_DIALATTEMPTS), profile.GETPROFILE(ENUM_DIALATTEMPTS, EDEFAULT_FACTORY));
  // The old buffer text must be replaced by an empty one, as this item has no factory default.
  EXPECT_STREQ(profile.GETPROFILE(ESHORT_USERNAME, buf, sizeof buf), "");
  EXPECT_EQ(testenv::Run({Tool(), "set", "short", "86", "Bob"}), 1);
  // Told in words, and the file is kept as it was.
  ASSERT_NE(PqSetupProfileProblem(), nullptr);
  // The message names the file, so that a user can tell which one is damaged.
  EXPECT_NE(std::string(PqSetupProfileProblem()).find(SuiteDir() + "/setup.db"), std::string::npos);
  EXPECT_EQ(testenv::ReadFile(SuiteDir() + "/setup.db"), std::string(4096, 'Z'));
}

TEST_F(SetupProfileTest, AFolderInPlaceOfTheDatabaseGivesTheFactorySettings) {
  // This makes a folder named setup.db, which cannot be opened as a database.
  fs::create_directories(SuiteDir() + "/setup.db");
  CQSETUPPROFILE profile;
  char buf[300] = "";
  EXPECT_EQ(profile.SETPROFILE(ENUM_DIALATTEMPTS, 9), 0);
  // One text goes to buf and the other stays in the object, so the two reads do not overwrite each
  // other.
  EXPECT_STREQ(profile.GETPROFILE(ELONG_HOMEDIR, buf, sizeof buf),
               profile.GETPROFILE(ELONG_HOMEDIR, nullptr, 0, EDEFAULT_FACTORY));
  EXPECT_NE(PqSetupProfileProblem(), nullptr);
  EXPECT_TRUE(fs::is_directory(SuiteDir() + "/setup.db"));
}

// ---- The tool -----------------------------------------------------------------

TEST_F(SetupProfileTest, ToolRefusesBadArguments) {
  // The rows cover missing words, an unknown kind or command, an extra argument, and numbers that
  // are no number, negative or too large: 4294967296 is one more than 32 bits can hold.
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"get"},
      {"get", "num"},
      {"get", "word", "1"},
      {"get", "num", "x"},
      {"get", "num", "-1"},
      {"get", "num", "12", "extra"},
      {"set", "num", "12"},
      {"set", "num", "12", "three"},
      {"set", "num", "12", "4294967296"},
      {"put", "num", "12", "1"},
  };
  for (const auto& args : bad) {
    std::vector<std::string> argv = {Tool()};
    argv.insert(argv.end(), args.begin(), args.end());
    // Each of these must end with 2, the answer for bad arguments, before anything is stored.
    EXPECT_EQ(testenv::Run(argv), 2) << ::testing::PrintToString(args);
  }
  CQSETUPPROFILE profile;
  // 12 is the number of ENUM_DIALATTEMPTS. It still has its factory value, so none of the refused
  // calls changed it.
  EXPECT_EQ(profile.GETPROFILE(ENUM_DIALATTEMPTS), profile.GETPROFILE(ENUM_DIALATTEMPTS, EDEFAULT_FACTORY));
}
