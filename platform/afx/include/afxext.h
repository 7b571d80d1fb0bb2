// The class library's extensions: control bars (status bar and toolbar).
#pragma once

#include <memory>
#include <vector>

#include "afxwin.h"

// Bar styles (the low word of the window style is the bar's own).
#define CBRS_ALIGN_LEFT 0x1000L
#define CBRS_ALIGN_TOP 0x2000L
#define CBRS_ALIGN_RIGHT 0x4000L
#define CBRS_ALIGN_BOTTOM 0x8000L
#define CBRS_ALIGN_ANY 0xF000L
#define CBRS_BORDER_LEFT 0x0100L
#define CBRS_BORDER_TOP 0x0200L
#define CBRS_BORDER_RIGHT 0x0400L
#define CBRS_BORDER_BOTTOM 0x0800L
#define CBRS_BORDER_ANY 0x0F00L
#define CBRS_NOALIGN 0x00000000L
#define CBRS_LEFT (CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT)
#define CBRS_TOP (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)
#define CBRS_RIGHT (CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT)
#define CBRS_BOTTOM (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP)

// A bar of a frame: it takes its part of the frame's client area when the
// frame lays itself out, and updates its items through CCmdUI in idle time.
class CControlBar : public CWnd {
  DECLARE_DYNAMIC(CControlBar)
 public:
  CControlBar() = default;
  int GetCount() const { return (int)m_items.size(); }
  virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
  virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override = 0;
  virtual void DoPaint(CDC* pDC);
  void PostNcDestroy() override;
  CFrameWnd* GetDockingFrame() const { return GetParentFrame(); }

  // Space around the items; a program may change these before the bar is laid out.
  int m_cxLeftBorder = 8;
  int m_cxRightBorder = 8;
  int m_cyTopBorder = 2;
  int m_cyBottomBorder = 2;
  BOOL m_bAutoDelete = FALSE;
  DWORD m_dwStyle = 0;

  afx_msg LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);

 protected:
  struct Item {
    UINT nID = 0;
    UINT nStyle = 0;
    int cxWidth = 0;
    int iImage = 0;
    CString strText;
  };
  std::vector<Item> m_items;
  BOOL CreateBar(CWnd* pParentWnd, DWORD dwStyle, UINT nID);
  virtual void Layout() {}
  DECLARE_MESSAGE_MAP()
};

// Pane styles.
#define SBPS_NORMAL 0x0000
#define SBPS_NOBORDERS 0x0100
#define SBPS_POPOUT 0x0200
#define SBPS_DISABLED 0x0400
#define SBPS_STRETCH 0x0800

class CStatusBar : public CControlBar {
  DECLARE_DYNAMIC(CStatusBar)
 public:
  CStatusBar() = default;
  ~CStatusBar() override;
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT nID = AFX_IDW_STATUS_BAR);
  // Pane 0 stretches; each other pane is as wide as its id's string (its
  // text until a command updates it), ID_SEPARATOR gives an empty pane.
  BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
  int CommandToIndex(UINT nIDFind) const;
  UINT GetItemID(int nIndex) const;
  void GetItemRect(int nIndex, LPRECT lpRect) const;
  void GetPaneText(int nIndex, CString& rString) const;
  CString GetPaneText(int nIndex) const;
  BOOL SetPaneText(int nIndex, LPCSTR lpszNewText, BOOL bUpdate = TRUE);
  void GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const;
  void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
  UINT GetPaneStyle(int nIndex) const;
  void SetPaneStyle(int nIndex, UINT nStyle);
  void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
  void DoPaint(CDC* pDC) override;

  int m_cxPaneGap = 2;  // between panes

  afx_msg LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGetText(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGetTextLength(WPARAM wParam, LPARAM lParam);
  afx_msg void OnSize(UINT nType, int cx, int cy);

 protected:
  HFONT m_hFont = nullptr;
  std::vector<CRect> m_rects;
  int TextWidth(LPCSTR text) const;
  void Layout() override;
  DECLARE_MESSAGE_MAP()
};

// Button styles.
#define TBBS_BUTTON 0x0000
#define TBBS_SEPARATOR 0x0001
#define TBBS_CHECKBOX 0x0002
#define TBBS_GROUP 0x0004
#define TBBS_CHECKGROUP (TBBS_GROUP | TBBS_CHECKBOX)
#define TBBS_PRESSED 0x0100
#define TBBS_DISABLED 0x0400
#define TBBS_CHECKED 0x0800
#define TBBS_INDETERMINATE 0x1000

class CToolBar : public CControlBar {
  DECLARE_DYNAMIC(CToolBar)
 public:
  CToolBar() = default;
  ~CToolBar() override;
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT nID = AFX_IDW_TOOLBAR);
  void SetSizes(SIZE sizeButton, SIZE sizeImage);
  void SetHeight(int cyHeight) { m_cyHeight = cyHeight; }
  // The images of the buttons, side by side in one bitmap.
  BOOL LoadBitmap(LPCSTR lpszResourceName);
  BOOL LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCE(nIDResource)); }
  // ID_SEPARATOR gives a gap; the other buttons take images in order.
  BOOL SetButtons(const UINT* lpIDArray, int nIDCount);
  int CommandToIndex(UINT nIDFind) const;
  UINT GetItemID(int nIndex) const;
  virtual void GetItemRect(int nIndex, LPRECT lpRect) const;
  UINT GetButtonStyle(int nIndex) const;
  void SetButtonStyle(int nIndex, UINT nStyle);
  void GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const;
  void SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage);
  // The button under the point (client coordinates), -1 for none.
  virtual int HitTest(CPoint point);
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
  void DoPaint(CDC* pDC) override;

  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnCancelMode();

 protected:
  CSize m_sizeButton{24, 22};
  CSize m_sizeImage{16, 15};
  int m_cyHeight = 0;
  HBITMAP m_hbmImageWell = nullptr;
  int m_iButtonCapture = -1;
  std::vector<CRect> m_rects;
  void Layout() override;
  void InvalidateButton(int nIndex);
  DECLARE_MESSAGE_MAP()
};

// A bar made from a dialog template: its controls are updated through
// CCmdUI like buttons, and send their commands to the frame.
class CDialogBar : public CControlBar {
  DECLARE_DYNAMIC(CDialogBar)
 public:
  CDialogBar() = default;
  ~CDialogBar() override;
  BOOL Create(CWnd* pParentWnd, LPCSTR lpszTemplateName, UINT nStyle, UINT nID);
  BOOL Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID) {
    return Create(pParentWnd, MAKEINTRESOURCE(nIDTemplate), nStyle, nID);
  }
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  CSize m_sizeDefault;
};

// A window split into a fixed grid of panes (a static splitter): each pane
// is a view or another splitter; the bars between them move with the mouse.
class CSplitterWnd : public CWnd {
  DECLARE_DYNAMIC(CSplitterWnd)
 public:
  CSplitterWnd() = default;
  ~CSplitterWnd() override;
  BOOL CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle = WS_CHILD | WS_VISIBLE,
                    UINT nID = AFX_IDW_PANE_FIRST);
  virtual BOOL CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext);
  int GetRowCount() const { return m_nRows; }
  int GetColumnCount() const { return m_nCols; }
  CWnd* GetPane(int row, int col) const;
  int IdFromRowCol(int row, int col) const { return AFX_IDW_PANE_FIRST + row * 16 + col; }
  BOOL IsChildPane(CWnd* pWnd, int& row, int& col) const;
  void GetRowInfo(int row, int& cyCur, int& cyMin) const;
  void SetRowInfo(int row, int cyIdeal, int cyMin);
  void GetColumnInfo(int col, int& cxCur, int& cxMin) const;
  void SetColumnInfo(int col, int cxIdeal, int cxMin);
  virtual void RecalcLayout();
  // The splitter itself has no scroll bars; its panes may share its bars.
  CScrollBar* GetScrollBarCtrl(int) const override { return nullptr; }
  // With WS_HSCROLL in CreateStatic's style each column has one horizontal
  // bar under it, with WS_VSCROLL each row one vertical bar at its right;
  // the panes of that column (row) share it.  Null when there is none.
  CScrollBar* GetPaneScrollBar(CWnd* pPane, int nBar) const;

  int m_cxSplitter = 7;  // the bars' width
  int m_cySplitter = 7;

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg void OnCancelMode();
  // A shared bar's scroll goes to every pane that shares it.
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 protected:
  struct RowColInfo {
    int nMinSize = 0;
    int nIdealSize = 0;
    int nCurSize = 0;
  };
  int m_nRows = 0;
  int m_nCols = 0;
  std::vector<RowColInfo> m_rows;
  std::vector<RowColInfo> m_cols;
  int m_trackRow = -1;  // the bar being dragged: under row / right of column
  int m_trackCol = -1;
  std::vector<std::unique_ptr<CScrollBar>> m_hBars;  // one per column, or none
  std::vector<std::unique_ptr<CScrollBar>> m_vBars;  // one per row, or none
  bool m_bScrolling = false;
  int HitBar(CPoint point, bool* vertical) const;
  void ScrollPanes(int nBar, UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  DECLARE_MESSAGE_MAP()
};
