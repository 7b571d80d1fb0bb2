// Static splitters in a frame: nested panes, their layout, moving a bar,
// the first pane as the active view, and scroll bars shared by panes.
#include <gtest/gtest.h>

#include "afx_test_ids.h"
#include "afxext.h"

namespace {

// Divides frames with static splitters and checks pane layout, bar dragging and shared scrolling.
// OnCreateClient builds the splitters and their views while OnFileNew creates the frame, and the
// creation context ties the views to one document. One frame nests a two-column splitter in the
// top row of a two-row one; the other holds a 2 by 2 grid with shared scroll bars. Sizes set on
// rows and columns are ideals that RecalcLayout turns into actual ones. Later checks build on the
// state left by earlier ones, so their order matters.
class CSplitDoc : public CDocument {
  DECLARE_DYNCREATE(CSplitDoc)
};
IMPLEMENT_DYNCREATE(CSplitDoc, CDocument)

class CPaneView : public CView {
  DECLARE_DYNCREATE(CPaneView)
 public:
  // Counted so the test can tell a missing initial update from a repeated one.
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
  // Both splitters are members, so pointers and references to them hold only while the frame
  // object lives.
  CSplitterWnd m_outer;
  CSplitterWnd m_inner;
  // Takes the place of the base version, which would create a single view for the whole client
  // area. FALSE from any step makes creation of the frame fail.
  BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) override {
    CRect r;
    GetClientRect(r);
    if (!m_outer.CreateStatic(this, 2, 1)) return FALSE;
    // The lower pane is made first, yet the test expects the top left one to be active, so the
    // choice cannot rest on creation order.
    if (!m_outer.CreateView(1, 0, RUNTIME_CLASS(CPaneView), CSize(r.Width(), r.Height() / 2), pContext)) return FALSE;
    // The nested splitter must be a child of m_outer and carry the id of cell (0, 0), because
    // m_outer finds its panes by id. That cell therefore gets no CreateView call.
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
  // Gives the layout enough room for the row heights of 100 and 200 and the column width of 220
  // used below.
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
  // A row outside the grid gives null.
  EXPECT_EQ(outer.GetPane(2, 0), nullptr);
  // The first pane, however deep, is the active view; every pane got its
  // initial update and shares the document.
  EXPECT_EQ(frame->GetActiveView(), folders);
  for (CPaneView* v : {folders, items, details}) {
    EXPECT_EQ(v->initialUpdates, 1);
    EXPECT_EQ(v->GetDocument(), folders->GetDocument());
  }
  // Starts outside the grid, so the checks show that IsChildPane filled in both values.
  int row = -1, col = -1;
  EXPECT_TRUE(inner.IsChildPane(items, row, col));
  EXPECT_EQ(row, 0);
  EXPECT_EQ(col, 1);
  // The lower pane belongs to the outer splitter, so the inner one must not claim it.
  EXPECT_FALSE(inner.IsChildPane(details, row, col));
  // Without scroll styles the splitter shares no bars.
  EXPECT_EQ(items->GetScrollBarCtrl(SB_HORZ), nullptr);
  EXPECT_EQ(items->GetScrollBarCtrl(SB_VERT), nullptr);

  // Row 0 keeps its ideal height; row 1 takes the rest after the bar.
  outer.SetRowInfo(0, 100, 0);
  outer.RecalcLayout();
  CRect client;
  outer.GetClientRect(client);
  int cur = 0, minimum = 0;
  outer.GetRowInfo(0, cur, minimum);
  EXPECT_EQ(cur, 100);
  outer.GetRowInfo(1, cur, minimum);
  // With a client height of 380 and a bar of 7, for example, row 1 would get 380 - 100 - 7 = 273.
  EXPECT_EQ(cur, client.Height() - 100 - outer.m_cySplitter);
  CRect r;
  details->GetWindowRect(r);
  // GetWindowRect gives screen coordinates, which must be made relative to the splitter before
  // they are compared with its row heights.
  outer.ScreenToClient(r);
  EXPECT_EQ(r.top, 100 + outer.m_cySplitter);
  // An ideal size beyond the room, and one under its minimum.
  outer.SetRowInfo(0, 10000, 0);
  outer.RecalcLayout();
  outer.GetRowInfo(1, cur, minimum);
  EXPECT_EQ(cur, 0);
  // An ideal of 20 below the minimum of 50 closes the row to 0 instead of raising it to 50.
  outer.SetRowInfo(0, 20, 50);
  outer.RecalcLayout();
  outer.GetRowInfo(0, cur, minimum);
  EXPECT_EQ(cur, 0);

  // Dragging the bar between the columns moves it where it is let go.
  outer.SetRowInfo(0, 200, 0);
  outer.RecalcLayout();
  inner.SetColumnInfo(0, 150, 0);
  inner.RecalcLayout();
  // Column 0 ends at 150, so this point is the middle of the bar.
  CPoint bar(150 + inner.m_cxSplitter / 2, 10);
  inner.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(bar.x, bar.y));
  // The bar was gripped at half its width, and the release point includes the same half. The edge
  // thus moves by 70, from 150 to 220. No mouse move is sent: the release point alone decides.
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

// A pane that steps from its bar's position, as views commonly do.
class CScrollPane : public CView {
  DECLARE_DYNCREATE(CScrollPane)
 public:
  // The position the pane last reached in each direction, compared with the expected tables below.
  int x = 0, y = 0;
  void OnDraw(CDC*) override {}
  void OnInitialUpdate() override {
    // Positions are held within the range, so it must be set before any scrolling. Panes that
    // share a bar set the same range on it.
    SetScrollRange(SB_HORZ, 0, 100, FALSE);
    SetScrollRange(SB_VERT, 0, 100, FALSE);
  }
  int Step(int nBar, UINT code, UINT pos) {
    // Starts from the bar, not from x or y. Two panes on one bar must therefore both be given the
    // old position: one step from 0 has to bring both to 1, not the second to 2.
    int p = GetScrollPos(nBar);
    if (code == SB_LINEDOWN) ++p;  // SB_LINERIGHT as well
    if (code == SB_LINEUP) --p;
    // The thumb code carries the target itself. A code not listed here leaves the position as it
    // was.
    if (code == SB_THUMBPOSITION) p = (int)pos;
    SetScrollPos(nBar, p);
    // Reads back what the bar accepted: a step up from 0 asks for -1 and returns 0.
    return GetScrollPos(nBar);
  }
  afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar*) { x = Step(SB_HORZ, code, pos); }
  afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar*) { y = Step(SB_VERT, code, pos); }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CScrollPane, CView)
BEGIN_MESSAGE_MAP(CScrollPane, CView)
ON_WM_HSCROLL()
ON_WM_VSCROLL()
END_MESSAGE_MAP()

class CScrollFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CScrollFrame)
 public:
  CSplitterWnd m_split;
  BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) override {
    // The two scroll styles ask the splitter for shared bars; the nested splitters above leave
    // them out and have none.
    if (!m_split.CreateStatic(this, 2, 2, WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL)) return FALSE;
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c)
        if (!m_split.CreateView(r, c, RUNTIME_CLASS(CScrollPane), CSize(200, 150), pContext)) return FALSE;
    return TRUE;
  }
};
IMPLEMENT_DYNCREATE(CScrollFrame, CFrameWnd)

TEST(Splitter, PanesSharingAScrollBarScrollTogether) {
  CWinApp app("Splitter Test");
  app.AddDocTemplate(new CSingleDocTemplate(IDR_FRAME, RUNTIME_CLASS(CSplitDoc), RUNTIME_CLASS(CScrollFrame),
                                            RUNTIME_CLASS(CScrollPane)));
  app.OnFileNew();
  auto* frame = (CScrollFrame*)app.m_pMainWnd;
  ASSERT_NE(frame, nullptr);
  frame->MoveWindow(0, 0, 500, 400);
  CSplitterWnd& split = frame->m_split;
  CScrollPane* pane[2][2];
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) ASSERT_NE(pane[r][c] = (CScrollPane*)split.GetPane(r, c), nullptr);

  // A column shares its horizontal bar, a row its vertical bar.
  CScrollBar* hbar[2] = {pane[0][0]->GetScrollBarCtrl(SB_HORZ), pane[0][1]->GetScrollBarCtrl(SB_HORZ)};
  CScrollBar* vbar[2] = {pane[0][0]->GetScrollBarCtrl(SB_VERT), pane[1][0]->GetScrollBarCtrl(SB_VERT)};
  ASSERT_TRUE(hbar[0] && hbar[1] && vbar[0] && vbar[1]);
  EXPECT_NE(hbar[0], hbar[1]);
  EXPECT_NE(vbar[0], vbar[1]);
  EXPECT_EQ(pane[1][0]->GetScrollBarCtrl(SB_HORZ), hbar[0]);
  EXPECT_EQ(pane[1][1]->GetScrollBarCtrl(SB_HORZ), hbar[1]);
  EXPECT_EQ(pane[0][1]->GetScrollBarCtrl(SB_VERT), vbar[0]);
  EXPECT_EQ(pane[1][1]->GetScrollBarCtrl(SB_VERT), vbar[1]);
  // The shared bars are reported by the panes, not by the splitter itself.
  EXPECT_EQ(split.GetScrollBarCtrl(SB_HORZ), nullptr);
  // The bars lie beside the panes, not over them.
  CRect paneRect, barRect;
  // Measured against the bottom row, the one next to the horizontal bars. The vertical bar is
  // compared with the right column for the same reason.
  pane[1][0]->GetWindowRect(paneRect);
  hbar[0]->GetWindowRect(barRect);
  EXPECT_GE(barRect.top, paneRect.bottom);
  EXPECT_EQ(barRect.left, paneRect.left);
  EXPECT_EQ(barRect.Width(), paneRect.Width());
  pane[0][1]->GetWindowRect(paneRect);
  vbar[0]->GetWindowRect(barRect);
  EXPECT_GE(barRect.left, paneRect.right);
  EXPECT_EQ(barRect.Height(), paneRect.Height());

  // The tables x and y hold the positions after the step, not the change, so a new step must carry
  // on from the totals of the one before it.
  struct Step {
    const char* what;
    CWnd* to;  // the splitter, as a bar tells its parent, or a pane's parent
    UINT msg;
    UINT code;
    UINT pos;
    CScrollBar* bar;
    int x[2][2];
    int y[2][2];
  };
  const Step steps[] = {
      {"column 0 one step right", &split, WM_HSCROLL, SB_LINERIGHT, 0, hbar[0], {{1, 0}, {1, 0}}, {{0, 0}, {0, 0}}},
      {"column 0 another step", &split, WM_HSCROLL, SB_LINERIGHT, 0, hbar[0], {{2, 0}, {2, 0}}, {{0, 0}, {0, 0}}},
      {"column 1 to its thumb", &split, WM_HSCROLL, SB_THUMBPOSITION, 7, hbar[1], {{2, 7}, {2, 7}}, {{0, 0}, {0, 0}}},
      {"row 1 one step down", &split, WM_VSCROLL, SB_LINEDOWN, 0, vbar[1], {{2, 7}, {2, 7}}, {{0, 0}, {1, 1}}},
      {"row 0 one step up, held at 0", &split, WM_VSCROLL, SB_LINEUP, 0, vbar[0], {{2, 7}, {2, 7}}, {{0, 0}, {1, 1}}},
      // A pane that scrolled itself tells its parent with the shared bar.
      {"a pane passes its position on", pane[0][1]->GetParent(), WM_HSCROLL, SB_THUMBPOSITION, 9, hbar[1],
       {{2, 9}, {2, 9}}, {{0, 0}, {1, 1}}},
      {"no bar: nothing moves", &split, WM_HSCROLL, SB_LINERIGHT, 0, nullptr, {{2, 9}, {2, 9}}, {{0, 0}, {1, 1}}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // The code travels in wParam. The position goes into the low word of lParam and the bar's
    // handle into the high word, which is 0 when there is no bar.
    s.to->SendMessage(s.msg, s.code, MAKELPARAM(s.pos, s.bar ? HandleValue(s.bar->m_hWnd) : 0));
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(pane[r][c]->x, s.x[r][c]) << "pane " << r << "," << c;
        EXPECT_EQ(pane[r][c]->y, s.y[r][c]) << "pane " << r << "," << c;
      }
  }
  // The bars must end where their panes did: column 0 at 2, column 1 at 9 and row 1 at 1.
  EXPECT_EQ(hbar[0]->GetScrollPos(), 2);
  EXPECT_EQ(hbar[1]->GetScrollPos(), 9);
  EXPECT_EQ(vbar[1]->GetScrollPos(), 1);

  // There is no fixture here, so the test does its own cleaning up while app still exists.
  frame->DestroyWindow();
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
  app.OnIdle(1);
}

}  // namespace
