// The modified Huffman coder: code words of known runs, and whole pages that
// libtiff's decoder and the image library's fax reader give back unchanged.
#include "kxxfer1.h"

#include "imagelib/faxfile.h"
#include "imaging/kit.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "testenv.h"

namespace {

using namespace xfer;

// Writes each word from its highest used bit down, with a space between words, so a make-up code
// and its terminating code can be told apart in the table. An empty list gives an empty string,
// and pop_back must not be called on that.
std::string Bits(const std::vector<CodeWord>& codes) {
  std::string s;
  for (const auto& c : codes) {
    for (int i = c.length - 1; i >= 0; --i) s += ((c.bits >> i) & 1) ? '1' : '0';
    s += ' ';
  }
  if (!s.empty()) s.pop_back();
  return s;
}

// Runs below 64 take one terminating code. From 64 on, make-up codes come first and a terminating
// code must still follow, even for a rest of 0: 64 is the make-up code for 64 plus the code for 0.
// Runs past 2560 repeat the largest make-up code, so 5121 is 2560 + 2560 + 1, and black 200 is 192
// + 8.
TEST(RunCodes, StandardCodeWords) {
  const struct {
    bool black;
    int run;
    const char* bits;
  } cases[] = {
      {false, 0, "00110101"},
      {false, 1, "000111"},
      {false, 2, "0111"},
      {false, 29, "00000010"},
      {false, 63, "00110100"},
      {false, 64, "11011 00110101"},
      {false, 65, "11011 000111"},
      {false, 1664, "011000 00110101"},
      {false, 1728, "010011011 00110101"},
      {false, 1792, "00000001000 00110101"},
      {false, 2560, "000000011111 00110101"},
      {false, 2561, "000000011111 000111"},
      {false, 5121, "000000011111 000000011111 000111"},
      {true, 0, "0000110111"},
      {true, 1, "010"},
      {true, 2, "11"},
      {true, 3, "10"},
      {true, 15, "000011000"},
      {true, 19, "00001100111"},
      {true, 63, "000001100111"},
      {true, 64, "0000001111 0000110111"},
      {true, 200, "000011001001 000101"},
      {true, 1728, "0000001100101 0000110111"},
      {true, 1920, "00000001101 0000110111"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.black ? "black " : "white ") + std::to_string(c.run));
    EXPECT_EQ(c.bits, Bits(RunCodes(c.black, c.run)));
  }
}

TEST(EncodeRow, BitsGoLeastSignificantFirst) {
  // White 2, black 3, white 1723: 0111 10 (black 3) then white 1723
  // (1664 + 59: 011000 01001010), padded with zeros.
  BitPage page;
  page.Resize(kPageWidth, 1);
  for (int x = 2; x < 5; ++x) page.SetBlack(x, 0);
  EXPECT_EQ((std::vector<int>{2, 3, 1723}), RowRuns(page.Row(0), kPageWidth));
  BitWriter w;
  // The row is coded alone, with no end-of-line code before or after it.
  EncodeRow(page.Row(0), kPageWidth, w);
  const std::string line = "0111" "10" "011000" "01001010";
  std::string got;
  for (uint8_t b : w.bytes())
    for (int i = 0; i < 8; ++i) got += ((b >> i) & 1) ? '1' : '0';
  // The line has 4 + 2 + 6 + 8 = 20 bits, so 3 bytes come out and the last 4 bits are padding.
  ASSERT_EQ(got.size(), (line.size() + 7) / 8 * 8);
  EXPECT_EQ(line, got.substr(0, line.size()));
  EXPECT_EQ(std::string(got.size() - line.size(), '0'), got.substr(line.size()));
  // A row starting black has a white run of 0 first.
  page.Resize(kPageWidth, 1);
  // Resize to the same size has to clear the old pixels; otherwise the runs would still show the
  // three black dots set above.
  page.SetBlack(0, 0);
  EXPECT_EQ((std::vector<int>{0, 1, 1727}), RowRuns(page.Row(0), kPageWidth));
}

// Rows that take every terminating and make-up code of both colours.
BitPage Pattern() {
  std::vector<std::vector<int>> rows;
  rows.push_back({kPageWidth});              // all white
  rows.push_back({0, kPageWidth});           // all black
  rows.push_back({1727, 1});
  rows.push_back({0, 1, 1727});
  std::vector<int> ones(kPageWidth, 1);      // alternating pixels
  rows.push_back(ones);
  // Gives 19 rows. With start 0 the runs are 0, 13, 104, 741, 13, 104, 741 and a last one cut from
  // 13 to 12, which makes 1728.
  for (int start = 0; start < 64 * 28; start += 97) {
    // Runs of growing lengths from `start`, alternating colours.
    std::vector<int> runs;
    int left = kPageWidth, len = start % 1729;
    while (left > 0) {
      const int r = std::min(left, len);
      runs.push_back(r);
      left -= r;
      // A length of 0 is followed by 13, so the loop always gets on towards the end of the row.
      len = (len * 7 + 13) % 1729;
    }
    rows.push_back(runs);
  }
  // The four runs add up to 1728 for every n: n = 5 gives 5 white, 59 black, 69 white and 1595
  // black. The first run takes white through 0 to 63 and the second takes black through 64 down to
  // 1.
  for (int n = 0; n < 64; ++n) rows.push_back({n, 64 - n, 64 + n, 1728 - 128 - n});
  BitPage page;
  page.Resize(kPageWidth, int(rows.size()));
  for (size_t y = 0; y < rows.size(); ++y) {
    int x = 0;
    // Each list starts with a white run, so a row that begins black needs a leading 0.
    bool black = false;
    for (int r : rows[y]) {
      for (int i = 0; i < r && x < kPageWidth; ++i, ++x)
        if (black) page.SetBlack(x, int(y));
      black = !black;
    }
  }
  return page;
}

TEST(EncodePage, LibtiffDecodesTheSamePixels) {
  const BitPage page = Pattern();
  const std::vector<uint8_t> data = EncodePage(page);
  const std::string path = testenv::MakeTempDir("mh") + "/strip.tif";
  TIFF* t = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(nullptr, t);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(page.width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(page.height));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(1));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
  TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_CCITTFAX3));
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISWHITE));
  // Must match the coder, which puts the first bit of a code in the lowest bit of a byte; with the
  // other order libtiff would read different codes.
  TIFFSetField(t, TIFFTAG_FILLORDER, uint16_t(FILLORDER_LSB2MSB));
  TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, uint32_t(GROUP3OPT_FILLBITS));
  // The whole page is one strip, which is why a single raw write to strip 0 is enough.
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(page.height));
  // The raw write bypasses libtiff's own encoder, so what gets decoded below is exactly what
  // EncodePage made.
  ASSERT_GE(TIFFWriteRawStrip(t, 0, const_cast<uint8_t*>(data.data()), tmsize_t(data.size())), 0);
  // Closing writes the directory, without which the file could not be opened for reading.
  TIFFClose(t);

  t = TIFFOpen(path.c_str(), "r");
  ASSERT_NE(nullptr, t);
  std::vector<uint8_t> row(size_t(TIFFScanlineSize(t)));
  // Guards the memcmp below, which reads row.size() bytes from both sides.
  ASSERT_EQ(page.Stride(), row.size());
  for (int y = 0; y < page.height; ++y) {
    ASSERT_EQ(1, TIFFReadScanline(t, row.data(), uint32_t(y), 0)) << "row " << y;
    ASSERT_EQ(0, std::memcmp(row.data(), page.Row(y), row.size())) << "row " << y;
  }
  TIFFClose(t);
}

// Info sizes the row table that Row writes into, so it has to be called before the first Row.
class CollectRows : public imaging::PageSink {
 public:
  int Info(const imaging::ImageDesc& d) override {
    desc = d;
    rows.assign(size_t(d.height), {});
    return 0;
  }
  int Row(int y, const uint8_t* p) override {
    rows[size_t(y)].assign(p, p + imaging::RowBytes(desc.width, desc.bitsPerPixel));
    return 0;
  }
  imaging::ImageDesc desc;
  std::vector<std::vector<uint8_t>> rows;
};

TEST(FaxFile, ImageLibraryReadsEveryPageAtItsResolution) {
  // The two pages differ in height and content, so a reader that returned the wrong page would be
  // noticed.
  const BitPage page = Pattern();
  BitPage second;
  second.Resize(kPageWidth, 3);
  second.SetBlack(100, 1);
  for (bool fine : {false, true}) {
    SCOPED_TRACE(fine ? "fine" : "standard");
    const std::string path = testenv::MakeTempDir("faxfile") + (fine ? "/f.pqx" : "/s.pqx");
    ASSERT_TRUE(WriteFaxFile(path, {page, second}, fine));
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(2, imagelib::TiffPageCount(fd));
    for (int p = 0; p < 2; ++p) {
      const BitPage& want = p == 0 ? page : second;
      CollectRows sink;
      imaging::ExtraInfo extra;
      ASSERT_EQ(1, imagelib::DecodePage(fd, 0, p, sink, extra));
      EXPECT_EQ(kPageWidth, sink.desc.width);
      EXPECT_EQ(fine ? 196 : 98, extra.word[3]);
      // A standard page is shown with every row twice.
      const int step = fine ? 1 : 2;
      // Pattern has 88 rows, so its standard page comes out with 176; the loop then compares every
      // second row, the first of each pair.
      ASSERT_EQ(want.height * step, sink.desc.height);
      for (int y = 0; y < want.height; ++y) {
        const auto& got = sink.rows[size_t(y * step)];
        // ~ works on int, so the result is cast back to one byte before it is compared.
        for (size_t i = 0; i < got.size(); ++i)  // the mono palette: 0 bits are black
          ASSERT_EQ(uint8_t(~got[i]), want.Row(y)[i]) << "page " << p << " row " << y;
      }
    }
    close(fd);
  }
  // A folder that does not exist and an empty page list are both reported as false.
  EXPECT_FALSE(WriteFaxFile(testenv::Root() + "/no/such/folder/x.pqx", {page}, true));
  EXPECT_FALSE(WriteFaxFile(testenv::Root() + "/none.pqx", {}, true));
}

TEST(FaxFile, CodedPagesGoInAndComeOutAsTheyStand) {
  BitPage second;
  second.Resize(kPageWidth, 3);
  second.SetBlack(7, 2);
  const std::vector<std::vector<uint8_t>> coded = {EncodePage(Pattern()), EncodePage(second)};
  // The same file whether the pages come as bitmaps or already coded.
  EXPECT_EQ(FaxFileBytes({Pattern(), second}, true), FaxFileFromPageData(coded, true));

  const std::string path = testenv::MakeTempDir("faxdata") + "/d.pqx";
  ASSERT_TRUE(WriteFaxFileData(path, coded, false));
  const int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  for (int p = 0; p < 2; ++p) {
    std::vector<uint8_t> data;
    // Starts as true so that the check for false shows the call really set it.
    bool fine = true;
    // The result is the number of rows in the page, 88 and then 3.
    EXPECT_EQ(p == 0 ? Pattern().height : 3, imagelib::FaxPageData(fd, 0, p, data, &fine)) << p;
    EXPECT_FALSE(fine);
    EXPECT_EQ(coded[size_t(p)], data) << p;
  }
  std::vector<uint8_t> data;
  // Pages count from 0, so 2 is the first one past the end. This call also passes null for the
  // resolution.
  EXPECT_EQ(imaging::IMG_ERR_NO_PAGE, imagelib::FaxPageData(fd, 0, 2, data, nullptr));
  close(fd);
  EXPECT_FALSE(WriteFaxFileData(testenv::Root() + "/none2.pqx", {}, true));
}

}  // namespace
