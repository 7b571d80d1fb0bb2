// Attachment lists: entries by index and list type, storing back, the zip
// name, the note, damaged files and a writer killed mid-write; unique list
// names and copying files.
#include "kxcmmn1.h"
#include "kxstp1.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "testenv.h"

// Tests attachment lists kept in a file, the fixed-layout records they hold, and the making and
// copying of such files. CQPQA is given a path, and several objects on one path see each other's
// changes, so many checks read back through a fresh object. Failed or interrupted writes are
// judged by comparing the file's bytes with a copy taken before. The fixture tests each work on a
// list file in their own folder, which does not exist until the first successful change.
extern char** environ;

namespace {

namespace fs = std::filesystem;

class AttachTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder carries the running test's name, and only the path of the list is set here, so a
    // test starts with no list file.
    dir = testenv::MakeTempDir(std::string("pqa-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    file = dir + "/LIST.PQA";
  }
  std::string dir, file;
};

ATTACHMENTFRAME Entry(const char* name, int type) {
  ATTACHMENTFRAME e;
  // Clearing first gives the fields not set here a known value, which matters where whole records
  // are compared.
  e.Clear();
  e.SetName(name);
  e.SetType(type);
  return e;
}

TEST(AttachmentFrame, FieldsSitAtTheirOffsets) {
  ATTACHMENTFRAME e;
  e.Clear();
  e.SetName("/a/b.txt");
  e.SetType(9);
  e.SetInZip(1);
  e.SetShortName("12345678.PQX");
  e.SetSize(0x01020304);
  // Nine bytes are compared so that the zero ending the eight-character name is checked too.
  EXPECT_EQ(0, std::memcmp(e.bytes, "/a/b.txt", 9));
  EXPECT_EQ(9, e.bytes[260]);
  EXPECT_EQ(0, e.bytes[261]);
  EXPECT_EQ(1, e.bytes[262]);
  EXPECT_EQ(0, std::memcmp(e.bytes + 264, "12345678.PQX", 13));
  // The size is stored lowest byte first: 0x01020304 puts 04 at 278 and 01 at 281.
  EXPECT_EQ(0x04, e.bytes[278]);
  EXPECT_EQ(0x01, e.bytes[281]);
  // Texts that do not fit are refused, not cut into another name.
  EXPECT_FALSE(e.SetShortName("TOOLONGNAME12.PQX"));
  EXPECT_EQ("12345678.PQX", e.ShortName());
  // The name has the 260 bytes before the type field, and its ending zero takes one, so 259
  // characters fit and 260 do not.
  EXPECT_FALSE(e.SetName(std::string(260, 'x').c_str()));
  EXPECT_TRUE(e.SetName(std::string(259, 'x').c_str()));
}

TEST_F(AttachTest, AddAndGetByIndexAndListType) {
  CQPQA list(file.c_str());
  ATTACHMENTFRAME e;
  EXPECT_EQ(0, list.GETATTACHMENT(0, &e, 0));  // no file yet: an empty list
  testenv::WriteFile(dir + "/a.txt", "12345");
  ASSERT_EQ(1, list.ADDATTACHMENT(1, (dir + "/a.txt").c_str(), 0, 1));
  ASSERT_EQ(1, list.ADDATTACHMENT(2, "/x/fax.pqx", 4, 0));
  // The assignment to e is there because the address of a temporary cannot be taken. Index 0
  // counts within the entry's own type, so the type 8 entry added next does not replace this type
  // 9 one.
  ASSERT_EQ(1, list.ADDATTACHMENT(0, &(e = Entry("/db/COVER0.PQX", 9))));
  ASSERT_EQ(1, list.ADDATTACHMENT(0, &(e = Entry("/db/HEAD.PQX", 8))));
  ASSERT_EQ(1, list.ADDATTACHMENT(3, "/x/c.doc", 0, 0));

  // An index counts only the entries its list type selects. List 0 takes in the entries of types 0
  // and 4 but not 8 and 9, so index 2 is c.doc although it was added fifth.
  const struct {
    int index, listType;
    const char* name;  // null: none
  } cases[] = {
      {1, 0, "/x/fax.pqx"}, {2, 0, "/x/c.doc"}, {3, 0, nullptr},
      {0, 9, "/db/COVER0.PQX"}, {1, 9, nullptr}, {0, 8, "/db/HEAD.PQX"}, {0, 4, "/x/fax.pqx"},
      {1, 4, nullptr}, {-1, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.index) + " of list " + std::to_string(c.listType));
    ATTACHMENTFRAME got;
    got.Clear();
    const int rc = CQPQA(file.c_str()).GETATTACHMENT(c.index, &got, c.listType);
    if (!c.name) {
      EXPECT_EQ(0, rc);
    } else {
      EXPECT_NE(0, rc);
      EXPECT_EQ(c.name, got.Name());
    }
  }
  ASSERT_NE(0, list.GETATTACHMENT(0, &e, 0));
  EXPECT_EQ(dir + "/a.txt", e.Name());
  EXPECT_EQ(5u, e.Size());  // flag 1: the size on disk
  EXPECT_EQ(3, list.GETCOUNT(0));
  EXPECT_EQ(1, list.GETCOUNT(9));
}

TEST_F(AttachTest, AddWithACountReplacesOrAppends) {
  CQPQA list(file.c_str());
  ASSERT_EQ(1, list.ADDATTACHMENT(1, "/f/one", 4, 1));   // a missing file: size 0, still listed
  // This form numbers entries from 1, so 2 is the second entry, while GETATTACHMENT below starts
  // at 0.
  ASSERT_EQ(1, list.ADDATTACHMENT(2, "/f/two", 4, 1));
  ASSERT_EQ(1, list.ADDATTACHMENT(2, "/f/TWO", 4, 1));   // the same number replaces
  ASSERT_EQ(1, list.ADDATTACHMENT(9, "/f/three", 4, 1)); // past the end appends
  ATTACHMENTFRAME e;
  std::vector<std::string> names;
  for (int i = 0; list.GETATTACHMENT(i, &e, 0); ++i) names.push_back(e.Name());
  EXPECT_EQ((std::vector<std::string>{"/f/one", "/f/TWO", "/f/three"}), names);
  // A name too long for its field and an empty one are both refused, and the count after them
  // shows that nothing was added.
  EXPECT_EQ(0, list.ADDATTACHMENT(1, std::string(300, 'p').c_str(), 0, 0));
  EXPECT_EQ(0, list.ADDATTACHMENT(1, "", 0, 0));
  EXPECT_EQ(3, list.GETCOUNT(0));
}

TEST_F(AttachTest, StoreBackKeepsOrderAndFields) {
  CQPQA list(file.c_str());
  // 99 lies past the end each time, so the three names are appended in order.
  for (const char* n : {"/d/a", "/d/b", "/d/c"}) ASSERT_EQ(1, list.ADDATTACHMENT(99, n, 0, 0));
  ATTACHMENTFRAME e;
  ASSERT_NE(0, list.GETATTACHMENT(1, &e, 0));
  e.SetInZip(1);
  e.SetShortName("B.PQX");
  // Given a whole record, the index starts at 0 as in GETATTACHMENT, so 1 puts the record back
  // where it was read and leaves /d/c in place.
  ASSERT_EQ(1, list.ADDATTACHMENT(1, &e));
  ATTACHMENTFRAME back;
  ASSERT_NE(0, list.GETATTACHMENT(1, &back, 0));
  EXPECT_EQ(0, std::memcmp(e.bytes, back.bytes, sizeof e.bytes));
  ASSERT_NE(0, list.GETATTACHMENT(2, &back, 0));
  EXPECT_EQ("/d/c", back.Name());
  EXPECT_EQ(0, back.InZip());
}

TEST_F(AttachTest, ZipNameAndNote) {
  CQPQA list(file.c_str());
  EXPECT_STREQ("", list.GETZIP());
  EXPECT_EQ(dir + "/LIST.ZIP", std::string(list.MAKEZIPFILENAME()));
  ASSERT_EQ(1, list.SETZIP((dir + "/LIST.ZIP").c_str()));
  ASSERT_EQ(1, list.ADDATTACHMENT(1, "/d/a", 0, 0));
  // A fresh object reads the zip name from the file, which shows that adding an entry kept it.
  EXPECT_EQ(dir + "/LIST.ZIP", std::string(CQPQA(file.c_str()).GETZIP()));

  char line[256];
  EXPECT_EQ(0, list.HASNOTE());
  EXPECT_EQ(0, list.GETNOTE(0, line));
  ASSERT_EQ(1, list.SETNOTE("Dear Sir,\r\n\r\nplease call.\n"));
  EXPECT_NE(0, list.HASNOTE());
  // Both CR LF and a bare LF end a line, an empty line counts as one, and the final line end does
  // not start a fourth.
  const char* expect[] = {"Dear Sir,", "", "please call."};
  int n = 0;
  while (list.GETNOTE(n, line)) {
    // Stops the test before a surplus line could index past the three expected texts.
    ASSERT_LT(n, 3);
    EXPECT_STREQ(expect[n], line);
    ++n;
  }
  EXPECT_EQ(3, n);
  char small[5];
  ASSERT_NE(0, list.GETNOTE(2, small, sizeof small));  // cut to the buffer
  EXPECT_STREQ("plea", small);
  ATTACHMENTFRAME e;
  EXPECT_NE(0, list.GETATTACHMENT(0, &e, 0));  // entries survive note changes
}

// A list file damaged in different ways is refused and never written over.
TEST_F(AttachTest, DamagedFilesAreRefused) {
  CQPQA good(file.c_str());
  ASSERT_EQ(1, good.ADDATTACHMENT(1, "/d/a", 0, 0));
  ASSERT_EQ(1, good.SETNOTE("note"));
  const std::string bytes = testenv::ReadFile(file);

  const struct {
    const char* what;
    std::string contents;
  } cases[] = {
      {"cut short", bytes.substr(0, bytes.size() - 3)},
      {"header only", bytes.substr(0, 100)},
      {"one byte changed", [&] { std::string s = bytes; s[300] ^= 0x20; return s; }()},
      {"count too large", [&] { std::string s = bytes; s[6] = char(0xFF); s[7] = char(0xFF); return s; }()},
      {"bytes added", bytes + "junk"},
      {"not a list", std::string("hello world, this is not a list at all") + std::string(400, 'z')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testenv::WriteFile(file, c.contents);
    CQPQA list(file.c_str());
    ATTACHMENTFRAME e;
    char line[64];
    EXPECT_EQ(0, list.GETATTACHMENT(0, &e, 0));
    // A damaged list reports -1, which sets it apart from an empty or missing one with 0 entries.
    EXPECT_EQ(-1, list.GETCOUNT(0));
    EXPECT_EQ(0, list.HASNOTE());
    EXPECT_EQ(0, list.GETNOTE(0, line));
    EXPECT_STREQ("", list.GETZIP());
    EXPECT_EQ(0, list.ADDATTACHMENT(2, "/d/b", 0, 0));
    EXPECT_EQ(0, list.SETNOTE("x"));
    EXPECT_EQ(0, list.SETZIP("z"));
    // The three refused changes above must leave even a damaged file byte for byte as it was.
    EXPECT_EQ(c.contents, testenv::ReadFile(file));
  }
  testenv::WriteFile(file, bytes);  // the original bytes read again
  ATTACHMENTFRAME e;
  EXPECT_NE(0, CQPQA(file.c_str()).GETATTACHMENT(0, &e, 0));
}

TEST_F(AttachTest, WriterKilledMidWriteLeavesTheOldList) {
  CQPQA list(file.c_str());
  ASSERT_EQ(1, list.ADDATTACHMENT(1, "/d/old", 0, 0));
  ASSERT_EQ(1, list.SETNOTE("old note"));
  const std::string before = testenv::ReadFile(file);
  // Keeps the old list well below the 4000 handed to the writer, so a list of that size could be
  // written whole and only a larger one is stopped.
  ASSERT_LT(before.size(), 2000u);

  // The writer is killed by the system part way through its write.
  const std::string writer = testenv::BinDir() + "/kxcmmn1_pqa_writer";
  std::string limit = "4000";
  // posix_spawn wants writable char pointers and a null at the end. The strings must outlive the
  // call, hence the named variables.
  char* argv[] = {const_cast<char*>(writer.c_str()), const_cast<char*>(file.c_str()), limit.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(0, posix_spawn(&pid, writer.c_str(), nullptr, nullptr, argv, environ));
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
  // SIGXFSZ is raised when a write passes the file size limit, so this rules out a writer that
  // died of something else.
  EXPECT_EQ(SIGXFSZ, WTERMSIG(status));

  // The list is the old one, whole, and still takes changes.
  EXPECT_EQ(before, testenv::ReadFile(file));
  ATTACHMENTFRAME e;
  ASSERT_NE(0, list.GETATTACHMENT(0, &e, 0));
  EXPECT_EQ("/d/old", e.Name());
  EXPECT_EQ(1, list.GETCOUNT(0));
  char line[64];
  ASSERT_NE(0, list.GETNOTE(0, line, sizeof line));
  EXPECT_STREQ("old note", line);
  EXPECT_EQ(1, list.ADDATTACHMENT(2, "/d/after", 0, 0));
  EXPECT_EQ(2, list.GETCOUNT(0));
}

TEST_F(AttachTest, LeftoverTemporaryFileDoesNotHurt) {
  CQPQA list(file.c_str());
  ASSERT_EQ(1, list.ADDATTACHMENT(1, "/d/a", 0, 0));
  // What a writer killed before its rename leaves behind.
  testenv::WriteFile(file + ".AbC123", "half a list");
  ATTACHMENTFRAME e;
  ASSERT_NE(0, list.GETATTACHMENT(0, &e, 0));
  EXPECT_EQ(1, list.ADDATTACHMENT(2, "/d/b", 0, 0));
  EXPECT_EQ(2, list.GETCOUNT(0));
}

TEST(MakePqaFileName, DistinctEmptyFilesInTheDatabaseFolder) {
  CQSETUPPROFILE profile;
  char home[MAX_PATH] = "", db[MAX_PATH] = "";
  profile.GETPROFILE(static_cast<ESETUPLONGSTRITEMS>(0), home, sizeof home);
  profile.GETPROFILE(static_cast<ESETUPLONGSTRITEMS>(2), db, sizeof db);
  const std::string folder = JOINPATH(home, db);
  // A set drops repeats, so 200 names at the end mean that no two calls gave the same one.
  std::set<std::string> names;
  for (int i = 0; i < 200; ++i) {
    char out[256];
    ASSERT_NE(nullptr, MAKEPQAFILENAME(out));
    EXPECT_EQ(folder, fs::path(out).parent_path().string());
    EXPECT_TRUE(fs::exists(out));
    EXPECT_EQ(0u, fs::file_size(out));
    names.insert(out);
    ATTACHMENTFRAME e;
    EXPECT_EQ(0, CQPQA(out).GETATTACHMENT(0, &e, 0));  // a fresh name is an empty list
    EXPECT_EQ(0, CQPQA(out).GETCOUNT(0));
  }
  EXPECT_EQ(200u, names.size());
  char tiny[8];
  // A buffer too small for the path gives null and an empty string, not a shortened name.
  EXPECT_EQ(nullptr, MAKEPQAFILENAME(tiny, sizeof tiny));
  EXPECT_STREQ("", tiny);
}

TEST(CopyFile, CopiesWholeAndReplacesOnlyWhenAsked) {
  const std::string dir = testenv::MakeTempDir("copy");
  // The differing tail after 100000 equal bytes shows up a copy that stops early.
  const std::string from = testenv::WriteFile(dir + "/from.PQA", std::string(100000, 'a') + "end");
  const std::string to = dir + "/to.PQA";
  EXPECT_TRUE(_KXCOPYFILE(from.c_str(), to.c_str(), nullptr, 0, 0, 1));
  EXPECT_EQ(testenv::ReadFile(from), testenv::ReadFile(to));
  testenv::WriteFile(to, "old");
  // The last argument decides about an existing target: 0 refuses and leaves it alone, 1 replaces
  // it.
  EXPECT_FALSE(_KXCOPYFILE(from.c_str(), to.c_str(), nullptr, 0, 0, 0));
  EXPECT_EQ("old", testenv::ReadFile(to));
  EXPECT_FALSE(_KXCOPYFILE((dir + "/missing").c_str(), to.c_str(), nullptr, 0, 0, 1));
  EXPECT_EQ("old", testenv::ReadFile(to));
  EXPECT_FALSE(_KXCOPYFILE(from.c_str(), (dir + "/no/such/folder/x").c_str(), nullptr, 0, 0, 1));
  EXPECT_FALSE(_KXCOPYFILE(dir.c_str(), to.c_str(), nullptr, 0, 0, 1));  // a folder is no file
  const std::string fresh = dir + "/fresh.PQA";
  EXPECT_TRUE(_KXCOPYFILE(from.c_str(), fresh.c_str(), nullptr, 0, 0, 0));  // a free name needs no replace
  EXPECT_EQ(testenv::ReadFile(from), testenv::ReadFile(fresh));
  // No temporary file is left beside the target.
  int files = 0;
  for (const auto& f : fs::directory_iterator(dir)) files += f.is_regular_file() ? 1 : 0;
  // The three are the source, to.PQA and fresh.PQA; the failed copies must not have added a
  // fourth.
  EXPECT_EQ(3, files);
}

}  // namespace
