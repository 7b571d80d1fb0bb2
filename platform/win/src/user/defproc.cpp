// The default window procedure, system metrics and colours, the cursor and
// the key state.
#include "user_internal.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QPixmap>
#include <QWindow>

#include <algorithm>

#include <cstring>

namespace pelquin::user {

POINT g_cursor = {0, 0};

namespace {
// The headless platform has no real screen: it keeps a fixed one, as does a
// size a test sets.
int g_screenX = 1024, g_screenY = 768;
// Nothing clears this again: after PelquinSetScreenSize the fixed size holds for the rest of the
// run, even on a real display.
bool g_screenSet = false;
BYTE g_keys[256];  // bit 0x80 down, bit 0x01 toggled

// The place in the list is the COLOR_ index, so entries cannot be reordered. COLOR_ENDCOLORS
// itself is a valid index, hence the one extra element.
COLORREF g_colors[COLOR_ENDCOLORS + 1] = {
    RGB(192, 192, 192),  // scroll bar
    RGB(128, 128, 128),  // background
    RGB(0, 0, 128),      // active caption
    RGB(255, 255, 255),  // inactive caption
    RGB(255, 255, 255),  // menu
    RGB(255, 255, 255),  // window
    RGB(0, 0, 0),        // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(255, 255, 255),  // caption text
    RGB(192, 192, 192),  // active border
    RGB(192, 192, 192),  // inactive border
    RGB(255, 255, 255),  // application workspace
    RGB(0, 0, 128),      // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(192, 192, 192),  // button face
    RGB(128, 128, 128),  // button shadow
    RGB(128, 128, 128),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(0, 0, 0),        // inactive caption text
    RGB(255, 255, 255),  // button highlight
};
}  // namespace

bool HasRealScreen() {
  if (g_screenSet) return false;
  if (!QGuiApplication::instance()) {
    // A program asks for the screen before its first window: the screen is
    // there from the start, headless or not.
    const char* platform = getenv("QT_QPA_PLATFORM");
    // Answered from the environment alone, so a headless program can ask for metrics without an
    // application being created for it.
    if (platform && strcmp(platform, "offscreen") == 0) return false;
    EnsureApplication();
  }
  // The platform is fixed once the application exists, so it is asked once, and only after the
  // block above has made sure of one. The primary screen is asked for on each call, since screens
  // can come and go.
  static const bool real = QGuiApplication::platformName() != "offscreen";
  return real && QGuiApplication::primaryScreen();
}

QRect ScreenRect() {
  if (HasRealScreen()) return QGuiApplication::primaryScreen()->geometry();
  return QRect(0, 0, g_screenX, g_screenY);
}

// A window whose centre lies on no screen, or no window at all, gets the primary screen's area.
QRect WorkArea(const Window* w) {
  if (!HasRealScreen()) return ScreenRect();
  QScreen* s = nullptr;
  if (w) s = QGuiApplication::screenAt(w->rect.center());
  if (!s) s = QGuiApplication::primaryScreen();
  return s->availableGeometry();
}

void SetKeyDown(int vk, bool down) {
  if (vk < 0 || vk > 255) return;
  if (down) {
    // The toggle flips only when the key goes from up to down, so auto-repeat leaves it alone.
    // From 0x00, a press gives 0x81, a repeat 0x81, the release 0x01; the next press gives 0x80
    // and its release 0x00.
    if (!(g_keys[vk] & 0x80)) g_keys[vk] ^= 0x01;
    g_keys[vk] |= 0x80;
  } else {
    g_keys[vk] &= (BYTE)~0x80;
  }
}

// Works in window coordinates and goes from the outside in: frame, caption, menu bar, scroll bars.
// The client area is tested first, so everything after it deals with the non-client part only.
// DrawNonClient lays out the caption by the same sums; change both together, or clicks miss what
// is drawn.
int DefaultHitTest(Window* w, QPoint screen) {
  QPoint org = WindowOriginOnScreen(w);
  QPoint p = screen - org;
  QRect whole(QPoint(0, 0), w->rect.size());
  if (!whole.contains(p)) return HTNOWHERE;
  if (w->client.contains(p)) return HTCLIENT;
  DWORD s = w->style;
  if (s & WS_THICKFRAME) {
    int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
    bool l = p.x() < fx, r = p.x() >= whole.width() - fx, t = p.y() < fy, b = p.y() >= whole.height() - fy;
    // Corners come before sides, since a corner point is also on two sides. With a frame of 4 in a
    // window 200 wide, x from 196 to 199 is the right side.
    if (t && l) return HTTOPLEFT;
    if (t && r) return HTTOPRIGHT;
    if (b && l) return HTBOTTOMLEFT;
    if (b && r) return HTBOTTOMRIGHT;
    if (l) return HTLEFT;
    if (r) return HTRIGHT;
    if (t) return HTTOP;
    if (b) return HTBOTTOM;
  }
  // The area inside the frame, before caption, menu and scroll bars are taken off. WS_CAPTION
  // includes the WS_BORDER bit, so masking it out would lose the border; the second term puts it
  // back.
  QRect inner = DefaultClientRect(whole, (s & ~(WS_CAPTION | WS_VSCROLL | WS_HSCROLL)) | (s & WS_BORDER), w->exStyle, false);
  // Both bits must be set: a window with WS_BORDER alone has no caption.
  if ((s & WS_CAPTION) == WS_CAPTION) {
    int cy = GetSystemMetrics(SM_CYCAPTION);
    QRect cap(inner.left(), inner.top(), inner.width(), cy);
    if (cap.contains(p)) {
      int bw = GetSystemMetrics(SM_CXSIZE);
      if ((s & WS_SYSMENU) && p.x() < cap.left() + bw) return HTSYSMENU;
      // QRect's right() is the last column inside, so one is added. With the caption ending at 196
      // and buttons 18 wide, the maximize box takes 178 to 195 and the minimize box 160 to 177;
      // without a maximize box the minimize box moves to 178.
      int right = cap.right() + 1;
      if (s & WS_MAXIMIZEBOX) {
        if (p.x() >= right - bw) return HTMAXBUTTON;
        right -= bw;
      }
      if ((s & WS_MINIMIZEBOX) && p.x() >= right - bw && p.x() < right) return HTMINBUTTON;
      return HTCAPTION;
    }
    inner.setTop(inner.top() + cy);
  }
  if (w->menu && !(s & WS_CHILD)) {
    int my = MenuBarHeight(w);
    if (p.y() >= inner.top() && p.y() < inner.top() + my) return HTMENU;
    inner.setTop(inner.top() + my);
  }
  // client.right() + 1 is the first column past the client area. Each bar ends where the client
  // area does, so the corner between the two belongs to neither.
  if ((s & WS_VSCROLL) && p.x() >= w->client.right() + 1 && p.y() < w->client.bottom() + 1) return HTVSCROLL;
  if ((s & WS_HSCROLL) && p.y() >= w->client.bottom() + 1 && p.x() < w->client.right() + 1) return HTHSCROLL;
  if ((s & WS_VSCROLL) && (s & WS_HSCROLL)) return HTGROWBOX;
  return HTBORDER;
}

}  // namespace pelquin::user

using namespace pelquin::user;

// Sending a message or calling out can destroy the window, so cases that still need w afterwards
// look it up again by hwnd; the old pointer may dangle.
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE:
      return TRUE;
    // rgrc[0] comes in as the window's rectangle and is overwritten with the client rectangle.
    case WM_NCCALCSIZE: {
      if (!lParam) return 0;
      auto* p = (NCCALCSIZE_PARAMS*)lParam;
      RECT& r = p->rgrc[0];
      QRect c = DefaultClientRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), w->style, w->exStyle,
                                  w->menu != nullptr);
      if (w->menu && !(w->style & WS_CHILD)) {
        // DefaultClientRect has allowed for a menu bar of one line, SM_CYMENU high. A bar 36 high
        // moves the top down by 18 more; the limit at bottom + 1 lets the height shrink to zero
        // but not below.
        int extra = MenuBarHeight(w) - GetSystemMetrics(SM_CYMENU);
        c.setTop(std::min(c.top() + extra, c.bottom() + 1));
      }
      // RECT's right and bottom lie one past the last pixel while QRect's lie on it, so they are
      // made from left + width and top + height.
      r = {c.left(), c.top(), c.left() + c.width(), c.top() + c.height()};
      return 0;
    }
    case WM_NCHITTEST:
      // The casts to short keep the sign: a point left of or above the primary screen is negative,
      // and 0xFFF6 must read as -10, not 65526.
      return DefaultHitTest(w, QPoint((short)LOWORD(lParam), (short)HIWORD(lParam)));
    case WM_NCPAINT:
      DrawNonClient(w, hwnd == GetActiveWindow());
      return 0;
    case WM_NCACTIVATE:
      // A shown window whose frame is due to be drawn (it has just
      // appeared) is drawn once, by that WM_NCPAINT, in the state it has then.
      if (!(w->ncPaint && (w->style & WS_VISIBLE))) DrawNonClient(w, wParam != 0);
      return TRUE;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(lParam)) SetFocus(hwnd);
      return 0;
    case WM_SETTEXT: {
      const char* t = (const char*)lParam;
      w->text = t ? t : "";
      if (w->published || IsTopLevel(w)) PublishWindow(w);
      if ((w = Find(hwnd))) {
        SyncWidget(w);
        // This only marks the frame, whose caption shows the text. UpdateWindow or BeginPaint
        // clears the mark and sends WM_NCPAINT, so several changes in a row can cost one drawing.
        w->ncPaint = true;
        WakeLoop();
      }
      return TRUE;
    }
    case WM_GETTEXT: {
      char* buf = (char*)lParam;
      int size = (int)wParam;
      if (!buf || size <= 0) return 0;
      // At most size - 1 characters are copied, then a zero: "Hello" into a buffer of 4 gives
      // "Hel", and the answer is 3.
      lstrcpyn(buf, w->text.c_str(), size);
      return lstrlen(buf);
    }
    case WM_GETTEXTLENGTH:
      return (LRESULT)w->text.size();
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_ERASEBKGND: {
      HBRUSH brush = w->cls ? w->cls->wc.hbrBackground : nullptr;
      // Zero tells BeginPaint that nothing was erased; it then sets fErase, and the program's own
      // painting has to fill the background.
      if (!brush || !wParam) return 0;
      PaintBackground(w, (HDC)wParam, QRect(QPoint(0, 0), w->client.size()));
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Needed even with nothing to draw: BeginPaint empties the update region and sends
      // WM_ERASEBKGND when an erase is due.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SYSCOMMAND:
      // The low four bits of wParam are the system's own and no part of the command: 0xF012 must
      // still match SC_MOVE, 0xF010.
      switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessage(hwnd, WM_CLOSE, 0, 0); return 0;
        case SC_MINIMIZE:
          if (w->style & WS_MINIMIZEBOX) ShowWindow(hwnd, SW_MINIMIZE);
          return 0;
        case SC_MAXIMIZE:
          // A fixed window is never maximised.
          if (w->style & WS_MAXIMIZEBOX) ShowWindow(hwnd, SW_SHOWMAXIMIZED);
          return 0;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
        case SC_MOVE:
          // The window system carries out the drag itself. The widget has no window handle until
          // its native window exists, so both are tested.
          if (w->widget && ((QWidget*)w->widget)->windowHandle()) ((QWidget*)w->widget)->windowHandle()->startSystemMove();
          return 0;
        case SC_SIZE:
          if (w->widget && ((QWidget*)w->widget)->windowHandle())
            ((QWidget*)w->widget)->windowHandle()->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
          return 0;
      }
      return 0;
    case WM_NCLBUTTONDOWN:
      switch (wParam) {
        case HTCAPTION:
          if (IsTopLevel(w)) SetActiveWindow(hwnd);
          // Activating sends messages whose handlers may destroy the window.
          if ((w = Find(hwnd)) && w->widget && ((QWidget*)w->widget)->windowHandle())
            ((QWidget*)w->widget)->windowHandle()->startSystemMove();
          return 0;
        case HTSYSMENU: {
          POINT pt = {WindowOriginOnScreen(w).x(), ClientOriginOnScreen(w).y()};
          TrackPopupMenu(GetSystemMenu(hwnd, FALSE), 0, pt.x, pt.y, 0, hwnd, nullptr);
          return 0;
        }
        case HTMENU:
          MenuBarClick(w, QPoint((short)LOWORD(lParam), (short)HIWORD(lParam)));
          return 0;
        // The buttons go through WM_SYSCOMMAND rather than calling ShowWindow, so that a program's
        // own window procedure can see or refuse the command.
        case HTMINBUTTON: SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, lParam); return 0;
        case HTMAXBUTTON:
          SendMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
          return 0;
      }
      return 0;
    case WM_NCLBUTTONDBLCLK:
      if (wParam == HTSYSMENU) SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
      else if (wParam == HTCAPTION && (w->style & WS_MAXIMIZEBOX))
        SendMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
      return 0;
    case WM_SYSKEYDOWN:
      // 0x2000 in the high word is bit 29 of lParam, set while Alt is down. The command goes to
      // the top-level window, so Alt+F4 in a child closes the whole window.
      if (wParam == VK_F4 && (HIWORD(lParam) & 0x2000)) SendMessage(TopLevelOf(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SYSCHAR: {
      // Menus of the top-level window; an unknown mnemonic beeps, as Windows.
      Window* top = Find(TopLevelOf(hwnd));
      if (top && !MenuKey(top, (int)wParam) && wParam != VK_ESCAPE) MessageBeep(0);
      return 0;
    }
    case WM_SETCURSOR:
      // A parent gets the first say, as Windows asks it.
      if ((w->style & WS_CHILD) && w->parent && SendMessage(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      if ((w = Find(hwnd)) && LOWORD(lParam) == HTCLIENT && w->cls->wc.hCursor) {
        SetCursor(w->cls->wc.hCursor);
        return TRUE;
      }
      return FALSE;
    case WM_MOUSEWHEEL:
      // Up the parent chain until a window takes it, as Windows does.
      if ((w->style & WS_CHILD) && w->parent) return SendMessage(w->parent, WM_MOUSEWHEEL, wParam, lParam);
      return 0;
    case WM_MOUSEACTIVATE:
      if ((w->style & WS_CHILD) && w->parent) {
        LRESULT r = SendMessage(w->parent, WM_MOUSEACTIVATE, wParam, lParam);
        // A parent's nonzero answer decides for the child. MA_ACTIVATE below serves top-level
        // windows and children whose parent answers 0.
        if (r) return r;
      }
      return MA_ACTIVATE;
    case WM_CANCELMODE:
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN:
      return TRUE;
    case WM_CTLCOLOR:
      return 0;
  }
  return 0;
}

// The frame, caption and button sizes also steer DefaultHitTest and DrawNonClient, so a change
// here moves both the drawing and the clickable parts. An unknown index gives 0.
int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: return ScreenRect().width();
    case SM_CYSCREEN: return ScreenRect().height();
    case SM_CXVSCROLL: return 17;
    case SM_CYHSCROLL: return 17;
    case SM_CYCAPTION: return 20;
    case SM_CXBORDER: return 1;
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: return 4;
    case SM_CYDLGFRAME: return 4;
    case SM_CYVTHUMB: return 17;
    case SM_CXHTHUMB: return 17;
    case SM_CXICON: return 32;
    case SM_CYICON: return 32;
    case SM_CXCURSOR: return 32;
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 18;
    case SM_CXFULLSCREEN: return WorkArea(nullptr).width();
    // The 20 equals SM_CYCAPTION above; on the fixed 1024 by 768 screen this gives 748.
    case SM_CYFULLSCREEN: return WorkArea(nullptr).height() - 20;
    case SM_MOUSEPRESENT: return 1;
    case SM_CYVSCROLL: return 17;
    case SM_CXHSCROLL: return 17;
    case SM_CXMIN: return 100;
    case SM_CYMIN: return 24;
    case SM_CXSIZE: return 18;
    case SM_CYSIZE: return 18;
    case SM_CXFRAME: return 4;
    case SM_CYFRAME: return 4;
    case SM_CXMINTRACK: return 100;
    case SM_CYMINTRACK: return 24;
    case SM_CXDOUBLECLK: return 4;
    case SM_CYDOUBLECLK: return 4;
    case SM_CXICONSPACING: return 64;
    case SM_CYICONSPACING: return 64;
  }
  return 0;
}

void PelquinSetScreenSize(int cx, int cy) {
  if (cx <= 0 || cy <= 0) return;
  g_screenX = cx;
  g_screenY = cy;
  g_screenSet = true;
  // Called last, so that whatever it runs already reads the new size.
  ScreenChanged();
}

COLORREF GetSysColor(int index) {
  if (index < 0 || index > COLOR_ENDCOLORS) return 0;
  return g_colors[index];
}

void SetSysColors(int count, const int* indexes, const COLORREF* colors) {
  if (!indexes || !colors) return;
  for (int i = 0; i < count; ++i)
    if (indexes[i] >= 0 && indexes[i] <= COLOR_ENDCOLORS) g_colors[indexes[i]] = colors[i];
  // Posted, not sent: no window procedure runs before all the colours are in place and this call
  // has returned. Entries with an index out of range were skipped without stopping the others.
  for (HWND t : TopLevels()) PostMessage(t, WM_SYSCOLORCHANGE, 0, 0);
}

BOOL GetCursorPos(LPPOINT pt) {
  if (!pt) return FALSE;
  *pt = g_cursor;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  const QRect s = ScreenRect();
  // right() and bottom() are the last pixels inside, so on a screen 1024 wide an x of 5000 becomes
  // 1023.
  g_cursor = {std::clamp(x, s.left(), s.right()), std::clamp(y, s.top(), s.bottom())};
  return TRUE;
}

namespace {
HCURSOR g_cursorShape = nullptr;
int g_cursorShown = 0;
}  // namespace

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = g_cursorShape;
  g_cursorShape = cursor;
  // The pointer over our window takes the shape.
  Window* w = Find(WindowFromPoint(g_cursor));
  if (w && w->widget && cursor != old) {
    QWidget* q = (QWidget*)w->widget;
    // Zero or more is one of Qt's standard shapes; a negative value means the cursor has a picture
    // of its own, fetched as an image below. A null cursor hides the pointer.
    int shape = cursor ? PelquinCursorShape(cursor) : (int)Qt::BlankCursor;
    QImage img;
    if (shape >= 0) q->setCursor(QCursor((Qt::CursorShape)shape));
    else if (PelquinIconImage(cursor, &img) && !img.isNull()) q->setCursor(QCursor(QPixmap::fromImage(img)));
  }
  return old;
}

HCURSOR GetCursor() { return g_cursorShape; }

int ShowCursor(BOOL show) { return show ? ++g_cursorShown : --g_cursorShown; }

void ClipCursor(LPCRECT) {}

SHORT GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  SHORT r = 0;
  // The top bit makes the result negative, so callers can test for < 0. A held key that is also
  // toggled, 0x81 in the table, gives 0x8001.
  if (g_keys[vk] & 0x80) r |= (SHORT)0x8000;
  if (g_keys[vk] & 0x01) r |= 1;
  return r;
}

// Reads the same table as GetKeyState, so it is only as fresh as the last SetKeyDown; the toggle
// bit is masked off.
SHORT GetAsyncKeyState(int vk) { return (SHORT)(GetKeyState(vk) & 0x8000); }

