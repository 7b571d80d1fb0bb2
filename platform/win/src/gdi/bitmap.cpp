// Device-dependent bitmaps and DIBs.  A bitmap's pixels are a QImage in
// Format_RGB32; its declared depth (1 or 24 bits) decides how its bits read
// and write and how it blts.  DIBs are decoded by Qt's BMP reader from the
// header, colour table and bits, with the sizes checked first.
#include <QBuffer>
#include <QImageReader>

#include <cstring>

#include "gdi/gdi_internal.h"

namespace {

using namespace pelquin::gdi;

uint32_t Le32(const BYTE* p) { return le::Get32(p); }
uint16_t Le16(const BYTE* p) { return le::Get16(p); }
void Put32(BYTE* p, uint32_t v) { le::Put32(p, v); }
void Put16(BYTE* p, uint16_t v) { le::Put16(p, v); }

HBITMAP NewBitmap(int w, int h, int bits) {
  // Both sides must lie in 1..32767, so a zero, negative or oversized request gives nullptr, as
  // does an image that Qt cannot allocate.
  if (w <= 0 || h <= 0 || w > 32767 || h > 32767) return nullptr;
  auto b = std::make_unique<Bitmap>();
  b->image = QImage(w, h, QImage::Format_RGB32);
  if (b->image.isNull()) return nullptr;
  b->image.fill(bits == 1 ? Qt::black : Qt::black);
  b->bitsPixel = bits;
  return (HBITMAP)Insert(std::move(b));
}

// Bytes of one scan line as GetBitmapBits and SetBitmapBits lay it out, padded to 16 bits. DIB
// lines pad to 32 bits, so the two layouts must not be mixed. Five pixels of 24 bits: (120 + 15) /
// 16 = 8 words, 16 bytes.
int WidthBytes(int w, int bits) { return ((w * bits + 15) / 16) * 2; }

// The palette a DIB of up to 8 bits is written with.
std::vector<QRgb> DibPalette(int bits) {
  // Depths above 8 leave the list empty, and GetDIBits then writes no colour table.
  std::vector<QRgb> pal;
  if (bits == 1) {
    pal = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
  } else if (bits == 4) {
    static const BYTE vga[16][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                    {0, 0, 128},   {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
                                    {192, 192, 192}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
                                    {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    for (auto& c : vga) pal.push_back(qRgb(c[0], c[1], c[2]));
  } else if (bits == 8) {
    // A 6 x 6 x 6 colour cube in steps of 51 (5 * 51 = 255) takes entries 0 to 215 and the 40
    // greys take 216 to 255, so the table is full at 256 and an index fits a byte.
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) pal.push_back(qRgb(r * 51, g * 51, b * 51));
    for (int i = 0; i < 40; ++i) pal.push_back(qRgb(i * 255 / 39, i * 255 / 39, i * 255 / 39));
  }
  return pal;
}

// Picks the entry at the smallest squared RGB distance; bestD of -1 means none seen yet. The first
// of equal entries wins, and an empty palette gives 0.
int Nearest(const std::vector<QRgb>& pal, QRgb c) {
  int best = 0;
  long bestD = -1;
  for (size_t i = 0; i < pal.size(); ++i) {
    long dr = qRed(pal[i]) - qRed(c), dg = qGreen(pal[i]) - qGreen(c), db = qBlue(pal[i]) - qBlue(c);
    long d = dr * dr + dg * dg + db * db;
    if (bestD < 0 || d < bestD) {
      bestD = d;
      best = int(i);
    }
    if (d == 0) break;
  }
  return best;
}

// Bytes of the pixel array of a DIB, 0 when the header does not say.
size_t DibBitsSize(const BITMAPINFOHEADER& h) {
  // The size of run-length data does not follow from width and height, so the header has to give
  // it; a zero there makes DecodeDib give up.
  if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) return h.biSizeImage;
  if (h.biCompression != BI_RGB && h.biCompression != 3 /* BI_BITFIELDS */) return 0;
  // DIB lines are padded to 32 bits: 10 pixels of 24 bits give (240 + 31) / 32 = 8 units, 32
  // bytes.
  size_t stride = ((size_t(std::abs(h.biWidth)) * h.biBitCount + 31) / 32) * 4;
  return stride * size_t(std::abs(h.biHeight));
}

// The pixels of an uncompressed DIB of 1, 4, 8, 24 or 32 bits, row by row:
// what Qt's BMP reader gives for them (an index past the table is black, a
// two-colour one white; a 32-bit pixel's fourth byte is not read), without a
// file assembled for it.
QImage DecodeUncompressedDib(const BITMAPINFOHEADER& h, const std::vector<QRgb>& table, const BYTE* bits) {
  const int w = h.biWidth, rows = std::abs(h.biHeight), depth = h.biBitCount;
  QImage img(w, rows, QImage::Format_RGB32);
  if (img.isNull()) return QImage();
  QRgb lut[256];
  for (int i = 0; i < 256; ++i) lut[i] = size_t(i) < table.size() ? table[size_t(i)] : 0xFF000000u;
  // Two-colour pixels past a short table read black and white.
  if (depth == 1 && table.size() < 2) lut[1] = 0xFFFFFFFFu;
  const size_t stride = ((size_t(w) * size_t(depth) + 31) / 32) * 4;
  for (int y = 0; y < rows; ++y) {
    const BYTE* src = bits + stride * size_t(h.biHeight > 0 ? rows - 1 - y : y);
    QRgb* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
    switch (depth) {
      case 1:
        for (int x = 0; x < w; ++x) dst[x] = lut[(src[x >> 3] >> (7 - (x & 7))) & 1];
        break;
      case 4:
        for (int x = 0; x < w; ++x) dst[x] = lut[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
        break;
      case 8:
        for (int x = 0; x < w; ++x) dst[x] = lut[src[x]];
        break;
      case 24:
        for (int x = 0; x < w; ++x, src += 3) dst[x] = qRgb(src[2], src[1], src[0]);
        break;
      default:
        for (int x = 0; x < w; ++x, src += 4) dst[x] = qRgb(src[2], src[1], src[0]);
        break;
    }
  }
  return img;
}

// Decodes a DIB (header + colours at info, pixels at bits) into an RGB32
// image, top row first.  DIB_PAL_COLORS tables index the DC's palette.
QImage DecodeDib(DC* dc, const BITMAPINFO* info, const void* bits, UINT usage) {
  BITMAPINFOHEADER h;
  if (!PelquinReadBitmapInfoHeader(info, sizeof(BITMAPINFOHEADER), &h) || !bits) return QImage();
  size_t head = PelquinDIBHeaderSize(&h, usage);
  size_t pixels = DibBitsSize(h);
  if (!head || !pixels) return QImage();
  // Assemble a BMP file: file header, info header, colour table as RGBQUADs, bits.
  size_t colors = (head - h.biSize) / (usage == DIB_PAL_COLORS ? 2 : 4);
  if (h.biCompression == 3) colors = 0;
  size_t tableBytes = h.biCompression == 3 ? 12 : colors * 4;
  if (h.biCompression == BI_RGB && h.biWidth > 0 && h.biHeight != 0 &&
      (h.biBitCount == 1 || h.biBitCount == 4 || h.biBitCount == 8 || h.biBitCount == 24 || h.biBitCount == 32)) {
    std::vector<QRgb> table(colors);
    const BYTE* t = reinterpret_cast<const BYTE*>(info) + h.biSize;
    Palette* pal = usage == DIB_PAL_COLORS && dc ? GetPalette(dc->st.palette) : nullptr;
    for (size_t i = 0; i < colors; ++i) {
      if (usage == DIB_PAL_COLORS) {
        WORD idx = Le16(t + 2 * i);
        PALETTEENTRY e{0, 0, 0, 0};
        if (pal && idx < pal->entries.size()) e = pal->entries[idx];
        table[i] = qRgb(e.peRed, e.peGreen, e.peBlue);
      } else {
        table[i] = qRgb(t[4 * i + 2], t[4 * i + 1], t[4 * i]);
      }
    }
    return DecodeUncompressedDib(h, table, static_cast<const BYTE*>(bits));
  }
  std::vector<BYTE> file(14 + h.biSize + tableBytes + pixels);
  BYTE* f = file.data();
  f[0] = 'B';
  f[1] = 'M';
  Put32(f + 2, uint32_t(file.size()));
  Put32(f + 10, uint32_t(14 + h.biSize + tableBytes));
  std::memcpy(f + 14, info, h.biSize);
  const BYTE* table = reinterpret_cast<const BYTE*>(info) + h.biSize;
  BYTE* out = f + 14 + h.biSize;
  if (usage == DIB_PAL_COLORS && h.biCompression != 3) {
    Palette* pal = dc ? GetPalette(dc->st.palette) : nullptr;
    for (size_t i = 0; i < colors; ++i) {
      WORD idx = Le16(table + 2 * i);
      PALETTEENTRY e{0, 0, 0, 0};
      if (pal && idx < pal->entries.size()) e = pal->entries[idx];
      out[4 * i] = e.peBlue;
      out[4 * i + 1] = e.peGreen;
      out[4 * i + 2] = e.peRed;
      out[4 * i + 3] = 0;
    }
  } else {
    std::memcpy(out, table, tableBytes);
  }
  std::memcpy(out + tableBytes, bits, pixels);
  // Read by Qt's own BMP reader alone: letting it guess would first load
  // every image format plugin to ask each whether it knows the data.
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()), qsizetype(file.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "BMP");
  reader.setAutoDetectImageFormat(false);
  QImage img;
  if (!reader.read(&img)) return QImage();
  return img.convertToFormat(QImage::Format_RGB32);
}

// Forces the image to pure black and white. The channels sum to 0..765 and 384 divides them: grey
// 128 sums to 384 and turns white, grey 127 sums to 381 and turns black.
void SetMonoIfNeeded(QImage& img, bool mono) {
  if (!mono) return;
  for (int y = 0; y < img.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      int s = qRed(line[x]) + qGreen(line[x]) + qBlue(line[x]);
      line[x] = s >= 384 ? 0xFFFFFFFF : 0xFF000000;
    }
  }
}

}  // namespace

// Here size is the number of bytes readable at p, not the header's own biSize. The caller's *out
// is written on success alone.
bool PelquinReadBitmapInfoHeader(const void* p, size_t size, BITMAPINFOHEADER* out) {
  if (!p || !out || size < 40) return false;
  const BYTE* b = static_cast<const BYTE*>(p);
  BITMAPINFOHEADER h;
  h.biSize = Le32(b);
  h.biWidth = LONG(Le32(b + 4));
  h.biHeight = LONG(Le32(b + 8));
  h.biPlanes = Le16(b + 12);
  h.biBitCount = Le16(b + 14);
  h.biCompression = Le32(b + 16);
  h.biSizeImage = Le32(b + 20);
  h.biXPelsPerMeter = LONG(Le32(b + 24));
  h.biYPelsPerMeter = LONG(Le32(b + 28));
  h.biClrUsed = Le32(b + 32);
  h.biClrImportant = Le32(b + 36);
  if (h.biSize < 40 || h.biSize > 124) return false;
  // A negative height marks a top-down DIB and passes, down to -32767; a negative width does not.
  // The upper limits match those of NewBitmap.
  if (h.biWidth <= 0 || h.biWidth > 32767 || h.biHeight == 0 || h.biHeight > 32767 || h.biHeight < -32767)
    return false;
  switch (h.biBitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
  }
  if (h.biCompression == BI_RLE8 && h.biBitCount != 8) return false;
  if (h.biCompression == BI_RLE4 && h.biBitCount != 4) return false;
  // Caps the colour table that callers go on to copy at 256 entries.
  if (h.biClrUsed > 256) return false;
  *out = h;
  return true;
}

// Bytes from the start of the header to the end of its colour table. Up to 8 bits, a zero
// biClrUsed means the full table: at 8 bits that is 40 + 256 * 4 = 1064 bytes with RGB entries, or
// 40 + 256 * 2 = 552 with palette indexes.
size_t PelquinDIBHeaderSize(const BITMAPINFOHEADER* h, UINT usage) {
  if (!h) return 0;
  size_t colors = h->biClrUsed;
  if (colors == 0 && h->biBitCount <= 8) colors = size_t(1) << h->biBitCount;
  if (h->biBitCount > 8) colors = h->biClrUsed;
  if (h->biCompression == 3) return h->biSize + 12;
  return h->biSize + colors * (usage == DIB_PAL_COLORS ? 2 : 4);
}

HBITMAP CreateBitmap(int w, int h, UINT planes, UINT bitsPixel, const void* bits) {
  // Planes and bits are multiplied into one depth: 3 planes of 8 bits count as 24, while 4 planes
  // of 1 bit make 4 and are refused.
  UINT depth = planes * bitsPixel;
  if (depth != 1 && depth != 24 && depth != 32) return nullptr;
  HBITMAP hb = NewBitmap(w, h, depth == 1 ? 1 : 24);
  // SetBitmapBits takes the line layout from the bitmap's bitsPixel, which is still 24 here for a
  // 32-bit request. The block below sets it to 32 and then writes the pixels again in that layout.
  if (hb && bits) SetBitmapBits(hb, DWORD(WidthBytes(w, int(depth)) * h), bits);
  if (hb && depth == 32) {
    // Read and written as 32-bit scan lines, kept as colour.
    GetBitmap(hb)->bitsPixel = 32;
    if (bits) SetBitmapBits(hb, DWORD(WidthBytes(w, 32) * h), bits);
  }
  return hb;
}

// The structure's bmWidthBytes is not consulted: lines are taken as WidthBytes counts them.
HBITMAP CreateBitmapIndirect(const BITMAP* bm) {
  if (!bm) return nullptr;
  return CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits);
}

HBITMAP CreateCompatibleBitmap(HDC h, int w, int hh) {
  DC* dc = GetDC_(h);
  if (!dc) return nullptr;
  // Compatible with a memory DC means with the bitmap in it: a fresh memory
  // DC holds a monochrome one, as Windows had it.
  if (w == 0 || hh == 0) return NewBitmap(1, 1, 1);
  bool mono = IsMono(*dc) || dc->type == DCType::Memory ? IsMono(*dc) : false;
  HBITMAP b = NewBitmap(w, hh, mono ? 1 : 24);
  return b;
}

// Copies packed lines, top row first, until count bytes are filled or the image ends. The last
// line may be cut short, whereas SetBitmapBits takes whole lines. Returns the bytes written.
LONG GetBitmapBits(HBITMAP hb, LONG count, void* out) {
  Bitmap* b = GetBitmap(hb);
  if (!b || !out || count <= 0) return 0;
  int w = b->image.width(), hgt = b->image.height();
  int wb = WidthBytes(w, b->bitsPixel);
  BYTE* o = static_cast<BYTE*>(out);
  LONG n = 0;
  std::vector<BYTE> line(static_cast<size_t>(wb));
  for (int y = 0; y < hgt && n < count; ++y) {
    std::fill(line.begin(), line.end(), 0);
    const QRgb* px = reinterpret_cast<const QRgb*>(b->image.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      QRgb c = px[x];
      if (b->bitsPixel == 1) {
        // The leftmost pixel is the top bit: x = 10 goes to byte 1 with mask 0x80 >> 2 = 0x20. Any
        // colour but black sets the bit.
        if (c & 0xFFFFFF) line[size_t(x / 8)] |= BYTE(0x80 >> (x % 8));
      } else if (b->bitsPixel == 24) {
        line[size_t(3 * x)] = BYTE(qBlue(c));
        line[size_t(3 * x + 1)] = BYTE(qGreen(c));
        line[size_t(3 * x + 2)] = BYTE(qRed(c));
      } else {
        Put32(&line[size_t(4 * x)], c & 0xFFFFFF);
      }
    }
    LONG take = std::min<LONG>(wb, count - n);
    std::memcpy(o + n, line.data(), size_t(take));
    n += take;
  }
  return n;
}

// Fills rows from the top while count still covers a whole line and ignores a partial one at the
// end. With lines of 16 bytes, a count of 40 sets two rows and returns 32.
LONG SetBitmapBits(HBITMAP hb, DWORD count, const void* in) {
  Bitmap* b = GetBitmap(hb);
  if (!b || !in) return 0;
  int w = b->image.width(), hgt = b->image.height();
  int wb = WidthBytes(w, b->bitsPixel);
  const BYTE* p = static_cast<const BYTE*>(in);
  LONG n = 0;
  for (int y = 0; y < hgt && DWORD(n + wb) <= count; ++y) {
    QRgb* px = reinterpret_cast<QRgb*>(b->image.scanLine(y));
    const BYTE* line = p + n;
    for (int x = 0; x < w; ++x) {
      if (b->bitsPixel == 1) {
        px[x] = (line[x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFFFF : 0xFF000000;
      } else if (b->bitsPixel == 24) {
        px[x] = qRgb(line[3 * x + 2], line[3 * x + 1], line[3 * x]);
      } else {
        px[x] = 0xFF000000 | (Le32(line + 4 * x) & 0xFFFFFF);
      }
    }
    n += wb;
  }
  return n;
}

// Leaves the pixels alone and returns the old size, cx in the low word and cy in the high one. A
// result of 0 can mean a bad handle or an old size of 0 by 0.
DWORD SetBitmapDimension(HBITMAP hb, int x, int y) {
  Bitmap* b = GetBitmap(hb);
  if (!b) return 0;
  DWORD old = MAKELONG(WORD(b->dimension.cx), WORD(b->dimension.cy));
  b->dimension = {x, y};
  return old;
}

DWORD GetBitmapDimension(HBITMAP hb) {
  Bitmap* b = GetBitmap(hb);
  return b ? MAKELONG(WORD(b->dimension.cx), WORD(b->dimension.cy)) : 0;
}

HBITMAP CreateDIBitmap(HDC h, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage) {
  BITMAPINFOHEADER hd;
  if (!PelquinReadBitmapInfoHeader(header, sizeof(BITMAPINFOHEADER), &hd)) return nullptr;
  DC* dc = GetDC_(h);
  // A DIB makes a bitmap of the device's colours; a monochrome DIB into a
  // monochrome DC stays monochrome.
  bool mono = hd.biBitCount == 1 && dc && IsMono(*dc);
  HBITMAP hb = NewBitmap(hd.biWidth, std::abs(hd.biHeight), mono ? 1 : 24);
  if (!hb) return nullptr;
  if (init & CBM_INIT) {
    // The decoded image replaces the blank one whole; header serves for the colours too when info
    // is null.
    QImage img = DecodeDib(dc, info ? info : reinterpret_cast<const BITMAPINFO*>(header), bits, usage);
    if (img.isNull()) {
      // The bitmap is already in the object table, so a failed decode has to delete it or the
      // handle would leak.
      DeleteObject(hb);
      return nullptr;
    }
    SetMonoIfNeeded(img, mono);
    GetBitmap(hb)->image = img;
  }
  return hb;
}

int SetDIBits(HDC h, HBITMAP hb, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  Bitmap* b = GetBitmap(hb);
  if (!b || !info || !bits) return 0;
  QImage img = DecodeDib(GetDC_(h), info, bits, usage);
  if (img.isNull()) return 0;
  // Scan lines count from the bottom: lines start..start+lines-1 of the DIB.
  int hgt = img.height();
  int first = int(start), n = int(lines);
  if (first >= hgt || n <= 0) return 0;
  n = std::min(n, hgt - first);
  // Greys must go before the copy into a 1-bit bitmap: GetBitmapBits reads any non-black pixel as
  // a set bit, so a dark grey left in would come back white.
  SetMonoIfNeeded(img, b->bitsPixel == 1);
  int copied = 0;
  for (int i = 0; i < n; ++i) {
    int srcY = hgt - 1 - (first + i);
    int dstY = b->image.height() - 1 - (first + i);
    if (dstY < 0 || srcY < 0) break;
    int w = std::min(img.width(), b->image.width());
    std::memcpy(b->image.scanLine(dstY), img.constScanLine(srcY), size_t(w) * 4);
    ++copied;
  }
  return copied;
}

// Fills in the header and colour table, then writes the requested lines. With bits null it stops
// after the table and returns the height. The memory at info must have room behind the header for
// 2, 16 or 256 entries at 1, 4 or 8 bits.
int GetDIBits(HDC, HBITMAP hb, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage) {
  Bitmap* b = GetBitmap(hb);
  if (!b || !info || usage != DIB_RGB_COLORS) return 0;
  BYTE* hdr = reinterpret_cast<BYTE*>(info);
  if (Le32(hdr) < 40) return 0;
  int w = b->image.width(), hgt = b->image.height();
  int bitCount = Le16(hdr + 14);
  if (bitCount == 0 || !bits) {
    if (bitCount == 0) bitCount = b->bitsPixel;
  }
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) return 0;
  size_t stride = ((size_t(w) * size_t(bitCount) + 31) / 32) * 4;
  Put32(hdr + 4, uint32_t(w));
  // A positive height declares the lines bottom-up, which is the order the copy loop writes them
  // in.
  Put32(hdr + 8, uint32_t(hgt));
  Put16(hdr + 12, 1);
  Put16(hdr + 14, uint16_t(bitCount));
  Put32(hdr + 16, BI_RGB);
  Put32(hdr + 20, uint32_t(stride * size_t(hgt)));
  Put32(hdr + 32, 0);
  Put32(hdr + 36, 0);
  std::vector<QRgb> pal = DibPalette(bitCount);
  BYTE* table = hdr + Le32(hdr);
  for (size_t i = 0; i < pal.size(); ++i) {
    table[4 * i] = BYTE(qBlue(pal[i]));
    table[4 * i + 1] = BYTE(qGreen(pal[i]));
    table[4 * i + 2] = BYTE(qRed(pal[i]));
    table[4 * i + 3] = 0;
  }
  if (!bits) return hgt;
  int first = int(start), n = int(lines);
  if (first >= hgt || n <= 0) return 0;
  n = std::min(n, hgt - first);
  BYTE* out = static_cast<BYTE*>(bits);
  for (int i = 0; i < n; ++i) {
    // In a bitmap of 100 rows, start = 10 makes row 89 the first line written.
    int y = hgt - 1 - (first + i);
    BYTE* line = out + size_t(i) * stride;
    std::memset(line, 0, stride);
    const QRgb* px = reinterpret_cast<const QRgb*>(b->image.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      QRgb c = px[x];
      switch (bitCount) {
        case 1:
          if (Nearest(pal, c)) line[x / 8] |= BYTE(0x80 >> (x % 8));
          break;
        case 4:
          // Two pixels share a byte, the even one in the high half: indexes 9 and 4 give 0x94. The
          // OR relies on the line having been cleared.
          line[x / 2] |= BYTE(Nearest(pal, c) << ((x % 2) ? 0 : 4));
          break;
        case 8:
          line[x] = BYTE(Nearest(pal, c));
          break;
        case 24:
          line[3 * x] = BYTE(qBlue(c));
          line[3 * x + 1] = BYTE(qGreen(c));
          line[3 * x + 2] = BYTE(qRed(c));
          break;
        case 32:
          Put32(line + 4 * x, c & 0xFFFFFF);
          break;
      }
    }
  }
  return n;
}

namespace {
// Blts part of a decoded DIB through a temporary memory DC, so that clipping,
// mapping and raster operations are those of StretchBlt.
int BltImage(HDC h, int x, int y, int w, int hh, const QImage& img, QRect src, DWORD rop) {
  if (src.isEmpty()) return 0;
  HDC mem = CreateCompatibleDC(h);
  HBITMAP bm = CreateBitmap(src.width(), src.height(), 1, 24, nullptr);
  if (Bitmap* b = GetBitmap(bm)) b->image = img.copy(src).convertToFormat(QImage::Format_RGB32);
  HGDIOBJ old = SelectObject(mem, bm);
  BOOL ok = StretchBlt(h, x, y, w, hh, mem, 0, 0, src.width(), src.height(), rop);
  // The DC gets its first bitmap back before the cleanup, so that bm is no longer selected when it
  // is deleted.
  SelectObject(mem, old);
  DeleteObject(bm);
  DeleteDC(mem);
  return ok ? src.height() : 0;
}
}  // namespace

int SetDIBitsToDevice(HDC h, int x, int y, int w, int hh, int xs, int ys, UINT startScan, UINT lines,
                      const void* bits, const BITMAPINFO* info, UINT usage) {
  DC* dc = GetDC_(h);
  BITMAPINFOHEADER hd;
  if (!dc || !bits || !PelquinReadBitmapInfoHeader(info, sizeof(BITMAPINFOHEADER), &hd) || w <= 0 || hh <= 0)
    return 0;
  int H = std::abs(hd.biHeight);
  if (int(startScan) >= H || lines == 0) return 0;
  int n = std::min<int>(int(lines), H - int(startScan));
  // The bits hold only the band of n scan lines from startScan (bottom-up):
  // decode the band alone so nothing past it is read.
  std::vector<BYTE> head(PelquinDIBHeaderSize(&hd, usage));
  if (head.empty()) return 0;
  std::memcpy(head.data(), info, head.size());
  // The copied header gets the band's height, sign kept, so DecodeDib sizes the pixels from n
  // lines and not from H. An uncompressed DIB's biSizeImage may describe the whole picture and is
  // cleared; run-length data keeps it, as DibBitsSize has no other source.
  Put32(head.data() + 8, uint32_t(hd.biHeight < 0 ? -n : n));
  if (hd.biCompression == BI_RGB) Put32(head.data() + 20, 0);
  QImage band = DecodeDib(dc, reinterpret_cast<const BITMAPINFO*>(head.data()), bits, usage);
  if (band.isNull()) return 0;
  // With H = 100, startScan = 20 and n = 30 the band covers rows 50 to 79. If ys = 0 and hh = 100
  // ask for rows 0 to 99, rows 50 to 79 are drawn, starting 50 below y.
  int bandTop = H - int(startScan) - n;  // top-down row of the band's first line
  int srcTop = H - ys - hh;
  int top = std::max(bandTop, srcTop), bottom = std::min(bandTop + n, srcTop + hh);
  if (bottom <= top) return 0;
  QRect src(xs, top - bandTop, w, bottom - top);
  src = src.intersected(band.rect());
  if (src.isEmpty()) return 0;
  // What clipping took off the left or top is added to the target position, so the rest lands
  // where the full picture would have put it.
  BltImage(h, x + (src.left() - xs), y + (top - srcTop), src.width(), src.height(), band, src, SRCCOPY);
  return n;
}

int StretchDIBits(HDC h, int x, int y, int w, int hh, int xs, int ys, int ws, int hs, const void* bits,
                  const BITMAPINFO* info, UINT usage, DWORD rop) {
  DC* dc = GetDC_(h);
  if (!dc || !info || !bits || ws <= 0 || hs <= 0) return 0;
  QImage img = DecodeDib(dc, info, bits, usage);
  if (img.isNull()) return 0;
  // Source y counts from the bottom of the DIB.
  QRect src(xs, img.height() - ys - hs, ws, hs);
  if (!img.rect().contains(src)) src = src.intersected(img.rect());
  // Success returns the full height of the DIB, not hs or the number of rows drawn.
  return BltImage(h, x, y, w, hh, img, src, rop) ? img.height() : 0;
}
