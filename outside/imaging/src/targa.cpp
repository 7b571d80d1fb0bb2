// Targa images: colour-mapped, true-colour and grey, plain or run-length
// coded.
#include "imaging/bytes.h"
#include "imaging/kit.h"

#include <new>

namespace imaging {
namespace {

// Decodes a Targa image from memory into 8-bit indexed or 24-bit BGR rows, top row first. The
// header picks the pixel layout, an optional colour map becomes the palette, and the pixels are
// gathered into one buffer, copied or expanded from runs, before the first row is sent. Colour map
// entries and true-colour pixels both pass through Colour, which gives 0xRRGGBB. The sink hears
// Info before the pixel data is read, so a cut-short file can still fail after that call.
uint32_t Colour(const uint8_t* p, int bits) {
  switch (bits) {
    case 8:  // a grey map
      return (uint32_t(p[0]) << 16) | (uint32_t(p[0]) << 8) | p[0];
    case 15:
    case 16: {
      const uint16_t v = GetLE16(p);
      // Each 5-bit part is scaled to 8 bits, so 31 becomes 255 and 16 becomes 131; the top bit of
      // the word is ignored.
      const uint32_t r = ((v >> 10) & 31) * 255 / 31, g = ((v >> 5) & 31) * 255 / 31, b = (v & 31) * 255 / 31;
      return (r << 16) | (g << 8) | b;
    }
    case 24:
    case 32:
      return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    default:
      return 0;
  }
}

}  // namespace

int DecodeTarga(std::span<const uint8_t> file, PageSink& sink, ExtraInfo& extra) {
  (void)extra;  // Targa carries no resolution
  if (file.size() < 18) return IMG_ERR_READ;
  const uint8_t* h = file.data();
  const int idLength = h[0], mapType = h[1], type = h[2];
  const int mapFirst = GetLE16(h + 3), mapLength = GetLE16(h + 5), mapBits = h[7];
  const int width = GetLE16(h + 12), height = GetLE16(h + 14), bits = h[16], descriptor = h[17];
  const bool rle = type >= 9;
  // Run-length types are the plain ones plus 8, so type 10 is handled as base 2, true colour.
  const int base = rle ? type - 8 : type;
  if (base < 1 || base > 3) return IMG_ERR_UNSUPPORTED;
  // Rounds up to whole bytes, so 15-bit pixels take 2.
  const size_t pixelBytes = size_t(bits + 7) / 8;
  if ((base == 1 || base == 3) && bits != 8) return IMG_ERR_UNSUPPORTED;
  if (base == 2 && bits != 15 && bits != 16 && bits != 24 && bits != 32) return IMG_ERR_UNSUPPORTED;

  size_t pos = 18 + size_t(idLength);
  ImageDesc desc;
  desc.width = width;
  desc.height = height;
  if (base == 1) {
    if (mapType != 1 || (mapBits != 8 && mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32))
      return IMG_ERR_READ;
    const size_t entry = size_t(mapBits + 7) / 8;
    if (pos + entry * size_t(mapLength) > file.size()) return IMG_ERR_READ;
    desc.bitsPerPixel = 8;
    desc.palette.assign(256, 0);
    // Entries that would land past index 255 are dropped, but pos still steps over the whole map
    // below.
    for (int i = 0; i < mapLength; ++i)
      if (mapFirst + i < 256) desc.palette[size_t(mapFirst + i)] = Colour(file.data() + pos + entry * size_t(i), mapBits);
    pos += entry * size_t(mapLength);
  } else {
    if (mapType == 1) pos += size_t(mapLength) * size_t((mapBits + 7) / 8);  // a map a true-colour image ignores
    if (base == 3) {
      desc.bitsPerPixel = 8;
      desc.palette = GreyPalette(8);
    } else {
      desc.bitsPerPixel = 24;
    }
  }
  if (int rc = CheckDesc(desc); rc < 0) return rc;
  if (int rc = sink.Info(desc); rc < 0) return rc;

  const bool topFirst = (descriptor & 0x20) != 0;
  const size_t count = size_t(width) * size_t(height);
  std::vector<uint8_t> pixels;
  try {
    pixels.resize(count * pixelBytes);
  } catch (const std::bad_alloc&) {
    return IMG_ERR_MEMORY;
  }
  if (!rle) {
    // The first test must come first, because the unsigned subtraction would wrap if pos lay past
    // the end.
    if (pos > file.size() || file.size() - pos < pixels.size()) return IMG_ERR_READ;
    std::copy(file.begin() + ptrdiff_t(pos), file.begin() + ptrdiff_t(pos + pixels.size()), pixels.begin());
  } else {
    size_t done = 0;
    while (done < count) {
      if (pos >= file.size()) return IMG_ERR_READ;
      const uint8_t c = file[pos++];
      // The low seven bits hold the count less one: 0x83 repeats one pixel 4 times, 0x03 is
      // followed by 4 separate pixels.
      const size_t n = size_t(c & 0x7F) + 1;
      // Keeps both kinds of packet inside the pixel buffer. A packet may run across a row end,
      // since done counts pixels of the whole image.
      if (n > count - done) return IMG_ERR_READ;
      if (c & 0x80) {
        if (file.size() - pos < pixelBytes) return IMG_ERR_READ;
        for (size_t i = 0; i < n; ++i)
          std::copy(file.begin() + ptrdiff_t(pos), file.begin() + ptrdiff_t(pos + pixelBytes),
                    pixels.begin() + ptrdiff_t((done + i) * pixelBytes));
        pos += pixelBytes;
      } else {
        if (file.size() - pos < n * pixelBytes) return IMG_ERR_READ;
        std::copy(file.begin() + ptrdiff_t(pos), file.begin() + ptrdiff_t(pos + n * pixelBytes),
                  pixels.begin() + ptrdiff_t(done * pixelBytes));
        pos += n * pixelBytes;
      }
      done += n;
    }
  }
  std::vector<uint8_t> row(RowBytes(width, desc.bitsPerPixel));
  for (int y = 0; y < height; ++y) {
    // Bottom-up files are read backwards: with 10 rows, output row 0 comes from stored row 9.
    const int srcRow = topFirst ? y : height - 1 - y;
    const uint8_t* src = pixels.data() + size_t(srcRow) * size_t(width) * pixelBytes;
    if (desc.bitsPerPixel == 8) {
      std::copy(src, src + width, row.begin());
    } else {
      for (int x = 0; x < width; ++x) {
        const uint32_t c = Colour(src + size_t(x) * pixelBytes, bits);
        row[size_t(x) * 3 + 0] = uint8_t(c);
        row[size_t(x) * 3 + 1] = uint8_t(c >> 8);
        row[size_t(x) * 3 + 2] = uint8_t(c >> 16);
      }
    }
    if (int rc = sink.Row(y, row.data()); rc < 0) return rc;
  }
  return 0;
}

}  // namespace imaging
