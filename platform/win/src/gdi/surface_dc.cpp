// DCs that draw into a window's backing image (BeginPaint, GetDC and
// GetWindowDC of the window side come here).
#include "gdi/gdi_internal.h"
#include "internal/surface.h"

namespace pelquin {

HDC CreateSurfaceDC(HWND hwnd, QImage* image, QPoint origin, const QRegion& clip) {
  if (!image) return nullptr;
  HDC h = gdi::NewDC(gdi::DCType::Surface);
  gdi::DC* dc = gdi::GetDC_(h);
  if (!dc) return nullptr;
  dc->hwnd = hwnd;
  dc->surface = image;
  dc->origin = origin;
  // A screen DC may come before the screen's image (made on first use).
  dc->baseClip = image->isNull() ? clip : clip.intersected(image->rect());
  return h;
}

void ReleaseSurfaceDC(HDC h) {
  std::lock_guard lock(gdi::TableLock());
  gdi::DC* dc = gdi::GetDC_(h);
  if (!dc || dc->type != gdi::DCType::Surface) return;
  HWND hwnd = dc->hwnd;
  bool drew = dc->drew;
  QRegion changed = dc->baseClip;
  auto drop = [](gdi::DCState& s) {
    gdi::Release(s.pen);
    gdi::Release(s.brush);
    gdi::Release(s.font);
    gdi::Release(s.palette);
  };
  for (gdi::DCState& s : dc->saved) drop(s);
  drop(dc->st);
  gdi::Erase(h);
  if (drew && !changed.isEmpty()) SurfaceChanged(hwnd, changed);
}

}  // namespace pelquin
