// Printing through StretchDIBits, whole or in bands.
#include "imaging/print.h"

#include "imaging/bytes.h"

#include <new>

namespace imaging {
namespace {

// The info header and colour table of a DIB of `rows` rows of the image.
std::vector<uint8_t> DibHeader(const ImageDesc& d, int rows) {
  std::vector<uint8_t> h(kBitmapInfoHeaderSize + d.palette.size() * 4, 0);
  PutLE32(&h[0], uint32_t(kBitmapInfoHeaderSize));
  PutLE32(&h[4], uint32_t(d.width));
  PutLE32(&h[8], uint32_t(rows));
  PutLE16(&h[12], 1);
  PutLE16(&h[14], uint16_t(d.bitsPerPixel));
  PutLE32(&h[20], uint32_t(DibStride(d.width, d.bitsPerPixel) * size_t(rows)));
  PutLE32(&h[32], uint32_t(d.palette.size()));
  uint8_t* q = &h[kBitmapInfoHeaderSize];
  for (uint32_t c : d.palette) {
    q[0] = uint8_t(c);
    q[1] = uint8_t(c >> 8);
    q[2] = uint8_t(c >> 16);
    q += 4;
  }
  return h;
}

bool FewColours(HDC dc) {
  const int bits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
  const int colours = GetDeviceCaps(dc, NUMCOLORS);
  return bits < 8 || (colours > 0 && colours <= 16);
}

int Stretch(const Image& img, HDC dc, int x, int y, int width, int height, int top, int rows) {
  const std::vector<uint8_t> header = DibHeader(img.desc, rows);
  // Rows are stored bottom-up, so rows top .. top + rows - 1 lie together
  // from stored row height - top - rows on.
  const uint8_t* bits = img.bits.data() + size_t(img.desc.height - top - rows) * img.stride;
  const int n = StretchDIBits(dc, x, y, width, height, 0, 0, img.desc.width, rows, bits,
                              reinterpret_cast<const BITMAPINFO*>(header.data()), DIB_RGB_COLORS, SRCCOPY);
  return n > 0 ? 0 : IMG_ERR_READ;
}

}  // namespace

int PrintImage(const Image& image, HDC dc, int x, int y, int width, int height, bool banded) {
  const ImageDesc& d = image.desc;
  if (!dc || width <= 0 || height <= 0 || d.width <= 0 || d.height <= 0 ||
      image.bits.size() < image.stride * size_t(d.height))
    return IMG_ERR_READ;
  if (!banded) return Stretch(image, dc, x, y, width, height, 0, d.height);

  const Image* src = &image;
  Image mono;
  if (d.bitsPerPixel != 1 && FewColours(dc)) {
    try {
      mono = image;
    } catch (const std::bad_alloc&) {
      return IMG_ERR_MEMORY;
    }
    if (int rc = DiffuseMono(mono); rc < 0) return rc;
    src = &mono;
  }
  for (int top = 0; top < d.height; top += kPrintBandRows) {
    const int rows = std::min(kPrintBandRows, d.height - top);
    // Band edges on the device, so that bands meet without gaps.
    const int y0 = y + int(int64_t(top) * height / d.height);
    const int y1 = y + int(int64_t(top + rows) * height / d.height);
    if (y1 <= y0) continue;
    if (int rc = Stretch(*src, dc, x, y0, width, y1 - y0, top, rows); rc < 0) return rc;
  }
  return 0;
}

}  // namespace imaging
