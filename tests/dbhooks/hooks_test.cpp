/*
 * Checks the error, index and pack hooks of a CODE4 record, the kit errors that pass through the
 * error hook, and the export table of the built shared library. Each fixture test starts from a
 * freshly initialised record and a cleared g_seen. An error then travels from E4HOOK or DbKitError
 * into Recorder, which leaves what it got in g_seen for the checks. The last test loads the
 * library with dlopen and calls its E4HOOK through the exported pointer, so there the record and
 * g_seen are reset by hand.
 */
#include "cbase1.h"

#include <gtest/gtest.h>

#include "testenv.h"
#include "windows.h"

#include <dlfcn.h>

#include <cstring>
#include <map>
#include <string>

namespace {

// Global because the callback gets just a code and three texts, with no pointer to a test object.
// Calls add up until a fresh Seen is assigned.
struct Seen {
  int calls = 0;
  int code = 0;
  std::string t1, t2, t3;
} g_seen;

// Null texts become "(null)", as a std::string can't be built from a null pointer. The odd result
// 1234 shows that an answer came from here and is not a default 0.
int Recorder(int code, const char* t1, const char* t2, const char* t3) {
  ++g_seen.calls;
  g_seen.code = code;
  g_seen.t1 = t1 ? t1 : "(null)";
  g_seen.t2 = t2 ? t2 : "(null)";
  g_seen.t3 = t3 ? t3 : "(null)";
  return 1234;
}
int Other(int, const char*, const char*, const char*) { return 0; }
void IndexA() {}
void PackA(int32_t, int32_t, int32_t) {}

class Hooks : public ::testing::Test {
 protected:
  void SetUp() override {
    DbKitInit(&code);
    g_seen = Seen();
  }
  CODE4 code;
};

TEST_F(Hooks, InitialisingClearsTheWholeRecord) {
  // SetUp has already cleared the record, so it is filled with 0x5A first; otherwise a DbKitInit
  // that skipped a field would still pass.
  std::memset(&code, 0x5A, sizeof code);
  DbKitInit(&code);
  EXPECT_EQ(code.errorHook, nullptr);
  EXPECT_EQ(code.lastErrorCode, 0);
  EXPECT_EQ(code.indexHook, nullptr);
  EXPECT_EQ(code.packHook, nullptr);
  EXPECT_EQ(code.indexUserValue, 0);
  EXPECT_EQ(code.packUserValue, 0);
  EXPECT_EQ(code.errorCode, 0);
}

TEST_F(Hooks, E4HookWithoutRecordDoesNothing) {
  SETERRORHOOK(&code, Recorder);
  EXPECT_EQ(E4HOOK(nullptr, 50, "a", "b", "c"), 0);
  EXPECT_EQ(g_seen.calls, 0);
  EXPECT_EQ(KXVQERROR(&code), 0);
}

TEST_F(Hooks, E4HookKeepsTheCodeAndAnswersTheCallback) {
  EXPECT_EQ(E4HOOK(&code, 30, "x", nullptr, nullptr), 0) << "no callback yet";
  EXPECT_EQ(KXVQERROR(&code), 30);

  SETERRORHOOK(&code, Recorder);
  EXPECT_EQ(E4HOOK(&code, 40, "one", "two", "three"), 1234);
  EXPECT_EQ(KXVQERROR(&code), 40);
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_EQ(g_seen.code, 40);
  EXPECT_EQ(g_seen.t1, "one");
  EXPECT_EQ(g_seen.t2, "two");
  EXPECT_EQ(g_seen.t3, "three");
}

TEST_F(Hooks, SettersAnswerThePreviousCallback) {
  EXPECT_EQ(SETERRORHOOK(&code, Recorder), nullptr);
  EXPECT_EQ(SETERRORHOOK(&code, Other), &Recorder);
  EXPECT_EQ(code.errorHook, &Other);

  EXPECT_EQ(SETINDEXHOOK(&code, IndexA, 17), nullptr);
  EXPECT_EQ(code.indexUserValue, 17);
  // Removing a callback with null still stores the new user value.
  EXPECT_EQ(SETINDEXHOOK(&code, nullptr, 18), &IndexA);
  EXPECT_EQ(code.indexUserValue, 18);

  EXPECT_EQ(SETPACKHOOK(&code, PackA, -5), nullptr);
  EXPECT_EQ(code.packUserValue, -5);
  EXPECT_EQ(SETPACKHOOK(&code, nullptr, 0), &PackA);

  EXPECT_EQ(SETERRORHOOK(nullptr, Recorder), nullptr);
  EXPECT_EQ(KXVQERROR(nullptr), 0);
}

TEST_F(Hooks, KitErrorsGoThroughTheHook) {
  SETERRORHOOK(&code, Recorder);
  EXPECT_EQ(DbKitError(&code, DBKIT_ERR_READ, "cannot read", "/some/table", "disk"), DBKIT_ERR_READ);
  EXPECT_EQ(code.errorCode, DBKIT_ERR_READ);
  EXPECT_EQ(KXVQERROR(&code), DBKIT_ERR_READ);
  EXPECT_EQ(g_seen.t1, "cannot read");
  EXPECT_EQ(g_seen.t2, "/some/table");

  // A real failure of the kit: a table in a folder that does not exist.
  static const dbkit::TableLayout layout = {"t", 8, {{"k", dbkit::ColumnType::Integer}}, {}, 1};
  // The DbKitError call above has already counted once; a fresh Seen makes a count of 1 mean this
  // failure alone.
  g_seen = Seen();
  auto t = dbkit::Table::Open(&code, testenv::Root() + "/missing/t.db", layout, dbkit::OpenMode::ReadWrite);
  EXPECT_FALSE(t);
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_EQ(g_seen.code, DBKIT_ERR_OPEN);
  EXPECT_EQ(KXVQERROR(&code), DBKIT_ERR_OPEN);
}

TEST(HooksDeathTest, SevereErrorEndsTheProgramWithItsText) {
  EXPECT_EXIT(DbKitSevereError(90, "out of table memory"), ::testing::ExitedWithCode(3), "out of table memory");
}

TEST(SharedLibrary, ExportsTheHooksByOrdinal) {
  const std::string lib = testenv::BinDir() + "/libcbase1.so";
  void* handle = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  auto* table = static_cast<const PELQUIN_EXPORT_ENTRY*>(dlsym(handle, "PelquinExportTable"));
  ASSERT_NE(table, nullptr);
  std::map<std::string, int> found;
  for (const PELQUIN_EXPORT_ENTRY* e = table; e->name; ++e) {
    EXPECT_NE(e->proc, nullptr) << e->name;
    found[e->name] = e->ordinal;
  }
  const std::map<std::string, int> expected = {
      {"SETERRORHOOK", 29}, {"KXVQERROR", 11}, {"SETINDEXHOOK", 36}, {"SETPACKHOOK", 240}, {"E4HOOK", 372}};
  // Comparing whole maps also catches an export too many, not just a missing or renumbered one.
  EXPECT_EQ(found, expected);

  // The library's own E4HOOK works on a record it is handed.
  using E4 = int (*)(CODE4*, int, const char*, const char*, const char*);
  E4 e4 = nullptr;
  for (const PELQUIN_EXPORT_ENTRY* e = table; e->name; ++e)
    if (std::string(e->name) == "E4HOOK") e4 = reinterpret_cast<E4>(e->proc);
  ASSERT_NE(e4, nullptr);
  CODE4 code;
  DbKitInit(&code);
  code.errorHook = Recorder;
  g_seen = Seen();
  EXPECT_EQ(e4(&code, 12, "a", "b", "c"), 1234);
  EXPECT_EQ(code.lastErrorCode, 12);
  EXPECT_EQ(e4(nullptr, 12, "a", "b", "c"), 0);
  // table and e4 point into the library, so they must not be used after this.
  dlclose(handle);
}

}  // namespace
