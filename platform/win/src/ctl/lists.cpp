// LISTBOX over QListWidget and COMBOBOX over QComboBox; item data in the
// items' user role; owner-drawn items measured with WM_MEASUREITEM and drawn
// by the owner with WM_DRAWITEM into the window's image.
#include <QAbstractItemView>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "ctl/ctl_internal.h"
#include "gdi/gdi_internal.h"
#include "internal/surface.h"

namespace pelquin::ctl {

namespace {

// The program's 32-bit value for an item. In a box without strings it is the item's only content,
// because the text stays empty.
constexpr int kDataRole = Qt::UserRole + 1;
constexpr int kHeightRole = Qt::UserRole + 3;  // a variable owner-drawn item's measured height

QString ToQ(const char* s) { return s ? gdi::DecodeAnsi(s, int(std::strlen(s))) : QString(); }
// One character above 0xFF makes the whole string UTF-8, so the byte count can exceed the
// character count. The text and text-length messages both convert here, which keeps their results
// in agreement.
std::string FromQ(const QString& s) {
  for (QChar c : s)
    if (c.unicode() > 0xFF) return s.toStdString();
  return s.toLatin1().toStdString();
}

// A box has strings unless it is owner-drawn and lacks the HASSTRINGS style. When this is false,
// the lParam of an add message is item data, not a pointer, and must not be read as text. List and
// combo boxes use different style bits, so the caller has to say which it has.
bool HasStrings(DWORD style, bool combo) {
  DWORD owner = combo ? (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE) : (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE);
  DWORD has = combo ? CBS_HASSTRINGS : LBS_HASSTRINGS;
  return !(style & owner) || (style & has);
}

// Where a new string goes in a sorted box: the first place it sorts before,
// ignoring case, as Windows compared.
int SortedPos(const std::vector<QString>& items, const QString& s) {
  int i = 0;
  // The scan stops at the first larger item, so the list must already be in order. A new string
  // goes behind its equals: "APPLE" added to "Apple", "pear" lands at 1.
  for (; i < int(items.size()); ++i)
    if (QString::compare(s, items[size_t(i)], Qt::CaseInsensitive) < 0) break;
  return i;
}

// A prefix (or, exactly, the whole) match ignoring case, starting after `after`.
int FindString(const std::vector<QString>& items, int after, const QString& s, bool exact) {
  int n = int(items.size());
  if (n == 0) return -1;
  // The search wraps around and tries `after` itself last: with 3 items and after = 1 the order is
  // 2, 0, 1. An after of -1, or one outside the list, starts at the top.
  int start = (after < -1 || after >= n) ? 0 : after + 1;
  for (int k = 0; k < n; ++k) {
    int i = (start + k) % n;
    const QString& it = items[size_t(i)];
    if (exact ? QString::compare(it, s, Qt::CaseInsensitive) == 0 : it.startsWith(s, Qt::CaseInsensitive))
      return i;
  }
  return -1;
}

LRESULT CopyOut(const QString& s, LPARAM buf) {
  // The ending zero is copied but not counted in the result. The caller's buffer must hold the
  // length that the text-length message reports plus one byte.
  if (!buf) return LB_ERR;
  std::string t = FromQ(s);
  std::memcpy(reinterpret_cast<char*>(buf), t.c_str(), t.size() + 1);
  return LRESULT(t.size());
}

// The owner's height for an item: kept for every item of a fixed list, and
// answered (0 when not asked) for a variable one.
int Measure(HWND hwnd, Control* c, int index, DWORD data, bool combo) {
  DWORD owner = combo ? (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE) : (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE);
  if (!(c->style & owner)) return 0;
  bool variable = c->style & (combo ? CBS_OWNERDRAWVARIABLE : LBS_OWNERDRAWVARIABLE);
  // A fixed list asks its owner once. After the first answer, or once a height has been set by
  // message, itemHeight is above 0 and no further WM_MEASUREITEM goes out.
  if (!variable && c->itemHeight > 0) return 0;
  // The height starts at 16, so an owner that leaves the structure alone, or a window with no
  // parent, yields 16.
  MEASUREITEMSTRUCT mis{UINT(combo ? ODT_COMBOBOX : ODT_LISTBOX), UINT(GetWindowWord(hwnd, GWW_ID)), UINT(index),
                        0, 16, data};
  if (HWND parent = GetParent(hwnd)) SendMessage(parent, WM_MEASUREITEM, 0, (LPARAM)&mis);
  if (!variable) c->itemHeight = int(mis.itemHeight);
  // Each item of a variable list box keeps its own height; the view lays it out so.
  if (variable && !combo)
    if (auto* w = qobject_cast<QListWidget*>(c->widget.data()))
      if (QListWidgetItem* item = w->item(index)) {
        // The height is kept twice: under the role for the handlers here, and as the size hint for
        // the view's layout. Whoever changes one must change the other, as LB_SETITEMHEIGHT does.
        // The item must already be in the list, or there is nothing to store it on.
        item->setData(kHeightRole, int(mis.itemHeight));
        item->setSizeHint(QSize(1, int(mis.itemHeight)));
      }
  // For a variable combo box the caller stores this result under kHeightRole. A fixed box gets 0,
  // its height being in c->itemHeight.
  return variable ? int(mis.itemHeight) : 0;
}

// The height of a variable owner-drawn item (0: the list is not one).
int VariableHeight(Control* c, QListWidgetItem* item) {
  // A result of 0 tells callers to use the common height instead. That also covers a variable item
  // whose height has not been stored yet.
  if (!c || !item || !(c->style & LBS_OWNERDRAWVARIABLE)) return 0;
  bool ok = false;
  int h = item->data(kHeightRole).toInt(&ok);
  return ok ? h : 0;
}

// A sorted owner-drawn list without strings asks its owner to compare
// items (WM_COMPAREITEM); the new item goes after its equals.
template <class DataAt>
int OwnerSortedPos(HWND hwnd, int count, DWORD data, DataAt dataAt) {
  HWND parent = GetParent(hwnd);
  // Without an owner to ask, the item goes to the end.
  if (!parent) return count;
  for (int i = 0; i < count; ++i) {
    COMPAREITEMSTRUCT cis{};
    cis.CtlType = ODT_COMBOBOX;
    cis.CtlID = UINT(GetWindowWord(hwnd, GWW_ID));
    cis.hwndItem = hwnd;
    // The new item has no index yet, so it is marked with -1 and the owner has to compare by its
    // data.
    cis.itemID1 = UINT(-1);
    cis.itemData1 = data;
    cis.itemID2 = UINT(i);
    cis.itemData2 = dataAt(i);
    // A negative answer means the new item sorts before item i. An answer of 0 lets the scan go
    // on, which is what puts it behind its equals.
    if (int(SendMessage(parent, WM_COMPAREITEM, cis.CtlID, (LPARAM)&cis)) < 0) return i;
  }
  return count;
}

}  // namespace

// ---- List box ----------------------------------------------------------------------

namespace {

struct ListView {
  QListWidget* w = nullptr;
  // This is a copy of the texts, which SortedPos and FindString search. A missing widget gives an
  // empty list, because the loop tests w before asking for the count.
  std::vector<QString> Items() const {
    std::vector<QString> v;
    for (int i = 0; w && i < w->count(); ++i) v.push_back(w->item(i)->text());
    return v;
  }
};

// Owner-drawn list boxes: each visible item drawn by the owner into the
// window's image.
void DrawOwnerItems(HWND hwnd, Control* c, QListWidget* w) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  HDC dc = GetDC(hwnd);
  // The fallback of 16 matches the height Measure offers the owner.
  int h = c->itemHeight > 0 ? c->itemHeight : 16;
  RECT client{};
  GetClientRect(hwnd, &client);
  int top = w->verticalScrollBar() ? 0 : 0;
  for (int i = 0; i < w->count(); ++i) {
    int y = (i - top) * h;
    int own = VariableHeight(c, w->item(i));
    if (own) {
      // Items of their own heights go where the view lays them out.
      QRect at = w->visualItemRect(w->item(i));
      // A row that has scrolled out above the top is skipped, but the loop goes on, since later
      // rows may be visible.
      if (at.bottom() < 0) continue;
      y = at.top();
    }
    // Rows are laid out downwards, so the first one starting below the client area ends the work.
    // With a height of 20 and a client area of 50, the rows at 0, 20 and 40 are drawn and the one
    // at 60 stops the loop.
    if (y >= client.bottom) break;
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_LISTBOX;
    dis.CtlID = UINT(GetWindowWord(hwnd, GWW_ID));
    dis.itemID = UINT(i);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = w->item(i)->isSelected() ? ODS_SELECTED : 0;
    dis.hwndItem = hwnd;
    dis.hDC = dc;
    dis.rcItem = {0, y, client.right, y + (own ? own : h)};
    dis.itemData = DWORD(w->item(i)->data(kDataRole).toULongLong());
    SendMessage(parent, WM_DRAWITEM, 0, (LPARAM)&dis);
  }
  ReleaseDC(hwnd, dc);
}

}  // namespace

// The control, widget and count are read once on entry. A case that adds or removes items must ask
// the widget again for the new count, as LB_DELETESTRING does for its result.
LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r = 0;
  Control* c = Find(hwnd);
  auto* w = c ? qobject_cast<QListWidget*>(c->widget.data()) : nullptr;
  ListView lv{w};
  int count = w ? w->count() : 0;
  // True also guarantees that c and w are set, so a case that has passed this test uses both
  // without another check.
  auto valid = [&](WPARAM i) { return w && int(i) >= 0 && int(i) < count; };
  // Both multiple-selection styles are treated alike here. LB_SETCURSEL refuses such a box, and
  // LB_SETSEL refuses the others.
  bool multi = c && (c->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL));
  switch (msg) {
    case WM_NCCALCSIZE:
      return ClientWithoutScrollBars(hwnd, lp);
    case WM_CREATE: {
      QWidget* parent = WindowWidget(hwnd);
      if (!parent) return -1;
      DWORD style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
      auto* lw = new QListWidget(parent);
      lw->setSelectionMode((style & LBS_MULTIPLESEL) ? QAbstractItemView::MultiSelection
                           : (style & LBS_EXTENDEDSEL) ? QAbstractItemView::ExtendedSelection
                                                       : QAbstractItemView::SingleSelection);
      lw->setFrameShape((style & WS_BORDER) ? QFrame::Box : QFrame::NoFrame);
      lw->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
      Control* nc = Attach(hwnd, Kind::ListBox, lw);
      nc->ctlColor = CTLCOLOR_LISTBOX;
      if (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) {
        // The owner's drawing is in the window's image: the widget lets it show.
        lw->setStyleSheet("QListWidget { background: transparent; border: none; }"
                          " QListWidget::item:selected { background: transparent; }");
        lw->viewport()->setAutoFillBackground(false);
      }
      // The lambda holds the window handle and looks the control up again, so it never keeps a
      // Control pointer that has gone stale. Changes made by a message handler raise this signal
      // too, which is why those handlers set quiet around them.
      QObject::connect(lw, &QListWidget::itemSelectionChanged, lw, [hwnd] {
        Control* cc = Find(hwnd);
        if (cc && (cc->style & LBS_NOTIFY)) Notify(hwnd, LBN_SELCHANGE);
        Refresh(hwnd);
      });
      QObject::connect(lw, &QListWidget::itemDoubleClicked, lw, [hwnd] {
        Control* cc = Find(hwnd);
        if (cc && (cc->style & LBS_NOTIFY)) Notify(hwnd, LBN_DBLCLK);
      });
      return 0;
    }
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
      if (!w) return LB_ERR;
      bool strings = HasStrings(c->style, false);
      QString s = strings ? ToQ(reinterpret_cast<const char*>(lp)) : QString();
      int at;
      // Only LB_ADDSTRING sorts. LB_INSERTSTRING takes the index as given, and a negative one,
      // such as 0xFFFF read as -1, appends.
      if (msg == LB_ADDSTRING) at = (strings && (c->style & LBS_SORT)) ? SortedPos(lv.Items(), s) : count;
      else at = int(SHORT(wp)) < 0 ? count : int(wp);
      // An index equal to the count is still valid and means the end.
      if (at > count) return LB_ERR;
      c->quiet = true;
      auto* item = new QListWidgetItem(s);
      if (!strings) {
        item->setData(kDataRole, QVariant::fromValue<qulonglong>(DWORD(lp)));
      }
      w->insertItem(at, item);
      c->quiet = false;
      // Measuring comes after the insertion because a variable list box stores the answer on the
      // item itself.
      Measure(hwnd, c, at, strings ? 0 : DWORD(lp), false);
      Refresh(hwnd);
      return at;
    }
    case LB_DELETESTRING: {
      if (!valid(wp)) return LB_ERR;
      c->quiet = true;
      // takeItem hands the item's ownership to this code. Its data is read before the delete,
      // because the owner still needs it in WM_DELETEITEM once the item is gone.
      QListWidgetItem* item = w->takeItem(int(wp));
      DWORD data = DWORD(item->data(kDataRole).toULongLong());
      delete item;
      c->quiet = false;
      if (c->style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) {
        DELETEITEMSTRUCT d{ODT_LISTBOX, UINT(GetWindowWord(hwnd, GWW_ID)), UINT(wp), hwnd, data};
        if (HWND parent = GetParent(hwnd)) SendMessage(parent, WM_DELETEITEM, 0, (LPARAM)&d);
      }
      Refresh(hwnd);
      return w->count();
    }
    case LB_RESETCONTENT:
      if (!w) return 0;
      c->quiet = true;
      w->clear();
      c->quiet = false;
      Refresh(hwnd);
      return 0;
    case LB_GETCOUNT:
      return w ? count : LB_ERR;
    case LB_GETTEXT:
      if (!valid(wp)) return LB_ERR;
      if (!HasStrings(c->style, false)) {
        // Without strings the "text" is the item's data, so the buffer receives a DWORD and the
        // length returned is that of a DWORD.
        if (lp) *reinterpret_cast<DWORD*>(lp) = DWORD(w->item(int(wp))->data(kDataRole).toULongLong());
        return sizeof(DWORD);
      }
      return CopyOut(w->item(int(wp))->text(), lp);
    case LB_GETTEXTLEN:
      if (!valid(wp)) return LB_ERR;
      return LRESULT(FromQ(w->item(int(wp))->text()).size());
    case LB_GETCURSEL: {
      if (!w) return LB_ERR;
      // With multiple selection the answer is the current row, whether or not that row is
      // selected.
      if (multi) return w->currentRow() >= 0 ? w->currentRow() : LB_ERR;
      auto sel = w->selectedItems();
      return sel.isEmpty() ? LB_ERR : w->row(sel.first());
    }
    case LB_SETCURSEL: {
      if (!w || multi) return LB_ERR;
      c->quiet = true;
      // The old selection goes first, so an index outside the list, -1 included, leaves nothing
      // selected and returns LB_ERR.
      w->clearSelection();
      int i = int(SHORT(wp));
      if (i >= 0 && i < count) {
        w->setCurrentRow(i);
        w->item(i)->setSelected(true);
      }
      c->quiet = false;
      Refresh(hwnd);
      return (i >= 0 && i < count) ? i : LB_ERR;
    }
    case LB_SETSEL: {
      if (!w || !multi) return LB_ERR;
      // The item is in lp and the new state in wp. An index of -1 applies the state to every item.
      int i = int(SHORT(LOWORD(lp)));
      c->quiet = true;
      if (i == -1) {
        for (int k = 0; k < count; ++k) w->item(k)->setSelected(wp != 0);
      } else if (i >= 0 && i < count) {
        w->item(i)->setSelected(wp != 0);
      } else {
        // The error path has to lift quiet too, or the box would stay silent from then on.
        c->quiet = false;
        return LB_ERR;
      }
      c->quiet = false;
      Refresh(hwnd);
      return 0;
    }
    case LB_GETSEL:
      if (!valid(wp)) return LB_ERR;
      return w->item(int(wp))->isSelected() ? 1 : 0;
    case LB_GETSELCOUNT: {
      if (!w || !multi) return LB_ERR;
      return w->selectedItems().size();
    }
    case LB_GETSELITEMS: {
      if (!w || !multi || !lp) return LB_ERR;
      int n = 0;
      // wp is the number of entries the buffer can take, so the copy stops there even when more
      // items are selected.
      for (int i = 0; i < count && n < int(wp); ++i)
        if (w->item(i)->isSelected()) reinterpret_cast<int*>(lp)[n++] = i;
      return n;
    }
    case LB_SELITEMRANGE: {
      if (!w || !multi) return LB_ERR;
      // The two ends may come in either order, and the range is cut at the last item: 7 and 3 in a
      // list of 5 select items 3 and 4.
      int a = LOWORD(lp), b = HIWORD(lp);
      c->quiet = true;
      for (int i = std::min(a, b); i <= std::max(a, b) && i < count; ++i) w->item(i)->setSelected(wp != 0);
      c->quiet = false;
      return 0;
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
    case LB_SELECTSTRING: {
      if (!w || !lp) return LB_ERR;
      // wp is the item before the first one tried. LB_SELECTSTRING then selects through
      // LB_SETCURSEL, so it sends no notification either.
      int i = FindString(lv.Items(), int(SHORT(wp)), ToQ(reinterpret_cast<const char*>(lp)),
                         msg == LB_FINDSTRINGEXACT);
      if (i >= 0 && msg == LB_SELECTSTRING && !multi) SendMessage(hwnd, LB_SETCURSEL, WPARAM(i), 0);
      return i >= 0 ? i : LB_ERR;
    }
    case LB_GETITEMDATA:
      if (!valid(wp)) return LB_ERR;
      return LRESULT(DWORD(w->item(int(wp))->data(kDataRole).toULongLong()));
    case LB_SETITEMDATA:
      if (!valid(wp)) return LB_ERR;
      w->item(int(wp))->setData(kDataRole, QVariant::fromValue<qulonglong>(DWORD(lp)));
      return 0;
    case LB_GETTOPINDEX:
      // An empty list has no item at the corner and gives row -1, which is raised to 0.
      return w ? std::max(0, w->row(w->itemAt(0, 0))) : LB_ERR;
    case LB_SETTOPINDEX:
      if (!valid(wp)) return LB_ERR;
      w->scrollToItem(w->item(int(wp)), QAbstractItemView::PositionAtTop);
      return 0;
    case LB_SETCARETINDEX:
      if (!valid(wp)) return LB_ERR;
      c->quiet = true;
      // NoUpdate moves the current row without touching the selection, which setCurrentRow would
      // otherwise change.
      w->setCurrentRow(int(wp), QItemSelectionModel::NoUpdate);
      c->quiet = false;
      return 0;
    case LB_GETCARETINDEX:
      return w ? w->currentRow() : LB_ERR;
    case LB_GETHORIZONTALEXTENT:
      return c ? c->horizontalExtent : 0;
    case LB_SETHORIZONTALEXTENT:
      if (c) c->horizontalExtent = int(wp);
      // The bar is forced on only when the style has WS_HSCROLL and the extent exceeds the
      // widget's width; otherwise the view decides.
      if (w) w->setHorizontalScrollBarPolicy((c->style & WS_HSCROLL) && int(wp) > w->width() ? Qt::ScrollBarAlwaysOn
                                                                                             : Qt::ScrollBarAsNeeded);
      return 0;
    case LB_SETITEMHEIGHT:
      // An item that has its own height changes alone, under the role and in the size hint. In any
      // other case the value becomes the common height.
      if (valid(wp) && VariableHeight(c, w->item(int(wp)))) {
        w->item(int(wp))->setData(kHeightRole, int(LOWORD(lp)));
        w->item(int(wp))->setSizeHint(QSize(1, int(LOWORD(lp))));
        return 0;
      }
      if (c) c->itemHeight = int(LOWORD(lp));
      return 0;
    case LB_GETITEMHEIGHT:
      if (!c) return LB_ERR;
      if (valid(wp))
        if (int own = VariableHeight(c, w->item(int(wp)))) return own;
      // The item's own height comes first, then the common one, and the font's height only when
      // neither is known.
      if (c->itemHeight > 0) return c->itemHeight;
      return w ? w->fontMetrics().height() : LB_ERR;
    case LB_GETITEMRECT: {
      if (!valid(wp) || !lp) return LB_ERR;
      // A QRect's right and bottom lie inside it, a RECT's lie one past it, hence the + 1. An item
      // at top 20 with height 16 has a QRect bottom of 35 and a RECT bottom of 36.
      QRect rc = w->visualItemRect(w->item(int(wp)));
      // An item spans the list's width, as its owner draws it.
      LONG right = std::max<LONG>(rc.right() + 1, w->viewport()->width());
      *reinterpret_cast<RECT*>(lp) = {rc.left(), rc.top(), right, rc.bottom() + 1};
      return 0;
    }
    case LB_SETTABSTOPS:
    case LB_SETCOLUMNWIDTH:
      return TRUE;
    case WM_PAINT:
      if (c && w && (c->style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE))) {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        // DrawOwnerItems takes its own DC. The BeginPaint and EndPaint pair before it only marks
        // the update as handled, without which WM_PAINT would keep coming.
        DrawOwnerItems(hwnd, c, w);
        return 0;
      }
      break;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN: {
      if (!w || count == 0) return 0;
      int cur = std::max(0, int(SendMessage(hwnd, LB_GETCURSEL, 0, 0)));
      // -2 marks a key that is not handled here. It cannot be -1, because Up on row 0 gives that,
      // and the clamp below turns it back into 0.
      int to = wp == VK_UP ? cur - 1 : wp == VK_DOWN ? cur + 1 : wp == VK_HOME ? 0 : wp == VK_END ? count - 1 : -2;
      if (to == -2 || multi) return 0;
      to = std::clamp(to, 0, count - 1);
      SendMessage(hwnd, LB_SETCURSEL, WPARAM(to), 0);
      // LB_SETCURSEL is quiet, so a choice made with the keyboard has to be reported here.
      if (c->style & LBS_NOTIFY) Notify(hwnd, LBN_SELCHANGE);
      return 0;
    }
    default:
      break;
  }
  if (Common(hwnd, msg, wp, lp, &r)) return r;
  return DefWindowProc(hwnd, msg, wp, lp);
}

// ---- Combo box -------------------------------------------------------------------------

namespace {

constexpr DWORD kComboOwner = CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE;

// The item's own height comes first, then the common one, then the font's height plus 2. The open
// list and the saved image both use this, so their rows have the same heights.
int ComboItemHeight(Control* c, QComboBox* w, int index) {
  if (w && index >= 0 && index < w->count()) {
    int h = w->itemData(index, kHeightRole).toInt();
    if (h > 0) return h;
  }
  if (c && c->itemHeight > 0) return c->itemHeight;
  return w ? w->fontMetrics().height() + 2 : 16;
}

// One item of an owner-drawn combo box's list, drawn by the owner
// (WM_DRAWITEM) into an image of the item's size; the control's font is
// selected, as the owner expects.
QImage DrawComboItem(HWND hwnd, int index, QSize size, UINT state) {
  Control* c = Find(hwnd);
  auto* w = c ? qobject_cast<QComboBox*>(c->widget.data()) : nullptr;
  QImage out;
  HWND parent = GetParent(hwnd);
  // A missing widget or owner, an empty size or an index outside the list gives a null image, so
  // callers test for that before drawing.
  if (!w || !parent || size.isEmpty() || index < 0 || index >= w->count()) return out;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateBitmap(size.width(), size.height(), 1, 24, nullptr);
  HGDIOBJ oldBm = SelectObject(dc, bm);
  HGDIOBJ oldFont = c->font ? SelectObject(dc, c->font) : nullptr;
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_COMBOBOX;
  dis.CtlID = UINT(GetWindowWord(hwnd, GWW_ID));
  dis.itemID = UINT(index);
  dis.itemAction = ODA_DRAWENTIRE;
  dis.itemState = state;
  dis.hwndItem = hwnd;
  dis.hDC = dc;
  dis.rcItem = {0, 0, size.width(), size.height()};
  dis.itemData = DWORD(w->itemData(index, kDataRole).toULongLong());
  SendMessage(parent, WM_DRAWITEM, dis.CtlID, (LPARAM)&dis);
  // The old font and bitmap go back before the DC is deleted, because a bitmap still selected into
  // a DC cannot be deleted.
  if (oldFont) SelectObject(dc, oldFont);
  SelectObject(dc, oldBm);
  DeleteDC(dc);
  // copy() detaches the pixels. The image has to outlive the bitmap, which is deleted on the next
  // line.
  if (gdi::Bitmap* b = gdi::GetBitmap(bm)) out = b->image.copy();
  DeleteObject(bm);
  return out;
}

// The open list of an owner-drawn combo box: each item is the owner's drawing.
class OwnerDrawnItems : public QStyledItemDelegate {
 public:
  // The delegate keeps the window handle and finds the control at each use. Its parent is the
  // combo box, which deletes it.
  OwnerDrawnItems(HWND hwnd, QObject* parent) : QStyledItemDelegate(parent), hwnd_(hwnd) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The base class is not called, so Qt draws neither text nor highlight and the owner's image
    // is the whole row. The highlighted row is passed as both selected and focused. If no image
    // comes back, nothing is drawn.
    UINT state = 0;
    if (option.state & QStyle::State_Selected) state |= ODS_SELECTED | ODS_FOCUS;
    if (!(option.state & QStyle::State_Enabled)) state |= ODS_DISABLED;
    QImage img = DrawComboItem(hwnd_, index.row(), option.rect.size(), state);
    if (!img.isNull()) painter->drawImage(option.rect.topLeft(), img);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    Control* c = Find(hwnd_);
    auto* w = c ? qobject_cast<QComboBox*>(c->widget.data()) : nullptr;
    // The height is looked up at each call, so one measured or set after the item was added is
    // used.
    return QSize(option.rect.width(), ComboItemHeight(c, w, index.row()));
  }

 private:
  HWND hwnd_;
};

}  // namespace

LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r = 0;
  Control* c = Find(hwnd);
  auto* w = c ? qobject_cast<QComboBox*>(c->widget.data()) : nullptr;
  int count = w ? w->count() : 0;
  auto valid = [&](WPARAM i) { return w && int(i) >= 0 && int(i) < count; };
  // Call this only once w is known to be set: it reads the widget without a test of its own as
  // soon as count is above 0.
  auto items = [&] {
    std::vector<QString> v;
    for (int i = 0; i < count; ++i) v.push_back(w->itemText(i));
    return v;
  };
  switch (msg) {
    case WM_CREATE: {
      QWidget* parent = WindowWidget(hwnd);
      if (!parent) return -1;
      DWORD style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
      auto* cb = new QComboBox(parent);
      // The low two bits hold the kind of combo box. They are one value, not separate flags, so
      // they are compared as a number.
      UINT kind = style & 3;
      cb->setEditable(kind == CBS_SIMPLE || kind == CBS_DROPDOWN);
      // Otherwise Qt would add what the user typed as a new item when Enter is pressed.
      cb->setInsertPolicy(QComboBox::NoInsert);
      Control* nc = Attach(hwnd, Kind::ComboBox, cb);
      nc->ctlColor = CTLCOLOR_EDIT;
      ShowFocusMark(nc);
      if (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
        // The owner's drawing of the chosen item shows through the widget;
        // the items of the open list are the owner's drawings too.
        cb->setStyleSheet("QComboBox { background: transparent; border: none; color: transparent; }");
        cb->setItemDelegate(new OwnerDrawnItems(hwnd, cb));
      }
      // activated comes only from a choice the user makes in the widget, not from setCurrentIndex.
      // The key handling below moves the choice by message and therefore sends CBN_SELCHANGE
      // itself.
      QObject::connect(cb, QOverload<int>::of(&QComboBox::activated), cb, [hwnd](int) {
        Notify(hwnd, CBN_SELCHANGE);
        Refresh(hwnd);
      });
      if (cb->lineEdit()) {
        // The inner edit must not take the Qt focus: keys go to the window procedure, whose
        // WM_CHAR case passes them on.
        cb->lineEdit()->setFocusPolicy(Qt::NoFocus);
        QObject::connect(cb->lineEdit(), &QLineEdit::textEdited, cb, [hwnd] {
          Notify(hwnd, CBN_EDITUPDATE);
          Notify(hwnd, CBN_EDITCHANGE);
        });
      }
      // A drop-down combo box is as high as its selection field; the height
      // asked for is its list's, which drops over the dialog when open.
      RECT rc{};
      GetClientRect(hwnd, &rc);
      cb->setGeometry(0, 0, rc.right, std::min<int>(rc.bottom, cb->sizeHint().height()));
      if (kind != CBS_SIMPLE) {
        // Asked for 120 where the closed box needs 24, the control keeps 120 as dropHeight and the
        // window shrinks to 24. WM_WINDOWPOSCHANGING sees the closed height in this call and
        // leaves dropHeight alone.
        nc->dropHeight = rc.bottom;
        SetWindowPos(hwnd, nullptr, 0, 0, rc.right, cb->sizeHint().height(),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
      }
      return 0;
    }
    case WM_NCCALCSIZE:
      return ClientWithoutScrollBars(hwnd, lp);
    case WM_WINDOWPOSCHANGING: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
      if (c && w && pos && !(pos->flags & SWP_NOSIZE) && (c->style & 3) != CBS_SIMPLE) {
        // For any kind but a simple one, a new height is the open list's. With a closed height of
        // 24, a cy of 150 is stored as dropHeight and set back to 24. A cy of 24 says nothing
        // about the list, so the old dropHeight stays.
        const int closed = w->sizeHint().height();
        if (pos->cy != closed) c->dropHeight = pos->cy;
        pos->cy = closed;
      }
      return DefWindowProc(hwnd, msg, wp, lp);
    }
    case WM_SIZE:
      if (w) w->setGeometry(0, 0, LOWORD(lp), std::min<int>(HIWORD(lp), w->sizeHint().height()));
      return DefWindowProc(hwnd, msg, wp, lp);
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      if (!w) return CB_ERR;
      bool strings = HasStrings(c->style, true);
      QString s = strings ? ToQ(reinterpret_cast<const char*>(lp)) : QString();
      int at;
      if (msg == CB_ADDSTRING) {
        // Unsorted boxes append, sorted ones with strings compare texts, and sorted ones without
        // strings ask the owner. CB_INSERTSTRING skips all this and takes the index given.
        if (!(c->style & CBS_SORT)) at = count;
        else if (strings) at = SortedPos(items(), s);
        else at = OwnerSortedPos(hwnd, count, DWORD(lp), [&](int i) {
          return DWORD(w->itemData(i, kDataRole).toULongLong());
        });
      } else at = int(SHORT(wp)) < 0 ? count : int(wp);
      if (at > count) return CB_ERR;
      c->quiet = true;
      // Inserting can change Qt's current item, for instance when the first item enters an empty
      // box, so the index is saved and put back.
      int keep = w->currentIndex();
      // setCurrentIndex rewrites the edit field, so what the user has typed is saved here and
      // restored afterwards.
      QString editText = w->isEditable() ? w->currentText() : QString();
      w->insertItem(at, s);
      if (!strings) w->setItemData(at, QVariant::fromValue<qulonglong>(DWORD(lp)), kDataRole);
      // Windows leaves the selection alone when an item is added.
      w->setCurrentIndex(keep >= at && keep >= 0 ? keep + 1 : keep);
      if (w->isEditable()) w->setEditText(editText);
      c->quiet = false;
      if (int h = Measure(hwnd, c, at, strings ? 0 : DWORD(lp), true); h > 0) w->setItemData(at, h, kHeightRole);
      return at;
    }
    case CB_DELETESTRING:
      if (!valid(wp)) return CB_ERR;
      w->removeItem(int(wp));
      return w->count();
    case CB_RESETCONTENT:
      if (w) {
        w->clear();
        if (w->isEditable()) w->setEditText(QString());
      }
      return CB_OKAY;
    case CB_GETCOUNT:
      return w ? count : CB_ERR;
    case CB_GETCURSEL:
      return w && w->currentIndex() >= 0 ? w->currentIndex() : CB_ERR;
    case CB_SETCURSEL: {
      if (!w) return CB_ERR;
      int i = int(SHORT(wp));
      c->quiet = true;
      // An index outside the list clears the choice. Passing -1 does this on purpose, and still
      // returns CB_ERR, as in Windows.
      w->setCurrentIndex(i >= 0 && i < count ? i : -1);
      if (i < 0 && w->isEditable()) w->setEditText(QString());
      c->quiet = false;
      Refresh(hwnd);
      Refresh(hwnd);
      return i >= 0 && i < count ? i : CB_ERR;
    }
    case CB_GETLBTEXT:
      if (!valid(wp)) return CB_ERR;
      if (!HasStrings(c->style, true)) {
        if (lp) *reinterpret_cast<DWORD*>(lp) = DWORD(w->itemData(int(wp), kDataRole).toULongLong());
        return sizeof(DWORD);
      }
      return CopyOut(w->itemText(int(wp)), lp);
    case CB_GETLBTEXTLEN:
      if (!valid(wp)) return CB_ERR;
      return LRESULT(FromQ(w->itemText(int(wp))).size());
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
    case CB_SELECTSTRING: {
      if (!w || !lp) return CB_ERR;
      int i = FindString(items(), int(SHORT(wp)), ToQ(reinterpret_cast<const char*>(lp)), msg == CB_FINDSTRINGEXACT);
      // The choice goes through CB_SETCURSEL, so the owner gets no CBN_SELCHANGE for it.
      if (i >= 0 && msg == CB_SELECTSTRING) SendMessage(hwnd, CB_SETCURSEL, WPARAM(i), 0);
      return i >= 0 ? i : CB_ERR;
    }
    case CB_GETITEMDATA:
      if (!valid(wp)) return CB_ERR;
      return LRESULT(DWORD(w->itemData(int(wp), kDataRole).toULongLong()));
    case CB_SETITEMDATA:
      if (!valid(wp)) return CB_ERR;
      w->setItemData(int(wp), QVariant::fromValue<qulonglong>(DWORD(lp)), kDataRole);
      return CB_OKAY;
    case CB_LIMITTEXT:
      if (w && w->lineEdit()) w->lineEdit()->setMaxLength(wp ? int(wp) : 30000);
      return TRUE;
    case CB_GETEDITSEL: {
      int s = 0, e = 0;
      if (w && w->lineEdit()) {
        // selectionStart is -1 when nothing is selected. The caret then serves as both ends, since
        // the selected text has length 0.
        s = w->lineEdit()->selectionStart() >= 0 ? w->lineEdit()->selectionStart() : w->lineEdit()->cursorPosition();
        e = s + int(w->lineEdit()->selectedText().size());
      }
      if (wp) *reinterpret_cast<DWORD*>(wp) = DWORD(s);
      if (lp) *reinterpret_cast<DWORD*>(lp) = DWORD(e);
      return MAKELRESULT(s, e);
    }
    case CB_SETEDITSEL:
      if (!w || !w->lineEdit()) return CB_ERR;
      w->lineEdit()->setSelection(SHORT(LOWORD(lp)), SHORT(HIWORD(lp)) - SHORT(LOWORD(lp)));
      return TRUE;
    case CB_SHOWDROPDOWN: {
      if (c) SendMessage(hwnd, CB_GETDROPPEDSTATE, 0, 0);  // brings the state up to date
      // Asking for the state the list already has does nothing, so the owner gets no repeated
      // CBN_DROPDOWN or CBN_CLOSEUP.
      if (!c || bool(wp) == c->pushed) return TRUE;
      c->pushed = wp != 0;
      // The owner is told before the popup opens, so items it adds in answer to CBN_DROPDOWN are
      // in the list when it appears.
      Notify(hwnd, wp ? CBN_DROPDOWN : CBN_CLOSEUP);
      // Offscreen there is no one to look at a list; keep the state only.
      static const bool shown = QGuiApplication::platformName() != "offscreen";
      if (shown && w && (c->style & 3) != CBS_SIMPLE) {
        if (wp) w->showPopup();
        else w->hidePopup();
      }
      return TRUE;
    }
    case WM_SYSKEYDOWN:
      // Alt+Down and Alt+Up open and close the list, as F4 does.
      if (c && (wp == VK_DOWN || wp == VK_UP)) {
        SendMessage(hwnd, CB_SHOWDROPDOWN, !c->pushed, 0);
        return 0;
      }
      break;
    case CB_GETDROPPEDSTATE: {
      // On a display the list closes by itself (a choice, a click outside).
      static const bool shown = QGuiApplication::platformName() != "offscreen";
      if (shown && c && w && c->pushed && !(w->view() && w->view()->isVisible())) c->pushed = false;
      return c && c->pushed;
    }
    case CB_SETITEMHEIGHT:
      if (c) c->itemHeight = int(LOWORD(lp));
      return 0;
    case CB_GETITEMHEIGHT:
      return c && c->itemHeight > 0 ? c->itemHeight : (w ? w->fontMetrics().height() : CB_ERR);
    case CB_SETEXTENDEDUI:
    case CB_GETEXTENDEDUI:
      return CB_OKAY;
    case CB_GETDROPPEDCONTROLRECT:
      if (lp) {
        auto* r = reinterpret_cast<RECT*>(lp);
        GetWindowRect(hwnd, r);
        // The window's rectangle covers only the closed box. With a top of 100 and a dropHeight of
        // 120, the bottom becomes 220.
        if (c && c->dropHeight > r->bottom - r->top) r->bottom = r->top + c->dropHeight;
      }
      return CB_OKAY;
    case WM_SETTEXT:
      DefWindowProc(hwnd, msg, wp, lp);
      if (w && w->isEditable()) {
        c->quiet = true;
        w->setEditText(ToQ(reinterpret_cast<const char*>(lp)));
        c->quiet = false;
        return TRUE;
      }
      if (w && lp) {
        // A box without an edit field can only show one of its items, so the text must match a
        // whole item, ignoring case. If none matches, the choice stays as it was and the result is
        // CB_ERR.
        int i = FindString(items(), -1, ToQ(reinterpret_cast<const char*>(lp)), true);
        if (i < 0) return CB_ERR;
        w->setCurrentIndex(i);
      }
      return TRUE;
    case WM_GETTEXT: {
      if (!w) break;
      std::string t = FromQ(w->currentText());
      if (!lp || wp == 0) return 0;
      // wp includes the zero, so at most wp - 1 bytes are copied, and the result counts only
      // those.
      size_t n = std::min<size_t>(t.size(), size_t(wp) - 1);
      std::memcpy(reinterpret_cast<char*>(lp), t.data(), n);
      reinterpret_cast<char*>(lp)[n] = 0;
      return LRESULT(n);
    }
    case WM_GETTEXTLENGTH:
      if (!w) break;
      return LRESULT(FromQ(w->currentText()).size());
    case WM_CHAR: {
      // Typing goes into the edit of a simple or drop-down combo.
      if (!w || !w->lineEdit()) return 0;
      unsigned ch = unsigned(wp & 0xFF);
      QLineEdit* e = w->lineEdit();
      // backspace() and insert() both act on the selection first if there is one, so no separate
      // deletion is needed.
      if (ch == '\b') e->backspace();
      else if (ch >= 0x20) {
        char b = char(ch);
        e->insert(gdi::DecodeAnsi(&b, 1));
      } else {
        return 0;
      }
      // The edit's own signal (textEdited) tells the owner, once.
      Refresh(hwnd);
      return 0;
    }
    case WM_KEYDOWN: {
      // F4 is handled before the test for an empty list, so it opens a box with no items too.
      if (c && wp == VK_F4) {
        SendMessage(hwnd, CB_SHOWDROPDOWN, !c->pushed, 0);
        return 0;
      }
      if (!w || count == 0) return 0;
      int cur = w->currentIndex();
      // With nothing chosen cur is -1: Down goes to 0, while Up gives -2, the mark of an unhandled
      // key, and does nothing.
      int to = wp == VK_UP ? cur - 1 : wp == VK_DOWN ? cur + 1 : wp == VK_HOME ? 0 : wp == VK_END ? count - 1 : -2;
      if (to == -2) return 0;
      to = std::clamp(to, 0, count - 1);
      // At either end of the list the choice does not move and no notification is sent. Otherwise
      // the new index is set first, so an owner that asks for it during CBN_SELCHANGE gets the new
      // one.
      if (to != cur) {
        SendMessage(hwnd, CB_SETCURSEL, WPARAM(to), 0);
        Notify(hwnd, CBN_SELCHANGE);
      }
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The owner hears of it (a typed name is taken when the box is left).
      if (c) Notify(hwnd, msg == WM_SETFOCUS ? CBN_SETFOCUS : CBN_KILLFOCUS);
      // Breaking instead of returning lets Common see the focus change as well.
      break;
    case WM_PAINT:
      if (c && w && (c->style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE))) {
        // The owner draws the chosen item in the selection field.
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT rc{};
        GetClientRect(hwnd, &rc);
        int h = c->itemHeight > 0 ? c->itemHeight : w->sizeHint().height();
        int cur = w->currentIndex();
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_COMBOBOX;
        dis.CtlID = UINT(GetWindowWord(hwnd, GWW_ID));
        // The owner is asked to draw even when nothing is chosen, with an item of -1 and data of
        // 0, and must be ready for that.
        dis.itemID = cur >= 0 ? UINT(cur) : UINT(-1);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = (GetFocus() == hwnd ? ODS_FOCUS | ODS_SELECTED : 0) | (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
        dis.hwndItem = hwnd;
        dis.hDC = dc;
        dis.rcItem = {0, 0, rc.right, std::min<LONG>(rc.bottom, h)};
        dis.itemData = cur >= 0 ? DWORD(w->itemData(cur, kDataRole).toULongLong()) : 0;
        // The owner draws in the control's font, as in the open list.
        HGDIOBJ oldFont = c->font ? SelectObject(dc, c->font) : nullptr;
        if (HWND parent = GetParent(hwnd)) SendMessage(parent, WM_DRAWITEM, dis.CtlID, (LPARAM)&dis);
        // The font is put back before EndPaint, while the DC may still be used.
        if (oldFont) SelectObject(dc, oldFont);
        EndPaint(hwnd, &ps);
        return 0;
      }
      break;
    default:
      break;
  }
  if (Common(hwnd, msg, wp, lp, &r)) return r;
  return DefWindowProc(hwnd, msg, wp, lp);
}

}  // namespace pelquin::ctl

BOOL PelquinSaveDropDownImage(HWND combo, const char* path) {
  using namespace pelquin::ctl;
  Control* c = Find(combo);
  auto* w = c ? qobject_cast<QComboBox*>(c->widget.data()) : nullptr;
  if (!w || !path) return FALSE;
  QImage img;
  if (w->view() && w->view()->isVisible()) {
    // The view's window is the whole popup, so its frame is in the image too.
    img = w->view()->window()->grab().toImage();
  } else {
    // Closed (or nowhere to show it): the items as the open list shows them.
    RECT rc{};
    GetClientRect(combo, &rc);
    const int width = std::max<int>(1, rc.right);
    std::vector<std::pair<QImage, int>> rows;
    int height = 0;
    for (int i = 0; i < w->count(); ++i) {
      const int h = ComboItemHeight(c, w, i);
      if (c->style & kComboOwner) {
        const UINT state = i == w->currentIndex() ? ODS_SELECTED | ODS_FOCUS : 0;
        // The height is kept beside the image, because the owner's drawing may come back null and
        // the row still needs its space.
        rows.emplace_back(DrawComboItem(combo, i, QSize(width, h), state), h);
      } else {
        // Rows that are not owner-drawn are painted here in fixed colours: white on dark blue for
        // the chosen item, black on white for the rest.
        QImage row(width, h, QImage::Format_RGB32);
        row.fill(i == w->currentIndex() ? QColor(0, 0, 128) : QColor(Qt::white));
        QPainter p(&row);
        p.setPen(i == w->currentIndex() ? Qt::white : Qt::black);
        p.drawText(row.rect().adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, w->itemText(i));
        rows.emplace_back(row, h);
      }
      height += h;
    }
    // An empty list still gives an image one pixel high, since a QImage of height 0 is null and
    // could not be saved.
    img = QImage(width, std::max(1, height), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    int y = 0;
    for (const auto& [row, h] : rows) {
      if (!row.isNull()) p.drawImage(0, y, row);
      // The position moves on for a null row as well, leaving a white gap. Heights of 16, 16 and
      // 20 put the rows at 0, 16 and 32 in an image 52 high.
      y += h;
    }
  }
  // The format is PNG whatever the file's extension says, and a failed write gives FALSE.
  return !img.isNull() && img.save(QString::fromLocal8Bit(path), "PNG");
}

void PelquinRegisterControlClasses() {
  using namespace pelquin::ctl;
  static bool done = false;
  // Later calls return at once, so callers may call this whenever they need the classes.
  if (done) return;
  done = true;
  struct {
    const char* name;
    WNDPROC proc;
    int background;
  } classes[] = {
      {"BUTTON", ButtonProc, COLOR_BTNFACE},       {"EDIT", EditProc, COLOR_WINDOW},
      {"STATIC", StaticProc, COLOR_BTNFACE},       {"LISTBOX", ListBoxProc, COLOR_WINDOW},
      {"COMBOBOX", ComboBoxProc, COLOR_WINDOW},    {"SCROLLBAR", ScrollBarProc, COLOR_BTNFACE},
  };
  for (auto& k : classes) {
    WNDCLASS wc{};
    // CS_DBLCLKS is needed for the windows to receive double-click messages at all; CS_GLOBALCLASS
    // makes the classes available to every module of the process.
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_PARENTDC;
    wc.lpfnWndProc = k.proc;
    wc.cbWndExtra = 8;
    wc.hCursor = LoadCursor(nullptr, strcmp(k.name, "EDIT") == 0 ? IDC_IBEAM : IDC_ARROW);
    // Windows takes a system colour plus one in place of a brush. The + 1 keeps colour number 0
    // from reading as no brush.
    wc.hbrBackground = (HBRUSH)(uintptr_t)(k.background + 1);
    wc.lpszClassName = k.name;
    RegisterClass(&wc);
  }
}
