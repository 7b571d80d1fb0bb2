// The hotkey library as the main program uses it: loaded by its profile item
// at start-up, its table kept in the hot-key file and edited in its dialog.
#include "kxhotk1.h"

#include <gtest/gtest.h>

#include <string>

#include "kxcmmn1.h"
#include "modalstep.h"
#include "testenv.h"
#include "winpump.h"

namespace {

using testenv::ModalStep;

// The entries come out of GetProcAddress as untyped addresses, so nothing checks these signatures
// against the library; a changed export has to be changed here too.
typedef int (*PFN_INIT)(const char*, const char*, void*, long, long);
typedef int (*PFN_DEINIT)();
typedef int (*PFN_ENABLE)(int);
typedef int (*PFN_DIALOG)(int, void*);

// List rows count from 0. The tests also use row 3 for Terminal and row 5 for InBox.
constexpr int kSendFax = 0, kLog = 4;  // places in the dialog's list

// Loads the library afresh for each test, with a folder and an owner window of its own. Init is
// left to the tests because one of them opens the dialog before it.
class HotKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(KXLOADLIBRARY(&lib_, 13, 1), 0u) << "the library of short-string item 13";
    init_ = reinterpret_cast<PFN_INIT>(GetProcAddress(lib_, "InitHotKey"));
    deinit_ = reinterpret_cast<PFN_DEINIT>(GetProcAddress(lib_, "DeinitHotKey"));
    enable_ = reinterpret_cast<PFN_ENABLE>(GetProcAddress(lib_, "EnableAllHotKeys"));
    dialog_ = reinterpret_cast<PFN_DIALOG>(GetProcAddress(lib_, "HotKeyDialog"));
    ASSERT_TRUE(init_ && deinit_ && enable_ && dialog_);
    folder_ = testenv::MakeTempDir("hotkeys");
    main_ = CreateWindow("STATIC", "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 400, 300, nullptr, nullptr,
                         nullptr, nullptr);
    // The block names the owner by a 16-bit handle value at offset 4; the rest stays zero.
    le::Put16(block_, 4, uint16_t(HandleValue(main_)));
  }
  // Runs even when an ASSERT ended SetUp early, hence the null checks. The deinit entry lies
  // inside the library, so it must be called before FreeLibrary.
  void TearDown() override {
    if (deinit_) deinit_();
    if (lib_) FreeLibrary(lib_);
    DestroyWindow(main_);
  }
  // With this second argument the first is a folder and KXHOTK_FILE is the file in it; with an
  // empty one, as in the last test, the first argument is the file itself.
  void Init() { ASSERT_EQ(init_(folder_.c_str(), "locations", block_, 46081L, 46082L), 1); }
  std::string File() { return folder_ + "/" KXHOTK_FILE; }
  // Reads the file, not the dialog, so it shows only what was saved. A missing entry and an empty
  // one both give "".
  std::string Key(const char* command) {
    char value[64] = "";
    GetPrivateProfileString(KXHOTK_SECTION, command, "", value, sizeof value, File().c_str());
    return value;
  }

  HINSTANCE lib_ = nullptr;
  PFN_INIT init_ = nullptr;
  PFN_DEINIT deinit_ = nullptr;
  PFN_ENABLE enable_ = nullptr;
  PFN_DIALOG dialog_ = nullptr;
  std::string folder_;
  HWND main_ = nullptr;
  uint8_t block_[174] = {};
};

// Searches by title alone and gives null while no dialog is open, which the last test relies on.
HWND Dialog() { return FindWindow(nullptr, KXHOTK_TITLE); }

// LB_SETCURSEL sends no LBN_SELCHANGE, so the notification is sent by hand. It is packed the
// 16-bit way: the id in wParam, the control's handle in the low word of lParam and the code in the
// high word.
void Select(HWND dlg, int index) {
  HWND list = GetDlgItem(dlg, IDC_HK_LIST);
  SendMessage(list, LB_SETCURSEL, index, 0);
  SendMessage(dlg, WM_COMMAND, IDC_HK_LIST, MAKELPARAM(HandleValue(list), LBN_SELCHANGE));
}

// Types a key for the selected command and presses Set.
void SetKey(HWND dlg, const char* text) {
  SetDlgItemText(dlg, IDC_HK_KEY, text);
  // Sent, not posted: Set has been handled on return, so the row or the message can be read at
  // once.
  SendMessage(dlg, WM_COMMAND, IDC_HK_SET, MAKELPARAM(HandleValue(GetDlgItem(dlg, IDC_HK_SET)), BN_CLICKED));
}

// A row is the command, a tab and its key; with no key the tab still stands, as in "Log\t".
std::string Line(HWND dlg, int index) {
  char text[128] = "";
  SendDlgItemMessage(dlg, IDC_HK_LIST, LB_GETTEXT, index, (LPARAM)text);
  return text;
}

TEST_F(HotKeyTest, TheDialogSetsKeysAndOkWritesThemToTheFile) {
  Init();
  HWND owner = nullptr;
  std::string shown, line;
  // The step must exist before dialog_ is called, since that call returns only once the dialog
  // closes. The posted message waits in the queue until the dialog's own loop dispatches it.
  ModalStep step([&] {
    HWND dlg = Dialog();
    ASSERT_NE(dlg, nullptr);
    owner = GetParent(dlg);
    Select(dlg, kSendFax);
    SetKey(dlg, " ctrl + alt + s ");
    line = Line(dlg, kSendFax);
    Select(dlg, kLog);
    SetKey(dlg, "f5");
    // Coming back from Log makes the dialog fill the field from its table, so the text read next
    // is the normalised key and not what was typed.
    Select(dlg, kSendFax);
    shown = testenv::DlgText(dlg, IDC_HK_KEY);
    // Posted so that the step returns to the modal loop before the dialog ends.
    PostMessage(dlg, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(dialog_(0, block_), IDOK);
  EXPECT_EQ(owner, main_) << "the dialog is owned by the window of the block";
  EXPECT_EQ(line, "Send Fax\tCtrl+Alt+S");
  EXPECT_EQ(shown, "Ctrl+Alt+S") << "selecting a command shows its key";
  EXPECT_EQ(Key("Send Fax"), "Ctrl+Alt+S");
  EXPECT_EQ(Key("Log"), "F5");
  EXPECT_EQ(Key("Terminal"), "");
}

// Modifiers may come in any order or case and are stored as Ctrl, Alt, Shift. A letter needs Ctrl
// or Alt, so "shift+s" is refused, while F1 stands alone. F13 and a number too long for an int are
// both out of range.
TEST_F(HotKeyTest, OnlyRealHotKeysAreTakenAndOthersGetAMessage) {
  struct Case {
    const char* typed;
    const char* stored;  // "" refused
  } cases[] = {
      {"alt+shift+7", "Alt+Shift+7"}, {"CONTROL+f12", "Ctrl+F12"}, {"F1", "F1"},     {"shift+ctrl+q", "Ctrl+Shift+Q"},
      {"s", ""},                      {"shift+s", ""},             {"ctrl+alt", ""}, {"ctrl++s", ""},
      {"F13", ""},                    {"F99999999999999", ""},     {"ctrl+s+x", ""}, {"ctrl+%", ""},
  };
  Init();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Every case starts from Alt+1, so a refused key can be told from a cleared one.
    WritePrivateProfileString(KXHOTK_SECTION, "Send Fax", "Alt+1", File().c_str());
    std::string message = "none";
    ModalStep step([&] {
      HWND dlg = Dialog();
      ASSERT_NE(dlg, nullptr);
      Select(dlg, kSendFax);
      // The answer must be in place before SetKey, because a refusal brings up its message box
      // inside that call.
      PelquinSetMessageBoxAnswer(IDOK);
      PelquinLastMessageBox(nullptr, nullptr, nullptr);
      SetKey(dlg, c.typed);
      PelquinSetMessageBoxAnswer(0);
      std::string text;
      PelquinLastMessageBox(&text, nullptr, nullptr);
      // Only the refusal's own wording counts; with other text the message stays "none".
      if (text.find("is not a hot key") != std::string::npos) message = text;
      PostMessage(dlg, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(dialog_(0, block_), IDOK);
    if (*c.stored) {
      EXPECT_EQ(Key("Send Fax"), c.stored);
      EXPECT_EQ(message, "none");
    } else {
      EXPECT_EQ(Key("Send Fax"), "Alt+1") << "a refused key leaves the old one";
      EXPECT_NE(message.find(c.typed), std::string::npos) << message;
    }
  }
}

TEST_F(HotKeyTest, AKeyOfAnotherCommandIsRefusedAndClearRemovesOne) {
  Init();
  // Written after Init, so the dialog has to read the file when it opens.
  WritePrivateProfileString(KXHOTK_SECTION, "Send Fax", "Ctrl+Alt+S", File().c_str());
  WritePrivateProfileString(KXHOTK_SECTION, "Log", "Ctrl+Alt+L", File().c_str());
  std::string text;
  ModalStep step([&] {
    HWND dlg = Dialog();
    ASSERT_NE(dlg, nullptr);
    Select(dlg, kLog);
    PelquinSetMessageBoxAnswer(IDOK);
    // The same key as Send Fax's with its modifiers swapped: the clash must be found on the
    // normalised form.
    SetKey(dlg, "alt+ctrl+s");
    PelquinSetMessageBoxAnswer(0);
    PelquinLastMessageBox(&text, nullptr, nullptr);
    Select(dlg, kSendFax);
    SendMessage(dlg, WM_COMMAND, IDC_HK_CLEAR, 0);
    PostMessage(dlg, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(dialog_(0, block_), IDOK);
  EXPECT_EQ(text, "Ctrl+Alt+S is already the hot key of Send Fax.");
  EXPECT_EQ(Key("Log"), "Ctrl+Alt+L");
  EXPECT_EQ(Key("Send Fax"), "") << "cleared";
  // Key() cannot tell an empty entry from a missing one, so the raw text is searched.
  EXPECT_EQ(testenv::ReadFile(File()).find("Send Fax"), std::string::npos) << "a cleared key leaves the file";
}

TEST_F(HotKeyTest, CancelLeavesTheFileAndBadEntriesShowAsNone) {
  Init();
  testenv::WriteFile(File(), "[HotKeys]\nSend Fax=Ctrl+Alt+S\nLog=banana\nTerminal=Ctrl+Alt+S\nInBox=Alt+I\n");
  const std::string before = testenv::ReadFile(File());
  std::string send, log, terminal, inbox;
  ModalStep step([&] {
    HWND dlg = Dialog();
    ASSERT_NE(dlg, nullptr);
    send = Line(dlg, kSendFax);
    log = Line(dlg, kLog);
    terminal = Line(dlg, 3);
    inbox = Line(dlg, 5);
    Select(dlg, kLog);
    // A valid change is made first, so an unchanged file shows that Cancel dropped it. The bad
    // entries must not be tidied away either.
    SetKey(dlg, "F2");
    PostMessage(dlg, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(dialog_(0, block_), IDCANCEL);
  EXPECT_EQ(send, "Send Fax\tCtrl+Alt+S");
  EXPECT_EQ(log, "Log\t") << "not a hot key";
  EXPECT_EQ(terminal, "Terminal\t") << "a key named twice stays with its first command";
  EXPECT_EQ(inbox, "InBox\tAlt+I");
  EXPECT_EQ(testenv::ReadFile(File()), before);
}

TEST_F(HotKeyTest, WithoutInitNoDialogAndTheEnabledStateToggles) {
  bool shown = false;
  {
    ModalStep step([&] { shown = Dialog() != nullptr; });
    EXPECT_EQ(dialog_(0, block_), IDCANCEL);
    // No modal loop ran, so the posted step is still waiting; pumping runs it before its window is
    // destroyed at the end of this scope.
    testenv::PumpMessages();
  }
  EXPECT_FALSE(shown);
  EXPECT_EQ(init_(nullptr, nullptr, nullptr, 46081L, 46082L), 0);
  Init();
  // The return value is the state before the call: on after Init, then off, then on.
  EXPECT_EQ(enable_(0), 1);
  EXPECT_EQ(enable_(1), 0);
  EXPECT_EQ(enable_(1), 1);
  // A file named directly is used as it stands.
  std::string named = folder_ + "/keys.ini";
  // A second init without a deinit between them switches to the new file.
  ASSERT_EQ(init_(named.c_str(), "", block_, 46081L, 46082L), 1);
  ModalStep step([&] {
    HWND dlg = Dialog();
    ASSERT_NE(dlg, nullptr);
    Select(dlg, kSendFax);
    SetKey(dlg, "alt+x");
    PostMessage(dlg, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(dialog_(0, nullptr), IDOK) << "no block: a dialog without an owner";
  char value[32] = "";
  GetPrivateProfileString(KXHOTK_SECTION, "Send Fax", "", value, sizeof value, named.c_str());
  EXPECT_STREQ(value, "Alt+X");
}

}  // namespace
