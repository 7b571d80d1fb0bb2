// The library's decode entry on pages made by real tools: TIFF fax pages
// equal libtiff's own decoding (with row doubling), the tagged-TIFF rule, the
// formats read through Qt and our own readers, and damaged files.
#include <gtest/gtest.h>

#include "helpers.h"
#include "testenv.h"

#include <tiffio.h>

namespace {

bool HaveFaxTools() {
  return testenv::HaveTool("pbmtog3") && testenv::HaveTool("fax2tiff") && testenv::HaveTool("tiffcp");
}

// A fax TIFF page by pbmtog3 and fax2tiff at the given vertical resolution.
std::string FaxTiff(const std::string& dir, const samples::Page& page, const char* ydpi) {
  // An empty path means that a tool failed. The file names are fixed, so a second page in the same
  // folder would overwrite the first; a caller that needs several must give each its own folder.
  const std::string pbm = samples::WritePbm(page, dir + "/page.pbm");
  std::string g3;
  if (!samples::Tool({"pbmtog3", pbm}, &g3)) return {};
  const std::string raw = testenv::WriteFile(dir + "/page.g3", g3);
  const std::string tif = dir + "/page.tif";
  if (!samples::Tool({"fax2tiff", "-M", "-R", ydpi, "-o", tif, raw})) return {};
  return tif;
}

struct TiffCase {
  const char* name;
  const char* ydpi;
  std::vector<std::string> recode;  // tiffcp options, none: fax2tiff's file as it is
  int sourceType;
  bool doubled;
};

class TiffDecode : public ::testing::TestWithParam<TiffCase> {};

TEST_P(TiffDecode, EqualsLibtiff) {
  if (!HaveFaxTools()) GTEST_SKIP() << "netpbm or libtiff tools missing";
  const TiffCase& c = GetParam();
  const std::string dir = testenv::MakeTempDir(std::string("tiff-") + c.name);
  std::string path = FaxTiff(dir, samples::MakePage(1728, 120, 7), c.ydpi);
  ASSERT_FALSE(path.empty());
  // Without a -c option tiffcp keeps the compression of its input, so MsbFirst stays G3 with just
  // the bit order changed.
  if (!c.recode.empty()) {
    std::vector<std::string> argv = {"tiffcp"};
    argv.insert(argv.end(), c.recode.begin(), c.recode.end());
    argv.push_back(path);
    argv.push_back(dir + "/recoded.tif");
    ASSERT_TRUE(samples::Tool(argv));
    path = dir + "/recoded.tif";
  }
  // Taken from the recoded file, so libtiff and the library decode the same bytes.
  const samples::Page reference = samples::LibtiffPage(path, 0);
  helpers::Decoded d = helpers::Decode(path, 0);
  ASSERT_GE(d.rc, 0);
  EXPECT_EQ(d.extra.word[0], c.sourceType);
  EXPECT_EQ(d.extra.word[1], 204);
  const int ydpi = std::stoi(c.ydpi);
  // word[2] is the resolution of the image handed back and word[3] that of the file: doubled rows
  // at 98 give 196 and 98.
  EXPECT_EQ(d.extra.word[2], c.doubled ? 2 * ydpi : ydpi);
  EXPECT_EQ(d.extra.word[3], ydpi);
  EXPECT_EQ(helpers::FirstDifference(helpers::AsPage(d.image), c.doubled ? helpers::Doubled(reference) : reference),
            -1);
  // Pages are numbered from 0, so 1 is already past the end of a one-page file.
  EXPECT_EQ(helpers::Decode(path, 1).rc, imaging::IMG_ERR_NO_PAGE);
}

// Rows are doubled when two conditions meet: G3 data (source type 8) and 98 lines per inch. G4,
// LZW, PackBits and uncompressed data at 98 stay as they are, and so does G3 at 196.
INSTANTIATE_TEST_SUITE_P(
    Cases, TiffDecode,
    ::testing::Values(TiffCase{"StandardG3", "98", {}, 8, true}, TiffCase{"FineG3", "196", {}, 8, false},
                      TiffCase{"StandardG3OneDimensional", "98", {"-c", "g3:1d"}, 8, true},
                      TiffCase{"StandardG4", "98", {"-c", "g4"}, 10, false},
                      TiffCase{"Lzw", "98", {"-c", "lzw"}, 9, false},
                      TiffCase{"PackBits", "98", {"-c", "packbits"}, 0, false},
                      TiffCase{"Uncompressed", "98", {"-c", "none"}, 0, false},
                      TiffCase{"MsbFirst", "196", {"-f", "msb2lsb"}, 8, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TiffDecodePages, EachPageOfAMultiPageFile) {
  if (!HaveFaxTools()) GTEST_SKIP() << "netpbm or libtiff tools missing";
  std::vector<std::string> argv = {"tiffcp", "-c", "g4"};
  const std::string root = testenv::MakeTempDir("multi");
  // Heights of 50, 55 and 60 rows make a mixed-up page show.
  for (int i = 0; i < 3; ++i) {
    const std::string dir = testenv::MakeTempDir("multi-" + std::to_string(i));
    argv.push_back(FaxTiff(dir, samples::MakePage(1728, 50 + i * 5, 40 + i), "196"));
  }
  argv.push_back(root + "/all.tif");
  ASSERT_TRUE(samples::Tool(argv));
  for (int i = 0; i < 3; ++i) {
    helpers::Decoded d = helpers::Decode(root + "/all.tif", i);
    ASSERT_GE(d.rc, 0) << i;
    EXPECT_EQ(helpers::FirstDifference(helpers::AsPage(d.image), samples::LibtiffPage(root + "/all.tif", i)), -1) << i;
  }
  EXPECT_EQ(helpers::Decode(root + "/all.tif", 3).rc, imaging::IMG_ERR_NO_PAGE);
}

// A TIFF whose bytes 8 to 15 are "XJIIFAX\0", holding one strip of T.4 rows
// under tags that claim no compression and photometric 1.
std::vector<uint8_t> TaggedTiff(const std::vector<uint8_t>& strip, int width, int height) {
  // The array's size counts the final zero of the literal, which ends the marker. Bytes 4 to 7
  // stay zero until the directory's place is known.
  const char head[] = "II*\0\0\0\0\0XJIIFAX";  // with its final zero: 16 bytes
  std::vector<uint8_t> b(head, head + sizeof head);
  const uint32_t stripAt = uint32_t(b.size());
  b.resize(b.size() + strip.size());
  std::copy(strip.begin(), strip.end(), b.begin() + stripAt);
  // TIFF wants a directory on an even offset: a strip of 101 bytes ends at 117, and the padding
  // moves the directory to 118.
  if (b.size() % 2) b.push_back(0);
  const uint32_t ifd = uint32_t(b.size());
  for (int i = 0; i < 4; ++i) b[4 + size_t(i)] = uint8_t(ifd >> (8 * i));
  struct E { uint16_t tag, type; uint32_t value; };
  // TIFF wants the tags in rising order. Fill order 2 (tag 266) matches the lsb2msb strip that the
  // test passes in. The zeros for 282 and 283 are not written; the loop puts offsets in their
  // place.
  const E entries[] = {{256, 4, uint32_t(width)}, {257, 4, uint32_t(height)}, {258, 3, 1}, {259, 3, 1},
                       {262, 3, 1}, {266, 3, 2}, {273, 4, stripAt}, {277, 3, 1}, {278, 4, uint32_t(height)},
                       {279, 4, uint32_t(strip.size())}, {282, 5, 0}, {283, 5, 0}};
  // The two resolutions follow the directory: 2 bytes of count, 12 entries of 12 bytes and 4 of
  // next offset put them at ifd + 150.
  const uint32_t rationals = ifd + 2 + 12 * uint32_t(std::size(entries)) + 4;
  auto put16 = [&](uint16_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); };
  auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); };
  put16(uint16_t(std::size(entries)));
  for (const E& e : entries) {
    put16(e.tag);
    put16(e.type);
    put32(1);
    // A rational takes 8 bytes and doesn't fit the 4-byte value field, so the field holds its
    // offset; the second lies 8 bytes after the first. A short goes into the field's first two
    // bytes, and zeros fill the rest.
    if (e.tag == 282) put32(rationals);
    else if (e.tag == 283) put32(rationals + 8);
    else if (e.type == 3) { put16(uint16_t(e.value)); put16(0); }
    else put32(e.value);
  }
  // No next directory, hence the page count of 1 that the test expects.
  put32(0);
  put32(204); put32(1);  // x resolution
  put32(98); put32(1);   // y resolution
  return b;
}

TEST(TaggedTiffDecode, DecodedAsT4WhateverTheTagsSay) {
  if (!HaveFaxTools()) GTEST_SKIP() << "netpbm or libtiff tools missing";
  const std::string dir = testenv::MakeTempDir("tagged");
  const std::string g3 = FaxTiff(dir, samples::MakePage(1728, 80, 9), "98");
  // -r 100000 asks for more rows per strip than the page's 80, so the whole page lands in one
  // strip. The raw bytes of strip 0 are then the complete page, which the check for one strip
  // below makes sure of.
  ASSERT_TRUE(samples::Tool({"tiffcp", "-c", "g3:1d", "-f", "lsb2msb", "-r", "100000", g3, dir + "/one.tif"}));
  TIFF* t = TIFFOpen((dir + "/one.tif").c_str(), "r");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(TIFFNumberOfStrips(t), 1u);
  uint32_t width = 0, height = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
  std::vector<uint8_t> strip(size_t(TIFFRawStripSize(t, 0)));
  TIFFReadRawStrip(t, 0, strip.data(), tmsize_t(strip.size()));
  TIFFClose(t);

  const std::string path = samples::Write(dir + "/tagged.tif", TaggedTiff(strip, int(width), int(height)));
  helpers::Decoded d = helpers::Decode(path, 0);
  ASSERT_GE(d.rc, 0);
  EXPECT_EQ(d.extra.word[0], 8);
  EXPECT_EQ(d.extra.word[2], 196);
  EXPECT_EQ(d.extra.word[3], 98);
  // The reference comes from g3, whose tags are true: libtiff would go by the tagged file's tags
  // and read its strip as uncompressed.
  EXPECT_EQ(helpers::FirstDifference(helpers::AsPage(d.image), helpers::Doubled(samples::LibtiffPage(g3, 0))), -1);
  helpers::File f(path);
  EXPECT_EQ(imagelib::TiffPageCount(f.fd()), 1);
}

// Whether a pixel of the bitmap is dark, whatever its depth.
bool Dark(const imaging::Image& img, int x, int y) {
  const uint8_t* r = img.RowFromTop(y);
  uint32_t rgb;
  // Depths of 1, 4 and 8 go through the palette; others are taken as 3 bytes a pixel, blue first.
  // At 1 bit the leftmost pixel is the top bit: x = 10 is bit 5 of byte 1. At 4 bits an even x is
  // the high half of its byte.
  switch (img.desc.bitsPerPixel) {
    case 1: rgb = img.desc.palette[(r[x / 8] >> (7 - x % 8)) & 1]; break;
    case 4: rgb = img.desc.palette[(x & 1) ? (r[x / 2] & 15) : (r[x / 2] >> 4)]; break;
    case 8: rgb = img.desc.palette[r[x]]; break;
    default: rgb = uint32_t(r[x * 3 + 2]) << 16 | uint32_t(r[x * 3 + 1]) << 8 | r[x * 3]; break;
  }
  // The weights add up to 1000, so white gives 255 and black 0; pure red gives 76 and counts as
  // dark.
  const int luma = int(((rgb >> 16) & 255) * 299 + ((rgb >> 8) & 255) * 587 + (rgb & 255) * 114) / 1000;
  return luma < 128;
}

// Pixels that differ from the page (1 = black).
int Mismatches(const imaging::Image& img, const samples::Page& page) {
  // The loops follow the page's size, so the image must be at least as wide and as high.
  int n = 0;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x)
      n += Dark(img, x, y) != bool(page.rows[size_t(y)][size_t(x / 8)] & (0x80 >> (x % 8)));
  return n;
}

struct FormatCase {
  const char* name;
  std::vector<std::string> convertArgs;  // between the input and the output
  const char* output;                    // ImageMagick's name of the output
  // Compared with extra.word[0], while contentType is what GetFileType answers; they differ for
  // BmpRle8, 12 against 1.
  int sourceType;
  int contentType;
  double tolerance;  // share of pixels that may differ (lossy formats)
};

class FormatDecode : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatDecode, PixelsOfTheSourcePage) {
  if (!testenv::HaveTool("convert")) GTEST_SKIP() << "ImageMagick missing";
  const FormatCase& c = GetParam();
  const std::string dir = testenv::MakeTempDir(std::string("fmt-") + c.name);
  // 203 isn't a multiple of 8: a 1-bit row has just 3 pixels in its last byte, so mistakes in row
  // length or padding can show.
  const samples::Page page = samples::MakePage(203, 61, 5);
  std::vector<std::string> argv = {"convert", samples::WritePbm(page, dir + "/in.pbm")};
  argv.insert(argv.end(), c.convertArgs.begin(), c.convertArgs.end());
  // The prefix picks the format, as the name "out" has no extension; the library too must tell it
  // from the content.
  argv.push_back(std::string(c.output) + dir + "/out");
  ASSERT_TRUE(samples::Tool(argv));
  const std::string path = dir + "/out";
  helpers::File f(path);
  EXPECT_EQ(imagelib::GetFileType(f.fd()), c.contentType);
  helpers::Decoded d = helpers::Decode(path, 0);
  ASSERT_GE(d.rc, 0);
  EXPECT_EQ(d.extra.word[0], c.sourceType);
  ASSERT_EQ(d.image.desc.width, page.width);
  ASSERT_EQ(d.image.desc.height, page.height);
  // For Jpeg 3% of 203 x 61 pixels is 371; the other formats must match exactly.
  EXPECT_LE(Mismatches(d.image, page), int(c.tolerance * page.width * page.height));
  EXPECT_EQ(helpers::Decode(path, 1).rc, imaging::IMG_ERR_NO_PAGE);

  // The same file cut short is a damaged file: an error or, for formats whose
  // reader shows what arrived, a bitmap of the full size; never a crash.
  std::vector<uint8_t> bytes = samples::Bytes(path);
  // Half the file, then 20 and 3 bytes; the copy below needs a file of at least 20 bytes.
  for (size_t keep : {bytes.size() / 2, size_t(20), size_t(3)}) {
    const std::string cut = samples::Write(dir + "/cut", std::vector<uint8_t>(bytes.begin(), bytes.begin() + ptrdiff_t(keep)));
    helpers::Decoded e = helpers::Decode(cut, 0);
    if (e.rc >= 0) {
      EXPECT_EQ(e.image.desc.width, page.width);
    } else {
      EXPECT_TRUE(e.rc == imaging::IMG_ERR_READ || e.rc == imaging::IMG_ERR_UNSUPPORTED) << keep << ": " << e.rc;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatDecode,
    ::testing::Values(FormatCase{"Bmp", {}, "BMP3:", 1, 1, 0},
                      FormatCase{"BmpMono", {"-type", "Bilevel"}, "BMP3:", 1, 1, 0},
                      FormatCase{"BmpRle8", {"-type", "Palette", "-compress", "RLE"}, "BMP3:", 12, 1, 0},
                      FormatCase{"Gif", {}, "GIF:", 4, 4, 0},
                      FormatCase{"Jpeg", {"-quality", "95"}, "JPEG:", 13, 13, 0.03},
                      FormatCase{"Pcx", {}, "PCX:", 2, 2, 0},
                      FormatCase{"PcxMono", {"-type", "Bilevel"}, "PCX:", 2, 2, 0},
                      FormatCase{"PcxTrueColour", {"-type", "TrueColor"}, "PCX:", 2, 2, 0},
                      // ImageMagick's Targa rows are in the order its origin bit says
                      // only when the orientation is given.
                      FormatCase{"Targa", {"-type", "TrueColor", "-orient", "TopLeft"}, "TGA:", 3, 3, 0},
                      FormatCase{"TargaRle", {"-type", "TrueColor", "-compress", "RLE", "-orient", "TopLeft"}, "TGA:", 3, 3, 0},
                      FormatCase{"TargaGrey", {"-type", "Grayscale", "-orient", "TopLeft"}, "TGA:", 3, 3, 0},
                      FormatCase{"TargaPalette", {"-type", "Palette", "-orient", "TopLeft"}, "TGA:", 3, 3, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// netpbm writes Targa rows bottom first, as the origin bit 0 says.
TEST(TargaDecode, BottomFirstFromNetpbm) {
  if (!testenv::HaveTool("ppmtotga") || !testenv::HaveTool("pbmtopgm")) GTEST_SKIP() << "netpbm missing";
  const std::string dir = testenv::MakeTempDir("tga-netpbm");
  const samples::Page page = samples::MakePage(97, 33, 8);
  const std::string pbm = samples::WritePbm(page, dir + "/in.pbm");
  std::string pgm;
  // A 1 by 1 sample area keeps each pixel fully black or white, so no grey can blur the exact
  // comparison.
  ASSERT_TRUE(samples::Tool({"pbmtopgm", "1", "1", pbm}, &pgm));
  testenv::WriteFile(dir + "/in.pgm", pgm);
  for (const char* option : {"-mono", "-rgb", "-cmap", "-norle"}) {
    std::string tga;
    ASSERT_TRUE(samples::Tool({"ppmtotga", option, dir + "/in.pgm"}, &tga)) << option;
    const std::string path = testenv::WriteFile(dir + "/out.tga", tga);
    helpers::Decoded d = helpers::Decode(path, 0);
    ASSERT_GE(d.rc, 0) << option;
    EXPECT_EQ(d.extra.word[0], 3);
    ASSERT_EQ(d.image.desc.height, page.height);
    EXPECT_EQ(Mismatches(d.image, page), 0) << option;
  }
}

TEST(DcxDecode, EachPageOfADcxFile) {
  if (!testenv::HaveTool("convert")) GTEST_SKIP() << "ImageMagick missing";
  const std::string dir = testenv::MakeTempDir("dcx-decode");
  std::vector<samples::Page> pages;
  std::vector<std::string> argv = {"convert"};
  for (int i = 0; i < 3; ++i) {
    // Widths of 150, 151 and 152 tell the pages apart, so a reader that returns the wrong one
    // fails.
    pages.push_back(samples::MakePage(150 + i, 40 + i, 50 + i));
    argv.push_back(samples::WritePbm(pages.back(), dir + "/p" + std::to_string(i) + ".pbm"));
  }
  argv.push_back("DCX:" + dir + "/all.dcx");
  ASSERT_TRUE(samples::Tool(argv));
  for (int i = 0; i < 3; ++i) {
    helpers::Decoded d = helpers::Decode(dir + "/all.dcx", i);
    ASSERT_GE(d.rc, 0) << i;
    EXPECT_EQ(d.extra.word[0], 11);
    ASSERT_EQ(d.image.desc.width, pages[size_t(i)].width);
    EXPECT_EQ(Mismatches(d.image, pages[size_t(i)]), 0) << i;
  }
  EXPECT_EQ(helpers::Decode(dir + "/all.dcx", 3).rc, imaging::IMG_ERR_NO_PAGE);
}

TEST(UnsupportedDecode, RecognisedButNotReadHere) {
  // The last entry is an empty file: it too must give IMG_ERR_UNSUPPORTED and not a read error.
  const std::vector<std::vector<uint8_t>> files = {
      {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0}, {0x01, 0x00, 0x09, 0x00, 0, 3}, {0xC5, 0xD0, 0xD3, 0xC6, 0x1E, 0},
      {0xFF, 0x57, 0x50, 0x43, 0x10, 0}, {'h', 'e', 'l', 'l', 'o', '!'}, {}};
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string path = samples::Write(testenv::MakeTempDir("unsupported") + "/f", files[i]);
    EXPECT_EQ(helpers::Decode(path, 0).rc, imaging::IMG_ERR_UNSUPPORTED) << i;
  }
  // Descriptor -1 stands for a file that could not be opened. The two temporaries live until the
  // end of the full expression, so the references stay valid through the call.
  EXPECT_EQ(imagelib::DecodePage(-1, 0, 0, *std::make_unique<imaging::ImageBuilder>(), *std::make_unique<imaging::ExtraInfo>()),
            imaging::IMG_ERR_OPEN);
}

}  // namespace
