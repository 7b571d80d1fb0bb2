// The page preview: the image library decodes the page, which is taken to
// one bit per pixel and drawn in eight bands so that only one band's
// buffers are held at a time.
#include "preview.h"

#include "kxcmmn1.h"
#include "kximg1.h"
#include "kxstp1.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kBands = 8;

int RoundedMulDiv(int a, int b, int c) { return c ? int((int64_t(a) * b + c / 2) / c) : 0; }

LONG OpenFailure(int error) {
  switch (error) {
    case ENOENT: return 2;
    case ENOTDIR: case ENAMETOOLONG: case EINVAL: return 5;
    case EMFILE: case ENFILE: return 7;
    case EACCES: case EPERM: return 6;
    default: return 4;
  }
}

LONG DecodeFailure(int code) {
  const int v = code == -1 ? 1 : code == -2 ? 2 : (code == -3 || code == -6) ? 3 : 4;
  return LONG(uint32_t(v) << 16 | uint32_t(v));
}

// The image library's entries, for one drawing.
struct Imaging {
  HINSTANCE library = nullptr;
  PFN_IMG_GET_FILETYPE_FD type = nullptr;
  PFN_IMG_TIFF_PAGE_COUNT tiffPages = nullptr;
  PFN_IMG_DCX_PAGE_COUNT dcxPages = nullptr;
  PFN_IMG_DECOMPRESS_BITMAP_FD decode = nullptr;
  PFN_IMG_BITMAP_INFO info = nullptr;
  PFN_IMG_DIFFUSION_MONO mono = nullptr;
  PFN_IMG_DELETE_BITMAP remove = nullptr;
  Imaging() {
    if (KXLOADLIBRARY(&library, ESHORT_IMAGEDLL, 1) != 0 || !library) {
      library = nullptr;
      return;
    }
    type = (PFN_IMG_GET_FILETYPE_FD)GetProcAddress(library, "IMG_GET_FILETYPE_FD");
    tiffPages = (PFN_IMG_TIFF_PAGE_COUNT)GetProcAddress(library, "IMG_TIFF_PAGE_COUNT");
    dcxPages = (PFN_IMG_DCX_PAGE_COUNT)GetProcAddress(library, "IMG_DCX_PAGE_COUNT");
    decode = (PFN_IMG_DECOMPRESS_BITMAP_FD)GetProcAddress(library, "IMG_DECOMPRESS_BITMAP_FD");
    info = (PFN_IMG_BITMAP_INFO)GetProcAddress(library, "IMG_BITMAP_INFO");
    mono = (PFN_IMG_DIFFUSION_MONO)GetProcAddress(library, "IMG_DIFFUSION_MONO");
    remove = (PFN_IMG_DELETE_BITMAP)GetProcAddress(library, "IMG_DELETE_BITMAP");
  }
  ~Imaging() {
    if (library) FreeLibrary(library);
  }
  bool Ready() const { return type && tiffPages && dcxPages && decode && info && mono && remove; }
};

bool Black(const RGBQUAD& c) { return int(c.rgbRed) + c.rgbGreen + c.rgbBlue < 3 * 128; }

}  // namespace

void ReduceMonoRow(const BYTE* src, int srcWidth, BYTE* dst, int dstWidth, int mode) {
  if (!src || !dst || srcWidth <= 0 || dstWidth <= 0) return;
  std::fill(dst, dst + (dstWidth + 7) / 8, BYTE(0));
  for (int x = 0; x < dstWidth; ++x) {
    const int from = int(int64_t(x) * srcWidth / dstWidth);
    const int to = std::max(from + 1, int(int64_t(x + 1) * srcWidth / dstWidth));
    bool black = mode == 2;  // white on black: black only when every pixel is
    for (int s = from; s < to && s < srcWidth; ++s) {
      const bool b = (src[s >> 3] >> (7 - (s & 7))) & 1;
      if (mode == 1) black = black || b;
      else if (mode == 2) black = black && b;
      else {
        black = b;
        break;
      }
    }
    if (black) dst[x >> 3] = BYTE(dst[x >> 3] | (0x80 >> (x & 7)));
  }
}

int DrawMonoBand(HDC dc, const RECT& source, const RECT& target, const BITMAPINFOHEADER* packed, int mode) {
  const int sw = source.right - source.left, sh = source.bottom - source.top;
  const int tw = target.right - target.left, th = target.bottom - target.top;
  if (!packed || sw <= 0 || sh <= 0 || tw <= 0 || th <= 0) return 0;
  const LONG width = packed->biWidth, height = packed->biHeight < 0 ? -packed->biHeight : packed->biHeight;
  if (source.left < 0 || source.top < 0 || source.right > width || source.bottom > height) return 0;
  const DWORD colours = packed->biClrUsed ? packed->biClrUsed : 2;
  const auto* palette = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(packed) + packed->biSize);
  const BYTE* bits = reinterpret_cast<const BYTE*>(palette + colours);
  const size_t srcStride = size_t((width + 31) / 32) * 4;
  // Bitmaps made by CreateBitmap take rows of whole 16-bit words.
  const size_t bandStride = size_t((tw + 15) / 16) * 2;
  const bool zeroBlack = Black(palette[0]), oneBlack = colours > 1 && Black(palette[1]);
  std::vector<BYTE> band, row, reduced, merged;
  try {
    band.assign(bandStride * size_t(th), 0);
    row.assign(size_t((sw + 7) / 8), 0);
    reduced.assign(size_t((tw + 7) / 8), 0);
    merged.assign(reduced.size(), 0);
  } catch (const std::bad_alloc&) {
    return 1;
  }
  for (int ty = 0; ty < th; ++ty) {
    const int from = int(int64_t(ty) * sh / th);
    const int to = std::max(from + 1, int(int64_t(ty + 1) * sh / th));
    std::fill(merged.begin(), merged.end(), BYTE(mode == 2 ? 0xFF : 0));
    for (int sy = from; sy < to && sy < sh; ++sy) {
      const LONG y = source.top + sy;
      const BYTE* line = bits + srcStride * size_t(packed->biHeight > 0 ? height - 1 - y : y);
      // The source columns of the band as black bits from the high bit on.
      std::fill(row.begin(), row.end(), BYTE(0));
      for (int x = 0; x < sw; ++x) {
        const LONG sx = source.left + x;
        const bool one = (line[sx >> 3] >> (7 - (sx & 7))) & 1;
        if (one ? oneBlack : zeroBlack) row[size_t(x >> 3)] = BYTE(row[size_t(x >> 3)] | (0x80 >> (x & 7)));
      }
      ReduceMonoRow(row.data(), sw, reduced.data(), tw, mode);
      for (size_t i = 0; i < merged.size(); ++i)
        merged[i] = mode == 1 ? BYTE(merged[i] | reduced[i]) : mode == 2 ? BYTE(merged[i] & reduced[i]) : reduced[i];
      if (mode != 1 && mode != 2) break;
    }
    // In a monochrome bitmap a set bit is white.
    BYTE* out = band.data() + bandStride * size_t(ty);
    for (size_t i = 0; i < merged.size(); ++i) out[i] = BYTE(~merged[i]);
  }
  HBITMAP bitmap = CreateBitmap(tw, th, 1, 1, band.data());
  if (!bitmap) return 1;
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(dc, target.left, target.top, tw, th, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(bitmap);
  return 0;
}

LONG DrawPagePreview(HWND window, const char* path, const RECT& rect, int page, int* pageCount) {
  if (!path || !path[0]) return 5;
  // Only read: previewing never changes the file.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return OpenFailure(errno);
  Imaging img;
  if (!img.Ready()) {
    ::close(fd);
    return 4;
  }
  const int type = img.type(fd);
  const int pages = type == 0 ? img.tiffPages(fd) : type == 11 ? img.dcxPages(fd) : 1;
  if (pageCount) *pageCount = pages;
  if (page < 1 || page > pages) {
    ::close(fd);
    return 0;
  }
  int bitmap = img.decode(fd, 0, page - 1);
  ::close(fd);
  if (bitmap < 0) return DecodeFailure(bitmap);
  int w = 0, h = 0, bpp = 0;
  bool diffused = false;
  int handle = img.info(bitmap, &w, &h, &bpp);
  if (handle >= 0 && bpp != 1 && img.mono(bitmap) == 0) {
    diffused = true;
    handle = img.info(bitmap, &w, &h, &bpp);
  }
  const int W = rect.right - rect.left, H = rect.bottom - rect.top;
  LONG result = 0;
  HGLOBAL mem = handle >= 0 ? HandleFromValue<HGLOBAL>(UINT(handle)) : nullptr;
  const auto* packed = mem ? static_cast<const BITMAPINFOHEADER*>(GlobalLock(mem)) : nullptr;
  // A page or item of no size draws nothing.
  if (packed && bpp == 1 && w > 0 && h > 0 && W > 0 && H > 0) {
    int tw, th;
    if (w >= h) {
      tw = W;
      th = RoundedMulDiv(W, h, w);
      while (th > H && tw > 1) th = RoundedMulDiv(--tw, h, w);
    } else {
      th = H;
      tw = RoundedMulDiv(H, w, h);
      while (tw > W && th > 1) tw = RoundedMulDiv(w, --th, h);
    }
    th = std::max(th, 1);
    tw = std::max(tw, 1);
    const int x = rect.left + (W - tw) / 2, y = rect.top + (H - th) / 2;
    HDC dc = GetDC(window);
    HRGN clip = CreateRectRgn(rect.left, rect.top, rect.right, rect.bottom);
    SelectClipRgn(dc, clip);
    FillRect(dc, &rect, HBRUSH(INT_PTR(COLOR_WINDOW + 1)));
    const int mode = diffused ? COLORONCOLOR : GetStretchBltMode(dc);
    const int s = (h + kBands - 1) / kBands, t = (th + kBands - 1) / kBands;
    for (int k = 0; k < kBands; ++k) {
      const RECT source{0, std::min(k * s, h), w, std::min((k + 1) * s, h)};
      const RECT target{x, y + std::min(k * t, th), x + tw, y + std::min((k + 1) * t, th)};
      result = DrawMonoBand(dc, source, target, packed, mode);
    }
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
    ReleaseDC(window, dc);
  }
  if (packed) GlobalUnlock(mem);
  img.remove(bitmap);
  return result;
}
