// Pictures kept as device-independent bitmaps: a BMP file read whole, checked
// against its own headers, drawn as it stands and given a palette of its
// colours.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kxcmmn1.h"

namespace {

// A splash picture is small; anything far larger is not read.
constexpr long kMaxFile = 64L << 20;
constexpr LONG kMaxSide = 32768;

bool ReadWhole(const char* file, std::vector<BYTE>* out) {
  if (!file || !*file) return false;
  FILE* f = std::fopen(file, "rb");
  if (!f) return false;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  long size = ok ? std::ftell(f) : -1;
  ok = ok && size > 0 && size <= kMaxFile && std::fseek(f, 0, SEEK_SET) == 0;
  if (ok) {
    out->resize(size_t(size));
    ok = std::fread(out->data(), 1, out->size(), f) == out->size();
  }
  std::fclose(f);
  return ok;
}

// Bytes of the pixel data the header describes; 0 when it cannot be told.
size_t BitsSize(const BITMAPINFOHEADER& h) {
  if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) return h.biSizeImage;
  if (h.biCompression != BI_RGB && h.biCompression != 3 /* bit fields */) return 0;
  size_t stride = ((size_t(std::labs(h.biWidth)) * h.biBitCount + 31) / 32) * 4;
  return stride * size_t(std::labs(h.biHeight));
}

}  // namespace

CQSHOWDIB::CQSHOWDIB() = default;

CQSHOWDIB::~CQSHOWDIB() { FREEDIB(); }

void CQSHOWDIB::FREEDIB() {
  if (palette_) ::DeleteObject(palette_);
  palette_ = nullptr;
  info_.clear();
  bits_.clear();
  width_ = height_ = 0;
}

HPALETTE CQSHOWDIB::INITDIB(const char* file) {
  FREEDIB();
  std::vector<BYTE> data;
  if (!ReadWhole(file, &data) || data.size() < 14 + 40 || data[0] != 'B' || data[1] != 'M') return nullptr;
  BITMAPINFOHEADER h;
  if (!PelquinReadBitmapInfoHeader(data.data() + 14, data.size() - 14, &h)) return nullptr;
  LONG w = std::labs(h.biWidth), ht = std::labs(h.biHeight);
  if (w <= 0 || ht <= 0 || w > kMaxSide || ht > kMaxSide) return nullptr;
  size_t head = PelquinDIBHeaderSize(&h, DIB_RGB_COLORS);
  size_t bits = BitsSize(h);
  if (!head || !bits || head > data.size() - 14) return nullptr;
  size_t at = le::Get32(data.data(), 10);
  if (at == 0) at = 14 + head;  // some writers leave the offset out
  if (at < 14 + head || at > data.size() || bits > data.size() - at) return nullptr;

  info_.assign(data.begin() + 14, data.begin() + 14 + long(head));
  bits_.assign(data.begin() + long(at), data.begin() + long(at + bits));
  width_ = int(w);
  height_ = int(ht);

  // The palette: the picture's own colour table, or for a picture without
  // one an even spread of 6 x 6 x 6 colours.
  size_t colors = h.biCompression == 3 ? 0 : (head - h.biSize) / 4;
  size_t entries = colors ? colors : 216;
  std::vector<BYTE> lp(sizeof(LOGPALETTE) + entries * sizeof(PALETTEENTRY));
  auto* pal = reinterpret_cast<LOGPALETTE*>(lp.data());
  pal->palVersion = 0x300;
  pal->palNumEntries = WORD(entries);
  for (size_t i = 0; i < entries; ++i) {
    PALETTEENTRY& e = pal->palPalEntry[i];
    if (colors) {
      const BYTE* q = info_.data() + h.biSize + 4 * i;
      e = {q[2], q[1], q[0], 0};
    } else {
      e = {BYTE(i / 36 * 51), BYTE(i / 6 % 6 * 51), BYTE(i % 6 * 51), 0};
    }
  }
  palette_ = ::CreatePalette(pal);
  if (!palette_) FREEDIB();
  return palette_;
}

BOOL CQSHOWDIB::DRAWDIB(HDC dc, int x, int y) {
  if (!ISVALID() || !dc) return FALSE;
  const auto* info = reinterpret_cast<const BITMAPINFO*>(info_.data());
  return ::SetDIBitsToDevice(dc, x, y, width_, height_, 0, 0, 0, UINT(height_), bits_.data(), info,
                             DIB_RGB_COLORS) > 0;
}
