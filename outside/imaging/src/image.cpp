// Bitmaps, palettes, file reading, the packed bitmap and error diffusion.
#include "imaging/bytes.h"
#include "imaging/kit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace imaging {

// Turns page rows arriving top first into a bottom-up bitmap in memory, then packs that bitmap or
// reduces it to one bit per pixel. ImageBuilder::Info validates the description through CheckDesc
// and sizes the buffer, so it has to succeed before Row copies pixels into it. PackDib writes
// header, colours and bits into one block, and DiffuseMono swaps the image for a black and white
// one in which a set bit means white. The file helpers are separate and work on a descriptor the
// caller has opened.
std::vector<uint32_t> MonoPalette() { return {0x000000u, 0xFFFFFFu}; }

// Spreads the grey levels evenly from 0 to 255; with 4 bits the step is 17, so entry 1 is
// 0x111111. The depth must be at least 1, since n - 1 is a divisor.
std::vector<uint32_t> GreyPalette(int bitsPerPixel) {
  const int n = 1 << bitsPerPixel;
  std::vector<uint32_t> pal(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const uint32_t g = uint32_t(i * 255 / (n - 1));
    pal[size_t(i)] = (g << 16) | (g << 8) | g;
  }
  return pal;
}

// The palette must have exactly 2, 16 or 256 entries, because pixel values index it without a
// further check. The size limit applies to padded rows and is computed in 64 bits.
int CheckDesc(const ImageDesc& d) {
  if (d.width <= 0 || d.height <= 0 || d.width > kMaxDimension || d.height > kMaxDimension) return IMG_ERR_READ;
  switch (d.bitsPerPixel) {
    case 1:
    case 4:
    case 8:
      if (d.palette.size() != (size_t(1) << d.bitsPerPixel)) return IMG_ERR_READ;
      break;
    case 24:
      if (!d.palette.empty()) return IMG_ERR_READ;
      break;
    default:
      return IMG_ERR_UNSUPPORTED;
  }
  if (uint64_t(DibStride(d.width, d.bitsPerPixel)) * uint64_t(d.height) > kMaxImageBytes) return IMG_ERR_MEMORY;
  return 0;
}

int ImageBuilder::Info(const ImageDesc& desc) {
  if (int rc = CheckDesc(desc); rc < 0) return rc;
  image_.desc = desc;
  image_.stride = DibStride(desc.width, desc.bitsPerPixel);
  try {
    // Rows not delivered stay white (the last palette entry of a fax page).
    image_.bits.assign(image_.stride * size_t(desc.height), desc.bitsPerPixel == 1 ? 0xFF : 0x00);
  } catch (const std::bad_alloc&) {
    return IMG_ERR_MEMORY;
  }
  return 0;
}

// Stored rows are bottom-up, so y = 0 lands in the last stride of the buffer. A 10-pixel mono row
// copies 2 bytes and clears the other 2 of its 4-byte stride, which Info had filled with 0xFF.
int ImageBuilder::Row(int y, const uint8_t* pixels) {
  if (y < 0 || y >= image_.desc.height) return IMG_ERR_READ;
  const size_t n = RowBytes(image_.desc.width, image_.desc.bitsPerPixel);
  uint8_t* dst = image_.RowFromTop(y);
  std::memcpy(dst, pixels, n);
  std::memset(dst + n, 0, image_.stride - n);
  return 0;
}

// pread may return fewer bytes than asked, so the loop goes on until n bytes are in, the file
// ends, or an error other than an interrupted call occurs. The descriptor's own file position is
// not moved.
long ReadAt(int fd, uint64_t pos, void* buf, size_t n) {
  size_t done = 0;
  while (done < n) {
    const ssize_t r = pread(fd, static_cast<uint8_t*>(buf) + done, n - done, off_t(pos + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    done += size_t(r);
  }
  return long(done);
}

int64_t FileSize(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return -1;
  return int64_t(st.st_size);
}

int ReadFileFrom(int fd, uint64_t offset, std::vector<uint8_t>& out) {
  const int64_t size = FileSize(fd);
  // Tested before the subtraction, which would wrap for an offset past the end. An offset equal to
  // the size succeeds with an empty buffer.
  if (size < 0 || uint64_t(size) < offset) return IMG_ERR_READ;
  const uint64_t n = uint64_t(size) - offset;
  if (n > kMaxFileBytes) return IMG_ERR_MEMORY;
  try {
    out.resize(size_t(n));
  } catch (const std::bad_alloc&) {
    return IMG_ERR_MEMORY;
  }
  const long r = ReadAt(fd, offset, out.data(), out.size());
  // A short count means the file shrank after its size was taken, and is treated as a read error.
  if (r < 0 || size_t(r) != out.size()) return IMG_ERR_READ;
  return 0;
}

std::vector<uint8_t> PackDib(const Image& image) {
  const ImageDesc& d = image.desc;
  const size_t colours = d.palette.size();
  std::vector<uint8_t> dib(kBitmapInfoHeaderSize + colours * 4 + image.bits.size());
  uint8_t* h = dib.data();
  PutLE32(h + 0, uint32_t(kBitmapInfoHeaderSize));  // biSize
  PutLE32(h + 4, uint32_t(d.width));                // biWidth
  PutLE32(h + 8, uint32_t(d.height));               // biHeight (bottom-up)
  PutLE16(h + 12, 1);                               // biPlanes
  PutLE16(h + 14, uint16_t(d.bitsPerPixel));        // biBitCount
  PutLE32(h + 16, 0);                               // biCompression BI_RGB
  PutLE32(h + 20, uint32_t(image.bits.size()));     // biSizeImage
  // Pixels per metre, rounded.
  PutLE32(h + 24, uint32_t((int64_t(d.xdpi) * 10000 + 127) / 254));
  // An inch is 254/10000 of a metre, hence the factors: 300 dpi becomes 3000127 / 254 = 11811.
  PutLE32(h + 28, uint32_t((int64_t(d.ydpi) * 10000 + 127) / 254));
  PutLE32(h + 32, uint32_t(colours));  // biClrUsed
  PutLE32(h + 36, 0);                  // biClrImportant
  uint8_t* q = h + kBitmapInfoHeaderSize;
  for (uint32_t c : d.palette) {
    q[0] = uint8_t(c);        // blue
    q[1] = uint8_t(c >> 8);   // green
    q[2] = uint8_t(c >> 16);  // red
    q[3] = 0;
    q += 4;
  }
  if (!image.bits.empty()) std::memcpy(q, image.bits.data(), image.bits.size());
  return dib;
}

namespace {

// The weights add up to 1000, so pure white gives exactly 255 and the result stays within 0 to
// 255.
int Luma(uint32_t rgb) {
  const int r = int((rgb >> 16) & 0xFF), g = int((rgb >> 8) & 0xFF), b = int(rgb & 0xFF);
  return (r * 299 + g * 587 + b * 114) / 1000;
}

// Even x is the high nibble of a 4-bit pair. The default case reads blue, green, red triples;
// one-bit images must not come here, and DiffuseMono turns them away first.
int PixelLuma(const Image& img, const uint8_t* row, int x) {
  switch (img.desc.bitsPerPixel) {
    case 4: {
      const int idx = (x & 1) ? (row[x / 2] & 0x0F) : (row[x / 2] >> 4);
      return Luma(img.desc.palette[size_t(idx)]);
    }
    case 8:
      return Luma(img.desc.palette[row[x]]);
    default: {
      const uint8_t* p = row + size_t(x) * 3;
      return (p[2] * 299 + p[1] * 587 + p[0] * 114) / 1000;
    }
  }
}

}  // namespace

int DiffuseMono(Image& image) {
  ImageDesc& d = image.desc;
  if (d.bitsPerPixel == 1) return IMG_ERR_UNSUPPORTED;
  if (d.width <= 0 || d.height <= 0) return IMG_ERR_READ;
  Image out;
  out.desc = d;
  out.desc.bitsPerPixel = 1;
  out.desc.palette = MonoPalette();
  out.stride = DibStride(d.width, 1);
  std::vector<int> err, next;
  try {
    out.bits.assign(out.stride * size_t(d.height), 0);
    // Pixel x keeps its error at index x + 1. The spare slot at each end takes what spills over
    // the row's edges, so the inner loop needs no edge tests.
    err.assign(size_t(d.width) + 2, 0);
    next.assign(size_t(d.width) + 2, 0);
  } catch (const std::bad_alloc&) {
    return IMG_ERR_MEMORY;
  }
  // Floyd-Steinberg, left to right, errors in sixteenths.
  for (int y = 0; y < d.height; ++y) {
    const uint8_t* src = image.RowFromTop(y);
    uint8_t* dst = out.RowFromTop(y);
    std::fill(next.begin(), next.end(), 0);
    for (int x = 0; x < d.width; ++x) {
      int v = PixelLuma(image, src, x) + err[size_t(x) + 1] / 16;
      const bool white = v >= 128;
      if (white) dst[x / 8] |= uint8_t(0x80 >> (x % 8));
      // The error is shared 7, 3, 5 and 1 sixteenths to the right, below left, below and below
      // right. A grey of 100 turns black with e = 100, and the pixel to its right gains 700 / 16 =
      // 43.
      const int e = v - (white ? 255 : 0);
      err[size_t(x) + 2] += e * 7;
      next[size_t(x)] += e * 3;
      next[size_t(x) + 1] += e * 5;
      next[size_t(x) + 2] += e;
    }
    std::swap(err, next);
  }
  // Replaced only once every row is done, so an error return leaves the caller's image as it was.
  image = std::move(out);
  return 0;
}

}  // namespace imaging
