// Control bars: the status bar and the toolbar.
#include <algorithm>

#include "afxext.h"
#include "afximpl.h"

// ---- CControlBar --------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CControlBar, CWnd)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

BOOL CControlBar::CreateBar(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  // A style that names no edge is given the top one. OnSizeParent picks its branch by these bits,
  // and with none of them set the bar would cover the whole free area without taking any of it
  // from the frame.
  m_dwStyle = dwStyle & CBRS_ALIGN_ANY ? dwStyle : (dwStyle | CBRS_TOP);
  LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW),
                                   (HBRUSH)(uintptr_t)(COLOR_BTNFACE + 1));
  // The bar's own style bits are kept in m_dwStyle, not in the window.
  DWORD style = (dwStyle & 0xFFFF0000L) | WS_CHILD;
  // The window starts with an empty rectangle. Its real place comes later, when the parent lays
  // itself out and OnSizeParent runs.
  if (!CWnd::Create(cls, nullptr, style, CRect(0, 0, 0, 0), pParentWnd, nID)) return FALSE;
  // Frames lay their bars out in z-order: the bar made first is nearest its edge.
  ::SetWindowPos(m_hWnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return TRUE;
}

// Gives the size the bar would like, not the one it gets. A stretched bar asks for 32767 along its
// length, and OnSizeParent cuts that down to the room there is. Derived bars fill in their
// thickness on top of this.
CSize CControlBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  CSize size;
  if (bStretch) {
    if (bHorz) size.cx = 32767;
    else size.cy = 32767;
  }
  return size;
}

// Takes this bar's strip off the free rectangle that lParam carries and leaves the rest for the
// bars and the view that follow. With a free area from 0 to 300 and a top bar 25 high, the bar
// gets 0 to 25 and rect.top becomes 25. A hidden bar returns early and so takes no room.
LRESULT CControlBar::OnSizeParent(WPARAM, LPARAM lParam) {
  auto* layout = (AFX_SIZEPARENTPARAMS*)lParam;
  if (!layout || !(GetStyle() & WS_VISIBLE)) return 0;
  CRect avail(layout->rect);
  bool horz = (m_dwStyle & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0;
  CSize size = CalcFixedLayout(layout->bStretch, horz);
  CRect r = avail;
  if (m_dwStyle & CBRS_ALIGN_TOP) {
    // The limit keeps the free rectangle from turning inside out in a small frame. With 10 pixels
    // left and a bar 25 high, the bar gets 10 and the rest is empty. The other three edges work
    // the same way.
    r.bottom = std::min(avail.bottom, avail.top + size.cy);
    layout->rect.top = r.bottom;
  } else if (m_dwStyle & CBRS_ALIGN_BOTTOM) {
    r.top = std::max(avail.top, avail.bottom - size.cy);
    layout->rect.bottom = r.top;
  } else if (m_dwStyle & CBRS_ALIGN_LEFT) {
    r.right = std::min(avail.right, avail.left + size.cx);
    layout->rect.left = r.right;
  } else if (m_dwStyle & CBRS_ALIGN_RIGHT) {
    r.left = std::max(avail.left, avail.right - size.cx);
    layout->rect.right = r.left;
  }
  // The move has to come before Layout, because the status bar's Layout reads the client
  // rectangle. Layout is called even when the size stays the same, as Windows then sends no
  // WM_SIZE.
  MoveWindow(r, TRUE);
  Layout();
  return 0;
}

// Brings the bar's items up to date while the program is idle. wParam says whether items without a
// handler are to be disabled. Hidden bars, and bars outside a frame, are passed over.
LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
  if (!(GetStyle() & WS_VISIBLE)) return 0;
  CFrameWnd* target = GetParentFrame();
  if (target) OnUpdateCmdUI(target, (BOOL)wParam);
  return 0;
}

// Paints the face and the border lines. The derived bars call this first and draw their items on
// top, so it must fill the whole client area: nothing else erases the old picture.
void CControlBar::DoPaint(CDC* pDC) {
  CRect r;
  GetClientRect(r);
  CBrush face(::GetSysColor(COLOR_BTNFACE));
  pDC->FillRect(r, &face);
  CPen light(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT)), dark(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
  CPen* old = pDC->SelectObject(&light);
  if (m_dwStyle & CBRS_BORDER_TOP) {
    pDC->MoveTo(0, 0);
    pDC->LineTo(r.right, 0);
  }
  pDC->SelectObject(&dark);
  if (m_dwStyle & CBRS_BORDER_BOTTOM) {
    // Rows count from 0, so the last visible one is the height less 1: row 24 in a bar 25 high.
    pDC->MoveTo(0, r.bottom - 1);
    pDC->LineTo(r.right, r.bottom - 1);
  }
  // The old pen goes back before light and dark are destroyed at the end of the method, since GDI
  // does not delete a pen that is still selected.
  pDC->SelectObject(old);
}

void CControlBar::OnPaint() {
  CPaintDC dc(this);
  DoPaint(&dc);
}

BOOL CControlBar::OnEraseBkgnd(CDC*) { return TRUE; }  // DoPaint covers the whole bar

// This is the last call a window object gets, so the object may delete itself here. A bar with
// m_bAutoDelete set must therefore come from new, and nothing may touch it afterwards.
void CControlBar::PostNcDestroy() {
  if (m_bAutoDelete) delete this;
}

// ---- CStatusBar ---------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
ON_MESSAGE(WM_SETTEXT, OnSetText)
ON_MESSAGE(WM_GETTEXT, OnGetText)
ON_MESSAGE(WM_GETTEXTLENGTH, OnGetTextLength)
ON_WM_SIZE()
END_MESSAGE_MAP()

CStatusBar::~CStatusBar() = default;

// The borders are set before the window is made, because Layout and CalcFixedLayout use them and
// messages can arrive as soon as the window exists.
BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  m_cyTopBorder = 2;
  m_cyBottomBorder = 1;
  m_cxLeftBorder = 2;
  m_cxRightBorder = 2;
  return CreateBar(pParentWnd, dwStyle, nID);
}

// Keeps just the handle and does not delete it, so the font has to outlive its use here.
// SetIndicators measures its texts with the font set at that moment, so set the font first.
void CStatusBar::SetFont(CFont* pFont, BOOL bRedraw) {
  m_hFont = (HFONT)pFont->GetSafeHandle();
  Layout();
  if (bRedraw && m_hWnd) Invalidate();
}

// Measures in the bar's own font, because a borrowed DC comes with the system font. Without a
// window GetDC(nullptr) gives the screen's DC, so panes can be measured before the bar is created.
int CStatusBar::TextWidth(LPCSTR text) const {
  HDC dc = ::GetDC(m_hWnd);
  HGDIOBJ old = m_hFont ? ::SelectObject(dc, m_hFont) : nullptr;
  SIZE s{0, 0};
  ::GetTextExtentPoint(dc, text, lstrlen(text), &s);
  // The DC is handed back with the font it came with, so m_hFont is not left selected in it.
  if (old) ::SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  return s.cx;
}

// Builds the panes anew from a list of IDs, each of which is also the ID of the string that gives
// the pane its first text and its width. Texts and styles set earlier are lost. If a string is
// missing the result is FALSE, yet all the panes are made.
BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
  if (nIDCount < 0 || (nIDCount > 0 && !lpIDArray)) return FALSE;
  m_items.assign((size_t)nIDCount, Item{});
  BOOL ok = TRUE;
  for (int i = 0; i < nIDCount; ++i) {
    Item& it = m_items[(size_t)i];
    it.nID = lpIDArray[i];
    // A separator has no string to load, so it keeps the text and width that a new Item starts
    // with.
    if (it.nID != ID_SEPARATOR) {
      if (!it.strText.LoadString(it.nID)) ok = FALSE;  // an indicator without its string
      it.cxWidth = TextWidth(it.strText);
    }
  }
  // Pane 0 becomes the message area: it has no border and takes the width the others leave. Layout
  // relies on such a stretching pane at the left.
  if (!m_items.empty()) m_items[0].nStyle |= SBPS_STRETCH | SBPS_NOBORDERS;
  Layout();
  if (m_hWnd) Invalidate();
  return ok;
}

// Gives the first pane with this ID, or -1. Separators are found too, unlike in
// CToolBar::CommandToIndex, so ID_SEPARATOR leads to the first of them.
int CStatusBar::CommandToIndex(UINT nIDFind) const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i].nID == nIDFind) return (int)i;
  return -1;
}

UINT CStatusBar::GetItemID(int nIndex) const {
  return nIndex >= 0 && nIndex < GetCount() ? m_items[(size_t)nIndex].nID : 0;
}

// The height follows the font: a tmHeight of 13 gives 13 + 4 + 2 + 1 = 20 with the borders that
// Create sets. It replaces whatever height the base class gave; only the width is kept.
CSize CStatusBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  CSize size = CControlBar::CalcFixedLayout(bStretch, bHorz);
  TEXTMETRIC tm{};
  HDC dc = ::GetDC(m_hWnd);
  HGDIOBJ old = m_hFont ? ::SelectObject(dc, m_hFont) : nullptr;
  ::GetTextMetrics(dc, &tm);
  if (old) ::SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  size.cy = tm.tmHeight + 4 + m_cyTopBorder + m_cyBottomBorder;
  return size;
}

// Places the panes in two passes. Take a client area 300 wide, side borders of 2, a gap of 2, and
// a stretching pane followed by panes of width 40 and 30. From the right, the last gets 264 to 298
// and the middle one 218 to 262; the stretching pane then gets 2 to 216.
void CStatusBar::Layout() {
  // The rectangles are reset before the early return, so m_rects has as many entries as m_items
  // even while there is no window. They are simply empty then.
  m_rects.assign(m_items.size(), CRect());
  if (!m_hWnd || m_items.empty()) return;
  CRect client;
  GetClientRect(client);
  int top = client.top + m_cyTopBorder, bottom = client.bottom - m_cyBottomBorder;
  // Fixed panes from the right; the stretching pane takes what is left.
  int right = client.right - m_cxRightBorder;
  // The test comes before the decrement, so the unsigned index stops at 0 instead of wrapping
  // round.
  for (size_t i = m_items.size(); i-- > 0;) {
    if (m_items[i].nStyle & SBPS_STRETCH) break;
    int w = m_items[i].cxWidth + 4;
    m_rects[i] = CRect(right - w, top, right, bottom);
    right -= w + m_cxPaneGap;
  }
  int left = client.left + m_cxLeftBorder;
  for (size_t i = 0; i < m_items.size(); ++i) {
    if (!(m_items[i].nStyle & SBPS_STRETCH)) break;
    // In a bar too narrow for its fixed panes, right can lie to the left of left. The larger of
    // the two gives an empty pane rather than a reversed one.
    m_rects[i] = CRect(left, top, std::max(left, right), bottom);
    left = m_rects[i].right + m_cxPaneGap;
  }
}

void CStatusBar::OnSize(UINT nType, int cx, int cy) {
  CControlBar::OnSize(nType, cx, cy);
  Layout();
}

// The rectangle is in client coordinates, as the last Layout left it. An index out of range gives
// an empty one.
void CStatusBar::GetItemRect(int nIndex, LPRECT lpRect) const {
  if (!lpRect) return;
  if (nIndex < 0 || nIndex >= (int)m_rects.size()) *lpRect = RECT{0, 0, 0, 0};
  else *lpRect = m_rects[(size_t)nIndex];
}

void CStatusBar::GetPaneText(int nIndex, CString& rString) const {
  rString = nIndex >= 0 && nIndex < GetCount() ? m_items[(size_t)nIndex].strText : CString();
}

CString CStatusBar::GetPaneText(int nIndex) const {
  CString s;
  GetPaneText(nIndex, s);
  return s;
}

// A null text counts as an empty one. The result is FALSE only for a bad index. The pane keeps its
// width whatever the length of the text.
BOOL CStatusBar::SetPaneText(int nIndex, LPCSTR lpszNewText, BOOL bUpdate) {
  if (nIndex < 0 || nIndex >= GetCount()) return FALSE;
  Item& it = m_items[(size_t)nIndex];
  CString text(lpszNewText ? lpszNewText : "");
  // Update handlers set the same text again and again while the program is idle. Leaving here
  // spares the pane a repaint each time.
  if (it.strText == text) return TRUE;
  it.strText = text;
  if (bUpdate && m_hWnd && nIndex < (int)m_rects.size()) InvalidateRect(m_rects[(size_t)nIndex]);
  return TRUE;
}

void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const {
  if (nIndex < 0 || nIndex >= GetCount()) {
    nID = nStyle = 0;
    cxWidth = 0;
    return;
  }
  const Item& it = m_items[(size_t)nIndex];
  nID = it.nID;
  nStyle = it.nStyle;
  cxWidth = it.cxWidth;
}

// Replaces the ID, style and width together but leaves the text. The style is taken whole, so a
// caller changing pane 0 has to pass SBPS_STRETCH again if the pane should go on stretching.
void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth) {
  if (nIndex < 0 || nIndex >= GetCount()) return;
  Item& it = m_items[(size_t)nIndex];
  it.nID = nID;
  it.nStyle = nStyle;
  it.cxWidth = std::max(0, cxWidth);
  Layout();
  if (m_hWnd) Invalidate();
}

UINT CStatusBar::GetPaneStyle(int nIndex) const {
  return nIndex >= 0 && nIndex < GetCount() ? m_items[(size_t)nIndex].nStyle : 0;
}

// An unchanged style ends here, which keeps idle updates from repainting the bar. A changed one
// needs a new Layout, because SBPS_STRETCH may be among the changed bits.
void CStatusBar::SetPaneStyle(int nIndex, UINT nStyle) {
  if (nIndex < 0 || nIndex >= GetCount() || m_items[(size_t)nIndex].nStyle == nStyle) return;
  m_items[(size_t)nIndex].nStyle = nStyle;
  Layout();
  if (m_hWnd) Invalidate();
}

LRESULT CStatusBar::OnSetText(WPARAM, LPARAM lParam) {
  // The window's text is pane 0: the frame's prompts arrive this way.
  if (GetCount() == 0) return TRUE;
  SetPaneText(0, (LPCSTR)lParam, TRUE);
  return TRUE;
}

// wParam is the size of the buffer with its ending zero. For the text "Ready" and a buffer of 4,
// "Rea" is copied and 3 returned.
LRESULT CStatusBar::OnGetText(WPARAM wParam, LPARAM lParam) {
  auto* buf = (LPSTR)lParam;
  if (!buf || wParam == 0) return 0;
  CString s = GetPaneText(0);
  lstrcpyn(buf, s, (int)wParam);
  return lstrlen(buf);
}

// Must speak of the same pane as OnGetText, since callers size their buffer from this length plus
// one.
LRESULT CStatusBar::OnGetTextLength(WPARAM, LPARAM) { return GetCount() ? m_items[0].strText.GetLength() : 0; }

// Status panes: disabled panes show no text, a checked pane pops out.
struct CStatusCmdUI : CCmdUI {
  // The bar whose pane m_nIndex is being updated. OnUpdateCmdUI sets it before the first handler
  // runs; it is not owned.
  CStatusBar* bar;
  void Enable(BOOL bOn) override {
    m_bEnableChanged = TRUE;
    // The style is read, one bit cleared and the result written back, so that the pane's other
    // bits, such as SBPS_STRETCH, survive the update.
    UINT style = bar->GetPaneStyle((int)m_nIndex) & ~SBPS_DISABLED;
    bar->SetPaneStyle((int)m_nIndex, bOn ? style : (style | SBPS_DISABLED));
  }
  void SetCheck(int nCheck) override {
    UINT style = bar->GetPaneStyle((int)m_nIndex) & ~SBPS_POPOUT;
    bar->SetPaneStyle((int)m_nIndex, nCheck ? (style | SBPS_POPOUT) : style);
  }
  void SetText(LPCSTR lpszText) override { bar->SetPaneText((int)m_nIndex, lpszText); }
};

// Offers each pane that is not a separator to the update handlers, reusing one state object. The
// number of panes is read once, so a handler must not change it during the loop.
void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL) {
  CStatusCmdUI state;
  state.bar = this;
  state.m_pOther = this;
  state.m_nIndexMax = (UINT)GetCount();
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
    state.m_nID = m_items[state.m_nIndex].nID;
    if (state.m_nID != ID_SEPARATOR) state.DoUpdate(pTarget, FALSE);  // panes are never disabled for want of a handler
  }
}

// Draws borders and texts over the face that the base class has painted. The rectangles come from
// Layout, so that must have run after the last change to the panes.
void CStatusBar::DoPaint(CDC* pDC) {
  CControlBar::DoPaint(pDC);
  CFont* oldFont = m_hFont ? pDC->SelectObject(CFont::FromHandle(m_hFont)) : nullptr;
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(::GetSysColor(COLOR_BTNTEXT));
  for (size_t i = 0; i < m_items.size() && i < m_rects.size(); ++i) {
    CRect r = m_rects[i];
    const Item& it = m_items[i];
    if (!(it.nStyle & SBPS_NOBORDERS)) {
      // A normal pane looks sunken: shadow at the left and top, highlight at the right and bottom.
      // SBPS_POPOUT swaps the two colours, which makes the pane stand out.
      CPen dark(PS_SOLID, 1, ::GetSysColor((it.nStyle & SBPS_POPOUT) ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW));
      CPen light(PS_SOLID, 1, ::GetSysColor((it.nStyle & SBPS_POPOUT) ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT));
      CPen* old = pDC->SelectObject(&dark);
      pDC->MoveTo(r.left, r.bottom - 1);
      pDC->LineTo(r.left, r.top);
      pDC->LineTo(r.right - 1, r.top);
      pDC->SelectObject(&light);
      // Goes on from the point where the darker line ended, so the two strokes meet in the corners
      // and close the frame.
      pDC->LineTo(r.right - 1, r.bottom - 1);
      pDC->LineTo(r.left, r.bottom - 1);
      pDC->SelectObject(old);
    }
    if (!(it.nStyle & SBPS_DISABLED)) {
      CRect t = r;
      t.DeflateRect(2, 1);
      // DT_NOPREFIX shows an ampersand as it is instead of underlining the next letter.
      pDC->DrawText(it.strText, it.strText.GetLength(), t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
  }
  if (oldFont) pDC->SelectObject(oldFont);
}

// ---- CToolBar -----------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

BEGIN_MESSAGE_MAP(CToolBar, CControlBar)
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_CANCELMODE()
END_MESSAGE_MAP()

CToolBar::~CToolBar() {
  // The bar owns its bitmap: LoadBitmap puts it here, and it is deleted here or when another one
  // replaces it.
  if (m_hbmImageWell) ::DeleteObject(m_hbmImageWell);
}

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  m_cxLeftBorder = 8;
  m_cyTopBorder = m_cyBottomBorder = 3;
  return CreateBar(pParentWnd, dwStyle, nID);
}

// sizeImage is also the width of one picture in the bitmap, so it has to match the way the bitmap
// was drawn. A button needs room for its frame around the picture.
void CToolBar::SetSizes(SIZE sizeButton, SIZE sizeImage) {
  m_sizeButton = sizeButton;
  m_sizeImage = sizeImage;
  Layout();
}

BOOL CToolBar::LoadBitmap(LPCSTR lpszResourceName) {
  HBITMAP bm = ::LoadBitmap(AfxGetResourceHandle(), lpszResourceName);
  if (!bm) return FALSE;
  // The old bitmap goes only after the new one has loaded. When loading fails, the bar keeps the
  // pictures it had.
  if (m_hbmImageWell) ::DeleteObject(m_hbmImageWell);
  m_hbmImageWell = bm;
  return TRUE;
}

// Builds the buttons anew from a list of command IDs. Separators use up no picture: for a button,
// a separator and a button, the buttons get pictures 0 and 1 and the gap between them is 8 wide.
BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount) {
  if (nIDCount < 0 || (nIDCount > 0 && !lpIDArray)) return FALSE;
  m_items.assign((size_t)nIDCount, Item{});
  int image = 0;
  for (int i = 0; i < nIDCount; ++i) {
    Item& it = m_items[(size_t)i];
    it.nID = lpIDArray[i];
    if (it.nID == ID_SEPARATOR) {
      it.nStyle = TBBS_SEPARATOR;
      it.cxWidth = 8;
    } else {
      it.iImage = image++;
    }
  }
  Layout();
  if (m_hWnd) Invalidate();
  return TRUE;
}

// Separators are left out, so ID_SEPARATOR gives -1 here.
int CToolBar::CommandToIndex(UINT nIDFind) const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i].nID == nIDFind && !(m_items[i].nStyle & TBBS_SEPARATOR)) return (int)i;
  return -1;
}

UINT CToolBar::GetItemID(int nIndex) const {
  return nIndex >= 0 && nIndex < GetCount() ? m_items[(size_t)nIndex].nID : 0;
}

// Sets the buttons in one row and needs no window for it. With a left border of 8 and buttons 24
// wide, the first lies from 8 to 32 and the second from 31 to 55. A separator of 8 then takes 54
// to 62, and the next button starts at 62.
void CToolBar::Layout() {
  m_rects.assign(m_items.size(), CRect());
  int x = m_cxLeftBorder;
  for (size_t i = 0; i < m_items.size(); ++i) {
    int w = (m_items[i].nStyle & TBBS_SEPARATOR) ? m_items[i].cxWidth : m_sizeButton.cx;
    m_rects[i] = CRect(x, m_cyTopBorder, x + w, m_cyTopBorder + m_sizeButton.cy);
    x += w - ((m_items[i].nStyle & TBBS_SEPARATOR) ? 0 : 1);  // neighbouring buttons share an edge
  }
}

void CToolBar::GetItemRect(int nIndex, LPRECT lpRect) const {
  if (!lpRect) return;
  if (nIndex < 0 || nIndex >= (int)m_rects.size()) *lpRect = RECT{0, 0, 0, 0};
  else *lpRect = m_rects[(size_t)nIndex];
}

UINT CToolBar::GetButtonStyle(int nIndex) const {
  return nIndex >= 0 && nIndex < GetCount() ? m_items[(size_t)nIndex].nStyle : 0;
}

void CToolBar::SetButtonStyle(int nIndex, UINT nStyle) {
  if (nIndex < 0 || nIndex >= GetCount()) return;
  Item& it = m_items[(size_t)nIndex];
  if (it.nStyle == nStyle) return;
  // Turning a button into a separator or back changes its width and moves what follows, so the
  // whole bar is laid out and painted again. Other bits change one button's look, and only that
  // button is repainted.
  bool layoutChanges = (it.nStyle & TBBS_SEPARATOR) != (nStyle & TBBS_SEPARATOR);
  it.nStyle = nStyle;
  if (layoutChanges) {
    Layout();
    if (m_hWnd) Invalidate();
  } else {
    InvalidateButton(nIndex);
  }
}

void CToolBar::GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const {
  if (nIndex < 0 || nIndex >= GetCount()) {
    nID = nStyle = 0;
    iImage = 0;
    return;
  }
  const Item& it = m_items[(size_t)nIndex];
  nID = it.nID;
  nStyle = it.nStyle;
  // For a separator iImage carries the width, the same convention that SetButtonInfo reads, so
  // values got here can be passed back there.
  iImage = (it.nStyle & TBBS_SEPARATOR) ? it.cxWidth : it.iImage;
}

void CToolBar::SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage) {
  if (nIndex < 0 || nIndex >= GetCount()) return;
  Item& it = m_items[(size_t)nIndex];
  it.nID = nID;
  it.nStyle = nStyle;
  // For a separator the image is its width, as the class library has it.
  if (nStyle & TBBS_SEPARATOR) it.cxWidth = std::max(0, iImage);
  else it.iImage = iImage;
  Layout();
  if (m_hWnd) Invalidate();
}

// Takes a point in client coordinates. Neighbours overlap by one column, and there the left button
// wins because it is tried first. Disabled buttons are hit as well; OnLButtonDown sorts them out.
int CToolBar::HitTest(CPoint point) {
  for (size_t i = 0; i < m_rects.size(); ++i)
    if (!(m_items[i].nStyle & TBBS_SEPARATOR) && m_rects[i].PtInRect(point)) return (int)i;
  return -1;
}

CSize CToolBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  CSize size = CControlBar::CalcFixedLayout(bStretch, bHorz);
  // A height set in m_cyHeight comes before the computed one. Otherwise buttons 22 high with
  // borders of 3 give a bar of 28.
  size.cy = m_cyHeight ? m_cyHeight : m_sizeButton.cy + m_cyTopBorder + m_cyBottomBorder;
  return size;
}

void CToolBar::InvalidateButton(int nIndex) {
  if (m_hWnd && nIndex >= 0 && nIndex < (int)m_rects.size()) InvalidateRect(m_rects[(size_t)nIndex]);
}

void CToolBar::OnLButtonDown(UINT, CPoint point) {
  int i = HitTest(point);
  if (i < 0 || (m_items[(size_t)i].nStyle & TBBS_DISABLED)) return;
  // From here until the release or a cancel, m_iButtonCapture holds the pressed button; a negative
  // value means that none is pressed. The mouse is captured so that the release arrives even
  // outside the bar.
  m_iButtonCapture = i;
  SetButtonStyle(i, m_items[(size_t)i].nStyle | TBBS_PRESSED);
  SetCapture();
  // Paints the pressed button at once, rather than when the message queue runs empty.
  UpdateWindow();
}

void CToolBar::OnMouseMove(UINT, CPoint point) {
  if (m_iButtonCapture < 0) return;
  // The button shows pressed only while the pointer is over it.
  bool over = HitTest(point) == m_iButtonCapture;
  UINT style = m_items[(size_t)m_iButtonCapture].nStyle;
  SetButtonStyle(m_iButtonCapture, over ? (style | TBBS_PRESSED) : (style & ~TBBS_PRESSED));
}

void CToolBar::OnLButtonUp(UINT, CPoint point) {
  if (m_iButtonCapture < 0) return;
  int i = m_iButtonCapture;
  // Cleared before the capture is released, so that a message sent by the release finds no press
  // in progress.
  m_iButtonCapture = -1;
  ::ReleaseCapture();
  Item& it = m_items[(size_t)i];
  SetButtonStyle(i, it.nStyle & ~TBBS_PRESSED);
  if (HitTest(point) != i) return;  // released elsewhere: no command
  // Only check boxes flip on a click. The reference sees the style just written, because
  // SetButtonStyle changes the item in place.
  if (it.nStyle & TBBS_CHECKBOX) SetButtonStyle(i, it.nStyle ^ TBBS_CHECKED);
  // The command goes to the frame like a menu command, after the bar has
  // finished with the mouse.
  CWnd* owner = GetParentFrame();
  if (!owner) owner = GetParent();
  if (owner) owner->PostMessage(WM_COMMAND, it.nID, 0);
}

// Something else, such as a message box, needs the mouse. The button comes up again and no command
// is sent.
void CToolBar::OnCancelMode() {
  if (m_iButtonCapture >= 0) {
    int i = m_iButtonCapture;
    m_iButtonCapture = -1;
    ::ReleaseCapture();
    SetButtonStyle(i, m_items[(size_t)i].nStyle & ~TBBS_PRESSED);
  }
  CControlBar::OnCancelMode();
}

// Toolbar buttons: disabled and checked states.
struct CToolCmdUI : CCmdUI {
  CToolBar* bar;
  void Enable(BOOL bOn) override {
    m_bEnableChanged = TRUE;
    UINT style = bar->GetButtonStyle((int)m_nIndex) & ~TBBS_DISABLED;
    // A button disabled while it is held down also loses its pressed look.
    if (!bOn) style = (style | TBBS_DISABLED) & ~TBBS_PRESSED;
    bar->SetButtonStyle((int)m_nIndex, style);
  }
  // 1 means checked and 2 undecided; any other value clears both. The button becomes a check box
  // as well, so once a handler has called this, OnLButtonUp flips the state on a click.
  void SetCheck(int nCheck) override {
    UINT style = bar->GetButtonStyle((int)m_nIndex) & ~(TBBS_CHECKED | TBBS_INDETERMINATE);
    if (nCheck == 1) style |= TBBS_CHECKED;
    else if (nCheck == 2) style |= TBBS_INDETERMINATE;
    bar->SetButtonStyle((int)m_nIndex, style | TBBS_CHECKBOX);
  }
  void SetText(LPCSTR) override {}
};

// Works like the status bar's update, except that a button whose command has no handler can be
// disabled. Here too the count is read once and must hold through the loop.
void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
  CToolCmdUI state;
  state.bar = this;
  state.m_pOther = this;
  state.m_nIndexMax = (UINT)GetCount();
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
    if (m_items[state.m_nIndex].nStyle & TBBS_SEPARATOR) continue;
    state.m_nID = m_items[state.m_nIndex].nID;
    state.DoUpdate(pTarget, bDisableIfNoHndler);
  }
}

// Draws each button's frame, edges and picture over the bar's face. Without a bitmap no memory DC
// is made, and the buttons show just their frames.
void CToolBar::DoPaint(CDC* pDC) {
  CControlBar::DoPaint(pDC);
  HDC mem = m_hbmImageWell ? ::CreateCompatibleDC(pDC->m_hDC) : nullptr;
  HGDIOBJ oldBm = mem ? ::SelectObject(mem, m_hbmImageWell) : nullptr;
  for (size_t i = 0; i < m_items.size() && i < m_rects.size(); ++i) {
    const Item& it = m_items[i];
    if (it.nStyle & TBBS_SEPARATOR) continue;
    CRect r = m_rects[i];
    // Pressed and checked buttons look the same: the edge colours are swapped and the picture
    // moves one pixel right and down.
    bool down = (it.nStyle & (TBBS_PRESSED | TBBS_CHECKED)) != 0;
    CPen frame(PS_SOLID, 1, ::GetSysColor(COLOR_WINDOWFRAME));
    CPen light(PS_SOLID, 1, ::GetSysColor(down ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT));
    CPen dark(PS_SOLID, 1, ::GetSysColor(down ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW));
    CPen* old = pDC->SelectObject(&frame);
    // The empty brush keeps Rectangle from filling the button, so the face painted by the base
    // class shows through.
    pDC->SelectStockObject(NULL_BRUSH);
    pDC->Rectangle(r);
    pDC->SelectObject(&light);
    pDC->MoveTo(r.left + 1, r.bottom - 2);
    pDC->LineTo(r.left + 1, r.top + 1);
    pDC->LineTo(r.right - 2, r.top + 1);
    pDC->SelectObject(&dark);
    pDC->LineTo(r.right - 2, r.bottom - 2);
    pDC->LineTo(r.left + 1, r.bottom - 2);
    pDC->SelectObject(old);
    if (mem) {
      // Centres the picture. In a button of 24 by 22, one of 16 by 15 starts at 4 and 3, or at 5
      // and 4 when the button is down.
      int x = r.left + (r.Width() - m_sizeImage.cx) / 2 + (down ? 1 : 0);
      int y = r.top + (r.Height() - m_sizeImage.cy) / 2 + (down ? 1 : 0);
      ::BitBlt(pDC->m_hDC, x, y, m_sizeImage.cx, m_sizeImage.cy, mem, it.iImage * m_sizeImage.cx, 0, SRCCOPY);
      if (it.nStyle & TBBS_DISABLED) {
        // Greyed: the image under a half-tone of the face colour.
        CRect g(x, y, x + m_sizeImage.cx, y + m_sizeImage.cy);
        // Covers every other pixel and shifts by one on odd rows: columns 0, 2, 4 in the first row
        // and 1, 3, 5 in the second.
        for (int yy = g.top; yy < g.bottom; ++yy)
          for (int xx = g.left + ((yy - g.top) & 1); xx < g.right; xx += 2) pDC->SetPixel(xx, yy, ::GetSysColor(COLOR_BTNFACE));
      }
    }
  }
  // The bitmap is taken out of the DC first. While it is selected there, neither LoadBitmap nor
  // the destructor could delete it.
  if (mem) {
    ::SelectObject(mem, oldBm);
    ::DeleteDC(mem);
  }
}

// ---- CDialogBar ---------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CDialogBar, CControlBar)

CDialogBar::~CDialogBar() = default;

// Makes a bar from a dialog template. The object is offered through AfxSetDialogInit, and
// AfxDlgProc ties it to the window during CreateDialogParam. The earlier candidate is put back
// afterwards, so a dialog being made further out still gets its object.
BOOL CDialogBar::Create(CWnd* pParentWnd, LPCSTR lpszTemplateName, UINT nStyle, UINT nID) {
  m_dwStyle = nStyle & CBRS_ALIGN_ANY ? nStyle : (nStyle | CBRS_TOP);
  CWnd* outer = AfxSetDialogInit(this);
  HWND h = ::CreateDialogParam(AfxGetResourceHandle(), lpszTemplateName, AfxGetSafeHwnd(pParentWnd), AfxDlgProc, 0);
  AfxSetDialogInit(outer);
  // A window that was made but not tied to this object is of no use as a bar, so it is destroyed.
  if (!h || m_hWnd != h) {
    if (h) ::DestroyWindow(h);
    return FALSE;
  }
  if (!(GetStyle() & WS_CHILD)) {  // a bar is a child of its frame whatever its template says
    // WS_CHILD is set and WS_POPUP cleared before SetParent, because SetParent does not change
    // these styles itself.
    ModifyStyle(WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_CHILD);
    ::SetParent(h, AfxGetSafeHwnd(pParentWnd));
  }
  CRect r;
  GetWindowRect(r);
  // The template's size is remembered now, before any frame layout stretches the window.
  // CalcFixedLayout keeps returning to it.
  m_sizeDefault = r.Size();
  SetDlgCtrlID((int)nID);
  ::SetWindowPos(m_hWnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ShowWindow(SW_SHOWNOACTIVATE);  // a bar is shown once made; ShowControlBar hides it
  return TRUE;
}

// Takes the thickness from the template and asks for all the length when stretched: a template of
// 200 by 30 pixels gives 32767 by 30 at the top.
CSize CDialogBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  CSize size = m_sizeDefault;
  if (bStretch) {
    if (bHorz) size.cx = 32767;
    else size.cy = 32767;
  }
  return size;
}

void CDialogBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
  // Each control is one item; the default CCmdUI enables it and sets a
  // button's check.
  CCmdUI state;
  for (HWND child = ::GetTopWindow(m_hWnd); child; child = ::GetNextWindow(child, GW_HWNDNEXT)) {
    UINT id = (UINT)::GetDlgCtrlID(child);
    if (id == 0 || id == 0xFFFF) continue;  // static labels have no command
    state.m_nID = id;
    state.m_pOther = CWnd::FromHandle(child);
    // Only buttons are disabled for want of a handler; other controls
    // are the bar's own business.
    bool button = (::SendMessage(child, WM_GETDLGCODE, 0, 0) & (DLGC_BUTTON | DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
    state.DoUpdate(pTarget, bDisableIfNoHndler && button);
  }
}

BOOL CDialogBar::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The controls' commands and notifications are the frame's.
  if (CControlBar::OnCommand(wParam, lParam)) return TRUE;
  CWnd* frame = GetParentFrame();
  if (!frame) frame = GetParent();
  // Sent rather than posted, so the pointers in a notification are still valid when the frame
  // reads them. The comma drops the frame's answer and reports the command as handled.
  return frame ? (BOOL)(frame->SendMessage(WM_COMMAND, wParam, lParam), TRUE) : FALSE;
}

BOOL CDialogBar::PreTranslateMessage(MSG* pMsg) {
  // Only Tab goes to the dialog handling. Enter and Escape would be turned into IDOK and IDCANCEL
  // there, so they are left to the program's loop.
  if (m_hWnd && pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && ::IsChild(m_hWnd, pMsg->hwnd) &&
      pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_TAB)
    return ::IsDialogMessage(m_hWnd, pMsg);
  return FALSE;
}
