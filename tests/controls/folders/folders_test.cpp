// The folder store: sections named from titles, links from the parent, the
// keys written and read back (checked with crudini), and the default folders.
#include "folderbase.h"

#include "kxstp1.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Runs the crudini tool, so the file is checked by a parser other than the folder store's own. A
// nonzero exit becomes "<missing>", while a key that is present but empty gives "".
std::string Crudini(const std::string& file, const std::string& section, const std::string& key) {
  std::string out;
  if (testenv::Run({"crudini", "--get", file, section, key}, &out) != 0) return "<missing>";
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

class Folders : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP leaves SetUp at once and the test body does not run, so nothing uses the still
    // empty path.
    if (!testenv::HaveTool("crudini")) GTEST_SKIP() << "crudini is not installed";
    CQSETUPPROFILE profile;
    profile.SETPROFILE((ESETUPLONGSTRITEMS)7, "FOLDERS.INI");
    // The profile entry has to be set before the path is asked for, because GetPath depends on it;
    // ATooLongFolderPathIsRefused shows the same dependence.
    CFolderBase probe;
    file = probe.GetPath();
    std::filesystem::remove(file);
  }
  std::string Key(const std::string& section, const std::string& key) { return Crudini(file, section, key); }
  // Gives a folder with a title only. Its section name is settled later, by AddChild or by an
  // explicit SetName.
  CFolderBase Titled(const char* title) {
    CFolderBase f;
    f.SetTitle(title);
    return f;
  }
  std::string file;
};

TEST_F(Folders, SectionNamesComeFromTheTitle) {
  // The cases share one file and depend on their order. "Customers" is cut to eight characters,
  // "Customer"; once that is taken, five characters and a three-digit number follow, "Custo000"
  // and then "Custo001". Brackets are dropped, since they would break a section header.
  const struct {
    const char* title;
    const char* section;
  } cases[] = {{"Customers", "Customer"}, {"Customers", "Custo000"}, {"Customers", "Custo001"},
               {"[Odd]Name]", "OddName"}};
  for (const auto& c : cases) {
    CFolderBase f = Titled(c.title);
    ASSERT_EQ(f.AddChild(FOLDER_ROOTSECTION), FOLDER_OK) << c.title;
    EXPECT_STREQ(f.GetName(), c.section);
    EXPECT_EQ(f.Write(), 0);
    EXPECT_EQ(Key(c.section, "type"), "0");
  }
  EXPECT_EQ(Key("Folders", "Child0"), "Customer");
  // Links are numbered from 0 in the order of adding, so the third case is Child2.
  EXPECT_EQ(Key("Folders", "Child2"), "Custo001");
}

TEST_F(Folders, ASectionWithOnlyATitleIsTakenToo) {
  CFolderBase other = Titled("Customer");
  // SetName gives the section name directly, without AddChild, so no link in [Folders] points to
  // this section.
  other.SetName("Customer");
  other.Write();  // a title, no type
  CFolderBase f = Titled("Customers");
  ASSERT_EQ(f.AddChild(FOLDER_ROOTSECTION), FOLDER_OK);
  // "Customer" counts as taken although no parent links to it: the search for a name must look at
  // the sections, not just at the links.
  EXPECT_STREQ(f.GetName(), "Custo000");
}

TEST_F(Folders, AFullParentTakesNoChildAndLeavesNoSection) {
  for (int i = 0; i < FOLDER_CHILDREN; ++i) {
    // The titles F0, F1 and so on differ, so each folder gets a link of its own until all
    // FOLDER_CHILDREN places are used.
    CFolderBase f = Titled(("F" + std::to_string(i)).c_str());
    ASSERT_EQ(f.AddChild(FOLDER_ROOTSECTION), FOLDER_OK);
  }
  CFolderBase extra = Titled("Extra");
  EXPECT_EQ(extra.AddChild(FOLDER_ROOTSECTION), FOLDER_TOOMANY);
  // A refused AddChild must not have written the new section, or the file would keep a folder that
  // no parent reaches.
  EXPECT_EQ(Key("Extra", "type"), "<missing>");
}

// A damaged link gives a folder with no section name of its own: a child
// of it cannot be linked, and says so instead of leaving a section behind.
TEST_F(Folders, AChildOfAFolderWithNoNameIsRefused) {
  testenv::WriteFile(file, "[Folders]\nChild0=\x01\n");
  CFolderBase root;
  root.SetName(FOLDER_ROOTSECTION);
  char name[FOLDER_CHILDNAMESIZE];
  // The link's value is a single control character. GetChild still accepts it as a link, but once
  // SetName has taken it nothing is left of the name.
  ASSERT_EQ(root.GetChild(0, name), FOLDER_OK);
  CFolderBase damaged;
  damaged.SetName(name);
  EXPECT_STREQ(damaged.GetName(), "");
  CFolderBase child = Titled("Letters");
  EXPECT_EQ(child.AddChild(damaged.GetName()), FOLDER_INVALID);
  EXPECT_EQ(Key("Letters", "type"), "<missing>");
}

TEST_F(Folders, KeysAreWrittenAndReadBack) {
  CFolderBase f = Titled("Mine");
  ASSERT_EQ(f.AddChild(FOLDER_ROOTSECTION), FOLDER_OK);
  f.canMove = 1;
  std::strcpy(f.columns[0].name, "Date");
  f.columns[0].width = 77;
  f.moveAfter = 1;
  f.moveNumber = 5;
  std::strcpy(f.moveFolder, "My Faxes");
  // The copy rule is switched off but keeps its number and folder; the read-back below checks that
  // the folder name survives that.
  f.copyAfter = 0;
  f.copyNumber = 2;
  std::strcpy(f.copyFolder, "Old Sent Faxes");
  f.deleteAfter = 1;
  f.deleteDays = 30;
  f.sortOn = 3;
  ASSERT_EQ(f.Write(), 0);
  EXPECT_EQ(Key("Mine", "canMove"), "yes");
  EXPECT_EQ(Key("Mine", "permanent"), "no");
  // A column is one value, its name followed by its width; a column without a name is written as
  // an empty value, as field1 shows.
  EXPECT_EQ(Key("Mine", "field0"), "Date 77");
  EXPECT_EQ(Key("Mine", "field1"), "");
  // The flag and the number come first and the folder last, so a folder name with spaces can be
  // read back whole.
  EXPECT_EQ(Key("Mine", "moveAfter"), "yes 5 My Faxes");
  EXPECT_EQ(Key("Mine", "deleteAfter"), "yes 30");
  EXPECT_EQ(Key("Mine", "fieldMap"), "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20");
  CFolderBase back;
  back.SetName("Mine");
  ASSERT_EQ(back.Read(1), 0);
  EXPECT_STREQ(back.GetTitle(), "Mine");
  EXPECT_EQ(back.canMove, 1);
  EXPECT_STREQ(back.columns[0].name, "Date");
  EXPECT_EQ(back.columns[0].width, 77);
  EXPECT_EQ(back.columns[1].name[0], 0);
  EXPECT_STREQ(back.moveFolder, "My Faxes");
  EXPECT_STREQ(back.copyFolder, "Old Sent Faxes");
  EXPECT_EQ(back.moveNumber, 5);
  EXPECT_EQ(back.deleteAfter, 1);
  EXPECT_EQ(back.deleteDays, 30);
  EXPECT_EQ(back.sortOn, 3);

  // A value the file cannot hold (a line break) is left out; the others
  // are still written.
  f.SetTitle("Two\nLines");
  f.sortOn = 4;
  // Write returns 0 even though the title was left out, so its result does not tell a caller that
  // a value was skipped. The old title stays in the file.
  ASSERT_EQ(f.Write(), 0);
  EXPECT_EQ(Key("Mine", "title"), "Mine");
  EXPECT_EQ(Key("Mine", "sortOn"), "4");
}

TEST_F(Folders, ReadDefaultsAndTheStoredMap) {
  CFolderBase fresh;
  EXPECT_EQ(fresh.rowButtonWidth, 50);
  EXPECT_EQ(fresh.height, 20);
  testenv::WriteFile(file, "[Plain]\ntitle=Plain\n[Mapped]\nfieldMap=3 2 1\n");
  CFolderBase plain;
  plain.SetName("Plain");
  plain.Read(1);
  // Read does not leave a missing key at the constructor's value: the width goes from 50 to Read's
  // own default of 20.
  EXPECT_EQ(plain.rowButtonWidth, 20);
  EXPECT_EQ(plain.type, 3);
  EXPECT_EQ(plain.fieldMap[5], 5);
  CFolderBase mapped;
  mapped.SetName("Mapped");
  mapped.Read(1);
  EXPECT_STREQ(mapped.GetTitle(), "untitled");
  // The stored "3 2 1" fills entries 0 to 2 and the rest become 0, so entry 5 is 0 here but 5 in
  // the plain folder, whose section has no map.
  EXPECT_EQ(mapped.fieldMap[0], 3);
  EXPECT_EQ(mapped.fieldMap[2], 1);
  EXPECT_EQ(mapped.fieldMap[5], 0) << "a stored map replaces the identity whole";
}

TEST_F(Folders, ChildrenAreFoundRemovedAndCopiedBounded) {
  std::string longName(60, 'x');
  testenv::WriteFile(file, "[Folders]\nChild0=InBox\nChild1=\nChild2=" + longName + "\n[InBox]\npermanent=yes\n");
  CFolderBase root;
  root.SetName("Folders");
  // The eight extra bytes and the '#' filling make a write past the promised size visible without
  // damaging the stack.
  char child[FOLDER_CHILDNAMESIZE + 8];
  std::memset(child, '#', sizeof child);
  // The index counts the links that hold a name, not the key numbers: index 1 skips the empty
  // Child1 and gives Child2, cut from 60 to 40 characters. Index 2 is then past the end.
  EXPECT_EQ(root.GetChild(1, child), FOLDER_OK);
  EXPECT_EQ(std::strlen(child), size_t(FOLDER_CHILDNAMESIZE - 1));
  EXPECT_EQ(child[FOLDER_CHILDNAMESIZE], '#') << "no byte past the 41-byte buffer";
  EXPECT_EQ(root.GetChild(2, child), FOLDER_INVALID);
  const std::vector<std::string> all = root.GetChildren();
  EXPECT_EQ(all, (std::vector<std::string>{"InBox", std::string(FOLDER_CHILDNAMESIZE - 1, 'x')}))
      << "the empty link is skipped, each name cut as GetChild cuts it";

  CFolderBase inbox;
  // The lower-case name must match the link "InBox", as names are compared without regard to case.
  inbox.SetName("inbox");
  EXPECT_EQ(inbox.HasChild("Folders"), 1);
  // Loads permanent=yes into the folder before the removal is tried; the refusal must leave the
  // link in place.
  inbox.Read(1);
  EXPECT_EQ(inbox.RemoveChild("Folders"), FOLDER_PERMANENT);
  EXPECT_EQ(Key("Folders", "Child0"), "InBox");
  CFolderBase gone;
  gone.SetName(longName.c_str());
  // The link holds 60 characters and the folder's name only 44, so the two no longer match and
  // nothing is removed.
  EXPECT_EQ(gone.RemoveChild("Folders"), FOLDER_INVALID) << "the section name is cut to 44 characters";
  gone.SetName(longName.substr(0, 44).c_str());
  EXPECT_EQ(gone.RemoveChild("Nowhere"), FOLDER_INVALID);
}

TEST_F(Folders, CompactFieldsMovesColumnsToTheFront) {
  CFolderBase f;
  std::strcpy(f.columns[2].name, "Date");
  std::strcpy(f.columns[5].name, "Time");
  // The columns at 2 and 5 move to 0 and 1 in their old order, the result is the number of named
  // columns, and the places they left are emptied.
  EXPECT_EQ(f.CompactFields(), 2);
  EXPECT_STREQ(f.columns[0].name, "Date");
  EXPECT_STREQ(f.columns[1].name, "Time");
  EXPECT_EQ(f.columns[2].name[0], 0);
}

TEST_F(Folders, ATooLongFolderPathIsRefused) {
  CQSETUPPROFILE profile;
  char home[260] = {};
  profile.GETPROFILE((ESETUPLONGSTRITEMS)0, home, sizeof home);
  // With a file name of 250 characters the whole path becomes too long, and GetPath answers with
  // an empty string.
  profile.SETPROFILE((ESETUPLONGSTRITEMS)7, std::string(250, 'F').c_str());
  CFolderBase f;
  EXPECT_EQ(f.GetPath()[0], 0);
  f.SetTitle("Nowhere");
  // Without a path, Write and AddChild still report success, so callers go on as if the folder had
  // been stored.
  EXPECT_EQ(f.Write(), 0);
  EXPECT_EQ(f.AddChild("Folders"), FOLDER_OK);
  // Restores the file name for later code. The checks above are EXPECTs, which do not leave the
  // function, so this line is reached even when one fails.
  profile.SETPROFILE((ESETUPLONGSTRITEMS)7, "FOLDERS.INI");
}

TEST_F(Folders, DefaultFoldersAreAddedInTheirOrder) {
  EnsureDefaultFolders();
  const char* names[] = {"InBox", "OutBox", "Sent", "Host", "Data", "Archive", "Find"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Key("Folders", "Child" + std::to_string(i)), names[i]);
  const auto made = MakeDefaultFolders();
  ASSERT_EQ(made.size(), 7u);
  for (int i = 0; i < 7; ++i) EXPECT_STREQ(made[size_t(i)]->GetName(), names[i]);
  // With all seven there, a second call leaves the file as it is.
  const std::string text = testenv::ReadFile(file);
  EnsureDefaultFolders();
  EXPECT_EQ(testenv::ReadFile(file), text);
  EXPECT_EQ(Key("InBox", "field6"), "Result 0");
  EXPECT_EQ(Key("Archive", "sortOn"), "3");
  EXPECT_EQ(Key("Find", "canCopyTo"), "yes");
  EXPECT_EQ(Key("OutBox", "type"), "2");
}

TEST_F(Folders, PresentDefaultsKeepTheirSettings) {
  testenv::WriteFile(file, "[Folders]\nChild0=inbox\n[inbox]\ntype=1\ntitle=InBox\nsortOn=4\n");
  EnsureDefaultFolders();
  EXPECT_EQ(Key("Folders", "Child0"), "inbox");
  EXPECT_EQ(Key("Folders", "Child1"), "OutBox");
  EXPECT_EQ(Key("inbox", "sortOn"), "4");
  // The seven defaults fill Child0 to Child6. An eighth link would mean that "inbox" was not
  // recognised as InBox and was added twice.
  EXPECT_EQ(Key("Folders", "Child7"), "<missing>");
  // A deleted Archive comes back with its defaults.
  testenv::WriteFile(file, "[Folders]\nChild0=InBox\n");
  EnsureDefaultFolders();
  EXPECT_EQ(Key("Archive", "canCompress"), "no");
  EXPECT_EQ(Key("Archive", "compressed"), "yes");
}

// Counts the rewrites of one file of a folder: each atomic rewrite moves a
// new file onto its name.  The temporary's move away is watched too, so two
// rewrites never show as one merged event.
class RewriteCounter {
 public:
  explicit RewriteCounter(const std::string& file) : name_(std::filesystem::path(file).filename().string()) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The folder is watched, not the file: a rewrite puts a new file under the name, and a watch
    // on the old file would not see the next one.
    if (fd_ >= 0) inotify_add_watch(fd_, std::filesystem::path(file).parent_path().c_str(), IN_MOVED_FROM | IN_MOVED_TO);
  }
  ~RewriteCounter() {
    if (fd_ >= 0) close(fd_);
  }
  // A copy would share the descriptor and close it a second time.
  RewriteCounter(const RewriteCounter&) = delete;
  RewriteCounter& operator=(const RewriteCounter&) = delete;
  bool ok() const { return fd_ >= 0; }
  // Reads what has queued up and returns the running total, not the number since the last call.
  // The descriptor is non-blocking, so read fails on an empty queue and ends the loop instead of
  // waiting.
  int Count() {
    alignas(inotify_event) char buf[8192];
    for (ssize_t n; (n = read(fd_, buf, sizeof buf)) > 0;)
      for (char* p = buf; p < buf + n;) {
        auto* e = reinterpret_cast<inotify_event*>(p);
        if ((e->mask & IN_MOVED_TO) && e->len && name_ == e->name) ++count_;
        // Events vary in size: len covers the name with its zero padding, so the step has to add
        // it to reach the next event.
        p += sizeof(inotify_event) + e->len;
      }
    return count_;
  }

 private:
  std::string name_;
  int fd_ = -1;
  int count_ = 0;
};

// What the default folders gave when each key was written on its own.
void DefaultFoldersKeyByKey() {
  CFolderBase probe;
  for (auto& d : MakeDefaultFolders()) {
    probe.SetName(d->GetName());
    // The link is tested first and Write runs only after a successful AddChild, so a folder
    // already present keeps its section untouched.
    if (!probe.HasChild(FOLDER_ROOTSECTION) && d->AddChild(FOLDER_ROOTSECTION) == FOLDER_OK) d->Write();
  }
}

TEST_F(Folders, DefaultFoldersAreWrittenOneRewriteEachWithTheSameFile) {
  const struct {
    const char* what;
    const char* before;  // nullptr: no file
    // Both the folders added and the rewrites expected. "all present" has links but no sections
    // and still expects 0, so the links alone decide.
    int added;
  } cases[] = {
      {"no file", nullptr, 7},
      {"an empty file", "", 7},
      {"InBox present", "[Folders]\nChild0=inbox\n[inbox]\ntype=1\ntitle=InBox\nsortOn=4\n", 6},
      {"others' sections and a gap", "; mine\n[Folders]\nChild1=Customer\n\n[Customer]\ntype=3\ntitle=Customers\n", 7},
      {"CR/LF lines", "[Folders]\r\nChild0=Archive\r\n[Archive]\r\ntype=3\r\n", 6},
      {"all present", "[Folders]\nChild0=InBox\nChild1=OutBox\nChild2=Sent\nChild3=Host\nChild4=Data\n"
                      "Child5=Archive\nChild6=Find\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(file);
    if (c.before) testenv::WriteFile(file, c.before);
    DefaultFoldersKeyByKey();
    const std::string keyByKey = testenv::ReadFile(file);
    std::filesystem::remove(file);
    if (c.before) testenv::WriteFile(file, c.before);
    // Made after the starting file is in place, so that moves from the preparation are not
    // counted.
    RewriteCounter counter(file);
    ASSERT_TRUE(counter.ok());
    EnsureDefaultFolders();
    EXPECT_EQ(testenv::ReadFile(file), keyByKey);
    EXPECT_EQ(counter.Count(), c.added) << "one rewrite per folder added";
  }
}

}  // namespace
