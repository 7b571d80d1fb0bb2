// The resource compiler and the resources it compiles into a module.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "res_test.h"
#include "testenv.h"
#include "windows.h"

namespace {

HINSTANCE Self() { return PelquinCurrentInstance(); }

// Goes through the find, load and lock steps and gives the resource's bytes with their length. If
// the resource is not found the answer is null and *size keeps its old value, so callers check the
// pointer first.
const BYTE* Data(LPCSTR name, LPCSTR type, DWORD* size) {
  HRSRC r = FindResource(Self(), name, type);
  if (!r) return nullptr;
  *size = SizeofResource(Self(), r);
  return static_cast<const BYTE*>(LockResource(LoadResource(Self(), r)));
}

// Puts the word together from single bytes, low byte first, because fields in these blocks often
// lie at odd addresses.
WORD W(const BYTE* p) { return WORD(p[0] | p[1] << 8); }
DWORD D(const BYTE* p) { return DWORD(W(p)) | DWORD(W(p + 2)) << 16; }

// Runs pqrc on a script; its exit code, with what it printed in *out.
int RunCompiler(const std::string& script, std::string* out) {
  std::string pqrc = testenv::BinDir() + "/pqrc";
  std::string cpp = script + ".cpp";
  // The paths are passed to the shell as arguments ($0 and $@) and so need no quoting. exec
  // replaces the shell, which makes the exit code the compiler's own, and 2>&1 brings its error
  // messages into *out.
  return testenv::Run({"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", pqrc, "-o", cpp, script}, out);
}

}  // namespace

// Strings are stored in blocks of sixteen, so ids 0 to 15 share the first block and 17 lies in the
// second. The cases reach several blocks, and the misses cover both an empty place in a block and
// a block that does not exist.
TEST(Resources, StringsLoadByIdAndAreCutToTheBuffer) {
  struct {
    UINT id;
    const char* text;
  } cases[] = {
      {IDS_HELLO, "Hello, world"},
      {IDS_QUOTE, "Say \"hi\"\tnow"},
      {17, "seventeen"},
      {IDS_LONG, "A string in another block"},
  };
  for (auto& c : cases) {
    char buf[64];
    EXPECT_EQ(LoadString(Self(), c.id, buf, sizeof buf), int(std::strlen(c.text))) << c.id;
    EXPECT_STREQ(buf, c.text) << c.id;
  }
  char small[6];
  // Six bytes hold five characters and the closing zero; the answer counts the characters only.
  EXPECT_EQ(LoadString(Self(), IDS_HELLO, small, sizeof small), 5);
  EXPECT_STREQ(small, "Hello");
  // Filled beforehand, so that the empty text afterwards proves that a miss still writes the
  // closing zero.
  char buf[16] = "untouched";
  EXPECT_EQ(LoadString(Self(), 3, buf, sizeof buf), 0);  // no such string in a block that exists
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(LoadString(Self(), 9999, buf, sizeof buf), 0);
  EXPECT_EQ(LoadString(nullptr, IDS_HELLO, buf, sizeof buf), 12);  // null: the program itself
  // Another module's instance has none of this program's resources.
  EXPECT_EQ(LoadString((HINSTANCE)(uintptr_t)0x7777, IDS_HELLO, buf, sizeof buf), 0);
}

// Walks the compiled template byte by byte. The fields are packed without alignment, and the texts
// have no fixed length, so each step depends on the one before it: a wrong length early on makes
// all later checks fail.
TEST(Resources, DialogTemplateHasTheControlsAndStyles) {
  DWORD size = 0;
  const BYTE* p = Data(MAKEINTRESOURCE(IDD_FORM), RT_DIALOG, &size);
  ASSERT_NE(p, nullptr);
  ASSERT_GT(size, 20u);
  const DWORD DS_MODALFRAME_ = 0x80, DS_SETFONT_ = 0x40, WS_CAPTION_ = 0x00C00000;
  DWORD style = D(p);
  EXPECT_EQ(style & (DS_MODALFRAME_ | DS_SETFONT_ | WS_CAPTION_), DS_MODALFRAME_ | DS_SETFONT_ | WS_CAPTION_);
  EXPECT_EQ(p[4], 8);  // controls
  EXPECT_EQ(W(p + 5), 10);
  EXPECT_EQ(W(p + 9), 200);
  // The fixed part takes 13 bytes: a style of 4, a count of 1 and four words for position and
  // size.
  const BYTE* q = p + 13;
  EXPECT_EQ(*q, 0);  // no menu
  ++q;
  EXPECT_EQ(*q, 0);  // no class
  ++q;
  EXPECT_STREQ(reinterpret_cast<const char*>(q), "Form");
  // "Form" and its zero.
  q += 5;
  // The point size and the face name are there because DS_SETFONT is in the style; without that
  // bit the controls would follow the caption directly.
  EXPECT_EQ(W(q), 8);
  q += 2;
  EXPECT_STREQ(reinterpret_cast<const char*>(q), "MS Sans Serif");
  q += std::strlen("MS Sans Serif") + 1;
  struct Want {
    WORD id;
    BYTE cls;
    const char* text;
    // Bits that must be on and bits that must be off. Bits in neither mask are not checked.
    DWORD set, clear;
  } want[] = {
      {0xFFFF, 0x82, "&Name:", 0x50020000, 0},
      {IDC_NAME, 0x81, "", 0x50810080, 0},  // child, visible, border, tab stop, auto scroll
      {IDC_URGENT, 0x80, "&Urgent", 0x50010003, 0},
      {IDC_LIST, 0x83, "", 0x50A10003, 0},
      {IDC_KIND, 0x85, "", 0x50210003, 0},
      {IDC_PLACE, 0x85, "", 0x50210002, 0x1},  // a given combo type replaces the default simple one
      {IDOK, 0x80, "OK", 0x50010001, 0},
      {IDCANCEL, 0x80, "Cancel", 0x50000000, 0x00010000},  // NOT WS_TABSTOP
  };
  for (const Want& w : want) {
    // Makes sure that the 15 fixed bytes of a control lie within the resource before they are
    // read.
    ASSERT_LT(size_t(q - p) + 15, size_t(size));
    // A control starts with four words for position and size, then comes the id at 8, the style at
    // 10 and the class byte at 14. Its text begins at 15.
    EXPECT_EQ(W(q + 8), w.id);
    DWORD s = D(q + 10);
    EXPECT_EQ(s & w.set, w.set) << w.text << std::hex << " style " << s;
    EXPECT_EQ(s & w.clear, 0u) << w.text;
    EXPECT_EQ(q[14], w.cls) << w.text;
    q += 15;
    EXPECT_STREQ(reinterpret_cast<const char*>(q), w.text);
    q += std::strlen(w.text) + 1;
    EXPECT_EQ(*q, 0);  // creation data
    ++q;
  }
  // The walk must end exactly at the resource's size, so neither padding nor a further control can
  // hide behind the last one.
  EXPECT_EQ(size_t(q - p), size_t(size));
}

TEST(Resources, MenuAcceleratorsBitmapIconAndNamedData) {
  DWORD size = 0;
  const BYTE* m = Data(MAKEINTRESOURCE(IDM_MAIN), RT_MENU, &size);
  ASSERT_NE(m, nullptr);
  // Header, then POPUP "&File" { Open, separator, Exit(grayed, end) }, Help(end).
  const BYTE* q = m + 4;
  // A popup has flags and text but no id, so its text starts after 2 bytes. Plain items carry an
  // id as well, and theirs starts after 4.
  EXPECT_EQ(W(q), 0x10);
  EXPECT_STREQ(reinterpret_cast<const char*>(q + 2), "&File");
  q += 2 + 6;
  EXPECT_EQ(W(q), 0);
  EXPECT_EQ(W(q + 2), IDM_OPEN);
  q += 4 + std::strlen("&Open...") + 1;
  EXPECT_EQ(W(q), 0);  // separator
  EXPECT_EQ(W(q + 2), 0);
  // Flags, id and the single zero of the empty text.
  q += 5;
  EXPECT_EQ(W(q), 0x80 | 0x01);  // end of the popup, grayed
  EXPECT_EQ(W(q + 2), IDM_EXIT);
  q += 4 + std::strlen("E&xit") + 1;
  // The end bit stands on the last item of each level: on Exit for the popup and here for the menu
  // itself.
  EXPECT_EQ(W(q), 0x80);
  EXPECT_EQ(W(q + 2), IDM_HELP);

  HACCEL acc = LoadAccelerators(Self(), MAKEINTRESOURCE(IDA_MAIN));
  ASSERT_NE(acc, nullptr);
  ACCEL a[4];
  // There is room for four entries, so an unwanted fourth would show in the count.
  ASSERT_EQ(PelquinAcceleratorEntries(acc, a, 4), 3);
  EXPECT_EQ(a[0].fVirt, FVIRTKEY);
  EXPECT_EQ(a[0].key, 0x70);
  EXPECT_EQ(a[0].cmd, IDM_HELP);
  EXPECT_EQ(a[1].fVirt, 0);
  // Control characters are the letter's code less 64: 'O' is 79, which gives 15.
  EXPECT_EQ(a[1].key, 15);  // ^O
  EXPECT_EQ(a[2].fVirt, FVIRTKEY | FALT);
  EXPECT_EQ(a[2].key, 'X');

  HBITMAP bm = LoadBitmap(Self(), MAKEINTRESOURCE(IDB_TINY));
  ASSERT_NE(bm, nullptr);
  BITMAP info{};
  ASSERT_EQ(GetObject(bm, sizeof info, &info), int(sizeof info));
  EXPECT_EQ(info.bmWidth, 2);
  EXPECT_EQ(info.bmHeight, 2);
  HDC dc = CreateCompatibleDC(nullptr);
  // The old bitmap is kept to be selected again later, since a bitmap must not be deleted while a
  // device context holds it.
  HGDIOBJ old = SelectObject(dc, bm);
  // The four pixels have four different colours, so swapped rows, swapped columns or an exchange
  // of red and blue would each be noticed.
  EXPECT_EQ(GetPixel(dc, 0, 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(255, 255, 255));
  SelectObject(dc, old);
  DeleteObject(bm);
  EXPECT_EQ(LoadBitmap(Self(), MAKEINTRESOURCE(999)), nullptr);

  HICON icon = LoadIcon(Self(), MAKEINTRESOURCE(IDI_APP));
  ASSERT_NE(icon, nullptr);
  HBITMAP canvas = CreateBitmap(20, 20, 1, 24, nullptr);
  SelectObject(dc, canvas);
  EXPECT_TRUE(DrawIcon(dc, 2, 2, icon));
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(255, 255, 0));
  // Drawn at 2, the icon covers 16 pixels, 2 to 17. The pixel at 18 is the first beyond it and
  // must still be black.
  EXPECT_EQ(GetPixel(dc, 17, 17), RGB(255, 255, 0));
  EXPECT_EQ(GetPixel(dc, 18, 18), RGB(0, 0, 0));
  // The context goes first, so that the canvas is no longer selected when it is deleted.
  DeleteDC(dc);
  DeleteObject(canvas);

  // Named resources match ignoring case; "#n" names an id.
  const BYTE* named = Data("NAMED", RT_RCDATA, &size);
  ASSERT_NE(named, nullptr);
  // Two words and the two letters: a string in raw data gets no closing zero of its own.
  ASSERT_EQ(size, 6u);
  EXPECT_EQ(W(named), 1);
  EXPECT_EQ(W(named + 2), 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(named + 4), 2), "ab");
  EXPECT_NE(FindResource(Self(), "#100", RT_DIALOG), nullptr);
  // Id 100 exists as a dialog only; the type is part of the lookup.
  EXPECT_EQ(FindResource(Self(), "#100", RT_MENU), nullptr);
  // A made-up handle has to be recognised as unknown and not followed as an address.
  EXPECT_EQ(LockResource((HGLOBAL)(uintptr_t)0x123456), nullptr);
}

// Each script has one mistake, and the message must name it, in most cases with the file and line.
// In min_div.rc the product is 2 to the power 63, which wraps to the lowest 64-bit number.
// Dividing that by -1 would trap on some processors, so reaching the #error line shows that the
// compiler got through the division with a negative result.
TEST(ResourceCompiler, MistakesFailWithFileAndLine) {
  std::string dir = testenv::MakeTempDir("rc");
  testenv::WriteFile(dir + "/ids.h", "#define IDC_A 10\n");
  struct {
    const char* name;
    const char* script;
    const char* message;  // expected in the output, after "<file>:"
  } cases[] = {
      {"unknown_id.rc",
       "#include \"ids.h\"\n1 DIALOG 0, 0, 10, 10\nBEGIN\n  EDITTEXT IDC_NOPE, 1, 1, 5, 5\nEND\n",
       "unknown_id.rc:4: error: unknown identifier 'IDC_NOPE'"},
      {"missing_comma.rc", "STRINGTABLE\nBEGIN\n  1 \"a\"\n  2 3\nEND\n", "missing_comma.rc:4: error: expected the string"},
      {"missing_file.rc", "\n\n1 BITMAP \"nothere.bmp\"\n", "missing_file.rc:3: error: cannot find bitmap file 'nothere.bmp'"},
      {"missing_include.rc", "#include \"nothere.h\"\n", "missing_include.rc:1: error: cannot find include file"},
      {"no_end.rc", "1 MENU\nBEGIN\n  MENUITEM \"a\", 1\n", "error: missing END"},
      {"dup_string.rc", "STRINGTABLE\nBEGIN\n 1 \"a\"\n 1 \"b\"\nEND\n", "dup_string.rc:4: error: string 1 is defined twice"},
      {"open_if.rc", "#ifdef X\n1 RCDATA BEGIN 1 END\n", "error: #if without #endif"},
      {"bad_type.rc", "1 WIDGET\n", "bad_type.rc:1: error: expected the data file name"},
      {"error_directive.rc", "\n#error stop here\n", "error_directive.rc:2: error: #error stop here"},
      {"bad_control.rc", "1 DIALOG 0,0,1,1\nBEGIN\n BUTTONX \"a\", 1, 0,0,1,1\nEND\n",
       "bad_control.rc:3: error: unknown control statement 'BUTTONX'"},
      {"unterminated.rc", "STRINGTABLE\nBEGIN\n 1 \"abc\nEND\n", "unterminated.rc:3: error: unterminated string"},
      // Scripts that would trap, overflow the stack or never end stop within bounds.
      {"long_name.rc", nullptr, "long_name.rc:1: error: cannot find bitmap file"},
      {"min_div.rc", "#if 0x40000000 * 0x40000000 * 8 / -1 < 0\n#error wrapped\n#endif\n", "min_div.rc:2: error: #error wrapped"},
      {"deep.rc", nullptr, "deep.rc:1: error: expression nested too deep"},
      {"bomb.rc", nullptr, "error: macros expand to more than a million tokens"},
  };
  // Each macro stands for two of the one before, so A3 already gives 8 tokens and A40 would give 2
  // to the power 40. The compiler has to stop by its own limit.
  std::string bomb = "#define A0 1\n";
  for (int i = 1; i <= 40; ++i)
    bomb += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + ", A" + std::to_string(i - 1) + "\n";
  bomb += "1 RCDATA BEGIN A40 END\n";
  // Kept in an array for the rest of the test, because the cases hold only pointers into these
  // strings.
  const std::string generated[] = {
      "1 BITMAP \"" + std::string(300, 'n') + ".bmp\"\n",
      "STRINGTABLE BEGIN " + std::string(20000, '(') + "1" + std::string(20000, ')') + " \"x\" END\n",
      bomb,
  };
  // The places are counted from the end of the table, where long_name, min_div, deep and bomb
  // stand in this order. A case added after them would shift these indexes and leave a null script
  // behind.
  cases[std::size(cases) - 4].script = generated[0].c_str();
  cases[std::size(cases) - 2].script = generated[1].c_str();
  cases[std::size(cases) - 1].script = generated[2].c_str();
  for (auto& c : cases) {
    std::string script = testenv::WriteFile(dir + "/" + c.name, c.script);
    std::string out;
    // Exactly 1, so that a compiler that crashes is not taken for one that reported the mistake.
    EXPECT_EQ(RunCompiler(script, &out), 1) << c.name << ": " << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.name << " printed: " << out;
  }
  // Good scripts of the forms programmers write compile.
  struct {
    const char* name;
    const char* script;
  } goodScripts[] = {
      {"cond.rc",
       "#include \"ids.h\"\n#define TWO 2\n#if defined(IDC_A) && IDC_A > TWO\nSTRINGTABLE BEGIN 1 \"yes\" END\n"
       "#elif 1\n#error wrong branch\n#else\n#error wrong branch\n#endif\n"},
      {"dialogex.rc",
       "1 DIALOGEX 0, 0, 100, 50\nSTYLE WS_POPUP | WS_CAPTION\nEXSTYLE WS_EX_TOOLWINDOW\nCAPTION \"x\"\n"
       "FONT 8, \"MS Sans Serif\", 400, 0, 1\nBEGIN\n CONTROL \"a\", 10, \"Button\", BS_AUTOCHECKBOX | WS_TABSTOP, "
       "1, 1, 20, 10, WS_EX_STATICEDGE\n ICON 2, -1, 5, 5\nEND\n"},
      {"version.rc",
       "1 VERSIONINFO\n FILEVERSION 1,0,0,1\n FILEFLAGSMASK 0x3fL\nBEGIN\n BLOCK \"StringFileInfo\"\n BEGIN\n"
       "  VALUE \"FileVersion\", \"1.0\\0\"\n END\nEND\n"},
      {"studio.rc",
       "#ifdef APSTUDIO_INVOKED\n1 TEXTINCLUDE DISCARDABLE\nBEGIN\n \"x\\0\"\nEND\n#endif\n"
       "#ifndef APSTUDIO_INVOKED\n#include \"afxres.rc\"\n#endif\n2 MENU BEGIN POPUP \"&A\" BEGIN END END\n"},
  };
  // In cond.rc the branches not taken hold #error lines, so a wrongly chosen branch fails the
  // compilation. In studio.rc the afxres.rc include must be accepted although the test writes no
  // such file.
  for (auto& g : goodScripts) {
    std::string script = testenv::WriteFile(dir + "/" + g.name, g.script);
    std::string out;
    EXPECT_EQ(RunCompiler(script, &out), 0) << g.name << ": " << out;
  }
  // A good script compiles, and an id from the header is known.
  std::string good = testenv::WriteFile(
      dir + "/good.rc", "#include \"ids.h\"\nSTRINGTABLE\nBEGIN\n IDC_A \"ten\"\nEND\n");
  std::string out;
  EXPECT_EQ(RunCompiler(good, &out), 0) << out;
  std::string cpp = testenv::ReadFile(good + ".cpp");
  EXPECT_NE(cpp.find("PelquinRegisterResources"), std::string::npos);
}

namespace {
// Window procedures are plain functions with nowhere of their own to keep results, so the commands
// received are collected here. Whoever checks them clears the list first.
std::vector<std::pair<WPARAM, LPARAM>> g_commands;
LRESULT CALLBACK CommandProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND) g_commands.emplace_back(wp, lp);
  return DefWindowProc(hwnd, msg, wp, lp);
}
}  // namespace

TEST(Resources, LoadMenuBuildsTheMenuAndAcceleratorsBecomeCommands) {
  HMENU menu = LoadMenu(Self(), MAKEINTRESOURCE(IDM_MAIN));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuItemCount(menu), 2);
  HMENU file = GetSubMenu(menu, 0);
  ASSERT_NE(file, nullptr);
  // The separator counts as an item beside Open and Exit.
  EXPECT_EQ(GetMenuItemCount(file), 3);
  char buf[32];
  GetMenuString(file, IDM_OPEN, buf, sizeof buf, MF_BYCOMMAND);
  EXPECT_STREQ(buf, "&Open...");
  EXPECT_TRUE(GetMenuState(file, IDM_EXIT, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_EQ(GetMenuItemID(menu, 1), UINT(IDM_HELP));
  // Destroys the File submenu too, so neither handle may be used after this.
  DestroyMenu(menu);
  // The id exists, but as a dialog, so it must not be read as a menu.
  EXPECT_EQ(LoadMenu(Self(), MAKEINTRESOURCE(IDD_FORM)), nullptr);

  WNDCLASS wc{};
  wc.lpfnWndProc = CommandProc;
  wc.lpszClassName = "AccelTest";
  RegisterClass(&wc);
  HWND hwnd = CreateWindow("AccelTest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, Self(), nullptr);
  HACCEL acc = LoadAccelerators(Self(), MAKEINTRESOURCE(IDA_MAIN));
  // The lParam 0x20000001 has bit 29 set, which says that Alt is down, and a repeat count of 1.
  // The same X without Alt must pass untouched, as must the release of F1 and a plain 'o', whose
  // code is 111 and not the 15 of Ctrl+O.
  struct {
    UINT message;
    WPARAM key;
    LPARAM lParam;
    int handled;
    WPARAM cmd;
  } cases[] = {
      {WM_KEYDOWN, VK_F1, 1, 1, IDM_HELP},         {WM_CHAR, 15, 1, 1, IDM_OPEN},
      {WM_SYSKEYDOWN, 'X', 0x20000001, 1, IDM_EXIT}, {WM_KEYDOWN, 'X', 1, 0, 0},
      {WM_KEYUP, VK_F1, 1, 0, 0},                  {WM_CHAR, 'o', 1, 0, 0},
  };
  for (auto& c : cases) {
    g_commands.clear();
    MSG m{hwnd, c.message, c.key, c.lParam, 0, {0, 0}};
    EXPECT_EQ(TranslateAccelerator(hwnd, acc, &m), c.handled) << c.key;
    if (c.handled) {
      // The command has arrived by the time the call returns, so it was sent to the window and not
      // posted to its queue; no message loop runs here.
      ASSERT_EQ(g_commands.size(), 1u);
      EXPECT_EQ(g_commands[0].first, c.cmd);
      // A 1 in the high word marks a command that came from an accelerator, where a menu choice
      // has 0.
      EXPECT_EQ(HIWORD(g_commands[0].second), 1);
    } else {
      EXPECT_TRUE(g_commands.empty());
    }
  }
  // The unknown table has to be turned down before the message is looked at, since the message is
  // null.
  EXPECT_EQ(TranslateAccelerator(hwnd, (HACCEL)(uintptr_t)0x4444, nullptr), 0);
  DestroyWindow(hwnd);
}

// A library's resources belong to the library's instance, and go when it is freed.
TEST(Resources, LibraryResourcesBelongToTheLibrary) {
  HINSTANCE lib = LoadLibrary("PQRESTEST.DLL");
  ASSERT_GE(HandleValue(lib), 32u) << "libpqrestest.so in " << testenv::BinDir();
  char buf[64];
  EXPECT_EQ(LoadString(lib, 1, buf, sizeof buf), 16);
  EXPECT_STREQ(buf, "from the library");
  // The program has a string 1 as well, so the instance passed in decides which of the two is
  // found.
  EXPECT_EQ(LoadString(Self(), 1, buf, sizeof buf), 12);
  EXPECT_STREQ(buf, "Hello, world");
  // Kept across FreeLibrary on purpose, to be used as a stale handle afterwards. String block 1
  // holds the ids 0 to 15.
  HRSRC r = FindResource(lib, MAKEINTRESOURCE(1), RT_STRING);
  ASSERT_NE(r, nullptr);
  FreeLibrary(lib);
  // Its data went with it: the old handle is refused, not followed.
  EXPECT_EQ(LockResource(LoadResource(lib, r)), nullptr);
  EXPECT_EQ(SizeofResource(lib, r), 0u);
  EXPECT_EQ(LoadString(lib, 1, buf, sizeof buf), 0);
}

namespace {

// A string block (sixteen length-prefixed entries) with text at the given
// entries only.
std::vector<unsigned char> StringBlock(std::initializer_list<int> filled) {
  std::vector<unsigned char> b;
  for (int k = 0; k < 16; ++k) {
    const bool on = std::find(filled.begin(), filled.end(), k) != filled.end();
    b.push_back(on ? 1 : 0);
    b.push_back(0);
    if (on) b.push_back('x');
  }
  return b;
}

}  // namespace

TEST(Resources, TwoScriptsGivingOneResourceAreReported) {
  // Block 101 holds strings 1600..1615.
  static const auto a = StringBlock({3, 4});
  // The entry number is added to the block's first id: entry 5 is string 1605, which the first
  // script does not have, while entry 4 in the next block is 1604, which it does.
  static const auto b = StringBlock({5});
  static const auto c = StringBlock({4});
  static const unsigned char dialog[] = {1, 2, 3};
  // The first number is the type and the third the id, as the message "resource 900 of type 5"
  // shows. The items point to the bytes, so these are static and outlive the registration.
  static const PelquinResourceItem first[] = {{6, nullptr, 101, nullptr, a.data(), DWORD(a.size())},
                                              {5, nullptr, 900, nullptr, dialog, sizeof dialog}};
  static const PelquinResourceItem apart[] = {{6, nullptr, 101, nullptr, b.data(), DWORD(b.size())}};
  static const PelquinResourceItem clashing[] = {{6, nullptr, 101, nullptr, c.data(), DWORD(c.size())},
                                                 {5, nullptr, 900, nullptr, dialog, sizeof dialog}};
  // The count covers the whole process, so the test compares with its starting value and does not
  // expect 0.
  const int before = PelquinResourceClashes(nullptr, 0);
  PelquinRegisterResources(first, 2);
  PelquinRegisterResources(apart, 1);  // the same block, other strings: fine
  EXPECT_EQ(PelquinResourceClashes(nullptr, 0), before);
  PelquinRegisterResources(clashing, 2);
  char text[2048] = "";
  // Two more: string 1604 and dialog 900. The dialog counts although both scripts give the very
  // same bytes.
  EXPECT_EQ(PelquinResourceClashes(text, sizeof text), before + 2);
  EXPECT_NE(std::strstr(text, "string 1604"), nullptr) << text;
  EXPECT_NE(std::strstr(text, "resource 900 of type 5"), nullptr) << text;
  // All three tables are taken out again, so that tests run later in this process do not find
  // their resources.
  PelquinUnregisterResources(clashing);
  PelquinUnregisterResources(apart);
  PelquinUnregisterResources(first);
}
