// Printing the terminal's text to a PDF printer: pages by the lines a page
// holds, code page 437 glyphs, the printer chosen in Print Setup, and the
// print program on a capture file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kxtset1.h"
#include "termdisplay.h"
#include "termemu.h"
#include "termprint.h"
#include "testenv.h"

namespace {

std::string PdfText(const std::string& pdf) {
  std::string out;
  testenv::Run({"pdftotext", "-layout", pdf, "-"}, &out);
  return out;
}

int PdfPages(const std::string& pdf) {
  std::string out;
  testenv::Run({"pdfinfo", pdf}, &out);
  const size_t at = out.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 6);
}

class TermPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testenv::HaveTool("pdftotext") || !testenv::HaveTool("pdfinfo")) GTEST_SKIP() << "poppler-utils missing";
    dir = testenv::MakeTempDir("print");
  }
  std::string dir;
};

TEST_F(TermPrintTest, PagesFollowTheLinesAPageHolds) {
  const std::string probe = dir + "/probe.pdf";
  HDC dc = CreateDC("WINSPOOL", ("PDF:" + probe).c_str(), nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  const TermPrintResult one = PrintTextLines(dc, nullptr, {"only"}, 80);
  DeleteDC(dc);
  ASSERT_GT(one.linesPerPage, 3);
  EXPECT_EQ(one.pages, 1);
  const int perPage = one.linesPerPage - 3;
  struct Case {
    int rows, pages;
  } cases[] = {{2 * perPage, 2}, {2 * perPage + 1, 3}};
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    for (int i = 0; i < c.rows; ++i) lines.push_back("row " + std::to_string(i));
    const std::string pdf = dir + "/rows" + std::to_string(c.rows) + ".pdf";
    HDC d = CreateDC("WINSPOOL", ("PDF:" + pdf).c_str(), nullptr, nullptr);
    const TermPrintResult r = PrintTextLines(d, nullptr, lines, 80);
    DeleteDC(d);
    EXPECT_EQ(r.pages, c.pages) << c.rows;
    EXPECT_EQ(PdfPages(pdf), c.pages) << c.rows;
  }
}

TEST_F(TermPrintTest, TheScreenPrintsWithItsGlyphsOnThePrinterOfPrintSetup) {
  CQTERMSETTINGS settings;
  auto emu = MakeEmulator(2);
  ASSERT_EQ(emu->Create(nullptr, nullptr, &settings, nullptr, 25, 80, 25, 80, 0), 1);
  emu->ReceiveBytes("Hello screen\r\n\x1b(0lqqk\x1b(B\r\n", 25);
  const std::string chosen = dir + "/chosen.pdf";
  PelquinSetPrintDlgAnswer(("PDF:" + chosen).c_str());
  ASSERT_EQ(emu->PrintSetup(), 1);
  emu->PrintText(1);
  const std::string text = PdfText(chosen);
  EXPECT_NE(text.find("Hello screen"), std::string::npos) << text;
  EXPECT_NE(text.find("┌──┐"), std::string::npos) << text;
}

TEST_F(TermPrintTest, ThePrintProgramPrintsAFileLineByLine) {
  const std::string file = testenv::WriteFile(dir + "/printcap.txt", "first line\r\nsecond line\r\nthird\r\n");
  const std::string pdf = dir + "/kxprnt.pdf";
  WriteProfileString("windows", "device", ("PDF:" + pdf + ",WINSPOOL,").c_str());
  EXPECT_EQ(testenv::Run({testenv::BinDir() + "/kxprnt", file}), 0);
  WriteProfileString("windows", "device", nullptr);
  const std::string text = PdfText(pdf);
  size_t at = 0;
  for (const char* line : {"first line", "second line", "third"}) {
    at = text.find(line, at);
    EXPECT_NE(at, std::string::npos) << line << " in " << text;
  }
  EXPECT_NE(testenv::Run({testenv::BinDir() + "/kxprnt", dir + "/missing.txt"}), 0);
}

}  // namespace
