// What the drawn captions share: the width of a window's frame by its style,
// as the system draws it, and the tracking of a pressed caption button.
#pragma once

#include "windows.h"

#include <functional>

namespace controls_detail {

struct FrameSize {
  int cx, cy;
};

inline FrameSize FrameOf(DWORD style) {
  if (style & WS_THICKFRAME) return {::GetSystemMetrics(SM_CXFRAME), ::GetSystemMetrics(SM_CYFRAME)};
  if (style & DS_MODALFRAME)
    return {::GetSystemMetrics(SM_CXBORDER) + ::GetSystemMetrics(SM_CXDLGFRAME),
            ::GetSystemMetrics(SM_CYBORDER) + ::GetSystemMetrics(SM_CYDLGFRAME)};
  if (style & WS_BORDER) return {::GetSystemMetrics(SM_CXBORDER), ::GetSystemMetrics(SM_CYBORDER)};
  return {0, 0};
}

// The bar of a system-menu box: white with a black outline.
inline void DrawMenuBar(HDC dc, const RECT& bar) {
  HBRUSH white = ::CreateSolidBrush(RGB(255, 255, 255));
  HGDIOBJ ob = ::SelectObject(dc, white);
  HGDIOBJ op = ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
  ::Rectangle(dc, bar.left, bar.top, bar.right, bar.bottom);
  ::SelectObject(dc, op);
  ::SelectObject(dc, ob);
  ::DeleteObject(white);
}

// Tracks the left button on a caption button until it is released: draw(TRUE)
// while the cursor is on the box (window coordinates), draw(FALSE) when it
// leaves and at the end.  TRUE when the button was released on the box; a
// capture taken away or a quit ends the tracking without a command.
inline BOOL TrackCaptionButton(HWND hwnd, const RECT& box, const std::function<void(BOOL)>& draw) {
  RECT wr;
  ::GetWindowRect(hwnd, &wr);
  auto inside = [&](POINT screen) {
    POINT p = {screen.x - wr.left, screen.y - wr.top};
    return ::PtInRect(&box, p);
  };
  draw(TRUE);
  ::SetCapture(hwnd);
  BOOL pressed = TRUE, released = FALSE;
  POINT at = {0, 0};
  while (!released) {
    MSG msg;
    if (!::PeekMessage(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
      if (::GetCapture() != hwnd || !::IsWindow(hwnd)) break;
      if (!PelquinPumpMessages()) break;
      ::WaitMessage();
      continue;
    }
    at = {msg.pt.x, msg.pt.y};
    BOOL now = inside(at);
    if (now != pressed) draw(pressed = now);
    if (msg.message == WM_LBUTTONUP) released = TRUE;
  }
  if (::GetCapture() == hwnd) ::ReleaseCapture();
  if (::IsWindow(hwnd)) draw(FALSE);
  return released && inside(at);
}

}  // namespace controls_detail
