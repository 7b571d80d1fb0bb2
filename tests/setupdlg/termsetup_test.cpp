// Terminal Setup over the terminal configuration file: names typed, new and
// deleted configurations, the fields of both pages, the notice to a running
// terminal, the samples on the test's clock, and pictures of the screens.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kxtset1.h"
#include "modalstep.h"
#include "pqmessages.h"
#include "setuplib.h"
#include "termconfig.h"
#include "testenv.h"

namespace fs = std::filesystem;

namespace {

using namespace setuptest;


// Follows Config0, Config1 and so on and stops at the first missing or empty one. Names after a
// gap are left out, so comparing the result with the full list also proves that the numbering has
// no holes.
std::vector<std::string> ConfigList(const Ini& ini) {
  std::vector<std::string> names;
  auto it = ini.find("Config");
  if (it == ini.end()) return names;
  for (int i = 0;; ++i) {
    auto k = it->second.find("Config" + std::to_string(i));
    if (k == it->second.end() || k->second.empty()) break;
    names.push_back(k->second);
  }
  return names;
}

constexpr int kName = 1437, kType = 1438, kRows = 1427, kEcho = 1424, kBlinkBar = 1430, kCursorSample = 1431,
              kBlinkSample = 1548, kNew = 1442, kDelete = 1443;
constexpr int kAutoFont = 1441, kFace = 1420, kSize = 1421, kTextColor = 1432, kBackColor = 1433;

std::vector<std::string> Items(HWND dlg, int id) {
  std::vector<std::string> items;
  HWND h = GetDlgItem(dlg, id);
  int n = (int)SendMessage(h, CB_GETCOUNT, 0, 0);
  for (int i = 0; i < n; ++i) {
    char text[128] = "";
    SendMessage(h, CB_GETLBTEXT, i, (LPARAM)text);
    items.push_back(text);
  }
  return items;
}

// Starting at -1 searches the list from its top for the whole text, without regard to case. The
// result is CB_ERR when there is no such entry, which Choose would pass on as "no selection".
int IndexOf(HWND dlg, int id, const char* text) {
  return (int)SendMessage(GetDlgItem(dlg, id), CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text);
}

void Notify(HWND dlg, int id, int code) {
  SendMessage(dlg, WM_COMMAND, (WPARAM)id, MAKELPARAM(HandleValue(GetDlgItem(dlg, id)), code));
}

// A person picks a name, or types one and leaves the box.
void PickName(HWND page, const char* name) { Choose(page, kName, IndexOf(page, kName, name)); }
// The notices are sent by hand in the order typing would give them: first the edit, then the loss
// of focus. The tests read the box after the second one, when the name has been accepted or put
// back.
void TypeName(HWND page, const char* name) {
  SetWindowText(GetDlgItem(page, kName), name);
  Notify(page, kName, CBN_EDITCHANGE);
  Notify(page, kName, CBN_KILLFOCUS);
}


class TermSetupTest : public SetupLibTest {
 protected:
  // A fatal failure in the base SetUp returns from that function only, so the lines after it still
  // run; GoogleTest then skips the test body. Removing the file makes the configurations written
  // by Make the whole content of the list.
  void SetUp() override {
    SetupLibTest::SetUp();
    file = TermConfigPath();
    fs::remove(file);
  }
  // Configurations of the file, each with its own number of rows.
  void Make(std::initializer_list<std::pair<const char*, int>> configs) {
    // Configurations are listed in the order given here. The rows serve as a mark: after a rename
    // they tell whose settings ended up under which name.
    for (auto [name, rows] : configs) {
      CQTERMCONFIG r;
      InitConfigRecord(&r);
      r.SetName(name);
      ReadConfig(&r);
      r.Set(termcfg::RowsAt, rows);
      ASSERT_EQ(WriteConfig(FALSE, &r), 1);
    }
  }
  // Does for Terminal Setup what Run does for the other screens, since this entry also takes the
  // name of the configuration in use. The result is 1 after OK and 2 after Cancel. A step that
  // presses neither button gets its sheet cancelled, so it also ends with 2.
  WORD RunTerm(const char* inUse, std::function<void(HWND sheet, HWND page)> step, HWND owner = nullptr) {
    auto run = Entry<WORD (*)(HWND, const char*)>("DoTermSetupDlgModal");
    EXPECT_TRUE(run);
    if (!run) return 0;
    bool found = false;
    testenv::ModalStep modal([&] {
      HWND sheet = FindWindow(nullptr, KXSTDG_TERMINAL_TITLE);
      found = sheet != nullptr;
      if (!sheet) return;
      // The page handed over is the one current at the start. After TurnTo a step has to ask
      // Page(sheet) again, or it would address controls of the wrong page.
      step(sheet, Page(sheet));
      if (IsWindow(sheet) && IsWindowVisible(sheet)) PostMessage(sheet, WM_COMMAND, IDCANCEL, 0);
    });
    WORD r = run(owner, inUse);
    EXPECT_TRUE(found) << "no Terminal Setup";
    return r;
  }
  // Runs New with the name typed into the New Terminal dialog.
  void New(HWND page, const char* name) {
    // Has to exist before the click: Click comes back only when the New Terminal dialog has
    // closed, so nothing after it could fill the dialog in.
    testenv::ModalStep typed([&] {
      HWND dlg = FindWindow(nullptr, KXSTDG_NEWTERMINAL_TITLE);
      ASSERT_TRUE(dlg);
      SetText(dlg, 1539, name);
      Press(dlg, IDOK);
    });
    Click(page, kNew);
  }
  std::string file;
};

TEST_F(TermSetupTest, RenamingBToZThenAToBKeepsBothSettingsAndTheListWithoutGaps) {
  Make({{"Default", 25}, {"A", 30}, {"B", 40}});
  WORD r = RunTerm("Default", [&](HWND sheet, HWND page) {
    EXPECT_EQ(Items(page, kName), (std::vector<std::string>{"A", "B", "Default"}));
    // Renaming B to Z frees the name "B", which A then takes within the same session. The file
    // still holds the old A and B at this point, as nothing is written before OK.
    PickName(page, "B");
    TypeName(page, "Z");
    PickName(page, "A");
    EXPECT_EQ(Text(page, kRows), "30");
    TypeName(page, "B");
    EXPECT_EQ(Items(page, kName), (std::vector<std::string>{"B", "Default", "Z"}));
    Press(sheet, IDOK);
  });
  EXPECT_EQ(r, 1);
  Ini ini = ReadIni(file);
  // The file keeps each configuration's place, unlike the sorted box: Default, A, B has become
  // Default, B, Z.
  EXPECT_EQ(ConfigList(ini), (std::vector<std::string>{"Default", "B", "Z"}));
  // Three configurations use Config0 to Config2, so a leftover Config3 would be a stale entry.
  EXPECT_EQ(ini["Config"].count("Config3"), 0u);
  // Writing A's 30 rows to section "B" before the old B had moved to "Z" would lose the 40. Both
  // values together show that neither rename overwrote the other.
  EXPECT_EQ(ini["B"]["Rows"], "30") << "A's settings under its new name";
  EXPECT_EQ(ini["Z"]["Rows"], "40") << "B's settings under its new name";
  EXPECT_EQ(ini.count("A"), 0u);
  for (auto& [section, keys] : ini)
    EXPECT_FALSE(section.starts_with("~")) << "a temporary name was left: " << section;
}

TEST_F(TermSetupTest, DefaultAndTheConfigurationInUseKeepTheirNamesAndCannotBeDeleted) {
  Make({{"Default", 25}, {"A", 30}, {"B", 40}});
  struct Case {
    const char* pick;
    const char* typed;
    const char* after;  // the name it has afterwards
    bool deletable;
  } cases[] = {
      {"A", "Q", "A", false},        // in use
      {"Default", "X", "Default", false},
      {"B", "a", "B", true},         // another configuration's name
      {"B", "chat", "B", true},      // the chat terminal's, though not listed
      {"B", "[X]", "B", true},       // the file could not keep it
      {"B", "   ", "B", true},
      {"B", " C ", "C", true},       // kept without its outer blanks
  };
  // Made before the file is read into before, so that the comparison at the end covers this
  // section too.
  Make({{"Chat", 25}});
  const std::string before = testenv::ReadFile(file);
  WORD r = RunTerm("A", [&](HWND, HWND page) {
    EXPECT_EQ(Items(page, kName), (std::vector<std::string>{"A", "B", "Default"})) << "the chat terminal's is not listed";
    EXPECT_EQ(Text(page, kName), "A") << "the configuration in use is selected";
    // The cases share one open sheet, so their order matters. Each refused name leaves B in place
    // for the next case, while the last one really renames it to C; a further case picking "B"
    // would no longer find it.
    for (const Case& c : cases) {
      PickName(page, c.pick);
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(page, kDelete)) != 0, c.deletable) << c.pick;
      TypeName(page, c.typed);
      EXPECT_EQ(Text(page, kName), c.after) << c.pick << " -> " << c.typed;
      EXPECT_GE(IndexOf(page, kName, c.after), 0);
    }
  });
  // The step presses no button, so RunTerm cancels the sheet. The rename to C was accepted on
  // screen and still must not reach the file.
  EXPECT_EQ(r, 2);
  EXPECT_EQ(testenv::ReadFile(file), before) << "Cancel writes nothing";
}

TEST_F(TermSetupTest, NewThenDeleteBeforeOkLeavesOnlyDefaultRewritten) {
  Make({{"Default", 33}, {"VT", 24}});
  std::string newRows, refused;
  WORD r = RunTerm("Default", [&](HWND sheet, HWND page) {
    // A listed name is refused with a message and the dialog comes back.
    PelquinSetMessageBoxAnswer(IDOK);
    HWND first = nullptr;
    // Two steps wait for the same click on New. This one types the listed name; a step that
    // returns false is tried again on a later turn of the loop, so it can wait until its dialog
    // exists.
    testenv::ModalStep again(std::function<bool()>([&] {
      first = FindWindow(nullptr, KXSTDG_NEWTERMINAL_TITLE);
      if (!first) return false;
      SetText(first, 1539, "vt");
      Press(first, IDOK);
      return true;
    }));
    testenv::ModalStep second(std::function<bool()>([&] {
      HWND next = FindWindow(nullptr, KXSTDG_NEWTERMINAL_TITLE);
      // The dialog that comes back is another window with the same title, so it is told from the
      // first by its handle. Without the comparison this step could cancel the first dialog before
      // the refusal was seen.
      if (!first || !next || next == first) return false;
      PelquinLastMessageBox(&refused, nullptr, nullptr);
      Press(next, IDCANCEL);
      return true;
    }));
    // Returns after both steps are done: the first dialog refused, the second cancelled. The list
    // must still hold just "Default" and "VT".
    Click(page, kNew);
    EXPECT_EQ(Items(page, kName).size(), 2u);
    // A name the file could not keep, or none, leaves the dialog open.
    for (const char* bad : {"[x]", "  "}) {
      bool stayed = false;
      int turns = 0;
      HWND dlg = nullptr;
      testenv::ModalStep typed(std::function<bool()>([&] {
        if (!(dlg = FindWindow(nullptr, KXSTDG_NEWTERMINAL_TITLE))) return false;
        SetText(dlg, 1539, bad);
        Press(dlg, IDOK);
        return true;
      }));
      // Some turns of the loop later the dialog is still there.
      testenv::ModalStep later(std::function<bool()>([&] {
        // The turns are counted only once the dialog has been found, because the first half of the
        // condition ends the test early. Calls one to four return false and the fifth looks, which
        // gives a wrongly accepted name time to close the dialog.
        if (!dlg || ++turns < 5) return false;
        stayed = IsWindow(dlg) && FindWindow(nullptr, KXSTDG_NEWTERMINAL_TITLE) == dlg;
        // Without this Cancel the click below would never return, as the dialog stays open on a
        // refused name.
        if (stayed) Press(dlg, IDCANCEL);
        return true;
      }));
      Click(page, kNew);
      EXPECT_TRUE(stayed) << bad;
    }
    EXPECT_EQ(Items(page, kName).size(), 2u);
    New(page, "Test");
    EXPECT_EQ(Text(page, kName), "Test");
    // Default was given 33 rows so that the origin shows: VT has 24 and the built-in default is
    // 25, so 33 can come only from Default.
    newRows = Text(page, kRows);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, kDelete)));
    // The answer must be in place before the click, because the question whether to delete is
    // asked and answered inside it. It replaces the IDOK used for the refusal above.
    PelquinSetMessageBoxAnswer(IDYES);
    Click(page, kDelete);
    EXPECT_EQ(Text(page, kName), "Default");
    EXPECT_EQ(IndexOf(page, kName, "Test"), CB_ERR);
    Press(sheet, IDOK);
  });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(refused, "vt is already in use.\nPlease use a different name.");
  EXPECT_EQ(newRows, "33") << "a new configuration starts from the first one";
  Ini ini = ReadIni(file);
  // "Test" was added and deleted within the session, so neither the list nor a section may mention
  // it.
  EXPECT_EQ(ConfigList(ini), (std::vector<std::string>{"Default", "VT"}));
  EXPECT_EQ(ini.count("Test"), 0u);
}

TEST_F(TermSetupTest, FieldsOfBothPagesReachTheFileWithOk) {
  Make({{"Default", 25}, {"BBS", 24}});
  std::vector<std::string> faces, fixedsysSizes;
  bool faceEnabledWithAuto = true;
  WORD r = RunTerm("Default", [&](HWND sheet, HWND page) {
    PickName(page, "BBS");
    Choose(page, kType, 2);
    SetText(page, kRows, "40");
    Click(page, kEcho);
    // The blink bar at its right end: the fastest blink, never a period of 0.
    SendMessage(page, WM_HSCROLL, SB_THUMBPOSITION, MAKELPARAM(1000, HandleValue(GetDlgItem(page, kBlinkBar))));
    TurnTo(sheet, 1);
    HWND font = Page(sheet);
    faces = Items(font, kFace);
    Click(font, kAutoFont);  // on by default: now off
    Choose(font, kFace, IndexOf(font, kFace, "FixedSys"));
    // Read after the face is chosen, since the sizes depend on the face. FixedSys offers just "9",
    // which is why FontSize is expected as 9 although the test never picks a size.
    fixedsysSizes = Items(font, kSize);
    Choose(font, kTextColor, 14);
    Choose(font, kBackColor, 1);
    // Switched on again for a moment to see that the face list is then disabled. The third click
    // turns it off once more, so AutoFont ends as 0 and the chosen font stays in force.
    Click(font, kAutoFont);
    faceEnabledWithAuto = IsWindowEnabled(GetDlgItem(font, kFace)) != 0;
    Click(font, kAutoFont);
    Press(sheet, IDOK);
  });
  EXPECT_EQ(r, 1);
  for (const char* fixed : {"FixedSys", "Terminal", "Courier", "DejaVu Sans Mono"})
    EXPECT_NE(std::find(faces.begin(), faces.end(), fixed), faces.end()) << fixed;
  for (const char* variable : {"System", "MS Sans Serif", "DejaVu Sans"})
    EXPECT_EQ(std::find(faces.begin(), faces.end(), variable), faces.end()) << variable << " is not fixed-pitch";
  EXPECT_EQ(fixedsysSizes, (std::vector<std::string>{"9"}));
  EXPECT_FALSE(faceEnabledWithAuto);
  Ini ini = ReadIni(file);
  // The blink bar was moved to position 1000, and BlinkRate must end at 1 rather than 0. Cols was
  // never touched and shows that an unchanged field is kept.
  std::map<std::string, std::string> expected = {
      {"Type", "2"},         {"Rows", "40"},      {"LocalEcho", "1"},        {"BlinkRate", "1"},
      {"TextColorOut", "14"}, {"AutoFont", "0"},   {"BackGroundColor", "1"}, {"FontName", "FixedSys"},
      {"FontSize", "9"},     {"Cols", "80"},
  };
  // Indexing creates a missing key as an empty string, so a key that was never written fails the
  // comparison instead of going unnoticed.
  for (auto& [key, value] : expected) EXPECT_EQ(ini["BBS"][key], value) << key;
  EXPECT_EQ(ini["Default"]["Rows"], "25") << "the other configuration is as it was";
  EXPECT_EQ(ConfigList(ini), (std::vector<std::string>{"Default", "BBS"}));
}

TEST_F(TermSetupTest, DefaultTakesEachPagesFieldsFromTheFirstConfiguration) {
  Make({{"Default", 25}, {"BBS", 40}});
  CQTERMCONFIG bbs;
  InitConfigRecord(&bbs);
  bbs.SetName("BBS");
  ReadConfig(&bbs);
  // BBS now differs from Default on both pages: rows and echo on the first, face and text colour
  // on the second. That lets each page's Default button be seen to leave the other page alone.
  le::SetText(bbs.RECORD(), termcfg::FontNameAt, termcfg::FontNameSize, "Courier");
  bbs.Set(termcfg::TextColorOutAt, 14);
  bbs.Set(termcfg::LocalEchoAt, 1);
  ASSERT_EQ(WriteConfig(FALSE, &bbs), 1);
  std::string rows;
  bool enabledOnDefault = true;
  WORD r = RunTerm("Default", [&](HWND sheet, HWND page) {
    // Read before BBS is picked, while "Default" is still the selected configuration. The variable
    // starts as true, so a step that never ran would fail the check below.
    enabledOnDefault = IsWindowEnabled(GetDlgItem(sheet, 1525)) != 0;
    PickName(page, "BBS");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet, 1525)));
    Press(sheet, 1525);  // the General page's fields only
    rows = Text(page, kRows);
    TurnTo(sheet, 1);
    EXPECT_EQ(Text(Page(sheet), kFace), "Courier") << "the font is the other page's";
    Press(sheet, IDOK);
  });
  EXPECT_EQ(r, 1);
  EXPECT_FALSE(enabledOnDefault) << "\"Default\" itself has nothing to go back to";
  EXPECT_EQ(rows, "25");
  Ini ini = ReadIni(file);
  EXPECT_EQ(ini["BBS"]["Rows"], "25");
  EXPECT_EQ(ini["BBS"]["LocalEcho"], "0");
  EXPECT_EQ(ini["BBS"]["FontName"], "Courier");
  EXPECT_EQ(ini["BBS"]["TextColorOut"], "14");
  // The Font/Color page's Default takes the face and colours.
  RunTerm("Default", [&](HWND sheet, HWND page) {
    // This second run starts from the file the first one wrote: Rows is already 25, while the font
    // is still Courier with colour 14.
    PickName(page, "BBS");
    TurnTo(sheet, 1);
    Press(sheet, 1525);
    Press(sheet, IDOK);
  });
  ini = ReadIni(file);
  EXPECT_EQ(ini["BBS"]["FontName"], "FixedSys");
  EXPECT_EQ(ini["BBS"]["TextColorOut"], "7");
  // Rows still has the value from the first run; resetting the font page must not disturb it.
  EXPECT_EQ(ini["BBS"]["Rows"], "25");
}

TEST_F(TermSetupTest, TheSizeChosenIsTheLastNotAboveTheStoredOne) {
  struct Case {
    int stored;
    const char* chosen;
  } cases[] = {{11, "10"}, {6, "10"}, {12, "12"}, {40, "15"}};
  for (const Case& c : cases) {
    // Each case starts without a file, so the size stored by the case before can't influence it.
    fs::remove(file);
    CQTERMCONFIG rec;
    InitConfigRecord(&rec);
    ReadConfig(&rec);
    le::SetText(rec.RECORD(), termcfg::FontNameAt, termcfg::FontNameSize, "Courier");  // sizes 10, 12, 15
    // With the sizes 10, 12 and 15, a stored 11 falls back to 10, 12 is met exactly and 40 gives
    // the largest, 15. A stored 6 is below them all and takes the first, 10.
    rec.Set(termcfg::FontSizeAt, c.stored);
    ASSERT_EQ(WriteConfig(FALSE, &rec), 1);
    std::string chosen;
    RunTerm("Default", [&](HWND sheet, HWND) {
      TurnTo(sheet, 1);
      chosen = Text(Page(sheet), kSize);
    });
    EXPECT_EQ(chosen, c.chosen) << c.stored;
  }
}

TEST_F(TermSetupTest, AFileWithoutConfigurationsGetsItsDefault) {
  std::vector<std::string> names;
  // No configuration is named as in use, and the file doesn't exist because the fixture removed
  // it. "Default" must be offered all the same, and OK writes it although no field was changed.
  WORD r = RunTerm(nullptr, [&](HWND sheet, HWND page) {
    names = Items(page, kName);
    Press(sheet, IDOK);
  });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(names, (std::vector<std::string>{"Default"}));
  Ini ini = ReadIni(file);
  EXPECT_EQ(ConfigList(ini), (std::vector<std::string>{"Default"}));
  EXPECT_EQ(ini["Default"].size(), 18u) << "every key";
}

// A top-level window of a class of its own.
HWND TopWindow(const char* cls, WNDPROC proc, const char* title, DWORD style) {
  WNDCLASS wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = cls;
  // A class name can be registered once in a process. A second call with the same name would keep
  // the first window procedure, so each test passes a class name of its own.
  RegisterClass(&wc);
  return CreateWindow(cls, title, style, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
}

// A window standing in for the running terminal, keeping what it is told.
std::vector<std::pair<UINT, WPARAM>> g_told;
// A window procedure has no link to the test object, so what it hears goes into the global g_told.
// The test clears that before it opens the sheet.
LRESULT CALLBACK StandInProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PQ_TERMCMD) g_told.emplace_back(m, w);
  return DefWindowProc(h, m, w, l);
}

TEST_F(TermSetupTest, OkTellsARunningTerminalAndCancelDoesNot) {
  Make({{"Default", 25}});
  // The class is the test's own, so it is the title that makes this window pass for the terminal.
  HWND terminal = TopWindow("TermSetupStandIn", StandInProc, PQ_TERMINAL_TITLE, WS_POPUP);
  ASSERT_TRUE(terminal);
  g_told.clear();
  const auto before = Snapshot();
  EXPECT_EQ(RunTerm("Default", [&](HWND sheet, HWND page) {
              Click(page, kEcho);
              Press(sheet, IDCANCEL);
            }),
            2);
  // A notice may still be waiting in the queue. Without this turn the list could look empty merely
  // because the message had not been delivered.
  PelquinPumpMessages();
  EXPECT_TRUE(g_told.empty());
  ExpectSame(before, Snapshot());
  // OK without a change still rewrites "Default" and tells the terminal.
  EXPECT_EQ(RunTerm("Default", [&](HWND sheet, HWND) { Press(sheet, IDOK); }), 1);
  // Pumps up to 50 times but stops as soon as the notice is in. The assertion on the size then
  // protects the two reads of g_told[0].
  for (int i = 0; i < 50 && g_told.empty(); ++i) PelquinPumpMessages();
  ASSERT_EQ(g_told.size(), 1u);
  // Written as plain numbers and not by name, so that a changed value of the message constant
  // shows up here.
  EXPECT_EQ(g_told[0].first, 16033u);
  EXPECT_EQ(g_told[0].second, 12u);
  DestroyWindow(terminal);
}

TEST_F(TermSetupTest, TheCallersWindowIsTheOwnerAndWaitsUnderIt) {
  Make({{"Default", 25}});
  HWND caller = TopWindow("TermSetupCaller", DefWindowProc, "Caller", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ASSERT_TRUE(caller);
  bool enabledUnder = true;
  // The caller's state has to be read inside the step, while the sheet is open. Starting from true
  // makes the check fail if the step never runs. The step closes nothing, hence the result 2.
  EXPECT_EQ(RunTerm("Default", [&](HWND, HWND) { enabledUnder = IsWindowEnabled(caller) != 0; }, caller), 2);
  EXPECT_FALSE(enabledUnder) << "the caller (Connection Setup's sheet) is not usable while Terminal Setup runs";
  EXPECT_TRUE(IsWindowEnabled(caller));
  DestroyWindow(caller);
}

TEST_F(TermSetupTest, AFileThatCannotBeWrittenIsReported) {
  Make({{"Default", 25}});
  // The file's folder is a plain file.
  testenv::WriteFile(JOINPATH(PelquinSuiteDir(), "BLOCKED"), "x");
  // Set after Make, so the configuration was first written to the normal place. From here the path
  // leads through "BLOCKED", which is a file and not a folder, so the file can't be created.
  profile_.SETPROFILE((ESETUPSHORTSTRITEMS)50, "BLOCKED/TERMCFG.INI");
  PelquinSetMessageBoxAnswer(IDOK);
  // The result is still 1: the sheet closes as with a good OK, and the message box is where the
  // failure shows.
  EXPECT_EQ(RunTerm("Default", [&](HWND sheet, HWND) { Press(sheet, IDOK); }), 1);
  std::string text;
  PelquinLastMessageBox(&text, nullptr, nullptr);
  EXPECT_EQ(text, "Some terminal configurations could not be written to the terminal configuration file.");
}

// The sample control as drawn, and whether any of it is black.
bool HasBlack(HWND sample, const std::string& png) {
  // A picture that can't be saved counts as "no black", so it is the true values expected by the
  // caller that reveal a failed save.
  if (!PelquinSaveWindowImage(sample, png.c_str())) return false;
  QImage img(QString::fromStdString(png));
  // Two pixels along every edge are left out, so a black border doesn't count: with a width of 50,
  // x runs from 2 to 47. The mask drops the alpha byte before the comparison.
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if ((img.pixel(x, y) & 0xFFFFFF) == 0 && x > 1 && y > 1 && x < img.width() - 2 && y < img.height() - 2)
        return true;
  return false;
}

TEST_F(TermSetupTest, TheSamplesBlinkOnTheClock) {
  Make({{"Default", 25}});
  const std::string dir = testenv::MakeTempDir("samples");
  // Stopped before the sheet opens, so both timers start from this tick and fire only when the
  // test moves the clock.
  PelquinSetTickCount(100000);
  std::vector<bool> cursor, blink;
  RunTerm("Default", [&](HWND, HWND page) {
    // Timer 1 every 250 ms draws the cursor and clears it in turn; timer 0
    // (half the 500 ms blink period) the text in black, then in grey.
    for (int step = 0; step < 4; ++step) {
      // Each step is exactly one period of both timers, so each fires once: black at 250 ms,
      // cleared or grey at 500, and so on. The pumps after it deliver the timer messages and the
      // repaints before the pictures are taken.
      PelquinAdvanceTicks(250);
      for (int i = 0; i < 5; ++i) PelquinPumpMessages();
      cursor.push_back(HasBlack(GetDlgItem(page, kCursorSample), dir + "/c.png"));
      blink.push_back(HasBlack(GetDlgItem(page, kBlinkSample), dir + "/b.png"));
    }
  });
  // The clock belongs to the library and not to the fixture, so it must be set going again for
  // whatever runs next.
  PelquinUseRealClock();
  EXPECT_EQ(cursor, (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(blink, (std::vector<bool>{true, false, true, false}));
}

TEST_F(TermSetupTest, EveryPageAndTheNewTerminalDialogAreSavedAsPictures) {
  Make({{"Default", 25}, {"BBS", 24}});
  const fs::path dir = fs::path(testenv::BinDir()).parent_path() / "screens";
  fs::create_directories(dir);
  int saved = 0;
  // Counts a picture only when it was saved and isn't empty. The size is asked for after a
  // successful save only, because file_size throws when the file is missing.
  auto save = [&](HWND w, const char* name, bool dropDown = false) {
    const fs::path png = dir / name;
    if ((dropDown ? PelquinSaveDropDownImage(w, png.c_str()) : PelquinSaveWindowImage(w, png.c_str())) &&
        fs::file_size(png) > 0)
      ++saved;
  };
  PelquinSetTickCount(5000);
  RunTerm("Default", [&](HWND sheet, HWND page) {
    // A fixed clock and one step of 250 ms put the blinking samples into the same phase on every
    // run, so the pictures don't vary with timing.
    PelquinAdvanceTicks(250);
    for (int i = 0; i < 5; ++i) PelquinPumpMessages();
    save(sheet, "terminal-1.png");
    TurnTo(sheet, 1);
    HWND font = Page(sheet);
    Click(font, kAutoFont);
    Choose(font, kFace, IndexOf(font, kFace, "DejaVu Sans Mono"));
    Choose(font, kTextColor, 10);
    Choose(font, kBackColor, 1);
    PelquinPumpMessages();
    save(sheet, "terminal-2.png");
    save(GetDlgItem(font, kTextColor), "terminal-colors.png", true);
    if (QGuiApplication::platformName() != "offscreen") {
      // On a display: the list as it drops open over the page.
      SendMessage(GetDlgItem(font, kTextColor), CB_SHOWDROPDOWN, TRUE, 0);
      for (int i = 0; i < 20; ++i) PelquinPumpMessages();
      save(GetDlgItem(font, kTextColor), "terminal-colors-open.png", true);
      // Takes the extra picture out of the count again, so the total is 4 with or without a
      // display. If that picture failed to save, the total would come to 3 and the test would
      // fail.
      --saved;
      SendMessage(GetDlgItem(font, kTextColor), CB_SHOWDROPDOWN, FALSE, 0);
    }
    // The New button is on the first page, so the sheet must go back there before the click, which
    // asks for the current page afresh.
    TurnTo(sheet, 0);
    testenv::ModalStep shot([&] {
      HWND dlg = FindWindow(nullptr, KXSTDG_NEWTERMINAL_TITLE);
      ASSERT_TRUE(dlg);
      save(dlg, "newterminal.png");
      Press(dlg, IDCANCEL);
    });
    Click(Page(sheet), kNew);
    (void)page;
  });
  PelquinUseRealClock();
  EXPECT_EQ(saved, 4);
}

}  // namespace
