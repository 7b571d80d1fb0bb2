// Showing windows with Qt: a widget per window that paints the window's
// backing image, and Qt input turned into window messages.
#include "user_internal.h"
#include "internal/surface.h"

#include <QCloseEvent>
#include <algorithm>
#include <QApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QTimer>

namespace pelquin::user {

// Paints the caret over the window's image (user/caret.cpp).
void PaintCaret(HWND hwnd, QPainter& p);

// Declared again here so that code above the definition can call it. The definition has to wait
// until WindowWidget is complete, because it forwards to one of that class's static methods.
int VirtualKeyOf(QKeyEvent* e);

// A real desktop (not the offscreen platform), which stacks, iconifies and
// activates windows.
bool HasDesktop();

class WindowWidget : public QWidget {
 public:
  WindowWidget(HWND hwnd, QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags), hwnd_(hwnd) {
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    // Tells Qt not to fill the background before paintEvent. The backing image supplies the
    // pixels, so a fill would only add flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  HWND hwnd_;

 protected:
  void paintEvent(QPaintEvent* e) override {
    Window* w = Find(hwnd_);
    if (!w) return;
    QPainter p(this);
    // A window that never drew has no image yet: it shows its blank face.
    if (!w->surface.isNull()) {
      PrepareSurface(w, e->region());
      // Rectangle by rectangle, copied as they stand: the raster engine then
      // copies rows instead of blending spans (which it hands to a pool of
      // threads it starts for the purpose).
      p.setCompositionMode(QPainter::CompositionMode_Source);
      for (const QRect& r : e->region()) {
        p.setClipRect(r);
        p.drawImage(r.topLeft(), w->surface, r);
      }
      p.setClipping(false);
      p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
      p.fillRect(e->rect(), BlankColor());
    }
    PaintCaret(hwnd_, p);
    if (isWindow()) {
      w->onScreen = true;
      NoteFirstPaint();
    }
  }
  void mousePressEvent(QMouseEvent* e) override { Mouse(e, 0); }
  void mouseReleaseEvent(QMouseEvent* e) override { Mouse(e, 1); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { Mouse(e, 2); }
  void mouseMoveEvent(QMouseEvent* e) override { Mouse(e, 3); }
  void wheelEvent(QWheelEvent* e) override { Wheel(e); }
  bool event(QEvent* e) override {
    // Keys are the window's, not Qt's: no Qt shortcut (a button's "&U"
    // mnemonic) takes them before the dialog rules see them.
    if (e->type() == QEvent::ShortcutOverride) {
      e->accept();
      return true;
    }
    return QWidget::event(e);
  }
  void keyPressEvent(QKeyEvent* e) override { Key(e, true); }
  void keyReleaseEvent(QKeyEvent* e) override { Key(e, false); }
  void closeEvent(QCloseEvent* e) override {
    // The window decides: its procedure gets SC_CLOSE, and by default closes.
    e->ignore();
    if (Find(hwnd_)) PostMessage(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
  }
  void moveEvent(QMoveEvent*) override { FollowQt(); }
  void resizeEvent(QResizeEvent*) override { FollowQt(); }
  void changeEvent(QEvent* e) override {
    QWidget::changeEvent(e);
    if (!isWindow() || !HasDesktop()) return;
    if (syncing) return;
    if (e->type() == QEvent::WindowStateChange) FollowState();
    else if (e->type() == QEvent::ActivationChange) FollowActivation();
  }

 private:
  // A top-level window moved or sized outside us (by the window manager).
  void FollowQt() {
    Window* w = Find(hwnd_);
    if (!w || !isWindow() || syncing || !isVisible() || (w->style & WS_MINIMIZE)) return;
    QRect g = geometry();
    if (g == w->rect) return;
    if (!(w->style & WS_THICKFRAME) && !(w->style & WS_MAXIMIZE) && g.size() != w->rect.size()) {
      // A fixed window keeps its size.
      g.setSize(w->rect.size());
      syncing = true;
      setGeometry(g);
      syncing = false;
    }
    SetWindowPos(hwnd_, nullptr, g.x(), g.y(), g.width(), g.height(), SWP_NOZORDER | SWP_NOACTIVATE);
  }

  // The desktop iconified, maximised or restored the window.
  void FollowState() {
    Window* w = Find(hwnd_);
    if (!w) return;
    const Qt::WindowStates st = windowState();
    const bool minimised = st & Qt::WindowMinimized, maximised = st & Qt::WindowMaximized;
    if (minimised != bool(w->style & WS_MINIMIZE)) {
      if (minimised) {
        if (!(w->style & WS_MAXIMIZE)) w->normal = w->rect;
        w->style |= WS_MINIMIZE;
        CallProc(hwnd_, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(w->client.width(), w->client.height()));
      } else {
        w->style &= ~WS_MINIMIZE;
        CallProc(hwnd_, WM_SIZE, (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED,
                 MAKELPARAM(w->client.width(), w->client.height()));
        if (!(w = Find(hwnd_))) return;
        w->ncPaint = true;
        InvalidateRect(hwnd_, nullptr, TRUE);
      }
      if (!(w = Find(hwnd_))) return;
    }
    if (minimised || maximised == bool(w->style & WS_MAXIMIZE)) return;
    if (maximised && !(w->style & WS_MAXIMIZEBOX)) {
      // No maximise box: no maximising.
      syncing = true;
      setWindowState(st & ~Qt::WindowMaximized);
      syncing = false;
      return;
    }
    if (maximised) {
      w->normal = w->rect;
      w->style |= WS_MAXIMIZE;
    } else {
      w->style &= ~WS_MAXIMIZE;
    }
    w->ncPaint = true;
    WakeLoop();
  }

  // Another program took the focus, or the user came back to one of ours.
  void FollowActivation() {
    Window* w = Find(hwnd_);
    if (!w) return;
    if (isActiveWindow()) {
      HWND to = hwnd_;
      if (w->style & WS_DISABLED) {
        // An owner under a modal window hands over to it, as on Windows.
        HWND popup = GetLastActivePopup(hwnd_);
        if (!popup || popup == hwnd_ || !IsWindowEnabled(popup)) return;
        to = popup;
      }
      if (to != GetActiveWindow()) {
        SetActiveWindow(to);
      } else if (to != hwnd_) {
        Window* p = Find(to);
        if (p && p->widget) ((QWidget*)p->widget)->activateWindow();
      } else {
        CallProc(to, WM_NCACTIVATE, TRUE, 0);
      }
    } else if (!QApplication::activeWindow() && hwnd_ == GetActiveWindow()) {
      CallProc(hwnd_, WM_NCACTIVATE, FALSE, 0);
    }
  }

  static WPARAM Buttons(Qt::MouseButtons b, Qt::KeyboardModifiers m) {
    WPARAM k = 0;
    if (b & Qt::LeftButton) k |= MK_LBUTTON;
    if (b & Qt::RightButton) k |= MK_RBUTTON;
    if (b & Qt::MiddleButton) k |= MK_MBUTTON;
    if (m & Qt::ShiftModifier) k |= MK_SHIFT;
    if (m & Qt::ControlModifier) k |= MK_CONTROL;
    return k;
  }

  // Handles the four mouse events, with what being 0 for press, 1 for release, 2 for double click
  // and 3 for move. Hit test, cursor and activation messages are sent at once; the mouse message
  // itself is queued at the end. Each send may destroy the target, hence the repeated Find.
  void Mouse(QMouseEvent* e, int what) {
    Window* w = Find(hwnd_);
    if (!w) return;
    QPoint screen = WindowOriginOnScreen(w) + e->position().toPoint();
    g_cursor = {screen.x(), screen.y()};
    // A capturing window gets all mouse input and no hit test. The hit code then stays HTCLIENT,
    // so its client coordinates can be negative or beyond its size.
    HWND target = GetCapture() ? GetCapture() : hwnd_;
    Window* t = Find(target);
    if (!t) return;
    int ht = HTCLIENT;
    if (!GetCapture()) {
      ht = (int)SendMessage(target, WM_NCHITTEST, 0, MAKELPARAM(screen.x(), screen.y()));
      if (!(t = Find(target))) return;
    }
    // The button's index, used as a step of three between message numbers: WM_LBUTTONDOWN is
    // 0x201, so the right button gives 0x204 and the middle one 0x207.
    int button = e->button() == Qt::RightButton ? 1 : e->button() == Qt::MiddleButton ? 2 : 0;
    if (what == 3) {
      SendMessage(target, WM_SETCURSOR, (WPARAM)target, MAKELPARAM(ht, WM_MOUSEMOVE));
      if (!(t = Find(target))) return;
    }
    if (what == 0 || what == 2) {
      // Activation comes before the press is queued, so the window is already active when it
      // handles the click. MA_NOACTIVATE skips the activation but keeps the press;
      // MA_ACTIVATEANDEAT activates and drops it.
      HWND top = TopLevelOf(target);
      if (top && top != GetActiveWindow()) {
        LRESULT ma = SendMessage(target, WM_MOUSEACTIVATE, (WPARAM)top, MAKELPARAM(ht, WM_LBUTTONDOWN + 3 * button));
        if (ma != MA_NOACTIVATE && Find(top)) SetActiveWindow(top);
        if (ma == MA_ACTIVATEANDEAT) return;
      }
      if (!(t = Find(target))) return;
    }
    UINT base;
    switch (what) {
      case 0: base = WM_LBUTTONDOWN + 3 * button; break;
      case 1: base = WM_LBUTTONUP + 3 * button; break;
      // A class without CS_DBLCLKS sees the second click as another plain press.
      case 2: base = (t->cls->wc.style & CS_DBLCLKS) ? WM_LBUTTONDBLCLK + 3 * button : WM_LBUTTONDOWN + 3 * button; break;
      default: base = WM_MOUSEMOVE; break;
    }
    MSG m{};
    m.time = GetTickCount();
    m.pt = g_cursor;
    m.hwnd = target;
    if (ht == HTCLIENT) {
      QPoint c = screen - ClientOriginOnScreen(t);
      m.message = base;
      m.wParam = Buttons(e->buttons() | (what == 0 || what == 2 ? e->button() : Qt::NoButton), e->modifiers());
      m.lParam = MAKELPARAM(c.x(), c.y());
    } else {
      // Client and non-client mouse messages run in the same order, so a shift converts one to the
      // other: 0x201 - 0x200 + 0xA0 gives 0xA1, WM_NCLBUTTONDOWN. These carry the hit code in
      // wParam and screen coordinates in lParam, unlike the client form.
      m.message = base - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
      m.wParam = (WPARAM)ht;
      m.lParam = MAKELPARAM(screen.x(), screen.y());
    }
    PostInput(m);
  }

  // The window under the pointer gets it; one that does not take it hands it to
  // its parent (DefWindowProc), so Qt must not pass it up as well.
  void Wheel(QWheelEvent* e) {
    e->accept();
    Window* w = Find(hwnd_);
    const int delta = e->angleDelta().y();
    if (!w || delta == 0) return;
    QPoint screen = WindowOriginOnScreen(w) + e->position().toPoint();
    g_cursor = {screen.x(), screen.y()};
    MSG m{};
    m.time = GetTickCount();
    m.pt = g_cursor;
    m.hwnd = hwnd_;
    m.message = WM_MOUSEWHEEL;
    const short turn = (short)std::clamp(delta, -32768, 32767);
    m.wParam = (WPARAM)(DWORD)MAKELONG((WORD)Buttons(e->buttons(), e->modifiers()), (WORD)turn);
    m.lParam = MAKELPARAM(screen.x(), screen.y());
    PostInput(m);
  }

  static int VirtualKey(QKeyEvent* e) { return VirtualKeyOf(e); }

 public:
  // Maps a Qt key to a virtual key, or 0 when there is none. Qt names the character typed, so
  // shifted and unshifted characters of one key must lead to the same code, as with the semicolon
  // and colon. The keypad modifier separates keys that exist twice: 5 gives '5' or VK_NUMPAD0 + 5.
  static int VirtualKeyFor(QKeyEvent* e) {
    int k = e->key();
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return 'A' + (k - Qt::Key_A);
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return (e->modifiers() & Qt::KeypadModifier) ? VK_NUMPAD0 + (k - Qt::Key_0) : '0' + (k - Qt::Key_0);
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return VK_F1 + (k - Qt::Key_F1);
    switch (k) {
      case Qt::Key_Backspace: return VK_BACK;
      case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
      case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
      case Qt::Key_Shift: return VK_SHIFT;
      case Qt::Key_Control: return VK_CONTROL;
      case Qt::Key_Alt: return VK_MENU;
      case Qt::Key_Pause: return VK_PAUSE;
      case Qt::Key_CapsLock: return VK_CAPITAL;
      case Qt::Key_Escape: return VK_ESCAPE;
      case Qt::Key_Space: return VK_SPACE;
      case Qt::Key_PageUp: return VK_PRIOR;
      case Qt::Key_PageDown: return VK_NEXT;
      case Qt::Key_End: return VK_END;
      case Qt::Key_Home: return VK_HOME;
      case Qt::Key_Left: return VK_LEFT;
      case Qt::Key_Up: return VK_UP;
      case Qt::Key_Right: return VK_RIGHT;
      case Qt::Key_Down: return VK_DOWN;
      case Qt::Key_Print: return VK_SNAPSHOT;
      case Qt::Key_Insert: return VK_INSERT;
      case Qt::Key_Delete: return VK_DELETE;
      case Qt::Key_Help: return VK_HELP;
      case Qt::Key_NumLock: return VK_NUMLOCK;
      case Qt::Key_ScrollLock: return VK_SCROLL;
      case Qt::Key_Asterisk: return VK_MULTIPLY;
      case Qt::Key_Plus: return (e->modifiers() & Qt::KeypadModifier) ? VK_ADD : 0xBB;
      case Qt::Key_Minus: return (e->modifiers() & Qt::KeypadModifier) ? VK_SUBTRACT : 0xBD;
      case Qt::Key_Slash: return (e->modifiers() & Qt::KeypadModifier) ? VK_DIVIDE : 0xBF;
      case Qt::Key_Period: return (e->modifiers() & Qt::KeypadModifier) ? VK_DECIMAL : 0xBE;
      case Qt::Key_Semicolon: case Qt::Key_Colon: return 0xBA;
      case Qt::Key_Equal: return 0xBB;
      case Qt::Key_Comma: case Qt::Key_Less: return 0xBC;
      case Qt::Key_Underscore: return 0xBD;
      case Qt::Key_Greater: return 0xBE;
      case Qt::Key_Question: return 0xBF;
      case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return 0xC0;
      case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return 0xDB;
      case Qt::Key_Backslash: case Qt::Key_Bar: return 0xDC;
      case Qt::Key_BracketRight: case Qt::Key_BraceRight: return 0xDD;
      case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return 0xDE;
      // Shifted digits go back to the digit key they share on a US keyboard.
      case Qt::Key_Exclam: return '1';
      case Qt::Key_At: return '2';
      case Qt::Key_NumberSign: return '3';
      case Qt::Key_Dollar: return '4';
      case Qt::Key_Percent: return '5';
      case Qt::Key_AsciiCircum: return '6';
      case Qt::Key_Ampersand: return '7';
      case Qt::Key_ParenLeft: return '9';
      case Qt::Key_ParenRight: return '0';
    }
    return 0;
  }

 private:
  // Records the key state first, then picks the target and queues the message. The target is the
  // focus window, not this widget's own window, so it does not matter which widget Qt delivered
  // the key to.
  void Key(QKeyEvent* e, bool down) {
    int vk = VirtualKey(e);
    if (!vk) return;
    SetKeyDown(vk, down);
    // Qt reports a modifier key's own event with its modifier flipped, so
    // the shift keys follow their own presses; other keys bring the state.
    bool modifierKey = vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU;
    if (!modifierKey) {
      SetKeyDown(VK_SHIFT, e->modifiers() & Qt::ShiftModifier);
      SetKeyDown(VK_CONTROL, e->modifiers() & Qt::ControlModifier);
      SetKeyDown(VK_MENU, e->modifiers() & Qt::AltModifier);
    }
    bool alt = GetKeyState(VK_MENU) < 0 && vk != VK_MENU;
    HWND target = GetFocus();
    bool sys = alt || vk == VK_F10;
    if (!target) {
      // With no focus the active window gets keys as system keys, as Windows.
      target = GetActiveWindow();
      sys = true;
    }
    if (!target) return;
    // Packs the lParam: a repeat count of 1, the scan code from bit 16, then flags for Alt, an
    // already pressed key and a release. Scan code 0x1E gives 0x001E0001 on the first press and
    // 0xC01E0001 on release.
    LPARAM lp = 1 | ((LPARAM)(e->nativeScanCode() & 0xFF) << 16);
    if (alt) lp |= 0x20000000;
    if (e->isAutoRepeat()) lp |= 0x40000000;
    if (!down) lp |= (LPARAM)0xC0000000u;
    MSG m{};
    m.hwnd = target;
    m.message = sys ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    m.wParam = (WPARAM)vk;
    m.lParam = (LPARAM)(DWORD)lp;
    m.time = GetTickCount();
    m.pt = g_cursor;
    // The character the keyboard layout gives, for TranslateMessage.
    if (down && !e->text().isEmpty()) {
      // toLatin1 turns a character it cannot hold into a question mark, so the original code is
      // checked as well. The note is made before the message is queued, so it is there when the
      // message gets translated.
      QByteArray ch = e->text().toLatin1();
      if (ch.size() == 1 && e->text().at(0).unicode() < 256) NoteKeyChar(vk, (unsigned char)ch[0]);
    }
    PostInput(m);
  }

 public:
  // True while SyncWidget pushes the window's state into Qt; FollowQt then ignores the resulting
  // events.
  bool syncing = false;
};

int VirtualKeyOf(QKeyEvent* e) { return WindowWidget::VirtualKeyFor(e); }

// What the window manager is told about a top-level window: no frame of its
// own (the window draws its caption and buttons; button hints would bring
// the manager's frame back); an owned window is a dialog, the kind the
// manager keeps above the window it is transient for; and whether it stays
// on top, which an owned window takes from its owner.
Qt::WindowFlags TopLevelFlags(const Window* w) {
  Qt::WindowFlags f = (Find(w->owner) ? Qt::Dialog : Qt::Window) | Qt::FramelessWindowHint;
  for (const Window* o = w; o; o = Find(o->owner))
    if (o->exStyle & WS_EX_TOPMOST) {
      f |= Qt::WindowStaysOnTopHint;
      break;
    }
  return f;
}

bool HasDesktop() {
  static const bool real = QGuiApplication::platformName() != "offscreen";
  return real;
}

void CreateWidget(Window* w) {
  if (!w || w->desktop || w->widget) return;
  EnsureApplication();
  if (w->style & WS_CHILD) {
    Window* p = Find(w->parent);
    QWidget* pw = p ? (QWidget*)p->widget : nullptr;
    if (!pw) return;
    w->widget = new WindowWidget(w->hwnd, pw, Qt::Widget);
  } else {
    w->widget = new WindowWidget(w->hwnd, nullptr, TopLevelFlags(w));
  }
  ((QWidget*)w->widget)->hide();
  // Children made before this widget (after SetParent) come along.
  for (HWND c : w->children)
    if (Window* cw = Find(c); cw && !cw->widget) {
      CreateWidget(cw);
      SyncWidget(cw);
    }
}

void DestroyWidget(Window* w) {
  if (!w || !w->widget) return;
  auto* ww = static_cast<WindowWidget*>(w->widget.data());
  // With the handle cleared, events that still arrive before the deletion find no window and do
  // nothing.
  ww->hwnd_ = nullptr;
  // Children detach themselves first; otherwise Qt would delete their widgets along with the
  // parent's.
  for (HWND c : w->children)
    if (Window* cw = Find(c)) DestroyWidget(cw);
  ww->hide();
  // Deleted later: the widget may be inside one of its own event handlers.
  ww->setParent(nullptr);
  ww->deleteLater();
  w->widget = nullptr;
}

void SyncWidget(Window* w) {
  RebindSurfaces(w);
  if (w) FollowCover(w, false);
  if (!w || !w->widget) return;
  auto* ww = static_cast<WindowWidget*>(w->widget.data());
  ww->syncing = true;
  QRect g = w->rect;
  if (w->style & WS_CHILD) {
    Window* p = Find(w->parent);
    if (p) g.translate(p->client.topLeft());
    // Z-order among siblings: the first child is in front.
    if (p) {
      auto it = std::find(p->children.begin(), p->children.end(), w->hwnd);
      if (it == p->children.begin()) {
        ww->raise();
      } else if (it != p->children.end()) {
        Window* before = Find(*(it - 1));
        if (before && before->widget) ww->stackUnder((QWidget*)before->widget);
      }
    }
  } else {
    const Qt::WindowFlags flags = TopLevelFlags(w);
    if (ww->windowFlags() != flags) ww->setWindowFlags(flags);
    if (ww->windowTitle() != QString::fromLocal8Bit(w->text.c_str()))
      ww->setWindowTitle(QString::fromLocal8Bit(w->text.c_str()));
    // An owned window is transient for its owner, so the desktop keeps it
    // above the owner and raises them together.
    Window* o = Find(w->owner);
    QWidget* ow = o && o->widget ? (QWidget*)o->widget : nullptr;
    if (ow || ww->windowHandle()) {
      QWindow* want = nullptr;
      if (ow) {
        ow->winId();
        want = ow->windowHandle();
      }
      ww->winId();
      if (ww->windowHandle() && ww->windowHandle()->transientParent() != want)
        ww->windowHandle()->setTransientParent(want);
    }
    // Windows it owns take its stay-on-top.
    for (HWND t : TopLevels())
      if (Window* o = Find(t); o && o->owner == w->hwnd && o->widget && o != w &&
                               ((QWidget*)o->widget)->windowFlags() != TopLevelFlags(o))
        SyncWidget(o);
    // Size hints: a window without a sizing frame is fixed.  (The offscreen
    // platform has no window manager to tell.)
    if (!(w->style & WS_MINIMIZE) && HasDesktop()) {
      QSize min = g.size(), max = g.size();
      if ((w->style & WS_THICKFRAME) || (w->style & WS_MAXIMIZE)) {
        min = QSize(std::min(g.width(), GetSystemMetrics(SM_CXMINTRACK)),
                    std::min(g.height(), GetSystemMetrics(SM_CYMINTRACK)));
        max = QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      }
      if (ww->minimumSize() != min || ww->maximumSize() != max) {
        ww->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        ww->setMinimumSize(min);
        ww->setMaximumSize(max);
      }
    }
  }
  const bool top = !(w->style & WS_CHILD);
  if (top && HasDesktop()) {
    // Iconified by the desktop.  A maximised window is placed by us on the
    // work area: the manager's own maximising would race the program's
    // restoring with sizes of its own.
    const Qt::WindowStates st = ww->windowState();
    Qt::WindowStates want = (w->style & WS_MINIMIZE) ? st | Qt::WindowMinimized : st & ~Qt::WindowMinimized;
    if (!(w->style & WS_MAXIMIZE)) want &= ~Qt::WindowMaximized;  // the manager maximised it; restored now
    if (want != st) ww->setWindowState(want);
  }
  if (ww->geometry() != g && !((w->style & WS_MINIMIZE) && top)) ww->setGeometry(g);
  ww->setEnabled(!(w->style & WS_DISABLED));
  bool visible = (w->style & WS_VISIBLE) != 0;
  const bool appearing = ww->isHidden() && visible;
  if (ww->isHidden() == visible) ww->setVisible(visible);
  // The offscreen platform has no stacking of windows to ask for.
  if (top && visible && HasDesktop()) {
    ww->raise();
    // Without a window manager no one else gives a new window the focus.
    if (appearing && w->hwnd == GetActiveWindow()) ww->activateWindow();
  }
  ww->syncing = false;
}

QColor BlankColor() {
  COLORREF c = GetSysColor(COLOR_WINDOW);
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// A window larger than any screen keeps a bounded image.
QSize SurfaceSize(const Window* w) { return w->rect.size().boundedTo(QSize(8192, 8192)); }

namespace {
void FillRows(QImage& img, const QRect& r, QRgb color) {
  for (int y = r.top(); y <= r.bottom(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    std::fill(line + r.left(), line + r.left() + r.width(), color);
  }
}

// Copies the region's pixels from one image to the other, the region in the
// target's coordinates and at `from` in the source.
void CopyRows(QImage& to, const QRegion& region, const QImage& src, QPoint from) {
  for (const QRect& r : region)
    for (int y = r.top(); y <= r.bottom(); ++y)
      std::copy_n(reinterpret_cast<const QRgb*>(src.constScanLine(y - from.y())) + r.left() - from.x(), r.width(),
                  reinterpret_cast<QRgb*>(to.scanLine(y)) + r.left());
}

// Where a child lies in its top-level window's image: a shown child (in
// shown parents) that lies inside it draws there, so a window and its
// children share one image.  Any other window has an image of its own.
Window* ViewPlace(const Window* w, QPoint* at) {
  if (w->desktop || !(w->style & WS_CHILD)) return nullptr;
  QPoint pos;
  const Window* x = w;
  while (x->style & WS_CHILD) {
    if (!(x->style & WS_VISIBLE)) return nullptr;
    const Window* p = Find(x->parent);
    if (!p || p->desktop || p->destroying) return nullptr;
    pos += x->rect.topLeft() + p->client.topLeft();
    x = p;
  }
  Window* top = Find(x->hwnd);
  const QSize size = SurfaceSize(w);
  if (!top || top->desktop || size.isEmpty() || !QRect(QPoint(0, 0), SurfaceSize(top)).contains(QRect(pos, size)))
    return nullptr;
  *at = pos;
  return top;
}

void Subtree(Window* w, std::vector<Window*>* out) {
  out->push_back(w);
  for (HWND c : w->children)
    if (Window* cw = Find(c)) Subtree(cw, out);
}

// The image w should have now: a view of its top-level window's image at
// its place, or one of its own (not filled: what was drawn is copied in).
QImage ImageFor(Window* w, Window* host, QPoint at) {
  if (!host) return QImage(SurfaceSize(w), QImage::Format_RGB32);
  QImage& h = *EnsureSurface(host);
  const QSize s = SurfaceSize(w);
  return QImage(h.bits() + qsizetype(at.y()) * h.bytesPerLine() + qsizetype(at.x()) * 4, s.width(), s.height(),
                h.bytesPerLine(), QImage::Format_RGB32);
}
}  // namespace

// A child's image follows where it is; changing the image of w may move
// the views of its descendants, so the whole subtree is looked at.  What a
// window drew comes along where it is still seen; the rest stays untouched.
// `replaceHost` is the moment a top-level window's own image is replaced.
static void Rebind(Window* root, const std::function<void()>& replaceHost) {
  std::vector<Window*> tree;
  Subtree(root, &tree);
  struct Change {
    Window* w;
    Window* host;
    QPoint at;
    QImage old;    // what it drew, from where it was
    QPoint from;   // where old's corner was in the window
  };
  std::vector<Change> changes;
  for (Window* x : tree) {
    if (x->surface.isNull() || (x == root && replaceHost)) continue;  // not made yet: made where it is then
    QPoint at;
    Window* host = ViewPlace(x, &at);
    const bool same = host ? x->view && x->viewAt == at && Find(x->viewHost) == host && x->surface.size() == SurfaceSize(x)
                           : !x->view && x->surface.size() == SurfaceSize(x);
    // A view whose host changes its image moves with it.
    if (same && !(replaceHost && host == root)) continue;
    // A view's pixels are copied out first: another view of the change may
    // be written over them.
    const QRect drawn = x->filled.boundingRect();
    if (x->view) changes.push_back({x, host, at, x->surface.copy(drawn), drawn.topLeft()});
    else changes.push_back({x, host, at, std::move(x->surface), QPoint()});
  }
  if (replaceHost) replaceHost();
  for (Change& c : changes) {
    Window* x = c.w;
    x->surface = SurfaceSize(x).isEmpty() ? QImage() : ImageFor(x, c.host, c.at);
    x->view = c.host != nullptr;
    x->viewHost = c.host ? c.host->hwnd : nullptr;
    x->viewAt = c.at;
    QRegion kept = x->filled.intersected(x->surface.rect()).intersected(c.old.rect().translated(c.from));
    if (x->view) kept &= ShownRegion(x);
    CopyRows(x->surface, kept, c.old, c.from);
    x->filled = kept;
  }
}

void RebindSurfaces(Window* w) {
  if (w && !w->desktop && ((w->style & WS_CHILD) || w->view)) Rebind(w, nullptr);
}

void ResizeSurface(Window* w) {
  if (!w || w->desktop) return;
  if ((w->style & WS_CHILD) || w->view) return Rebind(w, nullptr);
  if (w->surface.isNull()) return;
  const QSize s = SurfaceSize(w);
  // The same size: its client area may have moved, and its children in it.
  if (w->surface.size() == s) return Rebind(w, nullptr);
  // A top-level window: its children's views move to the new image.
  QImage old;
  Rebind(w, [&] {
    old = std::move(w->surface);
    w->surface = s.isEmpty() ? QImage() : QImage(s, QImage::Format_RGB32);
    const QRegion kept = w->filled.intersected(w->surface.rect());
    CopyRows(w->surface, kept, old, QPoint());
    w->filled = kept;
  });
}

// Made without touching its pixels: a window's image is mostly covered by
// its children, and untouched pages cost neither time nor memory.
QImage* EnsureSurface(Window* w) {
  if (!w) return nullptr;
  if (w->surface.isNull()) {
    const QSize s = SurfaceSize(w);
    if (s.isEmpty()) return &w->surface;
    QPoint at;
    Window* host = w->desktop ? nullptr : ViewPlace(w, &at);
    w->surface = ImageFor(w, host, at);
    w->view = host != nullptr;
    w->viewHost = host ? host->hwnd : nullptr;
    w->viewAt = at;
    w->filled = QRegion();
    if (w->desktop) {
      w->surface.fill(Qt::white);
      w->filled = QRegion(w->surface.rect());
    }
  }
  return &w->surface;
}

QRegion ShownRegion(const Window* w) {
  QRegion shown(QRect(QPoint(0, 0), w->surface.isNull() ? SurfaceSize(w) : w->surface.size()));
  const QRect client = w->client;
  for (HWND c : w->children)
    if (const Window* cw = Find(c); cw && (cw->style & WS_VISIBLE))
      shown -= cw->rect.translated(client.topLeft()).intersected(client);
  // Up to the top-level window: the parents' client areas and the siblings
  // in front (in w's image coordinates, o being x's corner there).
  QPoint o;
  for (const Window* x = w; x->style & WS_CHILD;) {
    const Window* p = Find(x->parent);
    if (!p) break;
    const QPoint t = o - x->rect.topLeft();  // from p's client to w's image
    shown &= QRect(t, p->client.size());
    for (HWND s : p->children) {
      if (s == x->hwnd) break;
      if (const Window* sw = Find(s); sw && (sw->style & WS_VISIBLE)) shown -= sw->rect.translated(t);
    }
    o = t - p->client.topLeft();
    x = p;
  }
  return shown;
}

QRegion PrepareSurface(Window* w, const QRegion& imageRegion) {
  if (!EnsureSurface(w) || w->surface.isNull()) return QRegion();
  const QRegion mine = imageRegion.intersected(ShownRegion(w));
  const QRegion todo = mine.subtracted(w->filled);
  if (todo.isEmpty()) return mine;
  const QRgb blank = BlankColor().rgb();
  for (const QRect& r : todo) FillRows(w->surface, r, blank);
  w->filled += todo;
  return mine;
}

}  // namespace pelquin::user

namespace pelquin {

using namespace pelquin::user;

QImage* WindowSurface(HWND hwnd, bool) {
  return EnsureSurface(Find(hwnd));
}

QRegion PrepareSurface(HWND hwnd, const QRegion& imageRegion) {
  Window* w = Find(hwnd);
  return w ? pelquin::user::PrepareSurface(w, imageRegion) : QRegion();
}

QPoint SurfaceClientOrigin(HWND hwnd, bool) {
  Window* w = Find(hwnd);
  return w ? w->client.topLeft() : QPoint();
}

void SurfaceChanged(HWND hwnd, const QRegion& imageRegion) {
  Window* w = Find(hwnd);
  if (w && w->widget) ((QWidget*)w->widget)->update(imageRegion);
}

QWidget* WindowWidget(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? (QWidget*)w->widget : nullptr;
}

// Climbs from any Qt widget to the nearest one that stands for a window. The class name is
// qualified because the function above hides it in this namespace. The result is null for a widget
// whose window is already destroyed.
HWND WindowFromWidget(const QWidget* widget) {
  for (const QWidget* q = widget; q; q = q->parentWidget())
    if (auto* ww = dynamic_cast<const pelquin::user::WindowWidget*>(q)) return ww->hwnd_;
  return nullptr;
}

}  // namespace pelquin
