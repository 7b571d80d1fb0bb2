// The small-caption window procedure.
#include "smallcaption.h"

#include <algorithm>

#include "framesize.h"

namespace {
// Runs a narrow caption along the top or the left side of windows that use SmallCaptionWndProc.
// The side and the close box are program-wide, while the thickness sits in each window's ibSize
// property. WM_NCCALCSIZE takes the strip from the client area, WM_NCPAINT and WM_NCACTIVATE paint
// it, and the mouse messages act on its boxes. Painting and hit testing both get box positions
// from GetSmallCaptionBox, so they agree. ibFlag remembers between clicks that the system menu was
// shown.
constexpr COLORREF kLightGrey = RGB(192, 192, 192);
constexpr COLORREF kDarkGrey = RGB(128, 128, 128);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// Program-wide, as the last SetSmallCaption left them.
WORD g_leftSide = 0, g_topSide = 0, g_closeBox = 0, g_win31 = 0;

// With both set, the left side wins, as the code below tests it first.
BOOL CaptionOn() { return g_leftSide || g_topSide; }
int Size(HWND hwnd) { return (int)(UINT_PTR)::GetProp(hwnd, "ibSize"); }

// Size is half the system caption height plus one, so 23 gives 12; it holds until SetSmallCaption
// stores another.
void Defaults(HWND hwnd) {
  ::SetProp(hwnd, "ibSize", (HANDLE)(UINT_PTR)(::GetSystemMetrics(SM_CYCAPTION) / 2 + 1));
  ::SetProp(hwnd, "ibFlag", (HANDLE)0);
}

using controls_detail::FrameOf;

// The caption area in window coordinates.
RECT CaptionArea(HWND hwnd) {
  RECT wr;
  ::GetWindowRect(hwnd, &wr);
  // The origin is the window's top left corner, as in a window device context. A 300 by 200 window
  // with a 4-pixel frame and size 12 has a top caption of {4, 4, 296, 16}.
  const auto f = FrameOf((DWORD)::GetWindowLong(hwnd, GWL_STYLE));
  RECT r = {f.cx, f.cy, (wr.right - wr.left) - f.cx, (wr.bottom - wr.top) - f.cy};
  if (g_leftSide) r.right = r.left + Size(hwnd);
  else r.bottom = r.top + Size(hwnd);
  return r;
}

// The box `place` squares from the start (place >= 0) or from the far end
// (place < 0: -1 the last square).
RECT Square(const RECT& cap, int place) {
  if (g_leftSide) {
    int s = cap.right - cap.left;
    int top = place >= 0 ? cap.top + place * s : cap.bottom + place * s;
    return {cap.left, top, cap.right, top + s};
  }
  // For {4, 4, 296, 16} the side is 12: place 0 starts at 4, -1 at 284 and -2 at 272.
  int s = cap.bottom - cap.top;
  int left = place >= 0 ? cap.left + place * s : cap.right + place * s;
  return {left, cap.top, left + s, cap.bottom};
}

void FillBox(HDC dc, const RECT& r, COLORREF color) {
  HBRUSH b = ::CreateSolidBrush(color);
  ::FillRect(dc, &r, b);
  ::DeleteObject(b);
}

void Line(HDC dc, int x1, int y1, int x2, int y2, COLORREF color) {
  HPEN pen = ::CreatePen(PS_SOLID, 1, color);
  HGDIOBJ old = ::SelectObject(dc, pen);
  ::MoveTo(dc, x1, y1);
  ::LineTo(dc, x2, y2);
  ::SelectObject(dc, old);
  ::DeleteObject(pen);
}

void Poly(HDC dc, const POINT* p, int n) {
  HBRUSH b = ::CreateSolidBrush(kBlack);
  HGDIOBJ ob = ::SelectObject(dc, b);
  HGDIOBJ op = ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
  ::Polygon(dc, p, n);
  ::SelectObject(dc, op);
  ::SelectObject(dc, ob);
  ::DeleteObject(b);
}

void DrawSysBox(HWND hwnd, HDC dc, const RECT& box, BOOL pressed) {
  FillBox(dc, box, kLightGrey);
  COLORREF frame = ::GetSysColor(COLOR_WINDOWFRAME);
  if (g_leftSide) Line(dc, box.left, box.bottom - 1, box.right, box.bottom - 1, frame);
  else Line(dc, box.right - 1, box.top, box.right - 1, box.bottom, frame);
  int s = Size(hwnd);
  if (s > 4) {
    // A 3-pixel bar across the box, white with a black outline and a shadow.
    RECT bar = g_leftSide ? RECT{box.left + (s - 3) / 2, box.top + 3, box.left + (s - 3) / 2 + 3, box.bottom - 1}
                          : RECT{box.left + 3, box.top + (s - 3) / 2, box.right - 1, box.top + (s - 3) / 2 + 3};
    // Painted first and one pixel down and right, so the bar drawn next covers all but its edge.
    FillBox(dc, {bar.left + 1, bar.top + 1, bar.right + 1, bar.bottom + 1}, kDarkGrey);
    controls_detail::DrawMenuBar(dc, bar);
  }
  if (pressed) ::InvertRect(dc, &box);
}

void DrawBox(HWND hwnd, HDC dc, const RECT& box, int which, BOOL pressed) {
  FillBox(dc, box, kLightGrey);
  int s = Size(hwnd);
  int shift = 0;
  if (pressed) {
    int band = s >= 20 ? 2 : 1;
    FillBox(dc, {box.left, box.top, box.right, box.top + band}, kDarkGrey);
    FillBox(dc, {box.left, box.top, box.left + band, box.bottom}, kDarkGrey);
    // The symbol moves by shift / 2, which equals the band: 2 pixels from size 20 on, otherwise 1.
    shift = band * 2;
  } else {
    int shadow = s > 20 ? 2 : 1;
    Line(dc, box.left, box.top, box.right, box.top, kWhite);
    Line(dc, box.left, box.top, box.left, box.bottom, kWhite);
    FillBox(dc, {box.left, box.bottom - shadow, box.right, box.bottom}, kDarkGrey);
    FillBox(dc, {box.right - shadow, box.top, box.right, box.bottom}, kDarkGrey);
  }
  int w = box.right - box.left;
  // The symbol fills half the box, centred: a 12-pixel box gives 6, from 3 to 9 with its middle at
  // 6. It is never less than 2 pixels.
  int half = std::max(2, w / 2);
  int l = box.left + (w - half) / 2 + shift / 2, t = box.top + (w - half) / 2 + shift / 2;
  int r = l + half, b = t + half, cx = (l + r) / 2;
  if (which == kSmallCaptionClose) {
    // An X of 2-pixel steps from 1 inside to 3 before the end.
    for (int i = 1; i < w - 3; i += 1) {
      // Row i gets one piece from the left and its mirror image from the right, so the strokes
      // cross. At 12 pixels i runs from 1 to 8.
      FillBox(dc, {box.left + i + shift / 2, box.top + i + shift / 2, box.left + i + 2 + shift / 2, box.top + i + 1 + shift / 2}, kBlack);
      FillBox(dc, {box.right - i - 2 + shift / 2, box.top + i + shift / 2, box.right - i + shift / 2, box.top + i + 1 + shift / 2}, kBlack);
    }
  } else if (which == HTZOOM && ::IsZoomed(hwnd)) {
    int mid = (t + b) / 2;
    POINT up[3] = {{cx, t - 1}, {r, mid - 1}, {l, mid - 1}}, down[3] = {{l, mid + 1}, {r, mid + 1}, {cx, b + 1}};
    Poly(dc, up, 3);
    Poly(dc, down, 3);
  } else if (which == HTZOOM) {
    POINT up[3] = {{cx, t}, {r, b}, {l, b}};
    Poly(dc, up, 3);
  } else {
    POINT down[3] = {{l, t}, {r, t}, {cx, b}};
    Poly(dc, down, 3);
  }
}

void DrawCaption(HWND hwnd, BOOL active) {
  if (!CaptionOn() || ::IsIconic(hwnd)) return;
  HDC dc = ::GetWindowDC(hwnd);
  if (!dc) return;
  RECT cap = CaptionArea(hwnd);
  COLORREF frame = ::GetSysColor(COLOR_WINDOWFRAME);
  if (g_leftSide) Line(dc, cap.right - 1, cap.top, cap.right - 1, cap.bottom, frame);
  else Line(dc, cap.left, cap.bottom - 1, cap.right, cap.bottom - 1, frame);
  RECT inner = cap;
  if (g_leftSide) inner.right -= 1;
  else inner.bottom -= 1;
  // The bar between the boxes.
  RECT bar = inner;
  DWORD style = (DWORD)::GetWindowLong(hwnd, GWL_STYLE);
  // Counts the boxes as GetSmallCaptionBox does; the two must change together. Three boxes of 12
  // pixels and a system menu leave 16 to 260 of a caption from 4 to 296.
  int atEnd = (g_closeBox ? 1 : 0) + ((style & WS_MAXIMIZEBOX) ? 1 : 0) + ((style & WS_MINIMIZEBOX) ? 1 : 0);
  int s = Size(hwnd);
  int start = (style & WS_SYSMENU) ? s : 0;
  if (g_leftSide) bar.top += start, bar.bottom -= atEnd * s;
  else bar.left += start, bar.right -= atEnd * s;
  HBRUSH fill = ::CreateSolidBrush(::GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
  ::FillRect(dc, &bar, fill);
  ::DeleteObject(fill);
  char title[256] = {};
  ::GetWindowText(hwnd, title, sizeof title);
  if (g_win31 && title[0] && bar.right > bar.left && bar.bottom > bar.top) {
    LOGFONT lf;
    std::memset(&lf, 0, sizeof lf);
    // A negative height asks for the character height without internal leading: size 12 gives 11
    // pixels.
    lf.lfHeight = -(s - 1);
    lf.lfWeight = FW_BOLD;
    lf.lfCharSet = 0;
    lf.lfClipPrecision = 18;
    if (g_leftSide) {
      lf.lfPitchAndFamily = 0x24;
      lf.lfEscapement = lf.lfOrientation = 900;
      lstrcpyn(lf.lfFaceName, "Arial", sizeof lf.lfFaceName);
    } else {
      lf.lfPitchAndFamily = 0x20;
    }
    HFONT font = ::CreateFontIndirect(&lf);
    HGDIOBJ old = ::SelectObject(dc, font);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    // Keeps a long title off the boxes. Selecting copies the region, so it still has to be
    // deleted.
    HRGN clip = ::CreateRectRgn(bar.left, bar.top, bar.right, bar.bottom);
    ::SelectClipRgn(dc, clip);
    int len = lstrlen(title);
    DWORD extent = ::GetTextExtent(dc, title, len);
    int tw = LOWORD(extent), th = HIWORD(extent);
    if (g_leftSide) {
      TEXTMETRIC tm = {};
      ::GetTextMetrics(dc, &tm);
      // Upright text needs a scalable face.
      if (tm.tmPitchAndFamily & (TMPF_VECTOR | TMPF_TRUETYPE)) {
        int length = bar.bottom - bar.top;
        // Rotated text starts at its lower end. In 100 pixels a title of 60 starts 20 above the
        // bottom; one that is too long starts at the bottom, so its beginning stays readable.
        int y = tw > length ? bar.bottom : bar.bottom - (length - tw) / 2;
        ::TextOut(dc, bar.left + ((bar.right - bar.left) - th) / 2, y, title, len);
      }
    } else {
      ::TextOut(dc, bar.left + 1, bar.top + ((bar.bottom - bar.top) - th) / 2 - 1, title, len);
    }
    ::SelectClipRgn(dc, nullptr);
    ::DeleteObject(clip);
    ::SelectObject(dc, old);
    ::DeleteObject(font);
  }
  RECT box;
  if (GetSmallCaptionBox(hwnd, HTSYSMENU, &box)) DrawSysBox(hwnd, dc, box, FALSE);
  for (int which : {kSmallCaptionClose, (int)HTZOOM, (int)HTREDUCE})
    if (GetSmallCaptionBox(hwnd, which, &box)) DrawBox(hwnd, dc, box, which, FALSE);
  ::ReleaseDC(hwnd, dc);
}

BOOL Track(HWND hwnd, int which) {
  RECT box;
  if (!GetSmallCaptionBox(hwnd, which, &box)) return FALSE;
  return controls_detail::TrackCaptionButton(hwnd, box, [&](BOOL pressed) {
    if (HDC dc = ::GetWindowDC(hwnd)) DrawBox(hwnd, dc, box, which, pressed), ::ReleaseDC(hwnd, dc);
  });
}

BOOL ShowSystemMenu(HWND hwnd) {
  RECT box;
  if (!GetSmallCaptionBox(hwnd, HTSYSMENU, &box)) return FALSE;
  // With FALSE this returns the window's own menu, whose items are set again before each display
  // because the window state may have changed.
  HMENU menu = ::GetSystemMenu(hwnd, FALSE);
  if (!menu) return FALSE;
  DWORD style = (DWORD)::GetWindowLong(hwnd, GWL_STYLE);
  BOOL zoomed = ::IsZoomed(hwnd), iconic = ::IsIconic(hwnd);
  auto enable = [&](UINT item, BOOL on) { ::EnableMenuItem(menu, item, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
  enable(SC_RESTORE, zoomed);
  enable(SC_MOVE, !zoomed && !iconic);
  enable(SC_SIZE, (style & WS_THICKFRAME) && !iconic && !zoomed);
  enable(SC_MINIMIZE, (style & WS_MINIMIZEBOX) != 0);
  enable(SC_MAXIMIZE, (style & WS_MAXIMIZEBOX) || iconic);
  enable(SC_CLOSE, g_closeBox != 0);
  HDC dc = ::GetWindowDC(hwnd);
  if (dc) DrawSysBox(hwnd, dc, box, TRUE), ::ReleaseDC(hwnd, dc);
  POINT pt = g_leftSide ? POINT{-1, 0} : POINT{0, -1};
  ::ClientToScreen(hwnd, &pt);
  RECT wr;
  ::GetWindowRect(hwnd, &wr);
  // The box is relative to the window; the menu call wants screen coordinates and keeps the menu
  // off this rectangle.
  RECT exclude = {wr.left + box.left, wr.top + box.top, wr.left + box.right, wr.top + box.bottom};
  ::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_LEFTBUTTON, pt.x, pt.y, 0, hwnd, &exclude);
  // The window may be gone by the time the menu closes.
  if (::IsWindow(hwnd) && (dc = ::GetWindowDC(hwnd))) DrawSysBox(hwnd, dc, box, FALSE), ::ReleaseDC(hwnd, dc);
  return TRUE;
}

BOOL InBox(HWND hwnd, int which, POINT p) {
  RECT box;
  return GetSmallCaptionBox(hwnd, which, &box) && ::PtInRect(&box, p);
}

void NoteVersion() {
  // Windows 3.1 or later: the low word of the version read as a number.
  g_win31 = LOWORD(::GetVersion()) > 777 ? 1 : 0;
}
}  // namespace

BOOL GetSmallCaptionBox(HWND hwnd, int box, RECT* rect) {
  if (!hwnd || !CaptionOn() || !::GetProp(hwnd, "ibSize")) return FALSE;
  DWORD style = (DWORD)::GetWindowLong(hwnd, GWL_STYLE);
  RECT cap = CaptionArea(hwnd);
  // From the far end: close, maximise, minimise, each present box taking the
  // next place.
  int fromEnd = 0;
  switch (box) {
    case HTSYSMENU:
      if (!(style & WS_SYSMENU)) return FALSE;
      *rect = Square(cap, 0);
      return TRUE;
    case kSmallCaptionClose:
      if (!g_closeBox) return FALSE;
      fromEnd = 1;
      break;
    case HTZOOM:
      if (!(style & WS_MAXIMIZEBOX)) return FALSE;
      // Close takes the last square when present, so maximise is at -2 with it and at -1 without;
      // minimise moves in the same way.
      fromEnd = 1 + (g_closeBox ? 1 : 0);
      break;
    case HTREDUCE:
      if (!(style & WS_MINIMIZEBOX)) return FALSE;
      fromEnd = 1 + (g_closeBox ? 1 : 0) + ((style & WS_MAXIMIZEBOX) ? 1 : 0);
      break;
    default:
      return FALSE;
  }
  *rect = Square(cap, -fromEnd);
  return TRUE;
}

BOOL SetSmallCaption(HWND hwnd, int size, BOOL leftSide, DWORD options) {
  if (!hwnd) return FALSE;
  // Restores the default thickness first, so a size of 0 leaves that in force.
  Defaults(hwnd);
  g_leftSide = leftSide ? 1 : 0;
  g_topSide = HIWORD(options) ? 1 : 0;
  g_closeBox = LOWORD(options) ? 1 : 0;
  // The system draws no standard caption while the small one is on.
  if (CaptionOn()) ::SetWindowLong(hwnd, GWL_STYLE, ::GetWindowLong(hwnd, GWL_STYLE) & ~WS_DLGFRAME);
  if (size == 0) return 0;
  // Size 16 is stored as 15 and GetSmallCaptionSize adds the one back. The stored value is at
  // least 1, because 0 would read as a missing property.
  BOOL r = ::SetProp(hwnd, "ibSize", (HANDLE)(UINT_PTR)std::max(1, size - 1));
  ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
  return r;
}

int GetSmallCaptionSize(HWND hwnd) { return Size(hwnd) + 1; }

void RemoveSmallCaption(HWND hwnd) {
  ::RemoveProp(hwnd, "ibSize");
  ::RemoveProp(hwnd, "ibFlag");
}

// Turns a client rectangle into the window rectangle around it: with a 4-pixel frame and a top
// caption of 12, {0, 0, 100, 50} becomes {-4, -16, 104, 54}.
void AdjustSmallCaptionRect(HWND hwnd, LPRECT rect) {
  if (!rect) return;
  const auto f = FrameOf((DWORD)::GetWindowLong(hwnd, GWL_STYLE));
  ::InflateRect(rect, f.cx, f.cy);
  if (g_leftSide) rect->left -= Size(hwnd);
  else if (g_topSide) rect->top -= Size(hwnd);
}

LRESULT CALLBACK SmallCaptionWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // A minimised window shows no strip, so size, painting and mouse handling below leave it to the
  // default.
  BOOL on = CaptionOn() && !::IsIconic(hwnd);
  switch (message) {
    case WM_NCCREATE:
      Defaults(hwnd);
      NoteVersion();
      // Removed before the first frame is laid out, for windows made after the caption was
      // switched on.
      if (CaptionOn()) ::SetWindowLong(hwnd, GWL_STYLE, ::GetWindowLong(hwnd, GWL_STYLE) & ~WS_DLGFRAME);
      break;
    case WM_NCDESTROY:
      RemoveSmallCaption(hwnd);
      break;
    case WM_NCCALCSIZE: {
      LRESULT r = ::DefWindowProc(hwnd, message, wParam, lParam);
      // The default handling has already taken off the frame, so the strip lies just inside it.
      if (on && lParam) {
        RECT* client = (RECT*)lParam;  // the first rectangle either way
        if (g_leftSide) client->left += Size(hwnd);
        else client->top += Size(hwnd);
      }
      return r;
    }
    case WM_GETMINMAXINFO:
      if (on && (::GetWindowLong(hwnd, GWL_STYLE) & WS_THICKFRAME) && lParam) {
        auto* mm = (MINMAXINFO*)lParam;
        int s = Size(hwnd);
        // Across the strip, both frame edges plus the strip less one pixel; along it, room for
        // five squares. Size 12 with a 4-pixel frame gives 19 and 60.
        int across = 2 * ::GetSystemMetrics(g_leftSide ? SM_CXFRAME : SM_CYFRAME) + s - 1;
        int along = 2 * s + s + 2 * s;
        if (g_leftSide) mm->ptMinTrackSize = {across, along};
        else mm->ptMinTrackSize = {along, across};
      }
      break;
    case WM_NCHITTEST: {
      LRESULT r = ::DefWindowProc(hwnd, message, wParam, lParam);
      if (r != HTCLIENT && on) {
        RECT wr;
        ::GetWindowRect(hwnd, &wr);
        // The casts keep the sign: screen coordinates are negative on a monitor left of or above
        // the primary one.
        POINT p = {(short)LOWORD(lParam) - wr.left, (short)HIWORD(lParam) - wr.top};
        RECT cap = CaptionArea(hwnd);
        if (::PtInRect(&cap, p)) {
          r = HTCAPTION;
          // The close box also reports HTSYSMENU, so WM_NCLBUTTONDOWN has to test its square
          // again.
          if (InBox(hwnd, HTSYSMENU, p) || InBox(hwnd, kSmallCaptionClose, p)) r = HTSYSMENU;
          else if (InBox(hwnd, HTREDUCE, p)) r = HTREDUCE;
          else if (InBox(hwnd, HTZOOM, p)) r = HTZOOM;
        }
      }
      // Moving off the box forgets the last menu, so the next click opens it again.
      if (r != HTSYSMENU) ::SetProp(hwnd, "ibFlag", (HANDLE)0);
      return r;
    }
    case WM_NCPAINT:
    case WM_NCACTIVATE: {
      LRESULT r = ::DefWindowProc(hwnd, message, wParam, lParam);
      // Comes after default painting, which would otherwise cover the strip. WM_NCACTIVATE brings
      // the new state in wParam; WM_NCPAINT has to ask.
      if (on) DrawCaption(hwnd, message == WM_NCPAINT ? ::GetActiveWindow() == hwnd : (BOOL)wParam);
      return r;
    }
    case WM_NCLBUTTONDOWN: {
      if (!on) break;
      RECT wr;
      ::GetWindowRect(hwnd, &wr);
      POINT p = {(short)LOWORD(lParam) - wr.left, (short)HIWORD(lParam) - wr.top};
      BOOL inClose = InBox(hwnd, kSmallCaptionClose, p);
      if ((wParam == HTSYSMENU || wParam == HTCAPTION) && inClose) {
        if (Track(hwnd, kSmallCaptionClose)) ::SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
      } else if (wParam == HTSYSMENU) {
        // The click that closes an open menu would open it again at once; the flag left at 1 makes
        // it only reset the flag.
        BOOL wasShown = (UINT_PTR)::GetProp(hwnd, "ibFlag") == 1;
        BOOL shown = !wasShown && ShowSystemMenu(hwnd);
        ::SetProp(hwnd, "ibFlag", (HANDLE)(UINT_PTR)(shown ? 1 : 0));
      } else if (wParam == HTREDUCE) {
        if (Track(hwnd, HTREDUCE)) ::SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, lParam);
      } else if (wParam == HTZOOM) {
        if (Track(hwnd, HTZOOM)) ::SendMessage(hwnd, WM_SYSCOMMAND, ::IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
      } else {
        // Dragging by the caption and sizing at the frame are left to the default procedure.
        break;
      }
      return 0;
    }
    case WM_NCLBUTTONDBLCLK:
      if (on && wParam == HTSYSMENU) {
        ::SendMessage(hwnd, WM_CLOSE, 0, 0);
        return 0;
      }
      break;
    case WM_SYSCHAR:
      if (CaptionOn() && wParam == ' ') {
        ShowSystemMenu(hwnd);
        return 0;
      }
      [[fallthrough]];
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: {
      // Without the system-menu style the default handling opens no
      // standard system menu of its own.
      LONG style = ::GetWindowLong(hwnd, GWL_STYLE);
      ::SetWindowLong(hwnd, GWL_STYLE, style & ~WS_SYSMENU);
      LRESULT r = ::DefWindowProc(hwnd, message, wParam, lParam);
      // Reads the style afresh so that changes made meanwhile survive, and puts back WS_SYSMENU
      // only if it was set before.
      if (::IsWindow(hwnd)) ::SetWindowLong(hwnd, GWL_STYLE, ::GetWindowLong(hwnd, GWL_STYLE) | (style & WS_SYSMENU));
      return r;
    }
    case WM_COMMAND:
      // The menu from ShowSystemMenu reports its choice as WM_COMMAND; system command ids start at
      // 0xF000.
      if (LOWORD(wParam) >= 0xF000) ::PostMessage(hwnd, WM_SYSCOMMAND, wParam, lParam);
      break;
  }
  return ::DefWindowProc(hwnd, message, wParam, lParam);
}
