// "HGrid": a QTableView over a model that holds no data.  Each row the view
// shows is pulled through the owner's data callback into a small cache of
// rows; rows have one fixed height, so a grid of many rows costs no layout.
// Columns come from the grid's definition resource.
#include "widgets.h"
#include "widgets_internal.h"

#include "win/hosted.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimeEdit>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <unordered_map>
#include <vector>

namespace widgets {

namespace {

// When the cache holds this many rows, Grid::Fetch empties it completely before adding the next
// one.
constexpr size_t kCacheRows = 4096;

// Sends the control id in wParam, and the low word of the window's handle value with the code
// above it in lParam. The call is synchronous: the parent may send messages back to the grid
// before it returns, so state the parent is expected to read must be set beforehand.
void Notify(HWND hwnd, WORD code) {
  if (!IsWindow(hwnd)) return;
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  SendMessage(parent, WM_COMMAND, (WPARAM)(WORD)GetWindowWord(hwnd, GWW_ID), MAKELPARAM(HandleValue(hwnd), code));
}

// A bitmap of the program's resources as a Qt picture, kept once loaded.
QPixmap ResourcePixmap(HINSTANCE instance, const std::string& name) {
  static auto* cache = new std::map<std::pair<UINT, std::string>, QPixmap>;
  // The key includes the module, since two modules may hold different bitmaps of the same name.
  auto key = std::make_pair(HandleValue(instance), name);
  auto it = cache->find(key);
  if (it != cache->end()) return it->second;
  // The resource is a DIB: with a file header in front Qt reads it as a BMP.
  QPixmap pm;
  if (HRSRC res = FindResource(instance, name.c_str(), RT_BITMAP)) {
    const auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(instance, res)));
    DWORD n = SizeofResource(instance, res);
    // The fields read below lie within the first 36 bytes, so 40 bytes are enough for them; the
    // upper bound keeps the int cast further down in range.
    if (p && n >= 40 && n < (1u << 24)) {
      uint32_t headerSize = le::Get32(p, 0);
      uint16_t bits = le::Get16(p, 14);
      uint32_t colors = le::Get32(p, 32);
      // A colour count of 0 means a full palette for bitmaps of up to 8 bits: 4 bits give 16
      // entries.
      if (bits <= 8 && colors == 0) colors = 1u << bits;
      // The pixels start after the 14-byte file header, the info header and the palette of four
      // bytes a colour. A 40-byte header with 16 colours gives 14 + 40 + 64 = 118.
      uint32_t offset = 14 + headerSize + colors * 4;
      QByteArray file(14, 0);
      file[0] = 'B';
      file[1] = 'M';
      uint8_t* h = reinterpret_cast<uint8_t*>(file.data());
      le::Put32(h, 2, uint32_t(14 + n));
      le::Put32(h, 10, offset);
      file.append(reinterpret_cast<const char*>(p), int(n));
      pm.loadFromData(file, "BMP");
    }
  }
  (*cache)[key] = pm;
  // A bitmap that was not found or could not be read is stored as a null picture, so it is not
  // looked up again.
  return pm;
}

// "\x01,NAME,INSTANCE" parts, one after another: the bitmaps they name.
std::vector<QPixmap> IconParts(const std::string& text) {
  // Walks from one \x01 to the next. For "\x01,OK,5\x01,NO,5" the parts are ",OK,5" and ",NO,5",
  // giving the bitmaps OK and NO of instance 5. A malformed part or a missing bitmap is skipped
  // and the walk goes on.
  std::vector<QPixmap> out;
  size_t i = 0;
  while (i < text.size() && text[i] == '\x01') {
    size_t end = text.find('\x01', i + 1);
    std::string part = text.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
    i = end == std::string::npos ? text.size() : end;
    // ",NAME,INSTANCE"
    if (part.empty() || part[0] != ',') continue;
    size_t comma = part.find(',', 1);
    if (comma == std::string::npos) continue;
    std::string name = part.substr(1, comma - 1);
    // The instance is written as a decimal handle value, which is turned back into a handle below.
    unsigned long inst = std::strtoul(part.c_str() + comma + 1, nullptr, 10);
    QPixmap pm = ResourcePixmap(HandleFromValue<HINSTANCE>(UINT(inst)), name);
    if (!pm.isNull()) out.push_back(pm);
  }
  return out;
}

// The three bytes are hour, minute and second. Values out of range give an empty text. With "ap"
// in the picture, 0:05:09 becomes "12:05:09 am" and 13:05:09 becomes "01:05:09 pm"; otherwise the
// 24-hour form is used.
QString FormatTime(const uint8_t* b, const std::string& picture) {
  int h = b[0], m = b[1], s = b[2];
  if (h > 23 || m > 59 || s > 59) return QString();
  char out[32];
  if (picture.find("ap") != std::string::npos) {
    int h12 = h % 12 == 0 ? 12 : h % 12;
    std::snprintf(out, sizeof out, "%02d:%02d:%02d %s", h12, m, s, h < 12 ? "am" : "pm");
  } else {
    std::snprintf(out, sizeof out, "%02d:%02d:%02d", h, m, s);
  }
  return QString::fromLatin1(out);
}

// The bytes are day, month and the year with its low byte first: 9, 3, 0xE8, 0x07 is 9 March 2024.
// It shows as "03/09/2024" when the picture has "yyyy" and as "03/09/24" when not.
QString FormatDate(const uint8_t* b, const std::string& picture) {
  int day = b[0], month = b[1], year = b[2] | (b[3] << 8);
  if (day < 1 || day > 31 || month < 1 || month > 12) return QString();
  char out[32];
  if (picture.find("yyyy") != std::string::npos)
    std::snprintf(out, sizeof out, "%02d/%02d/%04d", month, day, year);
  else
    std::snprintf(out, sizeof out, "%02d/%02d/%02d", month, day, year % 100);
  return QString::fromLatin1(out);
}

}  // namespace

// ---- The grid's state ---------------------------------------------------------------
class GridModel;

// One Grid exists per window: Create makes it and enters it in Grids(), Destroy removes and
// deletes it. The model and the delegate keep a plain pointer to it.
struct Grid {
  HWND hwnd = nullptr;
  QTableView* view = nullptr;
  GridModel* model = nullptr;
  std::vector<GridColumn> columns;
  // Bytes in one row of the layout, up to the end of the last column. Buffers passed with the row
  // messages must hold this many.
  size_t rowSize = 0;
  HGDATAPROC callback = nullptr;
  long rowCount = 0;
  struct Row {
    // False when the owner gave no data for the row; its cells are then blank and can't be edited.
    bool ok = false;
    std::vector<uint8_t> bytes;
  };
  // Rows as last read or set. A reference into it lasts until the entry is erased or the cache is
  // cleared, so don't keep one across calls that may do either.
  std::unordered_map<long, Row> cache;
  std::string mapTail = "20";  // the map's 21st number, kept as given
  int rowHeight = 20, rowButtonWidth = 50, rowButtonHeight = 25;
  // The scroll positions and maxima last reported to the parent; ScrollChanged compares the bars
  // with them.
  int lastH = 0, lastV = 0, lastHMax = 0, lastVMax = 0;
  // 0 after an accepted edit, MAKELONG(0, 2) = 0x20000 after a refused one.
  DWORD editStatus = 0;
  // The selection as the parent sees it. It is kept apart from the view's own because a header
  // click sets a column with no row.
  LONG selStartCol = 0, selStartRow = HG_NOROW, selEndCol = 0, selEndRow = HG_NOROW;
  bool quiet = false;  // changes made by the grid itself, not the user
  // These windows only hold the items; the editor seen in a cell is a separate QComboBox that
  // GridDelegate fills from them.
  std::map<int, HWND> editors;  // field -> combo editor window

  Row& Fetch(long row);
  void Forget() { cache.clear(); }
};

// The map is allocated once and not freed, so it stays usable while static objects are being
// destroyed at exit.
std::map<HWND, Grid*>& Grids() {
  static auto* m = new std::map<HWND, Grid*>;
  return *m;
}

// Null for a window that is no grid, is not created yet or is already destroyed. The signal
// handlers look the grid up again on each event for this reason.
Grid* FindGrid(HWND hwnd) {
  auto it = Grids().find(hwnd);
  return it == Grids().end() ? nullptr : it->second;
}

class GridModel : public QAbstractTableModel {
 public:
  explicit GridModel(Grid* g) : g_(g) {}
  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    // A valid parent means a cell, and cells of a table have no children; Qt expects 0 for them.
    return parent.isValid() ? 0 : int(std::min<long>(g_->rowCount, 0x7FFFFFFF));
  }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : int(g_->columns.size());
  }
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (role != Qt::DisplayRole) return QVariant();
    // The row buttons carry no text; only the column header shows names.
    if (o == Qt::Vertical) return QString();
    if (section < 0 || size_t(section) >= g_->columns.size()) return QVariant();
    return QString::fromLatin1(g_->columns[size_t(section)].name.c_str());
  }
  void Reset() {
    beginResetModel();
    endResetModel();
  }
  void SetRows(long n) {
    beginResetModel();
    // The count changes between the begin and end calls, as Qt requires: views drop their old
    // indexes before the new count applies.
    g_->rowCount = n;
    endResetModel();
  }
  void AllChanged() {
    // Without rows or columns there is no valid corner index to report.
    if (g_->rowCount > 0 && !g_->columns.empty())
      emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
  }
  // Makes the view redraw a row from the cache. Rows out of range are ignored, so callers needn't
  // check them.
  void RowChanged(int row) {
    if (row >= 0 && row < rowCount() && !g_->columns.empty())
      emit dataChanged(index(row, 0), index(row, columnCount() - 1));
  }

 private:
  Grid* g_;
};

// Returns the cached row or asks the owner for it. A refusal is cached as well, so the owner is
// not asked again for that row until the entry is dropped.
Grid::Row& Grid::Fetch(long row) {
  auto it = cache.find(row);
  if (it != cache.end()) return it->second;
  if (cache.size() >= kCacheRows) cache.clear();
  Row r;
  // The buffer is zeroed and has at least one byte, so the callback gets a usable address even
  // when the grid has no columns.
  r.bytes.assign(std::max<size_t>(rowSize, 1), 0);
  if (callback && row >= 0 && row < rowCount)
    r.ok = callback(hwnd, HGREQ_GETROW, DWORD(row), (LPARAM)r.bytes.data()) != 0;
  // If the callback itself put this row into the cache, for instance by HGM_SETROWDATA, emplace
  // keeps that entry and drops the one built here.
  return cache.emplace(row, std::move(r)).first->second;
}

// The combo editor's text for an item's data.
static QString ComboText(HWND combo, DWORD data) {
  int n = HCGETCOUNT(combo);
  for (int i = 0; i < n; ++i)
    if (HCGETITEMDATA(combo, i) == data) {
      char text[256];
      HCGETITEMTEXT(combo, i, text, sizeof text);
      return QString::fromLatin1(text);
    }
  return QString::number(data);
}

// The type letter decides first, then the combo kind, and what remains is text. Text that starts
// with \x01 names icons and is given only as a decoration. Roles other than display, edit and
// decoration get nothing, which leaves Qt's defaults for font, colour and alignment.
QVariant GridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || size_t(index.column()) >= g_->columns.size()) return QVariant();
  if (role != Qt::DisplayRole && role != Qt::DecorationRole && role != Qt::EditRole) return QVariant();
  Grid::Row& row = g_->Fetch(index.row());
  if (!row.ok) return QVariant();
  const GridColumn& c = g_->columns[size_t(index.column())];
  // A column that would reach past the row's bytes is left blank rather than read.
  if (c.offset + c.size > row.bytes.size()) return QVariant();
  const uint8_t* b = row.bytes.data() + c.offset;
  switch (c.type) {
    case 'n':
      if (role == Qt::DecorationRole) return QVariant();
      return QString::number(le::GetI32(b, 0));
    case 't':
      if (role == Qt::DecorationRole) return QVariant();
      // The remainders turn any bytes into a valid time, so the editor opens even where the
      // display is blank: hour 25 opens as 1.
      if (role == Qt::EditRole) return QTime(b[0] % 24, b[1] % 60, b[2] % 60);
      return FormatTime(b, c.picture);
    case 'd':
      if (role == Qt::DecorationRole) return QVariant();
      if (role == Qt::EditRole) {
        QDate d(b[2] | (b[3] << 8), b[1], b[0]);
        // An impossible date opens the editor on today, since QDateEdit needs a valid date.
        return d.isValid() ? d : QDate::currentDate();
      }
      return FormatDate(b, c.picture);
    default:
      break;
  }
  if (c.editKind == 9) {
    if (role == Qt::DecorationRole) return QVariant();
    auto it = g_->editors.find(index.column());
    // The editor gets the stored code and not its text; setEditorData looks for the item with that
    // code.
    if (role == Qt::EditRole) return int(b[0]);
    return it == g_->editors.end() ? QString::number(b[0]) : ComboText(it->second, b[0]);
  }
  std::string text = le::GetText(b, 0, c.size);
  if (!text.empty() && text[0] == '\x01') {
    if (role != Qt::DecorationRole) return QVariant();
    std::vector<QPixmap> parts = IconParts(text);
    if (parts.empty()) return QVariant();
    int w = 0, h = 0;
    for (const QPixmap& p : parts) {
      // Each icon is followed by one transparent pixel, so two icons of 16 pixels make a picture
      // 34 wide. The height is that of the tallest.
      w += p.width() + 1;
      h = std::max(h, p.height());
    }
    QPixmap joined(w, h);
    joined.fill(Qt::transparent);
    QPainter painter(&joined);
    int x = 0;
    for (const QPixmap& p : parts) {
      painter.drawPixmap(x, 0, p);
      x += p.width() + 1;
    }
    return joined;
  }
  if (role == Qt::DecorationRole) return QVariant();
  return QString::fromLatin1(text.c_str());
}

// Kinds 1 and 9 can be edited in any row, and kind 3 where the owner agrees. Qt asks for flags
// often, so the owner's answer to that request should be quick.
Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (!index.isValid() || size_t(index.column()) >= g_->columns.size()) return f;
  const GridColumn& c = g_->columns[size_t(index.column())];
  bool editable = c.editKind == 1 || c.editKind == 9;
  if (c.editKind == 3 && g_->callback)  // the owner decides
    editable = g_->callback(g_->hwnd, HGREQ_CELLEDITABLE, MAKELONG(WORD(index.column()), 1), (LPARAM)index.row()) != 0;
  if (editable) f |= Qt::ItemIsEditable;
  return f;
}

// Writes one edited cell into a copy of its row and offers the whole row to the owner by request
// 4. The cached row keeps its old values until the owner accepts, and with no callback the edit is
// refused.
bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid() || size_t(index.column()) >= g_->columns.size()) return false;
  Grid::Row& cached = g_->Fetch(index.row());
  if (!cached.ok) return false;
  const GridColumn& c = g_->columns[size_t(index.column())];
  if (c.offset + c.size > cached.bytes.size()) return false;
  std::vector<uint8_t> row = cached.bytes;
  uint8_t* b = row.data() + c.offset;
  if (c.type == 't') {
    QTime t = value.toTime();
    b[0] = uint8_t(t.hour());
    b[1] = uint8_t(t.minute());
    b[2] = uint8_t(t.second());
    b[3] = 0;
  } else if (c.type == 'd') {
    QDate d = value.toDate();
    b[0] = uint8_t(d.day());
    b[1] = uint8_t(d.month());
    // The same order as FormatDate reads: day, month, then the year in two bytes, closed by a zero
    // byte.
    le::Put16(b, 2, uint16_t(d.year()));
    b[4] = 0;
  } else if (c.editKind == 9) {
    b[0] = uint8_t(value.toInt());
  } else {
    QByteArray text = value.toString().toLatin1();
    le::SetText(b, 0, c.size, text.constData());
  }
  long r = index.row();
  WORD done = g_->callback ? g_->callback(g_->hwnd, HGREQ_COMMITROW, DWORD(r), (LPARAM)row.data()) : 0;
  auto it = g_->cache.find(r);
  if (done) {
    // The owner may have replaced the row's values while committing.
    if (it != g_->cache.end() && it->second.bytes == cached.bytes) it->second.bytes = row;
    g_->editStatus = 0;
  } else {
    // The refused row is dropped, so the redraw below reads the owner's values again.
    if (it != g_->cache.end()) g_->cache.erase(it);
    g_->editStatus = MAKELONG(0, 2);
  }
  RowChanged(int(r));
  // Sent for accepted and refused edits alike. The status is set beforehand, so the parent can
  // tell them apart with HGM_GETEDITSTATUS while it handles the code.
  Notify(g_->hwnd, HGN_ROWEDITED);
  return done != 0;
}

// In-cell editors: text, time, date and the combo editor.
class GridDelegate : public QStyledItemDelegate {
 public:
  explicit GridDelegate(Grid* g, QObject* parent) : QStyledItemDelegate(parent), g_(g) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (size_t(index.column()) >= g_->columns.size()) return nullptr;
    const GridColumn& c = g_->columns[size_t(index.column())];
    if (c.type == 't') {
      auto* e = new QTimeEdit(parent);
      e->setDisplayFormat(c.picture.find("ap") != std::string::npos ? "hh:mm:ss ap" : "HH:mm:ss");
      return e;
    }
    if (c.type == 'd') {
      auto* e = new QDateEdit(parent);
      e->setDisplayFormat("MM/dd/yy");
      return e;
    }
    // Copies the items and the drop size of the column's hidden combo each time an editor opens,
    // so items added since the last edit are there.
    if (c.editKind == 9) {
      auto* cb = new QComboBox(parent);
      auto it = g_->editors.find(index.column());
      if (it != g_->editors.end()) {
        int n = HCGETCOUNT(it->second);
        for (int i = 0; i < n; ++i) {
          char text[256];
          HCGETITEMTEXT(it->second, i, text, sizeof text);
          cb->addItem(QString::fromLatin1(text), QVariant::fromValue<uint>(HCGETITEMDATA(it->second, i)));
        }
        int drop = int(SendMessage(it->second, HCM_GETDROPSIZE, 0, 0));
        if (drop > 0) cb->setMaxVisibleItems(drop);
      }
      return cb;
    }
    auto* e = qobject_cast<QLineEdit*>(QStyledItemDelegate::createEditor(parent, option, index));
    // Leaves one byte of the field free: a 12-byte column takes 11 characters. The cast is null
    // when Qt's default editor is no line edit.
    if (e && c.size > 1) e->setMaxLength(int(c.size - 1));
    return e;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    if (auto* cb = qobject_cast<QComboBox*>(editor)) {
      int code = index.data(Qt::EditRole).toInt();
      // The items were stored as uint, so the search value is made a uint too. A code without an
      // item gives -1, which leaves the combo with nothing chosen.
      int at = cb->findData(QVariant::fromValue<uint>(uint(code)));
      cb->setCurrentIndex(at);
      return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    if (auto* cb = qobject_cast<QComboBox*>(editor)) {
      // With nothing chosen no value is written, so opening and closing the editor on an unknown
      // code keeps that code in the row.
      if (cb->currentIndex() >= 0) model->setData(index, cb->currentData().toInt(), Qt::EditRole);
      return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
  }

 private:
  Grid* g_;
};

// ---- The definition -------------------------------------------------------------------
// "JH", four bytes, four words, a titled header, six zero bytes, the column
// count, then per column four words (a, b, c, length), two type letters, a
// word, a flag word, three zero bytes and the name and picture, each a word
// length and its text.
bool ParseGridDefinition(const uint8_t* p, size_t n, std::vector<GridColumn>* out, int* rowHeight,
                         int* rowButtonHeight) {
  out->clear();
  size_t at = 0;
  auto need = [&](size_t k) { return at + k <= n; };
  if (!need(14) || p[0] != 'J' || p[1] != 'H') return false;
  at = 6;
  *rowHeight = le::Get16(p, at + 2);
  *rowButtonHeight = le::Get16(p, at + 4);
  at += 8;
  if (!need(2)) return false;
  // The title itself is not kept; its length is needed only to step over it and the six bytes
  // after it.
  size_t titleLen = le::Get16(p, at);
  at += 2 + titleLen + 6;
  if (!need(2)) return false;
  size_t count = le::Get16(p, at);
  at += 2;
  if (count > 64) return false;
  size_t offset = 0;
  for (size_t i = 0; i < count; ++i) {
    GridColumn c;
    // 19 bytes are the fixed part of a column: 17 up to the name length, and the name length
    // itself.
    if (!need(19)) return false;
    c.editKind = le::Get16(p, at);
    c.b = le::Get16(p, at + 2);
    c.c = le::Get16(p, at + 4);
    c.length = le::Get16(p, at + 6);
    c.type = char(p[at + 8]);
    c.subtype = char(p[at + 9]);
    c.word = le::Get16(p, at + 10);
    c.flagWord = le::Get16(p, at + 12);
    at += 17;
    size_t nameLen = le::Get16(p, at);
    at += 2;
    // The two extra bytes are the picture length that follows the name.
    if (!need(nameLen + 2)) return false;
    c.name.assign(reinterpret_cast<const char*>(p + at), nameLen);
    at += nameLen;
    size_t picLen = le::Get16(p, at);
    at += 2;
    if (!need(picLen)) return false;
    c.picture.assign(reinterpret_cast<const char*>(p + at), picLen);
    at += picLen;
    // Columns are packed without gaps, and a length of 0 takes one byte. Lengths 4, 4 and 12 give
    // the offsets 0, 4 and 8 and a row of 20 bytes.
    c.size = c.length ? c.length : 1;
    c.offset = offset;
    offset += c.size;
    out->push_back(std::move(c));
  }
  return true;
}

// ---- The window procedure --------------------------------------------------------------
namespace {

QTableView* View(Grid* g) { return g ? g->view : nullptr; }

// Column 3 of row 5 packs to 0x00050003. A row of 65535 or more packs as 0xFFFF, the same as no
// row; callers that need it exactly pass an HGSELECTION.
DWORD PackSel(LONG col, LONG row) {
  WORD r = row == HG_NOROW || row >= 0xFFFF ? HG_NOROW16 : WORD(row);
  return MAKELONG(WORD(col), r);
}

// Copies the view's selection into the fields the parent reads. Only the lowest and highest
// selected rows are kept: with rows 3, 5 and 7 selected, start is 3 and end is 7, although 4 and 6
// are not selected.
void UpdateSelection(Grid* g) {
  QTableView* v = g->view;
  QModelIndex cur = v->currentIndex();
  QModelIndexList rows = v->selectionModel() ? v->selectionModel()->selectedRows() : QModelIndexList();
  if (rows.isEmpty()) {
    // No row is selected as a whole, but the current cell may be selected by itself; it then
    // counts as start and end.
    if (cur.isValid() && v->selectionModel()->isSelected(cur)) {
      g->selStartCol = g->selEndCol = cur.column();
      g->selStartRow = g->selEndRow = cur.row();
    } else {
      g->selStartRow = g->selEndRow = HG_NOROW;
      g->selStartCol = g->selEndCol = cur.isValid() ? cur.column() : 0;
    }
    return;
  }
  int lo = rows.front().row(), hi = lo;
  for (const QModelIndex& i : rows) {
    lo = std::min(lo, i.row());
    hi = std::max(hi, i.row());
  }
  g->selStartRow = lo;
  g->selEndRow = hi;
  g->selStartCol = g->selEndCol = cur.isValid() ? cur.column() : 0;
}

// Reports a new range before a new position. While the grid is quiet nothing is reported or
// recorded, so a later call still sees the difference from what the parent last heard.
void ScrollChanged(Grid* g, bool vertical) {
  if (g->quiet) return;
  QScrollBar* bar = vertical ? g->view->verticalScrollBar() : g->view->horizontalScrollBar();
  int& last = vertical ? g->lastV : g->lastH;
  int& lastMax = vertical ? g->lastVMax : g->lastHMax;
  if (bar->maximum() != lastMax) {
    lastMax = bar->maximum();
    Notify(g->hwnd, vertical ? HGN_VRANGECHANGE : HGN_HRANGECHANGE);
  }
  // A position the grid already has is not news.
  if (bar->value() != last) {
    // Recorded before the notification: a handler that leads back here with the same position
    // causes no second message.
    last = bar->value();
    Notify(g->hwnd, vertical ? HGN_VSCROLLCHANGE : HGN_HSCROLLCHANGE);
  }
}

void Scroll(Grid* g, bool vertical, UINT code, int pos) {
  QScrollBar* bar = vertical ? g->view->verticalScrollBar() : g->view->horizontalScrollBar();
  int v = bar->value();
  switch (code) {
    // The left and right codes of a horizontal bar have the same values as these, so one switch
    // serves both directions.
    case SB_LINEUP: v -= bar->singleStep(); break;
    case SB_LINEDOWN: v += bar->singleStep(); break;
    case SB_PAGEUP: v -= bar->pageStep(); break;
    case SB_PAGEDOWN: v += bar->pageStep(); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: v = pos; break;
    case SB_TOP: v = bar->minimum(); break;
    case SB_BOTTOM: v = bar->maximum(); break;
    default: return;
  }
  // Paging past either end stops at the end: at 5 with a page of 20, SB_PAGEUP gives -15, which
  // becomes the minimum.
  bar->setValue(std::clamp(v, bar->minimum(), bar->maximum()));
}

void ApplyRowSizes(Grid* g) {
  QHeaderView* vh = g->view->verticalHeader();
  // Lowered first, because the header's own minimum would otherwise limit how small the rows can
  // get.
  vh->setMinimumSectionSize(1);
  vh->setDefaultSectionSize(std::max(1, g->rowHeight));
  vh->setFixedWidth(std::max(0, g->rowButtonWidth));
  QHeaderView* hh = g->view->horizontalHeader();
  // Despite its name, the row button height sets the height of the column header; the row button
  // width above sets the width of the row header.
  hh->setFixedHeight(std::max(0, g->rowButtonHeight));
}

// Builds the grid in an order that matters: the definition gives the columns, the model and view
// are made from them, the signals are connected, and the combo editors come last. A grid without a
// usable definition is still created, with no columns.
void Create(HWND hwnd) {
  auto* g = new Grid;
  g->hwnd = hwnd;
  Grids()[hwnd] = g;
  // The definition: the resource named like the window.
  char name[64] = {};
  GetWindowText(hwnd, name, sizeof name);
  for (char* p = name; *p; ++p) *p = char(std::toupper((unsigned char)*p));
  HINSTANCE inst = (HINSTANCE)(uintptr_t)GetWindowLong(hwnd, GWL_HINSTANCE);
  HRSRC res = name[0] ? FindResource(inst, name, MAKEINTRESOURCE(WIDGETS_GRIDRESOURCETYPE)) : nullptr;
  if (!res && name[0]) res = FindResource(nullptr, name, MAKEINTRESOURCE(WIDGETS_GRIDRESOURCETYPE));
  if (res) {
    HGLOBAL h = LoadResource(inst, res);
    auto* p = static_cast<const uint8_t*>(LockResource(h));
    DWORD size = SizeofResource(inst, res);
    // The parser may have stored some columns before it failed; a partial layout would not match
    // the owner's rows.
    if (p && !ParseGridDefinition(p, size, &g->columns, &g->rowHeight, &g->rowButtonHeight)) g->columns.clear();
  }
  for (const GridColumn& c : g->columns) g->rowSize = std::max(g->rowSize, c.offset + c.size);

  QWidget* parent = pelquin::HostParentWidget(hwnd);
  auto* view = new QTableView(parent);
  g->view = view;
  g->model = new GridModel(g);
  view->setModel(g->model);
  view->setItemDelegate(new GridDelegate(g, view));
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  // The vertical bar counts rows and the horizontal one pixels, so the positions and maxima the
  // scroll messages return differ in unit.
  view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  view->setWordWrap(false);
  view->setIconSize(QSize(64, 16));
  view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view->horizontalHeader()->setSectionsMovable(true);
  view->horizontalHeader()->setHighlightSections(false);
  view->horizontalHeader()->setSortIndicatorShown(false);
  // A header click asks the owner to sort; it selects nothing.
  QObject::disconnect(view->horizontalHeader(), &QHeaderView::sectionPressed, view, &QTableView::selectColumn);
  // The pointer form above ends only a connection made with pointers; these two cover connections
  // made by name. The entered signal would extend a column selection while the mouse is dragged
  // along the header.
  QObject::disconnect(view->horizontalHeader(), SIGNAL(sectionPressed(int)), view, SLOT(selectColumn(int)));
  QObject::disconnect(view->horizontalHeader(), SIGNAL(sectionEntered(int)), view, SLOT(_q_selectColumn(int)));
  ApplyRowSizes(g);
  // Done before the resize signal is connected below, so the default widths are not reported as
  // layout changes.
  for (size_t i = 0; i < g->columns.size(); ++i) view->setColumnWidth(int(i), 100);

  // The handlers capture the window and not the Grid, which may be gone when a signal arrives. The
  // column is stored before the notification because the parent asks for it while handling the
  // code.
  QObject::connect(view->horizontalHeader(), &QHeaderView::sectionClicked, view, [hwnd](int section) {
    Grid* gg = FindGrid(hwnd);
    if (!gg) return;
    gg->selStartCol = gg->selEndCol = section;
    gg->selStartRow = gg->selEndRow = HG_NOROW;
    Notify(hwnd, HGN_SORTREQUEST);
  });
  QObject::connect(view, &QTableView::clicked, view, [hwnd](const QModelIndex&) {
    if (Grid* gg = FindGrid(hwnd)) {
      UpdateSelection(gg);
      Notify(hwnd, HGN_SORTREQUEST);
    }
  });
  QObject::connect(view, &QTableView::doubleClicked, view, [hwnd](const QModelIndex&) { Notify(hwnd, HGN_DBLCLK); });
  QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, view, [hwnd] {
    Grid* gg = FindGrid(hwnd);
    if (!gg) return;
    // Runs even while the grid is quiet, so the stored selection follows changes the grid makes
    // itself; only the notification is held back.
    UpdateSelection(gg);
    if (!gg->quiet) Notify(hwnd, HGN_SELCHANGE);
  });
  auto layout = [hwnd] {
    Grid* gg = FindGrid(hwnd);
    if (gg && !gg->quiet) Notify(hwnd, HGN_LAYOUTCHANGE);
  };
  QObject::connect(view->horizontalHeader(), &QHeaderView::sectionResized, view, layout);
  QObject::connect(view->horizontalHeader(), &QHeaderView::sectionMoved, view, layout);
  auto popup = [hwnd](QWidget* from, QPoint pos) {
    QTableView* v = View(FindGrid(hwnd));
    if (!v) return;
    QPoint inGrid = from->mapTo(v, pos);
    POINT pt{inGrid.x(), inGrid.y()};
    ClientToScreen(hwnd, &pt);
    // The menu may have been asked for by the keyboard, so the cursor is moved to the spot where
    // the owner will look for it.
    SetCursorPos(pt.x, pt.y);
    Notify(hwnd, HGN_POPUP);
  };
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  view->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(view, &QWidget::customContextMenuRequested, view,
                   [popup, view](QPoint pos) { popup(view->viewport(), pos); });
  QObject::connect(view->horizontalHeader(), &QWidget::customContextMenuRequested, view,
                   [popup, view](QPoint pos) { popup(view->horizontalHeader(), pos); });
  for (bool vertical : {false, true}) {
    QScrollBar* bar = vertical ? view->verticalScrollBar() : view->horizontalScrollBar();
    QObject::connect(bar, &QScrollBar::valueChanged, view, [hwnd, vertical] {
      if (Grid* gg = FindGrid(hwnd)) ScrollChanged(gg, vertical);
    });
    QObject::connect(bar, &QScrollBar::rangeChanged, view, [hwnd, vertical] {
      if (Grid* gg = FindGrid(hwnd)) ScrollChanged(gg, vertical);
    });
  }
  pelquin::HostWidget(hwnd, view);
  // The combo editors of the combo columns, as child windows of the grid.
  for (size_t i = 0; i < g->columns.size(); ++i)
    if (g->columns[i].editKind == 9) {
      // The combo has no size and is not made visible; it exists so that the owner can fill it
      // through the window HGM_GETCOLUMNEDITOR returns. The class must be registered by then, or
      // the column shows bare codes.
      HWND combo = CreateWindow(WIDGETS_COMBOCLASS, "", WS_CHILD, 0, 0, 0, 0, hwnd, (HMENU)(uintptr_t)(1000 + i),
                                inst, nullptr);
      if (combo) g->editors[int(i)] = combo;
    }
}

void Destroy(HWND hwnd) {
  Grid* g = FindGrid(hwnd);
  if (!g) return;
  // Taken out of the map first, so a signal that arrives from here on finds no grid and does
  // nothing.
  Grids().erase(hwnd);
  // The view goes with the hosting window (it owns it); the model with the view.
  if (g->view) g->model->setParent(g->view);
  delete g;
}

LRESULT ColumnMessage(Grid* g, UINT msg, WPARAM wp, LPARAM lp) {
  size_t field = size_t(wp);
  // A negative field becomes a huge size_t and is caught here too. The name request still empties
  // its buffer, so the caller doesn't read old text.
  if (field >= g->columns.size()) return msg == HGM_GETCOLUMNNAME && lp ? (*(char*)lp = 0, 0) : 0;
  GridColumn& c = g->columns[field];
  QTableView* v = g->view;
  switch (msg) {
    case HGM_GETCOLUMNEDITOR: {
      auto it = g->editors.find(int(field));
      return it == g->editors.end() ? 0 : (LRESULT)it->second;
    }
    // Kind 9 gives 'c'. Kind 1 gives 'd' for a date, 'k' for a time and 'e' for anything else.
    // Other kinds give 0, including kind 3, where the answer depends on the row.
    case HGM_GETCOLUMNEDITTYPE:
      if (c.editKind == 9) return 'c';
      if (c.editKind != 1) return 0;
      return c.type == 'd' ? 'd' : c.type == 't' ? 'k' : 'e';
    case HGM_GETCOLUMNSUBTYPE: return (unsigned char)c.subtype;
    case HGM_GETCOLUMNATTR: return c.editKind;
    case HGM_GETCOLUMNTYPE: return (unsigned char)c.type;
    case HGM_GETCOLUMNNAME:
      if (lp) std::snprintf((char*)lp, HG_NAMESIZE, "%s", c.name.c_str());
      return LRESULT(c.name.size());
    case HGM_GETCOLUMNWIDTH: return v->columnWidth(int(field));
    case HGM_SETCOLUMNWIDTH: {
      if (v->columnWidth(int(field)) == int(lp)) return 1;
      // The old value is restored rather than set to false, since the message may arrive while the
      // grid is already quiet.
      bool was = g->quiet;
      g->quiet = true;
      v->setColumnWidth(int(field), std::max(0, int(lp)));
      g->quiet = was;
      return 1;
    }
    case HGM_SETCOLUMNHIDDEN: {
      // The owner's own change is no layout news (the owner would store it).
      bool hide = LOWORD(lp) != 0;
      if (v->isColumnHidden(int(field)) == hide) return 0;
      bool was = g->quiet;
      g->quiet = true;
      v->setColumnHidden(int(field), hide);
      g->quiet = was;
      return 0;
    }
    case HGM_SETCOLUMNSORTABLE: c.sortable = lp != 0; return 0;
    case HGM_SETCOLUMNSORTMARK: {
      QHeaderView* h = v->horizontalHeader();
      c.sortMark = lp != 0;
      if (lp) {
        h->setSortIndicatorShown(true);
        h->setSortIndicator(int(field), Qt::AscendingOrder);
      } else if (h->sortIndicatorSection() == int(field)) {
        h->setSortIndicatorShown(false);
      }
      return 1;
    }
    default: return 0;
  }
}

LRESULT CALLBACK GridProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CREATE) {
    Create(hwnd);
    return 0;
  }
  Grid* g = FindGrid(hwnd);
  if (msg == WM_NCDESTROY) {
    LRESULT r = 0;
    pelquin::HostedWidgetMessage(hwnd, msg, wp, lp, &r);
    Destroy(hwnd);
    return r;
  }
  // Some messages arrive before WM_CREATE, when there is no grid yet.
  if (!g) return DefWindowProc(hwnd, msg, wp, lp);
  LRESULT r = 0;
  // The hosted widget gets each message first; the grid's own handling below sees only what it did
  // not take.
  if (msg != WM_NCDESTROY && pelquin::HostedWidgetMessage(hwnd, msg, wp, lp, &r)) return r;
  QTableView* v = g->view;
  switch (msg) {
    case HGM_RESETROWS:
      // The cached rows go in either case; with wParam 0 the row count and the selection stay as
      // they are.
      g->Forget();
      if (wp) {
        g->quiet = true;
        g->rowCount = 0;
        g->model->Reset();
        g->quiet = false;
      }
      return 0;
    case HGM_REFRESH:
      if (wp) {
        // The cache must be emptied before the view is told, or it would draw the old values
        // again.
        g->Forget();
        g->model->AllChanged();
      }
      v->viewport()->update();
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case HGM_GETROWBUTTONHEIGHT: return g->rowButtonHeight;
    case HGM_SETROWBUTTONHEIGHT: g->rowButtonHeight = int(wp); ApplyRowSizes(g); return 0;
    case HGM_GETROWBUTTONWIDTH: return g->rowButtonWidth;
    case HGM_SETROWBUTTONWIDTH: g->rowButtonWidth = int(wp); ApplyRowSizes(g); return 0;
    case HGM_GETROWHEIGHT: return g->rowHeight;
    case HGM_SETROWHEIGHT: g->rowHeight = int(wp); ApplyRowSizes(g); return 0;
    case HGM_GETROWCOUNT: return g->rowCount;
    case HGM_GETSELSTART:
    case HGM_GETSELEND: {
      bool start = msg == HGM_GETSELSTART;
      LONG col = start ? g->selStartCol : g->selEndCol, row = start ? g->selStartRow : g->selEndRow;
      // The returned value holds only 16 bits of row, so the exact row goes to the caller's
      // structure when one is given.
      if (lp) {
        auto* s = reinterpret_cast<HGSELECTION*>(lp);
        s->column = col;
        s->row = row;
      }
      return PackSel(col, row);
    }
    case HGM_SETSELSTART:
    case HGM_SETSELEND: {
      int col = LOWORD(lp);
      WORD row = HIWORD(lp);
      bool start = msg == HGM_SETSELSTART;
      (start ? g->selStartCol : g->selEndCol) = col;
      (start ? g->selStartRow : g->selEndRow) = row == HG_NOROW16 ? HG_NOROW : LONG(row);
      g->quiet = true;
      // The row comes from a 16-bit word, so rows above 65534 can't be selected by these messages.
      if (row != HG_NOROW16 && row < g->rowCount) {
        QModelIndex at = g->model->index(row, std::min<int>(col, g->model->columnCount() - 1));
        if (start)
          v->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        else if (g->selStartRow != HG_NOROW) {
          // Minimum and maximum allow an end above the start. With start 7 and end 3, rows 3 to 7
          // are selected, and UpdateSelection then stores 3 as start and 7 as end.
          QItemSelection sel(g->model->index(int(std::min<LONG>(g->selStartRow, row)), 0),
                             g->model->index(int(std::max<LONG>(g->selStartRow, row)), g->model->columnCount() - 1));
          v->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
        }
      } else if (start) {
        v->selectionModel()->clearSelection();
      }
      g->quiet = false;
      return 0;
    }
    case HGM_GETFIRSTROW: return 0;
    // Reads the row of the current cell, which need not be part of the selection.
    case HGM_GETCURRENTROWDATA: {
      QModelIndex cur = v->currentIndex();
      if (!cur.isValid() || !lp) return 0;
      Grid::Row& row = g->Fetch(cur.row());
      if (!row.ok) return 0;
      std::memcpy((void*)lp, row.bytes.data(), g->rowSize);
      return 1;
    }
    case HGM_FINDCOLUMN: {
      const char* name = reinterpret_cast<const char*>(lp);
      if (!name) return -1;
      for (size_t i = 0; i < g->columns.size(); ++i)
        if (lstrcmpi(g->columns[i].name.c_str(), name) == 0) return LRESULT(i);
      return -1;
    }
    case HGM_GETCOLUMNMAP: {
      if (!lp) return 0;
      std::string text;
      QHeaderView* h = v->horizontalHeader();
      // Lists the fields in display order. Two swapped columns with the default tail give "1 0 20
      // ".
      for (size_t pos = 0; pos < g->columns.size(); ++pos) text += std::to_string(h->logicalIndex(int(pos))) + " ";
      text += g->mapTail + " ";
      std::snprintf((char*)lp, HG_COLUMNMAPSIZE, "%s", text.c_str());
      return LRESULT(text.size());
    }
    case HGM_SETCOLUMNMAP: {
      const char* text = reinterpret_cast<const char*>(lp);
      if (!text) return 0;
      std::istringstream in(text);
      std::vector<int> map;
      // Reading stops at the first thing that is no number; what came before it still counts.
      for (int n; in >> n;) map.push_back(n);
      size_t count = g->columns.size();
      // Only a whole permutation of the fields is a map.
      std::vector<int> fields(map.begin(), map.begin() + std::min(map.size(), count));
      std::vector<int> sorted = fields;
      std::sort(sorted.begin(), sorted.end());
      bool whole = sorted.size() == count;
      // Sorted, the fields must read 0, 1, 2 and so on, so a duplicate, a gap or a missing field
      // leaves the order unchanged. For three columns "2 0 1" passes and "2 0 2" does not.
      for (size_t i = 0; whole && i < count; ++i) whole = sorted[i] == int(i);
      if (!whole) return 0;
      if (map.size() > count) g->mapTail = std::to_string(map[count]);
      g->quiet = true;
      QHeaderView* h = v->horizontalHeader();
      // Filled from left to right: the field for each position still lies at or to the right of
      // it, so moving it does not disturb the positions already set. The visual index is looked up
      // anew each time because each move shifts the others.
      for (size_t pos = 0; pos < count; ++pos) h->moveSection(h->visualIndex(fields[pos]), int(pos));
      g->quiet = false;
      return 0;
    }
    case HGM_SETDATACALLBACK:
      g->callback = reinterpret_cast<HGDATAPROC>(lp);
      // Rows read through the former callback may not be the new owner's.
      g->Forget();
      return 1;
    case HGM_SETROWCOUNT: {
      long n = std::max<long>(0, long(lp));
      g->quiet = true;
      // Forgotten before the model resets, because the view may ask for rows as soon as the reset
      // ends.
      g->Forget();
      g->model->SetRows(n);
      // A model reset clears the view's selection without a selection signal, so the stored rows
      // are cleared by hand.
      g->selStartRow = g->selEndRow = HG_NOROW;
      g->quiet = false;
      // The bar's changes during the reset went unreported; this call tells the parent the result
      // once, after the count is settled.
      ScrollChanged(g, true);
      return 0;
    }
    case HGM_SETGRIDMODE: return 0;
    case HGM_MAPCOLUMN: {
      int i = int(wp);
      QHeaderView* h = v->horizontalHeader();
      // An index outside the columns comes back unchanged; otherwise the value is taken as a
      // display position and its field returned.
      if (i < 0 || i >= h->count()) return i;
      return h->logicalIndex(i);
    }
    case HGM_GETEDITSTATUS: return g->editStatus;
    case HGM_GETHSCROLLPOS: return v->horizontalScrollBar()->value();
    case HGM_GETVSCROLLPOS: return v->verticalScrollBar()->value();
    case HGM_GETVSCROLLMAX: return v->verticalScrollBar()->maximum();
    case HGM_GETHSCROLLMAX: return v->horizontalScrollBar()->maximum();
    case HGM_GETROWDATA: {
      if (!lp || long(wp) < 0 || long(wp) >= g->rowCount) return 0;
      Grid::Row& row = g->Fetch(long(wp));
      if (!row.ok) return 0;
      std::memcpy((void*)lp, row.bytes.data(), g->rowSize);
      return 1;
    }
    case HGM_SETROWDATA: {
      if (!lp || long(wp) < 0 || long(wp) >= g->rowCount) return 0;
      // Puts the values into the cache without telling the owner. They last only while the entry
      // does, so the owner must hold the same values for the next read.
      Grid::Row& row = g->cache[long(wp)];
      row.ok = true;
      row.bytes.assign((const uint8_t*)lp, (const uint8_t*)lp + g->rowSize);
      g->model->RowChanged(int(wp));
      return 0;
    }
    case HGM_GETCOLUMNEDITOR:
    case HGM_GETCOLUMNEDITTYPE:
    case HGM_GETCOLUMNSUBTYPE:
    case HGM_GETCOLUMNATTR:
    case HGM_GETCOLUMNTYPE:
    case HGM_GETCOLUMNNAME:
    case HGM_GETCOLUMNWIDTH:
    case HGM_SETCOLUMNWIDTH:
    case HGM_SETCOLUMNHIDDEN:
    case HGM_SETCOLUMNSORTABLE:
    case HGM_SETCOLUMNSORTMARK:
      return ColumnMessage(g, msg, wp, lp);
    case WM_HSCROLL:
    case WM_VSCROLL:
      Scroll(g, msg == WM_VSCROLL, UINT(wp), (SHORT)LOWORD(lp));
      return 0;
    case WM_KEYDOWN: {
      QModelIndex cur = v->currentIndex();
      int row = cur.isValid() ? cur.row() : -1, col = cur.isValid() ? cur.column() : 0;
      // The rows that fit the view: 400 pixels with rows of 20 make a page of 20. Both limits to
      // at least 1 prevent a division by zero and a page key that does not move.
      int page = std::max(1, v->viewport()->height() / std::max(1, g->rowHeight));
      int last = g->model->rowCount() - 1;
      int to = row;
      switch (wp) {
        case VK_UP: to = row - 1; break;
        case VK_DOWN: to = row + 1; break;
        case VK_PRIOR: to = row - page; break;
        case VK_NEXT: to = row + page; break;
        case VK_HOME: to = 0; break;
        case VK_END: to = last; break;
        case VK_F2:
          if (cur.isValid()) v->edit(cur);
          return 0;
        default: return DefWindowProc(hwnd, msg, wp, lp);
      }
      // Without rows the clamp below would get an upper bound under its lower one.
      if (last < 0) return 0;
      // With no current cell row is -1, so Down goes to row 0 and Up, at -2, is brought to row 0
      // as well.
      to = std::clamp(to, 0, last);
      QModelIndex at = g->model->index(to, col);
      // The grid is not quiet here, so a move by key sends HGN_SELCHANGE just as a click does.
      v->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      v->scrollTo(at);
      return 0;
    }
    // Tells a dialog to leave the arrow keys to the grid instead of moving the focus with them.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    default:
      return DefWindowProc(hwnd, msg, wp, lp);
  }
}

}  // namespace

WNDPROC GridWindowProc() { return GridProc; }

// Null when the window is no grid.
QTableView* GridView(HWND grid) { return View(FindGrid(grid)); }

}  // namespace widgets

// The rows are drawn again from the cache, so changed data also needs HGM_REFRESH or
// HGM_SETROWDATA. Both ends are included, and a range whose last row is before its first does
// nothing and still returns 1.
int HGRIDINVALIDATERANGE(HWND grid, LONG firstRow, LONG lastRow) {
  widgets::Grid* g = widgets::FindGrid(grid);
  if (!g) return 0;
  for (LONG r = firstRow; r <= lastRow; ++r) g->model->RowChanged(int(r));
  return 1;
}

int HGRIDINVALIDATECELL(HWND grid, LONG row) { return HGRIDINVALIDATERANGE(grid, row, row); }
