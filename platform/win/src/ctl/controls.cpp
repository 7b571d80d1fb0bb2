// The standard controls as windows of the tree shown by Qt widgets.  The Qt
// widget holds the control's state (text, check, items, position); every
// change comes through the window procedure, so a subclass sees the message
// first and may keep it from the control.  Input reaches the control as
// window messages: the widgets take no keyboard focus of their own, and a
// button's mouse events are turned into WM_LBUTTONDOWN/UP.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTextBlock>

#include <cstring>
#include <map>

#include "ctl/ctl_internal.h"
#include "gdi/gdi_internal.h"
#include "internal/surface.h"

namespace pelquin::ctl {

namespace {

// Allocated once and never freed, so the table outlives static destructors that may still reach a
// control. A map leaves its entries where they are when others come and go, so a Control* from
// Find or Attach stays good until Detach erases that very entry.
std::map<HWND, Control>& Controls() {
  static auto* m = new std::map<HWND, Control>;
  return *m;
}

// A negative n takes the text up to its terminating zero; a null pointer gives an empty string, so
// WM_SETTEXT may come without text.
QString ToQ(const char* s, int n = -1) {
  if (!s) return QString();
  return gdi::DecodeAnsi(s, n < 0 ? int(std::strlen(s)) : n);
}

// Holds the handle and not a Control*: the widget outlives its table entry for a while after
// Detach, and events arriving then must find no control. Returning true keeps the event from the
// Qt widget.
class InputFilter : public QObject {
 public:
  explicit InputFilter(HWND hwnd) : hwnd_(hwnd) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick: {
        Control* c = Find(hwnd_);
        if (!c) return false;
        if (c->kind != Kind::Button) {
          // A click gives the control the window focus, so keys come to it;
          // the widget handles the click itself.
          if (e->type() == QEvent::MouseButtonPress && c->kind != Kind::Static && GetFocus() != hwnd_)
            SetFocus(hwnd_);
          return false;
        }
        auto* me = static_cast<QMouseEvent*>(e);
        // Other mouse buttons are swallowed as well. The Qt button never handles a click itself,
        // so its look and check state change only through BM_SETSTATE and BM_SETCHECK.
        if (me->button() != Qt::LeftButton) return true;
        QPoint p = me->position().toPoint();
        UINT msg = e->type() == QEvent::MouseButtonRelease ? WM_LBUTTONUP
                   : e->type() == QEvent::MouseButtonPress ? WM_LBUTTONDOWN
                                                           : WM_LBUTTONDBLCLK;
        SendMessage(hwnd_, msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(p.x(), p.y()));
        return true;
      }
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        // Keys come as window messages through the queue, never around it;
        // only an open drop-down list (a Qt popup of its own) takes its keys.
        auto* w = qobject_cast<QWidget*>(o);
        // True drops the key. A key for a line edit in an ordinary window stops here, while one
        // for the list of an open combo box, whose top window is a Qt::Popup, goes through.
        return !(w && w->window() && w->window()->windowType() == Qt::Popup);
      }
      case QEvent::WindowActivate:
        // A line edit never has Qt's focus (the window's focus is ours), and
        // Qt drops the selection of an unfocused one when its window is
        // activated: the selection is the control's.
        return qobject_cast<QLineEdit*>(o) != nullptr;
      default:
        (void)o;
        return false;
    }
  }

 private:
  HWND hwnd_;
};

}  // namespace

Control* Find(HWND hwnd) {
  auto it = Controls().find(hwnd);
  return it == Controls().end() ? nullptr : &it->second;
}

// Tells the parent of a change as WM_COMMAND: the control's id in wParam, its handle in the low
// word of lParam and the code in the high word. While quiet is set nothing is sent; code that
// changes the widget itself sets it so that the change isn't reported as the user's.
void Notify(HWND hwnd, UINT code) {
  Control* c = Find(hwnd);
  if (!c || c->quiet) return;
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  SendMessage(parent, WM_COMMAND, (WPARAM)(WORD)GetWindowWord(hwnd, GWW_ID), MAKELPARAM(HandleValue(hwnd), code));
}

void Refresh(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, FALSE);
  // The focus mark is a Qt widget of its own, so invalidating the window doesn't repaint it.
  if (Control* c = Find(hwnd); c && c->focusMark) c->focusMark->update();
}

QWidget* Widget(HWND hwnd) {
  Control* c = Find(hwnd);
  return c ? c->widget.data() : nullptr;
}

// The Qt widget and its filters, filling the window's client area.
Control* Attach(HWND hwnd, Kind kind, QWidget* w) {
  Control& c = Controls()[hwnd];
  c.hwnd = hwnd;
  c.kind = kind;
  c.widget = w;
  // A copy of the style: the button and static code reads its type from here, so whoever changes
  // the type bits must change this copy too, as BM_SETSTYLE does.
  c.style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
  w->setFocusPolicy(Qt::NoFocus);
  auto* filter = new InputFilter(hwnd);
  filter->setParent(w);
  w->installEventFilter(filter);
  // Inner widgets, such as a combo box's line edit, would otherwise get input past the filter.
  // Only children that exist now are covered, so the widget must be fully built before Attach; the
  // focus mark comes later and sets its own focus policy.
  for (QWidget* child : w->findChildren<QWidget*>()) {
    child->setFocusPolicy(Qt::NoFocus);
    child->installEventFilter(filter);
  }
  RECT r{};
  GetClientRect(hwnd, &r);
  w->setGeometry(0, 0, r.right, r.bottom);
  w->show();
  return &c;
}

// May run inside one of the widget's own events, since the input filter sends window messages, so
// the widget is deleted later, from the event loop. The entry goes at once, and a second call does
// nothing.
void Detach(HWND hwnd) {
  auto it = Controls().find(hwnd);
  if (it == Controls().end()) return;
  if (it->second.widget) it->second.widget->deleteLater();
  Controls().erase(it);
}

// Check boxes, radio buttons and group boxes show their parent through.
bool IsSeeThroughButton(const Control* c) {
  if (c->kind != Kind::Button) return false;
  const UINT t = c->style & BS_TYPEMASK;
  return t != BS_PUSHBUTTON && t != BS_DEFPUSHBUTTON && t != BS_OWNERDRAW;
}

// Answers WM_NCCALCSIZE by shrinking the window rectangle in place to the client area. A bordered
// window one pixel wide, from 10 to 11, becomes 11 to 10 after the inflate; the checks below make
// that 11 to 11, empty but not inverted.
LRESULT ClientWithoutScrollBars(HWND hwnd, LPARAM lp) {
  if (!lp) return 0;
  RECT& r = reinterpret_cast<NCCALCSIZE_PARAMS*>(lp)->rgrc[0];
  if (GetWindowLong(hwnd, GWL_STYLE) & WS_BORDER) InflateRect(&r, -1, -1);
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return 0;
}

namespace {

// The dotted rectangle of the control with the keyboard focus, where
// Windows draws it: round a button's text, inside a push button and in a
// drop-down list's selection field.  A see-through widget over the
// control's own, so it shows over what Qt draws, live and in the picture.
class FocusMark : public QWidget {
 public:
  FocusMark(HWND hwnd, QWidget* over) : QWidget(over), hwnd_(hwnd) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(over->rect());
    // Watches the widget beneath for resizes, so that the mark keeps covering it whole.
    over->installEventFilter(this);
    show();
    raise();
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return false;
  }
  void paintEvent(QPaintEvent*) override {
    // The mark stays shown the whole time and decides here whether to draw, so a change of focus
    // needs a repaint and nothing else.
    if (GetFocus() != hwnd_ || !parentWidget()->isEnabled()) return;
    QRect r = Where(parentWidget());
    // Also leaves out the empty rectangle that Where returns for an editable combo box or an
    // unknown widget.
    if (r.width() < 3 || r.height() < 3) return;
    QPainter p(this);
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    // A one-pixel pen draws one pixel beyond the given width and height, so a rectangle 10 wide is
    // passed as 9 to stay inside.
    p.drawRect(r.adjusted(0, 0, -1, -1));
  }

 private:
  static QRect Where(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      // Must come before the check box and radio case, since a push button is a QAbstractButton
      // too. An 80 by 24 button gets a mark of 72 by 16, starting at 4,4.
      if (qobject_cast<QPushButton*>(b)) return b->rect().adjusted(4, 4, -4, -4);
      QStyleOptionButton opt;
      opt.initFrom(b);
      // The style measures the text to place the rectangle round it, so the option needs the
      // current text.
      opt.text = b->text();
      opt.rect = b->rect();
      return b->style()->subElementRect(
          qobject_cast<QRadioButton*>(b) ? QStyle::SE_RadioButtonFocusRect : QStyle::SE_CheckBoxFocusRect, &opt, b);
    }
    if (auto* cb = qobject_cast<QComboBox*>(w)) {
      if (cb->isEditable()) return QRect();  // the edit shows its caret
      QStyleOptionComboBox opt;
      opt.initFrom(cb);
      opt.rect = cb->rect();
      return cb->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, cb).adjusted(0, 1, 0, -1);
    }
    return QRect();
  }
  HWND hwnd_;
};

}  // namespace

// Calling it again is harmless: a control has at most one mark. The mark is a child of the widget
// and is destroyed with it.
void ShowFocusMark(Control* c) {
  if (c && c->widget && !c->focusMark) c->focusMark = new FocusMark(c->hwnd, c->widget);
}

// What every control does with the messages they share; true when handled.
bool Common(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  Control* c = Find(hwnd);
  if (!c) return false;
  // Only repaints; the focus messages then reach the default case and return false, so the caller
  // still passes them to DefWindowProc.
  if ((msg == WM_SETFOCUS || msg == WM_KILLFOCUS) && c->focusMark) Refresh(hwnd);
  switch (msg) {
    case WM_SIZE:
      // The low word is the new width and the high word the height: 0x00180050 makes the widget 80
      // by 24.
      if (c->widget) c->widget->setGeometry(0, 0, LOWORD(lp), HIWORD(lp));
      *result = DefWindowProc(hwnd, msg, wp, lp);
      return true;
    case WM_SETFONT: {
      // Kept even if no font is found for the handle, so that WM_GETFONT gives back what was set.
      // Inner widgets get the font one by one below.
      c->font = (HFONT)wp;
      if (gdi::Font* f = gdi::GetFont((HGDIOBJ)wp); f && c->widget) {
        const QFont& font = gdi::QtFont(*f);
        c->widget->setFont(font);
        for (QWidget* ch : c->widget->findChildren<QWidget*>()) ch->setFont(font);
      }
      if (LOWORD(lp)) Refresh(hwnd);
      *result = 0;
      return true;
    }
    case WM_GETFONT:
      *result = (LRESULT)c->font;
      return true;
    case WM_ENABLE:
      if (c->widget) c->widget->setEnabled(wp != 0);
      Refresh(hwnd);
      *result = 0;
      return true;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      // The parent may choose the colours (WM_CTLCOLOR).
      HWND parent = GetParent(hwnd);
      // A negative ctlColor marks a control that keeps its own colours, as the filled and framed
      // statics do; the parent isn't asked.
      if (parent && c->widget && c->ctlColor >= 0) {
        HBRUSH br = (HBRUSH)SendMessage(parent, WM_CTLCOLOR, (WPARAM)dc, MAKELPARAM(HandleValue(hwnd), c->ctlColor));
        // Once the parent has answered with a brush, a later null answer leaves the palette as it
        // is instead of going back to the class background.
        if (!br && !c->ctlColorAnswered && (c->ctlColor == CTLCOLOR_STATIC || IsSeeThroughButton(c)))
          // Unanswered, a label or a check box stands on its parent's face.
          br = HandleFromValue<HBRUSH>(UINT(GetClassLong(parent, GCW_HBRBACKGROUND)));
        else if (br)
          c->ctlColorAnswered = true;
        // Small handle values aren't brush objects but a system colour index plus one, as in a
        // window class: value 6 means GetSysColor(5).
        if (br && HandleValue(br) <= COLOR_ENDCOLORS + 1) {
          QPalette pal = c->widget->palette();
          COLORREF sys = GetSysColor(int(HandleValue(br)) - 1);
          pal.setColor(QPalette::Window, QColor(GetRValue(sys), GetGValue(sys), GetBValue(sys)));
          // Check boxes, radio buttons and group boxes need the Button colour to match as well, or
          // their face would differ from the background around them.
          if (IsSeeThroughButton(c)) pal.setColor(QPalette::Button, pal.color(QPalette::Window));
          c->widget->setPalette(pal);
          c->widget->setAutoFillBackground(true);
        } else if (br) {
          LOGBRUSH lb{};
          // Only a solid brush has a single colour to put into a palette; with other brushes the
          // palette stays unchanged.
          if (GetObject(br, sizeof lb, &lb) && lb.lbStyle == BS_SOLID) {
            QPalette pal = c->widget->palette();
            QColor bg(GetRValue(lb.lbColor), GetGValue(lb.lbColor), GetBValue(lb.lbColor));
            // The parent sets the text colour on this DC while it handles WM_CTLCOLOR, so it can
            // be read only after that message returns.
            COLORREF t = GetTextColor(dc);
            QColor fg(GetRValue(t), GetGValue(t), GetBValue(t));
            pal.setColor(QPalette::Window, bg);
            pal.setColor(QPalette::Base, bg);
            if (IsSeeThroughButton(c)) pal.setColor(QPalette::Button, bg);
            pal.setColor(QPalette::WindowText, fg);
            pal.setColor(QPalette::Text, fg);
            c->widget->setPalette(pal);
            c->widget->setAutoFillBackground(true);
          }
        }
      }
      // The widget drawn into the window's image, so the window saves as
      // it shows.
      if (QImage* img = WindowSurface(hwnd, false); img && c->widget) {
        QPoint origin = SurfaceClientOrigin(hwnd, false);
        // Only over what of the window is its own: its image may be part of
        // its dialog's.
        const QRegion mine = PrepareSurface(hwnd, QRegion(QRect(origin, c->widget->size())));
        // An empty source region means the whole widget to QWidget::render, so without this test a
        // fully covered control would paint over its neighbours. The region is in image
        // coordinates and is moved to the widget's: with the origin at 20,30, the point 20,30
        // becomes 0,0.
        if (!mine.isEmpty())
          c->widget->render(img, origin, mine.translated(-origin),
                            QWidget::RenderFlags(QWidget::DrawWindowBackground | QWidget::DrawChildren));
      }
      EndPaint(hwnd, &ps);
      *result = 0;
      return true;
    }
    // Claims the erase as done, because WM_PAINT draws the widget's background together with the
    // widget.
    case WM_ERASEBKGND:
      *result = 1;
      return true;
    case WM_NCDESTROY:
      // The last message a window gets. The entry c points to is gone after this, so c must not be
      // used below.
      Detach(hwnd);
      *result = DefWindowProc(hwnd, msg, wp, lp);
      return true;
    default:
      return false;
  }
}

// ---- Buttons ------------------------------------------------------------------------

namespace {

UINT ButtonType(DWORD style) { return style & BS_TYPEMASK; }

bool IsCheck(UINT t) {
  return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE;
}
bool IsRadio(UINT t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }

// Stores the state first, so BM_GETCHECK is right even where there is no button widget, then
// copies it to Qt under quiet. State 2 is the grey third state of a check box; a radio button
// shows only 1 as checked.
void SetCheck(Control* c, int state) {
  auto* b = qobject_cast<QAbstractButton*>(c->widget.data());
  c->check = state;
  if (!b) return;
  c->quiet = true;
  if (auto* cb = qobject_cast<QCheckBox*>(b)) {
    cb->setTristate(ButtonType(c->style) == BS_3STATE || ButtonType(c->style) == BS_AUTO3STATE);
    cb->setCheckState(state == 2 ? Qt::PartiallyChecked : state == 1 ? Qt::Checked : Qt::Unchecked);
  } else {
    b->setCheckable(true);
    b->setChecked(state == 1);
  }
  c->quiet = false;
}

// The auto radio buttons of one group: from the WS_GROUP one before, to the next WS_GROUP.
void UncheckGroup(HWND hwnd) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  std::vector<HWND> kids;
  for (HWND k = GetWindow(parent, GW_CHILD); k; k = GetWindow(k, GW_HWNDNEXT)) kids.push_back(k);
  auto it = std::find(kids.begin(), kids.end(), hwnd);
  if (it == kids.end()) return;
  size_t i = size_t(it - kids.begin());
  // With WS_GROUP on children 0 and 3 and the clicked button at 2, start walks back to 0; the loop
  // below then clears 0 and 1, skips 2 and stops at 3. A button that has WS_GROUP itself is its
  // own start.
  size_t start = i;
  while (start > 0 && !(GetWindowLong(kids[start], GWL_STYLE) & WS_GROUP)) --start;
  for (size_t k = start; k < kids.size(); ++k) {
    if (k > start && (GetWindowLong(kids[k], GWL_STYLE) & WS_GROUP)) break;
    if (kids[k] == hwnd) continue;
    Control* o = Find(kids[k]);
    if (o && o->kind == Kind::Button && ButtonType(o->style) == BS_AUTORADIOBUTTON && o->check) {
      // Sent as a message and not set directly, so that a subclass of the other button sees it
      // too.
      SendMessage(kids[k], BM_SETCHECK, 0, 0);
    }
  }
}

// Finishes a click. The auto types change their own check first, so the parent reads the new state
// when BN_CLICKED arrives; a three-state box goes 0, 1, 2 and back to 0. The other types only
// notify, which leaves the check to the parent. BM_SETCHECK by itself notifies nobody.
void Click(HWND hwnd) {
  Control* c = Find(hwnd);
  if (!c) return;
  UINT t = ButtonType(c->style);
  if (t == BS_AUTOCHECKBOX) SendMessage(hwnd, BM_SETCHECK, c->check ? 0 : 1, 0);
  else if (t == BS_AUTO3STATE) SendMessage(hwnd, BM_SETCHECK, (c->check + 1) % 3, 0);
  else if (t == BS_AUTORADIOBUTTON) {
    UncheckGroup(hwnd);
    SendMessage(hwnd, BM_SETCHECK, 1, 0);
  }
  if (t != BS_GROUPBOX) Notify(hwnd, BN_CLICKED);
}

QString ButtonText(HWND hwnd) {
  char buf[512];
  GetWindowText(hwnd, buf, sizeof buf);
  return ToQ(buf);
}

}  // namespace

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r = 0;
  switch (msg) {
    case WM_CREATE: {
      DWORD style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
      QWidget* parent = WindowWidget(hwnd);
      // Returning -1 from WM_CREATE makes the creation of the window fail.
      if (!parent) return -1;
      UINT t = ButtonType(style);
      QWidget* w;
      QString text = ButtonText(hwnd);
      if (IsCheck(t)) w = new QCheckBox(text, parent);
      else if (IsRadio(t)) w = new QRadioButton(text, parent);
      else if (t == BS_GROUPBOX) w = new QGroupBox(text, parent);
      else if (t == BS_OWNERDRAW) w = new QWidget(parent);
      else {
        auto* pb = new QPushButton(text, parent);
        pb->setDefault(t == BS_DEFPUSHBUTTON);
        w = pb;
      }
      // Qt's own exclusivity goes by the shared Qt parent and knows nothing of WS_GROUP, and it
      // would refuse to clear the checked button. UncheckGroup does this work instead.
      if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setAutoExclusive(false);
      Control* c = Attach(hwnd, Kind::Button, w);
      c->ctlColor = CTLCOLOR_BTN;
      // An owner-drawn button learns of the focus through ODS_FOCUS and draws its own mark.
      if (t != BS_GROUPBOX && t != BS_OWNERDRAW) ShowFocusMark(c);
      // A group box lies over the controls it frames, so mouse events must pass through it.
      if (t == BS_GROUPBOX) w->setAttribute(Qt::WA_TransparentForMouseEvents);
      return 0;
    }
    case WM_SETTEXT: {
      // The default procedure stores the text that GetWindowText returns; the widget is then given
      // the same text to show.
      r = DefWindowProc(hwnd, msg, wp, lp);
      Control* c = Find(hwnd);
      if (!c || !c->widget) return r;
      QString t = ToQ(reinterpret_cast<const char*>(lp));
      if (auto* b = qobject_cast<QAbstractButton*>(c->widget.data())) b->setText(t);
      else if (auto* g = qobject_cast<QGroupBox*>(c->widget.data())) g->setTitle(t);
      Refresh(hwnd);
      return r;
    }
    case BM_GETCHECK: {
      Control* c = Find(hwnd);
      return c ? c->check : 0;
    }
    case BM_SETCHECK: {
      Control* c = Find(hwnd);
      if (!c) return 0;
      UINT t = ButtonType(c->style);
      int state = int(wp);
      // Only the three-state types know state 2: a wParam of 2 checks an ordinary check box and
      // turns a BS_3STATE box grey.
      if (!(t == BS_3STATE || t == BS_AUTO3STATE) && state > 1) state = 1;
      if (IsCheck(t) || IsRadio(t)) SetCheck(c, state);
      Refresh(hwnd);
      return 0;
    }
    case BM_GETSTATE: {
      Control* c = Find(hwnd);
      if (!c) return 0;
      return c->check | (c->pushed ? BST_PUSHED : 0) | (GetFocus() == hwnd ? BST_FOCUS : 0);
    }
    // The pushed flag set here is what the mouse and space key releases test to decide whether a
    // click took place.
    case BM_SETSTATE: {
      if (Control* c = Find(hwnd)) {
        c->pushed = wp != 0;
        if (auto* b = qobject_cast<QAbstractButton*>(c->widget.data())) b->setDown(c->pushed);
      }
      return 0;
    }
    case BM_SETSTYLE: {
      Control* c = Find(hwnd);
      if (!c) return 0;
      // The window's own style now (it may have been disabled or hidden since).
      c->style = (DWORD(GetWindowLong(hwnd, GWL_STYLE)) & ~BS_TYPEMASK) | (wp & BS_TYPEMASK);
      // The window's style and the copy in the control change together. WM_GETDLGCODE answers from
      // the copy, so the dialog sees the new default button at once.
      SetWindowLong(hwnd, GWL_STYLE, LONG(c->style));
      if (auto* pb = qobject_cast<QPushButton*>(c->widget.data())) pb->setDefault((wp & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
      if (LOWORD(lp)) Refresh(hwnd);
      return 0;
    }
    // Takes the same path as the mouse, so subclass, focus and notification behave as for a real
    // click.
    case BM_CLICK:
      SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      SendMessage(hwnd, WM_LBUTTONUP, 0, 0);
      return 0;
    case WM_LBUTTONDOWN:
    // Qt reports the second press of a quick pair as a double click. Treating it as a plain press
    // makes two fast clicks give two BN_CLICKED.
    case WM_LBUTTONDBLCLK:
      SendMessage(hwnd, BM_SETSTATE, 1, 0);
      // With the capture the release comes here even when the pointer has left the button, so the
      // pushed look is always undone.
      SetCapture(hwnd);
      if (GetWindowLong(hwnd, GWL_STYLE) & WS_TABSTOP) SetFocus(hwnd);
      return 0;
    case WM_LBUTTONUP: {
      Control* c = Find(hwnd);
      // Read before BM_SETSTATE clears it; a release without a press here isn't a click. Click
      // comes last because the parent may destroy this window while it handles BN_CLICKED.
      bool was = c && c->pushed;
      ReleaseCapture();
      SendMessage(hwnd, BM_SETSTATE, 0, 0);
      if (was) Click(hwnd);
      return 0;
    }
    case WM_KEYDOWN:
      // Key repeat only sets the same state again, so holding the space bar still gives one click,
      // on release.
      if (wp == VK_SPACE) SendMessage(hwnd, BM_SETSTATE, 1, 0);
      return 0;
    case WM_KEYUP:
      if (wp == VK_SPACE) {
        Control* c = Find(hwnd);
        bool was = c && c->pushed;
        SendMessage(hwnd, BM_SETSTATE, 0, 0);
        if (was) Click(hwnd);
      }
      return 0;
    case WM_GETDLGCODE: {
      Control* c = Find(hwnd);
      UINT t = c ? ButtonType(c->style) : 0;
      if (t == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (t == BS_PUSHBUTTON || t == BS_OWNERDRAW) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (IsRadio(t)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      // Named as static so that a dialog doesn't treat the frame as a button.
      if (t == BS_GROUPBOX) return DLGC_STATIC;
      return DLGC_BUTTON;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // Repaints without asking for a focus mark, since an owner-drawn button has none and yet
      // must be drawn again with the new ODS_FOCUS.
      Refresh(hwnd);
      return 0;
    case WM_PAINT: {
      Control* c = Find(hwnd);
      if (!c || ButtonType(c->style) != BS_OWNERDRAW) break;
      // The owner draws the button into its image.
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      DRAWITEMSTRUCT dis{};
      dis.CtlType = ODT_BUTTON;
      dis.CtlID = UINT(GetWindowWord(hwnd, GWW_ID));
      dis.itemAction = ODA_DRAWENTIRE;
      dis.itemState = (c->pushed ? ODS_SELECTED : 0) | (GetFocus() == hwnd ? ODS_FOCUS : 0) |
                      (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
      dis.hwndItem = hwnd;
      dis.hDC = dc;
      GetClientRect(hwnd, &dis.rcItem);
      // The structure lives on this stack and the DC ends with EndPaint, so the parent may use
      // both only while it handles the message.
      if (HWND parent = GetParent(hwnd)) SendMessage(parent, WM_DRAWITEM, dis.CtlID, (LPARAM)&dis);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      break;
  }
  if (Common(hwnd, msg, wp, lp, &r)) return r;
  return DefWindowProc(hwnd, msg, wp, lp);
}

// ---- Statics ------------------------------------------------------------------------

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r = 0;
  switch (msg) {
    case WM_CREATE: {
      QWidget* parent = WindowWidget(hwnd);
      if (!parent) return -1;
      DWORD style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
      auto* label = new QLabel(parent);
      UINT t = style & SS_TYPEMASK;
      char buf[512];
      GetWindowText(hwnd, buf, sizeof buf);
      Control* c = Attach(hwnd, Kind::Static, label);
      c->ctlColor = CTLCOLOR_STATIC;
      switch (t) {
        case SS_CENTER: label->setAlignment(Qt::AlignHCenter | Qt::AlignTop); break;
        case SS_RIGHT: label->setAlignment(Qt::AlignRight | Qt::AlignTop); break;
        default: label->setAlignment(Qt::AlignLeft | Qt::AlignTop); break;
      }
      label->setWordWrap(t == SS_LEFT || t == SS_CENTER || t == SS_RIGHT);
      // Gives a rectangle or frame type its fixed colour. A box frame is drawn in the WindowText
      // colour, a filled one in Window. Setting ctlColor to -1 then stops WM_PAINT from asking the
      // parent, whose answer would overwrite the colour.
      auto fill = [&](QColor col, bool frame) {
        label->setFrameShape(frame ? QFrame::Box : QFrame::NoFrame);
        if (!frame) {
          label->setAutoFillBackground(true);
          QPalette p = label->palette();
          p.setColor(QPalette::Window, col);
          label->setPalette(p);
        } else {
          QPalette p = label->palette();
          p.setColor(QPalette::WindowText, col);
          label->setPalette(p);
        }
        c->ctlColor = -1;
      };
      switch (t) {
        case SS_BLACKRECT: fill(Qt::black, false); break;
        case SS_GRAYRECT: fill(Qt::gray, false); break;
        case SS_WHITERECT: fill(Qt::white, false); break;
        case SS_BLACKFRAME: fill(Qt::black, true); break;
        case SS_GRAYFRAME: fill(Qt::gray, true); break;
        case SS_WHITEFRAME: fill(Qt::white, true); break;
        case SS_ICON: {
          // The text names an icon of the program's resources.
          HINSTANCE inst = (HINSTANCE)GetWindowLongPtr(hwnd, GWL_HINSTANCE);
          HICON ic = buf[0] ? LoadIcon(inst, buf) : nullptr;
          if (ic) SendMessage(hwnd, STM_SETICON, (WPARAM)ic, 0);
          break;
        }
        default: {
          QString s = ToQ(buf);
          if (!(style & SS_NOPREFIX)) {
            // Doubled ampersands are parked as character 1 while the single ones are removed, then
            // put back as one: "Save && &Exit" shows as "Save & Exit". Removing first would lose
            // both.
            s.replace("&&", QString(QChar(1)));
            s.remove('&');
            s.replace(QChar(1), '&');
          }
          // Plain first: set after the text, the format lays the text out again.
          label->setTextFormat(Qt::PlainText);
          label->setText(s);
        }
      }
      return 0;
    }
    case WM_SETTEXT: {
      r = DefWindowProc(hwnd, msg, wp, lp);
      Control* c = Find(hwnd);
      if (auto* l = c ? qobject_cast<QLabel*>(c->widget.data()) : nullptr) {
        // The text of an icon static is a resource name, read at creation; a later text is stored
        // but not shown.
        if ((c->style & SS_TYPEMASK) == SS_ICON) return r;
        QString s = ToQ(reinterpret_cast<const char*>(lp));
        if (!(c->style & SS_NOPREFIX)) {
          s.replace("&&", QString(QChar(1)));
          s.remove('&');
          s.replace(QChar(1), '&');
        }
        l->setText(s);
      }
      Refresh(hwnd);
      return r;
    }
    case STM_SETICON: {
      Control* c = Find(hwnd);
      if (!c) return 0;
      HICON old = c->icon;
      c->icon = (HICON)wp;
      QImage img;
      // If the handle gives no image the label keeps its present picture, though STM_GETICON
      // already returns the new handle. The old icon is handed back and not destroyed here.
      if (auto* l = qobject_cast<QLabel*>(c->widget.data()); l && PelquinIconImage(c->icon, &img))
        l->setPixmap(QPixmap::fromImage(img));
      Refresh(hwnd);
      return (LRESULT)old;
    }
    case STM_GETICON: {
      Control* c = Find(hwnd);
      return c ? (LRESULT)c->icon : 0;
    }
    // Lets the mouse reach the window beneath, so a label never takes a click.
    case WM_NCHITTEST:
      return HTTRANSPARENT;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    default:
      break;
  }
  if (Common(hwnd, msg, wp, lp, &r)) return r;
  return DefWindowProc(hwnd, msg, wp, lp);
}

// ---- Scroll bars ----------------------------------------------------------------------

LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r = 0;
  // Both are null during WM_CREATE, because Attach runs only in that case; the code there and its
  // lambda use pointers of their own.
  Control* c = Find(hwnd);
  auto* sb = c ? qobject_cast<QScrollBar*>(c->widget.data()) : nullptr;
  switch (msg) {
    case WM_CREATE: {
      QWidget* parent = WindowWidget(hwnd);
      if (!parent) return -1;
      DWORD style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
      auto* bar = new QScrollBar((style & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
      bar->setRange(0, 100);
      Control* nc = Attach(hwnd, Kind::ScrollBar, bar);
      nc->ctlColor = CTLCOLOR_SCROLLBAR;
      // A person's scrolling becomes WM_HSCROLL/WM_VSCROLL to the parent,
      // which sets the position itself, as in Windows.
      QObject::connect(bar, &QScrollBar::actionTriggered, bar, [hwnd, bar](int action) {
        Control* cc = Find(hwnd);
        if (!cc || cc->quiet) return;
        int code = action == QAbstractSlider::SliderSingleStepAdd ? SB_LINEDOWN
                   : action == QAbstractSlider::SliderSingleStepSub ? SB_LINEUP
                   : action == QAbstractSlider::SliderPageStepAdd ? SB_PAGEDOWN
                   : action == QAbstractSlider::SliderPageStepSub ? SB_PAGEUP
                   : action == QAbstractSlider::SliderMove ? SB_THUMBTRACK
                   : action == QAbstractSlider::SliderToMinimum ? SB_TOP
                   : action == QAbstractSlider::SliderToMaximum ? SB_BOTTOM
                                                                 : SB_ENDSCROLL;
        // Qt has moved the slider by now but not yet its value. The wanted position is read and
        // the slider put back, so the bar moves only when the parent answers with SBM_SETPOS. From
        // 10, a step of one sends 11 while the bar still stands at 10.
        int pos = bar->sliderPosition();
        cc->quiet = true;
        bar->setSliderPosition(cc->pos);
        cc->quiet = false;
        HWND parent = GetParent(hwnd);
        UINT m = bar->orientation() == Qt::Vertical ? WM_VSCROLL : WM_HSCROLL;
        if (parent) SendMessage(parent, m, (WPARAM)code, MAKELPARAM(pos, HandleValue(hwnd)));
      });
      return 0;
    }
    case SBM_SETPOS: {
      if (!c) return 0;
      int old = c->pos;
      // Only the low 16 bits count, as a signed number: 0xFFFF is -1, which a range of 0 to 100
      // turns into 0.
      c->pos = std::clamp(int(SHORT(wp)), c->minPos, c->maxPos);
      if (sb) {
        c->quiet = true;
        sb->setValue(c->pos);
        c->quiet = false;
      }
      if (lp) Refresh(hwnd);
      return old;
    }
    case SBM_GETPOS:
      return c ? c->pos : 0;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      if (!c) return 0;
      // SBM_SETRANGEREDRAW packs both ends into lParam, so 0x00640000 is 0 to 100. SBM_SETRANGE
      // has the lower end in wParam and the upper in lParam, and replaces these values below.
      c->minPos = int(SHORT(LOWORD(lp)));
      c->maxPos = int(SHORT(HIWORD(lp)));
      if (msg == SBM_SETRANGE) {
        c->minPos = int(wp);
        c->maxPos = int(lp);
      }
      // std::clamp needs its bounds in order, here and in SBM_SETPOS, so a reversed range is
      // swapped.
      if (c->maxPos < c->minPos) std::swap(c->minPos, c->maxPos);
      c->pos = std::clamp(c->pos, c->minPos, c->maxPos);
      if (sb) {
        c->quiet = true;
        sb->setRange(c->minPos, c->maxPos);
        sb->setValue(c->pos);
        c->quiet = false;
      }
      return 0;
    }
    case SBM_GETRANGE:
      if (c && wp) *reinterpret_cast<LPINT>(wp) = c->minPos;
      if (c && lp) *reinterpret_cast<LPINT>(lp) = c->maxPos;
      return 0;
    case SBM_ENABLE_ARROWS:
      // Qt enables a scroll bar only as a whole, so disabling a single arrow leaves the bar
      // enabled.
      if (sb) sb->setEnabled(wp != ESB_DISABLE_BOTH);
      return TRUE;
    default:
      break;
  }
  if (Common(hwnd, msg, wp, lp, &r)) return r;
  return DefWindowProc(hwnd, msg, wp, lp);
}

// A window's own scroll bars (SB_HORZ/SB_VERT) are numbers kept per window.
namespace {
// Index 0 is the horizontal bar and 1 the vertical, the values of SB_HORZ and SB_VERT. The range
// starts as 0 to 0, so a position set before any range is held at 0.
struct OwnBars {
  int minPos[2] = {0, 0}, maxPos[2] = {0, 0}, pos[2] = {0, 0};
  bool shown[2] = {false, false};
};
std::map<HWND, OwnBars>& Bars() {
  static auto* m = new std::map<HWND, OwnBars>;
  return *m;
}
}  // namespace

}  // namespace pelquin::ctl

using namespace pelquin::ctl;

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  // With SB_CTL the handle is the scroll bar control itself, which keeps its own numbers; the same
  // holds for the functions below.
  if (bar == SB_CTL) return (int)SendMessage(hwnd, SBM_SETPOS, (WPARAM)pos, redraw);
  if (!IsWindow(hwnd) || (bar != SB_HORZ && bar != SB_VERT)) return 0;
  OwnBars& b = Bars()[hwnd];
  int old = b.pos[bar];
  // Raising the upper bound to at least the lower keeps clamp valid for a reversed range: with 10
  // to 5, each position becomes 10.
  b.pos[bar] = std::clamp(pos, b.minPos[bar], std::max(b.minPos[bar], b.maxPos[bar]));
  return old;
}

int GetScrollPos(HWND hwnd, int bar) {
  if (bar == SB_CTL) return (int)SendMessage(hwnd, SBM_GETPOS, 0, 0);
  // Looks up without creating an entry; a window that never set a position or range reads as 0.
  auto it = Bars().find(hwnd);
  return it == Bars().end() || (bar != SB_HORZ && bar != SB_VERT) ? 0 : it->second.pos[bar];
}

void SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
  if (bar == SB_CTL) {
    SendMessage(hwnd, SBM_SETRANGE, (WPARAM)minPos, maxPos);
    if (redraw) InvalidateRect(hwnd, nullptr, FALSE);
    return;
  }
  if (!IsWindow(hwnd) || (bar != SB_HORZ && bar != SB_VERT)) return;
  OwnBars& b = Bars()[hwnd];
  b.minPos[bar] = minPos;
  b.maxPos[bar] = maxPos;
  // A narrower range pulls the stored position in: 80 becomes 50 when the range shrinks to 0 to
  // 50.
  b.pos[bar] = std::clamp(b.pos[bar], minPos, std::max(minPos, maxPos));
  // Windows showed a bar with a range and hid it with an empty one.
  b.shown[bar] = maxPos > minPos;
}

void GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos) {
  if (bar == SB_CTL) {
    SendMessage(hwnd, SBM_GETRANGE, (WPARAM)minPos, (LPARAM)maxPos);
    return;
  }
  auto it = Bars().find(hwnd);
  // Unknown windows and other bar values report 0 to 0, so the caller's variables are filled in
  // either way; a null pointer is skipped.
  int lo = 0, hi = 0;
  if (it != Bars().end() && (bar == SB_HORZ || bar == SB_VERT)) {
    lo = it->second.minPos[bar];
    hi = it->second.maxPos[bar];
  }
  if (minPos) *minPos = lo;
  if (maxPos) *maxPos = hi;
}

void ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  if (bar == SB_CTL) {
    ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
    return;
  }
  if (!IsWindow(hwnd)) return;
  // Changes only the shown flags; range and position stay, but the next SetScrollRange sets the
  // flag anew from its range.
  OwnBars& b = Bars()[hwnd];
  if (bar == SB_HORZ || bar == SB_BOTH) b.shown[0] = show != 0;
  if (bar == SB_VERT || bar == SB_BOTH) b.shown[1] = show != 0;
}

BOOL EnableScrollBar(HWND hwnd, int bar, UINT arrows) {
  if (bar == SB_CTL) return (BOOL)SendMessage(hwnd, SBM_ENABLE_ARROWS, arrows, 0);
  // No arrow state is kept for a window's own bars; the result only says whether the window
  // exists.
  return IsWindow(hwnd);
}
