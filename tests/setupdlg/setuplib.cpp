/*
 * Loads the setup library for a test, runs one of its modal screens with the test's step inside
 * the modal loop, and reads back what the screen left on disk. The fixture fills lib_ first; Run
 * looks an entry up in it and blocks in the call while the step finds the window by title and
 * works it. The free helpers send the messages a person's actions would cause, and Snapshot and
 * ExpectSame bracket an action to show which files it touched.
 */
#include "setuplib.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "testenv.h"

namespace fs = std::filesystem;

namespace setuptest {

void SetupLibTest::SetUp() {
  ASSERT_EQ(KXLOADLIBRARY(&lib_, ESHORT_SETUPDLL, 1), 0u) << "the library of short-string item 19";
  // The library's resource scripts must not give one string or dialog twice.
  char clashes[4096] = "";
  EXPECT_EQ(PelquinResourceClashes(clashes, sizeof clashes), 0) << clashes;
  auto init = Entry<WORD (*)()>("InitSetupDlg");
  ASSERT_TRUE(init);
  ASSERT_EQ(init(), 1);
}

// GoogleTest calls this even after a fatal failure in SetUp, so the entry and the handle are each
// tested before use. DeInitSetupDlg has to run before FreeLibrary, because its code is unloaded
// with the library.
void SetupLibTest::TearDown() {
  if (auto deinit = Entry<void (*)()>("DeInitSetupDlg")) deinit();
  if (lib_) FreeLibrary(lib_);
  PelquinSetMessageBoxAnswer(0);
}

// The entry doesn't return until its screen closes, so the step is registered beforehand and runs
// during the call. Because found is set in there, it can be checked only after the entry returns.
WORD SetupLibTest::Run(const char* entry, const char* title, std::function<void(HWND)> step, HWND arg) {
  auto run = Entry<WORD (*)(HWND)>(entry);
  EXPECT_TRUE(run) << entry;
  if (!run) return 0;
  bool found = false;
  testenv::ModalStep modal([&] {
    HWND screen = FindWindow(nullptr, title);
    found = screen != nullptr;
    if (!screen) return;
    step(screen);
    // A step that left the screen open closes it, so the test goes on.
    if (IsWindow(screen) && IsWindowVisible(screen)) PostMessage(screen, WM_COMMAND, IDCANCEL, 0);
  });
  WORD r = run(arg);
  EXPECT_TRUE(found) << "no window \"" << title << "\"";
  return r;
}

HWND Page(HWND sheet) { return HandleFromValue<HWND>((UINT)SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }

void TurnTo(HWND sheet, int n) { EXPECT_TRUE(SendMessage(sheet, PSM_SETCURSEL, (WPARAM)n, 0)) << "page " << n; }

HWND Item(HWND dlg, int id) {
  HWND h = GetDlgItem(dlg, id);
  EXPECT_TRUE(h) << "no control " << id;
  return h;
}

void SetText(HWND dlg, int id, const char* text) {
  HWND h = Item(dlg, id);
  SetWindowText(h, text);
  // The edit of a spin is its own child.
  if (HWND edit = GetDlgItem(h, 101)) SetWindowText(edit, text);
}

std::string Text(HWND dlg, int id) { return testenv::DlgText(dlg, id); }

void Click(HWND dlg, int id) { SendMessage(Item(dlg, id), BM_CLICK, 0, 0); }

// Sends the command straight to the screen, so unlike Click the button itself takes no part and a
// missing one isn't reported.
void Press(HWND screen, int id) {
  HWND b = GetDlgItem(screen, id);
  SendMessage(screen, WM_COMMAND, (WPARAM)id, MAKELPARAM(HandleValue(b), BN_CLICKED));
}

void Choose(HWND dlg, int id, int index) {
  HWND h = Item(dlg, id);
  // CB_SETCURSEL sends no notice of its own, so the CBN_SELCHANGE that follows is what makes the
  // dialog react.
  SendMessage(h, CB_SETCURSEL, (WPARAM)index, 0);
  SendMessage(dlg, WM_COMMAND, (WPARAM)id, MAKELPARAM(HandleValue(h), CBN_SELCHANGE));
}

int Chosen(HWND dlg, int id) { return (int)SendMessage(Item(dlg, id), CB_GETCURSEL, 0, 0); }

bool Checked(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == 1; }

std::string ProfileGet(const char* kind, int item) {
  std::string out;
  int rc = testenv::Run({testenv::BinDir() + "/kxprofile", "get", kind, std::to_string(item)}, &out);
  EXPECT_EQ(rc, 0) << "kxprofile get " << kind << " " << item;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::map<std::string, std::string> Snapshot() {
  std::map<std::string, std::string> files;
  std::error_code ec;
  fs::path home = std::getenv("PELQUIN_HOME");
  for (auto it = fs::recursive_directory_iterator(home, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    // The database's shared-memory index changes with every reader.
    if (it->path().string().ends_with("-shm")) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    files[it->path().string()] = s.str();
  }
  return files;
}

void ExpectSame(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after) {
  // This pass catches changed files and new ones; a new file is also reported as "changed". The
  // second pass catches those that vanished.
  for (auto& [path, bytes] : after) {
    auto it = before.find(path);
    EXPECT_TRUE(it != before.end() && it->second == bytes) << path << " changed";
  }
  for (auto& [path, bytes] : before) EXPECT_TRUE(after.count(path)) << path << " is gone";
}

Ini ReadIni(const std::string& path) {
  Ini ini;
  std::istringstream in(testenv::ReadFile(path));
  std::string line, section;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 1 && line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
      // Enters the section even when no key follows, so a count of sections sees empty ones.
      ini[section];
    } else if (size_t eq = line.find('='); eq != std::string::npos && !section.empty()) {
      // Splits at the first '=': "A=B=C" gives key "A" and value "B=C". Blanks stay, and a
      // repeated key keeps its last value.
      ini[section][line.substr(0, eq)] = line.substr(eq + 1);
    }
  }
  return ini;
}

}  // namespace setuptest
