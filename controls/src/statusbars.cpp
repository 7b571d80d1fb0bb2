// The extended status bar and the holder bar.
#include "statusbars.h"

#include <algorithm>

// ---- CQExtStatusBar -----------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CQExtStatusBar, CStatusBar)

BEGIN_MESSAGE_MAP(CQExtStatusBar, CStatusBar)
ON_WM_LBUTTONDOWN()
ON_MESSAGE(WM_SETTEXT, OnSetText)
END_MESSAGE_MAP()

BOOL CQExtStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  if (!CStatusBar::Create(pParentWnd, dwStyle, nID)) return FALSE;
  // Without the small font the bar keeps the default one.
  if (m_font.CreateFont(-11, 5, 0, 0, 100, FALSE, FALSE, 0, 0, 1, 2, 1, 0x22, "MS Sans Serif"))
    CStatusBar::SetFont(&m_font, FALSE);
  return TRUE;
}

// The pane count is remembered here for OnLButtonDown; a negative count is kept as 0, so no click
// is then tested against a pane.
BOOL CQExtStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
  m_nPaneCount = (WORD)std::max(0, nIDCount);
  return CStatusBar::SetIndicators(lpIDArray, nIDCount);
}

// A negative width is stored as 0. The repaint is asked for only once there is a window, so the
// value may be set before Create.
void CQExtStatusBar::SetBarMetric(int nValue) {
  m_cxRightBorder = (WORD)std::max(0, nValue);
  Layout();
  if (m_hWnd) Invalidate();
}

void CQExtStatusBar::OnLButtonDown(UINT nFlags, CPoint point) {
  // The smaller of the two counts is used, so GetItemRect is not asked for a pane the bar does not
  // have.
  int count = std::min((int)m_nPaneCount, GetCount());
  for (int i = 0; i < count; ++i) {
    CRect r;
    GetItemRect(i, r);
    if (r.PtInRect(point)) {
      CWnd* target = GetParentFrame();
      if (!target) target = GetParent();
      // The pane index is part of the message number: a click in pane 2 arrives as
      // WM_PQ_STATUSPANECLICK + 2, so the numbers after the base must stay free for the panes. It
      // is posted, so the receiver acts after this click has been handled.
      if (target) target->PostMessage(WM_PQ_STATUSPANECLICK + (UINT)i, 0, 0);
      break;
    }
  }
  CStatusBar::OnLButtonDown(nFlags, point);
}

// Text set on the window goes to pane 0 instead of the base class, and a null text empties the
// pane. UpdateWindow paints it at once, even when the program is too busy to reach its paint
// messages.
LRESULT CQExtStatusBar::OnSetText(WPARAM, LPARAM lParam) {
  if (GetCount() > 0) {
    auto text = (LPCSTR)lParam;
    SetPaneText(0, text ? text : "", TRUE);
    UpdateWindow();
  }
  return 0;
}

// ---- CQExtToolBar -------------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CQExtToolBar, CToolBar)

void CQExtToolBar::DoPaint(CDC* pDC) { CControlBar::DoPaint(pDC); }

int CQExtToolBar::HitTest(CPoint) { return -1; }
