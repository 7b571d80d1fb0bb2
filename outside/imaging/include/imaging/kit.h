// The imaging kit: readers that decode one page of an image file into a
// bitmap, the T.4 decoder for fax rows, the packed device-independent bitmap
// the suite's callers lock, and reduction to one bit per pixel.
//
// A reader describes the page to a PageSink (size, bits per pixel, palette,
// resolution) and then hands it the rows, top row first, in the pixel layout
// of a device-independent bitmap: 1 bit per pixel most significant bit first,
// 4 bits high nibble first, 8 bits one palette index, 24 bits blue, green, red.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace imaging {

// Results of the kit's operations (negative: errors).
enum : int {
  IMG_ERR_MEMORY = -1,
  IMG_ERR_OPEN = -2,
  IMG_ERR_READ = -3,  // read failure or a damaged file
  IMG_ERR_UNSUPPORTED = -6,
  IMG_ERR_BAD_HANDLE = -7,
  IMG_ERR_TEMPFILE = -8,
  IMG_ERR_NO_PAGE = -9,
};

// What a page was decoded from (word 0 of the extra information).
enum : uint16_t {
  SRC_TIFF = 0,  // uncompressed or PackBits
  SRC_BMP = 1,
  SRC_PCX = 2,
  SRC_TARGA = 3,
  SRC_GIF = 4,
  SRC_WPG = 5,
  SRC_WMF = 6,
  SRC_TIFF_FAX = 8,  // T.4 or modified Huffman, and every fax-file page
  SRC_TIFF_LZW = 9,
  SRC_TIFF_T6 = 10,
  SRC_DCX = 11,
  SRC_BMP_RLE = 12,
  SRC_JPEG = 13,
  SRC_EPS = 14,
  SRC_PICT = 15,
};

// How the last page was decoded: source type, horizontal resolution,
// vertical resolution after and before row doubling.
struct ExtraInfo {
  uint16_t word[4] = {0, 0, 0, 0};
  void Clear() { word[0] = word[1] = word[2] = word[3] = 0; }
};

// Sizes beyond these are taken as a damaged file rather than allocated.
constexpr int kMaxDimension = 32767;
constexpr uint64_t kMaxImageBytes = 256ull << 20;
constexpr uint64_t kMaxFileBytes = 512ull << 20;

struct ImageDesc {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 1;            // 1, 4, 8 or 24
  std::vector<uint32_t> palette;   // 0x00RRGGBB; 2, 16 or 256 entries, none for 24
  int xdpi = 0;
  int ydpi = 0;
};

inline size_t RowBytes(int width, int bitsPerPixel) { return (size_t(width) * size_t(bitsPerPixel) + 7) / 8; }
inline size_t DibStride(int width, int bitsPerPixel) { return ((size_t(width) * size_t(bitsPerPixel) + 31) / 32) * 4; }
// The palette of a page of one bit per pixel: 0 black, 1 white.
std::vector<uint32_t> MonoPalette();
std::vector<uint32_t> GreyPalette(int bitsPerPixel);
// An error, or 0, for a description a sink can take (sizes within the limits).
int CheckDesc(const ImageDesc& d);

class PageSink {
 public:
  virtual ~PageSink() = default;
  // Negative: an error that ends the decode and is its result.
  virtual int Info(const ImageDesc& desc) = 0;
  // Row y (0 = top) of RowBytes(width, bits) bytes.
  virtual int Row(int y, const uint8_t* pixels) = 0;
};

// A decoded page as a device-independent bitmap: rows bottom-up, each padded
// to a multiple of four bytes.
struct Image {
  ImageDesc desc;
  size_t stride = 0;
  std::vector<uint8_t> bits;
  uint8_t* RowFromTop(int y) { return bits.data() + size_t(desc.height - 1 - y) * stride; }
  const uint8_t* RowFromTop(int y) const { return bits.data() + size_t(desc.height - 1 - y) * stride; }
};

// Builds an Image from what a reader delivers.
class ImageBuilder : public PageSink {
 public:
  int Info(const ImageDesc& desc) override;
  int Row(int y, const uint8_t* pixels) override;
  Image& image() { return image_; }
  Image Take() { return std::move(image_); }

 private:
  Image image_;
};

// ---- Reading files -----------------------------------------------------------
// Reads n bytes at pos; the count read (short at the end of the file), or -1.
long ReadAt(int fd, uint64_t pos, void* buf, size_t n);
// Size of the open file, -1 when it cannot be told.
int64_t FileSize(int fd);
// The file from offset to its end; 0, IMG_ERR_READ or IMG_ERR_MEMORY.
int ReadFileFrom(int fd, uint64_t offset, std::vector<uint8_t>& out);

// ---- Readers --------------------------------------------------------------------
// Fax rows coded by T.4 (one- or two-dimensional) or T.6, one strip.  Delivers
// `rows` rows of `width` pixels, or each row twice when doubleRows is set; a
// damaged row repeats the row before it.  Black runs become 0 bits (the mono
// palette).  0 or a negative error.
struct FaxStrip {
  int width = 1728;
  int rows = 0;
  int compression = 3;     // 2 modified Huffman, 3 T.4, 4 T.6
  bool twoDimensional = false;
  bool lsbFirst = true;    // fill order 2
  bool doubleRows = false;
};
int DecodeFaxStrip(std::span<const uint8_t> data, const FaxStrip& strip, PageSink& sink);

// Page `page` (from 0) of a TIFF file.  A tagged file is decoded as T.4 with
// photometric 0 whatever its tags say.  Sets words 0 to 3 of extra.
int DecodeTiff(std::span<const uint8_t> file, int page, bool tagged, PageSink& sink, ExtraInfo& extra);
// BMP, GIF and JPEG through Qt's readers; `format` is Qt's name of the format.
int DecodeWithQt(std::span<const uint8_t> file, const char* format, PageSink& sink, ExtraInfo& extra);
// One PCX image starting at file[0].
int DecodePcx(std::span<const uint8_t> file, PageSink& sink, ExtraInfo& extra);
int DecodeTarga(std::span<const uint8_t> file, PageSink& sink, ExtraInfo& extra);

// ---- Bitmaps ---------------------------------------------------------------------
constexpr size_t kBitmapInfoHeaderSize = 40;
// The packed bitmap: BITMAPINFOHEADER, colour table, bits.
std::vector<uint8_t> PackDib(const Image& image);
// Reduces the image to one bit per pixel by error diffusion: 0, or
// IMG_ERR_UNSUPPORTED when it is one bit per pixel already, IMG_ERR_MEMORY.
int DiffuseMono(Image& image);

}  // namespace imaging
