// The window tree: creation and destruction with the messages Windows sends,
// window words and longs, parent, owner and z-order, and the text.
#include "user_internal.h"
#include "internal/focus.h"
#include "internal/children.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <string>
#include <unordered_map>

namespace pelquin::user {

namespace {
// Owns the windows of this program, keyed by handle number; the other structures here refer to
// them by HWND and look them up again. Being a function-local static, the map is built on first
// use, whatever the order of static initialisation.
std::unordered_map<UINT, std::unique_ptr<Window>>& Windows() {
  static std::unordered_map<UINT, std::unique_ptr<Window>> windows;
  return windows;
}
// Z-order of the top-level windows, front of the vector first. Children are not in here: each
// parent keeps its own list in the same order.
std::vector<HWND> g_topLevels;
HWND g_desktop = nullptr;
// Counts the windows placed by CW_USEDEFAULT, which gives each its step in the cascade.
int g_cascade = 0;

// Null when the allocator returns 0, so the caller must test the result before registering a
// window under it.
HWND NewHandle() {
  UINT h = PelquinAllocHandle('W');
  return h ? HandleFromValue<HWND>(h) : nullptr;
}

// Erases each occurrence and does nothing if the handle is absent, so callers need not test for
// membership first.
void RemoveFrom(std::vector<HWND>& v, HWND h) { v.erase(std::remove(v.begin(), v.end(), h), v.end()); }

// Topmost windows stay in front of the others.
void InsertTopLevel(HWND h, bool topmost) {
  // Taking the handle out first lets the same call both add a new window and restack an old one
  // without listing it twice.
  RemoveFrom(g_topLevels, h);
  auto it = g_topLevels.begin();
  // A plain window goes in just behind the leading run of topmost ones. With topmost 1 and 2
  // before plain 3, a new plain 4 gives 1, 2, 4, 3, while a new topmost 4 goes to the very front.
  if (!topmost)
    while (it != g_topLevels.end()) {
      Window* o = Find(*it);
      if (!o || !(o->exStyle & WS_EX_TOPMOST)) break;
      ++it;
    }
  g_topLevels.insert(it, h);
}
}  // namespace

// These three hold handles rather than pointers, so a stale one is harmless to compare; GetFocus,
// GetCapture and GetActiveWindow pass them through Find and answer null when the window is gone.
HWND g_focus = nullptr;
HWND g_active = nullptr;
HWND g_capture = nullptr;

// Knows this program's windows only; null means no handle, a destroyed window or another
// program's. The pointer lasts until the window is erased, so code that sends a message must call
// Find again afterwards.
Window* Find(HWND hwnd) {
  if (!hwnd) return nullptr;
  auto it = Windows().find(HandleValue(hwnd));
  return it == Windows().end() ? nullptr : it->second.get();
}

// The pointers are gathered before the first call, so fn may create windows without disturbing the
// loop. It must not destroy a window that is still to be visited, since the gathered pointer would
// then dangle.
void ForEachWindow(const std::function<void(Window*)>& fn) {
  std::vector<Window*> all;
  for (auto& [h, w] : Windows()) all.push_back(w.get());
  for (Window* w : all) fn(w);
}

void EnsureApplication() {
  if (QCoreApplication::instance()) return;
  // QApplication keeps a reference to argc and uses argv for as long as it lives, so both must
  // outlast this call; hence the statics.
  static int argc = 1;
  static char name[] = "pelquin";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

// Made on first request and found through g_desktop from then on. It is registered like any window
// but never enters g_topLevels, and DestroyWindow and SetWindowPos refuse it.
Window* Desktop() {
  if (Window* d = Find(g_desktop)) return d;
  // Its handle is in the session as soon as it is taken: the program must
  // already answer there, as for every other window of it.
  EnsureListening();
  HWND h = NewHandle();
  if (!h) return nullptr;
  auto w = std::make_unique<Window>();
  w->hwnd = h;
  w->desktop = true;
  w->style = WS_VISIBLE | WS_CLIPCHILDREN;
  w->cls = std::make_shared<WindowClass>();
  w->cls->name = "#32769";
  w->cls->wc.lpfnWndProc = DefWindowProc;
  // Points into the name string of the same class object, so the name has to be set before this
  // and left alone afterwards.
  w->cls->wc.lpszClassName = w->cls->name.c_str();
  w->proc = DefWindowProc;
  w->rect = ScreenRect();
  w->client = QRect(QPoint(0, 0), w->rect.size());
  // Set before FollowScreens, because ScreenChanged finds the desktop through this handle.
  g_desktop = h;
  Window* raw = w.get();
  Windows()[HandleValue(h)] = std::move(w);
  FollowScreens();
  return raw;
}

std::vector<HWND>& TopLevels() { return g_topLevels; }

// Decided by style alone: an owned popup still counts as top-level, since an owner is not a
// parent.
bool IsTopLevel(const Window* w) { return w && !w->desktop && !(w->style & WS_CHILD); }

// Climbs parent links while the window is a child whose parent still exists. A child with no
// living parent is returned itself, and an unknown handle gives null.
HWND TopLevelOf(HWND hwnd) {
  Window* w = Find(hwnd);
  while (w && (w->style & WS_CHILD) && Find(w->parent)) w = Find(w->parent);
  return w ? w->hwnd : nullptr;
}

// A child's rect is relative to its parent's client area, a top-level window's to the screen, so
// this and ClientOriginOnScreen call each other up the chain. A child at (10, 10) in a window at
// (100, 100) whose client starts at (4, 23) is at (114, 133).
QPoint WindowOriginOnScreen(const Window* w) {
  if (!w) return {};
  if (!(w->style & WS_CHILD) || w->desktop) return w->rect.topLeft();
  Window* p = Find(w->parent);
  return (p ? ClientOriginOnScreen(p) : QPoint()) + w->rect.topLeft();
}

QPoint ClientOriginOnScreen(const Window* w) {
  if (!w) return {};
  // The client rectangle is stored relative to the window's own top left corner, not to the parent
  // or the screen.
  return WindowOriginOnScreen(w) + w->client.topLeft();
}

// Direct delivery to a window of this program, used for the messages sent here. The procedure may
// destroy any window, its own included, so callers must look their Window up again before using
// it. An unknown handle or one without a procedure yields 0.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w || !w->proc) return 0;
  // Questions about the tree are the platform's to answer.
  if (msg == PQ_WM_WINDOWQUERY) return AnswerWindowQuery(hwnd, wParam, lParam);
  // wParam carries the buffer size and lParam the buffer, the reverse of the argument order of
  // GetClassName.
  if (msg == PQ_WM_GETCLASSNAME) return GetClassName(hwnd, (LPSTR)lParam, (int)wParam);
  if (msg == PQ_WM_SAVEIMAGE) {
    std::string path = lParam ? (const char*)lParam : "";
    // The name must be longer than the extension itself: "a.png" passes, ".png" alone does not.
    // The answer is 1 or 0.
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0 && PelquinSaveWindowImage(hwnd, path.c_str());
  }
  return w->proc(hwnd, msg, wParam, lParam);
}

// Returns 0 for a handle that is not foreign, so lookups can fall through to it whenever Find
// fails, without telling a dead handle from another program's.
LRESULT AskForeignWindow(HWND hwnd, int query, LPARAM arg) {
  return IsForeignWindow(hwnd) ? SendMessage(hwnd, PQ_WM_WINDOWQUERY, (WPARAM)query, arg) : 0;
}

// The receiving end of AskForeignWindow. Handles travel as their numeric values, with 0 for none,
// and the asker turns them back with ForeignHandle. An unknown query also answers 0.
LRESULT AnswerWindowQuery(HWND hwnd, WPARAM query, LPARAM arg) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  switch ((int)query) {
    case WQ_DLGITEM: return HandleValue(GetDlgItem(hwnd, (int)arg));
    case WQ_WINDOW: return HandleValue(GetWindow(hwnd, (UINT)arg));
    case WQ_PARENT: return HandleValue(GetParent(hwnd));
    // Passes through the signed 32-bit type, as GetWindowLongPtr does, so a style with the top bit
    // set reads the same from inside and outside the program.
    case WQ_STYLE: return (LONG)w->style;
    case WQ_EXSTYLE: return (LONG)w->exStyle;
    case WQ_ID: return w->id;
    case WQ_VISIBLE: return IsWindowVisible(hwnd);
    case WQ_ENABLED: return IsWindowEnabled(hwnd);
  }
  return 0;
}

// A handle another program answered with: one of its own windows, or none.
static HWND ForeignHandle(LRESULT value) {
  HWND h = HandleFromValue<HWND>((UINT)value);
  // The reply comes from another process, so it is accepted only if it fits a 16-bit handle and
  // names a foreign window. An answer of 0 becomes null.
  return value > 0 && value <= 0xFFFF && IsForeignWindow(h) ? h : nullptr;
}

// Window rectangle and client area as WM_NCCALCSIZE gives them.
static void Recalc(HWND hwnd, QRect newRect) {
  Window* w = Find(hwnd);
  if (!w) return;
  NCCALCSIZE_PARAMS p{};
  // RECT excludes its right and bottom edge while QRect::right() includes it, so the edges are
  // computed as left plus width: a window at 50 that is 200 wide ends at 250, where QRect::right()
  // says 249.
  p.rgrc[0] = {newRect.left(), newRect.top(), newRect.left() + newRect.width(), newRect.top() + newRect.height()};
  p.rgrc[1] = {w->rect.left(), w->rect.top(), w->rect.left() + w->rect.width(), w->rect.top() + w->rect.height()};
  p.rgrc[2] = p.rgrc[1];
  // Stored before the message goes out, so a procedure that asks for the window rectangle while
  // answering already sees the new one.
  w->rect = newRect;
  CallProc(hwnd, WM_NCCALCSIZE, FALSE, (LPARAM)&p);
  if (!(w = Find(hwnd))) return;
  // Back to Qt's inclusive corners, hence the minus one; an empty area from 10 to 10 has width 0.
  QRect c(QPoint(p.rgrc[0].left, p.rgrc[0].top), QPoint(p.rgrc[0].right - 1, p.rgrc[0].bottom - 1));
  if (c.width() < 0) c.setWidth(0);
  if (c.height() < 0) c.setHeight(0);
  // Made relative to the window and cut to its bounds. For a window at (50, 40) of 200 by 100 and
  // an answer from (54, 63) to (246, 136), the client becomes (4, 23) with size 192 by 73.
  w->client = c.translated(-newRect.topLeft()).intersected(QRect(QPoint(0, 0), newRect.size()));
  // An empty intersection is normalised to size 0 by 0, so later size comparisons and MAKELPARAM
  // see no odd or negative extents.
  if (w->client.isEmpty()) w->client = QRect(w->client.topLeft(), QSize(0, 0));
  // The surface follows the new size, and the frame is marked for painting since its place may
  // have changed.
  ResizeSurface(w);
  w->ncPaint = true;
}

int MenuBarHeight(const Window* w);

// The work area of the window's screen, with a sizing frame outside it.
QRect MaximisedRect(const Window* w) {
  QRect area = WorkArea(w);
  if (!(w->style & WS_THICKFRAME)) return area;
  int bx = GetSystemMetrics(SM_CXFRAME), by = GetSystemMetrics(SM_CYFRAME);
  // Pushes the frame off the edges of the work area. A 1920 by 1040 area at (0, 0) with a frame of
  // 4 gives a window at (-4, -4) of 1928 by 1048.
  return area.adjusted(-bx, -by, bx, by);
}

// Refits the desktop and the maximised windows after a change of screens. Minimised windows are
// left out, and ordinary ones keep their place.
void ScreenChanged() {
  if (Window* d = Find(g_desktop)) {
    d->rect = ScreenRect();
    d->client = QRect(QPoint(0, 0), d->rect.size());
    // Dropped rather than resized, as its old size no longer matches the desktop.
    d->surface = QImage();
  }
  // Walks a copy, since SetWindowPos runs window procedures that may create, destroy or restack
  // top-level windows.
  for (HWND t : std::vector<HWND>(g_topLevels))
    if (Window* w = Find(t); w && (w->style & WS_MAXIMIZE) && !(w->style & WS_MINIMIZE)) {
      QRect r = MaximisedRect(w);
      SetWindowPos(t, nullptr, r.x(), r.y(), r.width(), r.height(), SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void FollowScreens() {
  static bool following = false;
  // Connects once per process. Without a real screen the flag stays false, so a later call can
  // still make the connections; that is why Desktop and MakeWindow both call this.
  if (following || !HasRealScreen()) return;
  following = true;
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  auto watch = [](QScreen* s) {
    // The screen is its own context object, so these connections end with it when it is removed.
    QObject::connect(s, &QScreen::geometryChanged, s, [] { ScreenChanged(); });
    QObject::connect(s, &QScreen::availableGeometryChanged, s, [] { ScreenChanged(); });
  };
  for (QScreen* s : QGuiApplication::screens()) watch(s);
  // A screen added later needs its own connections before the layout is refreshed. The lambda
  // holds a copy of watch, as the local one is gone by then.
  QObject::connect(app, &QGuiApplication::screenAdded, app, [watch](QScreen* s) {
    watch(s);
    ScreenChanged();
  });
  QObject::connect(app, &QGuiApplication::primaryScreenChanged, app, [] { ScreenChanged(); });
  QObject::connect(app, &QGuiApplication::screenRemoved, app, [] { ScreenChanged(); });
}

// Takes the frame, caption, menu and scroll bars off a window rectangle, in the same coordinates
// as win. AdjustWindowRectEx relies on the amounts taken off each side being independent of the
// window's size.
QRect DefaultClientRect(const QRect& win, DWORD style, DWORD exStyle, bool hasMenu) {
  RECT r = {win.left(), win.top(), win.left() + win.width(), win.top() + win.height()};
  int bx = 0, by = 0;
  // One border kind applies, tested from the strongest: a sizing frame wins over a dialog frame,
  // and that over a thin border. WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so the
  // comparison with WS_DLGFRAME means a dialog frame without the border bit.
  if (style & WS_THICKFRAME) {
    bx = GetSystemMetrics(SM_CXFRAME);
    by = GetSystemMetrics(SM_CYFRAME);
  } else if ((exStyle & WS_EX_DLGMODALFRAME) || (style & WS_CAPTION) == WS_DLGFRAME) {
    bx = GetSystemMetrics(SM_CXDLGFRAME);
    by = GetSystemMetrics(SM_CYDLGFRAME);
  } else if (style & WS_BORDER) {
    bx = GetSystemMetrics(SM_CXBORDER);
    by = GetSystemMetrics(SM_CYBORDER);
  }
  r.left += bx;
  r.right -= bx;
  r.top += by;
  r.bottom -= by;
  // Both bits must be present here: WS_BORDER or WS_DLGFRAME alone gives a frame but no caption.
  if ((style & WS_CAPTION) == WS_CAPTION) r.top += GetSystemMetrics(SM_CYCAPTION);
  // A child has no menu bar; the menu argument of a child is its id.
  if (hasMenu && !(style & WS_CHILD)) r.top += GetSystemMetrics(SM_CYMENU);
  if (style & WS_VSCROLL) r.right -= GetSystemMetrics(SM_CXVSCROLL);
  if (style & WS_HSCROLL) r.bottom -= GetSystemMetrics(SM_CYHSCROLL);
  // A window smaller than its frame gets an empty client area, never a negative one.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// Takes capture, focus and activation away from a window that is being hidden or destroyed,
// descendants included for the first two. DestroyWindow calls it before the tree is torn down,
// SetWindowPos after hiding, and both need the window still registered so that IsChild can follow
// the parent links.
void WindowGoingAway(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return;
  // Window procedures run below and may destroy windows: keep what is needed.
  const HWND owner = w->owner;
  const HWND parent = (w->style & WS_CHILD) ? w->parent : nullptr;
  if (g_capture && (g_capture == hwnd || IsChild(hwnd, g_capture))) g_capture = nullptr;
  if (g_focus && (g_focus == hwnd || IsChild(hwnd, g_focus))) {
    // Focus goes to the parent, as Windows does when a child goes away.
    HWND old = g_focus;
    // Cleared before the message, so GetFocus called from the handler no longer names the old
    // window, and SetFocus below does not send WM_KILLFOCUS a second time.
    g_focus = nullptr;
    if (IsWindow(old)) CallProc(old, WM_KILLFOCUS, (WPARAM)parent, 0);
    if (parent && IsWindow(parent) && IsWindowVisible(parent)) SetFocus(parent);
  }
  if (g_active == hwnd) {
    // The owner takes over, else the next visible top-level window.
    HWND next = nullptr;
    if (Window* o = Find(owner); o && IsWindowVisible(o->hwnd) && IsWindowEnabled(o->hwnd)) next = o->hwnd;
    if (!next)
      for (HWND t : g_topLevels) {
        Window* tw = Find(t);
        // The list is in z-order, so the first match is the frontmost candidate. Windows on their
        // way out are passed over, as SetActiveWindow would refuse them.
        if (t != hwnd && tw && !tw->destroying && (tw->style & WS_VISIBLE) && !(tw->style & WS_DISABLED)) {
          next = t;
          break;
        }
      }
    if (next) {
      // Sends the deactivation messages to the old window itself, which is why only the other
      // branch sends them by hand.
      SetActiveWindow(next);
    } else {
      HWND old = g_active;
      g_active = nullptr;
      CallProc(old, WM_NCACTIVATE, FALSE, 0);
      CallProc(old, WM_ACTIVATE, WA_INACTIVE, 0);
    }
    // SetActiveWindow may have declined or been overtaken by a handler; the window going away must
    // not remain the active one in any case.
    if (g_active == hwnd) g_active = nullptr;
  }
}

}  // namespace pelquin::user

using namespace pelquin::user;

HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int cx, int cy, HWND parent,
                  HMENU menu, HINSTANCE instance, LPVOID param) {
  return CreateWindowEx(0, className, windowName, style, x, y, cx, cy, parent, menu, instance, param);
}

// A new child goes in front of its siblings, or behind them all where the
// dialog manager lays out its items in template order.
static HWND MakeWindow(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int cx,
                       int cy, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param, bool behind) {
  auto cls = FindClass(className);
  if (!cls) return nullptr;
  Window* pw = Find(parent);
  // No parent at all is allowed, but a handle that names no window of this program is refused,
  // another program's included.
  if (parent && !pw) return nullptr;
  if ((style & WS_CHILD) && (!pw || pw->desktop)) return nullptr;  // a child needs a parent
  EnsureApplication();
  // The desktop must exist before the new window, since GetParent-style walks and default
  // placement refer to the screen it stands for; the later calls are repeated because they may
  // have had nothing to do the first time.
  Desktop();
  FollowScreens();
  EnsureListening();

  // Default placement for overlapped windows, cascading as Windows does.
  if (!(style & (WS_CHILD | WS_POPUP))) {
    int sx = GetSystemMetrics(SM_CXSCREEN), sy = GetSystemMetrics(SM_CYSCREEN);
    if (x == CW_USEDEFAULT) {
      int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
      // y is replaced together with x, whatever the caller gave. The offset starts again after
      // eight windows: with a step of 23 they go to 0, 23, up to 161, and the ninth is back at 0.
      x = y = (g_cascade++ % 8) * step;
    }
    // A default width sets the height too, three quarters of the screen each: 1440 by 810 on a
    // 1920 by 1080 screen.
    if (cx == CW_USEDEFAULT) {
      cx = sx * 3 / 4;
      cy = sy * 3 / 4;
    }
    style |= WS_CLIPSIBLINGS;
    if (!(style & WS_CAPTION) && !(style & WS_POPUP)) style |= WS_CAPTION;  // overlapped windows always have one
  } else {
    // Children and popups have no default placement, so the marker turns into zeros instead of
    // being taken as a real coordinate.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (cx == CW_USEDEFAULT) cx = cy = 0;
  }
  if (cx < 0) cx = 0;
  if (cy < 0) cy = 0;

  HWND h = nullptr;
  {
    UINT v = PelquinAllocHandle('W');
    if (!v) return nullptr;
    h = HandleFromValue<HWND>(v);
  }
  auto owned = std::make_unique<Window>();
  Window* w = owned.get();
  w->hwnd = h;
  w->cls = cls;
  w->proc = cls->wc.lpfnWndProc;
  // The local style keeps the visible bit for the CREATESTRUCT and the test near the end; the
  // window itself stays hidden while its creation messages run.
  w->style = style & ~WS_VISIBLE;  // ShowWindow below makes it visible
  w->exStyle = exStyle;
  w->instance = instance;
  // The class decides how many extra bytes there are; they start at zero and their number sets the
  // range for GetWindowWord and GetWindowLongPtr.
  w->extra.assign((size_t)cls->wc.cbWndExtra, 0);
  // A small integer in place of a name is not a pointer to text and must not be read as a string.
  w->text = windowName && !IS_INTRESOURCE(windowName) ? windowName : "";
  if (style & WS_CHILD) {
    w->parent = parent;
    // For a child the menu argument holds the control id, of which the low 16 bits are kept; for
    // other windows it is a real menu or is ignored.
    w->id = (WORD)(uintptr_t)menu;
  } else {
    // A top-level window is owned by the top-level window of the one given.
    w->owner = (pw && !pw->desktop) ? TopLevelOf(parent) : nullptr;
    w->menu = IsMenu(menu) ? menu : nullptr;
  }
  w->rect = QRect(x, y, cx, cy);
  w->normal = w->rect;
  // Registered before the first message, because CallProc finds the procedure through the map.
  // From here a failure has to go through DestroyWindow so the lists are cleaned up too.
  Windows()[HandleValue(h)] = std::move(owned);
  if (style & WS_CHILD) {
    // The front of the list is the top of the z-order. Adding at the end makes the order of
    // creation the front-to-back order, which is what the template layout wants.
    pw->children.insert(behind ? pw->children.end() : pw->children.begin(), h);
  } else {
    InsertTopLevel(h, exStyle & WS_EX_TOPMOST);
  }

  CREATESTRUCT cs{};
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menu;
  cs.hwndParent = parent;
  cs.x = x;
  cs.y = y;
  cs.cx = cx;
  cs.cy = cy;
  cs.style = (LONG)style;
  cs.lpszName = windowName;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;

  // The minimum and maximum sizes a window may take.
  if ((style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD))) {
    MINMAXINFO mm{};
    mm.ptMaxSize = {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    mm.ptMaxTrackSize = mm.ptMaxSize;
    mm.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    CallProc(h, WM_GETMINMAXINFO, 0, (LPARAM)&mm);
  }

  // The widget exists before WM_NCCREATE, so handlers can already work with a window that has one.
  CreateWidget(Find(h));
  // The two creation messages refuse in different ways: WM_NCCREATE by returning 0, WM_CREATE by
  // returning -1. Either way the half-made window is destroyed and the caller gets null.
  if (!CallProc(h, WM_NCCREATE, 0, (LPARAM)&cs)) {
    DestroyWindow(h);
    return nullptr;
  }
  // After each message the window may have been destroyed by its own handler, so it is looked up
  // again before it is touched.
  if (!(w = Find(h))) return nullptr;
  // The client area is worked out between the two messages, so WM_CREATE can already use
  // GetClientRect to lay out children.
  Recalc(h, w->rect);
  if (!Find(h)) return nullptr;
  if (CallProc(h, WM_CREATE, 0, (LPARAM)&cs) == -1) {
    DestroyWindow(h);
    return nullptr;
  }
  if (!(w = Find(h))) return nullptr;
  CallProc(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->client.width(), w->client.height()));
  if (!(w = Find(h))) return nullptr;
  {
    // WM_MOVE reports the client origin: relative to the parent's client area for a child, on the
    // screen for the others.
    QPoint org = (w->style & WS_CHILD) ? w->rect.topLeft() + w->client.topLeft() : ClientOriginOnScreen(w);
    CallProc(h, WM_MOVE, 0, MAKELPARAM(org.x(), org.y()));
  }
  if (!(w = Find(h))) return nullptr;
  if ((w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY))
    CallProc(w->parent, WM_PARENTNOTIFY, WM_CREATE, MAKELPARAM(HandleValue(h), w->id));
  if (!(w = Find(h))) return nullptr;
  // Announced only once creation has succeeded, and while still hidden, so a window refused by its
  // procedure is not published.
  if (IsTopLevel(w)) PublishWindow(w);
  SyncWidget(w);
  if (style & WS_VISIBLE) {
    int cmd = SW_SHOW;
    // If both bits are given, minimised wins.
    if (style & WS_MINIMIZE) cmd = SW_SHOWMINIMIZED;
    else if (style & WS_MAXIMIZE) cmd = SW_SHOWMAXIMIZED;
    ShowWindow(h, cmd);
  }
  // ShowWindow sends messages as well, so the handle is checked a last time before it is handed
  // out.
  return IsWindow(h) ? h : nullptr;
}

// WM_DESTROY reaches the window before its children; WM_NCDESTROY after them.
static void DestroyTree(HWND h) {
  // Tears down one window and its descendants, depth first. DestroyWindow has already moved focus
  // and activation away and dealt with owned windows; this sends the final messages and removes
  // the records.
  Window* w = Find(h);
  if (!w) return;
  // Set for children too, as they arrive here without passing through DestroyWindow. It makes a
  // DestroyWindow call from a handler return at once and stops SetFocus and SetActiveWindow from
  // choosing the window.
  w->destroying = true;
  KillTimersOf(h);
  CaretWindowDestroyed(h);
  CallProc(h, WM_DESTROY, 0, 0);
  if (!(w = Find(h))) return;
  // A copy, because each child removes itself from this very list as it goes.
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) DestroyTree(c);
  if (!(w = Find(h))) return;
  CallProc(h, WM_NCDESTROY, 0, 0);
  if (!(w = Find(h))) return;
  // From here the window has had its last message, and what still refers to it is cleared while
  // the Window exists. The map entry goes after that, since it owns the object w points to.
  if (w->published) UnpublishWindow(w);
  if (Window* p = Find(w->parent)) RemoveFrom(p->children, h);
  FollowCover(w, true);
  RemoveFrom(g_topLevels, h);
  // Handles are reused, so a remembered popup must be forgotten or it could later name an
  // unrelated window.
  ForEachWindow([&](Window* o) {
    if (o->lastActivePopup == h) o->lastActivePopup = nullptr;
  });
  if (g_focus == h) g_focus = nullptr;
  if (g_capture == h) g_capture = nullptr;
  if (g_active == h) g_active = nullptr;
  // Queued messages for this handle go before the number is released, or a new window that gets
  // the same number could receive them.
  RemoveMessagesFor(h);
  MenuWindowDestroyed(h);
  ReleaseDCsOf(h);
  DestroyWidget(w);
  Windows().erase(HandleValue(h));
  // Released last, when nothing above needs the number any more and no new window can take it
  // during the teardown.
  PelquinFreeHandle(HandleValue(h));
}

BOOL DestroyWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w || w->desktop) return FALSE;
  // A second call during destruction counts as success and does nothing, which keeps a handler for
  // WM_DESTROY from starting the teardown again.
  if (w->destroying) return TRUE;
  w->destroying = true;
  // Hide first (without the messages a shown window change sends).
  if (w->style & WS_VISIBLE) {
    w->style &= ~WS_VISIBLE;
    SyncWidget(w);
  }
  WindowGoingAway(hwnd);
  // If a handler run by WindowGoingAway removed the window after all, the goal is reached and the
  // answer is still TRUE.
  if (!(w = Find(hwnd))) return TRUE;
  if ((w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY))
    CallProc(w->parent, WM_PARENTNOTIFY, WM_DESTROY, MAKELPARAM(HandleValue(hwnd), w->id));
  // Owned windows go before their owner.
  if (IsTopLevel(w)) {
    // Collected first, as destroying each one changes g_topLevels. The recursion takes care of
    // windows owned by those in turn.
    std::vector<HWND> owned;
    for (HWND t : g_topLevels)
      if (Window* o = Find(t); o && o->owner == hwnd) owned.push_back(t);
    for (HWND o : owned) DestroyWindow(o);
  }
  DestroyTree(hwnd);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  if (Find(hwnd)) return TRUE;
  // Falls back to the other programs' windows, so a true answer does not mean that Find will
  // return something.
  return IsForeignWindow(hwnd);
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  return proc(hwnd, msg, wParam, lParam);
}

// ---- Words and longs --------------------------------------------------------

static bool ExtraRange(Window* w, int index, int size) {
  // The whole value must fit. With 4 extra bytes a word at index 2 is allowed, as 2 + 2 is 4, but
  // one at index 3 is not. Negative indices are the named fields and are refused here before the
  // cast to an unsigned size.
  return index >= 0 && (size_t)index + (size_t)size <= w->extra.size();
}

WORD GetWindowWord(HWND hwnd, int index) {
  Window* w = Find(hwnd);
  if (!w) return index == GWW_ID ? (WORD)AskForeignWindow(hwnd, WQ_ID, 0) : 0;
  switch (index) {
    case GWW_ID: return w->id;
    case GWW_HINSTANCE: return (WORD)HandleValue(w->instance);
    case GWW_HWNDPARENT: return (WORD)HandleValue(GetParent(hwnd));
  }
  if (!ExtraRange(w, index, 2)) return 0;
  // Low byte first: the bytes 0x34 and 0x12 read as 0x1234. SetWindowWord writes them in the same
  // order.
  return (WORD)(w->extra[index] | w->extra[index + 1] << 8);
}

WORD SetWindowWord(HWND hwnd, int index, WORD value) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  // Read through the getter, so the old value is reported in the same form, and is 0 when the
  // index is out of range.
  WORD old = GetWindowWord(hwnd, index);
  switch (index) {
    case GWW_ID: w->id = value; return old;
    case GWW_HINSTANCE: w->instance = HandleFromValue<HINSTANCE>(value); return old;
    case GWW_HWNDPARENT:
      // Only an owner can be replaced this way. For a child the call changes nothing and reports
      // the current parent; moving it takes SetParent, which also keeps the child lists in step.
      if (!(w->style & WS_CHILD)) w->owner = HandleFromValue<HWND>(value);
      return old;
  }
  if (!ExtraRange(w, index, 2)) return 0;
  w->extra[index] = (BYTE)value;
  w->extra[index + 1] = (BYTE)(value >> 8);
  return old;
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  Window* w = Find(hwnd);
  if (!w) {
    // Of another program's window only what another program may know.
    if (index == GWL_STYLE) return (LONG)AskForeignWindow(hwnd, WQ_STYLE, 0);
    if (index == GWL_EXSTYLE) return (LONG)AskForeignWindow(hwnd, WQ_EXSTYLE, 0);
    if (index == GWL_ID) return (LONG)AskForeignWindow(hwnd, WQ_ID, 0);
    return 0;
  }
  switch (index) {
    case GWL_WNDPROC: return (LONG_PTR)w->proc;
    case GWL_STYLE: return (LONG)w->style;
    case GWL_EXSTYLE: return (LONG)w->exStyle;
    case GWL_USERDATA: return w->userData;
    case GWL_ID: return w->id;
    case GWL_HINSTANCE: return (LONG_PTR)w->instance;
    case GWL_HWNDPARENT: return (LONG_PTR)GetParent(hwnd);
  }
  // Extra bytes are read as 32 bits here even where LONG_PTR is wider.
  if (!ExtraRange(w, index, 4)) return 0;
  const BYTE* b = &w->extra[index];
  // The top byte is cast to unsigned before the shift so that it cannot overflow a signed int. The
  // result is then sign-extended: four bytes of 0xFF give -1.
  return (LONG)(b[0] | b[1] << 8 | b[2] << 16 | (uint32_t)b[3] << 24);
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  LONG_PTR old = GetWindowLongPtr(hwnd, index);
  switch (index) {
    case GWL_WNDPROC:
      if (!value) return 0;  // a window always has a procedure
      w->proc = (WNDPROC)value;
      return old;
    case GWL_STYLE: {
      DWORD was = w->style;
      // WS_CHILD cannot change after creation; the visible bit follows ShowWindow.
      w->style = ((DWORD)value & ~WS_CHILD) | (was & WS_CHILD);
      // The XOR picks out the bits that changed; the widget is brought up to date only if
      // visibility or the disabled state is among them. No messages are sent, unlike ShowWindow
      // and EnableWindow.
      if ((w->style ^ was) & (WS_VISIBLE | WS_DISABLED)) SyncWidget(w);
      return old;
    }
    case GWL_EXSTYLE: w->exStyle = (DWORD)value; return old;
    case GWL_USERDATA: w->userData = value; return old;
    case GWL_ID: w->id = (WORD)value; return old;
    case GWL_HINSTANCE: w->instance = (HINSTANCE)value; return old;
    case GWL_HWNDPARENT:
      if (!(w->style & WS_CHILD)) w->owner = (HWND)value;
      return old;
  }
  if (!ExtraRange(w, index, 4)) return 0;
  // Writes the low 32 bits, lowest byte first, to match the getter: 0x11223344 is stored as 44,
  // 33, 22, 11.
  for (int i = 0; i < 4; ++i) w->extra[index + i] = (BYTE)((uint64_t)value >> (8 * i));
  return old;
}

LONG GetWindowLong(HWND hwnd, int index) { return (LONG)GetWindowLongPtr(hwnd, index); }

LONG SetWindowLong(HWND hwnd, int index, LONG value) {
  if (index == GWL_WNDPROC) return 0;  // a 32-bit value cannot hold a procedure here
  // The field is wider than a LONG may be, so the 32-bit form replaces the whole of it and reports
  // the low 32 bits of what was there.
  if (index == GWL_USERDATA) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    LONG old = (LONG)w->userData;
    w->userData = value;
    return old;
  }
  return (LONG)SetWindowLongPtr(hwnd, index, value);
}

WNDPROC SubclassWindow(HWND hwnd, WNDPROC proc) {
  // Restricted to windows of this program, since a procedure address means nothing in another
  // process.
  if (!Find(hwnd) || !proc) return nullptr;
  return (WNDPROC)SetWindowLongPtr(hwnd, GWL_WNDPROC, (LONG_PTR)proc);
}

// ---- Ids and text -----------------------------------------------------------

HWND GetDlgItem(HWND dialog, int id) {
  Window* w = Find(dialog);
  // Another program's dialog is asked to search its own children, and its answer is checked before
  // use.
  if (!w) return ForeignHandle(AskForeignWindow(dialog, WQ_DLGITEM, id));
  // Only direct children are searched, frontmost first, so of two with the same id the one in
  // front is found. Ids are compared as 16 bits: 0x10005 matches 5.
  for (HWND c : w->children)
    if (Window* cw = Find(c); cw && cw->id == (WORD)id) return c;
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return (int)AskForeignWindow(hwnd, WQ_ID, 0);
  // The id field of a window that is not a child is not a control id, so 0 is returned for it.
  return w && (w->style & WS_CHILD) ? w->id : 0;
}

int GetWindowText(HWND hwnd, LPSTR buf, int size) {
  if (!buf || size <= 0) return 0;
  // Terminated up front, so the caller has an empty string even if the window is unknown or its
  // procedure writes nothing.
  buf[0] = 0;
  if (!IsWindow(hwnd)) return 0;
  // The text is fetched by message and not from the text field, so controls that keep their own
  // text can answer, and other programs' windows as well.
  return (int)SendMessage(hwnd, WM_GETTEXT, (WPARAM)size, (LPARAM)buf);
}

int GetWindowTextLength(HWND hwnd) { return (int)SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0); }

BOOL SetWindowText(HWND hwnd, LPCSTR text) {
  if (!IsWindow(hwnd)) return FALSE;
  return (BOOL)SendMessage(hwnd, WM_SETTEXT, 0, (LPARAM)(text ? text : ""));
}

// ---- Tree -------------------------------------------------------------------

HWND GetParent(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return ForeignHandle(AskForeignWindow(hwnd, WQ_PARENT, 0));
  if (w->style & WS_CHILD) return w->parent;
  // For a top-level window the owner stands in for the parent, so the result is not proof that the
  // window is a child; IsChild follows real parents only.
  return w->owner;
}

HWND SetParent(HWND child, HWND parent) {
  Window* w = Find(child);
  if (!w || w->desktop) return nullptr;
  // No new parent means the desktop, which turns the window into a top-level one.
  Window* np = parent ? Find(parent) : Desktop();
  // Putting a window under itself or one of its descendants would close the parent chain into a
  // ring, and the loops that climb it would never end.
  if (!np || child == parent || IsChild(child, parent)) return nullptr;
  HWND old = (w->style & WS_CHILD) ? w->parent : Desktop()->hwnd;
  // Taken out of both places it could be listed in, so it ends up in exactly one list below.
  if (Window* op = Find(w->parent)) RemoveFrom(op->children, child);
  RemoveFrom(g_topLevels, child);
  if (np->desktop) {
    // The style bit, the parent field and the list must change together, as IsTopLevel,
    // SiblingList and the coordinate code choose by WS_CHILD.
    w->style &= ~WS_CHILD;
    w->parent = nullptr;
    InsertTopLevel(child, w->exStyle & WS_EX_TOPMOST);
  } else {
    w->style |= WS_CHILD;
    w->parent = np->hwnd;
    np->children.insert(np->children.begin(), child);
  }
  // The widget is built anew once style and parent are final, and then synchronised with the
  // window's state.
  DestroyWidget(w);
  CreateWidget(w);
  SyncWidget(w);
  return old;
}

// The returned list belongs to the parent or to this file and is live: messages can change it, so
// it should not be kept across one. Null means the window or its parent is gone.
static std::vector<HWND>* SiblingList(Window* w) {
  if (!w) return nullptr;
  if (w->style & WS_CHILD) {
    Window* p = Find(w->parent);
    return p ? &p->children : nullptr;
  }
  return &g_topLevels;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  Window* w = Find(hwnd);
  if (!w) return ForeignHandle(AskForeignWindow(hwnd, WQ_WINDOW, (LPARAM)cmd));
  if (cmd == GW_CHILD) {
    // Top-level windows are kept in their own list and not among the desktop's children, so the
    // desktop's first child comes from there.
    if (w->desktop) return g_topLevels.empty() ? nullptr : g_topLevels.front();
    return w->children.empty() ? nullptr : w->children.front();
  }
  if (cmd == GW_OWNER) return (w->style & WS_CHILD) ? nullptr : w->owner;
  std::vector<HWND>* sib = SiblingList(w);
  if (!sib || sib->empty() || w->desktop) return nullptr;
  auto it = std::find(sib->begin(), sib->end(), hwnd);
  switch (cmd) {
    case GW_HWNDFIRST: return sib->front();
    case GW_HWNDLAST: return sib->back();
    // Off either end of the list, or if the window is not in it, there is no neighbour and the
    // result is null.
    case GW_HWNDNEXT: return (it == sib->end() || it + 1 == sib->end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return (it == sib->end() || it == sib->begin()) ? nullptr : *(it - 1);
  }
  return nullptr;
}

HWND GetTopWindow(HWND hwnd) {
  if (!hwnd) return g_topLevels.empty() ? nullptr : g_topLevels.front();
  return GetWindow(hwnd, GW_CHILD);
}

HWND GetNextWindow(HWND hwnd, UINT cmd) {
  if (cmd != GW_HWNDNEXT && cmd != GW_HWNDPREV) return nullptr;
  return GetWindow(hwnd, cmd);
}

HWND GetLastActivePopup(HWND owner) {
  Window* w = Find(owner);
  if (!w) return nullptr;
  Window* p = Find(w->lastActivePopup);
  // The remembered handle counts only while the popup is visible, not being destroyed and still
  // owned by this window; otherwise the owner itself is the answer.
  if (p && p->owner == owner && (p->style & WS_VISIBLE) && !p->destroying) return p->hwnd;
  return owner;
}

BOOL BringWindowToTop(HWND hwnd) {
  return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  // The callback may destroy or create windows, so a copy is walked and each handle is tested
  // before use. Windows created meanwhile are not visited.
  std::vector<HWND> list = g_topLevels;
  for (HWND h : list)
    if (IsWindow(h) && !proc(h, lParam)) return FALSE;
  return TRUE;
}

BOOL EnumTaskWindows(HTASK task, WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  // Another task's windows cannot be listed from here; that counts as a completed enumeration with
  // no callbacks, not as a failure.
  if (task && task != GetCurrentTask()) return TRUE;
  return EnumWindows(proc, lParam);
}

// Every descendant, each before its own children, as Windows enumerates.
static bool EnumDescendants(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  Window* w = Find(parent);
  if (!w) return true;
  // Copied for the same reason as in EnumWindows: the callback can change the list. False means
  // the callback asked to stop, and it is passed up through each level of the recursion.
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) {
    if (!Find(c)) continue;
    if (!proc(c, lParam)) return false;
    if (!EnumDescendants(c, proc, lParam)) return false;
  }
  return true;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  if (!proc || !Find(parent)) return FALSE;
  return EnumDescendants(parent, proc, lParam) ? TRUE : FALSE;
}

BOOL IsChild(HWND parent, HWND hwnd) {
  Window* w = Find(hwnd);
  // Stops at the first window that is not a child, so owned popups are not descendants of their
  // owner, and a window is not its own child.
  while (w && (w->style & WS_CHILD)) {
    if (w->parent == parent) return TRUE;
    w = Find(w->parent);
  }
  return FALSE;
}

HWND GetDesktopWindow() {
  Window* d = Desktop();
  return d ? d->hwnd : nullptr;
}

// ---- Geometry ---------------------------------------------------------------

void GetWindowRect(HWND hwnd, LPRECT rect) {
  if (!rect) return;
  *rect = {0, 0, 0, 0};
  Window* w = Find(hwnd);
  if (!w) return;
  QPoint o = WindowOriginOnScreen(w);
  *rect = {o.x(), o.y(), o.x() + w->rect.width(), o.y() + w->rect.height()};
}

void GetClientRect(HWND hwnd, LPRECT rect) {
  if (!rect) return;
  *rect = {0, 0, 0, 0};
  Window* w = Find(hwnd);
  if (!w) return;
  *rect = {0, 0, w->client.width(), w->client.height()};
}

void AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) return;
  // The inverse of the default client calculation: measure it on a sample.
  QRect sample(0, 0, 1000, 1000);
  // Measures what the frame takes off a 1000 by 1000 square. With a sizing frame of 4 and a
  // caption of 19 the client is (4, 23) with size 992 by 973, so the rectangle grows by 4 on the
  // left, right and bottom and by 23 at the top.
  QRect c = DefaultClientRect(sample, style, exStyle, menu);
  rect->left -= c.left();
  rect->top -= c.top();
  rect->right += sample.right() - c.right();
  rect->bottom += sample.bottom() - c.bottom();
}

void AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { AdjustWindowRectEx(rect, style, menu, 0); }

void ScreenToClient(HWND hwnd, LPPOINT pt) {
  Window* w = Find(hwnd);
  if (!w || !pt) return;
  QPoint o = ClientOriginOnScreen(w);
  pt->x -= o.x();
  pt->y -= o.y();
}

void ClientToScreen(HWND hwnd, LPPOINT pt) {
  Window* w = Find(hwnd);
  if (!w || !pt) return;
  QPoint o = ClientOriginOnScreen(w);
  pt->x += o.x();
  pt->y += o.y();
}

void MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT count) {
  if (!pts) return;
  // A null handle stands for the screen, whose origin is (0, 0). Each point is moved by the
  // difference of the two client origins, so the sizes of the windows play no part.
  QPoint a = from ? ClientOriginOnScreen(Find(from)) : QPoint();
  QPoint b = to ? ClientOriginOnScreen(Find(to)) : QPoint();
  for (UINT i = 0; i < count; ++i) {
    pts[i].x += a.x() - b.x();
    pts[i].y += a.y() - b.y();
  }
}

// The deepest visible, enabled-or-not window under a screen point.
static HWND DeepestAt(HWND h, QPoint screen) {
  Window* w = Find(h);
  if (!w) return nullptr;
  // Children are tried front to back and the first visible one containing the point is followed,
  // so a window behind it is not considered. With no hit the window itself is the answer.
  for (HWND c : w->children) {
    Window* cw = Find(c);
    if (!cw || !(cw->style & WS_VISIBLE)) continue;
    QRect r(WindowOriginOnScreen(cw), cw->rect.size());
    if (r.contains(screen)) {
      // A disabled child is returned as it is, without looking at its own children.
      if (cw->style & WS_DISABLED) return c;
      return DeepestAt(c, screen);
    }
  }
  return h;
}

HWND WindowFromPoint(POINT pt) {
  QPoint p(pt.x, pt.y);
  for (HWND t : g_topLevels) {
    Window* w = Find(t);
    if (!w || !(w->style & WS_VISIBLE)) continue;
    // A top-level rect is already in screen coordinates and can be compared with the point
    // directly.
    if (QRect(w->rect.topLeft(), w->rect.size()).contains(p)) return DeepestAt(t, p);
  }
  return nullptr;
}

HWND ChildWindowFromPoint(HWND parent, POINT pt) {
  Window* w = Find(parent);
  if (!w) return nullptr;
  QPoint p(pt.x, pt.y);  // in the parent's client coordinates
  if (!QRect(QPoint(0, 0), w->client.size()).contains(p)) return nullptr;
  for (HWND c : w->children) {
    Window* cw = Find(c);
    // Child rects are in the same client coordinates as the point, and the list runs front to
    // back, so the first match is the one on top. Deeper levels are not searched.
    if (cw && cw->rect.contains(p)) return c;  // hidden and disabled children count, as Windows
  }
  return parent;
}

// ---- Showing and placing ----------------------------------------------------

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int cx,
                    int cy, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  return MakeWindow(exStyle, className, windowName, style, x, y, cx, cy, parent, menu, instance, param, false);
}

HWND pelquin::CreateChildBehind(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                                int cx, int cy, HWND parent, HMENU id, HINSTANCE instance) {
  if (!(style & WS_CHILD)) return nullptr;
  return MakeWindow(exStyle, className, windowName, style, x, y, cx, cy, parent, id, instance, nullptr, true);
}

// The common path for moving, sizing, restacking, showing and hiding. It lets the window adjust
// the request, applies order, geometry and visibility in that sequence, then sends WM_SIZE and
// WM_MOVE for what really changed. It can run nested from any of the handlers it calls.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  Window* w = Find(hwnd);
  if (!w || w->desktop) return FALSE;
  WINDOWPOS pos{hwnd, insertAfter, x, y, cx, cy, flags};
  // Ignored coordinates are filled in with the current ones, so the handler below sees a complete
  // rectangle and the comparison later finds no change.
  if (flags & SWP_NOMOVE) {
    pos.x = w->rect.x();
    pos.y = w->rect.y();
  }
  if (flags & SWP_NOSIZE) {
    pos.cx = w->rect.width();
    pos.cy = w->rect.height();
  }
  // The handler may alter the position and size in pos; they are read back from it and clamped
  // afterwards.
  CallProc(hwnd, WM_WINDOWPOSCHANGING, 0, (LPARAM)&pos);
  if (!(w = Find(hwnd))) return FALSE;
  if (pos.cx < 0) pos.cx = 0;
  if (pos.cy < 0) pos.cy = 0;
  // Kept from before the change to decide later which messages are due; w->rect and w->client are
  // overwritten by Recalc.
  QRect oldRect = w->rect;
  QRect oldClient = w->client;
  QRect nr(pos.x, pos.y, pos.cx, pos.cy);
  if (!(flags & SWP_NOZORDER)) {
    std::vector<HWND>* sib = SiblingList(w);
    if (sib) {
      // Making a window topmost or not changes the style bit first and then its place. A child
      // only takes the bit, as its order among its siblings is not governed by it.
      if (insertAfter == HWND_TOPMOST) {
        w->exStyle |= WS_EX_TOPMOST;
        if (!(w->style & WS_CHILD)) InsertTopLevel(hwnd, true);
      } else if (insertAfter == HWND_NOTOPMOST) {
        w->exStyle &= ~WS_EX_TOPMOST;
        if (!(w->style & WS_CHILD)) InsertTopLevel(hwnd, false);
      } else if (insertAfter == HWND_TOP) {
        if (w->style & WS_CHILD) {
          RemoveFrom(*sib, hwnd);
          sib->insert(sib->begin(), hwnd);
        } else {
          InsertTopLevel(hwnd, w->exStyle & WS_EX_TOPMOST);
        }
      } else if (insertAfter == HWND_BOTTOM) {
        // A topmost top-level window does not go to the bottom, which would put it behind plain
        // windows.
        if (!(w->exStyle & WS_EX_TOPMOST) || (w->style & WS_CHILD)) {
          RemoveFrom(*sib, hwnd);
          sib->push_back(hwnd);
        }
      } else if (Find(insertAfter) && insertAfter != hwnd) {
        auto it = std::find(sib->begin(), sib->end(), insertAfter);
        if (it != sib->end()) {
          RemoveFrom(*sib, hwnd);
          // Searched for again because the removal shifts the elements and makes the first
          // iterator invalid. Moving 1 behind 2 in the list 1, 2, 3 first leaves 2, 3 and then
          // gives 2, 1, 3.
          it = std::find(sib->begin(), sib->end(), insertAfter);
          sib->insert(it + 1, hwnd);
        }
      }
    }
  }
  bool moved = nr.topLeft() != oldRect.topLeft();
  bool sized = nr.size() != oldRect.size();
  // SWP_FRAMECHANGED recomputes the client area even at the same size, for instance after a style
  // change that adds a caption.
  if (moved || sized || (flags & SWP_FRAMECHANGED)) {
    Recalc(hwnd, nr);
    if (!(w = Find(hwnd))) return FALSE;
  }
  // Must be read before the visible bit is set on the next line.
  bool appearing = (flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE);
  if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
  if (flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
  SyncWidget(w);
  if (appearing && !(flags & SWP_NOREDRAW)) {
    // A window that appears is painted whole, frame first.
    w->ncPaint = true;
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  // Taken from the window again, as the handlers run by Recalc may have moved it once more.
  pos.x = w->rect.x();
  pos.y = w->rect.y();
  pos.cx = w->rect.width();
  pos.cy = w->rect.height();
  CallProc(hwnd, WM_WINDOWPOSCHANGED, 0, (LPARAM)&pos);
  if (!(w = Find(hwnd))) return TRUE;
  // What DefWindowProc does with WM_WINDOWPOSCHANGED in Windows: WM_SIZE and WM_MOVE.
  if (w->client.size() != oldClient.size() || sized) {
    WPARAM kind = IsIconic(hwnd) ? SIZE_MINIMIZED : IsZoomed(hwnd) ? SIZE_MAXIMIZED : SIZE_RESTORED;
    CallProc(hwnd, WM_SIZE, kind, MAKELPARAM(w->client.width(), w->client.height()));
    if (!(w = Find(hwnd))) return TRUE;
  }
  if (moved || w->client.topLeft() != oldClient.topLeft()) {
    QPoint org = (w->style & WS_CHILD) ? w->rect.topLeft() + w->client.topLeft() : ClientOriginOnScreen(w);
    CallProc(hwnd, WM_MOVE, 0, MAKELPARAM(org.x(), org.y()));
    if (!(w = Find(hwnd))) return TRUE;
  }
  if (!(flags & SWP_NOREDRAW) && (sized || (flags & SWP_FRAMECHANGED))) {
    InvalidateRect(hwnd, nullptr, TRUE);
    w->ncPaint = true;
  }
  // Showing activates; merely moving or restacking does not, even without SWP_NOACTIVATE.
  if ((flags & SWP_SHOWWINDOW) && !(flags & SWP_NOACTIVATE) && IsTopLevel(w)) SetActiveWindow(hwnd);
  // Runs after the visible bit is gone, so the window being hidden is not picked again as the next
  // active one.
  if ((flags & SWP_HIDEWINDOW)) WindowGoingAway(hwnd);
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, cx, cy,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Turns a show command into style bits, a target rectangle and flags, and leaves the rest to
// SetWindowPos. The return value tells whether the window was visible before, not whether the call
// succeeded.
BOOL ShowWindow(HWND hwnd, int cmd) {
  Window* w = Find(hwnd);
  if (!w || w->desktop) return FALSE;
  BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  bool show = cmd != SW_HIDE;
  bool activate = show && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWMINNOACTIVE &&
                  cmd != SW_MINIMIZE && IsTopLevel(w);
  // WM_SHOWWINDOW is sent only when visibility changes, and before the change takes effect.
  if (show != (bool)wasVisible) {
    CallProc(hwnd, WM_SHOWWINDOW, show, 0);
    if (!(w = Find(hwnd))) return wasVisible;
  }
  DWORD before = w->style;
  switch (cmd) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
      if (!(w->style & WS_MINIMIZE)) {
        // The normal rectangle is saved only when coming from the normal state. Going from
        // maximised to minimised must keep the earlier one, or a later restore would bring back
        // the maximised size.
        if (!(w->style & WS_MAXIMIZE)) w->normal = w->rect;
        w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
      }
      break;
    case SW_SHOWMAXIMIZED:
      if (!(w->style & WS_MAXIMIZE)) {
        if (!(w->style & WS_MINIMIZE)) w->normal = w->rect;
        w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
      }
      break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
      // Only the bits change here; the saved rectangle is applied below if one of them was set.
      w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
      break;
  }
  UINT flags = SWP_NOZORDER | (activate ? 0 : SWP_NOACTIVATE);
  flags |= show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
  QRect target = w->rect;
  // Without a change of state the window keeps its present rectangle, so showing a normal window
  // again does not undo a move.
  if ((w->style ^ before) & (WS_MINIMIZE | WS_MAXIMIZE)) {
    if (w->style & WS_MINIMIZE) {
      // A top-level window is iconified by the desktop and keeps its size;
      // a child shrinks to an icon in its parent.
      if (w->style & WS_CHILD)
        target = QRect(w->rect.topLeft(), QSize(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)));
    } else if (w->style & WS_MAXIMIZE) {
      // A maximised child fills its parent's client area. With no parent left the size is invalid
      // and SetWindowPos clamps it to 0.
      target = (w->style & WS_CHILD) ? QRect(QPoint(0, 0), Find(w->parent) ? Find(w->parent)->client.size() : QSize())
                                     : MaximisedRect(w);
    } else {
      target = w->normal;
    }
  }
  // Activating also raises the window, so the z-order flag is lifted and HWND_TOP below takes
  // effect.
  if (activate) flags &= ~SWP_NOZORDER;
  SetWindowPos(hwnd, HWND_TOP, target.x(), target.y(), target.width(), target.height(), flags);
  return wasVisible;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* wp) {
  Window* w = Find(hwnd);
  if (!w || !wp) return FALSE;
  wp->length = sizeof(WINDOWPLACEMENT);
  wp->flags = 0;
  // Minimised is tested before maximised, and both before visibility, so a hidden window that is
  // minimised still reports SW_SHOWMINIMIZED.
  wp->showCmd = (w->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                : (w->style & WS_VISIBLE) ? SW_SHOWNORMAL : SW_HIDE;
  // While minimised or maximised the current rectangle is not the normal one, so the saved one is
  // reported.
  QRect n = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->normal : w->rect;
  wp->rcNormalPosition = {n.left(), n.top(), n.left() + n.width(), n.top() + n.height()};
  wp->ptMinPosition = {-1, -1};
  wp->ptMaxPosition = {-1, -1};
  return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* wp) {
  Window* w = Find(hwnd);
  if (!w || !wp) return FALSE;
  const RECT& r = wp->rcNormalPosition;
  w->normal = QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
  // A minimised or maximised window only has its restore rectangle replaced; ShowWindow applies it
  // when the window returns to normal.
  if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE)))
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(hwnd, (int)wp->showCmd);
  return TRUE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
  // No change, no message: enabling an enabled window returns 0 and disabling a disabled one
  // returns 1. The return value is the previous disabled state.
  if ((bool)enable == !wasDisabled) return wasDisabled;
  if (enable) {
    w->style &= ~WS_DISABLED;
  } else {
    w->style |= WS_DISABLED;
    // A disabled window must not keep the keyboard, nor may a child inside it. The bit is already
    // set, so the handler of WM_KILLFOCUS sees the window disabled.
    if (g_focus && (g_focus == hwnd || IsChild(hwnd, g_focus))) SetFocus(nullptr);
    if (g_capture == hwnd) g_capture = nullptr;
  }
  // Needed because SetFocus runs window procedures.
  if (!(w = Find(hwnd))) return wasDisabled;
  SyncWidget(w);
  CallProc(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

BOOL IsWindowVisible(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return (BOOL)AskForeignWindow(hwnd, WQ_VISIBLE, 0);
  // A child is visible only if each window up to its top-level one has the bit; a child whose
  // parent is gone counts as hidden.
  while (w) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    if (!(w->style & WS_CHILD)) return TRUE;
    w = Find(w->parent);
  }
  return FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return (BOOL)AskForeignWindow(hwnd, WQ_ENABLED, 0);
  // Looks at the window's own bit only, so a child of a disabled window can still report enabled.
  return w && !(w->style & WS_DISABLED);
}

BOOL IsIconic(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && (w->style & WS_MINIMIZE);
}

BOOL IsZoomed(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && (w->style & WS_MAXIMIZE);
}

// ---- Focus, capture, activation --------------------------------------------

HWND GetFocus() { return Find(g_focus) ? g_focus : nullptr; }

namespace {
// A single slot: setting a new watcher replaces the old one, and null turns it off. It is called
// at the end of SetFocus, and not when the focus is cleared.
pelquin::FocusWatcher g_focusWatcher = nullptr;
}

void pelquin::SetFocusWatcher(FocusWatcher watcher) { g_focusWatcher = watcher; }

// Activates the top-level window first, then sends WM_KILLFOCUS and WM_SETFOCUS. Handlers may call
// SetFocus themselves, so each step checks that this call still has the last word. Null clears the
// focus without touching activation.
HWND SetFocus(HWND hwnd) {
  HWND old = GetFocus();
  const HWND previous = old;  // what the caller is told, even if activation moves the focus meanwhile
  if (hwnd == old) return old;
  if (hwnd) {
    Window* w = Find(hwnd);
    if (!w || w->desktop || w->destroying) return nullptr;
    HWND top = TopLevelOf(hwnd);
    if (top != g_active) {
      SetActiveWindow(top);
      // Activation may have set the focus itself (to the top-level window).
      if (!Find(hwnd)) return previous;
    }
    // Read again, so that WM_KILLFOCUS goes to the window that has the focus now and not to the
    // one that had it before activation.
    old = GetFocus();
    if (old == hwnd) return previous;
  }
  // Changed before the messages, so a handler that asks for the focus gets the new window, and a
  // nested SetFocus shows up as a different value below.
  g_focus = hwnd;
  if (old) CallProc(old, WM_KILLFOCUS, (WPARAM)hwnd, 0);
  if (hwnd && g_focus == hwnd && Find(hwnd)) {
    CallProc(hwnd, WM_SETFOCUS, (WPARAM)old, 0);
    if (Window* w = Find(hwnd); w && w->widget) ((QWidget*)w->widget)->setFocus(Qt::OtherFocusReason);
    if (g_focusWatcher && g_focus == hwnd && Find(hwnd)) g_focusWatcher(hwnd);
  }
  return previous;
}

HWND GetCapture() { return Find(g_capture) ? g_capture : nullptr; }

HWND SetCapture(HWND hwnd) {
  HWND old = GetCapture();
  // An unknown or null handle leaves the capture as it is; giving it up takes ReleaseCapture.
  if (!Find(hwnd)) return old;
  g_capture = hwnd;
  return old;
}

void ReleaseCapture() { g_capture = nullptr; }

HWND GetActiveWindow() { return Find(g_active) ? g_active : nullptr; }

// Works on the top-level window of the one given. The old window hears of it first, then the new
// one is raised and told. The return value is the previously active window, whether or not the
// activation went through.
HWND SetActiveWindow(HWND hwnd) {
  HWND old = GetActiveWindow();
  HWND top = TopLevelOf(hwnd);
  Window* w = Find(top);
  if (!w || w->desktop || w->destroying) return old;
  if (top == old) return old;
  // Set before the messages, so a nested call for the same window finds it already active and
  // returns, which ends the recursion.
  g_active = top;
  if (old) {
    CallProc(old, WM_NCACTIVATE, FALSE, 0);
    CallProc(old, WM_ACTIVATE, WA_INACTIVE, MAKELPARAM(HandleValue(top), 0));
  }
  // If a handler activated something else or destroyed the new window, the rest is dropped so that
  // it does not override the newer choice.
  if (g_active != top || !(w = Find(top))) return old;
  // The owner remembers its last active popup.
  for (HWND o = w->owner; Window* ow = Find(o); o = ow->owner) {
    ow->lastActivePopup = top;
    if (!ow->owner) break;
  }
  SetWindowPos(top, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  CallProc(top, WM_NCACTIVATE, TRUE, 0);
  // The low word names the window that was active before; the high word is 1 if the activated one
  // is minimised.
  CallProc(top, WM_ACTIVATE, WA_ACTIVE, MAKELPARAM(HandleValue(old), IsIconic(top) ? 1 : 0));
  // Determined once, on the first activation that gets this far. Qt's offscreen platform has no
  // window system to hand activation to, so the widget call is skipped there.
  static const bool canActivate = QGuiApplication::platformName() != "offscreen";
  if ((w = Find(top)) && w->widget && canActivate && ((QWidget*)w->widget)->isVisible())
    ((QWidget*)w->widget)->activateWindow();
  return old;
}

BOOL SetForegroundWindow(HWND hwnd) {
  if (!Find(hwnd)) return FALSE;
  // TRUE says only that the window exists, not that it became active.
  SetActiveWindow(hwnd);
  return TRUE;
}

// ---- Properties -------------------------------------------------------------

static std::string PropKey(LPCSTR name) {
  // A name given as a small integer is turned into text, so 123 and the string "#123" share one
  // entry. The test must come first, since such a value cannot be read as a string.
  if (IS_INTRESOURCE(name)) return "#" + std::to_string((uintptr_t)name);
  return name;
}

BOOL SetProp(HWND hwnd, LPCSTR name, HANDLE data) {
  Window* w = Find(hwnd);
  // The integer test guards the read of the first character. An empty string is refused as a name.
  if (!w || !name || (!IS_INTRESOURCE(name) && !*name)) return FALSE;
  w->props[PropKey(name)] = data;
  return TRUE;
}

HANDLE GetProp(HWND hwnd, LPCSTR name) {
  Window* w = Find(hwnd);
  if (!w || !name) return nullptr;
  auto it = w->props.find(PropKey(name));
  return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemoveProp(HWND hwnd, LPCSTR name) {
  Window* w = Find(hwnd);
  if (!w || !name) return nullptr;
  auto it = w->props.find(PropKey(name));
  if (it == w->props.end()) return nullptr;
  // Taken out before the erase invalidates the iterator. The handle goes back to the caller, and
  // whatever it refers to is left untouched.
  HANDLE h = it->second;
  w->props.erase(it);
  return h;
}
