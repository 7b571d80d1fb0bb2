// The Open command and the File Open and File New dialogs: the dialogs as
// the user sees and answers them, and each kind of file handed to its
// program with the right arguments.
#include "fileopen.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kxcmmn1.h"
#include "kxstp1.h"
#include "mainapp.h"
#include "modalstep.h"
#include "testenv.h"
#include "winpump.h"

namespace {

namespace fs = std::filesystem;
using testenv::DlgText;
using testenv::ModalStep;

// Control ids inside the Open dialog. The tests drive the dialog by id, typing the path into the
// edit and reading the filter combo and the read-only box directly.
constexpr int kFileEdit = 1152, kFilterCombo = 1136, kReadOnly = 1040;

// The table mixes upper, lower and mixed case on purpose. "tiff" and "tx" sit next to the known
// "tif" and "txt" to show that the whole extension has to match, neither a longer nor a shorter
// form of it.
TEST(FileType, ComesFromTheExtensionInAnyCase) {
  struct Case {
    const char* extension;
    int type;
  } cases[] = {
      {"PQX", FILETYPE_FAX},        {"jvx", FILETYPE_FAX},        {"Rec", FILETYPE_FAX},
      {"pqc", FILETYPE_CONNECTION}, {"SRP", FILETYPE_SCRIPT},     {"bmp", FILETYPE_GRAPHIC},
      {"PCX", FILETYPE_GRAPHIC},    {"gif", FILETYPE_GRAPHIC},    {"tif", FILETYPE_GRAPHIC},
      {"TGA", FILETYPE_GRAPHIC},    {"jpg", FILETYPE_GRAPHIC},    {"wmf", FILETYPE_GRAPHIC},
      {"WPG", FILETYPE_GRAPHIC},    {"cvr", FILETYPE_COVERPAGE},  {"DBF", FILETYPE_PHONEBOOK},
      {"lst", FILETYPE_PHONEBOOK},  {"hdr", FILETYPE_HEADER},     {"txt", FILETYPE_TEXT},
      {"CAP", FILETYPE_CAPTURE},    {"", FILETYPE_OTHER},         {"tiff", FILETYPE_OTHER},
      {"doc", FILETYPE_OTHER},      {"tx", FILETYPE_OTHER},
  };
  for (const Case& c : cases) EXPECT_EQ(FileTypeOfExtension(c.extension), c.type) << c.extension;
  EXPECT_EQ(FileTypeOfExtension(nullptr), FILETYPE_OTHER);

  // From a dialog's chosen file.
  struct Chosen {
    // These paths pin down which dot counts: in "fax.backup.PQX" the last one decides, in
    // "archive.tar.gz" the result is that of "gz", and the dot in the directory "u.d" does not
    // give "notes" an extension.
    const char* path;
    int type;
  } chosen[] = {
      {"/home/u/report.txt", FILETYPE_TEXT},
      {"/home/u/notes", FILETYPE_OTHER},
      {"/home/u.d/notes", FILETYPE_OTHER},
      {"/home/u/fax.backup.PQX", FILETYPE_FAX},
      {"/home/u/archive.tar.gz", FILETYPE_OTHER},
  };
  for (const Chosen& c : chosen) {
    CFileDialog dlg(TRUE);
    // The path goes straight into the buffer where the dialog keeps its chosen file, so FileType
    // can be tested without running a modal loop. The copy is bounded by nMaxFile, which includes
    // the terminating null.
    lstrcpyn(dlg.m_ofn.lpstrFile, c.path, int(dlg.m_ofn.nMaxFile));
    EXPECT_EQ(FileType(dlg), c.type) << c.path;
  }
}

class FileOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tools_ = testenv::MakeTempDir("tools");
    docs_ = testenv::MakeTempDir("docs");
    record_ = testenv::Root() + "/record.txt";
    setenv("FILEOPEN_RECORD", record_.c_str(), 1);
    std::string recorder = testenv::BinDir() + "/fileopen_recorder";
    for (const char* name : {"viewer", "terminal", "phone", "editor", "xdg-open", "shellopen"})
      fs::create_symlink(recorder, tools_ + "/" + name);
    profile_.SETPROFILE((ESETUPLONGSTRITEMS)11, (tools_ + "/viewer").c_str());
    profile_.SETPROFILE((ESETUPLONGSTRITEMS)12, (tools_ + "/terminal").c_str());
    profile_.SETPROFILE((ESETUPLONGSTRITEMS)16, (tools_ + "/phone").c_str());
    path_ = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (tools_ + ":" + path_).c_str(), 1);  // the desktop's opener
    // The user's text editor; no desktop unless a test says so.
    for (const char* name : {"VISUAL", "EDITOR", "DISPLAY", "WAYLAND_DISPLAY"})
      if (const char* v = getenv(name)) saved_[name] = v;
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("EDITOR");
    setenv("VISUAL", (tools_ + "/editor").c_str(), 1);
    // The shell's associations: one written as the suite writes them, one
    // through a class name.
    std::string open = tools_ + "/shellopen %1";
    RegSetValue(HKEY_CLASSES_ROOT, ".txt\\shell\\open\\command", REG_SZ, open.c_str(), DWORD(open.size() + 1));
    RegSetValue(HKEY_CLASSES_ROOT, ".xyz", REG_SZ, "XyzFile", 8);
    RegSetValue(HKEY_CLASSES_ROOT, "XyzFile\\shell\\open\\command", REG_SZ, open.c_str(), DWORD(open.size() + 1));
  }
  void TearDown() override {
    setenv("PATH", path_.c_str(), 1);
    for (const char* name : {"VISUAL", "EDITOR", "DISPLAY", "WAYLAND_DISPLAY"}) {
      auto it = saved_.find(name);
      if (it != saved_.end())
        setenv(name, it->second.c_str(), 1);
      else
        unsetenv(name);
    }
  }

  std::string Doc(const std::string& name) { return testenv::WriteFile(docs_ + "/" + name, "document\n"); }

  // Runs the Open command, choosing `file` with `openAs`; whether the dialog came up.
  bool Open(const std::string& file, int openAs) {
    // Removes the previous run's record; otherwise Record would find the old file at once and
    // report the wrong program.
    fs::remove(record_);
    bool seen = false;
    // The step has to exist before FileOpenCommand is called, since that call does not return
    // until the dialog closes. The step runs while the dialog is up.
    ModalStep step([&] {
      HWND dlg = FindWindow(nullptr, "Open");
      if (!dlg) return;
      seen = true;
      SetDlgItemText(dlg, kFileEdit, file.c_str());
      // The OPENAS_ value doubles as the combo box index, so the constants and the order of the
      // entries have to agree.
      SendDlgItemMessage(dlg, IDC_OPENAS, CB_SETCURSEL, openAs, 0);
      // Posted rather than sent, so the step finishes before the dialog handles OK and closes.
      PostMessage(dlg, WM_COMMAND, IDOK, 0);
    });
    FileOpenCommand(nullptr, busy_);
    return seen;
  }

  // The program's name and arguments as it wrote them down; empty when
  // nothing was started within the time-out.
  std::vector<std::string> Record(int waitMs = 20000) {
    // Looks before it waits, in steps of about 10 ms. Record(0) therefore makes a single look,
    // pumps messages once and returns empty if there is no file.
    for (int waited = 0; waited <= waitMs; waited += 10) {
      if (fs::exists(record_)) {
        std::vector<std::string> lines;
        std::string text = testenv::ReadFile(record_), line;
        for (char c : text) {
          // Splitting at newlines alone keeps a path with spaces, such as "Home Office.pqc", as
          // one entry. Text after the last newline is dropped.
          if (c == '\n') lines.push_back(line), line.clear();
          else line += c;
        }
        return lines;
      }
      testenv::PumpMessages();
      usleep(10000);
    }
    return {};
  }

  CMainApp app_;  // the program's message box
  CQSETUPPROFILE profile_;
  std::string tools_, docs_, record_, path_;
  std::map<std::string, std::string> saved_;
  // Handed to FileOpenCommand, which sets it to 1 while its dialog is up and back to 0 afterwards.
  int busy_ = 0;
};

TEST_F(FileOpenTest, EachKindOfFileGoesToItsProgram) {
  struct Case {
    const char* file;
    int openAs;
    std::vector<std::string> started;  // program, then arguments; "{}" is the file
  } cases[] = {
      {"fax.PQX", OPENAS_AUTO, {"viewer", "{}"}},
      {"scan.jpg", OPENAS_AUTO, {"viewer", "{}"}},
      {"Home Office.pqc", OPENAS_AUTO, {"terminal", "{}"}},
      {"learn.srp", OPENAS_AUTO, {"terminal", "{}"}},
      {"learn.srp", OPENAS_SCRIPT, {"terminal", "{}"}},
      {"learn.srp", OPENAS_TEXT, {"editor", "{}"}},
      {"my letter.cvr", OPENAS_AUTO, {"viewer", "{}", "COVERPAGE"}},
      {"friends.dbf", OPENAS_AUTO, {"phone", "{}"}},
      {"friends.LST", OPENAS_AUTO, {"phone", "{}"}},
      {"top.hdr", OPENAS_AUTO, {"viewer", "{}", "COVERPAGE", "HEADER"}},
      {"report.txt", OPENAS_AUTO, {"editor", "{}"}},
      {"report.txt", OPENAS_TEXT, {"editor", "{}"}},
      {"data.xyz", OPENAS_AUTO, {"shellopen", "{}"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " as " + std::to_string(c.openAs));
    std::string path = Doc(c.file);
    PelquinSetMessageBoxAnswer(IDOK);
    ASSERT_TRUE(Open(path, c.openAs));
    std::vector<std::string> want = c.started;
    for (std::string& w : want)
      if (w == "{}") w = path;
    EXPECT_EQ(Record(), want);
    EXPECT_EQ(busy_, 0) << "the busy flag is cleared";
    PelquinSetMessageBoxAnswer(0);
  }
}

// On a desktop a text file goes to the desktop's program for it.
TEST_F(FileOpenTest, OnADesktopTextFilesOpenThroughXdgOpen) {
  setenv("DISPLAY", ":77", 1);
  for (const char* file : {"report.txt", "learn.srp"}) {
    SCOPED_TRACE(file);
    const std::string path = Doc(file);
    ASSERT_TRUE(Open(path, OPENAS_TEXT));
    EXPECT_EQ(Record(), (std::vector<std::string>{"xdg-open", path}));
  }
}

TEST_F(FileOpenTest, WhatCannotBeStartedSaysSoOnceAndCaptureFilesStartNothing) {
  struct Case {
    const char* what;
    const char* file;
    int openAs;
    bool message;
  } cases[] = {
      {"a capture file", "session.cap", OPENAS_AUTO, false},
      {"no extension and no association", "README", OPENAS_AUTO, true},
      {"an extension nobody opens", "thing.qqq", OPENAS_AUTO, true},
      {"the viewer is missing", "fax.pqx", OPENAS_AUTO, true},
      {"the text editor is missing", "learn.srp", OPENAS_TEXT, true},
      {"no text editor for a text file", "report.txt", OPENAS_AUTO, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string(c.what) == "the viewer is missing") fs::remove(tools_ + "/viewer");
    if (std::string(c.what) == "the text editor is missing") unsetenv("VISUAL");
    std::string path = Doc(c.file);
    // A marker box, so the last box tells whether the command showed one.
    PelquinSetMessageBoxAnswer(IDOK);
    MessageBox(nullptr, "marker", "marker", MB_OK);
    PelquinSetMessageBoxAnswer(IDOK);  // a second box would wait for a person
    ASSERT_TRUE(Open(path, c.openAs));
    std::string text;
    PelquinLastMessageBox(&text, nullptr, nullptr);
    EXPECT_EQ(text, c.message ? "Unable to execute" : "marker");
    EXPECT_TRUE(Record(0).empty());
    EXPECT_EQ(busy_, 0);
    PelquinSetMessageBoxAnswer(0);
  }
}

TEST_F(FileOpenTest, ACancelledDialogOrABusyFrameStartsNothing) {
  std::string path = Doc("fax.pqx");
  ModalStep cancel([&] {
    HWND dlg = FindWindow(nullptr, "Open");
    ASSERT_NE(dlg, nullptr);
    SetDlgItemText(dlg, kFileEdit, path.c_str());
    PostMessage(dlg, WM_COMMAND, IDCANCEL, 0);
  });
  FileOpenCommand(nullptr, busy_);
  EXPECT_TRUE(cancel.ran());
  EXPECT_EQ(busy_, 0);
  EXPECT_TRUE(Record(0).empty());

  // While another command dialog is open, Open does nothing at all.
  busy_ = 1;
  bool shown = false;
  {
    // Starts out false and turns true if an Open dialog is found. The inner block ends this step's
    // life before the next part sets up its own.
    ModalStep look([&] { shown = FindWindow(nullptr, "Open") != nullptr; });
    FileOpenCommand(nullptr, busy_);
    testenv::PumpMessages();
  }
  EXPECT_FALSE(shown);
  EXPECT_EQ(busy_, 1) << "the running command's flag is left alone";

  // A second Open while the dialog is up is refused the same way.
  busy_ = 0;
  bool nested = false;
  ModalStep again([&] {
    HWND dlg = FindWindow(nullptr, "Open");
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(busy_, 1);
    // Called from inside the running dialog with busy_ at 1. Were it not refused, a second dialog
    // would open here and the lines below would have to wait for it.
    FileOpenCommand(nullptr, busy_);  // returns at once
    nested = true;
    PostMessage(dlg, WM_COMMAND, IDCANCEL, 0);
  });
  FileOpenCommand(nullptr, busy_);
  EXPECT_TRUE(nested);
  EXPECT_EQ(busy_, 0);
}

TEST_F(FileOpenTest, TheOpenDialogOffersOpenAsAndTheSuitesFileTypes) {
  std::string path = Doc("learn.srp");
  std::vector<std::string> openAs, filters;
  int selected = -1;
  // The starting values are the opposite of what is expected, so a step that never ran cannot pass
  // the checks.
  bool readOnlyShown = true, helpShown = false;
  UINT helpBefore = PelquinHelpCount();
  std::string help;
  CFileOpenDlg dlg(nullptr);
  EXPECT_EQ(dlg.GetOpenAs(), OPENAS_AUTO);
  // 0x74 is all four flags together: 0x04 hide read-only, 0x10 show help, 0x20 hook and 0x40
  // template.
  EXPECT_EQ(dlg.m_ofn.Flags & (OFN_SHOWHELP | OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE), 0x74u);
  ModalStep step([&] {
    HWND d = FindWindow(nullptr, "Open");
    ASSERT_NE(d, nullptr);
    // CB_GETLBTEXT takes no buffer length, so each entry has to fit in 63 characters plus the
    // null.
    char text[64];
    for (int i = 0; i < int(SendDlgItemMessage(d, IDC_OPENAS, CB_GETCOUNT, 0, 0)); ++i) {
      SendDlgItemMessage(d, IDC_OPENAS, CB_GETLBTEXT, i, (LPARAM)text);
      openAs.push_back(text);
    }
    selected = int(SendDlgItemMessage(d, IDC_OPENAS, CB_GETCURSEL, 0, 0));
    for (int i = 0; i < int(SendDlgItemMessage(d, kFilterCombo, CB_GETCOUNT, 0, 0)); ++i) {
      SendDlgItemMessage(d, kFilterCombo, CB_GETLBTEXT, i, (LPARAM)text);
      filters.push_back(text);
    }
    readOnlyShown = IsWindowVisible(GetDlgItem(d, kReadOnly));
    helpShown = IsWindowVisible(GetDlgItem(d, ID_HELP));
    // Sent, not posted, so the help request has been handled before the help window is read on the
    // next line.
    SendMessage(d, WM_COMMAND, ID_HELP, 0);
    HWND helpWnd = PelquinHelpWindow();
    if (helpWnd) help = DlgText(helpWnd, 100);
    SetDlgItemText(d, kFileEdit, path.c_str());
    SendDlgItemMessage(d, IDC_OPENAS, CB_SETCURSEL, OPENAS_TEXT, 0);
    PostMessage(d, WM_COMMAND, IDOK, 0);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(openAs, (std::vector<std::string>{"Auto", "Text", "Script"}));
  EXPECT_EQ(selected, 0);
  // An assertion that stops the test, because the lines below index entries 0 and 9.
  ASSERT_EQ(filters.size(), 10u);
  EXPECT_EQ(filters[0], "Fax Files (*.pqx;*.jvx;*.rec) ");
  EXPECT_EQ(filters[9], "All Files (*.*) ");
  EXPECT_FALSE(readOnlyShown);
  EXPECT_TRUE(helpShown);
  EXPECT_EQ(PelquinHelpCount(), helpBefore + 1);
  EXPECT_NE(help.find("Help context 4102"), std::string::npos) << help;
  EXPECT_EQ(dlg.GetOpenAs(), OPENAS_TEXT);
  EXPECT_EQ(std::string(dlg.GetPathName()), path);
  // Open As does not alter the file's type: the dialog reports Text as the choice while FileType
  // still gives script from the extension.
  EXPECT_EQ(FileType(dlg), FILETYPE_SCRIPT);
}

TEST(FileNewDialog, ListsTheSixKindsAndGivesTheChosenOne) {
  CMainApp app;
  struct Case {
    const char* how;
    // The list index to select, or -1 to leave the dialog's own starting selection alone.
    int pick;
    int result;
    int choice;
  } cases[] = {
      {"OK on the first entry as it starts", -1, IDOK, 0},
      {"OK on Phone Book", 3, IDOK, 3},
      {"double click on Script File", 4, IDOK, 4},
      {"Cancel", 2, IDCANCEL, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    std::vector<std::string> entries;
    std::vector<LRESULT> data;
    std::string caption;
    CFileNewDlg dlg(nullptr);
    ModalStep step([&] {
      HWND d = FindWindow(nullptr, "New");
      ASSERT_NE(d, nullptr);
      HWND list = GetDlgItem(d, IDC_NEWLIST);
      char text[64];
      for (int i = 0; i < int(SendMessage(list, LB_GETCOUNT, 0, 0)); ++i) {
        SendMessage(list, LB_GETTEXT, i, (LPARAM)text);
        entries.push_back(text);
        // The item data is collected with the text to check that each entry carries its own
        // number, 0 to 5, in the order shown.
        data.push_back(SendMessage(list, LB_GETITEMDATA, i, 0));
      }
      EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 0);
      if (c.pick >= 0) SendMessage(list, LB_SETCURSEL, c.pick, 0);
      // rfind with position 0 is a prefix test, so the case whose description begins with "double"
      // takes the double-click route. The message carries the list's handle and LBN_DBLCLK packed
      // together in lParam, and the dialog should end with IDOK without the button being pressed.
      if (std::string(c.how).rfind("double", 0) == 0)
        SendMessage(d, WM_COMMAND, IDC_NEWLIST, MAKELPARAM(HandleValue(list), LBN_DBLCLK));
      else
        PostMessage(d, WM_COMMAND, c.result, 0);
    });
    EXPECT_EQ(dlg.DoModal(), c.result);
    EXPECT_EQ(entries, (std::vector<std::string>{"Connection File", "Cover Page File", "Header File", "Phone Book",
                                                 "Script File", "Text File"}));
    EXPECT_EQ(data, (std::vector<LRESULT>{0, 1, 2, 3, 4, 5}));
    // The choice is checked after OK alone; after Cancel the value in the table is not compared.
    if (c.result == IDOK) {
      EXPECT_EQ(dlg.GetChoice(), c.choice);
    }
    EXPECT_EQ(dlg.GetHelpID(), kFileNewHelpId);
  }
}

}  // namespace
