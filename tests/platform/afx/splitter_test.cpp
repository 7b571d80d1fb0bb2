// Static splitters in a frame: nested panes, their layout, moving a bar,
// and the first pane as the active view.
#include <gtest/gtest.h>

#include "afx_test_ids.h"
#include "afxext.h"

namespace {

class CSplitDoc : public CDocument {
  DECLARE_DYNCREATE(CSplitDoc)
};
IMPLEMENT_DYNCREATE(CSplitDoc, CDocument)

class CPaneView : public CView {
  DECLARE_DYNCREATE(CPaneView)
 public:
  int initialUpdates = 0;
  void OnDraw(CDC*) override {}
  void OnInitialUpdate() override {
    ++initialUpdates;
    CView::OnInitialUpdate();
  }
};
IMPLEMENT_DYNCREATE(CPaneView, CView)

class CSplitFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CSplitFrame)
 public:
  CSplitterWnd m_outer;
  CSplitterWnd m_inner;
  BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) override {
    CRect r;
    GetClientRect(r);
    if (!m_outer.CreateStatic(this, 2, 1)) return FALSE;
    if (!m_outer.CreateView(1, 0, RUNTIME_CLASS(CPaneView), CSize(r.Width(), r.Height() / 2), pContext)) return FALSE;
    if (!m_inner.CreateStatic(&m_outer, 1, 2, WS_CHILD | WS_VISIBLE | WS_BORDER, m_outer.IdFromRowCol(0, 0)))
      return FALSE;
    if (!m_inner.CreateView(0, 0, RUNTIME_CLASS(CPaneView), CSize(r.Width() / 2, r.Height()), pContext)) return FALSE;
    if (!m_inner.CreateView(0, 1, RUNTIME_CLASS(CPaneView), CSize(r.Width() / 2, r.Height()), pContext)) return FALSE;
    return TRUE;
  }
};
IMPLEMENT_DYNCREATE(CSplitFrame, CFrameWnd)

TEST(Splitter, NestedStaticSplittersLayOutTheirPanes) {
  CWinApp app("Splitter Test");
  app.AddDocTemplate(
      new CSingleDocTemplate(IDR_FRAME, RUNTIME_CLASS(CSplitDoc), RUNTIME_CLASS(CSplitFrame), RUNTIME_CLASS(CPaneView)));
  app.OnFileNew();
  auto* frame = (CSplitFrame*)app.m_pMainWnd;
  ASSERT_NE(frame, nullptr);
  frame->MoveWindow(0, 0, 500, 400);
  CSplitterWnd& outer = frame->m_outer;
  CSplitterWnd& inner = frame->m_inner;
  EXPECT_EQ(outer.GetRowCount(), 2);
  EXPECT_EQ(inner.GetColumnCount(), 2);
  EXPECT_EQ(outer.GetPane(0, 0), &inner);
  auto* folders = (CPaneView*)inner.GetPane(0, 0);
  auto* items = (CPaneView*)inner.GetPane(0, 1);
  auto* details = (CPaneView*)outer.GetPane(1, 0);
  ASSERT_TRUE(folders && items && details);
  EXPECT_EQ(outer.GetPane(2, 0), nullptr);
  // The first pane, however deep, is the active view; every pane got its
  // initial update and shares the document.
  EXPECT_EQ(frame->GetActiveView(), folders);
  for (CPaneView* v : {folders, items, details}) {
    EXPECT_EQ(v->initialUpdates, 1);
    EXPECT_EQ(v->GetDocument(), folders->GetDocument());
  }
  int row = -1, col = -1;
  EXPECT_TRUE(inner.IsChildPane(items, row, col));
  EXPECT_EQ(row, 0);
  EXPECT_EQ(col, 1);
  EXPECT_FALSE(inner.IsChildPane(details, row, col));

  // Row 0 keeps its ideal height; row 1 takes the rest after the bar.
  outer.SetRowInfo(0, 100, 0);
  outer.RecalcLayout();
  CRect client;
  outer.GetClientRect(client);
  int cur = 0, minimum = 0;
  outer.GetRowInfo(0, cur, minimum);
  EXPECT_EQ(cur, 100);
  outer.GetRowInfo(1, cur, minimum);
  EXPECT_EQ(cur, client.Height() - 100 - outer.m_cySplitter);
  CRect r;
  details->GetWindowRect(r);
  outer.ScreenToClient(r);
  EXPECT_EQ(r.top, 100 + outer.m_cySplitter);
  // An ideal size beyond the room, and one under its minimum.
  outer.SetRowInfo(0, 10000, 0);
  outer.RecalcLayout();
  outer.GetRowInfo(1, cur, minimum);
  EXPECT_EQ(cur, 0);
  outer.SetRowInfo(0, 20, 50);
  outer.RecalcLayout();
  outer.GetRowInfo(0, cur, minimum);
  EXPECT_EQ(cur, 0);

  // Dragging the bar between the columns moves it where it is let go.
  outer.SetRowInfo(0, 200, 0);
  outer.RecalcLayout();
  inner.SetColumnInfo(0, 150, 0);
  inner.RecalcLayout();
  CPoint bar(150 + inner.m_cxSplitter / 2, 10);
  inner.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(bar.x, bar.y));
  inner.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(220 + inner.m_cxSplitter / 2, 10));
  inner.GetColumnInfo(0, cur, minimum);
  EXPECT_EQ(cur, 220);
  // A click inside a pane's area of the splitter is no drag.
  inner.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  inner.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(100, 5));
  inner.GetColumnInfo(0, cur, minimum);
  EXPECT_EQ(cur, 220);

  frame->DestroyWindow();
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
  app.OnIdle(1);
}

}  // namespace
