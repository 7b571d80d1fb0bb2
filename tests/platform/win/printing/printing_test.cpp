// Printing on CUPS queues of a private scheduler: what comes out is what was
// drawn, on the paper, in the orientation and in the copies asked for; an
// aborted document reaches no printer; a queue that refuses jobs, a queue
// that is not there and a scheduler that does not answer fail and say why;
// a stopped queue keeps the job until it is started.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "cupsenv.h"
#include "testenv.h"
#include "windows.h"

namespace {

constexpr const char* kQueue = "PQ_PDF";

cupsenv::Scheduler& Shared() {
  static cupsenv::Scheduler* s = [] {
    auto* x = new cupsenv::Scheduler;
    x->Start(kQueue);
    return x;
  }();
  return *s;
}

class CupsPrinting : public ::testing::Test {
 protected:
  void SetUp() override {
    cupsenv::Scheduler& s = Shared();
    if (!s.running()) GTEST_SKIP() << s.error();
    s.Use();
    before = s.Outputs().size();
  }
  static void TearDownTestSuite() { Shared().Stop(); }
  size_t before = 0;
};

// A device-mode block: orientation, paper and copies.
std::vector<BYTE> DevMode(int orientation, int paper, int copies) {
  std::vector<BYTE> b(68, 0);
  auto put16 = [&](int at, int v) {
    b[size_t(at)] = BYTE(v);
    b[size_t(at) + 1] = BYTE(v >> 8);
  };
  put16(36, 68);
  b[40] = 0x03;  // orientation and paper
  b[41] = 0x01;  // copies
  put16(44, orientation);
  put16(46, paper);
  put16(54, copies);
  return b;
}

// Two pages: the first black on its left half, the second on its right.
int DrawTwoPages(HDC dc, bool end = true) {
  DOCINFO info{sizeof(DOCINFO), "two pages", nullptr};
  if (StartDoc(dc, &info) <= 0) return SP_ERROR;
  const int w = GetDeviceCaps(dc, HORZRES), h = GetDeviceCaps(dc, VERTRES);
  HBRUSH black = (HBRUSH)GetStockObject(BLACK_BRUSH);
  for (int page = 0; page < 2; ++page) {
    StartPage(dc);
    RECT r{page == 0 ? 0 : w / 2, 0, page == 0 ? w / 2 : w, h};
    FillRect(dc, &r, black);
    if (EndPage(dc) <= 0) return SP_ERROR;
  }
  return end ? EndDoc(dc) : 1;
}

struct PaperCase {
  const char* what;
  int orientation, paper, copies;
  double shortSide, longSide;  // points
};

TEST_F(CupsPrinting, PagesComeOutOnThePaperOrientationAndCopiesAsked) {
  const PaperCase cases[] = {
      {"A4 portrait", 1, 9, 1, 595, 842},
      {"Letter landscape, 2 copies", 2, 1, 2, 612, 792},
      {"Legal portrait", 1, 5, 1, 612, 1008},
      {"A5 landscape, 3 copies", 2, 11, 3, 420, 595},
  };
  size_t expected = before;
  for (const PaperCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> mode = DevMode(c.orientation, c.paper, c.copies);
    HDC dc = CreateDC("WINSPOOL", kQueue, nullptr, mode.data());
    ASSERT_NE(dc, nullptr) << PelquinPrintError();
    EXPECT_EQ(DrawTwoPages(dc), 1) << PelquinPrintError();
    DeleteDC(dc);
    auto outputs = Shared().WaitForOutputs(++expected);
    ASSERT_EQ(outputs.size(), expected);
    const std::string pdf = outputs.back();
    cupsenv::PdfInfo info = cupsenv::ReadPdfInfo(pdf);
    EXPECT_EQ(info.pages, 2 * c.copies);
    // The sheet is the paper asked for; a landscape page may come on it
    // turned (as a printer feeding the paper upright prints it).
    double w = info.width, h = info.height;
    if (info.rotation % 180) std::swap(w, h);
    const bool landscape = c.orientation == 2, turned = landscape && h > w;
    EXPECT_NEAR(std::min(w, h), c.shortSide, 2);
    EXPECT_NEAR(std::max(w, h), c.longSide, 2);
    if (!landscape) {
      EXPECT_LT(w, h);
    }
    // What was drawn: the first page black on its left half, the second on
    // its right; on a turned sheet those halves are the top and bottom.
    // Copies are not collated: the second page follows the first's copies.
    cupsenv::Grey first = cupsenv::RenderPage(pdf, 1, 20), second = cupsenv::RenderPage(pdf, 1 + c.copies, 20);
    auto half = [&](const cupsenv::Grey& g, bool firstHalf) {
      return turned ? g.At(0.5, firstHalf ? 0.25 : 0.75) : g.At(firstHalf ? 0.25 : 0.75, 0.5);
    };
    const bool blackFirst = half(first, true) < 64;
    EXPECT_TRUE(turned || blackFirst);
    EXPECT_LT(half(first, blackFirst), 64);
    EXPECT_GT(half(first, !blackFirst), 192);
    EXPECT_GT(half(second, blackFirst), 192);
    EXPECT_LT(half(second, !blackFirst), 64);
  }
}

TEST_F(CupsPrinting, CopiesSetOnThePrinterHandleAndTheDefaultQueue) {
  HDC dc = CreateDC(nullptr, "", nullptr, nullptr);  // the default queue
  ASSERT_NE(dc, nullptr) << PelquinPrintError();
  const BYTE two[2] = {2, 0};
  int16_t now = 0;
  EXPECT_EQ(Escape(dc, SETCOPYCOUNT, 2, reinterpret_cast<LPCSTR>(two), &now), 1);
  EXPECT_EQ(now, 2);
  EXPECT_EQ(DrawTwoPages(dc), 1) << PelquinPrintError();
  DeleteDC(dc);
  auto outputs = Shared().WaitForOutputs(before + 1);
  ASSERT_EQ(outputs.size(), before + 1);
  EXPECT_EQ(cupsenv::ReadPdfInfo(outputs.back()).pages, 4);
}

// Aborted after its first page, a document makes no job and no PDF; the
// document printed after it is the only one that comes out.
TEST_F(CupsPrinting, AnAbortedDocumentReachesNoPrinter) {
  const std::string jobsBefore = Shared().Jobs();
  HDC dc = CreateDC("WINSPOOL", kQueue, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFO info{sizeof(DOCINFO), "aborted", nullptr};
  ASSERT_GT(StartDoc(dc, &info), 0);
  StartPage(dc);
  TextOut(dc, 100, 100, "page 1", 6);
  EndPage(dc);
  EXPECT_EQ(AbortDoc(dc), 1);
  // An abort procedure that says stop does the same.
  SetAbortProc(dc, [](HDC, int) -> BOOL { return FALSE; });
  ASSERT_GT(StartDoc(dc, &info), 0);
  StartPage(dc);
  TextOut(dc, 100, 100, "page 1", 6);
  EXPECT_EQ(EndPage(dc), SP_APPABORT);
  EXPECT_EQ(EndDoc(dc), SP_ERROR);  // nothing left to end
  SetAbortProc(dc, nullptr);
  EXPECT_EQ(Shared().Jobs(), jobsBefore);
  EXPECT_EQ(DrawTwoPages(dc), 1);
  DeleteDC(dc);
  auto outputs = Shared().WaitForOutputs(before + 1);
  EXPECT_EQ(outputs.size(), before + 1);
  EXPECT_EQ(cupsenv::ReadPdfInfo(outputs.back()).pages, 2);
}

TEST_F(CupsPrinting, AQueueThatRefusesJobsFailsAndSaysWhy) {
  ASSERT_TRUE(Shared().AddQueue("PQ_REJECT"));
  ASSERT_TRUE(Shared().Tool({"cupsreject", "PQ_REJECT"}));
  const std::string jobsBefore = Shared().Jobs();
  HDC dc = CreateDC("WINSPOOL", "PQ_REJECT", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(DrawTwoPages(dc), SP_ERROR);
  EXPECT_NE(std::string(PelquinPrintError()).find("PQ_REJECT"), std::string::npos) << PelquinPrintError();
  DeleteDC(dc);
  EXPECT_EQ(Shared().Jobs(), jobsBefore);
}

TEST_F(CupsPrinting, AStoppedQueueKeepsTheJobUntilItIsStarted) {
  ASSERT_TRUE(Shared().AddQueue("PQ_HELD"));
  ASSERT_TRUE(Shared().Tool({"cupsdisable", "PQ_HELD"}));
  HDC dc = CreateDC("WINSPOOL", "PQ_HELD", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(DrawTwoPages(dc), 1) << PelquinPrintError();
  DeleteDC(dc);
  EXPECT_NE(Shared().Jobs().find("PQ_HELD"), std::string::npos);
  EXPECT_EQ(Shared().Outputs().size(), before);
  ASSERT_TRUE(Shared().Tool({"cupsenable", "PQ_HELD"}));
  EXPECT_EQ(Shared().WaitForOutputs(before + 1).size(), before + 1);
}

TEST_F(CupsPrinting, AMissingQueueOrAStoppedSchedulerFailsAtOnceAndSaysSo) {
  EXPECT_EQ(CreateDC("WINSPOOL", "PQ_NONE", nullptr, nullptr), nullptr);
  EXPECT_NE(std::string(PelquinPrintError()).find("PQ_NONE"), std::string::npos) << PelquinPrintError();
  {
    cupsenv::Scheduler gone;
    ASSERT_TRUE(gone.Start("PQ_GONE")) << gone.error();
    gone.Stop();
    gone.Use();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(CreateDC("WINSPOOL", "PQ_GONE", nullptr, nullptr), nullptr);
    EXPECT_EQ(CreateDC(nullptr, "", nullptr, nullptr), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_NE(std::string(PelquinPrintError()).find("scheduler does not answer"), std::string::npos)
        << PelquinPrintError();
  }
  Shared().Use();
}

}  // namespace
