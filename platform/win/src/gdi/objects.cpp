// The GDI handle table and the drawing objects: pens, brushes, regions,
// palettes, bitmaps; selection into DCs, GetObject, stock objects.
#include <QApplication>
#include <QCoreApplication>

#include <cstring>

#include "gdi/gdi_internal.h"

namespace pelquin::gdi {
namespace {

// Numbers below kFirst are left free: a brush argument of COLOR_xxx + 1 (and
// small ordinals that callers pass where a handle may stand) must never meet
// a real object.
constexpr UINT kFirst = 0x40;
// A handle is the index of its slot in items. Slots are emptied but never removed, so the handles
// of other objects stay valid when one goes.
struct Table {
  // Starts with 64 empty slots, so the indexes below kFirst exist but hold nothing, and looking
  // one up gives null.
  std::vector<std::unique_ptr<Object>> items{kFirst};
  UINT next = kFirst;
};

// Built on first use. Callers hold TableLock while they touch the table.
Table& T() {
  static Table t;
  return t;
}

}  // namespace

// Recursive because methods such as DeleteObject and GetStockObject hold it over several steps and
// call Lookup, Insert or Erase, which lock it again.
std::recursive_mutex& TableLock() {
  static std::recursive_mutex m;
  return m;
}

// Handles count up and only come round again after the whole range was used,
// so a stale handle rarely meets a new object of the same kind.
HANDLE Insert(std::unique_ptr<Object> obj) {
  std::lock_guard lock(TableLock());
  Table& t = T();
  constexpr UINT kMax = 0xFFFF;
  // While the table can still grow, the object goes at the end and its index becomes the handle.
  // The first one lands behind the 64 reserved slots and gets 0x40.
  if (t.items.size() <= kMax && t.next >= t.items.size()) {
    t.items.push_back(std::move(obj));
    UINT h = UINT(t.items.size() - 1);
    t.next = h + 1;
    return HandleFromValue<HANDLE>(h);
  }
  for (UINT n = 0; n < kMax; ++n) {
    UINT h = t.next;
    t.next = t.next >= kMax ? kFirst : t.next + 1;
    if (h >= t.items.size()) {
      t.items.resize(h + 1);
    }
    if (!t.items[h]) {
      t.items[h] = std::move(obj);
      return HandleFromValue<HANDLE>(h);
    }
  }
  // No free slot was found: the caller gets null, and the object dies with the parameter that owns
  // it.
  return nullptr;
}

// Turns a handle into its object, or null for an empty slot or a value outside the table. The
// object stays owned by the table, so the pointer is good only until Erase; callers that work on
// it in several steps hold TableLock around them all. An object with a pending deletion is still
// found, because a DC may be using it, so callers that must refuse it test deletePending
// themselves.
Object* Lookup(const void* h) {
  uintptr_t v = (uintptr_t)h;
  if (v == 0 || v > 0xFFFF) return nullptr;
  std::lock_guard lock(TableLock());
  Table& t = T();
  return v < t.items.size() ? t.items[v].get() : nullptr;
}

// Destroys the object without asking whether it is stock or selected; DeleteObject, Release and
// DestroyIcon make those checks first. An empty slot or an unknown handle does no harm.
void Erase(const void* h) {
  uintptr_t v = (uintptr_t)h;
  std::lock_guard lock(TableLock());
  Table& t = T();
  if (v && v < t.items.size()) t.items[v].reset();
}

// Counts one more selection of the object into a DC. Each Hold needs a matching Release, or a
// deletion asked for meanwhile would never be carried out.
void Hold(HGDIOBJ h) {
  if (Object* o = Lookup(h)) ++o->selected;
}

void Release(HGDIOBJ h) {
  Object* o = Lookup(h);
  if (!o) return;
  if (o->selected > 0) --o->selected;
  // Carries out a deletion that DeleteObject had to put off because the object was selected. After
  // this the handle may be dead.
  if (o->selected == 0 && o->deletePending) Erase(h);
}

QColor ToColorMono(bool mono, COLORREF c) {
  int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  // A monochrome surface knows two colours, split at half of 3 * 256: grey (128, 128, 128) sums to
  // 384 and turns white, (127, 128, 128) sums to 383 and turns black.
  if (mono) return (r + g + b) >= 384 ? QColor(255, 255, 255) : QColor(0, 0, 0);
  return QColor(r, g, b);
}

QColor ToColor(DC& dc, COLORREF c) {
  // A top byte of 1 marks a palette index in the low word: 0x01000003 means entry 3 of the DC's
  // palette.
  if ((c & 0xFF000000) == 0x01000000) {
    if (Palette* pal = GetPalette(dc.st.palette)) {
      UINT i = c & 0xFFFF;
      if (i < pal->entries.size()) {
        const PALETTEENTRY& e = pal->entries[i];
        return ToColorMono(IsMono(dc), RGB(e.peRed, e.peGreen, e.peBlue));
      }
    }
    // Without a palette, or with an index past its end, the colour is black.
    return ToColorMono(IsMono(dc), 0);
  }
  // Other values of the top byte are dropped and the rest is read as plain RGB.
  return ToColorMono(IsMono(dc), c & 0x00FFFFFF);
}

// The two formats order their bytes differently: opaque red is 0xFFFF0000 as a QRgb and 0x000000FF
// as a COLORREF. The alpha is lost.
COLORREF FromColor(QRgb c) { return RGB(qRed(c), qGreen(c), qBlue(c)); }

}  // namespace pelquin::gdi

using namespace pelquin::gdi;

namespace {

// The colours of a standard Windows 3.1 desktop, for system-colour brushes
// when the window side does not answer GetSysColor.
COLORREF DefaultSysColor(int i) {
  static const COLORREF colors[] = {
      RGB(192, 192, 192), RGB(0, 128, 128),   RGB(0, 0, 128),     RGB(255, 255, 255), RGB(192, 192, 192),
      RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
      RGB(192, 192, 192), RGB(192, 192, 192), RGB(255, 255, 255), RGB(0, 0, 128),     RGB(255, 255, 255),
      RGB(192, 192, 192), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(0, 0, 0),
      RGB(255, 255, 255)};
  // The table answers 0 to 20; an index outside it, such as -1 or 21, gives light grey.
  return i >= 0 && i < int(sizeof colors / sizeof colors[0]) ? colors[i] : RGB(192, 192, 192);
}

}  // namespace

// Weak, so the program links even when nothing defines this function; its address is then null,
// which SysColor tests before calling.
extern DWORD GetSysColor(int index) __attribute__((weak));

COLORREF pelquin::gdi::SysColor(int index) {
  if (&GetSysColor != nullptr) return GetSysColor(index);
  return DefaultSysColor(index);
}

// ---- Creating objects ---------------------------------------------------------

HPEN CreatePenIndirect(const LOGPEN* lp) {
  if (!lp || lp->lopnStyle > PS_INSIDEFRAME) return nullptr;
  auto p = std::make_unique<Pen>();
  p->lp = *lp;
  // A negative width is stored as 0, and GetObject will report it so.
  if (p->lp.lopnWidth.x < 0) p->lp.lopnWidth.x = 0;
  return (HPEN)Insert(std::move(p));
}

HPEN CreatePen(int style, int width, COLORREF color) {
  // A negative style turns into a very large unsigned number here and fails the range check in
  // CreatePenIndirect.
  LOGPEN lp{UINT(style), {width, 0}, color};
  return CreatePenIndirect(&lp);
}

// The other brush calls fill in a LOGBRUSH and end up here, so the checks are made in one place.
// The whole structure is kept because GetObject gives it back.
HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
  if (!lb) return nullptr;
  auto b = std::make_unique<Brush>();
  b->lb = *lb;
  switch (lb->lbStyle) {
    case BS_SOLID:
    case BS_NULL:
      break;
    case BS_HATCHED:
      if (lb->lbHatch < HS_HORIZONTAL || lb->lbHatch > HS_DIAGCROSS) return nullptr;
      break;
    case BS_PATTERN: {
      // For a pattern brush lbHatch carries a bitmap handle. The pixels are copied below, so the
      // bitmap can be deleted afterwards without harm to the brush. A bitmap already waiting for
      // deletion is refused.
      Bitmap* bm = GetBitmap((HGDIOBJ)lb->lbHatch);
      if (!bm || bm->deletePending) return nullptr;
      // Windows used the top-left 8x8 of the bitmap as the pattern.
      b->pattern = bm->image.copy(0, 0, std::min(8, bm->image.width()), std::min(8, bm->image.height()));
      b->monoPattern = bm->bitsPixel == 1;
      break;
    }
    default:
      return nullptr;
  }
  return (HBRUSH)Insert(std::move(b));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  LOGBRUSH lb{BS_SOLID, color, 0};
  return CreateBrushIndirect(&lb);
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  LOGBRUSH lb{BS_HATCHED, color, hatch};
  return CreateBrushIndirect(&lb);
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  LOGBRUSH lb{BS_PATTERN, 0, (intptr_t)bitmap};
  return CreateBrushIndirect(&lb);
}

namespace {
// The window side reads regions (InvalidateRgn, ValidateRgn) through this.
bool ReadRegion(HRGN h, QRegion* out) {
  Region* r = GetRegion(h);
  if (!r || !out) return false;
  *out = r->rgn;
  return true;
}
// Registers the reader once, when the first region is made. Each method that builds a region from
// coordinates calls it, and a new one has to do the same, or the window side could be handed a
// region it cannot read.
void InstallRegionReader() {
  static bool done = false;
  if (done) return;
  done = true;
  PelquinSetRegionReader(ReadRegion);
}
}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  InstallRegionReader();
  auto r = std::make_unique<Region>();
  // The corners may come in either order. Right and bottom lie outside the region, while a QRect
  // built from two points includes both, hence the - 1: 10 to 20 becomes pixels 10 to 19, a width
  // of 10.
  QRect q = QRect(QPoint(std::min(left, right), std::min(top, bottom)),
                  QPoint(std::max(left, right) - 1, std::max(top, bottom) - 1));
  // Equal edges give a width or height of 0; the caller then still gets a valid handle, to an
  // empty region.
  if (q.width() > 0 && q.height() > 0) r->rgn = QRegion(q);
  return (HRGN)Insert(std::move(r));
}

HRGN CreateRectRgnIndirect(LPCRECT rc) {
  if (!rc) return nullptr;
  return CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom);
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
  InstallRegionReader();
  auto r = std::make_unique<Region>();
  QRect q(QPoint(std::min(left, right), std::min(top, bottom)),
          QPoint(std::max(left, right) - 1, std::max(top, bottom) - 1));
  // As for rectangles, no extent means an empty region and not a failure.
  if (q.width() > 0 && q.height() > 0) r->rgn = QRegion(q, QRegion::Ellipse);
  return (HRGN)Insert(std::move(r));
}

HRGN CreateEllipticRgnIndirect(LPCRECT rc) {
  if (!rc) return nullptr;
  return CreateEllipticRgn(rc->left, rc->top, rc->right, rc->bottom);
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
  if (!points || count < 2) return nullptr;
  InstallRegionReader();
  QPolygon poly;
  for (int i = 0; i < count; ++i) poly << QPoint(points[i].x, points[i].y);
  auto r = std::make_unique<Region>();
  // A mode other than WINDING is taken as alternate filling.
  r->rgn = QRegion(poly, fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
  return (HRGN)Insert(std::move(r));
}

HPALETTE CreatePalette(const LOGPALETTE* lp) {
  if (!lp || lp->palNumEntries == 0) return nullptr;
  auto p = std::make_unique<Palette>();
  // LOGPALETTE ends in an array of palNumEntries entries; they are copied, so the caller may free
  // the structure.
  p->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
  return (HPALETTE)Insert(std::move(p));
}

UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT count, PALETTEENTRY* out) {
  Palette* p = GetPalette(pal);
  if (!p) return 0;
  // Without a buffer the answer is the size of the palette, whatever start and count say.
  if (!out) return UINT(p->entries.size());
  UINT n = 0;
  // Stops at the end of the palette: start 14 and count 10 on 20 entries copy 6.
  for (; n < count && start + n < p->entries.size(); ++n) out[n] = p->entries[start + n];
  return n;
}

UINT SetPaletteEntries(HPALETTE pal, UINT start, UINT count, const PALETTEENTRY* in) {
  Palette* p = GetPalette(pal);
  if (!p || !in) return 0;
  UINT n = 0;
  for (; n < count && start + n < p->entries.size(); ++n) p->entries[start + n] = in[n];
  return n;
}

// Compares squared distances in RGB. In the default palette (130, 0, 0) is 4 away from entry 1,
// (128, 0, 0), and 16900 from black, so the answer is 1. On a tie the lowest index wins. A bad
// handle gives CLR_INVALID.
UINT GetNearestPaletteIndex(HPALETTE pal, COLORREF c) {
  Palette* p = GetPalette(pal);
  if (!p || p->entries.empty()) return CLR_INVALID;
  UINT best = 0;
  // A negative value means that nothing has been compared yet, so the first entry is always taken.
  long bestD = -1;
  for (UINT i = 0; i < p->entries.size(); ++i) {
    long dr = long(p->entries[i].peRed) - GetRValue(c), dg = long(p->entries[i].peGreen) - GetGValue(c),
         db = long(p->entries[i].peBlue) - GetBValue(c);
    long d = dr * dr + dg * dg + db * db;
    if (bestD < 0 || d < bestD) {
      bestD = d;
      best = i;
    }
  }
  return best;
}

// ---- Stock objects -------------------------------------------------------------

namespace {

HGDIOBJ MakeStock(int index) {
  HGDIOBJ h = nullptr;
  switch (index) {
    case WHITE_BRUSH: h = CreateSolidBrush(RGB(255, 255, 255)); break;
    case LTGRAY_BRUSH: h = CreateSolidBrush(RGB(192, 192, 192)); break;
    case GRAY_BRUSH: h = CreateSolidBrush(RGB(128, 128, 128)); break;
    case DKGRAY_BRUSH: h = CreateSolidBrush(RGB(64, 64, 64)); break;
    case BLACK_BRUSH: h = CreateSolidBrush(RGB(0, 0, 0)); break;
    case NULL_BRUSH: {
      LOGBRUSH lb{BS_NULL, 0, 0};
      h = CreateBrushIndirect(&lb);
      break;
    }
    case WHITE_PEN: h = CreatePen(PS_SOLID, 0, RGB(255, 255, 255)); break;
    case BLACK_PEN: h = CreatePen(PS_SOLID, 0, RGB(0, 0, 0)); break;
    case NULL_PEN: h = CreatePen(PS_NULL, 0, 0); break;
    case OEM_FIXED_FONT:
      h = CreateFont(12, 8, 0, 0, FW_NORMAL, 0, 0, 0, OEM_CHARSET, 0, 0, 0, FIXED_PITCH | FF_MODERN, "Terminal");
      break;
    case ANSI_FIXED_FONT:
      h = CreateFont(13, 8, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FIXED_PITCH | FF_MODERN, "Courier");
      break;
    case ANSI_VAR_FONT:
      h = CreateFont(13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS,
                     "MS Sans Serif");
      break;
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
      // Both indexes ask for the same font, but GetStockObject keeps a separate handle for each.
      h = CreateFont(16, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS, "System");
      break;
    case SYSTEM_FIXED_FONT:
      h = CreateFont(16, 8, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FIXED_PITCH | FF_MODERN, "Fixedsys");
      break;
    case DEFAULT_GUI_FONT:
      // A negative height asks for the height of the characters, a positive one, as in the cases
      // above, for that of the whole cell.
      h = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS,
                     "MS Sans Serif");
      break;
    case DEFAULT_PALETTE: {
      // The twenty static colours of a palette device.
      static const BYTE rgb[20][3] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
                                      {0, 0, 128},     {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
                                      {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164},
                                      {128, 128, 128}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                                      {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
      auto p = std::make_unique<Palette>();
      for (auto& c : rgb) p->entries.push_back({c[0], c[1], c[2], 0});
      h = Insert(std::move(p));
      break;
    }
    default:
      return nullptr;
  }
  // Marked after creation, since the calls above make ordinary objects. The mark is what makes
  // DeleteObject leave it in place.
  if (Object* o = Lookup(h)) o->stock = true;
  return h;
}

}  // namespace

HGDIOBJ GetStockObject(int index) {
  if (index < 0 || index > DEFAULT_GUI_FONT) return nullptr;
  // Keeps two threads from making the same object twice. MakeStock inserts into the table under
  // this lock.
  std::lock_guard lock(TableLock());
  static HGDIOBJ stock[DEFAULT_GUI_FONT + 1] = {};
  // Made on first request. If that fails the slot stays null, and the next call tries again.
  if (!stock[index]) stock[index] = MakeStock(index);
  return stock[index];
}

// ---- Object queries and lifetime --------------------------------------------

BOOL DeleteObject(HGDIOBJ obj) {
  std::lock_guard lock(TableLock());
  Object* o = Lookup(obj);
  // DCs, icons and accelerators are not deleted here; icons, for one, go through DestroyIcon. A
  // second deletion while the first is pending fails too.
  if (!o || o->kind == Kind::DC || o->kind == Kind::Icon || o->kind == Kind::Accel || o->deletePending) return FALSE;
  // Deleting a stock object reports success but changes nothing, so its cached handle stays good.
  if (o->stock) return TRUE;
  if (o->selected > 0) {
    // Windows left the DC holding freed memory; keep the object until the DC
    // lets go of it, and refuse the handle for any new use meanwhile.
    o->deletePending = true;
    return TRUE;
  }
  Erase(obj);
  return TRUE;
}

// Unlike DeleteObject, this accepts DCs and icons.
BOOL PelquinIsGdiObject(HGDIOBJ obj) {
  Object* o = Lookup(obj);
  return o && !o->deletePending && o->kind != Kind::Accel;
}

DWORD GetObjectType(HGDIOBJ obj) {
  Object* o = Lookup(obj);
  if (!o || o->deletePending) return 0;
  switch (o->kind) {
    case Kind::DC:
      return static_cast<DC*>(o)->type == DCType::Memory ? OBJ_MEMDC : OBJ_DC;
    case Kind::Pen:
    case Kind::Brush:
    case Kind::Palette:
    case Kind::Font:
    case Kind::Bitmap:
    case Kind::Region:
      // The value of Kind goes out unchanged, so for these kinds it has to stay equal to the OBJ_
      // constant.
      return DWORD(o->kind);
    default:
      return 0;
  }
}

namespace {
int CopyOut(const void* src, int have, int size, void* out) {
  // Without a buffer the caller learns how many bytes it needs.
  if (!out) return have;
  // A short buffer gets the leading bytes and a long one no more than there is; the result is the
  // number copied.
  int n = std::min(have, size);
  if (n <= 0) return 0;
  std::memcpy(out, src, size_t(n));
  return n;
}
}  // namespace

int GetObject(HGDIOBJ obj, int size, void* out) {
  std::lock_guard lock(TableLock());
  Object* o = Lookup(obj);
  if (!o || o->deletePending || size < 0) return 0;
  switch (o->kind) {
    case Kind::Pen:
      return CopyOut(&static_cast<Pen*>(o)->lp, sizeof(LOGPEN), size, out);
    case Kind::Brush:
      return CopyOut(&static_cast<Brush*>(o)->lb, sizeof(LOGBRUSH), size, out);
    case Kind::Font:
      return CopyOut(&static_cast<Font*>(o)->lf, sizeof(LOGFONT), size, out);
    case Kind::Palette: {
      // A palette answers with its number of entries as a WORD; the colours come from
      // GetPaletteEntries.
      WORD n = WORD(static_cast<Palette*>(o)->entries.size());
      return CopyOut(&n, sizeof n, size, out);
    }
    case Kind::Bitmap: {
      Bitmap* b = static_cast<Bitmap*>(o);
      BITMAP bm{};
      bm.bmType = 0;
      bm.bmWidth = b->image.width();
      bm.bmHeight = b->image.height();
      // Rows are padded to whole 16-bit words: 10 pixels of 1 bit take 2 bytes, 3 pixels of 24
      // bits need 9 and take 10.
      bm.bmWidthBytes = ((bm.bmWidth * b->bitsPixel + 15) / 16) * 2;
      bm.bmPlanes = BYTE(b->planes);
      bm.bmBitsPixel = BYTE(b->bitsPixel);
      // The pixels live in the image, so no address is given out.
      bm.bmBits = nullptr;
      return CopyOut(&bm, sizeof bm, size, out);
    }
    default:
      return 0;
  }
}

// Changes nothing and just tells whether the handle is live.
BOOL UnrealizeObject(HGDIOBJ obj) { return PelquinIsGdiObject(obj); }

HGDIOBJ GetCurrentObject(HDC h, UINT type) {
  DC* dc = GetDC_(h);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN: return dc->st.pen;
    case OBJ_BRUSH: return dc->st.brush;
    case OBJ_FONT: return dc->st.font;
    case OBJ_BITMAP: return dc->st.bitmap;
    case OBJ_PAL: return dc->st.palette;
    default: return nullptr;
  }
}

// Puts the object into its slot in the DC and returns the one it replaces. Hold and Release move
// the selection counts, so DeleteObject knows what is in use. Palettes are refused here and go
// through SelectPalette.
HGDIOBJ SelectObject(HDC h, HGDIOBJ obj) {
  std::lock_guard lock(TableLock());
  DC* dc = GetDC_(h);
  Object* o = Lookup(obj);
  if (!dc || !o || o->deletePending) return nullptr;
  HGDIOBJ* slot = nullptr;
  switch (o->kind) {
    case Kind::Pen: slot = &dc->st.pen; break;
    case Kind::Brush: slot = &dc->st.brush; break;
    case Kind::Font: slot = &dc->st.font; break;
    case Kind::Region:
      // A region is copied into the clip, so it is not held. The result is the complexity code in
      // the form of a handle, not an earlier object.
      return (HGDIOBJ)(uintptr_t)SelectClipRgn(h, (HRGN)obj);
    case Kind::Bitmap: {
      // Only a memory DC holds a bitmap, and a bitmap is in one DC at a time.
      if (dc->type != DCType::Memory) return nullptr;
      Bitmap* b = static_cast<Bitmap*>(o);
      if (b->selectedInto && b->selectedInto != h) return nullptr;
      HGDIOBJ old = dc->st.bitmap;
      // Selecting the same bitmap again must not clear the clip below.
      if (old == obj) return old;
      // Frees the old bitmap for another DC; left set, it would be refused everywhere else.
      if (Bitmap* ob = GetBitmap(old)) ob->selectedInto = nullptr;
      b->selectedInto = h;
      dc->st.bitmap = obj;
      Hold(obj);
      // May erase the old bitmap if its deletion was pending, so it comes after the last use of
      // ob.
      Release(old);
      // A new surface: the clip of the old one means nothing on it.
      dc->st.hasClip = false;
      dc->st.clip = QRegion();
      return old;
    }
    default:
      return nullptr;
  }
  HGDIOBJ old = *slot;
  // Already selected: the count stays as it is.
  if (old == obj) return old;
  *slot = obj;
  Hold(obj);
  Release(old);
  return old;
}

// Counts as SelectObject does, but in the palette slot. The last argument is ignored.
HPALETTE SelectPalette(HDC h, HPALETTE pal, BOOL) {
  std::lock_guard lock(TableLock());
  DC* dc = GetDC_(h);
  Palette* p = GetPalette(pal);
  if (!dc || !p || p->deletePending) return nullptr;
  HGDIOBJ old = dc->st.palette;
  if (old == pal) return (HPALETTE)old;
  dc->st.palette = pal;
  Hold(pal);
  Release(old);
  return (HPALETTE)old;
}

// A true-colour display maps no entries into a system palette.
UINT RealizePalette(HDC h) { return GetDC_(h) ? 0 : (UINT)-1; }
