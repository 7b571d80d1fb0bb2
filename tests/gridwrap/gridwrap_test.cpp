// The wrappers on real grids: each member the programs use seen in its
// effect, the data source's requests and buffers, and the grid view in a
// splitter.
#include "gridwrap.h"

#include "testenv.h"
#include "winpump.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace widgets {
QTableView* GridView(HWND grid);
}

namespace {

constexpr int kRowSize = 47;

// Records the grid's notifications to its parent.
std::vector<WORD>& Codes() {
  static std::vector<WORD> c;
  return c;
}

LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_COMMAND && LOWORD(w) == 101) Codes().push_back(HIWORD(l));
  return DefWindowProc(h, m, w, l);
}

HWND MakeParent() {
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc{};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = "GridTestParent";
    RegisterClass(&wc);
    registered = true;
  }
  return CreateWindow("GridTestParent", "grid parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 400, nullptr,
                      nullptr, nullptr, nullptr);
}

// Rows numbered by their index, named "row N".
class NumberedRows : public CHGridBuffer {
 public:
  WORD GetRow(DWORD row, LPARAM values) override {
    ++pulls;
    auto* v = reinterpret_cast<uint8_t*>(values);
    le::Put32(v, 0, row);
    std::snprintf(reinterpret_cast<char*>(v + 4), 20, "row %lu", (unsigned long)row);
    return 1;
  }
  WORD CommitRow(DWORD row, LPARAM values) override {
    committed[row] = std::string(reinterpret_cast<const char*>(values) + 4);
    return commitAnswer;
  }
  WORD IsCellEditable(WORD a, WORD b, LPARAM) override {
    editable.push_back({a, b});
    return 1;
  }
  int pulls = 0;
  WORD commitAnswer = 1;
  std::map<DWORD, std::string> committed;
  std::vector<std::pair<WORD, WORD>> editable;
};

class Grids : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WIDGETSINIT());
    Codes().clear();
    parent = MakeParent();
    ASSERT_TRUE(grid.Create("TestGrid", WS_CHILD | WS_VISIBLE, CRect(0, 0, 500, 300), CWnd::FromHandle(parent), 101));
  }
  void TearDown() override {
    rows.Detach();
    if (grid.GetSafeHwnd()) grid.DestroyWindow();
    DestroyWindow(parent);
    testenv::PumpMessages();
  }
  QTableView* View() { return widgets::GridView(grid.m_hWnd); }
  void Fill(long count) {
    rows.Attach(&grid);
    grid.ResetRows(TRUE);
    grid.SetRowCount(count);
    grid.Refresh(TRUE);
  }
  HWND parent = nullptr;
  CHGrid grid;
  NumberedRows rows;
};

TEST_F(Grids, ColumnsComeFromTheDefinition) {
  char name[HG_NAMESIZE];
  const struct {
    int field;
    const char* name;
    int type, subtype, attr, editType;
  } cases[] = {{0, "Id", 'n', 'l', 5, 0},   {1, "Name", 's', 's', 1, 'e'}, {2, "When", 'd', 'a', 1, 'd'},
               {3, "At", 't', 'i', 1, 'k'}, {4, "Kind", 's', 's', 9, 'c'}, {5, "Note", 's', 'l', 5, 0}};
  for (const auto& c : cases) {
    grid.GetColumnName(c.field, name);
    EXPECT_STREQ(name, c.name);
    EXPECT_EQ(grid.FindColumn(c.name), c.field);
    EXPECT_EQ(grid.GetColumnType(c.field), c.type) << c.name;
    EXPECT_EQ(grid.GetColumnSubType(c.field), c.subtype) << c.name;
    EXPECT_EQ(grid.GetColumnAttr(c.field), c.attr) << c.name;
    EXPECT_EQ(grid.GetColumnEditType(c.field), c.editType) << c.name;
  }
  EXPECT_EQ(grid.FindColumn("Nothing"), -1);
  EXPECT_EQ(grid.GetColumnEditor(1), nullptr);
  CWnd* combo = grid.GetColumnEditor(4);
  ASSERT_NE(combo, nullptr);
  CHComb editor;
  editor.BorrowHwnd(combo->m_hWnd);
  editor.SetDropSize(38);
  editor.ResetContent();
  editor.AddItemEx("Tone", 0);
  editor.AddItemEx("Pulse", 1);
  EXPECT_EQ(editor.GetDropSize(), 38);
  EXPECT_EQ(HCGETCOUNT(combo->m_hWnd), 2);
  editor.Detach();
  EXPECT_TRUE(::IsWindow(combo->m_hWnd));
  EXPECT_EQ(grid.GetRowHeight(), 18) << "the definition's row height";
}

TEST_F(Grids, MembersChangeWhatTheGridShows) {
  Fill(10);
  grid.SetRowHeight(25, TRUE);
  grid.SetRowButtonWidth(30, TRUE);
  grid.SetRowButtonHeight(28, TRUE);
  EXPECT_EQ(grid.GetRowHeight(), 25);
  EXPECT_EQ(grid.GetRowButtonWidth(), 30);
  EXPECT_EQ(grid.GetRowButtonHeight(), 28);
  EXPECT_EQ(View()->verticalHeader()->defaultSectionSize(), 25);
  EXPECT_EQ(View()->horizontalHeader()->height(), 28);
  grid.SetColumnWidth(1, 140);
  EXPECT_EQ(grid.GetColumnWidth(1), 140);
  grid.SetColumnHidden(2, 1, 1);
  EXPECT_TRUE(View()->isColumnHidden(2));
  grid.SetColumnHidden(2, 1, 0);
  EXPECT_FALSE(View()->isColumnHidden(2));
  grid.SetColumnSortMark(1, TRUE);
  EXPECT_EQ(View()->horizontalHeader()->sortIndicatorSection(), 1);
  EXPECT_EQ(grid.GetRowCount(), 10);
  EXPECT_EQ(View()->model()->data(View()->model()->index(3, 1)).toString(), "row 3");
}

TEST_F(Grids, ColumnMapTurnsBothWays) {
  grid.SetColumnMap("1 0 2 3 4 5 20 ");
  EXPECT_EQ(grid.MapColumn(0), 1);
  EXPECT_EQ(grid.MapColumn(1), 0);
  EXPECT_EQ(grid.MapColumn(grid.MapColumn(0)), 0);
  char map[HG_COLUMNMAPSIZE];
  grid.GetColumnMap(map);
  EXPECT_STREQ(map, "1 0 2 3 4 5 20 ");
  // A text that is not a whole order of the fields changes nothing.
  grid.SetColumnMap("0 0 0");
  grid.GetColumnMap(map);
  EXPECT_STREQ(map, "1 0 2 3 4 5 20 ");
}

TEST_F(Grids, SelectionNoneHeaderAndRowsPastAWord) {
  Fill(70000);
  HGSELECTION exact{};
  EXPECT_EQ(HIWORD(grid.GetSelStart(&exact)), HG_NOROW16);
  EXPECT_EQ(exact.row, HG_NOROW);
  grid.SetSelStart(2, 5);
  EXPECT_EQ(grid.GetSelStart(), MAKELONG(2, 5));
  grid.SetSelEnd(0, 2, 8);
  EXPECT_EQ(HIWORD(grid.GetSelEnd()), 8);
  // A header click: the header row, not a data row.
  Codes().clear();
  emit View()->horizontalHeader()->sectionClicked(3);
  EXPECT_EQ(Codes(), std::vector<WORD>{HGN_SORTREQUEST});
  EXPECT_EQ(grid.GetSelStart(&exact), MAKELONG(3, HG_NOROW16));
  EXPECT_EQ(exact.row, HG_NOROW);
  // Row 66000: the word says "none", the exact row is there.
  View()->selectionModel()->setCurrentIndex(View()->model()->index(66000, 1),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  EXPECT_EQ(HIWORD(grid.GetSelStart(&exact)), HG_NOROW16);
  EXPECT_EQ(exact.row, 66000);
  uint8_t values[kRowSize];
  ASSERT_TRUE(grid.GetCurrentRowData(values));
  EXPECT_EQ(le::Get32(values, 0), 66000u);
  EXPECT_EQ(grid.RowOffset(0x10000), 0x10000L);
}

TEST_F(Grids, OnlyShownRowsArePulled) {
  Fill(100000);
  View()->viewport()->repaint();
  testenv::PumpMessages();
  EXPECT_GT(rows.pulls, 0);
  EXPECT_LT(rows.pulls, 200);
  int before = rows.pulls;
  grid.Refresh(FALSE);
  View()->viewport()->repaint();
  EXPECT_EQ(rows.pulls, before) << "a repaint reads no row again";
  grid.Refresh(TRUE);
  View()->viewport()->repaint();
  EXPECT_GT(rows.pulls, before);
}

TEST_F(Grids, RowDataAndCommits) {
  Fill(5);
  uint8_t values[kRowSize] = {};
  ASSERT_TRUE(grid.GetRowData(2, values));
  std::strcpy(reinterpret_cast<char*>(values + 4), "shown");
  grid.SetRowData(2, values);
  EXPECT_EQ(View()->model()->data(View()->model()->index(2, 1)).toString(), "shown");
  EXPECT_FALSE(grid.GetRowData(9, values));
  Codes().clear();
  ASSERT_TRUE(View()->model()->setData(View()->model()->index(1, 1), "edited", Qt::EditRole));
  EXPECT_EQ(rows.committed[1], "edited");
  EXPECT_EQ(Codes(), std::vector<WORD>{HGN_ROWEDITED});
  EXPECT_EQ(HIWORD(grid.GetEditStatus()), 0);
  rows.commitAnswer = 0;
  View()->model()->setData(View()->model()->index(1, 1), "refused", Qt::EditRole);
  EXPECT_EQ(HIWORD(grid.GetEditStatus()), 2) << "a refused row must be re-read";
  EXPECT_EQ(View()->model()->data(View()->model()->index(1, 1)).toString(), "row 1");
}

// ---- The data source -----------------------------------------------------------------------
TEST_F(Grids, RequestsReachTheFirstBufferUntilItIsDetached) {
  NumberedRows second;
  Fill(3);
  ASSERT_EQ(second.Attach(&grid), 1);
  HWND h = grid.m_hWnd;
  uint8_t values[kRowSize];
  EXPECT_EQ(CHGridBuffer::GridDataCallback(h, HGREQ_GETROW, 0, (LPARAM)values), 1);
  EXPECT_EQ(rows.pulls, 1);
  EXPECT_EQ(second.pulls, 0);
  EXPECT_EQ(CHGridBuffer::GridDataCallback(h, 7, 0, (LPARAM)values), 0);
  EXPECT_EQ(CHGridBuffer::GridDataCallback(h, HGREQ_CELLEDITABLE, MAKELONG(18, 1), 0), 1);
  ASSERT_EQ(rows.editable.size(), 1u);
  EXPECT_EQ(rows.editable[0], std::make_pair(WORD(18), WORD(1)));
  // The second one's going leaves the grid its callback.
  EXPECT_EQ(second.Detach(), 1);
  grid.Refresh(TRUE);
  EXPECT_EQ(View()->model()->data(View()->model()->index(0, 1)).toString(), "row 0");
  EXPECT_EQ(second.Detach(), 0);
  EXPECT_EQ(rows.Detach(), 1);
  EXPECT_EQ(CHGridBuffer::GridDataCallback(h, HGREQ_GETROW, 0, (LPARAM)values), 0);
}

TEST_F(Grids, AttachWithoutANodeAnswersZero) {
  CHGridBufferList::FailNextAllocation(true);
  EXPECT_EQ(rows.Attach(&grid), 0);
  EXPECT_EQ(rows.Detach(), 0);
  EXPECT_EQ(CHGridBuffer::GridDataCallback(grid.m_hWnd, HGREQ_GETROW, 0, 0), 0);
}

TEST_F(Grids, DetachAfterTheGridWentStillFreesTheNode) {
  NumberedRows other;
  ASSERT_EQ(other.Attach(&grid), 1);
  HWND h = grid.m_hWnd;
  grid.DestroyWindow();
  EXPECT_FALSE(::IsWindow(h));
  EXPECT_EQ(other.Detach(), 1);
  EXPECT_EQ(CHGridBufferList::Get().CountFor(h), 0);
}

// ---- The wrappers ---------------------------------------------------------------------------
TEST_F(Grids, TwoGridsShareTheClassProcedure) {
  CHGrid second;
  ASSERT_TRUE(second.Create("TestGrid", WS_CHILD, CRect(0, 0, 10, 10), CWnd::FromHandle(parent), 102));
  WNDCLASS wc{};
  ASSERT_TRUE(::GetClassInfo(AfxGetInstanceHandle(), WIDGETS_GRIDCLASS, &wc));
  EXPECT_EQ(grid.GetSuperWndProcAddr(), second.GetSuperWndProcAddr());
  EXPECT_EQ(*grid.GetSuperWndProcAddr(), wc.lpfnWndProc);
}

TEST_F(Grids, ABorrowedWindowOutlivesItsWrapper) {
  HWND h = grid.m_hWnd;
  {
    CHGrid borrower;
    EXPECT_EQ(borrower.BorrowHwnd(h), 1);
    EXPECT_EQ(borrower.GetSafeHwnd(), h);
    EXPECT_EQ(borrower.GetRowHeight(), 18);
  }
  EXPECT_TRUE(::IsWindow(h));
  CHGrid owner;
  owner.BorrowHwnd(h);
  EXPECT_EQ(owner.Detach(), h);
  EXPECT_EQ(owner.GetSafeHwnd(), nullptr);
}

TEST_F(Grids, AMalformedDefinitionGivesNoColumns) {
  CHGrid bad;
  ASSERT_TRUE(bad.Create("BadGrid", WS_CHILD, CRect(0, 0, 10, 10), CWnd::FromHandle(parent), 103));
  EXPECT_EQ(bad.FindColumn("Id"), -1);
  EXPECT_EQ(bad.GetColumnWidth(0), 0);
}

TEST_F(Grids, ScrollNotificationsOnlyForNewPositions) {
  Fill(1000);
  View()->resize(500, 300);
  testenv::PumpMessages();
  Codes().clear();
  grid.SendMessage(WM_VSCROLL, SB_THUMBPOSITION, MAKELPARAM(40, 0));
  EXPECT_EQ(grid.GetVScrollPos(), 40);
  EXPECT_EQ(std::count(Codes().begin(), Codes().end(), HGN_VSCROLLCHANGE), 1);
  grid.SendMessage(WM_VSCROLL, SB_THUMBPOSITION, MAKELPARAM(40, 0));
  EXPECT_EQ(std::count(Codes().begin(), Codes().end(), HGN_VSCROLLCHANGE), 1);
  EXPECT_GT(grid.GetVScrollMax(), 900);
}

// ---- The grid view -----------------------------------------------------------------------------
class CTestGridView : public CHGridView {
  DECLARE_DYNCREATE(CTestGridView)
 public:
  LPCSTR GetGridWindowName() override { return "TestGrid"; }
  DWORD GetGridStyle() override { return style; }
  void OnGridVScrollChange() override {
    ++vscroll;
    CHGridView::OnGridVScrollChange();
  }
  void OnGridVRangeChange() override {
    ++vrange;
    CHGridView::OnGridVRangeChange();
  }
  void OnGridSelChange() override { ++selchange; }
  static DWORD style;
  int vscroll = 0, vrange = 0, selchange = 0;
};
DWORD CTestGridView::style = 0x500013E8;
IMPLEMENT_DYNCREATE(CTestGridView, CHGridView)

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WIDGETSINIT());
    frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "grid views", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 800, 500),
                              CWnd::FromHandle(::GetDesktopWindow())));
  }
  void TearDown() override {
    frame->DestroyWindow();
    testenv::PumpMessages();
  }
  CFrameWnd* frame = nullptr;
};

TEST_F(ViewTest, GridStyleKeepsOnlyChildAndVisibleInTheHighWord) {
  CTestGridView::style = WS_BORDER | WS_VSCROLL | 0x13EC;
  auto* view = new CTestGridView;
  ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), frame, 1));
  CTestGridView::style = 0x500013E8;
  DWORD style = view->GetGrid()->GetStyle();
  EXPECT_EQ(HIWORD(style) & ~HIWORD(WS_CHILD | WS_VISIBLE), 0);
  EXPECT_EQ(style & 0x0004, 0u);
  EXPECT_EQ(view->GetGrid()->GetDlgCtrlID(), 101);
  // Minimised: the grid still follows the view's size.
  view->SendMessage(WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(120, 80));
  CRect r;
  view->GetGrid()->GetWindowRect(&r);
  EXPECT_EQ(r.Width(), 120);
  // Without a splitter 33 does nothing, 35 sets the view's range.
  view->GetGrid()->ResetRows(TRUE);
  view->GetGrid()->SetRowCount(500);
  testenv::PumpMessages();
  EXPECT_GE(view->vrange, 1);
  int lo = 0, hi = 0;
  view->GetScrollRange(SB_VERT, &lo, &hi);
  EXPECT_EQ(hi, view->GetGrid()->GetVScrollMax());
  // Notification 22 is not the plain view's.
  LRESULT before = view->selchange;
  view->SendMessage(WM_COMMAND, 101, MAKELPARAM(HandleValue(view->GetGrid()->m_hWnd), 22));
  EXPECT_EQ(view->selchange, before);
  view->DestroyWindow();
}

TEST_F(ViewTest, ASplitterScrollGivesEachGridOneNotice) {
  CSplitterWnd splitter;
  ASSERT_TRUE(splitter.CreateStatic(frame, 1, 2, WS_CHILD | WS_VISIBLE | WS_VSCROLL, AFX_IDW_PANE_FIRST));
  ASSERT_TRUE(splitter.CreateView(0, 0, RUNTIME_CLASS(CTestGridView), CSize(350, 400), nullptr));
  ASSERT_TRUE(splitter.CreateView(0, 1, RUNTIME_CLASS(CTestGridView), CSize(350, 400), nullptr));
  frame->RecalcLayout();
  auto* left = dynamic_cast<CTestGridView*>(splitter.GetPane(0, 0));
  auto* right = dynamic_cast<CTestGridView*>(splitter.GetPane(0, 1));
  ASSERT_TRUE(left && right);
  for (CTestGridView* v : {left, right}) {
    v->GetGrid()->ResetRows(TRUE);
    v->GetGrid()->SetRowCount(1000);
  }
  testenv::PumpMessages();
  left->vscroll = right->vscroll = 0;
  CScrollBar* bar = splitter.GetPaneScrollBar(left, SB_VERT);
  ASSERT_NE(bar, nullptr);
  splitter.SendMessage(WM_VSCROLL, SB_LINEDOWN, MAKELPARAM(0, HandleValue(bar->m_hWnd)));
  testenv::PumpMessages();
  EXPECT_EQ(left->vscroll, 1);
  EXPECT_EQ(right->vscroll, 1);
  EXPECT_EQ(left->GetGrid()->GetVScrollPos(), 1);
  EXPECT_EQ(right->GetGrid()->GetVScrollPos(), 1);
}

}  // namespace
