// Where the window tree (user/) and drawing (gdi/) meet: a window's backing
// image, and the device context that draws into it.  Every window of the
// suite's own classes draws through a DC into its image; the Qt widget that
// shows the window paints the image.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>

// HDC, RECT, POINT and the other handle types both halves use are declared
// by win/user.h and win/gdi.h under shared guards.
#include "windows.h"

class QWidget;

namespace pelquin {

// ---- user/ provides ---------------------------------------------------------
// Backing image of the window (client area, or the whole window including the
// non-client area for GetWindowDC); null for a bad handle.
QImage* WindowSurface(HWND hwnd, bool wholeWindow);
// Makes the image if needed and gives the pixels of the region (image
// coordinates) that nothing drew yet the window's blank face: drawing and
// reading call it for what they touch.  Returns what of the region is the
// window's to draw: a shown child's image is part of its top-level
// window's, shared with its parent, siblings and children.
QRegion PrepareSurface(HWND hwnd, const QRegion& imageRegion);
// Where client (0,0) lies in that image.
QPoint SurfaceClientOrigin(HWND hwnd, bool wholeWindow);
// Schedules Qt to show that part of the image again (only that part: the
// children in front of a changed frame are not painted again).
void SurfaceChanged(HWND hwnd, const QRegion& imageRegion);
// The Qt widget that shows the window (null if none).
QWidget* WindowWidget(HWND hwnd);
HWND WindowFromWidget(const QWidget* w);

// ---- gdi/ provides ----------------------------------------------------------
// A DC drawing into the image, with client (0,0) at origin, clipped to clip
// (image coordinates).
HDC CreateSurfaceDC(HWND hwnd, QImage* image, QPoint origin, const QRegion& clip);
// Ends the painter and reports the changed rect through SurfaceChanged.
void ReleaseSurfaceDC(HDC dc);

}  // namespace pelquin
