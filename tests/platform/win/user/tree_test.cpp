// The window tree: creation and destruction messages, words and longs,
// subclassing, geometry, focus and activation, properties.
#include "user_test_util.h"

#include <cstring>

using namespace usertest;

namespace {

// Adds nothing to WindowTest. The tests steer a window through Handlers() and read back what it
// received from Log(), which many of them clear after set-up so that creation messages do not
// count.
class TreeTest : public WindowTest {};

TEST_F(TreeTest, CreationSendsMessagesInWindowsOrder) {
  int param = 7;
  CREATESTRUCT seen{};
  // The structure is copied because the pointer is good only while the message is being handled.
  Handlers()[WM_CREATE] = [&](HWND, WPARAM, LPARAM l, bool*) -> LRESULT {
    seen = *(CREATESTRUCT*)l;
    return 0;
  };
  HWND h = CreateWindow(kClass, "Hello", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 20, 300, 200, nullptr, nullptr,
                        nullptr, &param);
  ASSERT_TRUE(h);
  auto order = MessagesOf(h, {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW});
  std::vector<UINT> want = {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW};
  // Further messages of these kinds may follow, so only the first six are compared. This check
  // also keeps begin() + 6 inside the vector.
  ASSERT_GE(order.size(), want.size());
  EXPECT_EQ(std::vector<UINT>(order.begin(), order.begin() + 6), want);
  EXPECT_EQ(seen.lpCreateParams, &param);
  EXPECT_EQ(seen.cx, 300);
  EXPECT_EQ(seen.cy, 200);
  EXPECT_STREQ(seen.lpszName, "Hello");
  EXPECT_TRUE(IsWindowVisible(h));
  EXPECT_EQ(GetActiveWindow(), h);
}

TEST_F(TreeTest, RefusedCreationGivesNoWindow) {
  struct Case {
    UINT msg;
    // The two messages refuse in different ways: WM_NCCREATE with FALSE, WM_CREATE with -1.
    LRESULT answer;
  } cases[] = {{WM_NCCREATE, FALSE}, {WM_CREATE, -1}};
  for (auto c : cases) {
    // Without this the WM_NCCREATE refusal would still be in force in the second round, and its
    // WM_NCDESTROY would be counted again.
    Handlers().clear();
    Log().clear();
    Handlers()[c.msg] = [&](HWND, WPARAM, LPARAM, bool*) { return c.answer; };
    HWND h = Top();
    EXPECT_EQ(h, nullptr) << c.msg;
    EXPECT_EQ(Count(nullptr, WM_NCDESTROY), 1) << c.msg;  // what was made is taken down
    std::vector<HWND> tops;
    // The vector travels through the LPARAM, and TRUE keeps the enumeration going. An empty list
    // shows that no half-made window stayed in the tree.
    EnumWindows([](HWND w, LPARAM l) { ((std::vector<HWND>*)l)->push_back(w); return TRUE; }, (LPARAM)&tops);
    EXPECT_TRUE(tops.empty());
  }
}

// A window procedure may destroy its window in the middle of any message the
// layer sends; the layer must not touch the window afterwards.
TEST_F(TreeTest, DestroyedFromInsideItsOwnMessages) {
  for (UINT msg : {WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_WINDOWPOSCHANGING,
                   WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS, WM_ERASEBKGND, WM_NCPAINT}) {
    Handlers().clear();
    Handlers()[msg] = [](HWND h, WPARAM, LPARAM, bool* handled) -> LRESULT {
      *handled = false;
      DestroyWindow(h);
      return 0;
    };
    HWND h = Top("D", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // A window destroyed during its creation may come back as null. Otherwise the calls below
    // provoke the messages that creation did not send, and each call may be given a handle that
    // the one before it made stale. IsWindow() answers FALSE for null as well, so both ways end in
    // the same check.
    if (h) {
      MoveWindow(h, 5, 5, 200, 100, TRUE);
      ShowWindow(h, SW_HIDE);
      ShowWindow(h, SW_SHOW);
      SetFocus(h);
      InvalidateRect(h, nullptr, TRUE);
      Pump();
    }
    EXPECT_FALSE(IsWindow(h)) << msg;
    // The handler has to go first, or the next window would destroy itself on the same message.
    Handlers().clear();
    // The layer still works.
    HWND k = Top("K", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    EXPECT_TRUE(IsWindow(k)) << msg;
    DestroyWindow(k);
  }
}

TEST_F(TreeTest, ALibrarysClassesGoWithTheLibrary) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    HINSTANCE lib = LoadLibrary("WINCLASSMOD.DLL");
    ASSERT_GE(uintptr_t(lib), 32u);
    auto reg = reinterpret_cast<ATOM (*)()>(GetProcAddress(lib, "CLASSMOD_REGISTER"));
    ASSERT_TRUE(reg);
    EXPECT_NE(reg(), 0) << "registered afresh after the library was unloaded";
    HWND h = CreateWindow("ClassModProbe", "", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(h);
    EXPECT_EQ(SendMessage(h, WM_USER + 7, 0, 0), 77);
    DestroyWindow(h);
    FreeLibrary(lib);
    WNDCLASS wc{};
    EXPECT_FALSE(GetClassInfo(nullptr, "ClassModProbe", &wc)) << "the class went with its library";
  }
}

// A child needs a living parent: both a null parent and a handle that names no window are refused.
TEST_F(TreeTest, UnknownClassAndOrphanChildAreRefused) {
  EXPECT_EQ(CreateWindow("NoSuchClass", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(CreateWindow(kClass, "", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(CreateWindow(kClass, "", WS_CHILD, 0, 0, 10, 10, (HWND)(uintptr_t)0x7777, nullptr, nullptr, nullptr),
            nullptr);
}

TEST_F(TreeTest, DestroyReachesParentThenChildrenAndFreesHandles) {
  HWND top = Top();
  HWND a = Child(top, 1);
  HWND b = Child(a, 2);
  Log().clear();
  EXPECT_TRUE(DestroyWindow(top));
  std::vector<std::pair<HWND, UINT>> seq;
  for (auto& l : Log())
    if (l.msg == WM_DESTROY || l.msg == WM_NCDESTROY) seq.push_back({l.hwnd, l.msg});
  // WM_DESTROY travels down from the top window, while WM_NCDESTROY comes back up from the deepest
  // child. A parent therefore still exists when its children finish.
  std::vector<std::pair<HWND, UINT>> want = {{top, WM_DESTROY}, {a, WM_DESTROY}, {b, WM_DESTROY},
                                             {b, WM_NCDESTROY}, {a, WM_NCDESTROY}, {top, WM_NCDESTROY}};
  EXPECT_EQ(seq, want);
  for (HWND h : {top, a, b}) {
    EXPECT_FALSE(IsWindow(h));
    // Kind 0 means that the value no longer names an object, so the handle was released along with
    // the window.
    EXPECT_EQ(PelquinHandleKind(HandleValue(h)), 0);
  }
  EXPECT_FALSE(DestroyWindow(top));
}

TEST_F(TreeTest, OwnedWindowsGoWithTheirOwner) {
  HWND owner = Top("Owner");
  HWND popup = CreateWindow(kClass, "Popup", WS_POPUP, 0, 0, 50, 50, owner, nullptr, nullptr, nullptr);
  ASSERT_TRUE(popup);
  // For a WS_POPUP window the parent argument sets the owner, and GetParent() answers with that
  // owner too.
  EXPECT_EQ(GetWindow(popup, GW_OWNER), owner);
  EXPECT_EQ(GetParent(popup), owner);
  DestroyWindow(owner);
  EXPECT_FALSE(IsWindow(popup));
}

TEST_F(TreeTest, WordsLongsAndExtraBytes) {
  HWND top = Top();
  HWND c = Child(top, 1234);
  EXPECT_EQ(GetWindowWord(c, GWW_ID), 1234);
  EXPECT_EQ(GetDlgCtrlID(c), 1234);
  EXPECT_EQ(GetDlgItem(top, 1234), c);
  // The setter returns the former value. Changing the identifier also changes what GetDlgItem()
  // finds, as the next two checks show.
  EXPECT_EQ(SetWindowWord(c, GWW_ID, 99), 1234);
  EXPECT_EQ(GetDlgItem(top, 99), c);
  EXPECT_EQ(GetDlgItem(top, 1234), nullptr);

  EXPECT_EQ(SetWindowLong(top, GWL_USERDATA, 0x12345678), 0);
  EXPECT_EQ(GetWindowLong(top, GWL_USERDATA), 0x12345678);
  // An address may not fit in a 32-bit LONG, so pointers go through the Ptr variants.
  int local = 0;
  SetWindowLongPtr(top, GWLP_USERDATA, (LONG_PTR)&local);
  EXPECT_EQ((int*)GetWindowLongPtr(top, GWLP_USERDATA), &local);

  EXPECT_TRUE(GetWindowLong(top, GWL_STYLE) & WS_CAPTION);
  // The style is read, changed and written back whole, so the other bits survive.
  SetWindowLong(top, GWL_STYLE, GetWindowLong(top, GWL_STYLE) & ~WS_SYSMENU);
  EXPECT_FALSE(GetWindowLong(top, GWL_STYLE) & WS_SYSMENU);
  SetWindowLong(top, GWL_EXSTYLE, WS_EX_DLGMODALFRAME);
  EXPECT_EQ(GetWindowLong(top, GWL_EXSTYLE), (LONG)WS_EX_DLGMODALFRAME);

  // The class gives 8 extra bytes: words and longs inside them, nothing beyond.
  EXPECT_EQ(SetWindowWord(top, 0, 0xBEEF), 0);
  EXPECT_EQ(GetWindowWord(top, 0), 0xBEEF);
  SetWindowLong(top, 4, 0x01020304);
  EXPECT_EQ(GetWindowLong(top, 4), 0x01020304);
  // 0x01020304 is stored as 04 03 02 01, and the first two bytes read as a word give 0x0304.
  EXPECT_EQ(GetWindowWord(top, 4), 0x0304);  // little-endian bytes
  // Valid offsets run from 0 to 7 and the whole value must fit: a long at 6 would reach byte 9, a
  // word at 7 would reach byte 8. The other three rows start outside the extra bytes altogether.
  struct {
    int index;
    int size;
  } outside[] = {{6, 4}, {7, 2}, {8, 2}, {-100, 4}, {1000, 2}};
  for (auto o : outside) {
    if (o.size == 4) {
      EXPECT_EQ(SetWindowLong(top, o.index, 5), 0) << o.index;
      EXPECT_EQ(GetWindowLong(top, o.index), 0) << o.index;
    } else {
      EXPECT_EQ(SetWindowWord(top, o.index, 5), 0) << o.index;
      EXPECT_EQ(GetWindowWord(top, o.index), 0) << o.index;
    }
  }
  // The refused writes at 6 and 7 overlap this long, so its unchanged value shows that they did
  // not write even the part that would fit.
  EXPECT_EQ(GetWindowLong(top, 4), 0x01020304);
  // A bad handle answers 0.
  EXPECT_EQ(GetWindowLong((HWND)(uintptr_t)0x7777, GWL_STYLE), 0);
}

// A subclass sees the message first; it may swallow it or pass it on.
WNDPROC g_old = nullptr;
// Counts both the swallowed message and the one passed on, so a test can tell "seen here" from
// "seen by the class procedure", which Log() records.
int g_subclassSaw = 0;
LRESULT SubclassProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_USER + 1) {
    ++g_subclassSaw;
    return 55;  // swallowed
  }
  if (msg == WM_USER + 2) ++g_subclassSaw;
  // CallWindowProc goes straight to the earlier procedure. Sending the message to the window again
  // would come back here without end.
  return CallWindowProc(g_old, h, msg, w, l);
}

TEST_F(TreeTest, SubclassSeesMessagesFirstAndMaySwallowThem) {
  HWND h = Top();
  g_subclassSaw = 0;
  // The call returns the procedure it replaced, which SubclassProc needs for passing messages on.
  g_old = (WNDPROC)SetWindowLongPtr(h, GWLP_WNDPROC, (LONG_PTR)SubclassProc);
  EXPECT_EQ(g_old, LoggingProc);
  Log().clear();
  EXPECT_EQ(SendMessage(h, WM_USER + 1, 0, 0), 55);
  EXPECT_EQ(Count(h, WM_USER + 1), 0);  // the class procedure never saw it
  SendMessage(h, WM_USER + 2, 0, 0);
  EXPECT_EQ(Count(h, WM_USER + 2), 1);
  // One for the swallowed message and one for the one passed on; the posted message below makes it
  // 3.
  EXPECT_EQ(g_subclassSaw, 2);
  // Posted messages take the same way.
  PostMessage(h, WM_USER + 1, 0, 0);
  Pump();
  EXPECT_EQ(g_subclassSaw, 3);
  EXPECT_EQ(Count(h, WM_USER + 1), 0);
  // Putting the old procedure back ends it.
  EXPECT_EQ(SubclassWindow(h, g_old), SubclassProc);
  SendMessage(h, WM_USER + 1, 0, 0);
  EXPECT_EQ(Count(h, WM_USER + 1), 1);
  EXPECT_EQ(SetWindowLongPtr(h, GWLP_WNDPROC, 0), 0);  // a window keeps a procedure
  EXPECT_EQ((WNDPROC)GetWindowLongPtr(h, GWLP_WNDPROC), LoggingProc);
}

WNDPROC g_base = nullptr;
// Answers one message itself and leaves the rest to the procedure of the class it was built from.
// Unlike a subclass, it is in place from the window's first message.
LRESULT SuperProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_USER + 3) return 77;
  return CallWindowProc(g_base, h, msg, w, l);
}

TEST_F(TreeTest, SuperclassBuildsOnAnotherClass) {
  // GetClassInfo fills in the whole structure, so the new class inherits whatever is not changed
  // below. g_base must be saved before lpfnWndProc is overwritten, and before a window is created,
  // because creation messages already pass through SuperProc.
  WNDCLASS wc;
  ASSERT_TRUE(GetClassInfo(nullptr, "pelquintestwindow", &wc));  // names ignore case
  g_base = wc.lpfnWndProc;
  wc.lpfnWndProc = SuperProc;
  wc.lpszClassName = "PelquinSuper";
  ASSERT_TRUE(RegisterClass(&wc));
  EXPECT_FALSE(RegisterClass(&wc));  // once only
  HWND h = CreateWindow("PelquinSuper", "S", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(h);
  EXPECT_EQ(SendMessage(h, WM_USER + 3, 0, 0), 77);
  Log().clear();
  SendMessage(h, WM_USER + 4, 0, 0);
  // The message reached the logging procedure through g_base.
  EXPECT_EQ(Count(h, WM_USER + 4), 1);
  char name[32];
  GetClassName(h, name, sizeof name);
  EXPECT_STREQ(name, "PelquinSuper");
  EXPECT_FALSE(UnregisterClass("PelquinSuper", nullptr));  // a window still uses it
  DestroyWindow(h);
  EXPECT_TRUE(UnregisterClass("PelquinSuper", nullptr));
}

TEST_F(TreeTest, StandardClassesExistWithoutRegistering) {
  WNDCLASS wc;
  EXPECT_TRUE(GetClassInfo(nullptr, "static", &wc));
  HWND list = CreateWindow("LISTBOX", "Fax List", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(list);
  // The answer is the index of the new entry, so 0 means success for the first string.
  EXPECT_EQ(SendMessage(list, LB_ADDSTRING, 0, (LPARAM) "one"), 0);
  EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 1);
  EXPECT_EQ(FindWindow("listbox", "Fax List"), list);
  DestroyWindow(list);
}

TEST_F(TreeTest, TextThroughTheDefaultProcedure) {
  HWND h = Top("First");
  char buf[64];
  EXPECT_EQ(GetWindowText(h, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "First");
  EXPECT_TRUE(SetWindowText(h, "A longer title"));
  EXPECT_EQ(GetWindowTextLength(h), 14);
  // Five bytes hold four characters and the end.
  char small[5];
  EXPECT_EQ(GetWindowText(h, small, sizeof small), 4);  // cut to the buffer, still ended
  EXPECT_STREQ(small, "A lo");
  EXPECT_EQ(GetWindowText(h, buf, 0), 0);
  // buf still holds "First", because a size of 0 leaves no room to write. The empty string checked
  // next therefore comes from this call, which clears the buffer even for a bad handle.
  EXPECT_EQ(GetWindowText((HWND)(uintptr_t)0x7777, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
}

TEST_F(TreeTest, WindowAndClientRectanglesFollowTheStyle) {
  struct Case {
    DWORD style;
    DWORD ex;
    bool menu;
  } cases[] = {
      {WS_OVERLAPPEDWINDOW, 0, false}, {WS_OVERLAPPEDWINDOW, 0, true},        {WS_POPUP, 0, false},
      {WS_POPUP | WS_BORDER, 0, false}, {WS_POPUP | WS_CAPTION, WS_EX_DLGMODALFRAME, false},
      {WS_POPUP | WS_DLGFRAME, 0, false}, {WS_OVERLAPPED | WS_CAPTION | WS_VSCROLL | WS_HSCROLL, 0, false},
  };
  for (auto c : cases) {
    // A menu attached to a window is destroyed with it, so none is destroyed separately below.
    HMENU menu = nullptr;
    if (c.menu) {
      menu = CreateMenu();
      AppendMenu(menu, MF_STRING, 100, "&File");
    }
    HWND h = CreateWindowEx(c.ex, kClass, "R", c.style, 40, 30, 320, 240, nullptr, menu, nullptr, nullptr);
    ASSERT_TRUE(h);
    RECT wr, cr;
    GetWindowRect(h, &wr);
    GetClientRect(h, &cr);
    EXPECT_EQ(wr.left, 40);
    EXPECT_EQ(wr.top, 30);
    EXPECT_EQ(wr.right, 360);
    EXPECT_EQ(wr.bottom, 270);
    EXPECT_EQ(cr.left, 0);
    // AdjustWindowRect turns the client rectangle back into the window's.
    POINT o = {0, 0};
    ClientToScreen(h, &o);
    // o is the client origin on the screen, which makes adj the client rectangle in screen
    // coordinates. Growing it by the frame, caption and menu of the same style must give back
    // exactly the window rectangle, so the two calculations have to agree for each style listed.
    RECT adj = {o.x, o.y, o.x + cr.right, o.y + cr.bottom};
    AdjustWindowRectEx(&adj, c.style, c.menu, c.ex);
    EXPECT_EQ(adj.left, wr.left) << std::hex << c.style;
    EXPECT_EQ(adj.top, wr.top) << std::hex << c.style;
    EXPECT_EQ(adj.right, wr.right) << std::hex << c.style;
    EXPECT_EQ(adj.bottom, wr.bottom) << std::hex << c.style;
    DestroyWindow(h);
  }
  // With the client area at the origin, the frame and caption lie at negative coordinates, which
  // shows their sizes directly.
  RECT r = {0, 0, 100, 100};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  EXPECT_EQ(r.left, -GetSystemMetrics(SM_CXFRAME));
  EXPECT_EQ(r.top, -GetSystemMetrics(SM_CYFRAME) - GetSystemMetrics(SM_CYCAPTION));
}

TEST_F(TreeTest, ChildCoordinatesAndPointMapping) {
  HWND top = Top("T", WS_POPUP, 100, 50, 300, 200);  // no frame: client at (100,50)
  HWND a = Child(top, 1, 10, 20, 100, 80);
  HWND b = Child(top, 2, 150, 20, 100, 80, WS_CHILD | WS_VISIBLE | WS_BORDER);
  ShowWindow(top, SW_SHOW);
  RECT r;
  // The parent's client origin (100,50) plus the child's (10,20) gives (110,70); adding 100 by 80
  // gives (210,150).
  GetWindowRect(a, &r);
  EXPECT_EQ(r.left, 110);
  EXPECT_EQ(r.top, 70);
  EXPECT_EQ(r.right, 210);
  EXPECT_EQ(r.bottom, 150);
  GetClientRect(b, &r);
  EXPECT_EQ(r.right, 98);  // the border takes one pixel each side
  EXPECT_EQ(r.bottom, 78);

  POINT p = {5, 6};
  ClientToScreen(a, &p);
  EXPECT_EQ(p.x, 115);
  EXPECT_EQ(p.y, 76);
  ScreenToClient(a, &p);
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, 6);
  POINT q = {0, 0};
  MapWindowPoints(a, b, &q, 1);  // a's origin in b's client area (b's client starts 1 px in)
  // On the screen a starts at (110,70) and b's client area at (251,71), so the difference is
  // (-141,-1).
  EXPECT_EQ(q.x, 10 - 151);
  EXPECT_EQ(q.y, 20 - 21);

  // WindowFromPoint takes screen coordinates; (115,76) is the point (5,6) inside a.
  EXPECT_EQ(WindowFromPoint({115, 76}), a);
  EXPECT_EQ(WindowFromPoint({105, 55}), top);
  EXPECT_EQ(WindowFromPoint({5, 5}), nullptr);
  // ChildWindowFromPoint takes client coordinates of the parent. A point over a child gives the
  // child, a point over bare client area gives the parent itself, and a point outside gives null.
  EXPECT_EQ(ChildWindowFromPoint(top, {160, 30}), b);
  EXPECT_EQ(ChildWindowFromPoint(top, {5, 5}), top);
  EXPECT_EQ(ChildWindowFromPoint(top, {500, 5}), nullptr);
  ShowWindow(a, SW_HIDE);
  EXPECT_EQ(WindowFromPoint({115, 76}), top);  // hidden windows are not hit
  EXPECT_FALSE(IsWindowVisible(a));
  EXPECT_TRUE(IsChild(top, a));
  EXPECT_FALSE(IsChild(a, top));
}

TEST_F(TreeTest, MovingSendsSizeAndMove) {
  HWND top = Top("T", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200);
  HWND c = Child(top, 1, 10, 10, 50, 50);
  Log().clear();
  MoveWindow(c, 20, 30, 60, 70, TRUE);
  // The loop keeps the last message of each kind, and 0 stays if none came, which the checks below
  // would catch.
  LPARAM size = 0, move = 0;
  for (auto& l : Log()) {
    if (l.hwnd == c && l.msg == WM_SIZE) size = l.lParam;
    if (l.hwnd == c && l.msg == WM_MOVE) move = l.lParam;
  }
  EXPECT_EQ(LOWORD(size), 60);
  EXPECT_EQ(HIWORD(size), 70);
  EXPECT_EQ(LOWORD(move), 20);  // a child's client origin in its parent
  EXPECT_EQ(HIWORD(move), 30);
  Log().clear();
  // The flags make the zero position and size count for nothing. Since neither changes, neither
  // message may be sent.
  SetWindowPos(c, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(Count(c, WM_SIZE), 0);
  EXPECT_EQ(Count(c, WM_MOVE), 0);
}

TEST_F(TreeTest, ZOrderTopmostAndSiblings) {
  HWND a = Top("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND b = Top("B", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  EXPECT_EQ(GetTopWindow(nullptr), b);
  // b was created later and is in front until a joins the topmost group.
  SetWindowPos(a, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetTopWindow(nullptr), a);
  EXPECT_TRUE(GetWindowLong(a, GWL_EXSTYLE) & WS_EX_TOPMOST);
  BringWindowToTop(b);
  EXPECT_EQ(GetTopWindow(nullptr), a);  // a topmost window stays in front
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  // Taking a out of the topmost group is what lets the next call bring b in front of it.
  SetWindowPos(a, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  BringWindowToTop(b);
  EXPECT_EQ(GetTopWindow(nullptr), b);

  HWND c1 = Child(a, 1), c2 = Child(a, 2), c3 = Child(a, 3);
  EXPECT_EQ(GetWindow(a, GW_CHILD), c3);  // the newest is in front
  EXPECT_EQ(GetWindow(c3, GW_HWNDNEXT), c2);
  EXPECT_EQ(GetWindow(c3, GW_HWNDLAST), c1);
  EXPECT_EQ(GetNextWindow(c1, GW_HWNDPREV), c2);
  SetWindowPos(c1, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(a, GW_CHILD), c1);
  SetWindowPos(c1, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(a, GW_CHILD), c3);
  EXPECT_EQ(GetWindow(c3, GW_HWNDLAST), c1);
  std::vector<HWND> kids;
  EnumChildWindows(a, [](HWND h, LPARAM l) { ((std::vector<HWND>*)l)->push_back(h); return TRUE; }, (LPARAM)&kids);
  // Children are enumerated from front to back, which is newest first once c1 has been sent to the
  // bottom again.
  EXPECT_EQ(kids, (std::vector<HWND>{c3, c2, c1}));
  // SetParent answers with the former parent.
  EXPECT_EQ(SetParent(c2, b), a);
  EXPECT_EQ(GetParent(c2), b);
  EXPECT_EQ(GetWindow(b, GW_CHILD), c2);
}

TEST_F(TreeTest, ShowStatesMinimiseMaximiseRestore) {
  HWND h = Top("S", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200);
  RECT before;
  GetWindowRect(h, &before);
  // The command reaches the default procedure, which does the minimising.
  SendMessage(h, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(h));
  SendMessage(h, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsIconic(h));
  RECT after;
  GetWindowRect(h, &after);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.right, before.right);
  ShowWindow(h, SW_SHOWMAXIMIZED);
  EXPECT_TRUE(IsZoomed(h));
  RECT cr;
  GetClientRect(h, &cr);
  // A maximised window has a client area as wide as the screen, so its side frames lie beyond the
  // edges.
  EXPECT_EQ(cr.right, GetSystemMetrics(SM_CXSCREEN));
  ShowWindow(h, SW_RESTORE);
  GetWindowRect(h, &after);
  EXPECT_EQ(after.bottom, before.bottom);
  EXPECT_TRUE(ShowWindow(h, SW_HIDE));   // it was visible
  EXPECT_FALSE(ShowWindow(h, SW_HIDE));  // now it was not
}

TEST_F(TreeTest, PlacementKeepsTheNormalRectangle) {
  HWND h = Top("P", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 30, 40, 300, 200);
  ShowWindow(h, SW_SHOWMAXIMIZED);
  WINDOWPLACEMENT wp{};
  ASSERT_TRUE(GetWindowPlacement(h, &wp));
  EXPECT_EQ(wp.showCmd, (UINT)SW_SHOWMAXIMIZED);
  // The rectangle from before maximising, with the bottom at 40 + 200 = 240.
  EXPECT_EQ(wp.rcNormalPosition.left, 30);
  EXPECT_EQ(wp.rcNormalPosition.bottom, 240);
  wp.rcNormalPosition = {50, 60, 250, 160};
  wp.showCmd = SW_SHOWNORMAL;
  // One call both leaves the maximised state and applies the new rectangle.
  ASSERT_TRUE(SetWindowPlacement(h, &wp));
  EXPECT_FALSE(IsZoomed(h));
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 50);
  EXPECT_EQ(r.top, 60);
  EXPECT_EQ(r.right, 250);
  EXPECT_EQ(r.bottom, 160);
}

TEST_F(TreeTest, CloseFromTheSystemCommandDestroysByDefault) {
  HWND h = Top();
  SendMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(IsWindow(h));
  // A window that answers WM_CLOSE itself stays.
  HWND k = Top();
  // With this answer the default procedure, which would destroy the window, does not get to act.
  Handlers()[WM_CLOSE] = [](HWND, WPARAM, LPARAM, bool*) -> LRESULT { return 0; };
  SendMessage(k, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(IsWindow(k));
}

TEST_F(TreeTest, HitTestingTheFrame) {
  HWND h = Top("H", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
  // The points below are derived from these sizes so that they hold for any metrics. 100 + f + cap
  // / 2 is the middle of the caption, and the minimise button lies one button width, sz, to the
  // left of the maximise button.
  int f = GetSystemMetrics(SM_CXFRAME), cap = GetSystemMetrics(SM_CYCAPTION), sz = GetSystemMetrics(SM_CXSIZE);
  struct Case {
    int x, y;
    int ht;
  } cases[] = {
      {100 + 150, 100 + f + cap / 2, HTCAPTION},
      {100 + f + 2, 100 + f + cap / 2, HTSYSMENU},
      {100 + 300 - f - 2, 100 + f + cap / 2, HTMAXBUTTON},
      {100 + 300 - f - sz - 2, 100 + f + cap / 2, HTMINBUTTON},
      {100 + 150, 100 + 150, HTCLIENT},
      {100 + 1, 100 + 100, HTLEFT},
      {100 + 299, 100 + 199, HTBOTTOMRIGHT},
      {50, 50, HTNOWHERE},
  };
  for (auto c : cases)
    EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), c.ht) << c.x << "," << c.y;
}

TEST_F(TreeTest, FocusAndActivationMessages) {
  HWND a = Top("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND b = Top("B", WS_OVERLAPPEDWINDOW);
  HWND bc = Child(b, 5);
  ShowWindow(b, SW_SHOWNA);  // shown without taking activation
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetFocus(), a);
  Log().clear();
  // Focus moves in two steps. Activating b takes the focus from a and gives it to b, and then bc
  // takes it from b. The result is still a, which had the focus before the call.
  EXPECT_EQ(SetFocus(bc), a);
  EXPECT_EQ(GetActiveWindow(), b);
  EXPECT_EQ(GetFocus(), bc);
  // WA_INACTIVE is 0, so starting from 0 would hide a missing message. 99 matches neither expected
  // state.
  WPARAM aState = 99, bState = 99;
  HWND killNew = nullptr, setOld = nullptr;
  for (auto& l : Log()) {
    if (l.msg == WM_ACTIVATE && l.hwnd == a) aState = l.wParam;
    if (l.msg == WM_ACTIVATE && l.hwnd == b) bState = l.wParam;
    if (l.msg == WM_KILLFOCUS && l.hwnd == a) killNew = (HWND)l.wParam;
    if (l.msg == WM_SETFOCUS && l.hwnd == bc) setOld = (HWND)l.wParam;
  }
  EXPECT_EQ(aState, (WPARAM)WA_INACTIVE);
  EXPECT_EQ(bState, (WPARAM)WA_ACTIVE);
  EXPECT_EQ(Count(a, WM_NCACTIVATE), 1);
  EXPECT_EQ(Count(b, WM_NCACTIVATE), 1);
  EXPECT_EQ(killNew, b);  // activation gave b the focus on the way
  EXPECT_EQ(setOld, b);
  // The focus goes to the parent when its child goes.
  DestroyWindow(bc);
  EXPECT_EQ(GetFocus(), b);
  // Destroying the active window activates the next one.
  DestroyWindow(b);
  EXPECT_EQ(GetActiveWindow(), a);
  // A bad handle answers null and leaves the focus where it was.
  EXPECT_EQ(SetFocus((HWND)(uintptr_t)0x7777), nullptr);
  EXPECT_EQ(GetFocus(), a);
}

TEST_F(TreeTest, CaptureAndLastActivePopup) {
  HWND owner = Top("O", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND popup = CreateWindow(kClass, "P", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, owner, nullptr, nullptr, nullptr);
  EXPECT_EQ(GetActiveWindow(), popup);
  EXPECT_EQ(GetLastActivePopup(owner), popup);
  SetActiveWindow(owner);
  EXPECT_EQ(GetLastActivePopup(owner), popup);  // remembered
  DestroyWindow(popup);
  // With the popup gone, the owner answers for itself.
  EXPECT_EQ(GetLastActivePopup(owner), owner);
  // The answer is the window that held the capture before, here none.
  EXPECT_EQ(SetCapture(owner), nullptr);
  EXPECT_EQ(GetCapture(), owner);
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(TreeTest, EnableWindowAnswersThePreviousState) {
  HWND h = Top();
  // The result tells whether the window was disabled before the call, so disabling an enabled
  // window gives FALSE and disabling it again gives TRUE.
  EXPECT_FALSE(EnableWindow(h, FALSE));
  EXPECT_FALSE(IsWindowEnabled(h));
  EXPECT_TRUE(EnableWindow(h, FALSE));
  EXPECT_TRUE(EnableWindow(h, TRUE));
  EXPECT_TRUE(IsWindowEnabled(h));
  // Three calls but two changes of state: the repeated disable sends no message.
  EXPECT_EQ(Count(h, WM_ENABLE), 2);
  EXPECT_FALSE(EnableWindow(GetDesktopWindow(), TRUE));
}

TEST_F(TreeTest, PropertiesIgnoreCaseOfTheirNames) {
  HWND h = Top();
  EXPECT_TRUE(SetProp(h, "ibFlag", (HANDLE)(uintptr_t)3));
  EXPECT_EQ(GetProp(h, "IBFLAG"), (HANDLE)(uintptr_t)3);
  // A name that differs only in case replaces the value instead of adding a second entry. One
  // RemoveProp is therefore enough to make the property disappear.
  EXPECT_TRUE(SetProp(h, "ibflag", (HANDLE)(uintptr_t)4));
  EXPECT_EQ(GetProp(h, "ibFlag"), (HANDLE)(uintptr_t)4);
  EXPECT_EQ(GetProp(h, "ibSize"), nullptr);
  EXPECT_EQ(RemoveProp(h, "IbFlag"), (HANDLE)(uintptr_t)4);
  EXPECT_EQ(GetProp(h, "ibFlag"), nullptr);
  EXPECT_EQ(RemoveProp(h, "ibFlag"), nullptr);
  EXPECT_FALSE(SetProp((HWND)(uintptr_t)0x7777, "x", nullptr));
  EXPECT_FALSE(SetProp(h, "", nullptr));
}

TEST_F(TreeTest, MetricsAndColours) {
  // The metrics and the desktop window both have to follow the new size.
  PelquinSetScreenSize(640, 480);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
  RECT d;
  GetWindowRect(GetDesktopWindow(), &d);
  EXPECT_EQ(d.right, 640);
  // The cursor check below counts on this size.
  PelquinSetScreenSize(1024, 768);
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
  EXPECT_EQ(GetSysColor(COLOR_ACTIVECAPTION), RGB(0, 0, 128));
  // An index outside the known colours answers 0.
  EXPECT_EQ(GetSysColor(99), 0u);
  SetCursorPos(12, 34);
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 12);
  EXPECT_EQ(p.y, 34);
  SetCursorPos(5000, -3);  // kept on the screen
  GetCursorPos(&p);
  // The last column is 1024 - 1, and the negative row is raised to 0.
  EXPECT_EQ(p.x, 1023);
  EXPECT_EQ(p.y, 0);
}

}  // namespace
