// The programs' status bar with its own small font and a message to the
// frame for a click on a pane, and a bar without buttons that only holds
// another window.
#pragma once

#include "afxext.h"

// Posted to the frame for a click on pane n: WM_PQ_STATUSPANECLICK + n.
#define WM_PQ_STATUSPANECLICK 1124

class CQExtStatusBar : public CStatusBar {
  DECLARE_DYNCREATE(CQExtStatusBar)
 public:
  CQExtStatusBar() = default;
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT nID = AFX_IDW_STATUS_BAR);
  BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
  // Room at the bar's right end, beyond the last pane.
  void SetBarMetric(int nValue);
  int GetPaneCount() const { return m_nPaneCount; }
  CFont* GetBarFont() { return m_font.GetSafeHandle() ? &m_font : nullptr; }

  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg LRESULT OnSetText(WPARAM wParam, LPARAM lParam);

 protected:
  WORD m_nPaneCount = 0;
  CFont m_font;
  DECLARE_MESSAGE_MAP()
};

// Holds a window (the modem-monitor lights) in a frame's bar area; it has
// no buttons of its own.
class CQExtToolBar : public CToolBar {
  DECLARE_DYNCREATE(CQExtToolBar)
 public:
  CQExtToolBar() = default;
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT nID = AFX_IDW_TOOLBAR) {
    return CToolBar::Create(pParentWnd, dwStyle, nID);
  }
  BOOL SetButtons(const UINT* lpIDArray, int nIDCount) { return CToolBar::SetButtons(lpIDArray, nIDCount); }
  void DoPaint(CDC* pDC) override;
  int HitTest(CPoint point) override;
};
