// The class-library windows over the WIDGETS controls: CHComb, CHGrid and
// CHList turn one call into one message (or one WIDGETS function call) to
// their window; CHGridBuffer answers a grid's requests for its rows; and
// CHGridView is a view whose client area is one grid.
#pragma once

#include "afxext.h"
#include "afxwin.h"
#include "widgets.h"

// What the three wrappers share: creating, attaching, borrowing.  A
// borrowed window is not the wrapper's: it is never destroyed by it.
class CHControl : public CWnd {
  DECLARE_DYNAMIC(CHControl)
 public:
  ~CHControl() override;
  BOOL Create(LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  virtual void OnCreated() {}
  BOOL AttachDlgItem(HWND hDlg, int nID) { return Attach(::GetDlgItem(hDlg, nID)); }
  BOOL AttachHwnd(HWND hWnd) { return Attach(hWnd); }
  BOOL BorrowDlgItem(HWND hDlg, int nID) { return BorrowHwnd(::GetDlgItem(hDlg, nID)); }
  BOOL BorrowHwnd(HWND hWnd);
  HWND Detach();
  HWND GetSafeHwnd() const;
  BOOL IsBorrowed() const { return m_bBorrowed; }
  BOOL OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) override { return FALSE; }

 protected:
  CHControl() = default;
  virtual LPCSTR ClassName() const = 0;
  LRESULT Send(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const { return ::SendMessage(m_hWnd, msg, wp, lp); }
  BOOL m_bBorrowed = FALSE;
};

class CHComb : public CHControl {
  DECLARE_DYNAMIC(CHComb)
 public:
  CHComb() = default;
  WNDPROC* GetSuperWndProcAddr() override;
  int AddItemEx(LPCSTR text, DWORD data) { return HCADDITEMEX(GetSafeHwnd(), text, data); }
  LRESULT ResetContent() { return Send(HCM_RESETCONTENT); }
  void SetDropSize(int lines) { Send(HCM_SETDROPSIZE, (WPARAM)lines); }
  int GetDropSize() const { return (int)Send(HCM_GETDROPSIZE); }

 protected:
  LPCSTR ClassName() const override { return WIDGETS_COMBOCLASS; }
};

class CHList : public CHControl {
  DECLARE_DYNAMIC(CHList)
 public:
  CHList() = default;
  WNDPROC* GetSuperWndProcAddr() override;
  int AddItem(LPCSTR text) { return HLADDITEM(GetSafeHwnd(), text); }
  int AddItemEx(LPCSTR text, DWORD data) { return HLADDITEMEX(GetSafeHwnd(), text, data); }
  int EmptyList() { return HLEMPTYLIST(GetSafeHwnd()); }
  DWORD GetData(int index, DWORD fallback) { return HLGETDATA(GetSafeHwnd(), index, fallback); }
  int SelectItem(int index) { return HLSELECTITEM(GetSafeHwnd(), index); }
  BOOL IsSelected() { return HLISSELECTED(GetSafeHwnd()); }

 protected:
  LPCSTR ClassName() const override { return WIDGETS_LISTCLASS; }
};

class CHGrid : public CHControl {
  DECLARE_DYNCREATE(CHGrid)
 public:
  CHGrid() = default;
  // Fails when the grid class is not known (WIDGETSINIT not called).
  BOOL Create(LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // The grid class's window procedure, asked of the class once per program.
  WNDPROC* GetSuperWndProcAddr() override;

  void ResetRows(BOOL flag) { Send(HGM_RESETROWS, (WPARAM)flag); }
  void Refresh(BOOL flag) { Send(HGM_REFRESH, (WPARAM)flag); }
  int GetRowButtonHeight() const { return (int)Send(HGM_GETROWBUTTONHEIGHT); }
  void SetRowButtonHeight(int h, BOOL redraw) { Send(HGM_SETROWBUTTONHEIGHT, (WPARAM)h, redraw); }
  int GetRowButtonWidth() const { return (int)Send(HGM_GETROWBUTTONWIDTH); }
  void SetRowButtonWidth(int w, BOOL redraw) { Send(HGM_SETROWBUTTONWIDTH, (WPARAM)w, redraw); }
  int GetRowHeight() const { return (int)Send(HGM_GETROWHEIGHT); }
  void SetRowHeight(int h, BOOL redraw) { Send(HGM_SETROWHEIGHT, (WPARAM)h, redraw); }
  long GetRowCount() const { return (long)Send(HGM_GETROWCOUNT); }
  void SetFont(CFont* font, BOOL redraw) { Send(WM_SETFONT, (WPARAM)font->GetSafeHandle(), redraw); }
  // Column low, row high (0xFFFF: none or the header row); with a selection
  // given, also the exact 32-bit row.
  DWORD GetSelStart(HGSELECTION* exact = nullptr) const { return (DWORD)Send(HGM_GETSELSTART, 0, (LPARAM)exact); }
  void SetSelStart(WORD column, WORD row) { Send(HGM_SETSELSTART, 0, MAKELPARAM(column, row)); }
  DWORD GetSelEnd(HGSELECTION* exact = nullptr) const { return (DWORD)Send(HGM_GETSELEND, 0, (LPARAM)exact); }
  void SetSelEnd(WORD flag, WORD column, WORD row) { Send(HGM_SETSELEND, flag, MAKELPARAM(column, row)); }
  long GetFirstRow() const { return (long)Send(HGM_GETFIRSTROW); }
  long RowOffset(long i) const { return GetFirstRow() + i; }
  BOOL GetCurrentRowData(void* buffer) const { return Send(HGM_GETCURRENTROWDATA, 0, (LPARAM)buffer) != 0; }
  int FindColumn(LPCSTR name) const { return (int)Send(HGM_FINDCOLUMN, 0, (LPARAM)name); }
  void GetColumnMap(LPSTR buffer) const { Send(HGM_GETCOLUMNMAP, 0, (LPARAM)buffer); }
  void SetColumnMap(LPCSTR text) { Send(HGM_SETCOLUMNMAP, 0, (LPARAM)text); }
  LRESULT SetDataCallback(HGDATAPROC proc) { return Send(HGM_SETDATACALLBACK, 0, (LPARAM)proc); }
  void SetRowCount(long count) { Send(HGM_SETROWCOUNT, 0, (LPARAM)count); }
  void SetGridMode(WPARAM w, LPARAM l) { Send(HGM_SETGRIDMODE, w, l); }
  int MapColumn(int index) const { return (int)Send(HGM_MAPCOLUMN, (WPARAM)index); }
  DWORD GetEditStatus() const { return (DWORD)Send(HGM_GETEDITSTATUS); }
  int GetHScrollPos() const { return (int)Send(HGM_GETHSCROLLPOS); }
  int GetVScrollPos() const { return (int)Send(HGM_GETVSCROLLPOS); }
  int GetVScrollMax() const { return (int)Send(HGM_GETVSCROLLMAX); }
  int GetHScrollMax() const { return (int)Send(HGM_GETHSCROLLMAX); }
  BOOL GetRowData(long row, void* buffer) const { return Send(HGM_GETROWDATA, (WPARAM)row, (LPARAM)buffer) != 0; }
  void SetRowData(long row, const void* values) { Send(HGM_SETROWDATA, (WPARAM)row, (LPARAM)values); }
  // The column's in-cell editor window, when it is one of the kinds c, d, e,
  // k, l; else null.
  CWnd* GetColumnEditor(int column) const;
  int GetColumnEditType(int column) const { return (int)Send(HGM_GETCOLUMNEDITTYPE, (WPARAM)column); }
  int GetColumnSubType(int column) const { return (int)Send(HGM_GETCOLUMNSUBTYPE, (WPARAM)column); }
  int GetColumnAttr(int column) const { return (int)Send(HGM_GETCOLUMNATTR, (WPARAM)column); }
  int GetColumnType(int column) const { return (int)Send(HGM_GETCOLUMNTYPE, (WPARAM)column); }
  int GetColumnName(int column, LPSTR buffer) const { return (int)Send(HGM_GETCOLUMNNAME, (WPARAM)column, (LPARAM)buffer); }
  int GetColumnWidth(int column) const { return (int)Send(HGM_GETCOLUMNWIDTH, (WPARAM)column); }
  LRESULT SetColumnWidth(int column, int width) { return Send(HGM_SETCOLUMNWIDTH, (WPARAM)column, width); }
  void SetColumnHidden(int column, WORD flag, WORD hide) { Send(HGM_SETCOLUMNHIDDEN, (WPARAM)column, MAKELPARAM(hide, flag)); }
  void SetColumnSortable(int column, BOOL flag) { Send(HGM_SETCOLUMNSORTABLE, (WPARAM)column, flag); }
  LRESULT SetColumnSortMark(int column, BOOL on) { return Send(HGM_SETCOLUMNSORTMARK, (WPARAM)column, on); }

 protected:
  LPCSTR ClassName() const override { return WIDGETS_GRIDCLASS; }
};

// ---- The grid's data source -----------------------------------------------------------
class CHGridBuffer : public CObject {
  DECLARE_DYNAMIC(CHGridBuffer)
 public:
  CHGridBuffer() = default;
  ~CHGridBuffer() override;
  // 1 when the buffer was registered with the grid (0: no node was made).
  int Attach(CHGrid* grid);
  // 1 when a node was removed.  The grid's callback goes only when no other
  // buffer still serves that grid.
  int Detach();
  CHGrid* GetGrid() const { return m_pGrid; }

  virtual WORD GetRow(DWORD, LPARAM) { return 1; }
  virtual WORD UpdateRow(DWORD, LPARAM) { return 1; }
  virtual WORD InsertRow(DWORD, LPARAM) { return 1; }
  virtual WORD DeleteRow(DWORD, LPARAM) { return 1; }
  virtual WORD CommitRow(DWORD, LPARAM) { return 0; }
  virtual WORD IsCellEditable(WORD, WORD, LPARAM) { return 0; }
  virtual WORD OnRequest6(DWORD, LPARAM) { return 1; }

  // The one callback of every grid of the program.
  static WORD GridDataCallback(HWND grid, WORD request, DWORD value1, LPARAM value2);

 protected:
  CHGrid* m_pGrid = nullptr;
};

// Grid windows to their buffers, in the order they were attached; the first
// match answers.  Nodes live in global-memory blocks.
class CHGridBufferList {
 public:
  CHGridBufferList() = default;
  ~CHGridBufferList();
  static CHGridBufferList& Get();
  HGDATAPROC Callback();
  BOOL Add(HWND grid, CHGridBuffer* buffer);
  // The window the buffer's node recorded (0 when it has none).
  HWND WindowOf(const CHGridBuffer* buffer) const;
  BOOL Remove(const CHGridBuffer* buffer);
  CHGridBuffer* Find(HWND grid) const;
  int CountFor(HWND grid) const;
  // Tests make node blocks fail.
  static void FailNextAllocation(bool fail);

  struct Node;

 private:
  HGLOBAL m_head = nullptr;
  HGDATAPROC m_callback = nullptr;
};

// ---- The grid view --------------------------------------------------------------------
class CHGridView : public CView {
  DECLARE_DYNCREATE(CHGridView)
 public:
  CHGridView();
  ~CHGridView() override;
  BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
              UINT nID, CCreateContext* pContext = nullptr) override;
  BOOL DestroyWindow() override { return CView::DestroyWindow(); }
  CHGrid* GetGrid() const { return m_pGrid; }
  void OnDraw(CDC*) override {}

  virtual LPCSTR GetGridWindowName() { return nullptr; }
  virtual DWORD GetGridStyle() { return 0x500013E8; }
  virtual void OnGridCreated() {}
  virtual void OnGridNotify16() {}
  virtual void OnGridNotify5() {}
  virtual void OnGridDblClk() {}
  virtual void OnGridNotify13() {}
  virtual void OnGridNotify2() {}
  virtual void OnGridRowEdited() {}
  virtual void OnGridDeleteRequest() {}
  virtual void OnGridRefreshRequest() {}
  virtual void OnGridNotify18() {}
  virtual void OnGridNotify15() {}
  virtual void OnGridSelChange() {}
  virtual void OnGridNotify24() {}
  virtual void OnGridNotify25() {}
  virtual void OnGridNotify1() {}
  virtual void OnGridLayoutChange() {}
  virtual void OnGridHScrollChange();
  virtual void OnGridVScrollChange();
  virtual void OnGridHRangeChange();
  virtual void OnGridVRangeChange();

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnDestroy();
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  // One dispatcher for every routed notification code.
  afx_msg void OnGridNotify(UINT code);

 protected:
  CHGrid* m_pGrid = nullptr;
  DECLARE_MESSAGE_MAP()
};
