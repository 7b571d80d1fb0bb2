// The registration database: keys, values, enumeration and deletion.
#include <gtest/gtest.h>

#include <cstring>

#include "test_util.h"

namespace {

// Each case starts from an empty database.
class Registry : public ::testing::Test {
 protected:
  // The database is the file reg.dat in the config folder, so removing it empties the database.
  // The result is ignored because the file may not exist yet.
  void SetUp() override { unlink((std::string(PelquinConfigDir()) + "/reg.dat").c_str()); }
};

// Returns the value, or the error code in angle brackets, so that a failed comparison shows what
// went wrong. The buffer starts as "unchanged" to expose a call that reports success without
// writing anything. The optional rc receives the code itself.
std::string Query(HKEY key, const char* sub, LONG* rc = nullptr) {
  char buf[128] = "unchanged";
  LONG cb = sizeof buf;
  LONG r = RegQueryValue(key, sub, buf, &cb);
  if (rc) *rc = r;
  return r == ERROR_SUCCESS ? std::string(buf) : "<" + std::to_string(r) + ">";
}

TEST_F(Registry, CreateSetQueryIgnoringCase) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "PqFax.Document\\shell\\open\\command", &k), ERROR_SUCCESS);
  // A null subkey means the key k itself. The length is passed as 0 and the whole text is still
  // stored, so it is measured from the text and not taken from the argument.
  ASSERT_EQ(RegSetValue(k, nullptr, REG_SZ, "kxmain \"%1\"", 0), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "PqFax.Document", REG_SZ, "Fax Document", 0), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, ".fax", REG_SZ, "PqFax.Document", 0), ERROR_SUCCESS);

  EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "pqfax.document\\SHELL\\Open\\Command"), "kxmain \"%1\"");
  EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "PQFAX.DOCUMENT"), "Fax Document");
  // One RegCreateKey call made each key along the path. A key without a value reads as an empty
  // text and not as an error.
  EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "PqFax.Document\\shell"), "");  // made on the way, no value
  HKEY shell = nullptr;
  ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "PQFAX.document\\shell", &shell), ERROR_SUCCESS);
  // The path is taken relative to the opened key, not to the root.
  EXPECT_EQ(Query(shell, "open\\command"), "kxmain \"%1\"");
  RegCloseKey(shell);
  // A value is replaced, not added.
  ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, ".FAX", REG_SZ, "Other", 0), ERROR_SUCCESS);
  EXPECT_EQ(Query(HKEY_CLASSES_ROOT, ".fax"), "Other");
}

TEST_F(Registry, ErrorsAreWindowsCodes) {
  HKEY k = nullptr;
  EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "NoSuchKey", &k), ERROR_BADKEY);
  LONG rc;
  Query(HKEY_CLASSES_ROOT, "NoSuchKey", &rc);
  EXPECT_EQ(rc, ERROR_BADKEY);
  EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "a", 3 /* not text */, "x", 1), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "a", REG_SZ, nullptr, 0), ERROR_INVALID_PARAMETER);
  // No call gave out this handle, so it is refused like any key that does not exist.
  EXPECT_EQ(RegCloseKey((HKEY)(uintptr_t)0x7777), ERROR_BADKEY);
  EXPECT_EQ(RegSetValue((HKEY)(uintptr_t)0x7777, "a", REG_SZ, "x", 1), ERROR_BADKEY);
  EXPECT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "a", nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "NoSuchKey"), ERROR_BADKEY);
  // An empty name would mean the root itself, and that cannot be deleted.
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, ""), ERROR_ACCESS_DENIED);
  // A closed handle is no longer a key.
  ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "Closed", &k), ERROR_SUCCESS);
  RegCloseKey(k);
  EXPECT_EQ(RegSetValue(k, nullptr, REG_SZ, "x", 1), ERROR_BADKEY);
}

TEST_F(Registry, QueryCutsToTheBufferAndReportsTheSize) {
  ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Long", REG_SZ, "abcdefghij", 0), ERROR_SUCCESS);
  LONG cb = 0;
  // Without a buffer the call just reports the size needed, 10 letters and the zero. A caller can
  // ask first and then allocate.
  ASSERT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, "Long", nullptr, &cb), ERROR_SUCCESS);
  EXPECT_EQ(cb, 11);
  char buf[8];
  memset(buf, 'z', sizeof buf);
  cb = 5;
  ASSERT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, "Long", buf, &cb), ERROR_SUCCESS);
  EXPECT_STREQ(buf, "abcd");
  // With room for 5 bytes the value is cut to four letters and the zero, and cb becomes the number
  // of bytes written. The call still succeeds, so the result code does not show the cut.
  EXPECT_EQ(cb, 5);
  EXPECT_EQ(buf[5], 'z');
}

TEST_F(Registry, EnumeratesSubkeysInOrder) {
  // The names are neither sorted nor in one case, so the expected b, A, c proves the order of
  // creation. "Enum\A\deep" must not appear, because it is a child of A and not of Enum.
  for (const char* k : {"Enum\\b", "Enum\\A", "Enum\\A\\deep", "Enum\\c"}) {
    HKEY h;
    ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, k, &h), ERROR_SUCCESS);
    RegCloseKey(h);
  }
  HKEY e;
  ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "enum", &e), ERROR_SUCCESS);
  std::vector<std::string> names;
  char buf[32];
  DWORD i = 0;
  while (RegEnumKey(e, i, buf, sizeof buf) == ERROR_SUCCESS) names.push_back(buf), ++i;
  EXPECT_EQ(names, (std::vector<std::string>{"b", "A", "c"}));
  // Three children have the indexes 0 to 2. Index 3 gives the error that ends a loop like the one
  // above.
  EXPECT_EQ(RegEnumKey(e, 3, buf, sizeof buf), ERROR_BADKEY);
  // The root lists its own children.
  ASSERT_EQ(RegEnumKey(HKEY_CLASSES_ROOT, 0, buf, sizeof buf), ERROR_SUCCESS);
  EXPECT_STREQ(buf, "Enum");
  RegCloseKey(e);
}

TEST_F(Registry, DeleteTakesSubkeysAndOthersSeeIt) {
  HKEY h;
  ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "Gone\\sub\\deeper", &h), ERROR_SUCCESS);
  RegCloseKey(h);
  ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Gone\\sub", REG_SZ, "v", 0), ERROR_SUCCESS);
  // This name begins with "Gone" but is a different key. Deletion has to compare whole names
  // between backslashes, or this key would go too.
  ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Gonebut", REG_SZ, "stays", 0), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "GONE"), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "Gone", &h), ERROR_BADKEY);
  EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "Gone\\sub\\deeper", &h), ERROR_BADKEY);
  EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "Gonebut"), "stays");
  // The file is read directly, to show that the subkeys have left the stored database and are not
  // merely hidden from lookups.
  std::string db = testenv::ReadFile(std::string(PelquinConfigDir()) + "/reg.dat");
  EXPECT_EQ(db.find("Gone\\"), std::string::npos) << db;
}

TEST_F(Registry, NamesAndValuesWithSeparatorsRoundTrip) {
  // The value holds characters that a text file could use for its own structure: "=", line breaks,
  // "#" and "%". If "%41" were stored unescaped in a format with percent codes, it would come back
  // as "A". The keys hold similar characters but no backslash, since that separates keys.
  const char* value = "a=b\nc%41\\d\r\n#x";
  for (const char* key : {"odd=name%", "#hash", "x#y=z\n"}) {
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, key, REG_SZ, value, 0), ERROR_SUCCESS) << key;
    EXPECT_EQ(Query(HKEY_CLASSES_ROOT, key), value) << key;
  }
  std::vector<std::string> names;
  char buf[32];
  for (DWORD i = 0; RegEnumKey(HKEY_CLASSES_ROOT, i, buf, sizeof buf) == ERROR_SUCCESS; ++i) names.push_back(buf);
  // Enumeration has to give back the exact names as well, in the order in which they were made.
  EXPECT_EQ(names, (std::vector<std::string>{"odd=name%", "#hash", "x#y=z\n"}));
}

}  // namespace
