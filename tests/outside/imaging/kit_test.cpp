// The imaging kit: fax strips against libtiff, our own PCX and Targa readers
// on hand-made and damaged files, the packed bitmap and error diffusion.
#include <gtest/gtest.h>

#include "imaging/bytes.h"
#include "imaging/kit.h"
#include "testenv.h"

#include <QBuffer>
#include <QImage>
#include <tiffio.h>

#include <cstring>

namespace {

using imaging::Image;
using imaging::ImageBuilder;

// A bilevel test page with 1 = black.
std::vector<std::vector<uint8_t>> Pattern(int width, int height) {
  std::vector<std::vector<uint8_t>> rows;
  // A fixed seed gives the same page in each run, so a failing row can be looked at again.
  uint32_t s = 12345;
  for (int y = 0; y < height; ++y) {
    std::vector<uint8_t> r(size_t(width + 7) / 8, 0);
    for (int x = 0; x < width; ++x) {
      s = s * 1103515245u + 12345u;
      // Blocks of 13 by 9 pixels give long runs that repeat from row to row, and about one pixel
      // in 17 is set at random to break them up. The leftmost pixel is the highest bit: x = 10
      // lands in byte 1 as 0x80 >> 2 = 0x20.
      if (((x / 13 + y / 9) % 3 == 0) || ((s >> 16) % 17 == 0)) r[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
    }
    rows.push_back(r);
  }
  return rows;
}

// Writes the page with libtiff in the given coding as one strip, and gives
// back the raw strip.
std::vector<uint8_t> CodedStrip(const std::vector<std::vector<uint8_t>>& rows, int width, uint16_t compression,
                                uint32_t g3options, uint16_t fillOrder) {
  const std::string path = testenv::MakeTempDir("strip") + "/s.tif";
  TIFF* t = TIFFOpen(path.c_str(), "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(rows.size()));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(t, TIFFTAG_FILLORDER, fillOrder);
  // As many rows per strip as the page has, so that strip 0 holds the whole page.
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(rows.size()));
  // This tag belongs to the Group 3 codec, so libtiff knows it only once that compression has been
  // set.
  if (compression == COMPRESSION_CCITTFAX3) TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, g3options);
  for (size_t y = 0; y < rows.size(); ++y) {
    // A copy of the row, because TIFFWriteScanline takes a buffer it may write to.
    std::vector<uint8_t> r = rows[y];
    TIFFWriteScanline(t, r.data(), uint32_t(y), 0);
  }
  TIFFClose(t);
  t = TIFFOpen(path.c_str(), "r");
  // The raw strip is read without decoding; these are the coded bytes that the decoder under test
  // is given.
  std::vector<uint8_t> raw(size_t(TIFFRawStripSize(t, 0)));
  TIFFReadRawStrip(t, 0, raw.data(), tmsize_t(raw.size()));
  TIFFClose(t);
  return raw;
}

// Rows of a mono bitmap with 1 = black.
std::vector<std::vector<uint8_t>> BlackRows(const Image& img) {
  std::vector<std::vector<uint8_t>> rows;
  const size_t n = size_t(img.desc.width + 7) / 8;
  for (int y = 0; y < img.desc.height; ++y) {
    std::vector<uint8_t> r(img.RowFromTop(y), img.RowFromTop(y) + n);
    // The mono bitmap has 1 = white, the reverse of the rows from Pattern.
    for (auto& b : r) b = uint8_t(~b);
    // Inverting also turns over the unused bits after the last pixel. With a width of 12, 0xFF <<
    // 4 keeps the upper four bits of the last byte, so only real pixels are compared.
    if (img.desc.width % 8) r.back() &= uint8_t(0xFF << (8 - img.desc.width % 8));
    rows.push_back(r);
  }
  return rows;
}

struct StripCase {
  const char* name;
  uint16_t compression;
  uint32_t g3options;
  bool twoDimensional;
  bool lsbFirst;
  bool doubled;
};

// The test class has the same name as the library's type, so the latter has to be written as
// imaging::FaxStrip in the test.
class FaxStrip : public ::testing::TestWithParam<StripCase> {};

TEST_P(FaxStrip, EqualsTheCodedRows) {
  const StripCase& c = GetParam();
  const int width = 1728, height = 57;
  const auto rows = Pattern(width, height);
  // The strip must be written with the same bit order, coding and dimension as the description
  // filled in below, or the decoder would be told the wrong thing.
  const auto raw = CodedStrip(rows, width, c.compression, c.g3options, c.lsbFirst ? FILLORDER_LSB2MSB : FILLORDER_MSB2LSB);
  imaging::FaxStrip s;
  s.width = width;
  s.rows = height;
  s.compression = c.compression;
  s.twoDimensional = c.twoDimensional;
  s.lsbFirst = c.lsbFirst;
  s.doubleRows = c.doubled;
  ImageBuilder b;
  imaging::ImageDesc d;
  d.width = width;
  d.height = height * (c.doubled ? 2 : 1);
  d.palette = imaging::MonoPalette();
  // The builder needs size and palette before it can take rows, so Info comes before decoding.
  ASSERT_EQ(b.Info(d), 0);
  ASSERT_EQ(imaging::DecodeFaxStrip(raw, s, b), 0);
  const auto got = BlackRows(b.image());
  // With doubled rows each coded row fills two in the bitmap: rows 0 and 1 come from coded row 0,
  // rows 2 and 3 from row 1.
  for (int y = 0; y < d.height; ++y) ASSERT_EQ(got[size_t(y)], rows[size_t(c.doubled ? y / 2 : y)]) << "row " << y;
}

// For two-dimensional coding the libtiff option and the flag must be set together. The names
// become part of the test names, where googletest accepts letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FaxStrip,
                         ::testing::Values(StripCase{"T4OneDimensional", COMPRESSION_CCITTFAX3, 0, false, true, false},
                                           StripCase{"T4TwoDimensional", COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING, true, true, false},
                                           StripCase{"T4Doubled", COMPRESSION_CCITTFAX3, 0, false, true, true},
                                           StripCase{"T4MsbFirst", COMPRESSION_CCITTFAX3, 0, false, false, false},
                                           StripCase{"T6", COMPRESSION_CCITTFAX4, 0, false, true, false},
                                           StripCase{"ModifiedHuffman", COMPRESSION_CCITTRLE, 0, false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FaxStripLimits, AbsurdDescriptions) {
  ImageBuilder b;
  const std::vector<uint8_t> data(16, 0);
  imaging::FaxStrip s;
  s.rows = 0;
  EXPECT_EQ(imaging::DecodeFaxStrip(data, s, b), imaging::IMG_ERR_READ);
  s.rows = 40000;
  EXPECT_EQ(imaging::DecodeFaxStrip(data, s, b), imaging::IMG_ERR_READ);
  // The row count is put right before the width is spoiled, and the width before the compression,
  // so the last two calls each meet one new fault. A bad size is a read error, an unknown
  // compression is unsupported.
  s.rows = 2;
  s.width = -5;
  EXPECT_EQ(imaging::DecodeFaxStrip(data, s, b), imaging::IMG_ERR_READ);
  s.width = 1728;
  s.compression = 5;
  EXPECT_EQ(imaging::DecodeFaxStrip(data, s, b), imaging::IMG_ERR_UNSUPPORTED);
}

TEST(CheckDesc, SizesAndDepths) {
  imaging::ImageDesc d;
  d.width = 100;
  d.height = 100;
  d.palette = imaging::MonoPalette();
  EXPECT_EQ(imaging::CheckDesc(d), 0);
  d.width = 0;
  EXPECT_EQ(imaging::CheckDesc(d), imaging::IMG_ERR_READ);
  d.width = 40000;
  EXPECT_EQ(imaging::CheckDesc(d), imaging::IMG_ERR_READ);
  d.width = 100;
  d.bitsPerPixel = 8;  // a 2-entry palette does not fit
  EXPECT_EQ(imaging::CheckDesc(d), imaging::IMG_ERR_READ);
  d.bitsPerPixel = 16;
  EXPECT_EQ(imaging::CheckDesc(d), imaging::IMG_ERR_UNSUPPORTED);
  d.bitsPerPixel = 24;
  // A 24-bit image goes without a palette; the two entries are removed so that the size is what
  // decides the next check.
  d.palette.clear();
  // Either side alone is within range, unlike the 40000 above. It is the product, 32000 x 32000 x
  // 3 bytes, that is refused.
  d.width = d.height = 32000;  // 3 GB
  EXPECT_EQ(imaging::CheckDesc(d), imaging::IMG_ERR_MEMORY);
  ImageBuilder b;
  EXPECT_EQ(b.Info(d), imaging::IMG_ERR_MEMORY);
  // The same builder accepts a good description after a refused one.
  d.width = d.height = 2;
  ASSERT_EQ(b.Info(d), 0);
  const uint8_t px[6] = {};
  // With a height of 2 the rows are 0 and 1, so 2 is the first one past the end.
  EXPECT_EQ(b.Row(2, px), imaging::IMG_ERR_READ);
  EXPECT_EQ(b.Row(-1, px), imaging::IMG_ERR_READ);
}

// ---- PCX ----------------------------------------------------------------------
std::vector<uint8_t> PcxHeader(int width, int height, int bpp, int planes, int bytesPerLine) {
  std::vector<uint8_t> h(128, 0);
  h[0] = 0x0A;
  h[1] = 5;
  h[2] = 1;
  h[3] = uint8_t(bpp);
  // PCX stores the corners of the picture and not its size. The upper left one stays at 0, so a
  // width of 16 is written as 15.
  imaging::PutLE16(&h[8], uint16_t(width - 1));
  imaging::PutLE16(&h[10], uint16_t(height - 1));
  imaging::PutLE16(&h[12], 200);
  imaging::PutLE16(&h[14], 100);
  h[65] = uint8_t(planes);
  imaging::PutLE16(&h[66], uint16_t(bytesPerLine));
  return h;
}

TEST(Pcx, RunsAcrossScanLines) {
  // 16 x 3 mono, 2 bytes a line: one run of 3 x 0xFF crosses into line 2.
  auto f = PcxHeader(16, 3, 1, 1, 2);
  // A byte with both top bits set is a count in its low six bits: 0xC3 0xFF is three times 0xFF,
  // 0x0F stands for itself and 0xC2 0x00 is two zeros. That makes the 3 x 2 = 6 bytes of the
  // picture; the last pair decodes to a seventh byte, which is not needed.
  for (uint8_t b : {0xC3, 0xFF, 0x0F, 0xC2, 0x00, 0xC1, 0xF0}) f.push_back(b);
  ImageBuilder sink;
  imaging::ExtraInfo extra;
  ASSERT_EQ(imaging::DecodePcx(f, sink, extra), 0);
  const Image& img = sink.image();
  EXPECT_EQ(img.RowFromTop(0)[0], 0xFF);
  EXPECT_EQ(img.RowFromTop(0)[1], 0xFF);
  EXPECT_EQ(img.RowFromTop(1)[0], 0xFF);
  EXPECT_EQ(img.RowFromTop(1)[1], 0x0F);
  EXPECT_EQ(img.RowFromTop(2)[0], 0x00);
  EXPECT_EQ(img.RowFromTop(2)[1], 0x00);
  EXPECT_EQ(extra.word[1], 200);
  EXPECT_EQ(extra.word[2], 100);
}

TEST(Pcx, SixteenColourPlanes) {
  // 8 x 1: pixel x has colour index x (planes hold bits 0..3).
  auto f = PcxHeader(8, 1, 1, 4, 2);
  for (int i = 0; i < 16; ++i) {
    // The palette of 16 colours stands at offset 16 of the header, three bytes a colour with red
    // first, so entry 5 becomes 0x500000.
    f[16 + size_t(i) * 3] = uint8_t(i * 16);
    f[16 + size_t(i) * 3 + 1] = 0;
    f[16 + size_t(i) * 3 + 2] = 0;
  }
  // The bytes are all below 0xC0 and so stand for themselves. Eight pixels need one byte a plane;
  // the zero after it fills the line up to the 2 bytes the header states. Pixel 5 has its bit in
  // 0x55 and 0x0F but not in 0x33, which gives 1 + 4 = 5.
  for (uint8_t plane : {0x55, 0x33, 0x0F, 0x00}) {  // bit p of index x, x from the left
    f.push_back(plane);
    f.push_back(0x00);
  }
  ImageBuilder sink;
  imaging::ExtraInfo extra;
  ASSERT_EQ(imaging::DecodePcx(f, sink, extra), 0);
  const Image& img = sink.image();
  ASSERT_EQ(img.desc.bitsPerPixel, 4);
  // 0x55 = 01010101: pixel 1, 3, 5, 7 have bit 0; 0x33: 2,3,6,7 bit 1; 0x0F: 4..7 bit 2.
  const uint8_t expected[4] = {0x01, 0x23, 0x45, 0x67};
  EXPECT_EQ(std::memcmp(img.RowFromTop(0), expected, 4), 0);
  EXPECT_EQ(img.desc.palette[5], 0x500000u);
}

struct PcxDamage {
  const char* name;
  std::vector<uint8_t> bytes;
  int expected;
};

TEST(Pcx, DamagedFiles) {
  auto truncated = PcxHeader(16, 3, 1, 1, 2);
  // Three bytes of picture data where 3 lines of 2 bytes need six.
  truncated.insert(truncated.end(), {0xC3, 0xFF});
  auto runAtEnd = PcxHeader(16, 3, 1, 1, 2);
  runAtEnd.push_back(0xC5);
  auto reversed = PcxHeader(16, 3, 1, 1, 2);
  // The left edge at 20 lies to the right of the right edge, which the header has at 15.
  imaging::PutLE16(&reversed[4], 20);
  // Sixteen mono pixels need 2 bytes a line, and this header states 1.
  auto narrow = PcxHeader(16, 3, 1, 1, 1);
  auto wide = PcxHeader(16, 3, 1, 1, 60000);
  auto depth = PcxHeader(16, 3, 2, 1, 4);
  auto huge = PcxHeader(65535, 65535, 8, 3, 65535);
  auto notPcx = PcxHeader(16, 3, 1, 1, 2);
  notPcx[0] = 0x0B;
  const PcxDamage cases[] = {
      {"Truncated", truncated, imaging::IMG_ERR_READ},     {"RunWithoutValue", runAtEnd, imaging::IMG_ERR_READ},
      {"ReversedCorners", reversed, imaging::IMG_ERR_READ}, {"LineTooNarrow", narrow, imaging::IMG_ERR_READ},
      {"LineTooWide", wide, imaging::IMG_ERR_READ},         {"TwoBitsPerPixel", depth, imaging::IMG_ERR_UNSUPPORTED},
      {"Huge", huge, imaging::IMG_ERR_READ},                {"NotPcx", notPcx, imaging::IMG_ERR_READ},
      {"HeaderOnly", std::vector<uint8_t>(40, 0x0A), imaging::IMG_ERR_READ},
  };
  for (const auto& c : cases) {
    ImageBuilder sink;
    imaging::ExtraInfo extra;
    EXPECT_EQ(imaging::DecodePcx(c.bytes, sink, extra), c.expected) << c.name;
  }
}

// ---- Targa ----------------------------------------------------------------------
std::vector<uint8_t> TgaHeader(int type, int width, int height, int bits, int descriptor) {
  std::vector<uint8_t> h(18, 0);
  h[2] = uint8_t(type);
  imaging::PutLE16(&h[12], uint16_t(width));
  imaging::PutLE16(&h[14], uint16_t(height));
  h[16] = uint8_t(bits);
  h[17] = uint8_t(descriptor);
  return h;
}

TEST(Targa, RunLengthTrueColourBottomUp) {
  // 3 x 2, 24 bits: bottom row one run of red, top row raw blue, green, white.
  auto f = TgaHeader(10, 3, 2, 24, 0);
  // The top bit of a packet byte marks a run, and the low seven bits hold the count less one. So
  // 0x82 repeats one pixel three times and 0x02 is followed by three separate pixels. With
  // descriptor 0 the first row in the file is the bottom one, hence RowFromTop(1) is red.
  for (uint8_t b : {0x82, 0, 0, 255, 0x02, 255, 0, 0, 0, 255, 0, 255, 255, 255}) f.push_back(b);
  ImageBuilder sink;
  imaging::ExtraInfo extra;
  ASSERT_EQ(imaging::DecodeTarga(f, sink, extra), 0);
  const Image& img = sink.image();
  const uint8_t top[9] = {255, 0, 0, 0, 255, 0, 255, 255, 255};  // B, G, R
  const uint8_t bottom[9] = {0, 0, 255, 0, 0, 255, 0, 0, 255};
  EXPECT_EQ(std::memcmp(img.RowFromTop(0), top, 9), 0);
  EXPECT_EQ(std::memcmp(img.RowFromTop(1), bottom, 9), 0);
}

TEST(Targa, DamagedFiles) {
  auto runTooLong = TgaHeader(11, 2, 2, 8, 0);
  runTooLong.insert(runTooLong.end(), {0xFF, 7});  // 128 pixels into 4
  auto truncatedRaw = TgaHeader(3, 10, 10, 8, 0);
  // The header promises 10 x 10 bytes of grey, and only 50 follow.
  truncatedRaw.resize(18 + 50);
  auto mapPastEnd = TgaHeader(1, 2, 2, 8, 0);
  // Announces a colour map of 256 entries with 24 bits each, 768 bytes, in a file that ends after
  // the header.
  mapPastEnd[1] = 1;
  imaging::PutLE16(&mapPastEnd[5], 256);
  mapPastEnd[7] = 24;
  auto zeroWidth = TgaHeader(2, 0, 5, 24, 0);
  auto oddBits = TgaHeader(2, 2, 2, 12, 0);
  auto idPastEnd = TgaHeader(2, 1, 1, 24, 0);
  // The identification text would be 200 bytes long, also in a file that has nothing after its
  // header.
  idPastEnd[0] = 200;
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    int expected;
  } cases[] = {
      {"RunTooLong", runTooLong, imaging::IMG_ERR_READ}, {"TruncatedRaw", truncatedRaw, imaging::IMG_ERR_READ},
      {"MapPastEnd", mapPastEnd, imaging::IMG_ERR_READ}, {"ZeroWidth", zeroWidth, imaging::IMG_ERR_READ},
      {"OddBits", oddBits, imaging::IMG_ERR_UNSUPPORTED}, {"IdPastEnd", idPastEnd, imaging::IMG_ERR_READ},
      {"Short", std::vector<uint8_t>(10, 0), imaging::IMG_ERR_READ},
  };
  for (const auto& c : cases) {
    ImageBuilder sink;
    imaging::ExtraInfo extra;
    EXPECT_EQ(imaging::DecodeTarga(c.bytes, sink, extra), c.expected) << c.name;
  }
}

// ---- Packed bitmap and diffusion --------------------------------------------------
Image Grey24(int width, int height, uint8_t level) {
  ImageBuilder b;
  imaging::ImageDesc d;
  d.width = width;
  d.height = height;
  d.bitsPerPixel = 24;
  // The two resolutions differ, so a mix-up of the axes shows in the packed header.
  d.xdpi = 200;
  d.ydpi = 100;
  b.Info(d);
  std::vector<uint8_t> row(size_t(width) * 3, level);
  for (int y = 0; y < height; ++y) b.Row(y, row.data());
  return b.Take();
}

TEST(PackDib, QtReadsItAsABmp) {
  Image img = Grey24(5, 3, 0);
  img.RowFromTop(0)[2] = 255;  // top-left pixel red
  const auto dib = imaging::PackDib(img);
  // A row of 5 pixels has 15 bytes and is padded to 16, the next multiple of four; three rows
  // follow the header of 40 bytes.
  ASSERT_EQ(dib.size(), 40 + 3 * 16u);
  EXPECT_EQ(imaging::GetLE32(&dib[0]), 40u);
  EXPECT_EQ(imaging::GetLE32(&dib[4]), 5u);
  EXPECT_EQ(imaging::GetLE32(&dib[8]), 3u);
  EXPECT_EQ(imaging::GetLE16(&dib[14]), 24);
  EXPECT_EQ(imaging::GetLE32(&dib[24]), 7874u);  // 200 dpi in pixels per metre
  // With a file header in front it is a BMP file.
  std::vector<uint8_t> bmp(14, 0);
  bmp[0] = 'B';
  bmp[1] = 'M';
  imaging::PutLE32(&bmp[2], uint32_t(14 + dib.size()));
  // The pixels start after both headers, at 54, because a 24-bit bitmap has no palette between
  // them.
  imaging::PutLE32(&bmp[10], 14 + 40);
  bmp.insert(bmp.end(), dib.begin(), dib.end());
  QImage q = QImage::fromData(bmp.data(), int(bmp.size()), "BMP");
  ASSERT_FALSE(q.isNull());
  EXPECT_EQ(q.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(q.pixel(1, 0) & 0xFFFFFF, 0x000000u);
  // Rows are stored from the bottom up. If the order were wrong, the red pixel would turn up here
  // and not at the top.
  EXPECT_EQ(q.pixel(0, 2) & 0xFFFFFF, 0x000000u);
}

TEST(DiffuseMono, GreyLevelsBecomeTheirShareOfWhite) {
  for (uint8_t level : {0, 64, 128, 192, 255}) {
    // The image is converted in place, so each level needs a new one.
    Image img = Grey24(64, 64, level);
    ASSERT_EQ(imaging::DiffuseMono(img), 0);
    ASSERT_EQ(img.desc.bitsPerPixel, 1);
    EXPECT_EQ(img.desc.palette, imaging::MonoPalette());
    int white = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) white += (img.RowFromTop(y)[x / 8] >> (7 - x % 8)) & 1;
    // Of the 4096 pixels, level 64 should turn about 64 / 255, or 1028, white. The tolerance of
    // 0.03 allows some 123 pixels either way.
    EXPECT_NEAR(white / 4096.0, level / 255.0, 0.03) << int(level);
    // The image has one bit a pixel by now, and a second conversion is refused.
    EXPECT_EQ(imaging::DiffuseMono(img), imaging::IMG_ERR_UNSUPPORTED);
  }
}

}  // namespace
