// Find: which records meet the criteria (a table, the period in a zone with
// daylight saving), the run that copies them into "Find" and clears it, and
// the dialog with its settings file.
#include "logfixture.h"

#include "find.h"
#include "foldertree.h"
#include "kxcmmn1.h"
#include "kxstp1.h"
#include "modalstep.h"
#include "resource.h"
#include "spin.h"
#include "testenv.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace logtest;
namespace fs = std::filesystem;

namespace {

// The zone for the duration of a test.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    if (const char* old = std::getenv("TZ")) saved = old, had = true;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneScope() {
    if (had) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::string saved;
  bool had = false;
};

void Stamp(LOGRECORDFRAME& r, int y, int m, int d, int h, int mi) {
  FORMATDATEFORLOGRECORD(&r, m - 1, d, y - 1900);
  FORMATTIMEFORLOGRECORD(&r, h, mi, 0);
}

void Today(LOGRECORDFRAME& r) {
  std::time_t now = std::time(nullptr);
  FORMATDATEFORLOGRECORD(&r, long(now));
  FORMATTIMEFORLOGRECORD(&r, long(now));
}

struct MatchCase {
  const char* what;
  std::function<void(LOGRECORDFRAME&)> record;
  std::function<void(FindCriteria&)> criteria;
  bool found;
};

TEST(FindMatching, EachCriterionAsGiven) {
  ZoneScope zone("Europe/Berlin");
  auto text = [](char* field, size_t size, const char* v) { std::snprintf(field, size, "%s", v); };
  const MatchCase cases[] = {
      {"nothing given", {}, {}, true},
      {"keywords substring, same case", [](auto& r) { r.SetKeyWords("urgent telefax"); },
       [&](auto& c) { text(c.keywords, sizeof c.keywords, "fax"); }, true},
      {"keywords in other case", [](auto& r) { r.SetKeyWords("FAX"); },
       [&](auto& c) { text(c.keywords, sizeof c.keywords, "fax"); }, false},
      {"subject substring", [](auto& r) { r.SetSubject("Invoice 42"); },
       [&](auto& c) { text(c.subject, sizeof c.subject, "voice 4"); }, true},
      {"owner substring", [](auto& r) { r.SetOwner("maria"); }, [&](auto& c) { text(c.owner, sizeof c.owner, "Maria"); }, false},
      {"name equal ignoring case", [](auto& r) { r.SetName("Smith"); }, [&](auto& c) { text(c.name, sizeof c.name, "SMITH"); }, true},
      {"name is not a substring test", [](auto& r) { r.SetName("Smithson"); },
       [&](auto& c) { text(c.name, sizeof c.name, "Smith"); }, false},
      {"number equal", [](auto& r) { r.SetNumber("555-1234"); }, [&](auto& c) { text(c.number, sizeof c.number, "555-1234"); }, true},
      {"company equal ignoring case", [](auto& r) { r.SetCompany("Acme"); },
       [&](auto& c) { text(c.company, sizeof c.company, "acme"); }, true},
      {"folder ignoring case", {}, [&](auto& c) { text(c.folder, sizeof c.folder, "inbox"); }, true},
      {"other folder", {}, [&](auto& c) { text(c.folder, sizeof c.folder, "Sent"); }, false},
      {"status read", [](auto& r) { r.SetFlags(LOGFLAG_READ | LOGFLAG_RECEIVED); }, [](auto& c) { c.status = 5; }, true},
      {"status printed missing", [](auto& r) { r.SetFlags(LOGFLAG_READ); }, [](auto& c) { c.status = 8; }, false},
      {"status sending", [](auto& r) { r.SetFlags(LOGFLAG_INPROGRESS); }, [](auto& c) { c.status = 1; }, true},
      {"type outside the list tests nothing", [](auto& r) { r.SetType(LOGTYPE_INSCAN); }, [](auto& c) { c.type = -1; }, true},
      {"end before start", {}, [](auto& c) { c.start = {2, 1, 2026}; c.end = {1, 1, 2026}; }, false},
      // Daylight saving begins on 29 March 2026 at 02:00 and ends on 25 October at 03:00.
      {"just after midnight on the day the clocks go forward", [](auto& r) { Stamp(r, 2026, 3, 29, 0, 30); },
       [](auto& c) { c.start = {29, 3, 2026}; c.end = {29, 3, 2026}; }, true},
      {"the same record, period ending the day before", [](auto& r) { Stamp(r, 2026, 3, 29, 0, 30); },
       [](auto& c) { c.end = {28, 3, 2026}; }, false},
      {"the night after the 23-hour day", [](auto& r) { Stamp(r, 2026, 3, 30, 0, 30); },
       [](auto& c) { c.end = {29, 3, 2026}; }, false},
      {"late on the 25-hour day", [](auto& r) { Stamp(r, 2026, 10, 25, 23, 30); },
       [](auto& c) { c.start = {25, 10, 2026}; c.end = {25, 10, 2026}; }, true},
      {"a record without a date is before any period", [](auto& r) { FORMATDATEFORLOGRECORD(&r, 0, 0, 0); }, {}, false},
  };
  for (const MatchCase& m : cases) {
    LOGRECORDFRAME r;
    r.Clear();
    r.SetFolder("InBox");
    Stamp(r, 2026, 6, 1, 12, 0);
    if (m.record) m.record(r);
    FindCriteria c;
    c.start = {1, 1, 1980};
    c.end = {31, 12, 2030};
    if (m.criteria) m.criteria(c);
    EXPECT_EQ(FindMatches(r, "InBox", c), m.found) << m.what;
  }
}

struct TypeCase {
  short selection;
  std::vector<uint16_t> types;
};

TEST(FindMatching, TypeSelectionsTakeTheirRecordTypes) {
  const TypeCase cases[] = {{1, {2, 3}}, {2, {7, 8}}, {3, {5, 6, 11, 12}}, {4, {9, 10}}, {5, {11, 12}}, {6, {13}}};
  for (const TypeCase& t : cases)
    for (uint16_t type = 0; type <= 14; ++type) {
      LOGRECORDFRAME r;
      r.Clear();
      Stamp(r, 2026, 6, 1, 12, 0);
      r.SetType(type);
      FindCriteria c;
      c.type = t.selection;
      const bool wanted = std::find(t.types.begin(), t.types.end(), type) != t.types.end();
      EXPECT_EQ(FindMatches(r, "InBox", c), wanted) << "selection " << t.selection << " type " << type;
    }
}

class Find : public LogApp {
 protected:
  CFolderTreeList* List() {
    auto* pane = dynamic_cast<CFoldView*>(Frame()->GetFolderPane());
    return pane ? pane->GetTree() : nullptr;
  }
  static std::vector<LOGRECORDFRAME> InFolder(const char* folder) {
    std::vector<LOGRECORDFRAME> out;
    LOGDBF table(LogPath().c_str(), 3);
    if (table.OPEN() != 1) return out;
    long n = table.GETCOUNT(folder, LOGINDEX_DATETIME, 0, (DATATYPES)0);
    for (long k = 0; k < n; ++k) {
      LOGRECORDFRAME r;
      r.Clear();
      r.SetFolder(folder);
      if (table.GETRECORDFROMOFFSET(&r, k, 1, LOGINDEX_DATETIME) == 1) out.push_back(r);
    }
    table.CLOSE();
    return out;
  }
  static std::string MakeFile(const char* content) {
    char name[256];
    EXPECT_TRUE(MAKEPQAFILENAME(name, sizeof name));
    std::ofstream(name) << content;
    return name;
  }
  static std::string Contents(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static FindCriteria Keywords(const char* k, short clear) {
    FindCriteria c;
    ClearFindCriteria(&c);
    std::snprintf(c.keywords, sizeof c.keywords, "%s", k);
    c.clear = clear;
    return c;
  }
  std::string CfgKey(const char* key) {
    std::string out;
    if (testenv::Run({"crudini", "--get", FindConfigPath(), "Find", key}, &out) != 0) return "<missing>";
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
};

TEST_F(Find, CopiesMatchesIntoFindAndClearsThemAgain) {
  const std::string list = MakeFile("list of A"), fax = MakeFile("fax of A");
  int32_t a = AddRecord("InBox", [&](LOGRECORDFRAME& r) {
    Today(r);
    r.SetKeyWords("telefax order");
    r.SetAttachmentList(list.c_str());
    r.SetFaxFile(fax.c_str());
    r.SetSendKey("ABCDEF1234");
  });
  AddRecord("Sent", [](LOGRECORDFRAME& r) {
    Today(r);
    r.SetKeyWords("telefax");
  });
  AddRecord("InBox", [](LOGRECORDFRAME& r) {
    Today(r);
    r.SetKeyWords("FAX");
  });
  ASSERT_TRUE(Start("/fInBox"));
  List()->RunFind(Keywords("fax", 1));

  std::vector<LOGRECORDFRAME> found = InFolder("Find");
  ASSERT_EQ(found.size(), 2u) << "the record without a list is found too";
  EXPECT_STREQ(Items()->GetOpenFolder()->GetName(), "Find");
  EXPECT_EQ(Grid()->GetRowCount(), 2);
  std::string copiedList;
  for (const LOGRECORDFRAME& r : found) {
    EXPECT_EQ(r.SendKey(), "") << "a copy is never sent";
    if (r.AttachmentList().empty()) continue;
    copiedList = r.AttachmentList();
    EXPECT_NE(copiedList, list) << "the copy has its own list";
    EXPECT_EQ(Contents(copiedList), "list of A");
    EXPECT_EQ(r.FaxFile(), fax);
  }
  ASSERT_FALSE(copiedList.empty());
  LOGRECORDFRAME original = ReadRecord(a);
  EXPECT_EQ(original.Folder(), "InBox");
  EXPECT_EQ(original.AttachmentList(), list);
  EXPECT_EQ(original.SendKey(), "ABCDEF1234");

  // Without clearing, a second run adds the originals again, never copies of copies.
  List()->RunFind(Keywords("fax", 0));
  EXPECT_EQ(InFolder("Find").size(), 4u);

  // Clearing with criteria nothing meets leaves "Find" empty: the copied
  // lists go, the originals' files stay.
  std::vector<std::string> copies;
  for (const LOGRECORDFRAME& r : InFolder("Find"))
    if (!r.AttachmentList().empty()) copies.push_back(r.AttachmentList());
  ASSERT_EQ(copies.size(), 2u);
  List()->RunFind(Keywords("nothing has this", 1));
  EXPECT_TRUE(InFolder("Find").empty());
  EXPECT_EQ(Grid()->GetRowCount(), 0);
  for (const std::string& c : copies) EXPECT_FALSE(fs::exists(c)) << c;
  EXPECT_TRUE(fs::exists(list));
  EXPECT_TRUE(fs::exists(fax));
  EXPECT_EQ(InFolder("InBox").size(), 2u);

  // Clearing an empty "Find" deletes nothing.
  List()->RunFind(Keywords("nothing has this", 1));
  EXPECT_EQ(InFolder("InBox").size(), 2u);
  EXPECT_EQ(InFolder("Sent").size(), 1u);
}

TEST_F(Find, TheSettingsFileLiesInTheDatabaseDirectoryEitherWay) {
  CQSETUPPROFILE profile;
  char saved[260] = {};
  profile.GETPROFILE((ESETUPLONGSTRITEMS)2, saved, sizeof saved);
  profile.SETPROFILE((ESETUPLONGSTRITEMS)2, "\\LOGDB");
  const std::string withSlash = FindConfigPath();
  profile.SETPROFILE((ESETUPLONGSTRITEMS)2, "LOGDB");
  const std::string without = FindConfigPath();
  profile.SETPROFILE((ESETUPLONGSTRITEMS)2, saved);
  EXPECT_EQ(withSlash, without);
  EXPECT_EQ(fs::path(without).filename(), "LOGFIND.CFG");
  EXPECT_EQ(fs::path(without).parent_path().filename(), "LOGDB");
}

// The dialog from the menu: what it shows from the settings file, Clear, and OK
// that stores the texts and runs the find.
TEST_F(Find, TheDialogReadsClearsStoresAndRuns) {
  AddRecord("InBox", [](LOGRECORDFRAME& r) {
    Today(r);
    r.SetName("Smith");
  });
  AddRecord("Sent", [](LOGRECORDFRAME& r) {
    Today(r);
    r.SetName("Jones");
  });
  fs::create_directories(fs::path(FindConfigPath()).parent_path());
  ASSERT_EQ(testenv::Run({"crudini", "--set", FindConfigPath(), "Find", "Company", "Acme"}), 0);
  ASSERT_EQ(testenv::Run({"crudini", "--set", FindConfigPath(), "Find", "Type", "9"}), 0);
  ASSERT_TRUE(Start("/fInBox"));

  struct Seen {
    std::string company;
    LRESULT type = 0, status = 0;
    SpinDate start{};
    UINT clearFolder = 0;
    std::string companyAfterClear;
    LRESULT typeAfterClear = -2;
  } seen;
  testenv::ModalStep step([&] {
    HWND dlg = FindWindow(nullptr, "Find");
    ASSERT_TRUE(dlg);
    char buf[128] = {};
    GetDlgItemText(dlg, IDC_FIND_COMPANY, buf, sizeof buf);
    seen.company = buf;
    seen.type = SendDlgItemMessage(dlg, IDC_FIND_TYPE, CB_GETCURSEL, 0, 0);
    seen.status = SendDlgItemMessage(dlg, IDC_FIND_STATUS, CB_GETCURSEL, 0, 0);
    seen.clearFolder = IsDlgButtonChecked(dlg, IDC_FIND_CLEARFOLDER);
    if (auto* s = dynamic_cast<CQSpin*>(CWnd::FromHandlePermanent(GetDlgItem(dlg, IDC_FIND_START)))) s->GetValue(&seen.start);
    SendMessage(dlg, WM_COMMAND, IDC_FIND_CLEAR, 0);
    GetDlgItemText(dlg, IDC_FIND_COMPANY, buf, sizeof buf);
    seen.companyAfterClear = buf;
    seen.typeAfterClear = SendDlgItemMessage(dlg, IDC_FIND_TYPE, CB_GETCURSEL, 0, 0);
    SetDlgItemText(dlg, IDC_FIND_NAME, "smith");
    SendMessage(dlg, WM_COMMAND, IDOK, 0);
  });
  Frame()->SendMessage(WM_COMMAND, ID_LOG_FIND, 0);
  ASSERT_TRUE(step.ran());
  EXPECT_EQ(seen.company, "Acme");
  EXPECT_EQ(seen.type, -1) << "a stored type outside 0-6 selects nothing";
  EXPECT_EQ(seen.status, 0);
  EXPECT_EQ(seen.clearFolder, 1u);
  EXPECT_EQ(seen.start.day, 1);
  EXPECT_EQ(seen.start.month, 1);
  EXPECT_EQ(seen.start.year, 1980);
  EXPECT_EQ(seen.companyAfterClear, "");
  EXPECT_EQ(seen.typeAfterClear, 0);

  EXPECT_EQ(CfgKey("Name"), "smith");
  EXPECT_EQ(CfgKey("Company"), "");
  EXPECT_EQ(CfgKey("Type"), "0");
  EXPECT_EQ(CfgKey("Status"), "0");
  std::vector<LOGRECORDFRAME> found = InFolder("Find");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Name(), "Smith");
  EXPECT_STREQ(Items()->GetOpenFolder()->GetName(), "Find");

  // The next opening shows what OK stored.
  std::string name;
  testenv::ModalStep again([&] {
    HWND dlg = FindWindow(nullptr, "Find");
    char buf[128] = {};
    GetDlgItemText(dlg, IDC_FIND_NAME, buf, sizeof buf);
    name = buf;
    SendMessage(dlg, WM_COMMAND, IDCANCEL, 0);
  });
  Frame()->SendMessage(WM_COMMAND, ID_LOG_FIND, 0);
  ASSERT_TRUE(again.ran());
  EXPECT_EQ(name, "smith");
  EXPECT_EQ(InFolder("Find").size(), 1u) << "Cancel runs nothing";
}

}  // namespace
