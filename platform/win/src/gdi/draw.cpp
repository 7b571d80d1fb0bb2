// Lines, shapes, fills, pixels and the raster operations of PatBlt, BitBlt
// and StretchBlt.
#include <QPainterPath>

#include <cmath>

#include "gdi/gdi_internal.h"
#include "internal/surface.h"

namespace pelquin::gdi {

// A handle that finds no pen is treated like PS_NULL, so shapes lose their outline but can still
// be filled. PS_INSIDEFRAME gets no dash pattern and comes out solid; InsideFrame deals with its
// placement.
QPen MakePen(DC& dc) {
  Pen* pen = GetPen(dc.st.pen);
  if (!pen || pen->lp.lopnStyle == PS_NULL) return QPen(Qt::NoPen);
  QPen p(ToColor(dc, pen->lp.lopnColor));
  int w = pen->lp.lopnWidth.x;
  // Widths of 0 and below count as 1. A cosmetic pen stays one device pixel wide whatever the
  // logical mapping, and Qt measures dash patterns in pen widths, so {6, 2} is six pixels on and
  // two off.
  if (w <= 1) {
    p.setWidth(1);
    p.setCosmetic(true);
    switch (pen->lp.lopnStyle) {
      case PS_DASH: p.setDashPattern({6, 2}); break;
      case PS_DOT: p.setDashPattern({1, 1}); break;
      case PS_DASHDOT: p.setDashPattern({4, 2, 1, 2}); break;
      case PS_DASHDOTDOT: p.setDashPattern({4, 2, 1, 2, 1, 2}); break;
      default: break;
    }
    // Qt's default square cap would lengthen each dash by half a pen width at both ends and close
    // the gaps of the {1, 1} pattern.
    p.setCapStyle(Qt::FlatCap);
  } else {
    // Wide pens are solid with round ends, as Windows drew them.
    p.setWidth(w);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
  }
  return p;
}

// The system colour index is tested before the style and looked up on each call, so lb is not
// consulted for such a brush. A null brush gives Qt::NoBrush, which callers use as "fill nothing".
QBrush MakeBrush(DC& dc, Brush* b) {
  if (!b) return QBrush(Qt::NoBrush);
  if (b->sysColor >= 0) return QBrush(ToColor(dc, SysColor(b->sysColor)));
  switch (b->lb.lbStyle) {
    case BS_SOLID:
      return QBrush(ToColor(dc, b->lb.lbColor));
    case BS_HATCHED: {
      static const Qt::BrushStyle styles[] = {Qt::HorPattern, Qt::VerPattern, Qt::BDiagPattern,
                                              Qt::FDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
      return QBrush(ToColor(dc, b->lb.lbColor), styles[b->lb.lbHatch]);
    }
    case BS_PATTERN: {
      if (!b->monoPattern) return QBrush(b->pattern);
      // A monochrome pattern takes the DC's colours: 0 bits the text colour,
      // 1 bits the background colour.
      QImage img = b->pattern.convertToFormat(QImage::Format_RGB32);
      // Both colours are read from the DC at drawing time, so one monochrome brush can look
      // different in two DCs or after a colour change.
      QRgb fg = ToColor(dc, dc.st.text).rgb(), bg = ToColor(dc, dc.st.bk).rgb();
      for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
          img.setPixel(x, y, (img.pixel(x, y) & 0xFFFFFF) ? bg : fg);
      return QBrush(img);
    }
    default:
      return QBrush(Qt::NoBrush);
  }
}

// Values 1 to 31 are taken as a colour index plus one and are not looked up as handles: 6 gives
// SysColor(5). Anything else, null included, goes through the handle table.
QBrush MakeBrush(DC& dc, HGDIOBJ h) {
  uintptr_t v = (uintptr_t)h;
  if (v > 0 && v <= 31) return QBrush(ToColor(dc, SysColor(int(v) - 1)));  // COLOR_xxx + 1
  return MakeBrush(dc, GetBrush(h));
}

namespace {

// The pen and brush come from the DC anew for each drawing call. In OPAQUE mode the DC's
// background colour fills the gaps of dashed pens and hatched brushes; otherwise the gaps show
// what was there.
void SetupShape(Canvas& c, bool withBrush) {
  DC& dc = c.dc();
  c.p().setPen(MakePen(dc));
  c.p().setBrush(withBrush ? MakeBrush(dc, dc.st.brush) : QBrush(Qt::NoBrush));
  c.p().setBackgroundMode(dc.st.bkMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
  c.p().setBackground(ToColor(dc, dc.st.bk));
}

// The corners may come in either order. With l = 10 and r = 20 the width is 9, and a one-pixel pen
// then covers columns 10 to 19.
QRect Box(int l, int t, int r, int b) {
  if (r < l) std::swap(l, r);
  if (b < t) std::swap(t, b);
  return QRect(l, t, r - l - 1, b - t - 1);  // Qt's outline covers right and bottom: Windows' stops before
}

bool InsideFrame(DC& dc, QRect& box) {
  Pen* pen = GetPen(dc.st.pen);
  if (pen && pen->lp.lopnStyle == PS_INSIDEFRAME && pen->lp.lopnWidth.x > 1) {
    int w = pen->lp.lopnWidth.x;
    // Qt centres a wide pen on the outline, so the box shrinks by about half the pen on each side.
    // The halves round differently: width 4 moves left and top by 2 but right and bottom by 1,
    // because Box has already taken one unit off there.
    box.adjust(w / 2, w / 2, -(w - 1) / 2, -(w - 1) / 2);
    return true;
  }
  return false;
}

}  // namespace

}  // namespace pelquin::gdi

using namespace pelquin::gdi;

// Each coordinate is cut to 16 bits to fit the result. A return of 0 can mean a bad DC or an old
// position of (0, 0); MoveToEx tells the two apart.
DWORD MoveTo(HDC h, int x, int y) {
  POINT old{0, 0};
  if (!MoveToEx(h, x, y, &old)) return 0;
  return MAKELONG(WORD(old.x), WORD(old.y));
}

// The position is kept in logical units, the units in which LineTo hands it to the painter. The
// old value is written out before it is replaced.
BOOL MoveToEx(HDC h, int x, int y, LPPOINT old) {
  DC* dc = GetDC_(h);
  if (!dc) return FALSE;
  if (old) *old = {dc->st.pos.x(), dc->st.pos.y()};
  dc->st.pos = QPoint(x, y);
  return TRUE;
}

DWORD GetCurrentPosition(HDC h) {
  DC* dc = GetDC_(h);
  return dc ? MAKELONG(WORD(dc->st.pos.x()), WORD(dc->st.pos.y())) : 0;
}

BOOL GetCurrentPositionEx(HDC h, LPPOINT p) {
  DC* dc = GetDC_(h);
  if (!dc || !p) return FALSE;
  *p = {dc->st.pos.x(), dc->st.pos.y()};
  return TRUE;
}

BOOL LineTo(HDC h, int x, int y) {
  DC* dc = GetDC_(h);
  if (!dc) return FALSE;
  QPoint from = dc->st.pos, to(x, y);
  // The position moves before the pen, canvas and raster mode are checked, so a line that draws
  // nothing, with a null pen for example, still advances it.
  dc->st.pos = to;
  Pen* pen = GetPen(dc->st.pen);
  if (!pen || pen->lp.lopnStyle == PS_NULL) return TRUE;
  Canvas c(*dc);
  if (!c.ok()) return TRUE;
  if (!c.applyRop2()) return TRUE;
  SetupShape(c, false);
  // A wide pen is drawn even when both ends are the same point, while a thin line of no length is
  // skipped below.
  if (pen->lp.lopnWidth.x > 1) {
    c.p().drawLine(from, to);
    return TRUE;
  }
  // A thin line stops one pixel before its end point; Qt's flat-capped
  // cosmetic lines leave out the last pixel the same way.
  if (from != to) c.p().drawLine(from, to);
  return TRUE;
}

// Each segment is a separate LineTo, which starts at the position the previous one left: three
// points make two lines. Dash patterns therefore start afresh at each vertex.
BOOL Polyline(HDC h, const POINT* pts, int n) {
  DC* dc = GetDC_(h);
  if (!dc || !pts || n < 2) return FALSE;
  QPoint keep = dc->st.pos;
  dc->st.pos = QPoint(pts[0].x, pts[0].y);
  for (int i = 1; i < n; ++i) LineTo(h, pts[i].x, pts[i].y);
  dc->st.pos = keep;  // Polyline leaves the current position alone
  return TRUE;
}

BOOL Polygon(HDC h, const POINT* pts, int n) {
  DC* dc = GetDC_(h);
  if (!dc || !pts || n < 2) return FALSE;
  Canvas c(*dc);
  if (!c.ok() || !c.applyRop2()) return TRUE;
  SetupShape(c, true);
  QPolygon poly;
  for (int i = 0; i < n; ++i) poly << QPoint(pts[i].x, pts[i].y);
  // QPainter joins the last point to the first, so callers need not repeat it. The fill mode
  // matters only where edges cross or overlap.
  c.p().drawPolygon(poly, dc->st.polyFill == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
  return TRUE;
}

namespace {
// A shape drawn in its bounding box with the DC's pen, and its brush when
// filled: FALSE for a bad DC; TRUE, drawing nothing, when the raster mode
// leaves nothing to draw.
template <class Draw>
BOOL Shape(HDC h, int l, int t, int r, int b, bool filled, bool insideFrame, Draw draw) {
  DC* dc = GetDC_(h);
  if (!dc) return FALSE;
  // The canvas must exist and take the raster mode before SetupShape uses its painter. The
  // callback receives the box in logical units, with its corners in order and already shrunk for
  // an inside-frame pen.
  Canvas c(*dc);
  if (!c.ok() || !c.applyRop2()) return TRUE;
  SetupShape(c, filled);
  QRect box = Box(l, t, r, b);
  if (insideFrame) InsideFrame(*dc, box);
  draw(c.p(), box);
  return TRUE;
}

// Angles of Arc and Pie: counter-clockwise from the radial through the start
// point to the radial through the end point, in Qt's 1/16 degrees.
void ArcAngles(const QRect& box, int xs, int ys, int xe, int ye, int* start, int* span) {
  QPointF c = QRectF(box).center();
  // The y difference is negated because y grows downwards on the image while Qt's angles run
  // counter-clockwise.
  double a0 = std::atan2(-(ys - c.y()), xs - c.x()) * 180.0 / M_PI;
  double a1 = std::atan2(-(ye - c.y()), xe - c.x()) * 180.0 / M_PI;
  // With centre (50, 50), start (50, 0) and end (100, 50), a0 is 90 and a1 is 0; the sweep of -90
  // becomes 270, a span of 4320. Equal radials give 0, which becomes 360: the whole ellipse.
  double sweep = a1 - a0;
  while (sweep <= 0) sweep += 360.0;
  *start = int(std::lround(a0 * 16));
  *span = int(std::lround(sweep * 16));
}
}  // namespace

BOOL Rectangle(HDC h, int l, int t, int r, int b) {
  return Shape(h, l, t, r, b, true, true, [](QPainter& p, const QRect& box) { p.drawRect(box); });
}

BOOL RoundRect(HDC h, int l, int t, int r, int b, int ew, int eh) {
  return Shape(h, l, t, r, b, true, true, [&](QPainter& p, const QRect& box) {
    // ew and eh are the full width and height of the corner ellipse, while Qt takes radii, so 10
    // becomes 5.0. AbsoluteSize keeps Qt from reading them as percentages of the box.
    p.drawRoundedRect(box, ew / 2.0, eh / 2.0, Qt::AbsoluteSize);
  });
}

BOOL Ellipse(HDC h, int l, int t, int r, int b) {
  return Shape(h, l, t, r, b, true, true, [](QPainter& p, const QRect& box) { p.drawEllipse(box); });
}

BOOL Arc(HDC h, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  // An arc encloses nothing, so the brush is left out, and an inside-frame pen does not shrink the
  // box.
  return Shape(h, l, t, r, b, false, false, [&](QPainter& p, const QRect& box) {
    int start, span;
    ArcAngles(box, xs, ys, xe, ye, &start, &span);
    p.drawArc(box, start, span);
  });
}

BOOL Pie(HDC h, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return Shape(h, l, t, r, b, true, false, [&](QPainter& p, const QRect& box) {
    int start, span;
    ArcAngles(box, xs, ys, xe, ye, &start, &span);
    p.drawPie(box, start, span);
  });
}

int FillRect(HDC h, LPCRECT r, HBRUSH brush) {
  DC* dc = GetDC_(h);
  if (!dc || !r) return 0;
  QBrush br = MakeBrush(*dc, brush);
  // A null handle and a real brush that paints nothing both count as success. Only a value above
  // 31 that names no brush returns 0.
  if (br.style() == Qt::NoBrush) return (uintptr_t)brush > 31 && !GetBrush(brush) ? 0 : 1;
  Canvas c(*dc);
  if (!c.ok()) return 1;
  if (r->right <= r->left || r->bottom <= r->top) return 1;
  // Right and bottom are exclusive: left 2 and right 5 give width 3, covering units 2, 3 and 4.
  QRectF q(r->left, r->top, r->right - r->left, r->bottom - r->top);
  c.p().setBackgroundMode(dc->st.bkMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
  c.p().setBackground(ToColor(*dc, dc->st.bk));
  c.p().fillRect(q, br);
  return 1;
}

// The frame is four filled strips one logical unit thick, drawn inside the rectangle with the
// brush; the DC's pen plays no part. The corners are filled twice, which is harmless for a plain
// fill.
int FrameRect(HDC h, LPCRECT r, HBRUSH brush) {
  DC* dc = GetDC_(h);
  if (!dc || !r) return 0;
  if (r->right <= r->left || r->bottom <= r->top) return 1;
  QBrush br = MakeBrush(*dc, brush);
  Canvas c(*dc);
  if (!c.ok()) return 1;
  int l = r->left, t = r->top, w = r->right - r->left, hh = r->bottom - r->top;
  c.p().fillRect(QRectF(l, t, w, 1), br);
  c.p().fillRect(QRectF(l, t + hh - 1, w, 1), br);
  c.p().fillRect(QRectF(l, t, 1, hh), br);
  c.p().fillRect(QRectF(l + w - 1, t, 1, hh), br);
  return 1;
}

void InvertRect(HDC h, LPCRECT r) {
  DC* dc = GetDC_(h);
  if (!dc || !r) return;
  Canvas c(*dc);
  if (!c.ok()) return;
  // This mode inverts what is already there and ignores the fill colour, so black is only a
  // placeholder. A second call over the same pixels restores them.
  c.p().setCompositionMode(QPainter::RasterOp_NotDestination);
  c.p().fillRect(QRectF(r->left, r->top, r->right - r->left, r->bottom - r->top), Qt::black);
}

void DrawFocusRect(HDC h, LPCRECT r) {
  DC* dc = GetDC_(h);
  if (!dc || !r || r->right <= r->left || r->bottom <= r->top) return;
  // Pixels are changed directly in the image, without a Canvas, so clipping, mapping and the drew
  // flag are handled here by hand. A DC without an image, such as a printer, draws nothing.
  QImage* img = TargetImage(*dc);
  if (!img) return;
  // Every other pixel of the outline inverted, so a second call removes it.
  QRegion clip = EffectiveClip(*dc);
  // A surface DC's device (0, 0) lies at origin in the window's image, and the clip is in image
  // coordinates, so the rectangle has to be shifted to match.
  QPoint off = dc->type == DCType::Surface ? dc->origin : QPoint();
  QRect dev = ToDeviceRect(*dc, *r).translated(off);
  auto flip = [&](int x, int y) {
    // The dot pattern follows image coordinates rather than the rectangle's corner, so the same
    // rectangle picks the same pixels each time. The bounds test must come before setPixel.
    if (((x + y) & 1) == 0 && img->rect().contains(x, y) && clip.contains(QPoint(x, y)))
      img->setPixel(x, y, img->pixel(x, y) ^ 0x00FFFFFF);
  };
  for (int x = dev.left(); x <= dev.right(); ++x) {
    flip(x, dev.top());
    // No pixel may be flipped twice, since the second flip would cancel the first. Hence the test
    // for a one-row box here, and the side loop below that leaves out the corners.
    if (dev.bottom() != dev.top()) flip(x, dev.bottom());
  }
  for (int y = dev.top() + 1; y < dev.bottom(); ++y) {
    flip(dev.left(), y);
    if (dev.right() != dev.left()) flip(dev.right(), y);
  }
  dc->drew = true;
}

BOOL FillRgn(HDC h, HRGN rgn, HBRUSH brush) {
  DC* dc = GetDC_(h);
  Region* r = GetRegion(rgn);
  if (!dc || !r) return FALSE;
  QBrush br = MakeBrush(*dc, brush);
  Canvas c(*dc);
  if (!c.ok()) return TRUE;
  // The rectangles of a QRegion do not overlap, so each part is filled once. They are passed in
  // logical units and the canvas maps them.
  for (const QRect& q : r->rgn) c.p().fillRect(q, br);
  return TRUE;
}

// A bad region is left for FillRgn to refuse.
BOOL PaintRgn(HDC h, HRGN rgn) {
  DC* dc = GetDC_(h);
  return dc ? FillRgn(h, rgn, (HBRUSH)dc->st.brush) : FALSE;
}

BOOL FrameRgn(HDC h, HRGN rgn, HBRUSH brush, int w, int hh) {
  DC* dc = GetDC_(h);
  Region* r = GetRegion(rgn);
  if (!dc || !r || w < 1 || hh < 1) return FALSE;
  // The frame: the region less the region shrunk by w and h.
  QRegion inner = r->rgn;
  // A point stays in the inner part only if the points w to either side and hh above and below
  // also belong to the region. For columns 0 to 99 and w = 3, the shifted copies cover 3 to 102
  // and -3 to 96, so inner keeps 3 to 96 and the frame is three columns on each side.
  inner &= r->rgn.translated(w, 0);
  inner &= r->rgn.translated(-w, 0);
  inner &= r->rgn.translated(0, hh);
  inner &= r->rgn.translated(0, -hh);
  QRegion frame = r->rgn.subtracted(inner);
  QBrush br = MakeBrush(*dc, brush);
  Canvas c(*dc);
  if (!c.ok()) return TRUE;
  for (const QRect& q : frame) c.p().fillRect(q, br);
  return TRUE;
}

BOOL InvertRgn(HDC h, HRGN rgn) {
  DC* dc = GetDC_(h);
  Region* r = GetRegion(rgn);
  if (!dc || !r) return FALSE;
  Canvas c(*dc);
  if (!c.ok()) return TRUE;
  c.p().setCompositionMode(QPainter::RasterOp_NotDestination);
  // This relies on the region's rectangles being disjoint: an overlap would be inverted twice and
  // look untouched.
  for (const QRect& q : r->rgn) c.p().fillRect(q, Qt::black);
  return TRUE;
}

namespace {
// Where a logical point lies in the target image, or false when outside it
// or the clip.
bool PixelAt(DC& dc, int x, int y, QImage** img, QPoint* at) {
  *img = TargetImage(dc);
  if (!*img) return false;
  QPoint p = ToDevice(dc, QPoint(x, y));
  if (dc.type == DCType::Surface) p += dc.origin;
  // Both tests use image coordinates, which is why the origin is added first. The output point is
  // set only on success, whereas img is set in either case.
  if (!(*img)->rect().contains(p) || !EffectiveClip(dc).contains(p)) return false;
  *at = p;
  return true;
}
}  // namespace

COLORREF SetPixel(HDC h, int x, int y, COLORREF c) {
  DC* dc = GetDC_(h);
  if (!dc) return CLR_INVALID;
  QImage* img;
  QPoint at;
  if (!PixelAt(*dc, x, y, &img, &at)) {
    // A printer has no image to write to, so the pixel becomes a filled square of one logical
    // unit. The requested colour is returned as given, even if the canvas could not be opened.
    if (dc->type == DCType::Printer) {
      Canvas cv(*dc);
      if (cv.ok()) cv.p().fillRect(QRect(x, y, 1, 1), ToColor(*dc, c));
      return c;
    }
    return CLR_INVALID;
  }
  QColor q = ToColor(*dc, c);
  img->setPixel(at, q.rgb());
  dc->drew = true;
  // The result is the colour as ToColor turned it out, which can differ from the one asked for.
  return FromColor(q.rgb());
}

COLORREF GetPixel(HDC h, int x, int y) {
  DC* dc = GetDC_(h);
  if (!dc) return CLR_INVALID;
  QImage* img;
  QPoint at;
  if (!PixelAt(*dc, x, y, &img, &at)) return CLR_INVALID;
  return FromColor(img->pixel(at));
}

// ---- Raster operations --------------------------------------------------------------

namespace pelquin::gdi {

void ApplyRop3(QImage& dst, const QRect& dstRect, const QImage* src, QPoint srcOrigin, const QBrush* pattern,
               DWORD rop, const QRegion& clip, bool monoDst) {
  // dst must have 32-bit pixels, as its rows are written as QRgb. srcOrigin is the source pixel
  // that belongs at dstRect's top left corner, even when clipping cuts that corner off.
  QRect area = dstRect.intersected(dst.rect());
  if (area.isEmpty()) return;
  QRegion where = clip.intersected(area);
  if (where.isEmpty()) return;
  // The third byte of the operation is its truth table: SRCCOPY, 0x00CC0020, gives 0xCC.
  BYTE code = BYTE(rop >> 16);
  // The pattern, rendered once over the area, aligned to the image origin.
  QImage pat;
  if (pattern) {
    pat = QImage(area.size(), QImage::Format_RGB32);
    pat.fill(Qt::black);
    QPainter pp(&pat);
    QBrush b = *pattern;
    // pat starts at the area's corner, so the brush is shifted back by that much. With an area
    // starting at column 13 and a pattern 8 wide, the first column shown is pattern column 5, and
    // neighbouring fills join without a seam.
    b.setTransform(QTransform::fromTranslate(-area.left(), -area.top()));
    pp.fillRect(pat.rect(), b);
  }
  // Pixels are read straight from 32-bit rows (the source in a form whose
  // low 24 bits are its colour).
  QImage srcRows;
  if (src) {
    const QImage::Format f = src->format();
    srcRows = f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ? *src
                                                                     : src->convertToFormat(QImage::Format_ARGB32);
  }
  const int srcW = srcRows.width(), srcH = srcRows.height();
  for (const QRect& r : where) {
    for (int y = r.top(); y <= r.bottom(); ++y) {
      QRgb* line = reinterpret_cast<QRgb*>(dst.scanLine(y));
      // Rows count from dstRect, not from the clipped area: if dstRect starts at -5, image row 0
      // reads source row 5. Pixels beyond the source count as 0.
      const int sy = srcOrigin.y() + (y - dstRect.top());
      const QRgb* srcLine =
          src && sy >= 0 && sy < srcH ? reinterpret_cast<const QRgb*>(srcRows.constScanLine(sy)) : nullptr;
      const QRgb* patLine = pattern ? reinterpret_cast<const QRgb*>(pat.constScanLine(y - area.top())) : nullptr;
      for (int x = r.left(); x <= r.right(); ++x) {
        uint32_t D = line[x] & 0xFFFFFF;
        uint32_t S = 0, P = 0;
        if (srcLine) {
          const int sx = srcOrigin.x() + (x - dstRect.left());
          if (sx >= 0 && sx < srcW) S = srcLine[sx] & 0xFFFFFF;
        }
        if (patLine) P = patLine[x - area.left()] & 0xFFFFFF;
        uint32_t out = 0;
        // The listed codes are shortcuts for common operations; the default branch gives the same
        // result for any code, only more slowly.
        switch (code) {
          case 0xCC: out = S; break;
          case 0xF0: out = P; break;
          case 0x88: out = S & D; break;
          case 0xEE: out = S | D; break;
          case 0x66: out = S ^ D; break;
          case 0x55: out = ~D; break;
          case 0x33: out = ~S; break;
          case 0x5A: out = P ^ D; break;
          case 0x00: out = 0; break;
          case 0xFF: out = 0xFFFFFF; break;
          default:
            // Bit k of the code is the result for the inputs P = bit 2, S = bit 1 and D = bit 0 of
            // k. Each set bit adds the positions where the inputs match. Code 0x88 has bits 3 and
            // 7 set: ~P & S & D together with P & S & D, which is S & D.
            for (int k = 0; k < 8; ++k) {
              if (!((code >> k) & 1)) continue;
              uint32_t t = ((k & 4) ? P : ~P) & ((k & 2) ? S : ~S) & ((k & 1) ? D : ~D);
              out |= t;
            }
        }
        out &= 0xFFFFFF;
        if (monoDst) {
          // The threshold is an average channel value of 128. Pure red sums to 255 and turns
          // black; yellow sums to 510 and turns white. This keeps a monochrome bitmap to its two
          // colours.
          int sum = int(out & 0xFF) + int((out >> 8) & 0xFF) + int((out >> 16) & 0xFF);
          out = sum >= 384 ? 0xFFFFFF : 0;
        }
        line[x] = 0xFF000000u | out;
      }
    }
  }
}

}  // namespace pelquin::gdi

namespace {

// Shifting by 2 lines up the table entries for S = 1 with those for S = 0; if any pair differs,
// the source matters. 0xCC gives 0x33 under the mask, so it does; 0xF0 gives 0, so it does not.
bool RopUsesSource(DWORD rop) { return (((rop >> 2) ^ rop) & 0x330000) != 0; }
// The same test for the pattern, whose entries lie four bits apart: 0xF0 differs from its shifted
// self in the low half, 0xCC does not.
bool RopUsesPattern(DWORD rop) { return (((rop >> 4) ^ rop) & 0x0F0000) != 0; }

QRect DeviceBox(const DC& dc, int x, int y, int w, int h, bool* flipX, bool* flipY) {
  QPoint a = ToDevice(dc, QPoint(x, y)), b = ToDevice(dc, QPoint(x + w, y + h));
  if (flipX) *flipX = b.x() < a.x();
  if (flipY) *flipY = b.y() < a.y();
  // A negative size or a reversed axis puts b before a. The box is put in order and the flags
  // remember the direction: in MM_TEXT, x = 10 and w = -4 give columns 6 to 9 with flipX set. A
  // size of 0 gives an empty box.
  return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
               QPoint(std::max(a.x(), b.x()) - 1, std::max(a.y(), b.y()) - 1));
}

// The source pixels, in the destination's colour depth: a monochrome source
// takes the destination's text (0) and background (1) colours; a colour
// source into monochrome is white where it has the source's background.
QImage SourcePixels(DC& src, const QRect& devRect, DC& dst) {
  QImage* img = TargetImage(src);
  if (!img) return QImage();
  QRect r = devRect;
  if (src.type == DCType::Surface) {
    r.translate(src.origin);
    // A window's pixels may be read outside the DC's clip.
    if (src.hwnd) pelquin::PrepareSurface(src.hwnd, QRegion(r));
  }
  // The copy separates the source from its image, so a blit between overlapping parts of one
  // surface reads the pixels as they were before any were written.
  QImage part = img->copy(r).convertToFormat(QImage::Format_RGB32);
  bool srcMono = IsMono(src), dstMono = IsMono(dst);
  if (srcMono && !dstMono) {
    QRgb fg = ToColor(dst, dst.st.text).rgb(), bg = ToColor(dst, dst.st.bk).rgb();
    for (int y = 0; y < part.height(); ++y) {
      QRgb* line = reinterpret_cast<QRgb*>(part.scanLine(y));
      for (int x = 0; x < part.width(); ++x) line[x] = (line[x] & 0xFFFFFF) ? bg : fg;
    }
  } else if (!srcMono && dstMono) {
    // The background colour comes from the source DC here, while the opposite conversion above
    // takes its colours from the destination. Only an exact match turns white.
    QRgb bk = ToColor(src, src.st.bk).rgb() & 0xFFFFFF;
    for (int y = 0; y < part.height(); ++y) {
      QRgb* line = reinterpret_cast<QRgb*>(part.scanLine(y));
      for (int x = 0; x < part.width(); ++x) line[x] = (line[x] & 0xFFFFFF) == bk ? 0xFFFFFFFF : 0xFF000000;
    }
  }
  return part;
}

BOOL Blt(HDC hdst, int x, int y, int w, int h, HDC hsrc, int xs, int ys, int ws, int hs, DWORD rop, bool stretch) {
  DC* dst = GetDC_(hdst);
  if (!dst) return FALSE;
  bool useSrc = RopUsesSource(rop), usePat = RopUsesPattern(rop);
  // The source handle is looked up only when the operation reads it, so BLACKNESS or PATCOPY work
  // with a null source.
  DC* src = useSrc ? GetDC_(hsrc) : nullptr;
  if (useSrc && !src) return FALSE;
  bool fx = false, fy = false, sfx = false, sfy = false;
  QRect drect = DeviceBox(*dst, x, y, w, h, &fx, &fy);
  if (drect.isEmpty()) return TRUE;
  QImage srcImg;
  if (useSrc) {
    QRect srect = DeviceBox(*src, xs, ys, stretch ? ws : w, stretch ? hs : h, &sfx, &sfy);
    if (srect.isEmpty()) return TRUE;
    srcImg = SourcePixels(*src, srect, *dst);
    if (srcImg.isNull()) return FALSE;
    // Sizes can differ even without stretch, because the two DCs may map logical units to pixels
    // differently. After this, source and destination pixels correspond one to one, as ApplyRop3
    // needs.
    if (srcImg.size() != drect.size()) {
      srcImg = srcImg.scaled(drect.size(), Qt::IgnoreAspectRatio,
                             dst->st.stretch == 4 /* HALFTONE */ ? Qt::SmoothTransformation
                                                                 : Qt::FastTransformation);
    }
    // Mirroring is needed only when the directions disagree; if both sides run backwards, the two
    // reversals cancel out.
    if (fx != sfx || fy != sfy) srcImg = srcImg.mirrored(fx != sfx, fy != sfy);
  }
  QBrush pattern = usePat ? MakeBrush(*dst, dst->st.brush) : QBrush();
  QImage* target = TargetImage(*dst);
  if (target) {
    QRect imgRect = dst->type == DCType::Surface ? drect.translated(dst->origin) : drect;
    ApplyRop3(*target, imgRect, useSrc ? &srcImg : nullptr, QPoint(0, 0), usePat ? &pattern : nullptr, rop,
              EffectiveClip(*dst), IsMono(*dst));
    // ApplyRop3 writes to the image without a painter, so the change has to be recorded here.
    dst->drew = true;
    return TRUE;
  }
  // A printer takes copies and fills; other raster operations need pixels it
  // does not keep.
  Canvas c(*dst, false);
  // drect is already in device units, so the canvas is opened without the logical mapping, which
  // would otherwise be applied twice.
  if (!c.ok()) return FALSE;
  if (useSrc) {
    c.p().drawImage(drect.topLeft(), rop == NOTSRCCOPY ? [&] {
      QImage inv = srcImg;
      inv.invertPixels();
      return inv;
    }() : srcImg);
  } else if (rop == BLACKNESS) {
    c.p().fillRect(drect, Qt::black);
  } else if (rop == WHITENESS) {
    c.p().fillRect(drect, Qt::white);
  } else if (usePat) {
    c.p().fillRect(drect, pattern);
  }
  return TRUE;
}

}  // namespace

BOOL PatBlt(HDC h, int x, int y, int w, int hh, DWORD rop) {
  // Operations that need a source are refused here, so the null handle and zero source sizes
  // passed on are not used.
  if (RopUsesSource(rop)) return FALSE;
  return Blt(h, x, y, w, hh, nullptr, 0, 0, 0, 0, rop, false);
}

BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int xs, int ys, DWORD rop) {
  return Blt(dst, x, y, w, h, src, xs, ys, w, h, rop, false);
}

// The source size is in the source DC's logical units. Giving one of the two widths or heights a
// negative sign mirrors the picture along that axis, through the flags of DeviceBox.
BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int xs, int ys, int ws, int hs, DWORD rop) {
  return Blt(dst, x, y, w, h, src, xs, ys, ws, hs, rop, true);
}
