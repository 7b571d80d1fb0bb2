// Static splitter windows.
#include <algorithm>

#include "afxext.h"

// Divides a window into a fixed grid of child panes with draggable bars between them. CreateStatic
// sizes the grid and makes the optional shared scroll bars; CreateView then fills single cells,
// and panes are found again by their control id. RecalcLayout turns ideal and minimum sizes into
// current sizes, which hit testing and dragging read back, so a changed ideal shows after the next
// RecalcLayout. Shared scroll bars belong to the splitter, which passes their messages to the
// panes of that row or column; a view finds its shared bar through its parent.
IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

BEGIN_MESSAGE_MAP(CSplitterWnd, CWnd)
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_SETCURSOR()
ON_WM_CANCELMODE()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
END_MESSAGE_MAP()

CSplitterWnd::~CSplitterWnd() = default;

// A grid is at most 16 by 16 because IsChildPane decodes a pane's id with a factor of 16, so a
// column index has to stay below 16.
BOOL CSplitterWnd::CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID) {
  if (nRows < 1 || nCols < 1 || nRows > 16 || nCols > 16) return FALSE;
  m_nRows = nRows;
  m_nCols = nCols;
  // The size tables must be filled before the window is created: a WM_SIZE during creation runs
  // RecalcLayout, which indexes them by row and column.
  m_rows.assign((size_t)nRows, RowColInfo{});
  m_cols.assign((size_t)nCols, RowColInfo{});
  LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW), (HBRUSH)(uintptr_t)(COLOR_BTNFACE + 1));
  // The splitter starts out covering the parent's client area, or empty when there is no parent
  // window.
  CRect r(0, 0, 0, 0);
  if (pParentWnd && pParentWnd->m_hWnd) pParentWnd->GetClientRect(r);
  // The scroll styles ask for shared bars, not for bars of the splitter.
  DWORD bars = dwStyle & (WS_HSCROLL | WS_VSCROLL);
  // The scroll bits are masked out here, otherwise the splitter window would get bars of its own
  // beside the shared controls.
  if (!CWnd::Create(cls, nullptr, (dwStyle & ~bars) | WS_CHILD | WS_CLIPCHILDREN, r, pParentWnd, nID)) return FALSE;
  m_hBars.clear();
  m_vBars.clear();
  // The bars are created with an empty rectangle; RecalcLayout below gives them their place.
  CRect none(0, 0, 0, 0);
  // One horizontal bar serves a whole column, so there are nCols of them; without WS_HSCROLL the
  // loop doesn't run and m_hBars stays empty.
  for (int c = 0; (bars & WS_HSCROLL) && c < nCols; ++c) {
    auto bar = std::make_unique<CScrollBar>();
    if (!bar->Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, none, this, (UINT)(AFX_IDW_HSCROLL_FIRST + c))) return FALSE;
    // Bars are added in creation order, so the index in m_hBars is the column number that the
    // layout and scrolling code count on.
    m_hBars.push_back(std::move(bar));
  }
  for (int row = 0; (bars & WS_VSCROLL) && row < nRows; ++row) {
    auto bar = std::make_unique<CScrollBar>();
    if (!bar->Create(WS_CHILD | WS_VISIBLE | SBS_VERT, none, this, (UINT)(AFX_IDW_VSCROLL_FIRST + row))) return FALSE;
    m_vBars.push_back(std::move(bar));
  }
  RecalcLayout();
  return TRUE;
}

// A horizontal bar is picked by the pane's column and a vertical one by its row. The result is
// null for a window that isn't a pane here and for a direction without shared bars; the splitter
// keeps ownership of the bar.
CScrollBar* CSplitterWnd::GetPaneScrollBar(CWnd* pPane, int nBar) const {
  int row = 0, col = 0;
  if (!IsChildPane(pPane, row, col)) return nullptr;
  if (nBar == SB_HORZ) return (size_t)col < m_hBars.size() ? m_hBars[(size_t)col].get() : nullptr;
  if (nBar == SB_VERT) return (size_t)row < m_vBars.size() ? m_vBars[(size_t)row].get() : nullptr;
  return nullptr;
}

void CSplitterWnd::ScrollPanes(int nBar, UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  auto& bars = nBar == SB_HORZ ? m_hBars : m_vBars;
  // An index equal to the number of bars means "not found", so a message from some other scroll
  // bar is dropped below.
  size_t index = bars.size();
  for (size_t i = 0; i < bars.size(); ++i)
    if (pScrollBar && bars[i].get() == pScrollBar) index = i;
  // A pane that passes its own scroll on while it follows one is not
  // passed round again.
  if (index == bars.size() || m_bScrolling) return;
  m_bScrolling = true;
  UINT msg = nBar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
  // The message is packed as the panes expect it, with the position in the low word and the bar's
  // handle in the high word, which is where ChildOfMessage looks for it.
  LPARAM lParam = MAKELPARAM(nPos, HandleValue(pScrollBar->m_hWnd));
  // Every pane starts from the position the bar had, so that panes which
  // step from the bar's position all land on the same one.
  int start = pScrollBar->GetScrollPos();
  // The bar of a column is shared by the panes of its rows, so a horizontal scroll walks the rows
  // and a vertical one the columns.
  int count = nBar == SB_HORZ ? m_nRows : m_nCols;
  for (int k = 0; k < count; ++k) {
    CWnd* pane = nBar == SB_HORZ ? GetPane(k, (int)index) : GetPane((int)index, k);
    if (!pane) continue;
    // With the bar at 10 and two panes that step by one, the first moves it to 11; putting it back
    // to 10 lets the second arrive at 11 too, not at 12.
    pScrollBar->SetScrollPos(start, FALSE);
    pane->SendMessage(msg, nSBCode, lParam);
  }
  m_bScrolling = false;
  // The resets above were made without redrawing, so the bar is repainted once at the end.
  pScrollBar->Invalidate();
}

void CSplitterWnd::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  ScrollPanes(SB_HORZ, nSBCode, nPos, pScrollBar);
}

void CSplitterWnd::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  ScrollPanes(SB_VERT, nSBCode, nPos, pScrollBar);
}

// Refuses a cell outside the grid, a missing class and a cell that already has a pane. The ideal
// height belongs to the whole row and the ideal width to the whole column, so the view made last
// in a row or column decides them.
BOOL CSplitterWnd::CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext) {
  if (row < 0 || row >= m_nRows || col < 0 || col >= m_nCols || !pViewClass || GetPane(row, col)) return FALSE;
  m_rows[(size_t)row].nIdealSize = sizeInit.cy;
  m_cols[(size_t)col].nIdealSize = sizeInit.cx;
  CObject* obj = pViewClass->CreateObject();
  // The runtime class may make an object that is no window; such an object is still owned here and
  // is deleted.
  CWnd* wnd = obj && obj->IsKindOf(RUNTIME_CLASS(CWnd)) ? (CWnd*)obj : nullptr;
  if (!wnd) {
    delete obj;
    return FALSE;
  }
  // A view that fails to be made deletes itself in PostNcDestroy.
  if (!wnd->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, sizeInit.cx, sizeInit.cy), this,
                   (UINT)IdFromRowCol(row, col), pContext))
    return FALSE;
  // The view keeps the size given by sizeInit until the next RecalcLayout fits it into the grid.
  return TRUE;
}

// Finds the pane by its control id, so an empty cell gives null. A pane window without a permanent
// object comes back as a temporary one, which should not be kept.
CWnd* CSplitterWnd::GetPane(int row, int col) const {
  if (!m_hWnd || row < 0 || row >= m_nRows || col < 0 || col >= m_nCols) return nullptr;
  HWND h = ::GetDlgItem(m_hWnd, IdFromRowCol(row, col));
  return h ? CWnd::FromHandle(h) : nullptr;
}

// Works back from the control id to the cell: an offset of 37 is row 2, column 5. Only direct
// children count, and row and col are written only on success.
BOOL CSplitterWnd::IsChildPane(CWnd* pWnd, int& row, int& col) const {
  if (!pWnd || !m_hWnd || ::GetParent(pWnd->m_hWnd) != m_hWnd) return FALSE;
  int id = pWnd->GetDlgCtrlID() - AFX_IDW_PANE_FIRST;
  // The test for a negative id must come first: -5 / 16 is 0 and -5 % 16 is -5 in C++, so both
  // upper limits would let it through.
  if (id < 0 || id / 16 >= m_nRows || id % 16 >= m_nCols) return FALSE;
  row = id / 16;
  col = id % 16;
  return TRUE;
}

void CSplitterWnd::GetRowInfo(int row, int& cyCur, int& cyMin) const {
  if (row < 0 || row >= m_nRows) {
    cyCur = cyMin = 0;
    return;
  }
  cyCur = m_rows[(size_t)row].nCurSize;
  cyMin = m_rows[(size_t)row].nMinSize;
}

// Stores the wishes with negative values raised to 0; nCurSize and the windows stay as they are
// until RecalcLayout runs.
void CSplitterWnd::SetRowInfo(int row, int cyIdeal, int cyMin) {
  if (row < 0 || row >= m_nRows) return;
  m_rows[(size_t)row].nIdealSize = std::max(0, cyIdeal);
  m_rows[(size_t)row].nMinSize = std::max(0, cyMin);
}

void CSplitterWnd::GetColumnInfo(int col, int& cxCur, int& cxMin) const {
  if (col < 0 || col >= m_nCols) {
    cxCur = cxMin = 0;
    return;
  }
  cxCur = m_cols[(size_t)col].nCurSize;
  cxMin = m_cols[(size_t)col].nMinSize;
}

void CSplitterWnd::SetColumnInfo(int col, int cxIdeal, int cxMin) {
  if (col < 0 || col >= m_nCols) return;
  m_cols[(size_t)col].nIdealSize = std::max(0, cxIdeal);
  m_cols[(size_t)col].nMinSize = std::max(0, cxMin);
}

// Every row but the last takes its ideal size as far as there is room; a
// row below its minimum gets nothing; the last row takes the rest.
static void Distribute(int total, int bar, std::vector<int>& ideal,
                       std::vector<int>& minimum, std::vector<int>& out) {
  size_t n = ideal.size();
  out.assign(n, 0);
  // For a total of 200, bars of 6 and ideals of 80 and 50 with no minimum, the first takes 80 and
  // leaves 114, the second takes 50 and leaves 58, and the last gets 58 whatever its own ideal or
  // minimum.
  int left = total;
  for (size_t i = 0; i < n; ++i) {
    if (i + 1 == n) {
      out[i] = std::max(0, left);
      break;
    }
    // Room for the bar that follows is held back first. With 60 left, a bar of 6 and an ideal of
    // 80 the size is 54; a minimum of 70 then turns it into 0.
    int size = std::min(ideal[i], std::max(0, left - bar));
    if (size < minimum[i]) size = 0;
    out[i] = size;
    // The bar is charged even after a size of 0, matching RecalcLayout, which steps over it too.
    // The remainder can fall below zero, hence the clamp for the last entry.
    left -= size + bar;
  }
}

void CSplitterWnd::RecalcLayout() {
  if (!m_hWnd) return;
  CRect client;
  GetClientRect(client);
  // Shared bars take the bottom and right edges.
  int cyBar = m_hBars.empty() ? 0 : ::GetSystemMetrics(SM_CYHSCROLL);
  int cxBar = m_vBars.empty() ? 0 : ::GetSystemMetrics(SM_CXVSCROLL);
  // A client area smaller than the shared bars is clamped to zero height or width, so Distribute
  // isn't given a negative total.
  client.bottom = std::max(client.top, client.bottom - cyBar);
  client.right = std::max(client.left, client.right - cxBar);
  std::vector<int> idealR, minR, idealC, minC, heights, widths;
  for (auto& r : m_rows) idealR.push_back(r.nIdealSize), minR.push_back(r.nMinSize);
  for (auto& c : m_cols) idealC.push_back(c.nIdealSize), minC.push_back(c.nMinSize);
  Distribute(client.Height(), m_cySplitter, idealR, minR, heights);
  Distribute(client.Width(), m_cxSplitter, idealC, minC, widths);
  int y = 0;
  for (int r = 0; r < m_nRows; ++r) {
    // The current sizes are recorded along with the moves because HitBar and the drag code work
    // out bar positions from them.
    m_rows[(size_t)r].nCurSize = heights[(size_t)r];
    int x = 0;
    for (int c = 0; c < m_nCols; ++c) {
      m_cols[(size_t)c].nCurSize = widths[(size_t)c];
      // A cell may still be empty; its size is kept and the next pane is placed as if it were
      // filled.
      if (HWND pane = ::GetDlgItem(m_hWnd, IdFromRowCol(r, c)))
        ::MoveWindow(pane, x, y, widths[(size_t)c], heights[(size_t)r], TRUE);
      x += widths[(size_t)c] + m_cxSplitter;
    }
    if ((size_t)r < m_vBars.size()) m_vBars[(size_t)r]->MoveWindow(client.right, y, cxBar, heights[(size_t)r], TRUE);
    y += heights[(size_t)r] + m_cySplitter;
  }
  int x = 0;
  for (size_t c = 0; c < m_hBars.size(); ++c) {
    m_hBars[c]->MoveWindow(x, client.bottom, widths[c], cyBar, TRUE);
    x += widths[c] + m_cxSplitter;
  }
  Invalidate();
}

// A minimized window keeps the layout it had.
void CSplitterWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  if (nType != SIZE_MINIMIZED) RecalcLayout();
}

// Returns the index of the column or row in front of the bar that was hit, or -1. With a first
// column of 100 and a bar of 6, x from 100 to 105 hits bar 0. Columns are tested first, so where
// two bars cross the vertical one wins.
int CSplitterWnd::HitBar(CPoint point, bool* vertical) const {
  int x = 0;
  for (int c = 0; c + 1 < m_nCols; ++c) {
    x += m_cols[(size_t)c].nCurSize;
    if (point.x >= x && point.x < x + m_cxSplitter) {
      *vertical = true;
      return c;
    }
    x += m_cxSplitter;
  }
  int y = 0;
  for (int r = 0; r + 1 < m_nRows; ++r) {
    y += m_rows[(size_t)r].nCurSize;
    if (point.y >= y && point.y < y + m_cySplitter) {
      *vertical = false;
      return r;
    }
    y += m_cySplitter;
  }
  return -1;
}

void CSplitterWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  bool vertical = false;
  int i = HitBar(point, &vertical);
  if (i < 0) {
    CWnd::OnLButtonDown(nFlags, point);
    return;
  }
  // One of the two indices is set and the other is -1, which is how OnLButtonUp tells the
  // direction of the drag.
  m_trackCol = vertical ? i : -1;
  m_trackRow = vertical ? -1 : i;
  // The capture brings the button release here even when the pointer has left the bar or the
  // window.
  SetCapture();
}

void CSplitterWnd::OnLButtonUp(UINT nFlags, CPoint point) {
  if (m_trackCol < 0 && m_trackRow < 0) {
    CWnd::OnLButtonUp(nFlags, point);
    return;
  }
  // The bar lands where the button was let go: the pane before it takes
  // that size.
  if (m_trackCol >= 0) {
    int start = 0;
    for (int c = 0; c < m_trackCol; ++c) start += m_cols[(size_t)c].nCurSize + m_cxSplitter;
    // Half the bar is taken off so that it lands centred on the pointer: with start 0 and a bar of
    // 6, a release at 153 gives a size of 150. A release before the pane's start gives 0.
    m_cols[(size_t)m_trackCol].nIdealSize = std::max(0, (int)point.x - start - m_cxSplitter / 2);
  } else {
    int start = 0;
    for (int r = 0; r < m_trackRow; ++r) start += m_rows[(size_t)r].nCurSize + m_cySplitter;
    m_rows[(size_t)m_trackRow].nIdealSize = std::max(0, (int)point.y - start - m_cySplitter / 2);
  }
  m_trackCol = m_trackRow = -1;
  ::ReleaseCapture();
  RecalcLayout();
}

// A cancelled drag drops the tracking state and leaves the ideal sizes untouched.
void CSplitterWnd::OnCancelMode() {
  if (m_trackCol >= 0 || m_trackRow >= 0) {
    m_trackCol = m_trackRow = -1;
    ::ReleaseCapture();
  }
  CWnd::OnCancelMode();
}

BOOL CSplitterWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  // Over a pane pWnd is the pane, not the splitter, and the cursor is left to the base class.
  if (nHitTest == HTCLIENT && pWnd == this) {
    POINT p;
    ::GetCursorPos(&p);
    // HitBar works in client coordinates while the cursor position is in screen coordinates.
    ScreenToClient(&p);
    bool vertical = false;
    if (HitBar(p, &vertical) >= 0) {
      ::SetCursor(::LoadCursor(nullptr, vertical ? IDC_SIZEWE : IDC_SIZENS));
      return TRUE;
    }
  }
  return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

void CSplitterWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(client);
  CBrush face(::GetSysColor(COLOR_BTNFACE));
  dc.FillRect(client, &face);  // the panes cover all but the bars
}

// Tries the splitter's own routing first and then hands the command to the nearest enclosing
// frame. Once it has been sent there it counts as handled, whatever the frame answers.
BOOL CSplitterWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Commands from the panes' controls belong to the frame.
  if (CWnd::OnCommand(wParam, lParam)) return TRUE;
  CWnd* frame = GetParentFrame();
  return frame ? (frame->SendMessage(WM_COMMAND, wParam, lParam), TRUE) : FALSE;
}

// Returns null when the view's own style has a bar in that direction, so the view's own bar comes
// before a shared one.
CScrollBar* CView::GetScrollBarCtrl(int nBar) const {
  DWORD own = nBar == SB_HORZ ? WS_HSCROLL : nBar == SB_VERT ? WS_VSCROLL : 0;
  if (!m_hWnd || !own || (GetStyle() & own)) return nullptr;
  // Only a permanent object can be a CSplitterWnd; a temporary one is a plain CWnd and would fail
  // the class test anyway.
  CWnd* parent = CWnd::FromHandlePermanent(::GetParent(m_hWnd));
  if (!parent || !parent->IsKindOf(RUNTIME_CLASS(CSplitterWnd))) return nullptr;
  return ((CSplitterWnd*)parent)->GetPaneScrollBar(const_cast<CView*>(this), nBar);
}
