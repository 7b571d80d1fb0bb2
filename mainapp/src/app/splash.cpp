// The splash window: the picture splash.bmp of the suite folder on displays
// of many colours, bitmap 131 on the others (and when the file is missing),
// centred on the screen.
#include <cstdio>
#include <string>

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

bool CSplashWnd::InstallPicture(const char* home) {
  char path[260] = "";
  if (!home || !*home || !MAKEPATH(path, home, "splash.bmp")) return false;
  if (FILE* there = std::fopen(path, "rb")) {
    std::fclose(there);
    return true;
  }
  // The program's own bitmap, a device-independent bitmap without the file
  // header a .bmp file starts with.
  HINSTANCE inst = AfxGetResourceHandle();
  HRSRC r = ::FindResource(inst, MAKEINTRESOURCE(IDB_SPLASH), RT_BITMAP);
  const BYTE* dib = r ? static_cast<const BYTE*>(::LockResource(::LoadResource(inst, r))) : nullptr;
  const DWORD size = r ? ::SizeofResource(inst, r) : 0;
  BITMAPINFOHEADER info{};
  if (!dib || !PelquinReadBitmapInfoHeader(dib, size, &info)) return false;
  const size_t head = PelquinDIBHeaderSize(&info, DIB_RGB_COLORS);
  if (!head || head > size) return false;
  BYTE file[14] = {'B', 'M'};
  auto put32 = [&](int at, DWORD v) {
    for (int i = 0; i < 4; ++i) file[at + i] = BYTE(v >> (8 * i));
  };
  put32(2, DWORD(14 + size));
  put32(10, DWORD(14 + head));
  // Written under another name first, so a cut file never stands as the picture.
  std::string part = std::string(path) + ".part";
  FILE* f = std::fopen(part.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(file, 1, sizeof file, f) == sizeof file && std::fwrite(dib, 1, size, f) == size;
  ok = std::fclose(f) == 0 && ok;
  if (ok) ok = std::rename(part.c_str(), path) == 0;
  if (!ok) std::remove(part.c_str());
  return ok;
}

int CSplashWnd::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  HDC screen = ::GetDC(nullptr);
  bitsPerPixel = ::GetDeviceCaps(screen, BITSPIXEL) * ::GetDeviceCaps(screen, PLANES);
  ::ReleaseDC(nullptr, screen);
  bool loaded = false;
  if (bitsPerPixel > 7) {
    CQSETUPPROFILE profile;
    char home[260] = "";
    profile.GETPROFILE(ELONG_HOMEDIR, home, sizeof home);
    char path[260] = "";
    if (MAKEPATH(path, home, "splash.bmp")) loaded = LoadPictureFile(path);
  }
  // A missing or unreadable picture file: the program's own picture, so the
  // window never stands without a size.
  if (!loaded && resourceBitmap.LoadBitmap(IDB_SPLASH)) {
    BITMAP bm{};
    resourceBitmap.GetObject(sizeof bm, &bm);
    pictureWidth = bm.bmWidth;
    pictureHeight = bm.bmHeight;
  }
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
