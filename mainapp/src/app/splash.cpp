// The splash window: the picture splash.bmp of the suite folder on displays
// of many colours, bitmap 131 on the others, centred on the screen.
#include <cstdio>

#include "kxcmmn1.h"
#include "kxstp1.h"
#include "mainapp.h"
#include "neighbours.h"
#include "resource.h"

BEGIN_MESSAGE_MAP(CSplashWnd, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_QUERYNEWPALETTE()
ON_WM_PALETTECHANGED()
END_MESSAGE_MAP()

CSplashWnd::CSplashWnd() : dibLoader(new CQSHOWDIB) {}

CSplashWnd::~CSplashWnd() {
  // The window goes first, so no paint message can reach the object once dibLoader is deleted.
  if (m_hWnd) DestroyWindow();
  delete dibLoader;
}

// The picture's size from the file's headers: 14 bytes of file header,
// then the 40-byte information header.
bool CSplashWnd::LoadPictureFile(const char* path) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  BYTE header[54];
  size_t n = std::fread(header, 1, sizeof header, f);
  std::fclose(f);
  if (n != sizeof header || header[0] != 'B' || header[1] != 'M') return false;
  BITMAPINFOHEADER info{};
  if (!PelquinReadBitmapInfoHeader(header + 14, 40, &info)) return false;
  int w = (int)info.biWidth;
  // A negative height marks a bitmap whose rows run from the top down; -480 still means 480 rows.
  int h = (int)(info.biHeight < 0 ? -info.biHeight : info.biHeight);
  if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return false;
  palette = dibLoader->INITDIB(path);
  if (!dibLoader->ISVALID()) return false;
  // The size is stored after the loader has accepted the file, so a picture that fails to load
  // does not change the window's size.
  pictureWidth = w;
  pictureHeight = h;
  return true;
}

int CSplashWnd::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  HDC screen = ::GetDC(nullptr);
  // Colour depth can be spread over planes: 1 bit on 4 planes gives 4, which takes the resource
  // bitmap, while 24 bits on 1 plane gives 24 and takes the file.
  bitsPerPixel = ::GetDeviceCaps(screen, BITSPIXEL) * ::GetDeviceCaps(screen, PLANES);
  ::ReleaseDC(nullptr, screen);
  if (bitsPerPixel > 7) {
    CQSETUPPROFILE profile;
    char home[260] = "";
    profile.GETPROFILE(ELONG_HOMEDIR, home, sizeof home);
    char path[260] = "";
    // A missing or unreadable picture leaves the window empty.
    if (MAKEPATH(path, home, "splash.bmp")) LoadPictureFile(path);
  } else if (resourceBitmap.LoadBitmap(IDB_SPLASH)) {
    BITMAP bm{};
    resourceBitmap.GetObject(sizeof bm, &bm);
    pictureWidth = bm.bmWidth;
    pictureHeight = bm.bmHeight;
  }
  // The window is sized to the picture and centred: 640 x 480 on a 1024 x 768 screen lands at
  // (192, 144).
  int cx = ::GetSystemMetrics(SM_CXSCREEN), cy = ::GetSystemMetrics(SM_CYSCREEN);
  ::SetWindowPos(m_hWnd, nullptr, (cx - pictureWidth) / 2, (cy - pictureHeight) / 2, pictureWidth, pictureHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  return 0;
}

void CSplashWnd::OnPaint() {
  CPaintDC dc(this);
  if (dibLoader->ISVALID()) {
    // The palette has to be selected and realized before the picture is drawn, or its colours are
    // matched against the wrong entries. The old one is put back before the DC is released.
    HPALETTE old = palette ? ::SelectPalette(dc.m_hDC, palette, FALSE) : nullptr;
    if (palette) ::RealizePalette(dc.m_hDC);
    dibLoader->DRAWDIB(dc.m_hDC, 0, 0);
    if (old) ::SelectPalette(dc.m_hDC, old, FALSE);
    return;
  }
  // Null when the file path was taken in OnCreate() but failed, or when the resource did not load;
  // nothing is drawn then.
  HBITMAP picture = (HBITMAP)resourceBitmap.GetSafeHandle();
  if (!picture) return;
  HDC mem = ::CreateCompatibleDC(dc.m_hDC);
  HGDIOBJ was = ::SelectObject(mem, picture);
  ::BitBlt(dc.m_hDC, 0, 0, pictureWidth, pictureHeight, mem, 0, 0, SRCCOPY);
  ::SelectObject(mem, was);
  ::DeleteDC(mem);
}

BOOL CSplashWnd::OnQueryNewPalette() {
  if (!palette) return FALSE;
  HDC dc = ::GetDC(m_hWnd);
  HPALETTE old = ::SelectPalette(dc, palette, FALSE);
  UINT changed = ::RealizePalette(dc);
  ::SelectPalette(dc, old, FALSE);
  ::ReleaseDC(m_hWnd, dc);
  // RealizePalette returns how many entries were mapped anew. With 0 the pixels on screen are
  // still right and a repaint would just flicker.
  if (changed) Invalidate();
  return TRUE;
}

void CSplashWnd::OnPaletteChanged(CWnd* focus) {
  // Realizing our own palette sends this message as well; answering that one would realize again
  // and could go round without end.
  if (focus != this) OnQueryNewPalette();
}
