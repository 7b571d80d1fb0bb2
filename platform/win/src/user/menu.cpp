// Menus: menu bars and popup menus as process-local objects with small
// handle numbers, the system menu, templates, and choosing from a menu.
#include "user_internal.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>
#include <cctype>
#include <unordered_map>

namespace pelquin::user {

namespace {

// Keeps menus in a process-wide table under 16-bit handle numbers and runs them, either through Qt
// or with a choice set beforehand. An item holds a command number or, with MF_POPUP, the handle of
// a submenu, which is destroyed along with its parent. Bar clicks, mnemonics and TrackPopupMenu
// lead to RunMenu for a popup; it answers the chosen command, which Deliver posts to the owner.
// Programs may change or destroy menus and windows while handling the messages sent on the way, so
// handles are looked up again after them.
struct Item {
  UINT flags = 0;
  UINT id = 0;
  std::string text;
  HMENU sub = nullptr;
};

struct Menu {
  bool popup = false;
  std::vector<Item> items;
};

// Adding menus does not move the existing ones in memory, so a Menu pointer stays good until that
// menu is erased.
std::unordered_map<UINT, Menu> g_menus;
UINT g_nextMenu = 1;
bool g_choiceSet = false;
UINT g_choice = 0;

// Answers null for a handle that names no menu, which is how callers notice a destroyed one. The
// pointer must not be kept across DestroyMenu or a message to the program.
Menu* M(HMENU h) {
  auto it = g_menus.find(HandleValue(h));
  return it == g_menus.end() ? nullptr : &it->second;
}

HMENU NewMenu(bool popup) {
  // Numbers run from 1 to 0xFFFF and start again at 1, so 0 is never handed out and a handle fits
  // in half an LPARAM. Numbers still in use are passed over; null means every one is taken.
  for (int tries = 0; tries < 0x10000; ++tries) {
    UINT v = g_nextMenu++;
    if (g_nextMenu > 0xFFFF) g_nextMenu = 1;
    if (!g_menus.count(v)) {
      g_menus[v].popup = popup;
      return HandleFromValue<HMENU>(v);
    }
  }
  return nullptr;
}

// Finds an item by position, or by command in the menu and its submenus.
bool Locate(HMENU menu, UINT item, UINT flags, HMENU* owner, size_t* index, int depth = 0) {
  Menu* m = M(menu);
  // The depth limit ends the search if submenus form a ring.
  if (!m || depth > 16) return false;
  if (flags & MF_BYPOSITION) {
    if (item >= m->items.size()) return false;
    *owner = menu;
    *index = item;
    return true;
  }
  // This level is searched before the submenus, so if a command number occurs twice the outer item
  // wins. Separators and popups do not match by command.
  for (size_t i = 0; i < m->items.size(); ++i) {
    const Item& it = m->items[i];
    if (!(it.flags & MF_POPUP) && !(it.flags & MF_SEPARATOR) && it.id == item) {
      *owner = menu;
      *index = i;
      return true;
    }
  }
  for (size_t i = 0; i < m->items.size(); ++i)
    if (m->items[i].flags & MF_POPUP)
      if (Locate(m->items[i].sub, item, flags, owner, index, depth + 1)) return true;
  return false;
}

Item MakeItem(UINT flags, UINT_PTR newItem, LPCSTR text) {
  Item it;
  // Only what describes the item is kept. MF_BYPOSITION says how to find a place in the menu and
  // would be wrong in the stored state.
  it.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR | MF_MENUBARBREAK |
                      MF_MENUBREAK | MF_HELP | MF_BITMAP | MF_OWNERDRAW);
  if (flags & MF_POPUP) {
    // For a popup the newItem argument carries a menu handle instead of a command number.
    it.sub = HandleFromValue<HMENU>((UINT)newItem);
    if (Menu* s = M(it.sub)) s->popup = true;
  } else {
    it.id = (UINT)newItem;
  }
  // For bitmap and owner-drawn items the text argument need not point to a string, so it is not
  // read.
  if (!(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && text) it.text = text;
  return it;
}

bool IsSystemMenuOf(HMENU menu, HWND owner) {
  Window* w = Find(owner);
  // Without the test for null, a null menu would match a window whose system menu has not been
  // made yet.
  return w && menu && w->sysMenu == menu;
}

// The commands are SC_ values, which DefWindowProc carries out when they come back as
// WM_SYSCOMMAND. What follows the tab in a text is just the shortcut shown beside it.
HMENU StandardSystemMenu() {
  HMENU m = NewMenu(true);
  AppendMenu(m, MF_STRING, SC_RESTORE, "&Restore");
  AppendMenu(m, MF_STRING, SC_MOVE, "&Move");
  AppendMenu(m, MF_STRING, SC_SIZE, "&Size");
  AppendMenu(m, MF_STRING, SC_MINIMIZE, "Mi&nimize");
  AppendMenu(m, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
  AppendMenu(m, MF_SEPARATOR, 0, nullptr);
  AppendMenu(m, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
  AppendMenu(m, MF_SEPARATOR, 0, nullptr);
  AppendMenu(m, MF_STRING, SC_TASKLIST, "S&witch To...\tCtrl+Esc");
  return m;
}

// What a chosen item does: WM_COMMAND, or WM_SYSCOMMAND from the system menu.
void Deliver(HWND owner, HMENU menu, UINT id, bool sys) {
  // Posted and not sent, so the program acts on the command after the menu has finished. Comparing
  // handles also catches a system menu opened through TrackPopupMenu, where sys is false.
  if (sys || IsSystemMenuOf(menu, owner)) PostMessage(owner, WM_SYSCOMMAND, id, 0);
  else PostMessage(owner, WM_COMMAND, id, 0);
}

// Keys in a menu go past the message-filter hooks first (MSGF_MENU), as in
// Windows' menu loop, so a program can take F1 for help there.
class MenuKeyFilter : public QObject {
 public:
  explicit MenuKeyFilter(HWND owner) : owner_(owner) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    int vk = VirtualKeyOf(static_cast<QKeyEvent*>(e));
    // Keys without a virtual key code go on to the Qt menu unfiltered.
    if (!vk) return false;
    MSG m{};
    m.hwnd = owner_;
    m.message = WM_KEYDOWN;
    m.wParam = (WPARAM)vk;
    m.lParam = 1;
    m.time = GetTickCount();
    m.pt = g_cursor;
    // True stops the key before the Qt menu sees it; this happens when a hook has taken the
    // message.
    return CallMsgFilter(&m, MSGF_MENU) != FALSE;
  }

 private:
  HWND owner_;
};

// Fills one level at a time. A submenu is filled when it is about to open, so that changes the
// program makes on WM_INITMENUPOPUP are shown.
void FillQMenu(QMenu* q, HMENU menu, HWND owner, int depth) {
  Menu* m = M(menu);
  if (!m || depth > 16) return;
  for (size_t i = 0; i < m->items.size(); ++i) {
    Item it = m->items[i];
    QString text = QString::fromLocal8Bit(it.text.c_str());
    text.replace("\t", "\t");
    if (it.flags & MF_SEPARATOR) {
      q->addSeparator();
    } else if (it.flags & MF_POPUP) {
      QMenu* sub = q->addMenu(text);
      sub->installEventFilter(new MenuKeyFilter(owner));
      sub->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
      HMENU subMenu = it.sub;
      UINT pos = (UINT)i;
      // Runs long after this loop has ended, so it captures handles and numbers by value, not the
      // Menu or Item. The message goes first and the filling after it; clearing keeps a second
      // opening from doubling the items.
      QObject::connect(sub, &QMenu::aboutToShow, [sub, subMenu, owner, pos, depth] {
        SendMessage(owner, WM_INITMENUPOPUP, (WPARAM)subMenu, MAKELPARAM(pos, 0));
        sub->clear();
        FillQMenu(sub, subMenu, owner, depth + 1);
      });
    } else {
      QAction* a = q->addAction(text);
      // RunMenu reads the command number back from here once the menu closes.
      a->setData(it.id);
      a->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
      a->setCheckable((it.flags & MF_CHECKED) != 0);
      a->setChecked((it.flags & MF_CHECKED) != 0);
      UINT id = it.id, fl = it.flags;
      QObject::connect(a, &QAction::hovered, [owner, id, fl, menu] {
        SendMessage(owner, WM_MENUSELECT, id, MAKELPARAM(fl, HandleValue(menu)));
      });
    }
  }
}

// Runs one menu: by the choice a test set, or by a person through Qt.
// Answers the chosen command, 0 when cancelled.
UINT RunMenu(HMENU menu, int x, int y, HWND owner) {
  // The high word of the message's LPARAM is 1 for the system menu, so the program can tell it
  // from its own.
  bool sys = IsSystemMenuOf(menu, owner);
  SendMessage(owner, WM_INITMENUPOPUP, (WPARAM)menu, MAKELPARAM(0, sys ? 1 : 0));
  if (!M(menu) || !Find(owner)) return 0;
  UINT chosen = 0;
  if (g_choiceSet) {
    // A set choice serves one menu. It is cleared before any item is looked for, so a menu run
    // later goes through Qt again.
    g_choiceSet = false;
    HMENU where;
    size_t index;
    // A choice of 0 stands for cancelling, so nothing is looked up. Submenus are searched too, but
    // are not opened on the way.
    if (g_choice && Locate(menu, g_choice, MF_BYCOMMAND, &where, &index)) {
      const Item& it = M(where)->items[index];
      SendMessage(owner, WM_MENUSELECT, it.id, MAKELPARAM(it.flags, HandleValue(where)));
      // A greyed or disabled item cannot be chosen.
      if (!(it.flags & (MF_GRAYED | MF_DISABLED))) chosen = g_choice;
    }
  } else {
    EnsureApplication();
    QMenu q;
    MenuKeyFilter keys(owner);
    q.installEventFilter(&keys);
    FillQMenu(&q, menu, owner, 0);
    // Waits until the menu closes; a null action means it was cancelled, and chosen stays 0.
    if (QAction* a = q.exec(QPoint(x, y))) chosen = a->data().toUInt();
  }
  // 0xFFFF with no menu handle is the sign that the menu has closed, sent whether or not something
  // was chosen.
  if (Find(owner)) SendMessage(owner, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
  return chosen;
}

// Reads one level of a menu template; false when it runs past its end.
bool ReadTemplate(const BYTE*& p, const BYTE* end, HMENU menu, int depth) {
  if (depth > 16) return false;
  for (;;) {
    if (end - p < 2) return false;
    // Words are little-endian, and a popup entry has no command number. The bytes 80 00 65 00 4F
    // 4B 00 give flags 0x80, which is MF_END, command 101 and the text "OK".
    UINT flags = p[0] | p[1] << 8;
    p += 2;
    UINT id = 0;
    if (!(flags & MF_POPUP)) {
      if (end - p < 2) return false;
      id = p[0] | p[1] << 8;
      p += 2;
    }
    const BYTE* s = p;
    while (p < end && *p) ++p;
    if (p >= end) return false;  // a text without its end
    std::string text((const char*)s, (size_t)(p - s));
    ++p;
    // MF_END marks the last entry of a level and is no property of the item itself.
    UINT itemFlags = flags & ~(MF_END | MF_POPUP);
    if (flags & MF_POPUP) {
      HMENU sub = CreatePopupMenu();
      // p is shared by reference, so after the call it stands just past the submenu's last entry,
      // where this level goes on.
      if (!ReadTemplate(p, end, sub, depth + 1)) {
        // The submenu is not attached to its parent yet, so destroying the parent would not reach
        // it.
        DestroyMenu(sub);
        return false;
      }
      AppendMenu(menu, itemFlags | MF_POPUP, HandleValue(sub), text.c_str());
    } else if (id == 0 && text.empty() && !(flags & ~MF_END)) {
      // An entry with no command, no text and no flags apart from MF_END is a separator.
      AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenu(menu, itemFlags, id, text.c_str());
    }
    // Checked after the item has been added, as the entry with the mark belongs to the menu too.
    if (flags & MF_END) return true;
  }
}

}  // namespace

// A handle whose menu is gone counts as no bar. Child windows are not sorted out here, so the
// callers test WS_CHILD.
int MenuBarHeight(const Window* w) { return w && w->menu && M(w->menu) ? GetSystemMetrics(SM_CYMENU) : 0; }

QRect MenuBarRect(const Window* w) {
  if (!w || !w->menu || !M(w->menu) || (w->style & WS_CHILD)) return {};
  QRect whole(QPoint(0, 0), w->rect.size());
  DWORD s = w->style;
  // The same steps as in DefaultHitTest; if the two drift apart, a click reported as HTMENU will
  // miss the items.
  QRect inner = DefaultClientRect(whole, (s & ~(WS_CAPTION | WS_VSCROLL | WS_HSCROLL)) | (s & WS_BORDER), w->exStyle, false);
  if ((s & WS_CAPTION) == WS_CAPTION) inner.setTop(inner.top() + GetSystemMetrics(SM_CYCAPTION));
  return QRect(inner.left(), inner.top(), inner.width(), MenuBarHeight(w));
}

// Where each item of the bar lies (window coordinates), as it is drawn.
std::vector<QRect> MenuBarItems(const Window* w) {
  std::vector<QRect> r;
  QRect bar = MenuBarRect(w);
  Menu* m = bar.isEmpty() ? nullptr : M(w->menu);
  if (!m) return r;
  QFontMetrics fm(QApplication::font());
  int x = bar.left();
  for (auto& it : m->items) {
    // The ampersand marks the mnemonic and takes no width. With 16 for padding, an item at x 4
    // with a text 30 wide covers 46, and the next starts at 50.
    int tw = fm.horizontalAdvance(QString::fromLocal8Bit(it.text.c_str()).remove('&'));
    r.push_back(QRect(x, bar.top(), tw + 16, bar.height()));
    x += tw + 16;
  }
  return r;
}

// Takes a point on the screen and handles the item under it; a point beside the items does
// nothing.
void MenuBarClick(Window* w, QPoint screen) {
  HWND owner = w->hwnd;
  HMENU bar = w->menu;
  QPoint p = screen - WindowOriginOnScreen(w);
  auto items = MenuBarItems(w);
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i].contains(p)) continue;
    SendMessage(owner, WM_INITMENU, (WPARAM)bar, 0);
    // WM_INITMENU lets the program change its menus, so the window, the bar and the position found
    // before it are checked again.
    if (!Find(owner) || !M(bar) || i >= M(bar)->items.size()) return;
    // A copy, because the messages below may change or destroy the menu it comes from.
    Item it = M(bar)->items[i];
    if (it.flags & (MF_GRAYED | MF_DISABLED)) return;
    UINT chosen = 0;
    if (it.flags & MF_POPUP) {
      // bottomLeft() is still inside the item, so one row more puts the popup directly beneath it.
      QPoint below = WindowOriginOnScreen(w) + items[i].bottomLeft() + QPoint(0, 1);
      chosen = RunMenu(it.sub, below.x(), below.y(), owner);
    } else {
      // A plain command on the bar opens nothing, but the program still gets the selection and
      // closing messages it would get from a popup.
      SendMessage(owner, WM_MENUSELECT, it.id, MAKELPARAM(it.flags, HandleValue(bar)));
      if (Find(owner)) SendMessage(owner, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
      chosen = it.id;
    }
    if (chosen && Find(owner)) Deliver(owner, bar, chosen, false);
    return;
  }
}

// Alt and a letter opens the bar item with that mnemonic; Alt and Space the
// system menu.  Answers whether the key meant a menu.
bool MenuKey(Window* w, int ch) {
  HWND owner = w->hwnd;
  if (ch == ' ') {
    // Answering false makes DefWindowProc beep, as for an unknown mnemonic.
    if (!(w->style & WS_SYSMENU)) return false;
    HMENU sys = GetSystemMenu(owner, FALSE);
    SendMessage(owner, WM_INITMENU, (WPARAM)sys, 0);
    if (!Find(owner)) return true;
    QPoint at = WindowOriginOnScreen(Find(owner)) + QPoint(0, GetSystemMetrics(SM_CYCAPTION));
    UINT chosen = RunMenu(sys, at.x(), at.y(), owner);
    if (chosen && Find(owner)) Deliver(owner, sys, chosen, true);
    // True even when the menu was cancelled, because the key did mean a menu.
    return true;
  }
  Menu* m = M(w->menu);
  if (!m || (w->style & WS_CHILD)) return false;
  auto items = MenuBarItems(w);
  for (size_t i = 0; i < m->items.size() && i < items.size(); ++i) {
    const std::string& t = m->items[i].text;
    auto amp = t.find('&');
    // Only the first ampersand counts, and one at the very end marks no letter. In "&File" it is
    // at 0, so F or f opens the item.
    if (amp == std::string::npos || amp + 1 >= t.size()) continue;
    if (std::tolower((unsigned char)t[amp + 1]) != std::tolower(ch)) continue;
    // Going through a click on the item's middle gives the keyboard the same messages and checks
    // as the mouse.
    QPoint mid = WindowOriginOnScreen(w) + items[i].center();
    MenuBarClick(w, mid);
    return true;
  }
  return false;
}

void SyncMenuBar(Window* w) {
  if (!w) return;
  w->ncPaint = true;
  DrawNonClient(w, w->hwnd == GetActiveWindow());
}

// Has to be called while the window can still be found by its handle. DestroyMenu clears the
// window's matching fields itself, so a menu held in both is not destroyed twice.
void MenuWindowDestroyed(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return;
  // A window's menus go with it, as Windows destroys them.
  if (w->menu) DestroyMenu(w->menu);
  if (w->sysMenu) DestroyMenu(w->sysMenu);
  w->menu = w->sysMenu = nullptr;
}

}  // namespace pelquin::user

using namespace pelquin::user;

HMENU CreateMenu() { return NewMenu(false); }

HMENU CreatePopupMenu() { return NewMenu(true); }

BOOL IsMenu(HMENU menu) { return M(menu) != nullptr; }

BOOL DestroyMenu(HMENU menu) {
  Menu* m = M(menu);
  if (!m) return FALSE;
  // The submenu handles are collected first because erasing the entry frees the items. Since the
  // entry is gone before the submenus are destroyed, a ring of menus ends when it comes back to
  // this handle.
  std::vector<HMENU> subs;
  for (auto& it : m->items)
    if (it.flags & MF_POPUP) subs.push_back(it.sub);
  g_menus.erase(HandleValue(menu));
  for (HMENU s : subs) DestroyMenu(s);
  // No window keeps a menu that is gone.
  ForEachWindow([&](Window* w) {
    if (w->menu == menu) w->menu = nullptr;
    if (w->sysMenu == menu) w->sysMenu = nullptr;
  });
  return TRUE;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR newItem, LPCSTR text) {
  Menu* m = M(menu);
  if (!m) return FALSE;
  // A popup item must name a live menu, and not the one it is added to.
  if ((flags & MF_POPUP) && (!M(HandleFromValue<HMENU>((UINT)newItem)) || HandleFromValue<HMENU>((UINT)newItem) == menu))
    return FALSE;
  m->items.push_back(MakeItem(flags, newItem, text));
  return TRUE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR newItem, LPCSTR text) {
  Menu* m = M(menu);
  if (!m) return FALSE;
  if ((flags & MF_POPUP) && !M(HandleFromValue<HMENU>((UINT)newItem))) return FALSE;
  // A position at or past the end, or -1 as 16 or 32 bits, appends the item. An unknown command
  // number fails further down instead.
  if ((flags & MF_BYPOSITION) && (position == 0xFFFFFFFF || position == 0xFFFF || position >= m->items.size())) {
    m->items.push_back(MakeItem(flags, newItem, text));
    return TRUE;
  }
  HMENU where;
  size_t index;
  if (!Locate(menu, position, flags, &where, &index)) return FALSE;
  // A command may have been found in a submenu, and the new item then goes in there.
  Menu* t = M(where);
  t->items.insert(t->items.begin() + (long)index, MakeItem(flags, newItem, text));
  return TRUE;
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR newItem, LPCSTR text) {
  HMENU where;
  size_t index;
  if (!Locate(menu, position, flags, &where, &index)) return FALSE;
  if ((flags & MF_POPUP) && !M(HandleFromValue<HMENU>((UINT)newItem))) return FALSE;
  // The item is replaced whole, so its checked and greyed state come from the new flags and not
  // from the old item.
  M(where)->items[index] = MakeItem(flags, newItem, text);
  return TRUE;
}

static BOOL Remove(HMENU menu, UINT position, UINT flags, bool destroy) {
  HMENU where;
  size_t index;
  if (!Locate(menu, position, flags, &where, &index)) return FALSE;
  Menu* m = M(where);
  // Copied before the erase, since the submenu handle is needed afterwards. With RemoveMenu the
  // submenu stays alive for the caller to use again or destroy.
  Item it = m->items[index];
  m->items.erase(m->items.begin() + (long)index);
  if (destroy && (it.flags & MF_POPUP)) DestroyMenu(it.sub);
  return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, true); }

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, false); }

HMENU GetMenu(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w || (w->style & WS_CHILD)) return nullptr;
  // Checked against the table, so a menu destroyed in the meantime is not handed out.
  return M(w->menu) ? w->menu : nullptr;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  Window* w = Find(hwnd);
  // A null menu is allowed and takes the bar away. The previous menu is not destroyed and remains
  // the caller's.
  if (!w || (w->style & WS_CHILD) || (menu && !M(menu))) return FALSE;
  w->menu = menu;
  // The bar takes room from the client area, so the frame has to be worked out again although size
  // and place stay the same.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}

void DrawMenuBar(HWND hwnd) { SyncMenuBar(Find(hwnd)); }

HMENU GetSubMenu(HMENU menu, int position) {
  Menu* m = M(menu);
  if (!m || position < 0 || (size_t)position >= m->items.size()) return nullptr;
  const Item& it = m->items[(size_t)position];
  return (it.flags & MF_POPUP) && M(it.sub) ? it.sub : nullptr;
}

int GetMenuItemCount(HMENU menu) {
  Menu* m = M(menu);
  // -1 tells an unknown menu from an empty one, which answers 0.
  return m ? (int)m->items.size() : -1;
}

int GetMenuString(HMENU menu, UINT item, LPSTR buf, int size, UINT flags) {
  HMENU where;
  size_t index;
  // The buffer is emptied first, so it holds a valid string even when the item is not found.
  if (buf && size > 0) buf[0] = 0;
  if (!Locate(menu, item, flags, &where, &index)) return 0;
  const std::string& t = M(where)->items[index].text;
  // Without a buffer the answer is the length of the text, not counting the terminating zero.
  if (!buf || size <= 0) return (int)t.size();
  lstrcpyn(buf, t.c_str(), size);
  return lstrlen(buf);
}

UINT GetMenuItemID(HMENU menu, int position) {
  Menu* m = M(menu);
  if (!m || position < 0 || (size_t)position >= m->items.size()) return 0xFFFFFFFF;
  const Item& it = m->items[(size_t)position];
  // A popup has no command number and answers the same as a bad position.
  if (it.flags & MF_POPUP) return 0xFFFFFFFF;
  return it.id;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  HMENU where;
  size_t index;
  if (!Locate(menu, item, flags, &where, &index)) return 0xFFFFFFFF;
  const Item& it = M(where)->items[index];
  // A popup answers its item count above the low byte and its flags within it: a greyed one with 3
  // items gives 0x0311. The maximum turns the -1 of a destroyed submenu into 0.
  if (it.flags & MF_POPUP) return (UINT)(std::max(0, GetMenuItemCount(it.sub)) << 8) | (it.flags & 0xFF);
  return it.flags;
}

UINT EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  HMENU where;
  size_t index;
  if (!Locate(menu, item, flags, &where, &index)) return 0xFFFFFFFF;
  Item& it = M(where)->items[index];
  UINT old = it.flags & (MF_GRAYED | MF_DISABLED);
  // Both bits are replaced, so flags with neither of them enable the item. The answer is the state
  // before the change.
  it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return old;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  HMENU where;
  size_t index;
  if (!Locate(menu, item, flags, &where, &index)) return 0xFFFFFFFF;
  Item& it = M(where)->items[index];
  DWORD old = it.flags & MF_CHECKED;
  it.flags = (it.flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  return old;
}

BOOL HiliteMenuItem(HWND hwnd, HMENU menu, UINT item, UINT flags) {
  HMENU where;
  size_t index;
  if (!Find(hwnd) || !Locate(menu, item, flags, &where, &index)) return FALSE;
  return TRUE;
}

// Decides the next menu that runs, in place of a person; 0 cancels it.
void PelquinSetMenuChoice(UINT id) {
  g_choiceSet = true;
  g_choice = id;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, LPCRECT) {
  if (!M(menu) || !Find(owner)) return FALSE;
  SendMessage(owner, WM_INITMENU, (WPARAM)menu, 0);
  UINT chosen = RunMenu(menu, x, y, owner);
  if (!chosen || !Find(owner)) return (flags & TPM_RETURNCMD) ? 0 : FALSE;
  // With TPM_RETURNCMD the caller gets the command itself and nothing is posted to the owner.
  if (flags & TPM_RETURNCMD) return (BOOL)chosen;
  Deliver(owner, menu, chosen, false);
  return TRUE;
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  if (revert) {
    if (w->sysMenu) DestroyMenu(w->sysMenu);
    // Reverting just drops the changed menu; the next call without revert builds a standard one.
    if ((w = Find(hwnd))) w->sysMenu = nullptr;
    return nullptr;
  }
  // Made on first request, and again if the stored handle no longer names a menu.
  if (!M(w->sysMenu)) w->sysMenu = StandardSystemMenu();
  return w->sysMenu;
}

HMENU PelquinLoadMenuIndirect(const void* menuTemplate, DWORD size) {
  if (!menuTemplate || size < 4) return nullptr;
  const BYTE* p = (const BYTE*)menuTemplate;
  const BYTE* end = p + size;
  // The second word of the header says how many further bytes to skip: with 02 00 there, the
  // entries begin at offset 6.
  UINT headerSkip = p[2] | p[3] << 8;
  p += 4;
  if ((DWORD)(end - p) < headerSkip) return nullptr;
  p += headerSkip;
  HMENU menu = CreateMenu();
  if (!ReadTemplate(p, end, menu, 0)) {
    // This also frees the submenus that were already attached when reading failed.
    DestroyMenu(menu);
    return nullptr;
  }
  return menu;
}

HMENU LoadMenuIndirect(const void* menuTemplate) { return PelquinLoadMenuIndirect(menuTemplate, 0x10000); }
