// "HComb" (a combo box) and "HList" (a plain list), and the library's
// set-up.  Their items keep a 32-bit data value each.
#include "widgets.h"
#include "widgets_internal.h"

#include "win/hosted.h"

#include <QComboBox>
#include <QListWidget>

#include <cstdio>
#include <cstring>

namespace widgets {

namespace {

// qobject_cast gives null when the window hosts another kind of widget or none, so the item
// functions below test the result before they use it.
QComboBox* Combo(HWND hwnd) { return qobject_cast<QComboBox*>(pelquin::HostedWidget(hwnd)); }
QListWidget* List(HWND hwnd) { return qobject_cast<QListWidget*>(pelquin::HostedWidget(hwnd)); }

// SendMessage returns only after the parent has handled the code, so the parent may already have
// changed the items by then.
void Notify(HWND hwnd, WORD code) {
  HWND parent = GetParent(hwnd);
  if (parent)
    SendMessage(parent, WM_COMMAND, (WPARAM)(WORD)GetWindowWord(hwnd, GWW_ID), MAKELPARAM(HandleValue(hwnd), code));
}

LRESULT CALLBACK ComboProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CREATE) {
    QWidget* parent = pelquin::HostParentWidget(hwnd);
    // Returning -1 from WM_CREATE makes CreateWindow fail, so no window is left without its
    // widget.
    if (!parent) return -1;
    auto* cb = new QComboBox(parent);
    cb->setMaxVisibleItems(10);
    // activated fires for the user's choices only; items added or cleared by the program send no
    // CBN_SELCHANGE.
    QObject::connect(cb, &QComboBox::activated, cb, [hwnd] { Notify(hwnd, CBN_SELCHANGE); });
    pelquin::HostWidget(hwnd, cb);
    return 0;
  }
  LRESULT r = 0;
  if (pelquin::HostedWidgetMessage(hwnd, msg, wp, lp, &r)) return r;
  QComboBox* cb = Combo(hwnd);
  switch (msg) {
    case HCM_RESETCONTENT:
      if (cb) cb->clear();
      return 0;
    case HCM_GETDROPSIZE: return cb ? cb->maxVisibleItems() : 0;
    case HCM_SETDROPSIZE:
      if (cb && int(wp) > 0) cb->setMaxVisibleItems(int(wp));
      return 0;
    default: return DefWindowProc(hwnd, msg, wp, lp);
  }
}

LRESULT CALLBACK ListProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CREATE) {
    QWidget* parent = pelquin::HostParentWidget(hwnd);
    if (!parent) return -1;
    auto* lw = new QListWidget(parent);
    // Unlike the combo's signal, this one also fires when HLSELECTITEM changes the selection, so
    // the parent hears of its own calls too.
    QObject::connect(lw, &QListWidget::itemSelectionChanged, lw, [hwnd] { Notify(hwnd, LBN_SELCHANGE); });
    QObject::connect(lw, &QListWidget::itemDoubleClicked, lw, [hwnd] { Notify(hwnd, LBN_DBLCLK); });
    pelquin::HostWidget(hwnd, lw);
    return 0;
  }
  LRESULT r = 0;
  if (pelquin::HostedWidgetMessage(hwnd, msg, wp, lp, &r)) return r;
  return DefWindowProc(hwnd, msg, wp, lp);
}

BOOL Register(LPCSTR name, WNDPROC proc) {
  WNDCLASS have{};
  // A class that is already known counts as success, which lets WIDGETSINIT run more than once.
  if (GetClassInfo(nullptr, name, &have)) return TRUE;
  WNDCLASS wc{};
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name;
  return RegisterClass(&wc) != 0;
}

}  // namespace

WNDPROC ComboWindowProc() { return ComboProc; }
WNDPROC ListWindowProc() { return ListProc; }

}  // namespace widgets

BOOL WIDGETSINIT() {
  // The chain stops at the first class that fails; those registered before it stay registered.
  return widgets::Register(WIDGETS_GRIDCLASS, widgets::GridWindowProc()) &&
         widgets::Register(WIDGETS_COMBOCLASS, widgets::ComboWindowProc()) &&
         widgets::Register(WIDGETS_LISTCLASS, widgets::ListWindowProc());
}

// Returns the new item's index, or -1 when the window is no combo. The data goes in as uint, the
// type the grid's editor searches by.
int HCADDITEMEX(HWND combo, LPCSTR text, DWORD data) {
  QComboBox* cb = widgets::Combo(combo);
  if (!cb) return -1;
  cb->addItem(QString::fromLatin1(text ? text : ""), QVariant::fromValue<uint>(data));
  return cb->count() - 1;
}

int HCGETCOUNT(HWND combo) {
  QComboBox* cb = widgets::Combo(combo);
  return cb ? cb->count() : 0;
}

DWORD HCGETITEMDATA(HWND combo, int index) {
  QComboBox* cb = widgets::Combo(combo);
  // A bad index gives 0, which can't be told from an item whose data is 0.
  return cb && index >= 0 && index < cb->count() ? cb->itemData(index).toUInt() : 0;
}

// Copies at most size - 1 characters and returns the number copied: "Monday" into a buffer of 4
// gives "Mon" and 3. The buffer is emptied first, so a bad index leaves an empty string.
int HCGETITEMTEXT(HWND combo, int index, LPSTR out, int size) {
  QComboBox* cb = widgets::Combo(combo);
  if (!out || size <= 0) return 0;
  out[0] = 0;
  if (!cb || index < 0 || index >= cb->count()) return 0;
  QByteArray t = cb->itemText(index).toLatin1();
  std::snprintf(out, size_t(size), "%s", t.constData());
  return int(std::strlen(out));
}

int HLADDITEM(HWND list, LPCSTR text) { return HLADDITEMEX(list, text, 0); }

int HLADDITEMEX(HWND list, LPCSTR text, DWORD data) {
  QListWidget* lw = widgets::List(list);
  if (!lw) return -1;
  // Constructing the item with the list as its parent appends it and hands over its ownership.
  auto* item = new QListWidgetItem(QString::fromLatin1(text ? text : ""), lw);
  item->setData(Qt::UserRole, QVariant::fromValue<uint>(data));
  return lw->count() - 1;
}

int HLEMPTYLIST(HWND list) {
  QListWidget* lw = widgets::List(list);
  if (!lw) return 0;
  lw->clear();
  return 1;
}

// The caller picks the fallback, so it can choose a value that no item carries.
DWORD HLGETDATA(HWND list, int index, DWORD fallback) {
  QListWidget* lw = widgets::List(list);
  if (!lw || index < 0 || index >= lw->count()) return fallback;
  return lw->item(index)->data(Qt::UserRole).toUInt();
}

int HLSELECTITEM(HWND list, int index) {
  QListWidget* lw = widgets::List(list);
  if (!lw || index < 0 || index >= lw->count()) return 0;
  lw->setCurrentRow(index);
  return 1;
}

BOOL HLISSELECTED(HWND list) {
  QListWidget* lw = widgets::List(list);
  return lw && lw->currentRow() >= 0;
}
