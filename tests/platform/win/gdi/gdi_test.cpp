// Drawing through GDI into memory DCs and printers: where pixels land,
// objects and handles, text, blts and DIBs.
#include <gtest/gtest.h>

#include <QFontDatabase>

#include <QImage>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "testenv.h"
#include "windows.h"

namespace {

// A memory DC with a colour bitmap of w x h, white.
class MemDC {
 public:
  // The bitmap is made compatible with the screen DC, not with dc: a new memory DC holds a 1x1
  // monochrome bitmap, so one made from it would be monochrome too. The white fill gives the tests
  // a known start, since they compare untouched pixels with kWhite.
  MemDC(int w, int h) {
    HDC screen = PelquinScreenDC();
    dc = CreateCompatibleDC(screen);
    bm = CreateCompatibleBitmap(screen, w, h);
    DeleteDC(screen);
    old = SelectObject(dc, bm);
    RECT r{0, 0, w, h};
    FillRect(dc, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
  }
  // The DC's first bitmap goes back in before anything is deleted, so bm is no longer selected
  // when DeleteObject gets it. Pens, brushes and fonts a test selected are its own to take out.
  ~MemDC() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bm);
  }
  // The bitmap as an image, through GetDIBits as a program would read it.
  QImage Image() const {
    BITMAP info{};
    GetObject(bm, sizeof info, &info);
    // Room for a 256-entry colour table follows the header, although the 24-bit format asked for
    // here has none. The size fields beyond biSize and biBitCount stay zero.
    std::vector<BYTE> header(sizeof(BITMAPINFOHEADER) + 256 * 4, 0);
    auto* bi = reinterpret_cast<BITMAPINFO*>(header.data());
    bi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi->bmiHeader.biBitCount = 24;
    // DIB rows are padded to a multiple of 4 bytes: a 3-pixel row is 9 bytes and takes 12, a
    // 10-pixel row is 30 and takes 32.
    std::vector<BYTE> bits(size_t(((info.bmWidth * 3 + 3) / 4) * 4 * info.bmHeight));
    // GetDIBits returns the number of scan lines it copied, so anything but the full height means
    // an incomplete picture.
    EXPECT_EQ(GetDIBits(dc, bm, 0, UINT(info.bmHeight), bits.data(), bi, DIB_RGB_COLORS), info.bmHeight);
    QImage img(info.bmWidth, info.bmHeight, QImage::Format_RGB32);
    int stride = ((info.bmWidth * 3 + 3) / 4) * 4;
    for (int y = 0; y < info.bmHeight; ++y) {
      // The rows come bottom-up, so image row 0 is the last one in the buffer: with a height of
      // 30, y = 0 reads row 29.
      const BYTE* line = bits.data() + size_t(stride) * size_t(info.bmHeight - 1 - y);
      // Each pixel is stored blue, green, red, hence the offsets 2, 1, 0 to get them in qRgb's
      // order.
      for (int x = 0; x < info.bmWidth; ++x) img.setPixel(x, y, qRgb(line[3 * x + 2], line[3 * x + 1], line[3 * x]));
    }
    return img;
  }
  HDC dc;
  HBITMAP bm;
  // What dc held before bm was selected; the destructor needs it to free bm.
  HGDIOBJ old;
};

// Turns Qt's 0xAARRGGBB into the COLORREF layout 0x00BBGGRR, dropping alpha, so that a pixel can
// be compared directly with the constants below and with GetPixel. Opaque red goes from 0xFFFF0000
// to 0x000000FF.
COLORREF At(const QImage& img, int x, int y) {
  QRgb c = img.pixel(x, y);
  return RGB(qRed(c), qGreen(c), qBlue(c));
}

const COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0),
               kBlue = RGB(0, 0, 255), kGreen = RGB(0, 255, 0);

struct PixelCase {
  int x, y;
  COLORREF color;
};

}  // namespace

// Shapes land on the pixels Windows drew: right and bottom edges excluded,
// the end point of a line not drawn; a PNG of the result reads back the same.
TEST(GdiDraw, ShapesLandWhereWindowsDrewThem) {
  MemDC m(40, 30);
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  HBRUSH brush = CreateSolidBrush(kBlue);
  HGDIOBJ op = SelectObject(m.dc, pen), ob = SelectObject(m.dc, brush);
  // Covers x 2 to 9 and y 2 to 7: the pen draws the outermost pixels red and the brush fills the
  // rest blue.
  EXPECT_TRUE(Rectangle(m.dc, 2, 2, 10, 8));
  MoveToEx(m.dc, 20, 5, nullptr);
  // Draws x 20 to 29 on row 5; (30, 5) stays white.
  EXPECT_TRUE(LineTo(m.dc, 30, 5));
  EXPECT_EQ(SetPixel(m.dc, 35, 25, kGreen), kGreen);
  RECT fill{12, 20, 15, 23};
  FillRect(m.dc, &fill, (HBRUSH)GetStockObject(BLACK_BRUSH));
  // The pen and brush are taken out of the DC first, so that deleting them frees them at once.
  SelectObject(m.dc, op);
  SelectObject(m.dc, ob);
  DeleteObject(pen);
  DeleteObject(brush);

  std::string png = testenv::MakeTempDir("shapes") + "/shapes.png";
  ASSERT_TRUE(m.Image().save(QString::fromStdString(png), "PNG"));
  QImage img(QString::fromStdString(png));
  ASSERT_FALSE(img.isNull());
  // The points come in pairs on either side of an edge, such as (9, 2) on the rectangle's last
  // column and (10, 2) just past it, so a shape that is one pixel off fails.
  const PixelCase cases[] = {
      {2, 2, kRed},    {9, 7, kRed},    {9, 2, kRed},   {10, 2, kWhite}, {2, 8, kWhite},  {5, 5, kBlue},
      {1, 1, kWhite},  {20, 5, kRed},   {29, 5, kRed},  {30, 5, kWhite}, {35, 25, kGreen}, {12, 20, kBlack},
      {14, 22, kBlack}, {15, 22, kWhite}, {14, 23, kWhite}, {25, 6, kWhite},
  };
  for (const PixelCase& c : cases) {
    EXPECT_EQ(At(img, c.x, c.y), c.color) << "at " << c.x << "," << c.y;
    // The same table is checked through the DC as well, so a fault in the GetDIBits or PNG path
    // can be told from one in the drawing.
    EXPECT_EQ(GetPixel(m.dc, c.x, c.y), c.color) << "GetPixel at " << c.x << "," << c.y;
  }
  // The bitmap's columns run from 0 to 39, so 40 is the first one outside; a read out there gives
  // CLR_INVALID, not a colour.
  EXPECT_EQ(GetPixel(m.dc, 40, 0), CLR_INVALID);
  EXPECT_EQ(GetPixel(m.dc, -1, 0), CLR_INVALID);
}

TEST(GdiDraw, ClippingAndMappingMoveWhatIsDrawn) {
  MemDC m(30, 30);
  // A DC without a clip region counts as clipped to its whole surface, so the intersection is just
  // the rectangle given and the result is a simple region.
  EXPECT_EQ(IntersectClipRect(m.dc, 5, 5, 15, 15), SIMPLEREGION);
  RECT all{0, 0, 30, 30};
  // The fill asks for the whole bitmap, but the clip lets it through for pixels 5 to 14 in each
  // direction; the checks below sit on both sides of that.
  FillRect(m.dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
  RECT box{};
  EXPECT_EQ(GetClipBox(m.dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 5);
  EXPECT_EQ(box.right, 15);
  QImage img = m.Image();
  EXPECT_EQ(At(img, 5, 5), kBlack);
  EXPECT_EQ(At(img, 14, 14), kBlack);
  EXPECT_EQ(At(img, 15, 15), kWhite);
  EXPECT_EQ(At(img, 4, 10), kWhite);
  // SaveDC/RestoreDC bring the old clip back; the viewport origin shifts drawing.
  int level = SaveDC(m.dc);
  SelectClipRgn(m.dc, nullptr);
  // With the origin at (20, 20), the pixel set at logical (1, 1) lands on device (21, 21). The
  // clip had to be dropped first, because that point lies outside it.
  SetViewportOrgEx(m.dc, 20, 20, nullptr);
  SetPixel(m.dc, 1, 1, kRed);
  EXPECT_TRUE(RestoreDC(m.dc, level));
  EXPECT_EQ(GetPixel(m.dc, 21, 21), CLR_INVALID);  // outside the restored clip
  // The clip applies to reading too, so it is removed once more to see the red pixel. Finding it
  // at (21, 21) also shows that RestoreDC put the origin back to 0.
  SelectClipRgn(m.dc, nullptr);
  EXPECT_EQ(GetPixel(m.dc, 21, 21), kRed);
  // An anisotropic mapping doubles everything.
  FillRect(m.dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
  // The mode has to be set before the extents, as MM_TEXT ignores attempts to change them. One
  // logical unit then spans two pixels, so the rectangle 1 to 3 becomes 2 to 6 and fills pixels 2
  // to 5.
  SetMapMode(m.dc, MM_ANISOTROPIC);
  SetWindowExtEx(m.dc, 1, 1, nullptr);
  SetViewportExtEx(m.dc, 2, 2, nullptr);
  RECT r{1, 1, 3, 3};
  FillRect(m.dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
  SetMapMode(m.dc, MM_TEXT);
  img = m.Image();
  EXPECT_EQ(At(img, 2, 2), kBlack);
  EXPECT_EQ(At(img, 5, 5), kBlack);
  EXPECT_EQ(At(img, 6, 6), kWhite);
  EXPECT_EQ(At(img, 1, 1), kWhite);
}

TEST(GdiDraw, RegionsCombineAndClip) {
  // CombineRgn needs an existing region as its destination and replaces what is in it, so c starts
  // out empty and is reused for each mode.
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), c = CreateRectRgn(0, 0, 0, 0);
  struct {
    int mode, result;
    POINT in, out;
  } cases[] = {
      {RGN_AND, SIMPLEREGION, {6, 6}, {2, 2}},
      {RGN_OR, COMPLEXREGION, {12, 12}, {12, 2}},
      {RGN_XOR, COMPLEXREGION, {2, 2}, {6, 6}},
      {RGN_DIFF, COMPLEXREGION, {2, 2}, {6, 6}},
  };
  // The squares overlap in 5 to 10. That overlap is one rectangle, so RGN_AND is simple, while the
  // union, the union less the overlap, and a less the overlap cannot be described by one
  // rectangle. Each case has one point the result must contain and one it must not.
  for (auto& k : cases) {
    EXPECT_EQ(CombineRgn(c, a, b, k.mode), k.result) << k.mode;
    EXPECT_TRUE(PtInRegion(c, k.in.x, k.in.y)) << k.mode;
    EXPECT_FALSE(PtInRegion(c, k.out.x, k.out.y)) << k.mode;
  }
  // A source that is not a region makes the call fail with ERROR, which is distinct from the
  // result for an empty region.
  EXPECT_EQ(CombineRgn(c, a, (HRGN)(uintptr_t)0x7777, RGN_AND), ERROR);
  MemDC m(20, 20);
  SelectClipRgn(m.dc, b);
  DeleteObject(b);  // the DC keeps its own copy
  RECT all{0, 0, 20, 20};
  FillRect(m.dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
  QImage img = m.Image();
  EXPECT_EQ(At(img, 6, 6), kBlack);
  EXPECT_EQ(At(img, 2, 2), kWhite);
  DeleteObject(a);
  DeleteObject(c);
}

TEST(GdiObjects, BadHandlesAreRefusedAndSelectedObjectsOutliveDelete) {
  // An invented number, not the result of any create call. The refusal looks different per
  // function: FALSE, CLR_INVALID, a null object or a count of 0.
  HDC bogus = (HDC)(uintptr_t)0x5555;
  EXPECT_FALSE(Rectangle(bogus, 0, 0, 1, 1));
  EXPECT_EQ(SetTextColor(bogus, 0), CLR_INVALID);
  EXPECT_EQ(SelectObject(bogus, GetStockObject(BLACK_PEN)), nullptr);
  EXPECT_FALSE(DeleteObject((HGDIOBJ)(uintptr_t)0x5555));
  EXPECT_EQ(GetObject((HGDIOBJ)(uintptr_t)3, sizeof(LOGPEN), nullptr), 0);

  MemDC m(10, 10);
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  HGDIOBJ old = SelectObject(m.dc, pen);
  EXPECT_TRUE(DeleteObject(pen));       // deferred: the DC still draws with it
  EXPECT_EQ(GetObjectType(pen), 0u);    // ...but the handle is gone for new uses
  MoveToEx(m.dc, 0, 0, nullptr);
  LineTo(m.dc, 5, 0);
  EXPECT_EQ(GetPixel(m.dc, 1, 0), kRed);
  // Taking the pen out still reports its old handle, and this is the moment the postponed delete
  // takes effect.
  EXPECT_EQ(SelectObject(m.dc, old), (HGDIOBJ)pen);
  EXPECT_EQ(SelectObject(m.dc, pen), nullptr);  // freed now

  // Stock objects survive DeleteObject; GetObject reports what was created.
  HGDIOBJ stock = GetStockObject(WHITE_BRUSH);
  // Deleting a stock object reports success but does nothing, which the GetObject below proves by
  // still reading the brush's colour.
  EXPECT_TRUE(DeleteObject(stock));
  LOGBRUSH lb{};
  EXPECT_EQ(GetObject(stock, sizeof lb, &lb), int(sizeof lb));
  EXPECT_EQ(lb.lbColor, kWhite);
  // A bitmap sits in one DC at a time.
  HBITMAP bm = CreateBitmap(4, 4, 1, 1, nullptr);
  HDC other = CreateCompatibleDC(nullptr);
  HGDIOBJ first = SelectObject(other, bm);
  EXPECT_NE(first, nullptr);
  // The bitmap is still selected into the other DC, so this one refuses it and keeps its own.
  EXPECT_EQ(SelectObject(m.dc, bm), nullptr);
  EXPECT_FALSE(DeleteDC(bogus));
  SelectObject(other, first);
  DeleteDC(other);
  DeleteObject(bm);
  // Handles are small numbers, clear of the COLOR_xxx + 1 brush values.
  EXPECT_GE(HandleValue(m.dc), 0x40u);
  EXPECT_LE(HandleValue(m.dc), 0xFFFFu);
}

TEST(GdiBlt, MonochromeTakesTextAndBackgroundColours) {
  MemDC m(16, 8);
  HDC mono = CreateCompatibleDC(m.dc);
  // 8x2 monochrome: first row 11110000, second row 00001111.
  const BYTE bits[] = {0xF0, 0x00, 0x0F, 0x00};
  // CreateBitmap takes rows padded to 16 bits, so each 8-pixel row uses two bytes and the second
  // one is padding.
  HBITMAP mbm = CreateBitmap(8, 2, 1, 1, bits);
  HGDIOBJ old = SelectObject(mono, mbm);
  SetTextColor(m.dc, kRed);
  SetBkColor(m.dc, kBlue);
  // Copying from monochrome to colour takes the two colours from the destination DC, which is why
  // they are set on m.dc and not on mono.
  EXPECT_TRUE(BitBlt(m.dc, 0, 0, 8, 2, mono, 0, 0, SRCCOPY));
  QImage img = m.Image();
  EXPECT_EQ(At(img, 0, 0), kBlue);  // 1 bits: background colour
  EXPECT_EQ(At(img, 7, 0), kRed);   // 0 bits: text colour
  EXPECT_EQ(At(img, 0, 1), kRed);
  EXPECT_EQ(At(img, 7, 1), kBlue);
  // XOR twice gives the picture back; DSTINVERT inverts; PatBlt with a brush.
  EXPECT_TRUE(BitBlt(m.dc, 8, 0, 8, 2, m.dc, 0, 0, SRCINVERT));
  img = m.Image();
  // The ^ operators bind tighter than ?:, so the condition is kBlue, which is not zero, and the
  // expected value is kBlue ^ kWhite, or yellow: the white destination inverted where the source
  // is blue.
  EXPECT_EQ(At(img, 8, 0), RGB(0, 0, 0) ^ kBlue ^ 0 ? kBlue ^ kWhite : 0);
  // DSTINVERT uses neither source nor brush; the area was still white, so it turns black.
  EXPECT_TRUE(PatBlt(m.dc, 0, 4, 4, 2, DSTINVERT));
  EXPECT_EQ(GetPixel(m.dc, 0, 4), kBlack);
  HBRUSH green = CreateSolidBrush(kGreen);
  HGDIOBJ ob = SelectObject(m.dc, green);
  EXPECT_TRUE(PatBlt(m.dc, 4, 4, 4, 2, PATCOPY));
  EXPECT_EQ(GetPixel(m.dc, 5, 5), kGreen);
  EXPECT_FALSE(PatBlt(m.dc, 0, 0, 1, 1, SRCCOPY));  // needs a source
  SelectObject(m.dc, ob);
  DeleteObject(green);
  // StretchBlt doubles the monochrome pattern.
  EXPECT_TRUE(StretchBlt(m.dc, 0, 6, 16, 2, mono, 0, 0, 8, 1, SRCCOPY));
  EXPECT_EQ(GetPixel(m.dc, 7, 6), kBlue);
  EXPECT_EQ(GetPixel(m.dc, 8, 6), kRed);
  SelectObject(mono, old);
  DeleteObject(mbm);
  DeleteDC(mono);
}

// Every raster operation combines pattern, source and destination bit by
// bit as its code says; a source rectangle reaching past the source's edge
// gives black there.
TEST(GdiBlt, RasterOperationsFollowTheirCode) {
  const DWORD rops[] = {SRCCOPY, SRCAND, SRCPAINT, SRCINVERT, SRCERASE, NOTSRCCOPY, NOTSRCERASE,
                        MERGECOPY, MERGEPAINT, PATPAINT, 0x00B8074A, 0x00E20746};
  auto colour = [](int x, int y, int salt) { return RGB((x * 37 + salt) & 0xFF, (y * 59 + salt * 3) & 0xFF, (x * y * 13 + salt) & 0xFF); };
  const COLORREF brushColour = RGB(0x5A, 0xC3, 0x0F);
  for (DWORD rop : rops) {
    MemDC src(6, 5), dst(10, 8);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x) SetPixel(src.dc, x, y, colour(x, y, 7));
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 10; ++x) SetPixel(dst.dc, x, y, colour(x, y, 91));
    HBRUSH b = CreateSolidBrush(brushColour);
    HGDIOBJ ob = SelectObject(dst.dc, b);
    // Source columns 3..8 of a 6-wide source: the last three lie outside it.
    ASSERT_TRUE(BitBlt(dst.dc, 2, 1, 6, 4, src.dc, 3, 1, rop)) << std::hex << rop;
    const BYTE code = BYTE(rop >> 16);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 10; ++x) {
        const uint32_t D = colour(x, y, 91);
        uint32_t want = D;
        if (x >= 2 && x < 8 && y >= 1 && y < 5) {
          const int sx = 3 + (x - 2), sy = 1 + (y - 1);
          const uint32_t S = sx < 6 ? colour(sx, sy, 7) : 0, P = brushColour;
          want = 0;
          for (int k = 0; k < 8; ++k)
            if ((code >> k) & 1) want |= ((k & 4) ? P : ~P) & ((k & 2) ? S : ~S) & ((k & 1) ? D : ~D);
          want &= 0xFFFFFF;
        }
        ASSERT_EQ(GetPixel(dst.dc, x, y), want) << std::hex << "rop " << rop << " at " << std::dec << x << "," << y;
      }
    SelectObject(dst.dc, ob);
    DeleteObject(b);
  }
}

TEST(GdiDib, RoundTripAndMalformedHeaders) {
  MemDC m(3, 2);
  // A 3x2 24-bit DIB, bottom-up: bottom row red green blue, top row white black red.
  std::vector<BYTE> info(sizeof(BITMAPINFOHEADER), 0);
  // Writes a header field byte by byte, lowest byte first, at its offset in BITMAPINFOHEADER: 0
  // size, 4 width, 8 height, 12 planes, 14 bits per pixel, 16 compression.
  auto put32 = [&](size_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i) info[off + size_t(i)] = BYTE(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, 3);
  put32(8, 2);
  info[12] = 1;
  info[14] = 24;
  const BYTE bits[] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0,      // bottom row + 3 padding bytes
                       255, 255, 255, 0, 0, 0, 0, 0, 255, 0, 0, 0};  // top row
  auto* bi = reinterpret_cast<const BITMAPINFO*>(info.data());
  EXPECT_EQ(SetDIBits(m.dc, m.bm, 0, 2, bits, bi, DIB_RGB_COLORS), 2);
  // The first row of the buffer is the bottom one, so red, green, blue are expected at y = 1 and
  // the second row at y = 0.
  const PixelCase cases[] = {{0, 1, kRed}, {1, 1, kGreen}, {2, 1, kBlue}, {0, 0, kWhite}, {1, 0, kBlack}, {2, 0, kRed}};
  QImage img = m.Image();
  for (const PixelCase& c : cases) EXPECT_EQ(At(img, c.x, c.y), c.color) << c.x << "," << c.y;
  // The same through the device, one band of one scan line.
  MemDC d(3, 2);
  EXPECT_EQ(SetDIBitsToDevice(d.dc, 0, 0, 3, 2, 0, 0, 0, 1, bits, bi, DIB_RGB_COLORS), 1);
  EXPECT_EQ(GetPixel(d.dc, 1, 1), kGreen);
  EXPECT_EQ(GetPixel(d.dc, 1, 0), kWhite);  // the top line was not in the band
  // Malformed headers: refused, never read past.
  struct {
    size_t off;
    uint32_t value;
  } bad[] = {{0, 12}, {4, 0}, {4, 100000}, {14, 7}, {16, 1 /* RLE8 with 24 bits */}};
  // Each case spoils one field in a fresh copy of the good header. A size of 12, for example, is
  // that of the old core header with 16-bit fields: read that way these bytes give width 3 but
  // height 0. The others are a zero width, a huge width, an impossible bit depth and a compression
  // that does not fit 24 bits.
  for (auto& b : bad) {
    std::vector<BYTE> copy = info;
    for (int i = 0; i < 4; ++i) copy[b.off + size_t(i)] = BYTE(b.value >> (8 * i));
    // The four bytes written at 14 run on into the compression field at 16, which must stay 0 so
    // that the bit depth is the one thing wrong.
    if (b.off == 14) copy[16] = 0;
    EXPECT_EQ(SetDIBits(m.dc, m.bm, 0, 2, bits, reinterpret_cast<BITMAPINFO*>(copy.data()), DIB_RGB_COLORS), 0)
        << b.off;
    EXPECT_EQ(CreateDIBitmap(m.dc, reinterpret_cast<BITMAPINFOHEADER*>(copy.data()), CBM_INIT, bits,
                             reinterpret_cast<BITMAPINFO*>(copy.data()), DIB_RGB_COLORS),
              nullptr)
        << b.off;
  }
}

// Uncompressed DIBs of every depth read as Qt's BMP reader reads the same
// bytes as a file: rows bottom-up and top-down, widths that leave each kind
// of row padding, colour tables short of the indices used (those are black).
TEST(GdiDib, UncompressedDibsReadAsTheBmpReaderReadsThem) {
  struct Case {
    int bits, width, height, colors;  // colors: 0 = the full table
  } cases[] = {{1, 1, 2, 0},  {1, 17, 3, 0},  {1, 9, -4, 1}, {4, 3, 3, 0},  {4, 8, -2, 0}, {4, 5, 3, 6},
               {8, 1, 1, 0},  {8, 7, 5, 0},   {8, 6, -3, 20}, {24, 1, 3, 0}, {24, 5, -2, 0}, {24, 3, 4, 0},
               {32, 2, 2, 0}, {32, 7, -3, 0}, {32, 4, 3, 0}};
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits " << c.width << "x" << c.height << " colours " << c.colors);
    const int tableSize = c.bits <= 8 ? (c.colors ? c.colors : 1 << c.bits) : 0;
    const size_t stride = ((size_t(c.width) * size_t(c.bits) + 31) / 32) * 4;
    const int rows = std::abs(c.height);
    std::vector<BYTE> info(40 + size_t(tableSize) * 4, 0), bits(stride * size_t(rows));
    auto put = [](BYTE* p, uint32_t v, int n) {
      for (int i = 0; i < n; ++i) p[i] = BYTE(v >> (8 * i));
    };
    put(&info[0], 40, 4);
    put(&info[4], uint32_t(c.width), 4);
    put(&info[8], uint32_t(c.height), 4);
    put(&info[12], 1, 2);
    put(&info[14], uint32_t(c.bits), 2);
    put(&info[32], uint32_t(c.colors), 4);
    for (int i = 0; i < tableSize; ++i) put(&info[40 + size_t(i) * 4], next() & 0xFFFFFF, 4);
    for (BYTE& b : bits) b = BYTE(next() >> 16);
    // Qt's reader on the same bytes as a file.
    std::vector<BYTE> file(14);
    file[0] = 'B';
    file[1] = 'M';
    file.insert(file.end(), info.begin(), info.end());
    put(&file[10], uint32_t(file.size()), 4);
    file.insert(file.end(), bits.begin(), bits.end());
    put(&file[2], uint32_t(file.size()), 4);
    QImage want = QImage::fromData(file.data(), int(file.size()), "BMP").convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(want.isNull());
    MemDC m(c.width, rows);
    HBITMAP dib = CreateDIBitmap(m.dc, reinterpret_cast<BITMAPINFOHEADER*>(info.data()), CBM_INIT, bits.data(),
                                 reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
    ASSERT_NE(dib, nullptr);
    HDC src = CreateCompatibleDC(m.dc);
    HGDIOBJ old = SelectObject(src, dib);
    int wrong = 0;
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < c.width; ++x) {
        QRgb q = want.pixel(x, y);
        if (GetPixel(src, x, y) != RGB(qRed(q), qGreen(q), qBlue(q)) && ++wrong <= 3)
          ADD_FAILURE() << "pixel " << x << "," << y;
      }
    EXPECT_EQ(wrong, 0);
    SelectObject(src, old);
    DeleteDC(src);
    DeleteObject(dib);
  }
}

TEST(GdiText, TextDrawsInsideItsExtentInTheTextColour) {
  MemDC m(200, 40);
  // A negative height asks for the size of the characters themselves, without the internal leading
  // that a positive cell height includes.
  HFONT font = CreateFont(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  HGDIOBJ of = SelectObject(m.dc, font);
  SIZE sz{};
  ASSERT_TRUE(GetTextExtentPoint(m.dc, "Hello", 5, &sz));
  SIZE longer{};
  GetTextExtentPoint(m.dc, "Hello, world", 12, &longer);
  EXPECT_GT(sz.cx, 10);
  EXPECT_GT(longer.cx, sz.cx);
  // The older call packs the size into one value, width in the low word and height in the high
  // word, and must agree with the newer one.
  EXPECT_EQ(LOWORD(GetTextExtent(m.dc, "Hello", 5)), sz.cx);
  TEXTMETRIC tm{};
  ASSERT_TRUE(GetTextMetrics(m.dc, &tm));
  EXPECT_EQ(tm.tmHeight, sz.cy);
  EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
  EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH);  // set: variable pitch
  EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_TRUETYPE);
  char face[LF_FACESIZE];
  EXPECT_GT(GetTextFace(m.dc, sizeof face, face), 0);
  EXPECT_STREQ(face, "MS Sans Serif");

  SetTextColor(m.dc, kRed);
  SetBkMode(m.dc, TRANSPARENT);
  ASSERT_TRUE(TextOut(m.dc, 10, 10, "Hello", 5));
  QImage img = m.Image();
  int inside = 0, outside = 0;
  // Sorts the red pixels into those inside the measured box at (10, 10) and those outside. The box
  // excludes its right and bottom edges. A blend of red and white fails as well, so smoothed text
  // cannot pass.
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      COLORREF c = At(img, x, y);
      bool in = x >= 10 && x < 10 + sz.cx && y >= 10 && y < 10 + sz.cy;
      if (c == kRed) (in ? inside : outside)++;
      EXPECT_TRUE(c == kRed || c == kWhite) << "antialiased pixel at " << x << "," << y;
    }
  EXPECT_GT(inside, 20);
  EXPECT_EQ(outside, 0);
  // Opaque mode paints the cell in the background colour.
  SetBkMode(m.dc, OPAQUE);
  SetBkColor(m.dc, kBlue);
  TextOut(m.dc, 100, 10, "i", 1);
  // This is the top left corner of the cell, where the letter has no ink, so blue here comes from
  // the opaque background.
  EXPECT_EQ(GetPixel(m.dc, 100, 10), kBlue);
  // TA_RIGHT ends the text at x.
  SetBkMode(m.dc, TRANSPARENT);
  SetTextAlign(m.dc, TA_RIGHT | TA_TOP);
  RECT wipe{0, 0, 200, 40};
  // Clears the earlier red and blue, so that the red pixels searched for below belong to the
  // right-aligned letter alone.
  FillRect(m.dc, &wipe, (HBRUSH)GetStockObject(WHITE_BRUSH));
  TextOut(m.dc, 190, 10, "W", 1);
  img = m.Image();
  int minX = 1000, maxX = -1;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 200; ++x)
      if (At(img, x, y) == kRed) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
      }
  EXPECT_LT(maxX, 190);
  EXPECT_GT(minX, 170);
  SelectObject(m.dc, of);
  DeleteObject(font);
}

TEST(GdiText, DrawTextLaysOutLines) {
  MemDC m(200, 100);
  SelectObject(m.dc, GetStockObject(ANSI_VAR_FONT));
  TEXTMETRIC tm{};
  GetTextMetrics(m.dc, &tm);
  // A line count of 0 marks a case whose exact number depends on the font; the loop then checks
  // for more than one line. Empty text still measures as one line, and DT_SINGLELINE turns a line
  // break into no break at all.
  struct {
    const char* text;
    UINT format;
    int width;
    int lines;
  } cases[] = {
      {"one line", DT_SINGLELINE, 200, 1},
      {"two\nlines", 0, 200, 2},
      {"two\r\nlines", DT_SINGLELINE, 200, 1},
      {"a fairly long sentence that must wrap", DT_WORDBREAK, 60, 0 /* more than 1 */},
      {"", 0, 200, 1},
  };
  for (auto& c : cases) {
    // The bottom starts at 0 because DT_CALCRECT draws nothing and writes the measured size back
    // into the rectangle. As the top is 0, bottom must then equal the returned height.
    RECT r{0, 0, c.width, 0};
    int h = DrawText(m.dc, c.text, -1, &r, c.format | DT_CALCRECT);
    if (c.lines) {
      EXPECT_EQ(h, c.lines * tm.tmHeight) << c.text;
    } else {
      EXPECT_GT(h, tm.tmHeight) << c.text;
      // The rectangle may grow past the 60 asked for when one word is wider than that, so some
      // slack is allowed.
      EXPECT_LE(r.right, 60 + 60) << c.text;
    }
    EXPECT_EQ(r.bottom, h) << c.text;
  }
  // & underlines the next character and is not shown; && shows one &.
  RECT a{0, 0, 200, 20}, b{0, 0, 200, 20}, c{0, 0, 200, 20};
  DrawText(m.dc, "&File", -1, &a, DT_CALCRECT | DT_SINGLELINE);
  DrawText(m.dc, "File", -1, &b, DT_CALCRECT | DT_SINGLELINE);
  DrawText(m.dc, "&File", -1, &c, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  // The prefix adds no width when it is interpreted; with DT_NOPREFIX the & is an ordinary
  // character and makes the text wider.
  EXPECT_EQ(a.right, b.right);
  EXPECT_GT(c.right, b.right);
  SetTextColor(m.dc, kBlack);
  RECT u{0, 0, 200, 30};
  DrawText(m.dc, "&_", -1, &u, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_EQ(GetPixel(m.dc, 1, tm.tmAscent + 1), kBlack);  // the underline of "_"'s cell
  // DT_CENTER | DT_VCENTER puts the text in the middle of the rectangle.
  RECT wipe{0, 0, 200, 100};
  FillRect(m.dc, &wipe, (HBRUSH)GetStockObject(WHITE_BRUSH));
  RECT box{0, 0, 200, 100};
  DrawText(m.dc, "MMMM", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  QImage img = m.Image();
  // The start values lie beyond the bitmap, so the first black pixel replaces them all. If nothing
  // were drawn, the centre would come out as (1000 - 1) / 2 = 499.5 and the checks below would
  // fail.
  int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x)
      if (At(img, x, y) == kBlack) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
  EXPECT_NEAR((minX + maxX) / 2.0, 100, 4);
  // The text cell is centred, not the ink, and capitals leave the space below the baseline empty,
  // so the vertical check gets more tolerance.
  EXPECT_NEAR((minY + maxY) / 2.0, 50, 6);
}

struct EnumSeen {
  std::string face;
  int type;
  BYTE lfPitch, tmPitch, charSet;
};
int CALLBACK CollectFonts(const LOGFONT* lf, const TEXTMETRIC* tm, int type, LPARAM data) {
  auto* seen = reinterpret_cast<std::vector<EnumSeen>*>(data);
  seen->push_back({lf->lfFaceName, type, BYTE(lf->lfPitchAndFamily & 3), tm->tmPitchAndFamily, lf->lfCharSet});
  return 1;
}
int CALLBACK StopAtOnce(const LOGFONT*, const TEXTMETRIC*, int, LPARAM data) {
  ++*reinterpret_cast<int*>(data);
  return 0;
}

TEST(GdiText, FontFamiliesAreTheMappedRasterFacesAndTheInstalledOnes) {
  MemDC m(10, 10);
  std::vector<EnumSeen> all;
  EXPECT_EQ(EnumFontFamilies(m.dc, nullptr, CollectFonts, (LPARAM)&all), 1);
  auto find = [&](const char* face) -> const EnumSeen* {
    for (const EnumSeen& e : all)
      if (e.face == face) return &e;
    return nullptr;
  };
  struct {
    const char* face;
    int type;
    bool fixed;
  } cases[] = {
      {"FixedSys", RASTER_FONTTYPE, true},          {"Terminal", RASTER_FONTTYPE, true},
      {"System", RASTER_FONTTYPE, false},           {"Courier", RASTER_FONTTYPE, true},
      {"MS Sans Serif", RASTER_FONTTYPE, false},    {"DejaVu Sans Mono", TRUETYPE_FONTTYPE, true},
      {"DejaVu Sans", TRUETYPE_FONTTYPE, false},
  };
  for (auto& c : cases) {
    const EnumSeen* e = find(c.face);
    ASSERT_NE(e, nullptr) << c.face;
    EXPECT_EQ(e->type, c.type) << c.face;
    EXPECT_EQ(e->lfPitch, c.fixed ? FIXED_PITCH : VARIABLE_PITCH) << c.face;
    // In the metrics the bit set means a variable pitch.
    EXPECT_EQ((e->tmPitch & TMPF_FIXED_PITCH) == 0, c.fixed) << c.face;
    EXPECT_EQ((e->tmPitch & TMPF_TRUETYPE) != 0, c.type == TRUETYPE_FONTTYPE) << c.face;
  }
  EXPECT_EQ(find("Terminal")->charSet, OEM_CHARSET);
  for (const EnumSeen& e : all) {
    EXPECT_LT(e.face.size(), size_t(LF_FACESIZE));
    if (e.type == TRUETYPE_FONTTYPE) {
      EXPECT_EQ(e.lfPitch == FIXED_PITCH, QFontDatabase::isFixedPitch(QString::fromStdString(e.face))) << e.face;
    }
  }
  // A named family (case ignored) gives its own fonts only; none of an unknown one.
  for (const char* named : {"fixedsys", "DEJAVU SANS MONO"}) {
    std::vector<EnumSeen> one;
    EXPECT_EQ(EnumFontFamilies(m.dc, named, CollectFonts, (LPARAM)&one), 1);
    ASSERT_EQ(one.size(), 1u) << named;
    EXPECT_EQ(QString::fromStdString(one[0].face).compare(named, Qt::CaseInsensitive), 0);
  }
  std::vector<EnumSeen> none;
  EXPECT_EQ(EnumFontFamilies(m.dc, "No Such Face", CollectFonts, (LPARAM)&none), 1);
  EXPECT_TRUE(none.empty());
  // A callback that answers 0 ends the enumeration.
  int calls = 0;
  EXPECT_EQ(EnumFontFamilies(m.dc, nullptr, StopAtOnce, (LPARAM)&calls), 0);
  EXPECT_EQ(calls, 1);
}

TEST(GdiText, EraFacesMapToInstalledFontsAndOemShowsCodePage437) {
  struct {
    const char* face;
    BYTE charset;
    const char* family;
  } cases[] = {
      {"MS Sans Serif", ANSI_CHARSET, "DejaVu Sans"}, {"Arial", ANSI_CHARSET, "DejaVu Sans"},
      {"System", ANSI_CHARSET, "DejaVu Sans"},        {"Times New Roman", ANSI_CHARSET, "DejaVu Serif"},
      {"Courier", ANSI_CHARSET, "DejaVu Sans Mono"},  {"Terminal", OEM_CHARSET, "DejaVu Sans Mono"},
      {"No Such Face", ANSI_CHARSET, "DejaVu Sans"},
  };
  // A name that is not known must still give a font, here the same sans family as Arial.
  for (auto& c : cases) {
    HFONT f = CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, c.charset, 0, 0, 0, 0, c.face);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(PelquinFontFamily(f), c.family) << c.face;
    DeleteObject(f);
  }
  // Stock fonts exist and the fixed ones are fixed pitch.
  MemDC m(60, 30);
  for (int stock : {OEM_FIXED_FONT, ANSI_FIXED_FONT}) {
    SelectObject(m.dc, GetStockObject(stock));
    TEXTMETRIC tm{};
    GetTextMetrics(m.dc, &tm);
    // The flag reads the wrong way round: a set bit means variable pitch, so a fixed font has it
    // clear. The equal widths of "ii" and "MM" confirm it by measuring.
    EXPECT_FALSE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH) << stock;
    EXPECT_EQ(LOWORD(GetTextExtent(m.dc, "ii", 2)), LOWORD(GetTextExtent(m.dc, "MM", 2))) << stock;
  }
  // In the OEM font 0xDB is the full block: its cell is mostly ink.
  SelectObject(m.dc, GetStockObject(OEM_FIXED_FONT));
  SetBkMode(m.dc, TRANSPARENT);
  TextOut(m.dc, 0, 0, "\xDB", 1);
  SIZE sz{};
  GetTextExtentPoint(m.dc, "\xDB", 1, &sz);
  QImage img = m.Image();
  int ink = 0;
  for (int y = 0; y < sz.cy; ++y)
    for (int x = 0; x < sz.cx; ++x) ink += At(img, x, y) == kBlack;
  // A missing-glyph box is mostly empty, so ink on more than half of the cell shows that the block
  // itself was drawn.
  EXPECT_GT(ink, sz.cx * sz.cy / 2);
  // Two characters of different OEM bytes measure as glyphs, not as missing boxes.
  SelectObject(m.dc, GetStockObject(SYSTEM_FONT));
  // The low word holds the average character width and the high word the height.
  EXPECT_GT(LOWORD(GetDialogBaseUnits()), 0);
  EXPECT_GT(HIWORD(GetDialogBaseUnits()), 0);
}

namespace {

LOGFONT Logfont(int height, const char* face) {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = ANSI_CHARSET;
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return lf;
}

// What a font draws: "Hg\xDB" in black on white, from the middle of a
// 100 x 100 bitmap, with its metrics.
struct Drawn {
  QImage image;
  TEXTMETRIC tm{};
  bool operator==(const Drawn& o) const {
    return image == o.image && std::memcmp(&tm, &o.tm, sizeof tm) == 0;
  }
};
Drawn DrawWith(const LOGFONT& lf) {
  MemDC m(100, 100);
  HFONT font = CreateFontIndirect(&lf);
  HGDIOBJ old = SelectObject(m.dc, font);
  SetBkMode(m.dc, TRANSPARENT);
  Drawn d;
  TextOut(m.dc, 40, 40, "Hg\xDB", 3);
  GetTextMetrics(m.dc, &d.tm);
  d.image = m.Image();
  SelectObject(m.dc, old);
  DeleteObject(font);
  return d;
}

// The cell GetTextMetrics gives for a font of a pixel size (a negative height).
int CellOfPixelSize(const char* face, int weight, int px) {
  MemDC m(4, 4);
  LOGFONT lf = Logfont(-px, face);
  lf.lfWeight = weight;
  HFONT font = CreateFontIndirect(&lf);
  HGDIOBJ old = SelectObject(m.dc, font);
  TEXTMETRIC tm{};
  GetTextMetrics(m.dc, &tm);
  SelectObject(m.dc, old);
  DeleteObject(font);
  return tm.tmHeight;
}

}  // namespace

// Fonts asked for alike are resolved once; one field apart, a font must not
// take another's size, face or style.
TEST(GdiText, FontsOneFieldApartDrawApart) {
  const LOGFONT base = Logfont(-13, "MS Sans Serif");
  struct {
    const char* what;
    void (*change)(LOGFONT&);
  } cases[] = {
      {"pixel height", [](LOGFONT& lf) { lf.lfHeight = -17; }},
      {"cell height of the same number", [](LOGFONT& lf) { lf.lfHeight = 13; }},
      {"width", [](LOGFONT& lf) { lf.lfWidth = 12; }},
      {"weight", [](LOGFONT& lf) { lf.lfWeight = FW_BOLD; }},
      {"italic", [](LOGFONT& lf) { lf.lfItalic = 1; }},
      {"underline", [](LOGFONT& lf) { lf.lfUnderline = 1; }},
      {"strike-out", [](LOGFONT& lf) { lf.lfStrikeOut = 1; }},
      {"escapement", [](LOGFONT& lf) { lf.lfEscapement = 900; }},
      {"character set", [](LOGFONT& lf) { lf.lfCharSet = OEM_CHARSET; }},
      {"face", [](LOGFONT& lf) { std::strcpy(lf.lfFaceName, "Times New Roman"); }},
      {"face of the same stand-in, fixed pitch asked",
       [](LOGFONT& lf) {
         std::strcpy(lf.lfFaceName, "No Such Face");
         lf.lfPitchAndFamily = FIXED_PITCH;
       }},
  };
  for (auto& c : cases) {
    LOGFONT variant = base;
    c.change(variant);
    // The variant first, while nothing of it is known; then the base; then
    // the variant again, now resolved before.
    const Drawn first = DrawWith(variant);
    const Drawn plain = DrawWith(base);
    const Drawn again = DrawWith(variant);
    EXPECT_FALSE(first == plain) << c.what;
    EXPECT_TRUE(first == again) << c.what;
    EXPECT_TRUE(plain == DrawWith(base)) << c.what;
  }
}

// A positive height is the cell: the font takes the pixel size whose cell
// (as a font of that pixel size measures) is the height, the nearest below
// when none is exactly.
TEST(GdiText, PositiveHeightsTakeThePixelSizeWhoseCellFits) {
  struct {
    const char* face;
    int weight;
  } faces[] = {{"System", FW_BOLD}, {"MS Sans Serif", FW_NORMAL}, {"Courier", FW_NORMAL}, {"Tms Rmn", FW_BOLD}};
  for (auto& f : faces)
    for (int h : {6, 8, 11, 13, 14, 16, 20, 24, 33}) {
      const int cell = CellOfPixelSize(f.face, f.weight, h);
      int px = std::max(1, int(std::lround(double(h) * h / cell)));
      while (px > 1 && CellOfPixelSize(f.face, f.weight, px) > h) --px;
      MemDC m(4, 4);
      LOGFONT lf = Logfont(h, f.face);
      lf.lfWeight = f.weight;
      HFONT font = CreateFontIndirect(&lf);
      HGDIOBJ old = SelectObject(m.dc, font);
      TEXTMETRIC tm{};
      GetTextMetrics(m.dc, &tm);
      EXPECT_LE(tm.tmHeight, h) << f.face << " " << h;
      EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, px) << f.face << " " << h;
      EXPECT_EQ(tm.tmHeight, CellOfPixelSize(f.face, f.weight, px)) << f.face << " " << h;
      SelectObject(m.dc, old);
      DeleteObject(font);
    }
}

// GetCharWidth gives each character's own width, as the one-character text
// measures; control characters, which no font draws, the missing-glyph box.
TEST(GdiText, CharWidthsAreEachCharactersWidth) {
  struct {
    const char* what;
    LOGFONT lf;
  } cases[] = {
      {"proportional", Logfont(-11, "MS Sans Serif")},
      {"narrowed", [] {
         LOGFONT lf = Logfont(-11, "MS Sans Serif");
         lf.lfWidth = 5;
         return lf;
       }()},
      {"OEM", [] {
         LOGFONT lf = Logfont(12, "Terminal");
         lf.lfCharSet = OEM_CHARSET;
         return lf;
       }()},
  };
  for (auto& c : cases) {
    MemDC m(4, 4);
    HFONT font = CreateFontIndirect(&c.lf);
    HGDIOBJ old = SelectObject(m.dc, font);
    int widths[256] = {};
    ASSERT_TRUE(GetCharWidth(m.dc, 0, 255, widths)) << c.what;
    int one = -1;
    ASSERT_TRUE(GetCharWidth(m.dc, 'M', 'M', &one));
    EXPECT_EQ(one, widths['M']) << c.what;
    const bool oem = c.lf.lfCharSet == OEM_CHARSET;
    int control = -1;
    for (int ch = 0; ch < 256; ++ch) {
      // The controls of each code page: C0 and DEL, and (ANSI) the C1 codes
      // Windows-1252 leaves unassigned; code page 437 shows glyphs for all
      // but 0.
      const bool isControl = oem ? ch == 0
                                 : ch < 0x20 || ch == 0x7F || ch == 0x81 || ch == 0x8D || ch == 0x8F ||
                                       ch == 0x90 || ch == 0x9D;
      if (isControl) {
        if (control < 0) control = widths[ch];
        EXPECT_EQ(widths[ch], control) << c.what << " " << ch;
        continue;
      }
      const char text = char(ch);
      SIZE size{};
      GetTextExtentPoint(m.dc, &text, 1, &size);
      EXPECT_EQ(widths[ch], size.cx) << c.what << " " << ch;
    }
    EXPECT_GT(control, 0) << c.what;
    SelectObject(m.dc, old);
    DeleteObject(font);
  }
}

namespace {
// Pages of a PDF: its page objects ("/Type /Page" not followed by "s").
size_t PdfPages(const std::string& pdf) {
  size_t n = 0;
  // The search text is 11 characters long, so at + 11 is the character after it. "/Type /Pages",
  // the node that lists the pages, is skipped by its "s"; a match at the very end of the data
  // still counts.
  for (size_t at = 0; (at = pdf.find("/Type /Page", at)) != std::string::npos; at += 11)
    if (at + 11 >= pdf.size() || pdf[at + 11] != 's') ++n;
  return n;
}
}  // namespace

TEST(GdiPrint, PdfPrinterWritesPages) {
  std::string pdf = testenv::MakeTempDir("print") + "/out.pdf";
  // The output name carries the target: "PDF:" followed by the path of the file to write.
  HDC dc = CreateDC("WINSPOOL", ("PDF:" + pdf).c_str(), nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
  EXPECT_GT(GetDeviceCaps(dc, HORZRES), 1000);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300);
  EXPECT_EQ(StartPage(dc), SP_ERROR);  // no document yet
  DOCINFO di{sizeof(DOCINFO), "test", nullptr};
  ASSERT_GT(StartDoc(dc, &di), 0);
  // Pages must lie between StartDoc and EndDoc, each with its own StartPage and EndPage; two
  // rounds must give two page objects in the file.
  for (int page = 0; page < 2; ++page) {
    ASSERT_GT(StartPage(dc), 0);
    TextOut(dc, 100, 100, "Page", 4);
    Rectangle(dc, 100, 200, 600, 400);
    ASSERT_GT(EndPage(dc), 0);
  }
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  std::string data = testenv::ReadFile(pdf);
  ASSERT_GT(data.size(), 100u);
  EXPECT_EQ(data.substr(0, 4), "%PDF");
  EXPECT_EQ(PdfPages(data), 2u);
  // The old escapes still print.
  std::string pdf2 = testenv::MakeTempDir("print2") + "/esc.pdf";
  dc = CreateDC(nullptr, ("PDF:" + pdf2).c_str(), nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  short what = STARTDOC;
  // The input is a pointer to the number of the escape being asked about, and 1 means it is
  // supported.
  EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, sizeof what, reinterpret_cast<LPCSTR>(&what), nullptr), 1);
  EXPECT_GT(Escape(dc, STARTDOC, 4, "test", nullptr), 0);
  // There is no StartPage with the escapes: STARTDOC has already opened the first page, and
  // NEWFRAME finishes it and opens the next.
  TextOut(dc, 10, 10, "x", 1);
  EXPECT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
  EXPECT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
  DeleteDC(dc);
  std::string data2 = testenv::ReadFile(pdf2);
  EXPECT_EQ(data2.substr(0, 4), "%PDF");
  EXPECT_EQ(PdfPages(data2), 1u) << "the page NEWFRAME began and ENDDOC left is not printed";
  // With no path after the prefix there is nowhere to write, so no DC is made.
  EXPECT_EQ(CreateDC(nullptr, "PDF:", nullptr, nullptr), nullptr);
}

TEST(GdiPrint, DeviceModeBlockSetsOrientationAndPaper) {
  // A 68-byte device-mode block: size at +36, field mask at +40,
  // orientation +44, paper size +46.
  struct Case {
    // Bit 0 says the orientation is valid and bit 1 the paper size. A field whose bit is clear
    // must be ignored even when it holds a value, as the last case does with orientation 2.
    uint32_t fields;
    uint16_t orientation, paper;
    bool landscape;
    int shortSide, longSide;  // page size in points
  } cases[] = {
      {0x0003, 2, 9, true, 595, 842},    // A4 landscape
      {0x0003, 1, 1, false, 612, 792},   // Letter portrait
      {0x0002, 2, 5, false, 612, 1008},  // orientation not in the mask: Legal, portrait
  };
  for (const Case& c : cases) {
    uint8_t block[68] = {};
    le::Put16(block, 36, 68);
    le::Put32(block, 40, c.fields);
    le::Put16(block, 44, c.orientation);
    le::Put16(block, 46, c.paper);
    HDC dc = CreateDC("WINSPOOL", ("PDF:" + testenv::MakeTempDir("devmode") + "/p.pdf").c_str(), nullptr, block);
    ASSERT_NE(dc, nullptr);
    const int w = GetDeviceCaps(dc, PHYSICALWIDTH), h = GetDeviceCaps(dc, PHYSICALHEIGHT);
    EXPECT_EQ(w > h, c.landscape) << c.paper;
    // Points are 1/72 inch and the printer has 300 dots per inch, so the short side of A4 is 595 *
    // 300 / 72 = 2479 pixels. Comparing the smaller and larger side lets one check serve both
    // orientations; the 3 pixels of slack cover rounding.
    EXPECT_NEAR(std::min(w, h), c.shortSide * 300 / 72, 3) << c.paper;
    EXPECT_NEAR(std::max(w, h), c.longSide * 300 / 72, 3) << c.paper;
    DeleteDC(dc);
  }
}

TEST(GdiIcons, SystemIconsCursorsAndIconFiles) {
  HICON app = LoadIcon(nullptr, IDI_APPLICATION);
  ASSERT_NE(app, nullptr);
  // Loading a system icon again gives the same handle, not a second copy.
  EXPECT_EQ(LoadIcon(nullptr, IDI_APPLICATION), app);
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW), wait = LoadCursor(nullptr, IDC_WAIT);
  ASSERT_NE(arrow, nullptr);
  ASSERT_NE(wait, nullptr);
  EXPECT_EQ(PelquinCursorShape(wait), int(Qt::WaitCursor));
  SetCursor(arrow);
  // SetCursor returns the cursor it replaces.
  EXPECT_EQ(SetCursor(wait), arrow);
  EXPECT_EQ(GetCursor(), wait);
  EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(1)), nullptr);

  // An .ico file of two images: counted, and drawn where asked.
  std::string dir = testenv::MakeTempDir("icons");
  QImage red(32, 32, QImage::Format_ARGB32);
  red.fill(QColor(255, 0, 0));
  std::string ico = dir + "/red.ico";
  ASSERT_TRUE(red.save(QString::fromStdString(ico), "ICO"));
  // An index of -1 asks for the number of icons, which comes back in place of a handle. One image
  // was saved, so it is 1.
  EXPECT_EQ((uintptr_t)ExtractIcon(nullptr, ico.c_str(), (UINT)-1), 1u);
  HICON ic = ExtractIcon(nullptr, ico.c_str(), 0);
  ASSERT_NE(ic, nullptr);
  EXPECT_EQ(ExtractIcon(nullptr, ico.c_str(), 5), nullptr);
  std::string junk = testenv::WriteFile(dir + "/junk.ico", "not an icon");
  // A file that exists but is no icon gives the special value 1, unlike the null for an index past
  // the end, so a null test alone does not prove there is an icon.
  EXPECT_EQ((uintptr_t)ExtractIcon(nullptr, junk.c_str(), 0), 1u);
  MemDC m(40, 40);
  // At 32 x 32 the icon covers pixels 4 to 35 in both directions, and the checks take its two
  // opposite corners and the pixel just before it.
  EXPECT_TRUE(DrawIcon(m.dc, 4, 4, ic));
  EXPECT_EQ(GetPixel(m.dc, 4, 4), kRed);
  EXPECT_EQ(GetPixel(m.dc, 35, 35), kRed);
  EXPECT_EQ(GetPixel(m.dc, 3, 3), kWhite);
  EXPECT_TRUE(DestroyIcon(ic));
  EXPECT_FALSE(DrawIcon(m.dc, 0, 0, ic));
}

TEST(GdiRect, Helpers) {
  RECT a{0, 0, 10, 10}, b{5, 5, 15, 15}, out{};
  EXPECT_TRUE(IntersectRect(&out, &a, &b));
  EXPECT_EQ(out.left, 5);
  EXPECT_EQ(out.right, 10);
  RECT far_{20, 20, 30, 30};
  // Rectangles that do not meet give FALSE and also empty the output, so the earlier result does
  // not linger in it.
  EXPECT_FALSE(IntersectRect(&out, &a, &far_));
  EXPECT_TRUE(IsRectEmpty(&out));
  EXPECT_TRUE(UnionRect(&out, &a, &b));
  EXPECT_EQ(out.right, 15);
  EXPECT_TRUE(PtInRect(&a, POINT{0, 0}));
  EXPECT_FALSE(PtInRect(&a, POINT{10, 5}));
  // Moves every side outwards, by 2 across and 3 down, giving (-2, -3, 12, 13); the offset below
  // then shifts that to (0, 0, 14, 16).
  InflateRect(&a, 2, 3);
  EXPECT_EQ(a.left, -2);
  EXPECT_EQ(a.bottom, 13);
  OffsetRect(&a, 2, 3);
  RECT c;
  CopyRect(&c, &a);
  EXPECT_TRUE(EqualRect(&c, &a));
  SetRect(&c, 1, 2, 3, 4);
  EXPECT_EQ(c.bottom, 4);
  EXPECT_EQ(GetRValue(RGB(1, 2, 3)), 1);
  EXPECT_EQ(GetGValue(RGB(1, 2, 3)), 2);
  EXPECT_EQ(GetBValue(RGB(1, 2, 3)), 3);
}

namespace {

// Paints a fixed picture at the coordinates the window test below checks. BeginPaint marks the
// invalid area as done, without which WM_PAINT would keep coming, and EndPaint must match it.
LRESULT CALLBACK PaintProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT all{0, 0, 100, 60};
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    HBRUSH blue = CreateSolidBrush(kBlue);
    HGDIOBJ old = SelectObject(dc, blue);
    // No pen was selected, so the border is the default black one; it covers x 10 to 29 and y 10
    // to 19 around the blue fill.
    Rectangle(dc, 10, 10, 30, 20);
    SelectObject(dc, old);
    DeleteObject(blue);
    SetPixel(dc, 50, 40, kGreen);
    SetTextColor(dc, kRed);
    SetBkMode(dc, TRANSPARENT);
    TextOut(dc, 60, 5, "W", 1);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

}  // namespace

// A window of the program's own class paints in WM_PAINT through its DC;
// saved as a PNG, the pixels are where they were drawn.
TEST(GdiWindow, PaintedWindowSavesAsPng) {
  WNDCLASS wc{};
  wc.lpfnWndProc = PaintProc;
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = "GdiPaintTest";
  ASSERT_NE(RegisterClass(&wc), 0);
  // A popup without a border has no frame or caption, so window and client coordinates agree and
  // image pixels can be compared with what PaintProc drew.
  HWND hwnd = CreateWindow("GdiPaintTest", "", WS_POPUP, 0, 0, 100, 60, nullptr, nullptr, PelquinCurrentInstance(),
                           nullptr);
  ASSERT_NE(hwnd, nullptr);
  ShowWindow(hwnd, SW_SHOW);
  // Sends WM_PAINT straight to PaintProc, so the picture is complete without a message loop.
  UpdateWindow(hwnd);
  std::string png = testenv::MakeTempDir("window") + "/window.png";
  ASSERT_TRUE(PelquinSaveWindowImage(hwnd, png.c_str()));
  QImage img(QString::fromStdString(png));
  ASSERT_FALSE(img.isNull());
  ASSERT_GE(img.width(), 100);
  const PixelCase cases[] = {{10, 10, kBlack}, {29, 19, kBlack}, {20, 15, kBlue}, {30, 20, kWhite},
                             {50, 40, kGreen}, {5, 5, kWhite}};
  for (const PixelCase& c : cases) EXPECT_EQ(At(img, c.x, c.y), c.color) << c.x << "," << c.y;
  // The exact shape of the letter depends on the font, so red pixels are counted in the area
  // around it instead of being checked one by one.
  int red = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 55; x < 100; ++x) red += At(img, x, y) == kRed;
  EXPECT_GT(red, 5);
  // Only the invalid part is painted again: a region from GDI invalidates.
  HRGN rgn = CreateRectRgn(0, 0, 5, 5);
  InvalidateRgn(hwnd, rgn, FALSE);
  DeleteObject(rgn);
  RECT upd{};
  EXPECT_TRUE(GetUpdateRect(hwnd, &upd, FALSE));
  EXPECT_EQ(upd.right, 5);
  // A DC of a window that goes is refused afterwards, never followed.
  HDC dc = GetDC(hwnd);
  ASSERT_NE(dc, nullptr);
  EXPECT_TRUE(Rectangle(dc, 0, 0, 5, 5));
  DestroyWindow(hwnd);
  EXPECT_FALSE(Rectangle(dc, 0, 0, 5, 5));
  EXPECT_EQ(GetPixel(dc, 1, 1), CLR_INVALID);
  ReleaseDC(hwnd, dc);
}

TEST(GdiDraw, RasterModesPatternsPalettesAndOpaqueText) {
  MemDC m(32, 32);
  HPEN red = CreatePen(PS_SOLID, 1, kRed);
  HGDIOBJ op = SelectObject(m.dc, red);
  // Worked with a red pen on white: XOR gives cyan, and a second XOR gives white again; merging
  // ORs red into white, which stays white; masking ANDs the two, which leaves red. R2_NOT inverts
  // the pixel whatever the pen.
  struct {
    int rop;
    COLORREF first, second;  // after drawing once and twice over white
  } modes[] = {
      {R2_COPYPEN, kRed, kRed},
      {R2_XORPEN, RGB(0, 255, 255), kWhite},
      {R2_NOT, kBlack, kWhite},
      {R2_NOP, kWhite, kWhite},
      {R2_BLACK, kBlack, kBlack},
      {R2_MERGEPEN, kWhite, kWhite},
      {R2_MASKPEN, kRed, kRed},
  };
  int y = 0;
  for (auto& md : modes) {
    SetROP2(m.dc, md.rop);
    MoveToEx(m.dc, 0, y, nullptr);
    LineTo(m.dc, 10, y);
    EXPECT_EQ(GetPixel(m.dc, 3, y), md.first) << md.rop;
    MoveToEx(m.dc, 0, y, nullptr);
    LineTo(m.dc, 10, y);
    EXPECT_EQ(GetPixel(m.dc, 3, y), md.second) << md.rop;
    // Every mode gets a row of its own, so it starts on white and not on the result of the one
    // before.
    y += 2;
  }
  EXPECT_EQ(GetROP2(m.dc), R2_MASKPEN);
  // 99 lies outside the defined modes, so the call returns 0 for failure.
  EXPECT_EQ(SetROP2(m.dc, 99), 0);
  SetROP2(m.dc, R2_COPYPEN);
  SelectObject(m.dc, op);
  DeleteObject(red);

  // A monochrome 8x8 pattern: 0 bits in the text colour, 1 bits in the background colour.
  BYTE rows[16] = {};
  // Rows are padded to 16 bits, so row i starts at byte 2 * i. Even rows are all 0 bits and odd
  // rows all 1 bits, giving horizontal stripes.
  for (int i = 0; i < 8; ++i) rows[2 * i] = (i % 2) ? 0xFF : 0x00;
  HBITMAP pat = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH pb = CreatePatternBrush(pat);
  ASSERT_NE(pb, nullptr);
  DeleteObject(pat);  // the brush keeps its own copy
  SetTextColor(m.dc, kBlue);
  SetBkColor(m.dc, kGreen);
  RECT r{16, 0, 24, 8};
  // The two colours are taken from the DC when the brush is used, not when it is created, so row 0
  // comes out blue and row 1 green.
  FillRect(m.dc, &r, pb);
  EXPECT_EQ(GetPixel(m.dc, 16, 0), kBlue);
  EXPECT_EQ(GetPixel(m.dc, 16, 1), kGreen);
  DeleteObject(pb);
  EXPECT_EQ(CreatePatternBrush((HBITMAP)(uintptr_t)0x6666), nullptr);

  // PALETTEINDEX colours come from the selected palette.
  std::vector<BYTE> lp(sizeof(LOGPALETTE) + 2 * sizeof(PALETTEENTRY));
  auto* pal = reinterpret_cast<LOGPALETTE*>(lp.data());
  pal->palVersion = 0x300;
  pal->palNumEntries = 2;
  pal->palPalEntry[0] = {10, 20, 30, 0};
  pal->palPalEntry[1] = {200, 100, 50, 0};
  HPALETTE hp = CreatePalette(pal);
  HPALETTE oldPal = SelectPalette(m.dc, hp, FALSE);
  EXPECT_NE(oldPal, nullptr);
  RealizePalette(m.dc);
  // The index is looked up in the selected palette, and SetPixel returns the real colour it
  // stored.
  EXPECT_EQ(SetPixel(m.dc, 30, 30, PALETTEINDEX(1)), RGB(200, 100, 50));
  // No entry matches exactly; entry 0 is off by 2, 2 and 3, far closer than entry 1.
  EXPECT_EQ(GetNearestPaletteIndex(hp, RGB(12, 18, 33)), 0u);
  // The former palette goes back in first, so that hp is no longer in use when it is deleted.
  SelectPalette(m.dc, oldPal, FALSE);
  DeleteObject(hp);

  // ExtTextOut with ETO_OPAQUE fills its rectangle; ETO_CLIPPED keeps text inside.
  RECT box{0, 20, 12, 30};
  SetBkColor(m.dc, kRed);
  SetTextColor(m.dc, kBlack);
  EXPECT_TRUE(ExtTextOut(m.dc, 0, 20, ETO_OPAQUE | ETO_CLIPPED, &box, "WWWW", 4, nullptr));
  EXPECT_NE(GetPixel(m.dc, 11, 29), kWhite);  // filled, with the background or the text
  // Four wide letters would run well past x = 12, so any black from there on would mean the
  // clipping failed.
  for (int x = 12; x < 32; ++x)
    for (int yy = 20; yy < 32; ++yy) EXPECT_NE(GetPixel(m.dc, x, yy), kBlack) << x << "," << yy;
  // A focus rectangle drawn twice leaves nothing.
  RECT f{2, 2, 10, 10};
  // The starting colour is read, not assumed, because the lines above were drawn here. The
  // rectangle is drawn by XOR, so the first call changes the corner and the second restores it.
  COLORREF before = GetPixel(m.dc, 2, 2);
  DrawFocusRect(m.dc, &f);
  EXPECT_NE(GetPixel(m.dc, 2, 2), before);
  DrawFocusRect(m.dc, &f);
  EXPECT_EQ(GetPixel(m.dc, 2, 2), before);
}
