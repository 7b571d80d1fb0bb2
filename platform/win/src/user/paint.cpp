// Update regions, WM_PAINT, device contexts on a window's image, the drawn
// frame (borders, caption, menu bar) and saving a window as a picture.
#include "user_internal.h"
#include "internal/surface.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include <unordered_map>

namespace pelquin::user {

namespace {
// Damage gathers per window as a region in client coordinates, and painting turns it into drawing
// on the window's own QImage. InvalidateRect and its kin add to the region, the message loop or
// UpdateWindow sends WM_PAINT, and BeginPaint takes the region out and opens a DC clipped to it.
// Open DCs stay in one table until they are released. Frame repaints travel apart from this, as a
// flag that leads to WM_NCPAINT. A window procedure may destroy its window, so code that goes on
// using a Window after calling one looks it up again.
PelquinRegionReader g_regionReader = nullptr;

struct OpenDC {
  HWND hwnd;
  QRegion clip;  // image coordinates
  QPoint origin;
};
// Keyed by the DC's handle value. ReleaseDC trusts this table to tell an open DC from one already
// released.
std::unordered_map<UINT, OpenDC> g_dcs;

// RECT excludes its right and bottom edge while QRect's corner points are inclusive, hence the -1.
// {0,0,10,5} becomes corners (0,0) and (9,4), 10 by 5 pixels, and {0,0,0,0} becomes an empty
// QRect.
QRect ToQRect(const RECT& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }

RECT ToRECT(const QRect& q) {
  if (q.isEmpty()) return {0, 0, 0, 0};
  // Built from the width and height because QRect::right() is one less than the exclusive edge a
  // RECT needs.
  return {q.left(), q.top(), q.left() + q.width(), q.top() + q.height()};
}

QColor SysColor(int index) {
  COLORREF c = GetSysColor(index);
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

HDC OpenSurfaceDC(HWND hwnd, bool whole, const QRegion& clipClient) {
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  // The screen's image waits for the first drawing or reading: most screen
  // DCs only ask for the device's capabilities.
  QImage* img = w->desktop ? &w->surface : WindowSurface(hwnd, whole);
  if (!img) return nullptr;
  QPoint origin = whole ? QPoint(0, 0) : w->client.topLeft();
  QRegion clip;
  if (whole) {
    clip = QRegion(QRect(QPoint(0, 0), img->isNull() ? SurfaceSize(w) : img->size()));
  } else {
    clip = clipClient.translated(origin).intersected(QRect(w->client.topLeft(), w->client.size()));
  }
  // What shown children cover is never seen: drawing there would only
  // touch memory (their own images are in front).
  // What siblings in front and its parents' edges hide is not the
  // window's: a child draws into its top-level window's image.
  if (!w->desktop) clip &= ShownRegion(w);
  HDC dc = CreateSurfaceDC(hwnd, img, origin, clip);
  if (dc) g_dcs[HandleValue(dc)] = {hwnd, clip, origin};
  return dc;
}

void Invalidate(Window* w, const QRegion& r, bool erase) {
  // The update region never takes in anything outside the client area here; a rectangle wholly
  // outside changes nothing, not even the erase flag.
  QRegion clipped = r.intersected(QRect(QPoint(0, 0), w->client.size()));
  if (clipped.isEmpty()) return;
  w->update += clipped;
  // An erase request sticks: a later call with erase false does not take it back.
  if (erase) w->erase = true;
  WakeLoop();
}
}  // namespace

// The drawing side may give the exact shape; otherwise the region's bounding
// box stands for it (painting too much is safe, too little is not).
// A window that goes takes its DCs with it: they point into its image.
void ReleaseDCsOf(HWND hwnd) {
  // The handles are collected first, since erasing from the map inside the range loop would
  // invalidate its iterator.
  std::vector<UINT> mine;
  for (auto& [dc, open] : g_dcs)
    if (open.hwnd == hwnd) mine.push_back(dc);
  for (UINT dc : mine) {
    g_dcs.erase(dc);
    ReleaseSurfaceDC(HandleFromValue<HDC>(dc));
  }
}

// Asks the registered reader first and falls back to GetRgnBox. False means the handle gave no
// region; an empty region is still a success, so callers can tell the two apart.
bool ReadRegion(HRGN rgn, QRegion* out) {
  if (!rgn) return false;
  if (g_regionReader && g_regionReader(rgn, out)) return true;
  RECT box;
  int kind = GetRgnBox(rgn, &box);
  if (kind == ERROR) return false;
  *out = kind == NULLREGION ? QRegion() : QRegion(ToQRect(box));
  return true;
}

namespace {
// What w and its descendants drew under r (w's window coordinates) is no
// longer theirs.
void Drop(Window* w, const QRect& r) {
  if (!w->surface.isNull()) w->filled -= r;
  for (HWND c : w->children)
    if (Window* cw = Find(c); cw && (cw->style & WS_VISIBLE) && cw->rect.translated(w->client.topLeft()).intersects(r))
      Drop(cw, r.translated(-w->client.topLeft() - cw->rect.topLeft()));
}

// What w and its descendants see again under r (w's window coordinates),
// and did not keep, they paint anew, as on Windows.
void Reveal(Window* w, const QRect& r) {
  if (w->destroying) return;
  if (!w->surface.isNull()) {
    const QRegion seen = QRegion(r).intersected(ShownRegion(w)).subtracted(w->filled);
    const QRect client(w->client.topLeft(), w->client.size());
    if (!seen.intersected(client).isEmpty()) Invalidate(w, seen.intersected(client).translated(-client.topLeft()), true);
    if (!seen.subtracted(client).isEmpty()) {
      w->ncPaint = true;
      WakeLoop();
    }
  }
  for (HWND c : w->children)
    if (Window* cw = Find(c); cw && (cw->style & WS_VISIBLE) && cw->rect.translated(w->client.topLeft()).intersects(r))
      Reveal(cw, r.translated(-w->client.topLeft() - cw->rect.topLeft()));
}
}  // namespace

void FollowCover(Window* w, bool gone) {
  Window* p = gone || !(w->style & WS_VISIBLE) || !(w->style & WS_CHILD) ? nullptr : Find(w->parent);
  const QRect now = p ? w->rect : QRect();
  if (Find(w->coverParent) == p && w->coverRect == now) return;
  // Covered: the parent and the siblings behind lose what w now hides.
  if (p && !now.isEmpty()) {
    const QPoint co = p->client.topLeft();
    if (!p->surface.isNull()) p->filled -= now.translated(co).intersected(QRect(co, p->client.size()));
    auto it = std::find(p->children.begin(), p->children.end(), w->hwnd);
    for (auto s = it == p->children.end() ? it : it + 1; s != p->children.end(); ++s)
      if (Window* sw = Find(*s); sw && (sw->style & WS_VISIBLE) && sw->rect.intersects(now))
        Drop(sw, now.translated(-sw->rect.topLeft()));
  }
  // Uncovered: what the parent (or a sibling behind) drew there before is
  // out of date.
  if (Window* old = Find(w->coverParent); old && !w->coverRect.isEmpty())
    Reveal(old, w->coverRect.translated(old->client.topLeft()).intersected(QRect(old->client.topLeft(), old->client.size())));
  w->coverParent = p ? p->hwnd : nullptr;
  w->coverRect = now;
  // What of w was hidden and is seen where it is now.
  if (p) Reveal(w, QRect(QPoint(0, 0), w->rect.size()));
}

void PaintBackground(Window* w, HDC dc, const QRect& clientRect) {
  HBRUSH brush = w->cls ? w->cls->wc.hbrBackground : nullptr;
  RECT rc = ToRECT(clientRect);
  FillRect(dc, &rc, brush);  // takes COLOR_ index + 1 brushes too
}

// The ring of pixels just inside r.  Filled, not stroked: the pen's path
// through a clip region costs many times the fill of the same pixels.
static void Outline(QPainter& p, const QRect& r, const QColor& c) {
  if (r.isEmpty()) return;
  p.fillRect(QRect(r.left(), r.top(), r.width(), 1), c);
  p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c);
  p.fillRect(QRect(r.left(), r.top(), 1, r.height()), c);
  p.fillRect(QRect(r.right(), r.top(), 1, r.height()), c);
}

void DrawNonClient(Window* w, bool active) {
  if (!w || w->desktop) return;
  QRect whole(QPoint(0, 0), w->rect.size());
  if (w->client == whole || !EnsureSurface(w) || w->surface.isNull()) return;
  QPainter p(&w->surface);
  QRegion frame = QRegion(whole).subtracted(QRegion(w->client)).intersected(ShownRegion(w));
  w->filled += frame;  // the border's fill below covers all of it
  p.setClipRegion(frame);
  DWORD s = w->style;
  p.fillRect(whole, SysColor(active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER));
  if (s & (WS_BORDER | WS_THICKFRAME | WS_DLGFRAME) || (w->exStyle & WS_EX_DLGMODALFRAME))
    Outline(p, whole, SysColor(COLOR_WINDOWFRAME));
  QRect inner = DefaultClientRect(whole, (s & ~(WS_CAPTION | WS_VSCROLL | WS_HSCROLL)) | (s & WS_BORDER), w->exStyle, false);
  if ((s & WS_CAPTION) == WS_CAPTION) {
    int cy = GetSystemMetrics(SM_CYCAPTION);
    QRect cap(inner.left(), inner.top(), inner.width(), cy);
    p.fillRect(cap, SysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    p.fillRect(QRect(cap.left(), cap.bottom(), cap.width(), 1), SysColor(COLOR_WINDOWFRAME));
    int bw = GetSystemMetrics(SM_CXSIZE);
    QRect textRect = cap.adjusted(0, 0, 0, -1);
    auto box = [&](QRect b, const char* glyph) {
      p.fillRect(b, SysColor(COLOR_BTNFACE));
      Outline(p, b, SysColor(COLOR_WINDOWFRAME));
      p.setPen(SysColor(COLOR_BTNTEXT));
      p.drawText(b, Qt::AlignCenter, glyph);
    };
    if (s & WS_SYSMENU) {
      box(QRect(cap.left(), cap.top(), bw, cy - 1), "-");
      textRect.setLeft(cap.left() + bw);
    }
    int right = cap.right() + 1;
    if (s & WS_MAXIMIZEBOX) {
      box(QRect(right - bw, cap.top(), bw, cy - 1), (s & WS_MAXIMIZE) ? "\u2195" : "\u25b2");
      right -= bw;
    }
    if (s & WS_MINIMIZEBOX) {
      box(QRect(right - bw, cap.top(), bw, cy - 1), "\u25bc");
      right -= bw;
    }
    textRect.setRight(right - 1);
    p.setPen(SysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    p.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, QString::fromLocal8Bit(w->text.c_str()));
    inner.setTop(inner.top() + cy);
  }
  if (QRect bar = MenuBarRect(w); !bar.isEmpty()) {
    p.fillRect(bar, SysColor(COLOR_MENU));
    int count = GetMenuItemCount(w->menu);
    QFontMetrics fm(QApplication::font());
    p.setFont(QApplication::font());
    int x = bar.left();
    for (int i = 0; i < count; ++i) {
      char text[256];
      GetMenuString(w->menu, (UINT)i, text, sizeof text, MF_BYPOSITION);
      QString t = QString::fromLocal8Bit(text).remove('&');
      int tw = fm.horizontalAdvance(t);
      UINT state = GetMenuState(w->menu, (UINT)i, MF_BYPOSITION);
      p.setPen(SysColor((state & MF_GRAYED) ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
      p.drawText(QRect(x + 8, bar.top(), tw + 2, bar.height()), Qt::AlignVCenter, t);
      x += tw + 16;
    }
    p.fillRect(QRect(bar.left(), bar.bottom(), bar.width(), 1), SysColor(COLOR_WINDOWFRAME));
  }
  p.end();
  SurfaceChanged(w->hwnd, frame);
}

}  // namespace pelquin::user

using namespace pelquin::user;

void PelquinSetRegionReader(PelquinRegionReader reader) { g_regionReader = reader; }

BOOL InvalidateRect(HWND hwnd, LPCRECT rect, BOOL erase) {
  // A null window means the top-level windows, each invalidated in full; the rectangle is not
  // used.
  if (!hwnd) {
    for (HWND t : TopLevels()) InvalidateRect(t, nullptr, erase);
    return TRUE;
  }
  Window* w = Find(hwnd);
  if (!w || w->desktop) return FALSE;
  Invalidate(w, rect ? QRegion(ToQRect(*rect)) : QRegion(QRect(QPoint(0, 0), w->client.size())), erase);
  return TRUE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
  Window* w = Find(hwnd);
  if (!w || w->desktop) return FALSE;
  QRegion r;
  // Without a region the whole client area; a handle that is no region is refused.
  if (!rgn) r = QRect(QPoint(0, 0), w->client.size());
  else if (!ReadRegion(rgn, &r)) return FALSE;
  Invalidate(w, r, erase);
  return TRUE;
}

void ValidateRect(HWND hwnd, LPCRECT rect) {
  Window* w = Find(hwnd);
  if (!w) return;
  // Validating everything also cancels a pending erase and an internal paint request. A rectangle
  // only shrinks the region and leaves both flags as they are.
  if (!rect) {
    w->update = QRegion();
    w->erase = false;
    w->internalPaint = false;
  } else {
    w->update -= QRegion(ToQRect(*rect));
  }
}

void ValidateRgn(HWND hwnd, HRGN rgn) {
  Window* w = Find(hwnd);
  if (!w) return;
  QRegion r;
  if (!rgn) {
    ValidateRect(hwnd, nullptr);
  } else if (ReadRegion(rgn, &r)) {
    w->update -= r;
  }
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
  Window* w = Find(hwnd);
  if (!w) {
    if (rect) *rect = {0, 0, 0, 0};
    return FALSE;
  }
  // Reports the bounding box without taking anything out of the region; an empty region gives a
  // zero rectangle.
  if (rect) *rect = ToRECT(w->update.boundingRect());
  return !w->update.isEmpty();
}

void UpdateWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return;
  if (w->ncPaint && (w->style & WS_VISIBLE)) {
    w->ncPaint = false;
    CallProc(hwnd, WM_NCPAINT, 1, 0);
    if (!(w = Find(hwnd))) return;
  }
  if (!w->update.isEmpty() || w->internalPaint) {
    CallProc(hwnd, WM_PAINT, 0, 0);
    if ((w = Find(hwnd))) {
      w->update = QRegion();
      w->internalPaint = false;
    }
  }
  // A top-level window's first update reaches the screen at once, as on
  // Windows: a splash is seen while the program goes on starting, not when
  // it first waits.  Qt shows it once it has taken the window's exposure;
  // input and other programs' messages wait for the loop as before.
  if ((w = Find(hwnd)) && IsTopLevel(w) && (w->style & WS_VISIBLE) && !w->onScreen && w->widget &&
      ((QWidget*)w->widget)->isVisible()) {
    // Its children too, parents first (what the update of all children
    // does on Windows): it is shown whole, not shown and then shown again.
    std::function<void(HWND)> children = [&](HWND h) {
      Window* x = Find(h);
      if (!x) return;
      for (HWND c : std::vector<HWND>(x->children)) {
        Window* cw = Find(c);
        if (!cw || !(cw->style & WS_VISIBLE)) continue;
        if (!cw->update.isEmpty() || cw->internalPaint || cw->ncPaint) UpdateWindow(c);
        children(c);
      }
    };
    children(hwnd);
    if (!(w = Find(hwnd)) || w->onScreen || !w->widget) return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    if ((w = Find(hwnd)) && !w->onScreen && w->widget && ((QWidget*)w->widget)->isVisible())
      ((QWidget*)w->widget)->repaint();
  }
}

BOOL RedrawWindow(HWND hwnd, LPCRECT rect, HRGN rgn, UINT flags) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  if (flags & RDW_INVALIDATE) {
    if (rgn) InvalidateRgn(hwnd, rgn, (flags & RDW_ERASE) != 0);
    else InvalidateRect(hwnd, rect, (flags & RDW_ERASE) != 0);
    if (flags & RDW_FRAME) w->ncPaint = true;
    // Children are marked with the same flags but without RDW_UPDATENOW, so their painting is left
    // to the message loop.
    if (flags & RDW_ALLCHILDREN)
      for (HWND c : std::vector<HWND>(w->children)) RedrawWindow(c, nullptr, nullptr, flags & ~RDW_UPDATENOW);
  }
  if (flags & RDW_INTERNALPAINT) w->internalPaint = true;
  if (flags & RDW_VALIDATE) ValidateRect(hwnd, rect);
  // Comes last so that it acts on the marks set above.
  if (flags & RDW_UPDATENOW) UpdateWindow(hwnd);
  return TRUE;
}


HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  if (!ps) return nullptr;
  *ps = PAINTSTRUCT{};
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  if (w->ncPaint) {
    w->ncPaint = false;
    CallProc(hwnd, WM_NCPAINT, 1, 0);
    if (!(w = Find(hwnd))) return nullptr;
  }
  HideCaretForPaint(hwnd, true);
  // Taken out before WM_ERASEBKGND is sent; the DC's clip and rcPaint both come from this copy.
  QRegion update = w->update;
  bool erase = w->erase;
  w->update = QRegion();
  w->erase = false;
  w->internalPaint = false;
  HDC dc = OpenSurfaceDC(hwnd, false, update);
  ps->hdc = dc;
  ps->rcPaint = ToRECT(update.boundingRect());
  ps->fErase = FALSE;
  // fErase tells the caller to erase the background itself: it is TRUE only if an erase was due
  // and the WM_ERASEBKGND handler returned 0.
  if (erase && dc) ps->fErase = CallProc(hwnd, WM_ERASEBKGND, (WPARAM)dc, 0) ? FALSE : TRUE;
  return dc;
}

void EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (ps && ps->hdc) ReleaseDC(hwnd, ps->hdc);
  HideCaretForPaint(hwnd, false);
}

HDC GetDC(HWND hwnd) {
  if (!hwnd) hwnd = GetDesktopWindow();
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  // The desktop gets a DC on its whole image; other windows get one clipped to the client area.
  return OpenSurfaceDC(hwnd, w->desktop, QRegion(QRect(QPoint(0, 0), w->client.size())));
}

HDC GetWindowDC(HWND hwnd) {
  if (!hwnd) hwnd = GetDesktopWindow();
  if (!Find(hwnd)) return nullptr;
  return OpenSurfaceDC(hwnd, true, QRegion());
}

int ReleaseDC(HWND, HDC dc) {
  auto it = g_dcs.find(HandleValue(dc));
  // A handle that is unknown or was released before ends here, so the surface DC is not released
  // twice.
  if (it == g_dcs.end()) return 0;
  g_dcs.erase(it);
  pelquin::ReleaseSurfaceDC(dc);
  return 1;
}

void ScrollWindow(HWND hwnd, int dx, int dy, LPCRECT scroll, LPCRECT clip) {
  Window* w = Find(hwnd);
  if (!w || (dx == 0 && dy == 0) || !EnsureSurface(w) || w->surface.isNull()) return;
  QRect client(QPoint(0, 0), w->client.size());
  QRect area = scroll ? ToQRect(*scroll).intersected(client) : client;
  QRect limit = clip ? ToQRect(*clip).intersected(client) : client;
  QRect src = area.intersected(limit);
  QRect dst = src.translated(dx, dy).intersected(limit);
  // Move the pixels that stay visible, then have the uncovered part painted.
  const QPoint co = w->client.topLeft();
  const QRect dstImage = dst.translated(co);
  const QRegion mine = ShownRegion(w);
  QImage part = w->surface.copy(dstImage.translated(-dx, -dy));
  {
    QPainter p(&w->surface);
    p.setClipRegion(mine);
    p.drawImage(dstImage.topLeft(), part);
  }
  // Where the pixels came from a part never drawn (or not the window's:
  // under a child, a sibling), they are no drawing either: painted anew
  // where they are seen.
  const QRegion moved =
      w->filled.intersected(dstImage.translated(-dx, -dy)).translated(dx, dy).intersected(mine);
  w->filled = w->filled.subtracted(dstImage).united(moved);
  QRegion exposed = QRegion(src).subtracted(QRegion(dst));
  if (!scroll) {
    // Children move with the contents.
    for (HWND c : w->children)
      if (Window* cw = Find(c)) {
        cw->rect.translate(dx, dy);
        SyncWidget(cw);
      }
    if (!(w = Find(hwnd))) return;
  }
  exposed += ShownRegion(w).intersected(dstImage).subtracted(w->filled).translated(-co);
  w->update.translate(dx, dy);
  Invalidate(w, exposed, true);
  pelquin::SurfaceChanged(hwnd, mine.intersected(QRect(co, w->client.size())));
}

// The window's image with what Qt draws inside it (the standard controls'
// widgets) and its child windows, each at its place.
static QImage Compose(Window* w) {
  PrepareSurface(w, ShownRegion(w));
  QImage img = w->surface.isNull() ? QImage() : w->surface.copy();
  if (img.isNull()) return img;
  QPainter p(&img);
  if (w->widget)
    for (QObject* o : ((QWidget*)w->widget)->children()) {
      auto* q = qobject_cast<QWidget*>(o);
      if (!q || q->isHidden() || pelquin::WindowFromWidget(q) != w->hwnd) continue;  // not a child window's
      q->render(&p, q->pos(), QRegion(), QWidget::DrawChildren);
    }
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
    Window* c = Find(*it);
    if (!c || !(c->style & WS_VISIBLE)) continue;
    QImage ci = Compose(c);
    if (!ci.isNull()) p.drawImage(w->client.topLeft() + c->rect.topLeft(), ci);
  }
  return img;
}

BOOL PelquinSaveWindowImage(HWND hwnd, const char* path) {
  Window* w = Find(hwnd);
  if (!w || !path || w->desktop) return FALSE;
  // Paint what is due first, so the picture is current.
  std::function<void(HWND)> paintAll = [&](HWND h) {
    UpdateWindow(h);
    // Painting runs window procedures, which may destroy this window or change its children, hence
    // the new lookup and the copied list.
    if (Window* x = Find(h))
      for (HWND c : std::vector<HWND>(x->children)) paintAll(c);
  };
  paintAll(hwnd);
  if (!(w = Find(hwnd))) return FALSE;
  // A shown window as Qt shows it; a hidden one composed from its parts.
  QImage img;
  if (w->widget && ((QWidget*)w->widget)->isVisible()) img = ((QWidget*)w->widget)->grab().toImage();
  if (img.isNull()) img = Compose(w);
  if (img.isNull()) return FALSE;
  return img.save(QString::fromLocal8Bit(path), "PNG") ? TRUE : FALSE;
}
