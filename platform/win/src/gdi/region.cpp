// Rectangle helpers, regions and the clipping of a DC.
#include "gdi/gdi_internal.h"

using namespace pelquin::gdi;

// In a RECT the right and bottom edges lie outside the area; the methods below rely on that. A
// null pointer makes these helpers do nothing.
void SetRect(LPRECT r, int l, int t, int rr, int b) {
  if (r) *r = {l, t, rr, b};
}
void SetRectEmpty(LPRECT r) {
  if (r) *r = {0, 0, 0, 0};
}
void CopyRect(LPRECT d, LPCRECT s) {
  if (d && s) *d = *s;
}
// Negative amounts shrink the rectangle and may push its edges past each other; IsRectEmpty then
// reports it as empty.
void InflateRect(LPRECT r, int dx, int dy) {
  if (!r) return;
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
}
void OffsetRect(LPRECT r, int dx, int dy) {
  if (!r) return;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
}
// Null counts as empty, and so do edges that meet or cross.
BOOL IsRectEmpty(LPCRECT r) { return !r || r->right <= r->left || r->bottom <= r->top; }
// Compares the edges, so two empty rectangles at different places are not equal.
BOOL EqualRect(LPCRECT a, LPCRECT b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
// {0, 0, 10, 10} contains (9, 9) but not (10, 10).
BOOL PtInRect(LPCRECT r, POINT p) { return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom; }
BOOL IntersectRect(LPRECT d, LPCRECT a, LPCRECT b) {
  if (!d || !a || !b) return FALSE;
  // Worked out in a local, so d may be the same rectangle as a or b.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  // Rectangles that merely touch do not intersect: 0 to 10 and 10 to 20 give left 10 and right 10.
  if (IsRectEmpty(&r)) {
    SetRectEmpty(d);
    return FALSE;
  }
  *d = r;
  return TRUE;
}
BOOL UnionRect(LPRECT d, LPCRECT a, LPCRECT b) {
  if (!d || !a || !b) return FALSE;
  // An empty rectangle is left out, as its coordinates would otherwise stretch the union.
  bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
  if (ea && eb) {
    SetRectEmpty(d);
    return FALSE;
  }
  if (ea) {
    *d = *b;
  } else if (eb) {
    *d = *a;
  } else {
    *d = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
          std::max(a->bottom, b->bottom)};
  }
  return TRUE;
}
BOOL SubtractRect(LPRECT d, LPCRECT a, LPCRECT b) {
  if (!d || !a || !b) return FALSE;
  RECT r = *a;
  RECT i;
  if (IntersectRect(&i, a, b)) {
    // Only a cut that leaves a rectangle changes the result.
    if (i.top <= a->top && i.bottom >= a->bottom) {
      // The cut spans the full height, so one side can move: {0, 0, 10, 10} less {0, 0, 4, 10}
      // gives left 4. If b covers all of a, left becomes 10 and the result is empty. A cut from 3
      // to 6 touches neither side and leaves a as it was.
      if (i.left <= a->left) r.left = std::min(i.right, a->right);
      else if (i.right >= a->right) r.right = std::max(i.left, a->left);
    } else if (i.left <= a->left && i.right >= a->right) {
      if (i.top <= a->top) r.top = std::min(i.bottom, a->bottom);
      else if (i.bottom >= a->bottom) r.bottom = std::max(i.top, a->top);
    }
  }
  *d = r;
  return !IsRectEmpty(&r);
}

namespace {
int Complexity(const QRegion& r) {
  if (r.isEmpty()) return NULLREGION;
  return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
QRect FromRect(int l, int t, int r, int b) {
  // Crossed edges give an empty rectangle; they are not swapped as in CreateRectRgn.
  if (r <= l || b <= t) return QRect();
  return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}
void ToRect(const QRect& q, LPRECT r) {
  // The reverse of FromRect: QRect's right and bottom are the last pixels inside, so 19 becomes
  // 20.
  if (q.isEmpty()) *r = {0, 0, 0, 0};
  else *r = {q.left(), q.top(), q.right() + 1, q.bottom() + 1};
}
}  // namespace

int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
  Region* d = GetRegion(dst);
  Region* ra = GetRegion(a);
  if (!d || !ra) return ERROR;
  // RGN_COPY does not look at b, which may then be null.
  Region* rb = mode == RGN_COPY ? nullptr : GetRegion(b);
  if (mode != RGN_COPY && !rb) return ERROR;
  // Built apart from the operands, so dst may also be a or b; an unknown mode leaves it unchanged.
  QRegion out;
  switch (mode) {
    case RGN_AND: out = ra->rgn.intersected(rb->rgn); break;
    case RGN_OR: out = ra->rgn.united(rb->rgn); break;
    case RGN_XOR: out = ra->rgn.xored(rb->rgn); break;
    case RGN_DIFF: out = ra->rgn.subtracted(rb->rgn); break;
    case RGN_COPY: out = ra->rgn; break;
    default: return ERROR;
  }
  d->rgn = out;
  return Complexity(out);
}

BOOL EqualRgn(HRGN a, HRGN b) {
  Region* ra = GetRegion(a);
  Region* rb = GetRegion(b);
  return ra && rb && ra->rgn == rb->rgn;
}

int OffsetRgn(HRGN h, int dx, int dy) {
  Region* r = GetRegion(h);
  if (!r) return ERROR;
  r->rgn.translate(dx, dy);
  return Complexity(r->rgn);
}

int GetRgnBox(HRGN h, LPRECT out) {
  Region* r = GetRegion(h);
  if (!r || !out) return ERROR;
  ToRect(r->rgn.boundingRect(), out);
  return Complexity(r->rgn);
}

void SetRectRgn(HRGN h, int l, int t, int rr, int b) {
  if (Region* r = GetRegion(h)) r->rgn = QRegion(FromRect(l, t, rr, b));
}

BOOL PtInRegion(HRGN h, int x, int y) {
  Region* r = GetRegion(h);
  return r && r->rgn.contains(QPoint(x, y));
}

BOOL RectInRegion(HRGN h, LPCRECT rc) {
  Region* r = GetRegion(h);
  return r && rc && r->rgn.intersects(FromRect(rc->left, rc->top, rc->right, rc->bottom));
}

// ---- Clipping of a DC: kept in device units ---------------------------------------

namespace {
// The clip that the calls below start from, counted from the DC's own corner. Without a clip of
// its own a DC has its whole area.
QRegion CurrentClip(DC& dc) {
  if (dc.st.hasClip) return dc.st.clip;
  QSize s = DeviceSize(dc);
  QRegion all(QRect(QPoint(0, 0), s));
  // baseClip is counted from the corner of the surface: with origin (20, 30), its point (20, 30)
  // becomes (0, 0).
  if (dc.type == DCType::Surface) all = dc.baseClip.translated(-dc.origin);
  return all;
}
}  // namespace

int SelectClipRgn(HDC h, HRGN rgn) {
  DC* dc = GetDC_(h);
  if (!dc) return ERROR;
  // A null region takes the clip away, so the DC has its whole area again.
  if (!rgn) {
    dc->st.hasClip = false;
    dc->st.clip = QRegion();
    return Complexity(CurrentClip(*dc));
  }
  Region* r = GetRegion(rgn);
  if (!r) return ERROR;
  dc->st.hasClip = true;
  dc->st.clip = r->rgn;  // a copy: the caller may delete its region
  return Complexity(EffectiveClip(*dc));
}

int IntersectClipRect(HDC h, int l, int t, int r, int b) {
  DC* dc = GetDC_(h);
  if (!dc) return ERROR;
  RECT lr{l, t, r, b};
  QRect dev = ToDeviceRect(*dc, lr);
  // CurrentClip has to be read before hasClip is set; the other way round it would return the
  // stored clip, which is empty in a DC that had none.
  dc->st.clip = CurrentClip(*dc).intersected(dev);
  dc->st.hasClip = true;
  return Complexity(EffectiveClip(*dc));
}

int ExcludeClipRect(HDC h, int l, int t, int r, int b) {
  DC* dc = GetDC_(h);
  if (!dc) return ERROR;
  RECT lr{l, t, r, b};
  QRect dev = ToDeviceRect(*dc, lr);
  // In a DC without a clip this cuts the hole out of the whole area, which then becomes its clip.
  dc->st.clip = CurrentClip(*dc).subtracted(dev);
  dc->st.hasClip = true;
  return Complexity(EffectiveClip(*dc));
}

int OffsetClipRgn(HDC h, int dx, int dy) {
  DC* dc = GetDC_(h);
  if (!dc) return ERROR;
  // Without a clip of its own, the DC gets its whole area, moved, as its clip.
  dc->st.clip = CurrentClip(*dc).translated(dx, dy);
  dc->st.hasClip = true;
  return Complexity(EffectiveClip(*dc));
}

int GetClipBox(HDC h, LPRECT out) {
  DC* dc = GetDC_(h);
  if (!dc || !out) return ERROR;
  QRegion clip = EffectiveClip(*dc);
  // On a surface the effective clip is counted from the surface's corner, so the origin comes off
  // before the change to logical units.
  if (dc->type == DCType::Surface) clip.translate(-dc->origin);
  // Its bottom right is the last pixel inside, hence the added (1, 1) below. The corners are
  // sorted after conversion, since a mapping may flip an axis.
  QRect b = clip.boundingRect();
  if (b.isEmpty()) {
    *out = {0, 0, 0, 0};
    return NULLREGION;
  }
  // Back to logical units.
  QPoint a = ToLogical(*dc, b.topLeft()), c = ToLogical(*dc, b.bottomRight() + QPoint(1, 1));
  *out = {std::min(a.x(), c.x()), std::min(a.y(), c.y()), std::max(a.x(), c.x()), std::max(a.y(), c.y())};
  return Complexity(clip);
}

BOOL PtVisible(HDC h, int x, int y) {
  DC* dc = GetDC_(h);
  if (!dc) return FALSE;
  QPoint p = ToDevice(*dc, QPoint(x, y));
  // The opposite step to GetClipBox: the point moves into the surface's coordinates, where the
  // effective clip is.
  if (dc->type == DCType::Surface) p += dc->origin;
  return EffectiveClip(*dc).contains(p);
}

BOOL RectVisible(HDC h, LPCRECT r) {
  DC* dc = GetDC_(h);
  if (!dc || !r) return FALSE;
  QRect dev = ToDeviceRect(*dc, *r);
  if (dc->type == DCType::Surface) dev.translate(dc->origin);
  // One shared pixel is enough; the rectangle need not be wholly visible.
  return EffectiveClip(*dc).intersects(dev);
}
