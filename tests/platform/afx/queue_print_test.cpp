// Printing a view on the queues of a private print scheduler, through the
// Print and Print Setup dialogs as a user answers them: the dialog starts on
// the system's default printer or the one of the last Print Setup, and the
// queue, copies, paper and orientation chosen reach the job.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "afx_test_ids.h"
#include "afxdlgs.h"
#include "afxwin.h"
#include "cupsenv.h"
#include "modalstep.h"
#include "testenv.h"

namespace {

class CQueueDoc : public CDocument {
  DECLARE_DYNCREATE(CQueueDoc)
};
IMPLEMENT_DYNCREATE(CQueueDoc, CDocument)

BOOL g_direct = FALSE;

// One page, black on its left half.
class CQueueView : public CView {
  DECLARE_DYNCREATE(CQueueView)
 public:
  void OnDraw(CDC*) override {}
  BOOL OnPreparePrinting(CPrintInfo* pInfo) override {
    pInfo->SetMaxPage(1);
    pInfo->m_bDirect = g_direct;
    return DoPreparePrinting(pInfo);
  }
  void OnPrint(CDC* pDC, CPrintInfo* pInfo) override {
    CRect r = pInfo->m_rectDraw;
    r.right = r.left + r.Width() / 2;
    pDC->FillRect(&r, CBrush::FromHandle((HBRUSH)GetStockObject(BLACK_BRUSH)));
  }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CQueueView, CView)
BEGIN_MESSAGE_MAP(CQueueView, CView)
ON_COMMAND(ID_FILE_PRINT, CView::OnFilePrint)
END_MESSAGE_MAP()

// The default queue sorts last, so a dialog that took the first would show.
constexpr const char* kDefault = "PQ_ZDEFAULT";
constexpr const char* kOther = "PQ_AOTHER";

cupsenv::Scheduler& Shared() {
  static cupsenv::Scheduler* s = [] {
    auto* x = new cupsenv::Scheduler;
    if (x->Start(kDefault)) x->AddQueue(kOther);
    return x;
  }();
  return *s;
}

struct Answer {
  const char* queue;  // nullptr: leave the printer the dialog shows
  int copies;         // 0: leave
  const char* paper;  // nullptr: leave
  const char* orientation;
};

class QueuePrinting : public ::testing::Test {
 protected:
  static void TearDownTestSuite() { Shared().Stop(); }
  void SetUp() override {
    if (!Shared().running()) GTEST_SKIP() << Shared().error();
    if (!testenv::HaveTool("pdfinfo")) GTEST_SKIP() << "no poppler tools";
    Shared().Use();
    app.AddDocTemplate(new CSingleDocTemplate(IDR_FRAME, RUNTIME_CLASS(CQueueDoc), RUNTIME_CLASS(CFrameWnd),
                                              RUNTIME_CLASS(CQueueView)));
    app.OnFileNew();
    frame = (CFrameWnd*)app.m_pMainWnd;
    ASSERT_NE(frame, nullptr);
    g_direct = FALSE;
  }
  void TearDown() override {
    if (frame) frame->DestroyWindow();
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    app.OnIdle(1);
  }
  // Runs `command` and answers the print dialog it opens; what the dialog
  // showed for the printer and paper comes back.
  std::string Answered(const Answer& a, const std::function<void()>& command, std::string* paperShown = nullptr) {
    std::string shown;
    testenv::ModalStep step([&] {
      HWND dlg = GetActiveWindow();
      shown = testenv::DlgText(dlg, cmb1);
      if (paperShown) *paperShown = testenv::DlgText(dlg, cmb2);
      if (a.queue) SendDlgItemMessage(dlg, cmb1, CB_SELECTSTRING, WPARAM(-1), (LPARAM)a.queue);
      if (a.copies) SetDlgItemInt(dlg, edt1, UINT(a.copies), FALSE);
      if (a.paper) SendDlgItemMessage(dlg, cmb2, CB_SELECTSTRING, WPARAM(-1), (LPARAM)a.paper);
      if (a.orientation) SendDlgItemMessage(dlg, cmb3, CB_SELECTSTRING, WPARAM(-1), (LPARAM)a.orientation);
      SendMessage(dlg, WM_COMMAND, IDOK, 0);
    });
    command();
    EXPECT_TRUE(step.ran());
    return shown;
  }
  CWinApp app{"Queue Print Test"};
  CFrameWnd* frame = nullptr;
};

TEST_F(QueuePrinting, TheChoicesOfThePrintDialogReachTheJob) {
  struct Case {
    Answer answer;
    const char* queue;
    int pages;
    double width, height;  // of the sheet, points
  } cases[] = {
      {{nullptr, 0, nullptr, nullptr}, kDefault, 1, 0, 0},
      {{kOther, 2, "A5", "Portrait"}, kOther, 2, 420, 595},
      {{kDefault, 1, "Legal", "Portrait"}, kDefault, 1, 612, 1008},
      {{kDefault, 3, "Letter", "Landscape"}, kDefault, 3, 612, 792},
  };
  size_t outputs = Shared().Outputs().size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queue + std::string(" ") + (c.answer.paper ? c.answer.paper : "default paper"));
    const std::string shown = Answered(c.answer, [&] { frame->SendMessage(WM_COMMAND, ID_FILE_PRINT, 0); });
    EXPECT_EQ(shown, kDefault) << "the dialog starts on the system's default printer";
    auto pdfs = Shared().WaitForOutputs(++outputs);
    ASSERT_EQ(pdfs.size(), outputs);
    EXPECT_EQ(cupsenv::Scheduler::QueueOf(pdfs.back()), c.queue);
    const cupsenv::PdfInfo info = cupsenv::ReadPdfInfo(pdfs.back());
    EXPECT_EQ(info.pages, c.pages);
    if (c.width > 0) {
      EXPECT_NEAR(std::min(info.width, info.height), c.width, 2);
      EXPECT_NEAR(std::max(info.width, info.height), c.height, 2);
    }
    // The drawn half is on the page (turned or not, it is half of it).
    const cupsenv::Grey page = cupsenv::RenderPage(pdfs.back(), 1, 20);
    size_t dark = 0;
    for (unsigned char v : page.pixels) dark += v < 64;
    EXPECT_NEAR(double(dark) / double(page.pixels.size()), 0.5, 0.1);
  }
}

TEST_F(QueuePrinting, PrintSetupsChoiceIsWhereTheDialogStartsAndWhatDirectPrintingUses) {
  Answered({kOther, 0, "A5", nullptr}, [&] { app.OnFilePrintSetup(); });
  ASSERT_EQ(app.GetPrinterDeviceName(), CString(kOther));
  const size_t outputs = Shared().Outputs().size() + 1;  // the job of the dialog's OK below
  std::string paper;
  const std::string shown =
      Answered({nullptr, 0, nullptr, nullptr}, [&] { frame->SendMessage(WM_COMMAND, ID_FILE_PRINT, 0); }, &paper);
  EXPECT_EQ(shown, kOther);
  EXPECT_EQ(paper, "A5");
  auto pdfs = Shared().WaitForOutputs(outputs);
  ASSERT_EQ(pdfs.size(), outputs);
  EXPECT_EQ(cupsenv::Scheduler::QueueOf(pdfs.back()), kOther);
  // Direct printing: no dialog, Print Setup's printer and paper.
  g_direct = TRUE;
  frame->SendMessage(WM_COMMAND, ID_FILE_PRINT, 0);
  pdfs = Shared().WaitForOutputs(outputs + 1);
  ASSERT_EQ(pdfs.size(), outputs + 1);
  EXPECT_EQ(cupsenv::Scheduler::QueueOf(pdfs.back()), kOther);
  const cupsenv::PdfInfo info = cupsenv::ReadPdfInfo(pdfs.back());
  EXPECT_NEAR(std::min(info.width, info.height), 420, 2);
  EXPECT_NEAR(std::max(info.width, info.height), 595, 2);
}

}  // namespace
