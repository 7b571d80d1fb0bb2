// Cover-page and header templates: written and read back, refused with the
// preview's codes, and drawn into a window.
#include <gtest/gtest.h>

#include <QImage>

#include <string>

#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <vector>

#include "pqtemplate.h"
#include "testenv.h"

namespace {

PqTemplate Sample(bool header) {
  PqTemplate t;
  t.header = header;
  t.description = header ? "Plain header" : "Plain cover";
  t.height = header ? 300 : 2156;
  PqTemplateRecord box;
  box.type = PQTPL_BOX;
  box.left = 100, box.top = 100, box.right = 1600, box.bottom = 400;
  box.brush = PQTPL_SOLID;
  PqTemplateRecord text;
  text.type = PQTPL_TEXT;
  text.left = 100, text.top = 500, text.right = 1600, text.bottom = 700;
  text.text = "To:\r\nFrom:";
  PqTemplateRecord poly;
  poly.type = PQTPL_POLYLINE;
  poly.left = 0, poly.top = 0, poly.right = 100, poly.bottom = 100;
  poly.xs = {0, 50, 100};
  poly.ys = {0, 100, 0};
  t.records = {box, text, poly};
  return t;
}

TEST(Templates, WrittenAndReadBack) {
  const std::string dir = testenv::MakeTempDir("tpl");
  for (bool header : {false, true}) {
    const std::string path = dir + (header ? "/top.hdr" : "/page.cvr");
    ASSERT_TRUE(PqWriteTemplate(path.c_str(), Sample(header)));
    PqTemplate back;
    ASSERT_EQ(PqReadTemplate(path.c_str(), &back), 0);
    EXPECT_EQ(back.header, header);
    EXPECT_EQ(back.description, Sample(header).description);
    EXPECT_EQ(back.height, Sample(header).height);
    ASSERT_EQ(back.records.size(), 3u);
    EXPECT_EQ(back.records[0].type, PQTPL_BOX);
    EXPECT_EQ(back.records[0].right, 1600);
    EXPECT_EQ(back.records[0].brush, PQTPL_SOLID);
    EXPECT_EQ(back.records[1].text, "To:\r\nFrom:");
    EXPECT_EQ(back.records[2].ys, (std::vector<int16_t>{0, 100, 0}));
    // The layout: tag, version, description at 18, height at 58.
    const std::string bytes = testenv::ReadFile(path);
    EXPECT_EQ(bytes.substr(0, 8), std::string(header ? "KXVQHDR" : "KXVQCVR") + '\0');
    EXPECT_EQ(bytes.substr(8, 4), std::string("1.0") + '\0');
    EXPECT_EQ(bytes.substr(18, 11), Sample(header).description.substr(0, 11));
  }
}

TEST(Templates, RefusedWithTheirCodes) {
  const std::string dir = testenv::MakeTempDir("bad");
  const std::string good = dir + "/ok.cvr";
  ASSERT_TRUE(PqWriteTemplate(good.c_str(), Sample(false)));
  std::string bytes = testenv::ReadFile(good);
  auto with = [&](const std::string& name, std::string b) { return testenv::WriteFile(dir + "/" + name, b); };
  std::string version = bytes, height = bytes, cut = bytes.substr(0, bytes.size() - 5);
  version[10] = '1';
  height[58] = 48, height[59] = 0;
  struct Case {
    std::string path;
    int code;
  } cases[] = {
      {dir + "/missing.cvr", 2},
      {with("wrong.cvr", "KXVQHDR" + bytes.substr(7)), 3},
      {with("wrong.hdr", bytes), 4},
      {with("other.txt", bytes), 1},
      {with("version.cvr", version), 9},
      {with("height.cvr", height), 5},
      {with("cut.cvr", cut), 5},
  };
  for (const Case& c : cases) {
    PqTemplate t;
    EXPECT_EQ(PqReadTemplate(c.path.c_str(), &t), c.code) << c.path;
  }
}

// A 300x400 window to preview into.
HWND PreviewWindow() {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.hbrBackground = (HBRUSH)(uintptr_t)(COLOR_WINDOW + 1);
  wc.lpszClassName = "TemplatePreviewTest";
  RegisterClass(&wc);
  HWND w = CreateWindow("TemplatePreviewTest", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 400, nullptr, nullptr, nullptr,
                        nullptr);
  if (w) UpdateWindow(w);
  return w;
}

TEST(Templates, PreviewDrawsThePageAndAHeadersThirds) {
  const std::string dir = testenv::MakeTempDir("draw");
  HWND w = PreviewWindow();
  ASSERT_TRUE(w);
  const std::string cover = dir + "/c.cvr";
  ASSERT_TRUE(PqWriteTemplate(cover.c_str(), Sample(false)));
  RECT r = {10, 10, 182, 400};  // 172 wide: a page of 2156 dots is 214 high
  EXPECT_EQ(DrawTemplatePreview(w, cover.c_str(), &r), 0);
  const std::string png = dir + "/c.png";
  ASSERT_TRUE(PelquinSaveWindowImage(w, png.c_str()));
  QImage img(QString::fromStdString(png));
  // The solid box at 100..1600 x 100..400 dots: black; the page white; below it grey.
  EXPECT_EQ(img.pixel(10 + 172 * 800 / 1728, 10 + 214 * 250 / 2156) & 0xFFFFFF, 0u);
  EXPECT_EQ(img.pixel(10 + 5, 10 + 200) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(img.pixel(10 + 5, 10 + 300) & 0xFFFFFF, 0xC0C0C0u);
  // A header record from 500 to 1300 stands in all three thirds.
  PqTemplate h;
  h.header = true;
  h.height = 300;
  PqTemplateRecord bar;
  bar.type = PQTPL_BOX;
  bar.brush = PQTPL_SOLID;
  bar.left = 500, bar.top = 50, bar.right = 1300, bar.bottom = 250;
  h.records = {bar};
  const std::string hdr = dir + "/h.hdr";
  ASSERT_TRUE(PqWriteTemplate(hdr.c_str(), h));
  RECT hr = {0, 0, 288, 300};
  EXPECT_EQ(DrawTemplatePreview(w, hdr.c_str(), &hr), 0);
  ASSERT_TRUE(PelquinSaveWindowImage(w, png.c_str()));
  img = QImage(QString::fromStdString(png));
  // Each third is a band of 100 pixels: a 15-pixel label, then the box.
  const int boxH = 100 - 15;
  auto black = [&](int x, int band) { return (img.pixel(x, band * 100 + 15 + boxH / 2) & 0xFFFFFF) == 0; };
  EXPECT_TRUE(black(288 * (550 - 0) / 576, 0)) << "left third";
  EXPECT_TRUE(black(288 * (700 - 576) / 576, 1)) << "middle third";
  EXPECT_TRUE(black(288 * (1250 - 1152) / 576, 2)) << "right third";
  EXPECT_EQ(DrawTemplatePreview(nullptr, hdr.c_str(), &hr), 1);
  DestroyWindow(w);
}

// An image record: the file beside the template, stretched into its box and
// ANDed with what is under it; a name that leads elsewhere or is no image file
// is refused with its code.
TEST(Templates, PreviewDrawsAnImageRecordFromTheTemplatesFolder) {
  const std::string dir = testenv::MakeTempDir("image");
  QImage logo(40, 20, QImage::Format_RGB32);
  logo.fill(Qt::white);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) logo.setPixel(x, y, 0xFF000000u);  // left half black
  ASSERT_TRUE(logo.save(QString::fromStdString(dir + "/logo.bmp"), "BMP"));
  std::ofstream(dir + "/bad.bmp") << "not an image at all";
  ::mkdir((dir + "/sub").c_str(), 0700);
  ASSERT_EQ(::mkfifo((dir + "/pipe.bmp").c_str(), 0600), 0);
  HWND w = PreviewWindow();
  ASSERT_TRUE(w);
  auto cover = [&](const std::string& name) {
    PqTemplate t;
    PqTemplateRecord box;  // under the image's white half, in part
    box.type = PQTPL_BOX;
    box.brush = PQTPL_SOLID;
    box.left = 800, box.top = 800, box.right = 1000, box.bottom = 1000;
    PqTemplateRecord image;
    image.type = PQTPL_IMAGE;
    image.left = 200, image.top = 800, image.right = 1000, image.bottom = 1200;
    image.text = name;
    t.records = {box, image};
    const std::string path = dir + "/c.cvr";
    EXPECT_TRUE(PqWriteTemplate(path.c_str(), t));
    return path;
  };
  const std::string png = dir + "/c.png";
  RECT r = {10, 10, 182, 400};  // 172 wide: a page of 2156 dots is 214 high
  EXPECT_EQ(DrawTemplatePreview(w, cover("logo.bmp").c_str(), &r), 0);
  ASSERT_TRUE(PelquinSaveWindowImage(w, png.c_str()));
  QImage img(QString::fromStdString(png));
  auto at = [&](int x, int y) { return img.pixel(10 + 172 * x / 1728, 10 + 214 * y / 2156) & 0xFFFFFF; };
  EXPECT_EQ(at(400, 1000), 0u) << "the image's black half";
  EXPECT_EQ(at(700, 1100), 0xFFFFFFu) << "its white half on the white page";
  EXPECT_EQ(at(900, 900), 0u) << "its white half leaves the box under it black";
  const struct {
    std::string name;
    int code;
  } refused[] = {{"missing.bmp", 2}, {"../image/logo.bmp", 2}, {"..", 2},       {"sub", 2},
                 {dir + "/logo.bmp", 2}, {"pipe.bmp", 2},        {"bad.bmp", 7}};
  for (const auto& c : refused)
    EXPECT_EQ(DrawTemplatePreview(w, cover(c.name).c_str(), &r), c.code) << c.name;
  DestroyWindow(w);
}

// A memory context over a w x h colour bitmap, read back as an image.
class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h) {
    HDC screen = PelquinScreenDC();
    dc = CreateCompatibleDC(screen);
    bm_ = CreateCompatibleBitmap(screen, w, h);
    DeleteDC(screen);
    old_ = SelectObject(dc, bm_);
  }
  ~Canvas() {
    SelectObject(dc, old_);
    DeleteDC(dc);
    DeleteObject(bm_);
  }
  QImage Image() const {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biBitCount = 32;
    std::vector<uint32_t> bits(size_t(w_) * size_t(h_));
    GetDIBits(dc, bm_, 0, UINT(h_), bits.data(), &bi, DIB_RGB_COLORS);
    QImage img(w_, h_, QImage::Format_RGB32);
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) img.setPixel(x, y, 0xFF000000u | bits[size_t(h_ - 1 - y) * size_t(w_) + size_t(x)]);
    return img;
  }
  HDC dc;

 private:
  int w_, h_;
  HBITMAP bm_;
  HGDIOBJ old_;
};

// Pictures of the drawn templates, left in the build tree for a person.
std::string PictureDir() {
  const std::filesystem::path dir = std::filesystem::path(testenv::BinDir()).parent_path() / "screens";
  std::filesystem::create_directories(dir);
  return dir.string();
}

PqTemplateRecord Rec(uint16_t type, int l, int t, int r, int b) {
  PqTemplateRecord rec;
  rec.type = type;
  rec.left = int16_t(l), rec.top = int16_t(t), rec.right = int16_t(r), rec.bottom = int16_t(b);
  return rec;
}

// Every kind of record on a page, a long page fitted by its height, and a
// header whose records reach one, two or three thirds; each drawn from its
// file into a memory context.
TEST(Templates, FilesAreDrawnIntoAMemoryContext) {
  const std::string dir = testenv::MakeTempDir("memdc"), pictures = PictureDir();
  PqTemplate page;
  page.description = "Every record";
  PqTemplateRecord poly = Rec(PQTPL_POLYLINE, 100, 1300, 1600, 1700);
  poly.xs = {100, 500, 900, 1300, 1600};
  poly.ys = {1700, 1300, 1700, 1300, 1700};
  poly.penWidth = 3;
  PqTemplateRecord hatch = Rec(PQTPL_BOX, 900, 100, 1600, 500);
  hatch.brush = 2;  // a hatch style
  PqTemplateRecord text = Rec(PQTPL_TEXT, 100, 600, 1600, 1200);
  text.fontPoints = 24;
  text.text = "To:\tSomeone\r\nFrom:\tPelquin\r\n\r\nPages: 3";
  PqTemplateRecord description = Rec(PQTPL_DESCRIPTION, 100, 1800, 1600, 2000);
  description.text = "Every record";
  page.records = {Rec(PQTPL_BOX, 100, 100, 800, 500), Rec(PQTPL_ELLIPSE, 200, 150, 700, 450),
                  Rec(PQTPL_LINE, 100, 550, 1600, 550), Rec(PQTPL_ARROW, 900, 520, 1600, 580), hatch, text, poly,
                  description};
  PqTemplate tall;
  tall.height = 3000;
  PqTemplateRecord solid = Rec(PQTPL_BOX, 0, 0, 1728, 3000);
  solid.brush = PQTPL_SOLID;
  tall.records = {solid};
  PqTemplate header;
  header.header = true;
  header.height = 200;
  PqTemplateRecord bar = Rec(PQTPL_BOX, 500, 20, 1300, 180);
  bar.brush = PQTPL_SOLID;
  PqTemplateRecord right = Rec(PQTPL_TEXT, 1350, 20, 1700, 180);
  right.fontPoints = 18;
  right.text = "Page 1";
  PqTemplateRecord beyond = Rec(PQTPL_TEXT, 2000, 0, 2100, 50);  // in no third: its data is passed
  beyond.text = "unseen";
  header.records = {beyond, bar, right, Rec(PQTPL_LINE, 0, 0, 576, 200)};
  const struct {
    const char* name;
    const PqTemplate& t;
  } files[] = {{"page.cvr", page}, {"tall.cvr", tall}, {"strip.hdr", header}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const std::string path = dir + "/" + f.name;
    ASSERT_TRUE(PqWriteTemplate(path.c_str(), f.t));
    Canvas c(200, 300);
    const RECT r = {0, 0, 200, 300};
    ASSERT_EQ(DrawTemplateFile(c.dc, path.c_str(), r), 0);
    const QImage img = c.Image();
    ASSERT_TRUE(img.save(QString::fromStdString(pictures + "/template-" + f.name + ".png")));
    auto px = [&](int x, int y) { return img.pixel(x, y) & 0xFFFFFF; };
    if (&f.t == &page) {
      // 200 wide: the page of 2156 dots is 249 high, grey below.
      EXPECT_EQ(px(200 * 450 / 1728, 249 * 300 / 2156), 0xFFFFFFu) << "inside the ellipse";
      EXPECT_EQ(px(200 * 100 / 1728, 249 * 300 / 2156), 0u) << "the box's left edge";
      EXPECT_EQ(px(100, 280), 0xC0C0C0u);
    } else if (&f.t == &tall) {
      // Fitted by height: 300 high and 300 * 1728 / 3000 = 172 wide.
      EXPECT_EQ(px(170, 150), 0u);
      EXPECT_EQ(px(175, 150), 0xC0C0C0u);
    } else {
      // Bands of 100: the bar in all three boxes, shifted by 0, 576 and 1152.
      auto black = [&](int dots, int band) { return px(200 * dots / 576, band * 100 + 15 + 40) == 0; };
      EXPECT_TRUE(black(550, 0));
      EXPECT_TRUE(black(700 - 576, 1));
      EXPECT_TRUE(black(1250 - 1152, 2));
      EXPECT_FALSE(black(400, 0));
    }
  }
}

// Files a program could be handed that do not hold what they claim: each
// gives its code, from the reader and from the drawing, and nothing hangs.
TEST(Templates, CraftedFilesGiveTheirCodes) {
  const std::string dir = testenv::MakeTempDir("crafted");
  auto bytesOf = [&](const PqTemplateRecord& r) {
    PqTemplate t;
    t.records = {r};
    const std::string path = dir + "/base.cvr";
    EXPECT_TRUE(PqWriteTemplate(path.c_str(), t));
    return testenv::ReadFile(path);
  };
  PqTemplateRecord poly = Rec(PQTPL_POLYLINE, 100, 100, 200, 200);
  poly.xs = {100, 200}, poly.ys = {100, 200};
  const std::string line = bytesOf(poly);
  PqTemplateRecord flat = poly;  // a record of no width or height
  flat.right = flat.left, flat.bottom = flat.top;
  PqTemplateRecord text = Rec(PQTPL_TEXT, 100, 100, 1600, 400);
  text.text = "Hello";
  const std::string hello = bytesOf(text);
  text.text = std::string(65535, '\r');
  const std::string longest = bytesOf(text);
  constexpr size_t kCount = 60 + 12, kMore = 60 + 78, kData = 60 + 80;
  auto patched = [](std::string b, size_t at, uint16_t v) {
    b[at] = char(v & 0xFF), b[at + 1] = char(v >> 8);
    return b;
  };
  ASSERT_EQ(::mkfifo((dir + "/pipe.cvr").c_str(), 0600), 0);
  const struct {
    std::string name, bytes;
    int code;
  } cases[] = {
      {"zero-points.cvr", patched(line, kCount, 0), 5},
      {"minus-one-points.cvr", patched(line, kCount, 0xFFFF), 5},
      {"points-past-the-end.cvr", patched(line, kCount, 3), 5},
      {"flat.cvr", bytesOf(flat), 0},
      {"longest-text.cvr", longest, 0},
      {"text-past-the-end.cvr", patched(hello, kData, 65535), 5},
      {"more-but-nothing.cvr", patched(hello, kMore, 1), 5},
      {"head-cut.cvr", hello.substr(0, 100), 5},
      {"pipe.cvr", "", 2},
  };
  Canvas c(100, 150);
  const RECT r = {0, 0, 100, 150};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string path = dir + "/" + k.name;
    if (k.name != "pipe.cvr") testenv::WriteFile(path, k.bytes);
    PqTemplate t;
    EXPECT_EQ(PqReadTemplate(path.c_str(), &t), k.code);
    EXPECT_EQ(DrawTemplateFile(c.dc, path.c_str(), r), k.code);
  }
}

// Any one byte of a template changed (to each of a few telling values): the
// reader and the drawing give a code and the drawing stays in its rectangle.
TEST(Templates, AnyByteChangedGivesACodeAndNothingWorse) {
  const std::string dir = testenv::MakeTempDir("bytes");
  PqTemplate t;
  t.header = true;
  t.height = 200;
  PqTemplateRecord poly = Rec(PQTPL_POLYLINE, 0, 0, 1728, 200);
  poly.xs = {0, 900, 1700}, poly.ys = {0, 200, 0};
  PqTemplateRecord text = Rec(PQTPL_TEXT, 500, 0, 1300, 100);
  text.text = "a\tb\r\nc";
  PqTemplateRecord image = Rec(PQTPL_IMAGE, 0, 0, 100, 100);
  image.text = "logo.bmp";
  t.records = {poly, text, image, Rec(PQTPL_ARROW, 1700, 0, 0, 200)};
  const std::string path = dir + "/t.hdr";
  ASSERT_TRUE(PqWriteTemplate(path.c_str(), t));
  const std::string good = testenv::ReadFile(path);
  Canvas c(60, 90);
  const RECT inside = {10, 10, 50, 80};
  for (size_t at = 0; at < good.size(); ++at) {
    for (uint8_t v : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
      std::string bytes = good;
      bytes[at] = char(v);
      testenv::WriteFile(path, bytes);
      RECT all = {0, 0, 60, 90};
      FillRect(c.dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
      PqTemplate back;
      const int read = PqReadTemplate(path.c_str(), &back), drawn = DrawTemplateFile(c.dc, path.c_str(), inside);
      EXPECT_TRUE(read == 0 || read == 4 || read == 5 || read == 9) << at << " " << int(v) << ": " << read;
      EXPECT_TRUE(drawn >= 0 && drawn <= 9) << at << " " << int(v) << ": " << drawn;
      if (HasFailure()) return;
    }
  }
  const QImage img = c.Image();
  EXPECT_EQ(img.pixel(5, 5) & 0xFFFFFF, 0u) << "nothing drawn outside the rectangle";
  EXPECT_EQ(img.pixel(55, 85) & 0xFFFFFF, 0u);
}

// The form the setup lists keep: the file's first 58 bytes and its path;
// a folder's templates of one kind, by file name.
TEST(Templates, HeaderCopiesAndFolderLists) {
  const std::string dir = testenv::MakeTempDir("list");
  PqTemplate cover, header;
  cover.description = "Company";
  header.header = true;
  header.description = "Top line";
  ASSERT_TRUE(PqWriteTemplate((dir + "/b.cvr").c_str(), cover));
  cover.description = std::string(60, 'x');  // longer than its field
  ASSERT_TRUE(PqWriteTemplate((dir + "/A.CVR").c_str(), cover));
  ASSERT_TRUE(PqWriteTemplate((dir + "/top.hdr").c_str(), header));
  ASSERT_TRUE(PqWriteTemplate((dir + "/header.cvr").c_str(), header));  // a header's tag under .cvr
  testenv::WriteFile(dir + "/short.cvr", "KXVQ");
  ::mkdir((dir + "/folder.cvr").c_str(), 0700);
  ASSERT_EQ(::mkfifo((dir + "/pipe.cvr").c_str(), 0600), 0);
  const auto covers = PqListTemplates(dir.c_str(), false);
  ASSERT_EQ(covers.size(), 2u);
  EXPECT_EQ(std::string(covers[0].Path()), dir + "/A.CVR");
  EXPECT_EQ(std::string(covers[0].Description()), std::string(39, 'x'));
  EXPECT_EQ(std::string(covers[1].Description()), "Company");
  EXPECT_EQ(std::string(covers[1].bytes, 7), "KXVQCVR");
  const auto headers = PqListTemplates(dir.c_str(), true);
  ASSERT_EQ(headers.size(), 1u);
  EXPECT_EQ(std::string(headers[0].Description()), "Top line");
  PqTemplateHeader h;
  EXPECT_FALSE(PqReadTemplateHeader((dir + "/" + std::string(300, 'n') + ".cvr").c_str(), false, &h))
      << "a path longer than the copy holds";
  EXPECT_TRUE(PqListTemplates((dir + "/missing").c_str(), false).empty());
}

}  // namespace

