// The page preview over the image library: a fax's page count, the picture
// drawn into an item (rows that keep their place: no shear), open failures,
// an item of no size, and the row reduction of the stretch modes.
#include <gtest/gtest.h>

#include "preview.h"
#include "testenv.h"
#include "winpump.h"

#include <string>
#include <vector>

namespace {

// A P4 page: white with a black vertical stripe from column `from` to `to`.
std::string Page(int width, int height, int from, int to) {
  std::string pbm = "P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
  const int stride = (width + 7) / 8;
  std::string row(size_t(stride), '\0');
  for (int x = from; x < to; ++x) row[size_t(x / 8)] = char(row[size_t(x / 8)] | (0x80 >> (x % 8)));
  for (int y = 0; y < height; ++y) pbm += row;
  return pbm;
}

class Preview : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testenv::MakeTempDir("preview");
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "PreviewTarget";
    wc.hbrBackground = HBRUSH(INT_PTR(COLOR_WINDOW + 1));
    RegisterClass(&wc);
    window = CreateWindow("PreviewTarget", "preview", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    testenv::PumpMessages();
  }
  void TearDown() override {
    if (window) DestroyWindow(window);
  }
  bool BlackAt(int x, int y) {
    HDC dc = GetDC(window);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return c != CLR_INVALID && GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 128;
  }
  // A fax of the given pages (one stripe each) made by the fax tools.
  std::string Fax(int pages) {
    std::vector<std::string> argv{"fax2tiff", "-M", "-o", dir + "/fax.tif"};
    for (int i = 0; i < pages; ++i) {
      const std::string pbm = testenv::WriteFile(dir + "/p" + std::to_string(i) + ".pbm", Page(1728, 1100, 800, 900));
      std::string g3;
      if (testenv::Run({"pbmtog3", pbm}, &g3) != 0) return "";
      argv.push_back(testenv::WriteFile(dir + "/p" + std::to_string(i) + ".g3", g3));
    }
    return testenv::Run(argv) == 0 ? dir + "/fax.tif" : "";
  }
  std::string dir;
  HWND window = nullptr;
};

TEST_F(Preview, ATwoPageFaxShowsItsFirstPage) {
  if (!testenv::HaveTool("fax2tiff") || !testenv::HaveTool("pbmtog3")) GTEST_SKIP() << "fax tools missing";
  const std::string fax = Fax(2);
  ASSERT_FALSE(fax.empty());
  int pages = 0;
  const RECT item{10, 10, 106, 106};
  EXPECT_EQ(DrawPagePreview(window, fax.c_str(), item, 1, &pages), 0);
  EXPECT_EQ(pages, 2);
  // The stripe lies near the middle of the picture; the page's edges are white.
  int black = 0;
  for (int x = item.left; x < item.right; ++x) black += BlackAt(x, 58);
  EXPECT_GT(black, 0);
  EXPECT_FALSE(BlackAt(item.left + 2, 58));
  EXPECT_FALSE(BlackAt(item.right - 2, 58));
  EXPECT_FALSE(BlackAt(item.right + 5, 58)) << "nothing outside the item";

  pages = 0;
  EXPECT_EQ(DrawPagePreview(window, fax.c_str(), RECT{120, 10, 216, 106}, 3, &pages), 0);
  EXPECT_EQ(pages, 2) << "a page beyond the last is counted, not drawn";
}

// A page whose rows are an odd number of bytes in a picture of such rows:
// the stripe stays in the same columns on every row.
TEST_F(Preview, RowsKeepTheirPlace) {
  if (!testenv::HaveTool("pbmtog3") || !testenv::HaveTool("fax2tiff")) GTEST_SKIP() << "fax tools missing";
  const std::string pbm = testenv::WriteFile(dir + "/odd.pbm", Page(1000, 700, 500, 520));
  ASSERT_EQ(testenv::Run({"convert", pbm, "-compress", "Group4", dir + "/odd.tif"}), 0);
  const RECT item{0, 0, 70, 96};  // 70 pixels: 9 bytes a row, 10 in whole words
  int pages = 0;
  ASSERT_EQ(DrawPagePreview(window, (dir + "/odd.tif").c_str(), item, 1, &pages), 0);
  EXPECT_EQ(pages, 1);
  auto columns = [&](int y) {
    std::vector<int> out;
    for (int x = 0; x < 70; ++x)
      if (BlackAt(x, y)) out.push_back(x);
    return out;
  };
  // 1000 x 700 into 70 wide: 49 rows, centred from row 23.
  const std::vector<int> first = columns(24);
  ASSERT_FALSE(first.empty());
  for (int y = 25; y < 23 + 48; ++y) EXPECT_EQ(columns(y), first) << "row " << y;
}

TEST_F(Preview, FailuresAndItemsOfNoSize) {
  int pages = -1;
  EXPECT_EQ(DrawPagePreview(window, (dir + "/none.tif").c_str(), RECT{0, 0, 96, 96}, 1, &pages), 2);
  EXPECT_EQ(DrawPagePreview(window, (dir + "/none/x.tif").c_str(), RECT{0, 0, 96, 96}, 1, &pages), 2);
  EXPECT_EQ(pages, -1) << "no count before the file is open";
  const std::string text = testenv::WriteFile(dir + "/text.tif", "not an image at all");
  EXPECT_NE(DrawPagePreview(window, text.c_str(), RECT{0, 0, 96, 96}, 1, &pages), 0);
  if (testenv::HaveTool("pbmtog3") && testenv::HaveTool("fax2tiff")) {
    const std::string fax = Fax(1);
    ASSERT_FALSE(fax.empty());
    EXPECT_EQ(DrawPagePreview(window, fax.c_str(), RECT{50, 50, 50, 146}, 1, &pages), 0);
    EXPECT_EQ(pages, 1);
    EXPECT_FALSE(BlackAt(50, 100));
  }
}

struct RowCase {
  const char* what;
  std::vector<BYTE> src;
  int srcWidth, dstWidth, mode;
  std::vector<BYTE> want;
};

TEST(PreviewRows, StretchModesCombinePixels) {
  const RowCase cases[] = {
      {"black on white keeps a lone black pixel", {0x10}, 8, 4, BLACKONWHITE, {0x40}},
      {"white on black drops it", {0x10}, 8, 4, WHITEONBLACK, {0x00}},
      {"white on black keeps black pairs", {0xC3}, 8, 4, WHITEONBLACK, {0x90}},
      {"colour on colour keeps the first of each pair", {0x50}, 8, 4, COLORONCOLOR, {0x00}},
      {"colour on colour, first pixels black", {0xA0}, 8, 4, COLORONCOLOR, {0xC0}},
      {"widening repeats pixels", {0x80}, 2, 4, BLACKONWHITE, {0xC0}},
      {"across bytes", {0x00, 0x01}, 16, 8, BLACKONWHITE, {0x01}},
  };
  for (const RowCase& c : cases) {
    std::vector<BYTE> out(size_t((c.dstWidth + 7) / 8), 0xEE);
    ReduceMonoRow(c.src.data(), c.srcWidth, out.data(), c.dstWidth, c.mode);
    EXPECT_EQ(out, c.want) << c.what;
  }
}

}  // namespace
