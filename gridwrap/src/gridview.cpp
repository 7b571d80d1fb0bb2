// A view that is one grid: sized with the view, given the focus, scrolled
// with the view's (or its splitter's shared) scroll bars.
#include "gridwrap.h"

#include <new>

// Fills a view with one child grid and keeps the two in step. Create makes the view's window first
// and the grid inside it; size and focus then pass down to the grid. Its notifications arrive as
// WM_COMMAND from control 101 and go through one dispatcher to virtual hooks. Scrolling runs both
// ways: bar messages are sent to the grid and its position read back, while the grid's own scroll
// changes are reported to the parent.
IMPLEMENT_DYNCREATE(CHGridView, CView)

#define ON_GRID_NOTIFY(code) \
  AFX_ENTRY(WM_COMMAND, code, 101, 101, AFX_THIS(t)->OnGridNotify(c.nCode); return TRUE)

BEGIN_MESSAGE_MAP(CHGridView, CView)
  ON_WM_SIZE()
  ON_WM_SETFOCUS()
  ON_WM_DESTROY()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
  ON_GRID_NOTIFY(16)
  ON_GRID_NOTIFY(5)
  ON_GRID_NOTIFY(4)
  ON_GRID_NOTIFY(13)
  ON_GRID_NOTIFY(2)
  ON_GRID_NOTIFY(19)
  ON_GRID_NOTIFY(20)
  ON_GRID_NOTIFY(17)
  ON_GRID_NOTIFY(18)
  ON_GRID_NOTIFY(15)
  ON_GRID_NOTIFY(3)
  ON_GRID_NOTIFY(24)
  ON_GRID_NOTIFY(25)
  ON_GRID_NOTIFY(1)
  ON_GRID_NOTIFY(21)
  ON_GRID_NOTIFY(32)
  ON_GRID_NOTIFY(33)
  ON_GRID_NOTIFY(34)
  ON_GRID_NOTIFY(35)
END_MESSAGE_MAP()

CHGridView::CHGridView() : m_pGrid(new (std::nothrow) CHGrid) {}

CHGridView::~CHGridView() {
  // Frees the wrapper object; its window normally went earlier, in OnDestroy.
  delete m_pGrid;
  m_pGrid = nullptr;
}

BOOL CHGridView::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID, CCreateContext* pContext) {
  // Without a grid object there is nothing to show.
  if (!m_pGrid) return FALSE;
  if (!CView::Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext)) return FALSE;
  // Only the low 16 bits of GetGridStyle count, without bit 0x0004; the high half is always child
  // and visible. The default 0x500013E8 is reduced to 0x13E8 and comes out as 0x500013E8 again,
  // but a high style bit added by an override has no effect.
  DWORD style = (GetGridStyle() & 0xFFFF & ~0x0004u) | (WS_CHILD | WS_VISIBLE);
  CRect client;
  GetClientRect(&client);
  // The id 101 must match the one in ON_GRID_NOTIFY, or no notification reaches the view.
  if (m_pGrid->Create(GetGridWindowName(), style, client, this, 101)) {
    OnGridCreated();
    return TRUE;
  }
  // The view's window already exists here, so it is taken down again rather than left without a
  // grid.
  DestroyWindow();
  return FALSE;
}

void CHGridView::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  // WM_SIZE already arrives while the view's window is being created, before the grid has a
  // window, hence the test.
  if (m_pGrid && m_pGrid->GetSafeHwnd())
    m_pGrid->MoveWindow(0, 0, cx, cy, nType != SIZE_MINIMIZED && nType != 4 /* SIZE_MAXHIDE */);
}

void CHGridView::OnSetFocus(CWnd* pOldWnd) {
  CView::OnSetFocus(pOldWnd);
  if (m_pGrid) m_pGrid->SetFocus();
}

void CHGridView::OnDestroy() {
  // Done while the view's window still exists. The wrapper object stays until the destructor, so
  // later handlers still find a valid pointer but no window.
  if (m_pGrid && m_pGrid->GetSafeHwnd()) m_pGrid->DestroyWindow();
  CView::OnDestroy();
}

void CHGridView::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  if (!m_pGrid) return;
  m_pGrid->SendMessage(WM_HSCROLL, nSBCode, MAKELPARAM(nPos, HandleValue(pScrollBar->GetSafeHwnd())));
  // The grid decides where it really ends up, so the bar is set from its answer and not from nPos.
  SetScrollPos(SB_HORZ, m_pGrid->GetHScrollPos(), TRUE);
}

void CHGridView::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  if (!m_pGrid) return;
  m_pGrid->SendMessage(WM_VSCROLL, nSBCode, MAKELPARAM(nPos, HandleValue(pScrollBar->GetSafeHwnd())));
  SetScrollPos(SB_VERT, m_pGrid->GetVScrollPos(), TRUE);
}

void CHGridView::OnGridHScrollChange() {
  CScrollBar* bar = GetScrollBarCtrl(SB_HORZ);
  CWnd* parent = GetParent();
  // GetScrollBarCtrl gives a bar only when a separate control is used, as in a splitter; with the
  // window's own bars nothing is sent.
  if (!bar || !parent || !m_pGrid) return;
  // Sent to the parent and not handled here, so that a splitter can pass the new position to all
  // panes that share the bar.
  parent->SendMessage(WM_HSCROLL, SB_THUMBPOSITION, MAKELPARAM(m_pGrid->GetHScrollPos(), HandleValue(bar->m_hWnd)));
}

void CHGridView::OnGridVScrollChange() {
  CScrollBar* bar = GetScrollBarCtrl(SB_VERT);
  CWnd* parent = GetParent();
  if (!bar || !parent || !m_pGrid) return;
  parent->SendMessage(WM_VSCROLL, SB_THUMBPOSITION, MAKELPARAM(m_pGrid->GetVScrollPos(), HandleValue(bar->m_hWnd)));
}

// The bar's range follows the grid's maximum, starting at 0; the position is left to the scroll
// handlers.
void CHGridView::OnGridHRangeChange() {
  if (m_pGrid) SetScrollRange(SB_HORZ, 0, m_pGrid->GetHScrollMax(), TRUE);
}

void CHGridView::OnGridVRangeChange() {
  if (m_pGrid) SetScrollRange(SB_VERT, 0, m_pGrid->GetVScrollMax(), TRUE);
}

// The codes must agree with the message map above: a case added here alone is never reached. Codes
// 32 to 35 do the scroll work in this class, so an override of those hooks must call the base
// version to keep the bars in step.
void CHGridView::OnGridNotify(UINT code) {
  switch (code) {
    case 16: OnGridNotify16(); break;
    case 5: OnGridNotify5(); break;
    case 4: OnGridDblClk(); break;
    case 13: OnGridNotify13(); break;
    case 2: OnGridNotify2(); break;
    case 19: OnGridRowEdited(); break;
    case 20: OnGridDeleteRequest(); break;
    case 17: OnGridRefreshRequest(); break;
    case 18: OnGridNotify18(); break;
    case 15: OnGridNotify15(); break;
    case 3: OnGridSelChange(); break;
    case 24: OnGridNotify24(); break;
    case 25: OnGridNotify25(); break;
    case 1: OnGridNotify1(); break;
    case 21: OnGridLayoutChange(); break;
    case 32: OnGridHScrollChange(); break;
    case 33: OnGridVScrollChange(); break;
    case 34: OnGridHRangeChange(); break;
    case 35: OnGridVRangeChange(); break;
    default: break;
  }
}
