// Bitmaps through the library's operations in this program: the packed
// bitmap in global memory, error diffusion, and printing into device
// contexts of the Windows layer.
#include <gtest/gtest.h>

#include "imagelib/faxfile.h"
#include "imaging/bytes.h"
#include "imaging/print.h"
#include "kximg1.h"
#include "testenv.h"

#include <sys/stat.h>

#include <cstring>

namespace {

// A bitmap in the library's table: a 1-bit page of stripes or a 24-bit grey
// field, `width` x `height`.
int AddStripes(int width, int height) {
  imaging::ImageBuilder b;
  imaging::ImageDesc d;
  d.width = width;
  d.height = height;
  // In this palette entry 0 is black, so a clear bit draws black and a set bit white, the reverse
  // of the sample pages.
  d.palette = imaging::MonoPalette();
  EXPECT_EQ(b.Info(d), 0);
  std::vector<uint8_t> row(imaging::RowBytes(width, 1));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Blocks 3 wide and 5 high alternate. At x = 4, y = 7 the sum is 1 + 1, which is even, so
      // the pixel is black. The row buffer is reused, so both branches must write their bit.
      const bool black = (x / 3 + y / 5) % 2 == 0;
      if (black) row[size_t(x / 8)] &= uint8_t(~(0x80 >> (x % 8)));
      else row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
    }
    b.Row(y, row.data());
  }
  // The table takes over the bitmap. The caller gets a handle and must release it with
  // `IMG_DELETE_BITMAP`.
  return imagelib::LibraryBitmaps().Add(b.Take());
}
// The expected colour at a pixel counted from the top left. It must stay the same formula as in
// `AddStripes`.
bool StripeBlack(int x, int y) { return (x / 3 + y / 5) % 2 == 0; }

// All three bytes of a pixel have the same level, so the order of the colour channels does not
// matter; 0 is black and 255 white.
int AddGrey(int width, int height, uint8_t level) {
  imaging::ImageBuilder b;
  imaging::ImageDesc d;
  d.width = width;
  d.height = height;
  d.bitsPerPixel = 24;
  EXPECT_EQ(b.Info(d), 0);
  std::vector<uint8_t> row(size_t(width) * 3, level);
  for (int y = 0; y < height; ++y) b.Row(y, row.data());
  return imagelib::LibraryBitmaps().Add(b.Take());
}

// A memory DC drawing into a bitmap of the given depth, white at first.
struct MemoryDC {
  HDC dc = nullptr;
  HBITMAP bm = nullptr;
  HGDIOBJ old = nullptr;
  MemoryDC(int width, int height, int bits) {
    dc = CreateCompatibleDC(nullptr);
    // A fresh memory DC holds a monochrome bitmap, so a bitmap compatible with it would be
    // monochrome too. The screen DC is used for that reason, and any `bits` other than 1 means the
    // depth of the screen.
    bm = bits == 1 ? CreateBitmap(width, height, 1, 1, nullptr) : CreateCompatibleBitmap(PelquinScreenDC(), width, height);
    old = SelectObject(dc, bm);
    // A new bitmap has no defined content. White makes a pixel that printing missed show up as not
    // black.
    PatBlt(dc, 0, 0, width, height, WHITENESS);
  }
  // GDI does not delete a bitmap that is selected into a DC, so the old one has to go back in
  // first.
  ~MemoryDC() {
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
  }
  // The mask drops the top byte. A point outside the bitmap gives CLR_INVALID, which masks to
  // white and so does not count as black.
  bool Black(int x, int y) const { return (GetPixel(dc, x, y) & 0xFFFFFF) == 0; }
};

// A width of 37 needs 5 bytes, padded to 8 because DIB rows end on a 4-byte boundary. Header, two
// colours and 11 rows make 40 + 8 + 88 = 136 bytes.
TEST(PackedBitmap, InGlobalMemory) {
  const int h = AddStripes(37, 11);
  ASSERT_GE(h, 0);
  int width = 0, height = 0, bits = 0;
  const int mem = IMG_BITMAP_INFO(h, &width, &height, &bits);
  ASSERT_GT(mem, 0);
  EXPECT_EQ(width, 37);
  EXPECT_EQ(height, 11);
  EXPECT_EQ(bits, 1);
  EXPECT_EQ(IMG_BITMAP_INFO(h, nullptr, nullptr, nullptr), mem);  // the same block again
  HGLOBAL g = HandleFromValue<HGLOBAL>(UINT(mem));
  const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(g));
  ASSERT_NE(p, nullptr);
  // Global memory may be rounded up, so the size is only checked from below.
  ASSERT_GE(GlobalSize(g), 40u + 8u + 8u * 11u);
  EXPECT_EQ(imaging::GetLE32(p), 40u);
  EXPECT_EQ(int32_t(imaging::GetLE32(p + 4)), 37);
  EXPECT_EQ(int32_t(imaging::GetLE32(p + 8)), 11);
  EXPECT_EQ(imaging::GetLE16(p + 14), 1);
  // Colour table: black, white; then the rows bottom-up, 8 bytes each.
  EXPECT_EQ(imaging::GetLE32(p + 40), 0x000000u);
  EXPECT_EQ(imaging::GetLE32(p + 44), 0xFFFFFFu);
  const uint8_t* bottom = p + 48;
  // The first stored row is the lowest, y = 10. There 0 / 3 + 10 / 5 is 2, so the pixel is black
  // and its bit is clear.
  EXPECT_EQ((bottom[0] & 0x80) == 0, StripeBlack(0, 10));
  // Ten rows further on lies the top row. Mask 0x10 picks x = 3, where the sum is 1, so the pixel
  // is white and its bit is set.
  EXPECT_EQ((bottom[8 * 10] & 0x10) == 0, StripeBlack(3, 0));
  GlobalUnlock(g);
  EXPECT_EQ(IMG_DELETE_BITMAP(h), 0);
  EXPECT_EQ(GlobalSize(g), 0u);  // the block went with the bitmap
  EXPECT_EQ(IMG_BITMAP_INFO(h, &width, &height, &bits), -7);
}

// Diffusion changes the bitmap in its entry and keeps the handle, but a packed block fetched
// earlier describes the old 24-bit form. Callers have to ask for the block again afterwards. The
// two handle values are not compared, as the system may reuse one.
TEST(PackedBitmap, NewBlockAfterDiffusion) {
  const int h = AddGrey(16, 16, 128);
  int width = 0, height = 0, bits = 0;
  const int before = IMG_BITMAP_INFO(h, &width, &height, &bits);
  ASSERT_GT(before, 0);
  EXPECT_EQ(bits, 24);
  EXPECT_EQ(IMG_DIFFUSION_MONO(h), 0);
  EXPECT_EQ(IMG_DIFFUSION_MONO(h), -6);
  const int after = IMG_BITMAP_INFO(h, &width, &height, &bits);
  ASSERT_GT(after, 0);
  EXPECT_EQ(bits, 1);
  const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(HandleFromValue<HGLOBAL>(UINT(after))));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(imaging::GetLE16(p + 14), 1);
  GlobalUnlock(HandleFromValue<HGLOBAL>(UINT(after)));
  EXPECT_EQ(IMG_DELETE_BITMAP(h), 0);
}

struct PrintCase {
  const char* name;
  bool banded;
  int height;  // more than one band for the banded cases
};

class Print : public ::testing::TestWithParam<PrintCase> {};

// Source and target have the same size, so each device pixel can be checked against the formula.
// Every third row is looked at, which still meets each 5-row stripe.
TEST_P(Print, PixelsReachTheDevice) {
  const int width = 50, height = GetParam().height;
  const int h = AddStripes(width, height);
  MemoryDC m(width, height, 24);
  const int rc = GetParam().banded ? IMG_PRINT_BITMAP(h, m.dc, 0, 0, width, height)
                                   : IMG_PRINT_BITMAP_FAST(h, m.dc, 0, 0, width, height);
  ASSERT_EQ(rc, 0);
  int wrong = 0;
  for (int y = 0; y < height; y += 3)
    for (int x = 0; x < width; ++x) wrong += m.Black(x, y) != StripeBlack(x, y);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(IMG_DELETE_BITMAP(h), 0);
}

// The last case has three full bands and 17 rows over, so both the joins and a shorter final band
// are covered.
INSTANTIATE_TEST_SUITE_P(Cases, Print,
                         ::testing::Values(PrintCase{"Fast", false, 40}, PrintCase{"OneBand", true, 40},
                                           PrintCase{"SeveralBands", true, 3 * imaging::kPrintBandRows + 17}),
                         [](const auto& info) { return std::string(info.param.name); });

// The target height of 333 is no multiple of the band size, so band edges fall between device
// rows. Each band has to start where the one before it was rounded to end; otherwise a white row
// stays visible in this all-black picture.
TEST(PrintBanded, StretchedBandsMeetWithoutGaps) {
  const int h = AddGrey(20, 2 * imaging::kPrintBandRows + 10, 0);  // all black
  MemoryDC m(20, 333, 24);
  ASSERT_EQ(IMG_PRINT_BITMAP(h, m.dc, 0, 0, 20, 333), 0);
  int white = 0;
  for (int y = 0; y < 333; ++y) white += !m.Black(10, y);
  EXPECT_EQ(white, 0);
  EXPECT_EQ(IMG_DELETE_BITMAP(h), 0);
}

TEST(PrintBanded, GreyIsDiffusedOnAMonochromeDevice) {
  const int h = AddGrey(64, 64, 64);  // a quarter white
  MemoryDC m(64, 64, 1);
  // Diffusion is expected only for a one-bit device, so the test first makes sure it has one.
  ASSERT_LE(GetDeviceCaps(m.dc, BITSPIXEL), 1);
  ASSERT_EQ(IMG_PRINT_BITMAP(h, m.dc, 0, 0, 64, 64), 0);
  int black = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) black += m.Black(x, y);
  // Level 64 of 255 is about a quarter white, so about 3072 of the 4096 pixels should be black.
  // The margin of 0.05 allows for some 205 pixels, as the exact pattern is not fixed.
  EXPECT_NEAR(black / 4096.0, 0.75, 0.05);
  int width = 0, height = 0, bits = 0;
  IMG_BITMAP_INFO(h, &width, &height, &bits);
  EXPECT_EQ(bits, 24);  // the bitmap itself is left as it was
  EXPECT_EQ(IMG_DELETE_BITMAP(h), 0);
}

// The null device with a bad handle shows that the handle is checked first: the answer is -7, not
// -3. With a good handle, a null device and a target of zero width both answer -3.
TEST(PrintErrors, BadHandleAndDevice) {
  EXPECT_EQ(IMG_PRINT_BITMAP(999, nullptr, 0, 0, 10, 10), -7);
  EXPECT_EQ(IMG_PRINT_BITMAP_FAST(-1, nullptr, 0, 0, 10, 10), -7);
  const int h = AddStripes(10, 10);
  EXPECT_EQ(IMG_PRINT_BITMAP(h, nullptr, 0, 0, 10, 10), -3);
  MemoryDC m(10, 10, 24);
  EXPECT_EQ(IMG_PRINT_BITMAP_FAST(h, m.dc, 0, 0, 0, 10), -3);
  EXPECT_EQ(IMG_DELETE_BITMAP(h), 0);
}

// The calls must keep the spooler's order: document, page, drawing, end of page, end of document.
// The file is examined only after the DC is gone, when its output is complete.
TEST(PrintToPrinter, PdfPage) {
  const std::string pdf = testenv::MakeTempDir("print") + "/page.pdf";
  HDC dc = CreateDC("WINSPOOL", ("PDF:" + pdf).c_str(), nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFO doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = "fax";
  ASSERT_GT(StartDoc(dc, &doc), 0);
  ASSERT_GT(StartPage(dc), 0);
  const int h = AddStripes(300, 600);
  EXPECT_EQ(IMG_PRINT_BITMAP(h, dc, 100, 100, 1200, 2400), 0);
  EXPECT_EQ(IMG_PRINT_BITMAP_FAST(h, dc, 100, 100, 600, 1200), 0);
  EndPage(dc);
  EndDoc(dc);
  DeleteDC(dc);
  struct stat st {};
  ASSERT_EQ(stat(pdf.c_str(), &st), 0);
  // Only a lower limit for the size; what the page looks like is not checked here.
  EXPECT_GT(st.st_size, 500);
  EXPECT_EQ(IMG_DELETE_BITMAP(h), 0);
}

}  // namespace
