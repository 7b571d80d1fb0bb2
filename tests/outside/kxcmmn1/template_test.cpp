// Cover-page and header templates: written and read back, refused with the
// preview's codes, and drawn into a window.
#include <gtest/gtest.h>

#include <QImage>

#include <string>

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

TEST(Templates, PreviewDrawsThePageAndAHeadersThirds) {
  const std::string dir = testenv::MakeTempDir("draw");
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.hbrBackground = (HBRUSH)(uintptr_t)(COLOR_WINDOW + 1);
  wc.lpszClassName = "TemplatePreviewTest";
  RegisterClass(&wc);
  HWND w = CreateWindow("TemplatePreviewTest", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 400, nullptr, nullptr, nullptr,
                        nullptr);
  ASSERT_TRUE(w);
  UpdateWindow(w);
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

}  // namespace
