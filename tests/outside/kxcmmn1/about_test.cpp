// The About box and the BMP picture loader.
#include "kxcmmn1.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modalstep.h"
#include "testenv.h"
#include "winpump.h"

namespace {

using testenv::DlgText;
using testenv::ModalStep;

// Checks a modal About box and a loader that turns BMP files into a palette and drawable pixels.
// The box blocks its caller, so a step prepared beforehand reads the window and then closes it,
// and the results are compared once the call returns. The picture tests build BMP files byte by
// byte, write them to temporary folders and load them through CQSHOWDIB. Good files are checked by
// palette entries and drawn pixels, while damaged ones must fail and also drop the picture loaded
// before.
TEST(AboutBox, ShowsTheProgramAndItsVersionOverItsOwner) {
  HWND owner = CreateWindow("STATIC", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200, nullptr,
                            nullptr, nullptr, nullptr);
  for (HWND asking : {owner, HWND(nullptr)}) {
    std::string caption, name, version;
    // Starts as a value no window has, so the round with a null owner can tell "no parent" from a
    // step that never ran.
    HWND parent = (HWND)1;
    ModalStep step([&] {
      HWND dlg = FindWindow(nullptr, "About Pelquin");
      ASSERT_NE(dlg, nullptr);
      char title[64] = {};
      GetWindowText(dlg, title, sizeof title);
      caption = title;
      name = DlgText(dlg, 100);
      version = DlgText(dlg, 101);
      parent = GetParent(dlg);
      // Posting returns at once, so the step can finish before the dialog's message loop handles
      // the OK and lets PQABOUTBOX return.
      PostMessage(dlg, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(PQABOUTBOX(asking), IDOK);
    EXPECT_EQ(caption, "About Pelquin");
    EXPECT_EQ(name, "Pelquin");
    EXPECT_EQ(version, std::string("Version ") + PelquinVersionText());
    EXPECT_EQ(parent, asking);
  }
  EXPECT_STREQ(PelquinVersionText(), "0.1");
  DestroyWindow(owner);
}

// ---- Pictures ------------------------------------------------------------------------------

// A BMP file of width x height pixels: 8 bits with a four-colour table
// (each row the colour index of its number, bottom row first), or 24 bits.
std::vector<BYTE> Bmp(int width, int height, int bits) {
  // Rows are padded to a multiple of 4 bytes: 6 pixels of 8 bits take 8 bytes, 3 pixels of 24 bits
  // take 12.
  int stride = ((width * bits + 31) / 32) * 4;
  int colors = bits == 8 ? 4 : 0;
  // File header, info header, then 4 bytes per table colour: the pixels start at 70 with the
  // four-colour table and at 54 without one.
  size_t off = 14 + 40 + size_t(colors) * 4;
  std::vector<BYTE> f(off + size_t(stride) * size_t(height));
  f[0] = 'B', f[1] = 'M';
  le::Put32(f.data(), 2, uint32_t(f.size()));
  le::Put32(f.data(), 10, uint32_t(off));
  BYTE* h = f.data() + 14;
  le::Put32(h, 0, 40);
  le::Put32(h, 4, uint32_t(width));
  le::Put32(h, 8, uint32_t(height));
  le::Put16(h, 12, 1);
  le::Put16(h, 14, uint16_t(bits));
  le::Put32(h, 32, uint32_t(colors));
  const BYTE table[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};  // red green blue white
  for (int i = 0; i < colors; ++i) {
    BYTE* q = f.data() + 54 + 4 * i;
    // The file keeps blue, green, red, so the red-first table entry is written in reverse.
    q[0] = table[i][2], q[1] = table[i][1], q[2] = table[i][0];
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      BYTE* p = f.data() + off + size_t(y) * size_t(stride);
      if (bits == 8) p[x] = BYTE(y % 4);
      else p[3 * x] = 0, p[3 * x + 1] = 0, p[3 * x + 2] = 200;  // dark red
    }
  return f;
}

std::string WriteBmp(const std::string& name, const std::vector<BYTE>& bytes) {
  return testenv::WriteFile(testenv::MakeTempDir("dib") + "/" + name, std::string(bytes.begin(), bytes.end()));
}

TEST(ShowDib, ReadsAPictureWithItsColoursAndDrawsIt) {
  CQSHOWDIB dib;
  HPALETTE pal = dib.INITDIB(WriteBmp("eight.bmp", Bmp(6, 4, 8)).c_str());
  ASSERT_NE(pal, nullptr);
  EXPECT_EQ(dib.GETPALETTE(), pal);
  EXPECT_EQ(dib.GETWIDTH(), 6);
  EXPECT_EQ(dib.GETHEIGHT(), 4);
  PALETTEENTRY e[5] = {};
  // Asks for five entries and gets four, which shows the palette is only as long as the file's
  // table.
  EXPECT_EQ(GetPaletteEntries(pal, 0, 5, e), 4u);
  EXPECT_EQ(e[0].peRed, 255);
  EXPECT_EQ(e[1].peGreen, 255);
  EXPECT_EQ(e[2].peBlue, 255);

  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bm = CreateCompatibleBitmap(screen, 20, 20);
  HGDIOBJ old = SelectObject(mem, bm);
  PatBlt(mem, 0, 0, 20, 20, BLACKNESS);
  // At (2, 3) the 6 x 4 picture covers columns 2 to 7 and rows 3 to 6, so the checks below hit its
  // edges and the pixels just outside.
  EXPECT_TRUE(dib.DRAWDIB(mem, 2, 3));
  // Bottom-up: the file's first row (index 0, red) is the picture's last.
  EXPECT_EQ(GetPixel(mem, 2, 3 + 3), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(mem, 7, 3 + 2), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(mem, 2, 3), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(mem, 1, 3), RGB(0, 0, 0)) << "nothing is drawn left of the picture";
  EXPECT_EQ(GetPixel(mem, 8, 3), RGB(0, 0, 0)) << "nothing is drawn right of it";

  // A true-colour picture has no table: it still gets a palette.
  CQSHOWDIB rgb;
  HPALETTE spread = rgb.INITDIB(WriteBmp("rgb.bmp", Bmp(3, 2, 24)).c_str());
  ASSERT_NE(spread, nullptr);
  // With no buffer the call only reports how many entries the palette has.
  EXPECT_EQ(GetPaletteEntries(spread, 0, 0, nullptr), 216u);
  PatBlt(mem, 0, 0, 20, 20, BLACKNESS);
  EXPECT_TRUE(rgb.DRAWDIB(mem, 0, 0));
  EXPECT_EQ(GetPixel(mem, 2, 1), RGB(200, 0, 0));

  // The bitmap must leave the device context before it is deleted, as GDI does not delete a
  // selected one.
  SelectObject(mem, old);
  DeleteObject(bm);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

// Each case spoils one thing in the same valid 102-byte file, so a refusal can be put down to that
// change alone.
TEST(ShowDib, AFileThatIsNoWholePictureGivesNone) {
  std::vector<BYTE> good = Bmp(6, 4, 8);
  auto cut = good;
  cut.resize(good.size() - 1);
  auto magic = good;
  magic[0] = 'X';
  auto offset = good;
  // The pixel offset now equals the file size, leaving no bytes for the rows.
  le::Put32(offset.data(), 10, uint32_t(good.size()));
  auto wide = good;
  le::Put32(wide.data(), 14 + 4, 0x7FFFFFF);
  auto depth = good;
  le::Put16(depth.data(), 14 + 14, 7);
  auto colours = good;
  // A table of 100000 colours would need 400000 bytes, far more than the file holds.
  le::Put32(colours.data(), 14 + 32, 100000);
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"bits cut short", cut},   {"not a BMP", magic},       {"bits past the end", offset},
      {"absurd width", wide},    {"bad bit depth", depth},   {"colour table past the end", colours},
      {"headers only", std::vector<BYTE>(good.begin(), good.begin() + 54)},
      {"empty file", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CQSHOWDIB dib;
    // A good picture is loaded first, so the checks below show that a failed load clears it and
    // does not merely leave an empty object empty.
    ASSERT_NE(dib.INITDIB(WriteBmp("good.bmp", good).c_str()), nullptr);
    EXPECT_EQ(dib.INITDIB(WriteBmp("bad.bmp", c.bytes).c_str()), nullptr);
    EXPECT_FALSE(dib.ISVALID()) << "the earlier picture is dropped too";
    EXPECT_EQ(dib.GETPALETTE(), nullptr);
    EXPECT_FALSE(dib.DRAWDIB(GetDC(nullptr), 0, 0));
  }
  CQSHOWDIB missing;
  EXPECT_EQ(missing.INITDIB((testenv::Root() + "/no-such.bmp").c_str()), nullptr);
  EXPECT_EQ(missing.INITDIB(nullptr), nullptr);
}

}  // namespace
