// Menus: building and changing them, their states, templates, choosing an
// item and what the owner is told.
#include "user_test_util.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include <cstring>

using namespace usertest;

namespace {

// Builds menus by calls and from templates, reads them back, and checks which messages an owner
// window gets when an item is chosen. Most choosing is done without a user: the test sets the
// choice first, then tracks a popup, clicks the bar or sends an Alt character, and the menu code
// takes that choice. Around this the order matters: the log is cleared before the action, and Pump
// runs after it so that queued commands have arrived when the log is read. One test sends keys to
// a popup that is really shown.
class MenuTest : public WindowTest {};

TEST_F(MenuTest, BuildFindAndChangeItems) {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  ASSERT_TRUE(AppendMenu(file, MF_STRING, 101, "&Open"));
  ASSERT_TRUE(AppendMenu(file, MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(AppendMenu(file, MF_STRING | MF_GRAYED, 102, "E&xit"));
  // For a popup item the id argument carries the submenu's handle. From here on the bar owns the
  // file menu and can destroy it.
  ASSERT_TRUE(AppendMenu(bar, MF_POPUP, HandleValue(file), "&File"));
  ASSERT_TRUE(AppendMenu(bar, MF_STRING, 200, "&Help"));

  EXPECT_EQ(GetMenuItemCount(bar), 2);
  EXPECT_EQ(GetSubMenu(bar, 0), file);
  EXPECT_EQ(GetSubMenu(bar, 1), nullptr);
  EXPECT_EQ(GetMenuItemID(bar, 0), 0xFFFFFFFFu);  // a popup has no command
  EXPECT_EQ(GetMenuItemID(bar, 1), 200u);
  EXPECT_EQ(GetMenuItemID(file, 1), 0u);  // a separator
  char text[32];
  // By command the submenus are searched too.
  EXPECT_EQ(GetMenuString(bar, 102, text, sizeof text, MF_BYCOMMAND), 5);
  EXPECT_STREQ(text, "E&xit");
  EXPECT_EQ(GetMenuString(bar, 0, text, sizeof text, MF_BYPOSITION), 5);
  EXPECT_STREQ(text, "&File");
  EXPECT_EQ(GetMenuString(bar, 999, text, sizeof text, MF_BYCOMMAND), 0);
  EXPECT_STREQ(text, "");
  // Three bytes hold two characters and the ending zero, and the result counts the two.
  EXPECT_EQ(GetMenuString(bar, 102, text, 3, MF_BYCOMMAND), 2);  // cut and ended

  EXPECT_EQ(GetMenuState(bar, 102, MF_BYCOMMAND), (UINT)MF_GRAYED);
  // For a popup the state has the number of its items in the high byte, here 3, above the flags.
  EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION), (UINT)((3 << 8) | MF_POPUP));
  EXPECT_EQ(GetMenuState(bar, 999, MF_BYCOMMAND), 0xFFFFFFFFu);
  // The answer is the state before the change, so graying right after enabling reports MF_ENABLED.
  // That is 0, and so differs from the 0xFFFFFFFF of a missing item.
  EXPECT_EQ(EnableMenuItem(bar, 102, MF_BYCOMMAND | MF_ENABLED), (UINT)MF_GRAYED);
  EXPECT_EQ(EnableMenuItem(bar, 102, MF_BYCOMMAND | MF_GRAYED), (UINT)MF_ENABLED);
  EXPECT_EQ(EnableMenuItem(bar, 999, MF_BYCOMMAND | MF_GRAYED), 0xFFFFFFFFu);
  EXPECT_EQ(CheckMenuItem(file, 101, MF_BYCOMMAND | MF_CHECKED), (DWORD)MF_UNCHECKED);
  EXPECT_TRUE(GetMenuState(file, 101, MF_BYCOMMAND) & MF_CHECKED);
  // Position 0 is item 101, checked just above; the old state again comes back.
  EXPECT_EQ(CheckMenuItem(file, 0, MF_BYPOSITION | MF_UNCHECKED), (DWORD)MF_CHECKED);

  // The call names the bar, but the command is found in the submenu and the new item goes in
  // there. File is now Open, separator, Save, Exit, which puts Save at position 2.
  ASSERT_TRUE(InsertMenu(bar, 102, MF_BYCOMMAND | MF_STRING, 103, "&Save"));  // before Exit, in File
  EXPECT_EQ(GetMenuItemID(file, 2), 103u);
  ASSERT_TRUE(InsertMenu(file, 0, MF_BYPOSITION | MF_STRING, 100, "&New"));
  EXPECT_EQ(GetMenuItemID(file, 0), 100u);
  // Position 0xFFFFFFFF means after the last item.
  ASSERT_TRUE(InsertMenu(file, 0xFFFFFFFF, MF_BYPOSITION | MF_STRING, 104, "Last"));
  EXPECT_EQ(GetMenuItemID(file, GetMenuItemCount(file) - 1), 104u);
  // Replaces the item where it stands, id included, so command 100 is unknown to the next attempt.
  ASSERT_TRUE(ModifyMenu(file, 100, MF_BYCOMMAND | MF_STRING, 110, "&New..."));
  EXPECT_EQ(GetMenuItemID(file, 0), 110u);
  EXPECT_FALSE(ModifyMenu(file, 100, MF_BYCOMMAND | MF_STRING, 111, "gone"));
  ASSERT_TRUE(DeleteMenu(bar, 104, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuState(bar, 104, MF_BYCOMMAND), 0xFFFFFFFFu);

  // RemoveMenu keeps a submenu, DeleteMenu destroys it.
  ASSERT_TRUE(RemoveMenu(bar, 0, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(file));
  ASSERT_TRUE(InsertMenu(bar, 0, MF_BYPOSITION | MF_POPUP, HandleValue(file), "&File"));
  ASSERT_TRUE(DeleteMenu(bar, 0, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(file));
  EXPECT_TRUE(DestroyMenu(bar));
  EXPECT_FALSE(DestroyMenu(bar));
  // Bad handles are refused.
  EXPECT_EQ(GetMenuItemCount(bar), -1);
  EXPECT_FALSE(AppendMenu(bar, MF_STRING, 1, "x"));
  HMENU m = CreateMenu();
  EXPECT_FALSE(AppendMenu(m, MF_POPUP, 0x7777, "bad popup"));
  // A menu inside itself would make a search through the submenus endless.
  EXPECT_FALSE(AppendMenu(m, MF_POPUP, HandleValue(m), "itself"));
  DestroyMenu(m);
}

TEST_F(MenuTest, MenuBarTakesClientSpaceAndGoesWithItsWindow) {
  HWND h = Top("M", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  RECT before;
  GetClientRect(h, &before);
  HMENU bar = CreateMenu();
  AppendMenu(bar, MF_STRING, 1, "&File");
  ASSERT_TRUE(SetMenu(h, bar));
  EXPECT_EQ(GetMenu(h), bar);
  RECT after;
  GetClientRect(h, &after);
  // The bar is one line high here, and the client area loses exactly that at its height.
  EXPECT_EQ(before.bottom - after.bottom, GetSystemMetrics(SM_CYMENU));
  // The point is given in screen coordinates: 50 down to the window's top, then the frame and the
  // caption, and 2 pixels into the bar.
  EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0,
                        MAKELPARAM(110, 50 + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) + 2)),
            HTMENU);
  DrawMenuBar(h);
  DestroyWindow(h);
  EXPECT_FALSE(IsMenu(bar));
  HWND c = Child(Top(), 1);
  EXPECT_FALSE(SetMenu(c, CreateMenu()));  // children have no menu bar
}

TEST_F(MenuTest, ChoosingAnItemTellsTheOwner) {
  HWND h = Top("M", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HMENU popup = CreatePopupMenu();
  AppendMenu(popup, MF_STRING, 301, "One");
  AppendMenu(popup, MF_STRING | MF_GRAYED, 302, "Two");
  // Only the enabled item gives a command. A grayed item, no choice (0) and an unknown id all end
  // the menu with FALSE and nothing sent.
  struct Case {
    UINT choice;
    bool command;
  } cases[] = {{301, true}, {302, false}, {0, false}, {999, false}};
  for (auto c : cases) {
    // Delivers what the last round left in the queue before the log is cleared, so that it is not
    // counted in this round.
    Pump();
    Log().clear();
    PelquinSetMenuChoice(c.choice);
    BOOL r = TrackPopupMenu(popup, TPM_LEFTALIGN, 10, 10, 0, h, nullptr);
    EXPECT_EQ(r, c.command ? TRUE : FALSE) << c.choice;
    // The owner is told of the opening whether or not something is chosen.
    EXPECT_EQ(Count(h, WM_INITMENU), 1);
    EXPECT_EQ(Count(h, WM_INITMENUPOPUP), 1);
    EXPECT_GE(Count(h, WM_MENUSELECT), 1);  // at least the closing one
    Pump();
    int commands = 0;
    for (auto& l : Log())
      if (l.msg == WM_COMMAND) {
        ++commands;
        EXPECT_EQ(LOWORD(l.wParam), c.choice);
      }
    EXPECT_EQ(commands, c.command ? 1 : 0) << c.choice;
  }
  PelquinSetMenuChoice(301);
  // With TPM_RETURNCMD the result is the chosen id itself, not TRUE.
  EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 0, 0, 0, h, nullptr), 301);
  Pump();
  EXPECT_FALSE(TrackPopupMenu((HMENU)(uintptr_t)0x7777, 0, 0, 0, 0, h, nullptr));
  DestroyMenu(popup);
}

TEST_F(MenuTest, SystemMenuSendsSystemCommands) {
  HWND h = Top("S", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HMENU sys = GetSystemMenu(h, FALSE);
  ASSERT_TRUE(sys);
  // The window keeps one copy of its system menu, so a second call gives the same handle and
  // changes to it last.
  EXPECT_EQ(GetSystemMenu(h, FALSE), sys);
  EXPECT_NE(GetMenuState(sys, SC_CLOSE, MF_BYCOMMAND), 0xFFFFFFFFu);
  EXPECT_TRUE(DeleteMenu(sys, SC_MAXIMIZE, MF_BYCOMMAND));
  EXPECT_EQ(EnableMenuItem(sys, SC_SIZE, MF_BYCOMMAND | MF_GRAYED), (UINT)MF_ENABLED);
  PelquinSetMenuChoice(SC_MINIMIZE);
  EXPECT_TRUE(TrackPopupMenu(sys, 0, 0, 0, 0, h, nullptr));
  Pump();
  // The choice came as a system command, which the window's default handling carried out.
  EXPECT_TRUE(IsIconic(h));
  PelquinSetMenuChoice(SC_CLOSE);
  TrackPopupMenu(sys, 0, 0, 0, 0, h, nullptr);
  Pump();
  EXPECT_FALSE(IsWindow(h));
  HWND k = Top();
  HMENU s2 = GetSystemMenu(k, FALSE);
  // TRUE restores the standard menu: the copy is destroyed and no handle is returned.
  EXPECT_EQ(GetSystemMenu(k, TRUE), nullptr);
  EXPECT_FALSE(IsMenu(s2));  // reverted: the copy is gone
}

TEST_F(MenuTest, ClickingTheMenuBar) {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenu(file, MF_STRING, 101, "&Open");
  AppendMenu(bar, MF_POPUP, HandleValue(file), "&File");
  AppendMenu(bar, MF_STRING, 200, "&Help");
  AppendMenu(bar, MF_STRING | MF_GRAYED, 300, "&Gone");
  HWND h = CreateWindow(kClass, "M", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 400, 200, nullptr, bar, nullptr,
                        nullptr);
  ASSERT_TRUE(h);
  Pump();
  // Item positions depend on the font, so they are measured. The texts are without "&", which
  // marks the mnemonic and is not drawn. If "File" were 24 pixels wide, the second item would be
  // hit at first + 24 + 16 = first + 40.
  QFontMetrics fm(QApplication::font());
  int y = 50 + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) + 5;
  int first = 100 + GetSystemMetrics(SM_CXFRAME) + 4;
  int second = first + fm.horizontalAdvance("File") + 16;
  int third = second + fm.horizontalAdvance("Help") + 16;
  // Clicking Help gives its command at once without a popup, and the grayed item gives nothing.
  // The last case opens File again but chooses nothing, so the popup is announced and no command
  // follows.
  struct Case {
    int x;
    UINT choice;
    UINT command;  // 0: none
    int popups;
  } cases[] = {{first, 101, 101, 1}, {second, 0, 200, 0}, {third, 0, 0, 0}, {first, 0, 0, 1}};
  for (auto c : cases) {
    Log().clear();
    PelquinSetMenuChoice(c.choice);
    // Makes sure that the point is in the bar, so that wrong geometry fails here and not as a
    // missing command.
    ASSERT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(c.x, y)), HTMENU);
    SendMessage(h, WM_NCLBUTTONDOWN, HTMENU, MAKELPARAM(c.x, y));
    Pump();
    EXPECT_EQ(Count(h, WM_INITMENU), 1) << c.x;
    EXPECT_EQ(Count(h, WM_INITMENUPOPUP), c.popups) << c.x;
    UINT got = 0;
    for (auto& l : Log())
      if (l.msg == WM_COMMAND) got = LOWORD(l.wParam);
    EXPECT_EQ(got, c.command) << c.x;
  }
}

TEST_F(MenuTest, AltAndAMnemonicOpensTheMenu) {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenu(file, MF_STRING, 101, "&Open");
  AppendMenu(bar, MF_POPUP, HandleValue(file), "&File");
  AppendMenu(bar, MF_STRING, 200, "&Help");
  HWND h = CreateWindow(kClass, "M", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 400, 200, nullptr, bar, nullptr,
                        nullptr);
  ASSERT_TRUE(h);
  Pump();
  // The mnemonic is matched ignoring case, as 'H' and 'f' show, and a space opens the system menu.
  // The minimizing case has to stay last, because the window is an icon afterwards.
  struct Case {
    WPARAM ch;
    UINT choice;
    UINT msg;   // what the owner is sent, 0: nothing
    UINT what;  // its command
  } cases[] = {{'f', 101, WM_COMMAND, 101}, {'H', 0, WM_COMMAND, 200}, {'z', 0, 0, 0},
               {' ', SC_MINIMIZE, WM_SYSCOMMAND, SC_MINIMIZE}};
  for (auto c : cases) {
    Log().clear();
    if (c.choice) PelquinSetMenuChoice(c.choice);
    // Bit 29 of lParam says that Alt is held down.
    SendMessage(h, WM_SYSCHAR, c.ch, 0x20000000);
    Pump();
    UINT got = 0;
    for (auto& l : Log())
      if (c.msg && l.msg == c.msg && l.hwnd == h) got = (UINT)l.wParam;
    EXPECT_EQ(got, c.what) << (char)c.ch;
  }
  EXPECT_TRUE(IsIconic(h));
}

std::vector<std::pair<int, WPARAM>> g_menuKeys;
LRESULT CALLBACK MenuKeys(int code, WPARAM, LPARAM l) {
  auto* m = (MSG*)l;
  g_menuKeys.push_back({code, m->wParam});
  // A result other than 0 takes the key, so the menu never acts on it; Escape is passed on.
  return m->wParam == VK_F1;  // F1 is taken, as help would
}

TEST_F(MenuTest, KeysInAShownMenuPassTheMessageFilter) {
  HWND h = Top("K", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HMENU popup = CreatePopupMenu();
  AppendMenu(popup, MF_STRING, 1, "One");
  g_menuKeys.clear();
  HHOOK hook = SetWindowsHookEx(WH_MSGFILTER, MenuKeys, nullptr, nullptr);
  // Once the menu is up: F1, then Escape closes it.
  QTimer::singleShot(0, [] {
    // TrackPopupMenu returns only when the menu has closed, so this must run from the event loop
    // inside that call.
    QWidget* menu = QApplication::activePopupWidget();
    if (!menu) return;
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(menu, &f1);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(menu, &esc);
    // Closes the menu even if Escape did not, since the tracking call would otherwise go on
    // waiting.
    menu->close();
  });
  EXPECT_FALSE(TrackPopupMenu(popup, 0, 10, 10, 0, h, nullptr));  // closed without a choice
  UnhookWindowsHookEx(hook);
  ASSERT_GE(g_menuKeys.size(), 1u);
  // Only the first key is compared; Escape may be recorded after it.
  EXPECT_EQ(g_menuKeys[0], (std::pair<int, WPARAM>{MSGF_MENU, VK_F1}));
  DestroyMenu(popup);
}

// Builds a menu template: a header, then items as the resource layout has them.
struct Template {
  // The length is given because the header consists of zeros, at which a plain C string would end.
  std::string bytes = std::string("\0\0\0\0", 4);
  // Writes flags, an id unless it is a popup, and a zero-ended text. Items after a popup belong to
  // it until one with MF_END, so the order of calls makes the tree.
  void Item(WORD flags, WORD id, const char* text) {
    bytes += (char)(flags & 0xFF);
    bytes += (char)(flags >> 8);
    if (!(flags & MF_POPUP)) {
      bytes += (char)(id & 0xFF);
      bytes += (char)(id >> 8);
    }
    bytes += text;
    bytes += '\0';
  }
};

TEST_F(MenuTest, TemplatesBuildMenusAndBadOnesAreRefused) {
  Template t;
  t.Item(MF_POPUP, 0, "&File");
  t.Item(0, 101, "&Open");
  t.Item(0, 0, "");  // separator
  // MF_END closes the File popup, which makes the next item the second one of the bar. The flag
  // only shapes the tree: the state read back is MF_GRAYED alone.
  t.Item(MF_END | MF_GRAYED, 102, "E&xit");
  t.Item(MF_END, 200, "&Help");
  HMENU m = PelquinLoadMenuIndirect(t.bytes.data(), (DWORD)t.bytes.size());
  ASSERT_TRUE(m);
  EXPECT_EQ(GetMenuItemCount(m), 2);
  HMENU file = GetSubMenu(m, 0);
  ASSERT_TRUE(file);
  EXPECT_EQ(GetMenuItemCount(file), 3);
  EXPECT_TRUE(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR);
  EXPECT_EQ(GetMenuState(m, 102, MF_BYCOMMAND), (UINT)MF_GRAYED);
  EXPECT_EQ(GetMenuItemID(m, 1), 200u);
  DestroyMenu(m);
  // Every cut of the template ends before its last item is complete: refused.
  for (size_t cut = 0; cut < t.bytes.size(); ++cut)
    EXPECT_EQ(PelquinLoadMenuIndirect(t.bytes.data(), (DWORD)cut), nullptr) << cut;
  // A text without its end.
  std::string noEnd = std::string("\0\0\0\0", 4) + std::string("\x80\0\x01\0abc", 7);
  // The flags, the id and "abc" are there, but the data ends where the zero should be, so the
  // reader must stop at the given size.
  EXPECT_EQ(PelquinLoadMenuIndirect(noEnd.data(), (DWORD)noEnd.size()), nullptr);
  // A header that skips past the end.
  std::string skip = std::string("\0\0\x40\0", 4);
  // The header's second word asks to skip 0x40 = 64 bytes, while the whole template has 4.
  EXPECT_EQ(PelquinLoadMenuIndirect(skip.data(), (DWORD)skip.size()), nullptr);
}

}  // namespace
