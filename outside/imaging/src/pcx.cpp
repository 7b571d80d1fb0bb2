// PCX images (also the pages of a DCX file): run-length coded scan lines of
// one to four planes.
#include "imaging/bytes.h"
#include "imaging/kit.h"

#include <new>

namespace imaging {

// Decodes one PCX image from memory and passes it row by row to a PageSink. The header fields
// select one of four pixel layouts, the description goes to the sink, and then each scan line is
// expanded into a buffer holding its planes one after another and rearranged into the sink's
// layout. Run state lives outside the row loop, so lines must be decoded strictly in order. Data
// that ends early gives IMG_ERR_READ after the rows before it have already been delivered.
constexpr size_t kPcxHeader = 128;

int DecodePcx(std::span<const uint8_t> file, PageSink& sink, ExtraInfo& extra) {
  if (file.size() < kPcxHeader) return IMG_ERR_READ;
  const uint8_t* h = file.data();
  if (h[0] != 0x0A) return IMG_ERR_READ;
  const int encoding = h[2], bpp = h[3], planes = h[65];
  const int xmin = GetLE16(h + 4), ymin = GetLE16(h + 6), xmax = GetLE16(h + 8), ymax = GetLE16(h + 10);
  const size_t bytesPerLine = GetLE16(h + 66);
  if (xmax < xmin || ymax < ymin) return IMG_ERR_READ;
  ImageDesc desc;
  desc.width = xmax - xmin + 1;
  desc.height = ymax - ymin + 1;
  desc.xdpi = GetLE16(h + 12);
  desc.ydpi = GetLE16(h + 14);
  // The lower bound keeps the pixel loops inside each plane's part of the line; the upper one
  // refuses implausible padding. A 10-pixel line at 1 bit needs 2 bytes, so 2 to 258 are accepted.
  if (bytesPerLine < RowBytes(desc.width, bpp) || bytesPerLine > RowBytes(desc.width, bpp) + 256)
    return IMG_ERR_READ;

  enum { Mono, Planar16, Indexed, Rgb } kind;
  if (bpp == 1 && planes == 1) {
    kind = Mono;
    desc.bitsPerPixel = 1;
    desc.palette = MonoPalette();
  } else if (bpp == 1 && planes == 4) {
    kind = Planar16;
    desc.bitsPerPixel = 4;
    for (int i = 0; i < 16; ++i) {
      const uint8_t* c = h + 16 + i * 3;
      desc.palette.push_back((uint32_t(c[0]) << 16) | (uint32_t(c[1]) << 8) | c[2]);
    }
  } else if (bpp == 8 && planes == 1) {
    kind = Indexed;
    desc.bitsPerPixel = 8;
    // The 256-colour palette follows the image, after the byte 0x0C.
    if (file.size() >= kPcxHeader + 769 && file[file.size() - 769] == 0x0C) {
      const uint8_t* c = file.data() + file.size() - 768;
      for (int i = 0; i < 256; ++i, c += 3) desc.palette.push_back((uint32_t(c[0]) << 16) | (uint32_t(c[1]) << 8) | c[2]);
    } else {
      // Without the marker byte the indexes are shown as grey levels. Either way the palette has
      // the 256 entries CheckDesc demands.
      desc.palette = GreyPalette(8);
    }
  } else if (bpp == 8 && planes == 3) {
    kind = Rgb;
    desc.bitsPerPixel = 24;
  } else {
    return IMG_ERR_UNSUPPORTED;
  }
  // Only words 1 and 2 are set here, and they are set even if the description is then rejected.
  extra.word[1] = uint16_t(desc.xdpi);
  extra.word[2] = uint16_t(desc.ydpi);
  if (int rc = CheckDesc(desc); rc < 0) return rc;
  if (int rc = sink.Info(desc); rc < 0) return rc;

  const size_t lineBytes = bytesPerLine * size_t(planes);
  std::vector<uint8_t> line, row;
  try {
    line.resize(lineBytes);
    row.resize(RowBytes(desc.width, desc.bitsPerPixel));
  } catch (const std::bad_alloc&) {
    return IMG_ERR_MEMORY;
  }
  size_t pos = kPcxHeader;
  uint8_t runValue = 0;
  size_t runLeft = 0;  // a run may go on into the next scan line
  for (int y = 0; y < desc.height; ++y) {
    for (size_t i = 0; i < lineBytes; ++i) {
      if (encoding != 1) {
        if (pos >= file.size()) return IMG_ERR_READ;
        line[i] = file[pos++];
        continue;
      }
      // A loop rather than a single test, because a run with count 0 (byte 0xC0) yields nothing
      // and the next code must be read.
      while (runLeft == 0) {
        if (pos >= file.size()) return IMG_ERR_READ;
        const uint8_t c = file[pos++];
        // Two set top bits mark a run whose length is the low six bits, at most 63: 0xC5 0x1F
        // gives five bytes of 0x1F. A literal of 0xC0 or above therefore has to be coded as a run
        // of one.
        if ((c & 0xC0) == 0xC0) {
          if (pos >= file.size()) return IMG_ERR_READ;
          runLeft = c & 0x3F;
          runValue = file[pos++];
        } else {
          runLeft = 1;
          runValue = c;
        }
      }
      line[i] = runValue;
      --runLeft;
    }
    switch (kind) {
      case Mono:
      case Indexed:
        std::copy(line.begin(), line.begin() + ptrdiff_t(row.size()), row.begin());
        break;
      case Planar16:
        // Cleared first because the nibbles are ORed in. Plane p supplies bit p of the index: if
        // pixel 9 is set in planes 0 and 2, its index is 5, stored in the low nibble of row[4].
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < desc.width; ++x) {
          int idx = 0;
          for (int p = 0; p < 4; ++p)
            if (line[size_t(p) * bytesPerLine + size_t(x / 8)] & (0x80 >> (x % 8))) idx |= 1 << p;
          row[size_t(x / 2)] |= uint8_t((x & 1) ? idx : idx << 4);
        }
        break;
      case Rgb:
        for (int x = 0; x < desc.width; ++x) {
          // The planes come in the order red, green, blue, while the sink expects blue first.
          row[size_t(x) * 3 + 2] = line[size_t(x)];
          row[size_t(x) * 3 + 1] = line[bytesPerLine + size_t(x)];
          row[size_t(x) * 3 + 0] = line[2 * bytesPerLine + size_t(x)];
        }
        break;
    }
    if (int rc = sink.Row(y, row.data()); rc < 0) return rc;
  }
  return 0;
}

}  // namespace imaging
