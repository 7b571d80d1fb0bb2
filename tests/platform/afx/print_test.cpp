// Printing a view: pages through the print dialog's printer into a PDF,
// the page range, a cancelled dialog and printing on the chosen printer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "afx_test_ids.h"
#include "afxdlgs.h"
#include "afxwin.h"
#include "testenv.h"

namespace {

// Prints a view with the print command and checks the pages that arrive in a PDF file. The command
// goes to the frame and on to its active view, where OnPreparePrinting takes the page limit and
// the direct flag from g_run. The framework then calls the begin, page and end handlers, which
// write what happened back into g_run. A test must fill g_run and set the print dialog's answer
// before sending the command, and can read the results as soon as SendMessage returns.
class CPrintDoc : public CDocument {
  DECLARE_DYNCREATE(CPrintDoc)
};
IMPLEMENT_DYNCREATE(CPrintDoc, CDocument)

// What the view was asked to do in the last run.
struct PrintRun {
  UINT maxPage = 0;  // 0: length unknown
  BOOL direct = FALSE;
  int begins = 0, ends = 0;
  std::vector<UINT> pages;
  std::vector<CRect> rects;
  bool printingDC = false;
};
// The document template creates the view, so tests pass settings to it and get results back
// through this global.
PrintRun g_run;

class CPrintView : public CView {
  DECLARE_DYNCREATE(CPrintView)
 public:
  // OnPrint does not call this, so the printed pages carry the numbered text instead.
  void OnDraw(CDC* pDC) override { pDC->TextOut(100, 100, "page", 4); }
  BOOL OnPreparePrinting(CPrintInfo* pInfo) override {
    // Both settings must be made before DoPreparePrinting, which acts on them. With 0 no maximum
    // is set, and the run is expected to print page 1 and stop.
    if (g_run.maxPage) pInfo->SetMaxPage(g_run.maxPage);
    pInfo->m_bDirect = g_run.direct;
    return DoPreparePrinting(pInfo);
  }
  void OnBeginPrinting(CDC*, CPrintInfo*) override { ++g_run.begins; }
  void OnEndPrinting(CDC*, CPrintInfo*) override { ++g_run.ends; }
  void OnPrint(CDC* pDC, CPrintInfo* pInfo) override {
    g_run.pages.push_back(pInfo->m_nCurPage);
    g_run.rects.push_back(pInfo->m_rectDraw);
    // Overwritten on each page, so it tells about the last one printed.
    g_run.printingDC = pDC->IsPrinting();
    CString text;
    text.Format("Page %u", pInfo->m_nCurPage);
    pDC->TextOut(pInfo->m_rectDraw.left + 200, pInfo->m_rectDraw.top + 200, text);
  }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CPrintView, CView)
BEGIN_MESSAGE_MAP(CPrintView, CView)
ON_COMMAND(ID_FILE_PRINT, CView::OnFilePrint)
END_MESSAGE_MAP()

// The page count pdfinfo reads from the file, -1 when it reads none.
int PdfPages(const std::string& path) {
  // With an error code, exists reports a failure without throwing.
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return -1;
  std::string out;
  if (testenv::Run({"pdfinfo", path}, &out) != 0) return -1;
  size_t at = out.find("Pages:");
  // Skips the 6 characters of "Pages:"; atoi passes over the blanks that follow, so "Pages:   2"
  // gives 2.
  return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 6);
}

class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.AddDocTemplate(new CSingleDocTemplate(IDR_FRAME, RUNTIME_CLASS(CPrintDoc), RUNTIME_CLASS(CFrameWnd),
                                              RUNTIME_CLASS(CPrintView)));
    app.OnFileNew();
    frame = (CFrameWnd*)app.m_pMainWnd;
    // A failed assertion leaves SetUp with frame still null, which TearDown allows for.
    ASSERT_NE(frame, nullptr);
    dir = testenv::MakeTempDir("print");
    // The record outlives a test, so it is cleared before the test fills in its own settings.
    g_run = PrintRun{};
  }
  void TearDown() override {
    if (frame) frame->DestroyWindow();
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    app.OnIdle(1);
  }
  CWinApp app{"Print Test"};
  CFrameWnd* frame = nullptr;
  std::string dir;
};

TEST_F(PrintTest, PagesOfTheRunGoToThePrinter) {
  if (!testenv::HaveTool("pdfinfo")) GTEST_SKIP() << "pdfinfo is not installed";
  struct Case {
    const char* what;
    UINT maxPage;
    bool answer;  // the print dialog is answered with a PDF device, else cancelled
    int pdfPages;  // -1: no file
    std::vector<UINT> pages;
  };
  const Case cases[] = {
      {"two pages", 2, true, 2, {1, 2}},
      {"length unknown: the first page only", 0, true, 1, {1}},
      {"dialog cancelled: nothing printed", 2, false, -1, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The handlers append and count up, so a record left from the last case would spoil this one.
    g_run = PrintRun{};
    g_run.maxPage = c.maxPage;
    // A new file name for each case keeps an earlier PDF from being counted for the cancelled run.
    std::string pdf = dir + "/run" + std::to_string(++n) + ".pdf";
    PelquinSetPrintDlgAnswer(c.answer ? ("PDF:" + pdf).c_str() : "");
    frame->SendMessage(WM_COMMAND, ID_FILE_PRINT, 0);
    EXPECT_EQ(g_run.pages, c.pages);
    EXPECT_EQ(PdfPages(pdf), c.pdfPages);
    // A cancelled dialog makes OnPreparePrinting fail, so neither the begin nor the end handler
    // runs.
    EXPECT_EQ(g_run.begins, c.answer ? 1 : 0);
    EXPECT_EQ(g_run.ends, c.answer ? 1 : 0);
    if (c.answer) {
      EXPECT_TRUE(g_run.printingDC);
      ASSERT_FALSE(g_run.rects.empty());
      EXPECT_EQ(g_run.rects[0].TopLeft(), CPoint(0, 0));
      // The size depends on the paper, so it need only be positive.
      EXPECT_GT(g_run.rects[0].Width(), 0);
      EXPECT_GT(g_run.rects[0].Height(), 0);
    }
  }
}

TEST_F(PrintTest, DirectPrintingUsesThePrinterOfPrintSetup) {
  if (!testenv::HaveTool("pdfinfo")) GTEST_SKIP() << "pdfinfo is not installed";
  std::string pdf = dir + "/chosen.pdf";
  PelquinSetPrintDlgAnswer(("PDF:" + pdf).c_str());
  // Uses up the first answer and makes its device the application's printer, which direct printing
  // then takes.
  app.OnFilePrintSetup();
  ASSERT_EQ(app.GetPrinterDeviceName(), CString(("PDF:" + pdf).c_str()));
  g_run.maxPage = 3;
  g_run.direct = TRUE;
  // No dialog runs: one would take this answer and print elsewhere.
  std::string elsewhere = dir + "/elsewhere.pdf";
  PelquinSetPrintDlgAnswer(("PDF:" + elsewhere).c_str());
  frame->SendMessage(WM_COMMAND, ID_FILE_PRINT, 0);
  EXPECT_EQ(g_run.pages, (std::vector<UINT>{1, 2, 3}));
  EXPECT_EQ(PdfPages(pdf), 3);
  EXPECT_EQ(PdfPages(elsewhere), -1);
  // A dialog opened by the direct run would have used up the second answer. Reading it back here
  // shows that none did.
  CPrintDialog drain(FALSE);
  EXPECT_TRUE(drain.GetDefaults()) << "the answer was still waiting";
  EXPECT_EQ(drain.GetDeviceName(), CString(("PDF:" + elsewhere).c_str()));
}

}  // namespace
