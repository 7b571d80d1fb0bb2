// The tip toolbar and its tip window.
#include "tiptoolbar.h"

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <cstring>

// ---- CToolTipWnd --------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CToolTipWnd, CWnd)

BEGIN_MESSAGE_MAP(CToolTipWnd, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CToolTipWnd::CToolTipWnd(LPCSTR lpszClassName) : m_strClassName(lpszClassName ? lpszClassName : "") {}

// Sizes the window to its text, moves it onto the screen and creates it. Text and font must be set
// before, as the size is not worked out again later. The screen's DC does the measuring because
// the tip has no window yet.
BOOL CToolTipWnd::ShowAt(CPoint point, int nShape) {
  HDC dc = ::GetDC(nullptr);
  HGDIOBJ old = m_pFont ? ::SelectObject(dc, m_pFont->GetSafeHandle()) : nullptr;
  // The extra character gives the centred text some room at its sides.
  CString measured = m_strText + "1";
  SIZE ext{0, 0};
  ::GetTextExtentPoint(dc, measured, measured.GetLength(), &ext);
  if (old) ::SelectObject(dc, old);
  ::ReleaseDC(nullptr, dc);
  int cx = ext.cx + 2;
  // A quarter of the text height is added as room, and 2 pixels for the outline: 16 becomes 22.
  int cy = ext.cy + ext.cy / 4 + 2;
  int screenX = ::GetSystemMetrics(SM_CXSCREEN), screenY = ::GetSystemMetrics(SM_CYSCREEN);
  // Keeps 6 pixels free at the right: on a screen 1024 wide, a tip of 100 at 950 moves to 918. The
  // test against 0 comes later, so a tip wider than the screen shows its beginning.
  if (point.x + cx > screenX - 6) point.x = screenX - cx - 6;
  // Kept wholly on the screen: a tip off its edge cannot be read.
  if (point.x < 0) point.x = 0;
  if (point.y + cy > screenY) point.y = screenY - cy;
  if (point.y < 0) point.y = 0;
  // Only shape 1 has round corners. Any other number, such as tip style 2, falls back to the
  // rectangle.
  m_nShape = nShape > 1 ? 0 : std::max(0, nShape);
  // No title: a titled top-level window is published to the whole session.
  if (!CreateEx(0, m_strClassName, "", WS_POPUP, point.x, point.y, cx, cy, nullptr, nullptr)) return FALSE;
  // Shown without activation, so the window the user works in stays active.
  ShowWindow(SW_SHOWNOACTIVATE);
  return TRUE;
}

BOOL CToolTipWnd::OnEraseBkgnd(CDC*) { return TRUE; }  // painting covers it all

void CToolTipWnd::OnPaint() {
  CPaintDC dc(this);
  CRect r;
  GetClientRect(r);
  CBrush yellow(RGB(255, 255, 128));
  CBrush* oldBrush = dc.SelectObject(&yellow);
  if (m_nShape == 1) dc.RoundRect(r.left, r.top, r.right, r.bottom, 5, 10);
  else dc.Rectangle(r.left, r.top, r.right, r.bottom);
  // The brush has to leave the DC before its destructor deletes it at the end of the method.
  dc.SelectObject(oldBrush);
  CFont* oldFont = m_pFont ? dc.SelectObject(m_pFont) : nullptr;
  dc.SetTextColor(RGB(0, 0, 0));
  dc.SetBkMode(TRANSPARENT);
  dc.DrawText(m_strText, m_strText.GetLength(), r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  if (oldFont) dc.SelectObject(oldFont);
}

// The tip frees itself together with its window. A pointer to it can therefore go stale, which is
// why the bar goes through GetTipWnd.
void CToolTipWnd::PostNcDestroy() { delete this; }

// ---- CToolTipBar --------------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CToolTipBar, CToolBar)

BEGIN_MESSAGE_MAP(CToolTipBar, CToolBar)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

namespace {
constexpr UINT kIdlePrompt = 0xE001;
constexpr int kTipTextMax = 31;
}  // namespace

CToolTipBar::CToolTipBar() {
  m_strTipClass = AfxRegisterWndClass(CS_SAVEBITS, ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
}

CToolTipBar::~CToolTipBar() {
  // The tip goes before the font, because it paints with the font the bar owns.
  if (CToolTipWnd* tip = GetTipWnd()) tip->DestroyWindow();
  delete m_pTipFont;
}

// Compares the stored pointer without using it. The handle must still be a window and belong to
// that same object, since Windows may give an old handle value to a new window.
CToolTipWnd* CToolTipBar::GetTipWnd() const {
  if (!m_pTipWnd || !m_hTipWnd || !::IsWindow(m_hTipWnd)) return nullptr;
  return CWnd::FromHandlePermanent(m_hTipWnd) == m_pTipWnd ? m_pTipWnd : nullptr;
}

void CToolTipBar::SetSystemFont(BOOL bSystem) {
  m_bSystemFont = bSystem ? 1 : 0;
  RecreateTipFont();
}

void CToolTipBar::ShowBar(BOOL bShow) {
  m_bShowBar = bShow ? 1 : 0;
  if (m_hWnd) ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

CFont* CToolTipBar::GetTipFont() const {
  // The flag is kept apart from the pointer, so a font that could not be made stays null and is
  // not tried again on each call.
  if (!m_bTipFontMade) {
    m_pTipFont = MakeTipFont();
    m_bTipFontMade = true;
  }
  return m_pTipFont;
}

void CToolTipBar::RecreateTipFont() {
  // Not made yet: it is made as it is now set when first needed.
  if (!m_bTipFontMade) return;
  // The tip on the screen paints with the bar's font: it is given the new
  // one before the old one goes.
  CFont* old = m_pTipFont;
  m_pTipFont = MakeTipFont();
  if (CToolTipWnd* tip = GetTipWnd()) {
    tip->SetTipFont(m_pTipFont);
    tip->Invalidate();
  }
  delete old;
}

CFont* CToolTipBar::MakeTipFont() const {
  LOGFONT lf;
  std::memset(&lf, 0, sizeof lf);
  if (::GetObject(::GetStockObject(SYSTEM_FONT), sizeof lf, &lf) == 0) return nullptr;
  // Two pixels smaller whichever way the height is given.
  lf.lfHeight = lf.lfHeight < 0 ? std::min(-1, (int)lf.lfHeight + 2) : std::max(1, (int)lf.lfHeight - 2);
  // Width 0 lets the system choose the width that suits the new height.
  lf.lfWidth = 0;
  lf.lfWeight = FW_NORMAL;
  if (m_bSystemFont != 1) lstrcpyn(lf.lfFaceName, "MS Sans Serif", LF_FACESIZE);
  auto* font = new CFont;
  if (!font->CreateFontIndirect(&lf)) {
    delete font;
    return nullptr;
  }
  return font;
}

// The close is only posted, so the window lives on for a moment, but the bar forgets it at once
// and can put up the next tip.
void CToolTipBar::CloseTipWnd() {
  if (CToolTipWnd* tip = GetTipWnd()) tip->PostMessage(WM_CLOSE);
  m_pTipWnd = nullptr;
  m_hTipWnd = nullptr;
}

// With bForget FALSE the current ID stays, so UpdateTip can tell that the cursor has just left a
// button. The wait starts afresh in either case.
void CToolTipBar::HideTip(BOOL bForget) {
  if (m_bPromptShown) {
    if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_SETMESSAGESTRING, kIdlePrompt, 0);
    m_bPromptShown = 0;
    CloseTipWnd();
  }
  if (bForget) m_nCurrentID = 0;
  m_dwRestStart = 0;
}

int CToolTipBar::ButtonFromPoint(CPoint client, bool* isControl) {
  *isControl = false;
  // The places of embedded controls are tried first, because for these UpdateTip expects the
  // control's own window under the cursor and not the bar's.
  for (int k = 0; k < m_controlButtons.GetSize(); ++k) {
    int index = m_controlButtons[k];
    CRect r;
    GetItemRect(index, r);
    if (r.PtInRect(client)) {
      *isControl = true;
      return index;
    }
  }
  return HitTest(client);
}

// One step of the tip's course, run at idle time. TRUE asks for another pass soon, as while a wait
// is running; FALSE means nothing is pending until the next idle message.
BOOL CToolTipBar::UpdateTip() {
  CWnd* main = AfxGetMainWnd();
  HWND active = ::GetActiveWindow();
  bool ours = active && ::GetWindowTask(active) == ::GetCurrentTask();
  if (!main || !main->IsWindowEnabled() || main->IsIconic() || !m_hWnd || !IsWindowVisible() ||
      (!m_bFlyby && !m_bShowTips) || m_bSuspended || !ours) {
    HideTip(TRUE);
    return FALSE;
  }
  CPoint cursor;
  ::GetCursorPos(&cursor);
  CRect barRect;
  GetWindowRect(barRect);
  if (!barRect.PtInRect(cursor)) {
    HideTip(TRUE);
    return FALSE;
  }
  CPoint client = cursor;
  ScreenToClient(&client);
  bool isControl = false;
  int index = ButtonFromPoint(client, &isControl);
  if (index < 0) {
    HideTip(FALSE);
    // Between buttons the ID becomes -1. It matches no button but is not 0, so the next button
    // counts as coming from another one and its tip follows without the wait.
    if (m_nCurrentID > 0) m_nCurrentID = -1;
    return FALSE;
  }
  int id = (int)GetItemID(index);
  // Another window may lie over the bar at this point; then no tip belongs there.
  HWND under = ::WindowFromPoint(cursor);
  HWND expected = isControl ? ::GetDlgItem(m_hWnd, id) : m_hWnd;
  if (!under || under != expected) {
    HideTip(TRUE);
    return FALSE;
  }
  if (id == m_nCurrentID) {
    m_dwRestStart = 0;
    return FALSE;
  }
  DWORD now = ::GetTickCount();
  if (m_nCurrentID != 0) {
    // Coming from another button: its tip goes and this one follows
    // without a new wait.
    HideTip(TRUE);
    // HideTip has just set the rest start to 0, so the value stored below is the delay itself.
    // With a delay of 500 and a tick count of 3600000, the next pass finds a rest of 3599500 and
    // shows the tip.
    now = m_dwRestStart + m_nTipDelay;
  }
  if (m_dwRestStart == 0) {
    // 0 stands for no wait running, so a tick count of 0 is stored as 1.
    m_dwRestStart = now ? now : 1;
    return TRUE;
  }
  DWORD rested = now - m_dwRestStart;
  if (m_bShowTips && rested < 65536 && rested <= m_nTipDelay) return TRUE;
  if (m_bFlyby) main->PostMessage(WM_SETMESSAGESTRING, (WPARAM)id, 0);
  m_nCurrentID = id;
  m_dwRestStart = 0;
  // Set for the tip as well as for the prompt: HideTip closes the tip only while this flag is on.
  m_bPromptShown = 1;
  CloseTipWnd();
  if (!m_bShowTips) return FALSE;

  CRect button;
  GetItemRect(index, button);
  ClientToScreen(button);
  auto* tip = new CToolTipWnd(m_strTipClass);
  tip->SetText(GetTipText((UINT)id));
  tip->SetTipFont(GetTipFont());
  if (!tip->ShowAt(GetTipPosition(button), m_nTipStyle)) {
    delete tip;
    return TRUE;
  }
  m_pTipWnd = tip;
  m_hTipWnd = tip->m_hWnd;
  return TRUE;
}

CString CToolTipBar::TipFromMenuText(LPCSTR lpszText) {
  std::string s = lpszText ? lpszText : "";
  // find gives npos, the largest value, when there is no match, so the minimum is the earlier cut.
  // "&Open...\tCtrl+O" becomes "Open".
  size_t cut = std::min(s.find("..."), s.find('\t'));
  if (cut != std::string::npos) s.resize(cut);
  s.erase(std::remove(s.begin(), s.end(), '&'), s.end());
  if (s.size() > (size_t)kTipTextMax) s.resize(kTipTextMax);
  return CString(s.c_str());
}

// Takes the words in the first parentheses, else the first word: "Show a file (Open)" gives "Open"
// and "Save the file" gives "Save". Without a closing parenthesis the rest of the text is used.
CString CToolTipBar::TipFromString(LPCSTR lpszText) {
  std::string s = lpszText ? lpszText : "";
  size_t open = s.find('(');
  if (open != std::string::npos) {
    size_t close = s.find(')', open + 1);
    s = s.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
  } else {
    size_t blank = s.find(' ');
    if (blank != std::string::npos) s.resize(blank);
  }
  if (s.size() > (size_t)kTipTextMax) s.resize(kTipTextMax);
  return CString(s.c_str());
}

// The menu's text for the command comes first, then the string resource with the same ID, each
// shortened by its own rule.
CString CToolTipBar::GetTipText(UINT nID) const {
  CFrameWnd* frame = GetParentFrame();
  HMENU menu = frame ? ::GetMenu(frame->m_hWnd) : nullptr;
  char buf[65] = {0};
  if (menu && ::GetMenuString(menu, nID, buf, 32, MF_BYCOMMAND) > 0) return TipFromMenuText(buf);
  if (::LoadString(AfxGetResourceHandle(), nID, buf, 64) > 0) return TipFromString(buf);
  return "Not Defined";
}

CPoint CToolTipBar::GetTipPosition(const CRect& rcButton) {
  CPoint pt;
  ::GetCursorPos(&pt);
  QImage shape;
  if (!PelquinIconImage(::GetCursor(), &shape) || shape.isNull()) return pt;
  // Finds the lowest row of the cursor's picture that is not transparent, so the tip starts just
  // below what is visible: row 20 with the cursor at 100 gives 121. A fully transparent picture
  // leaves -1 and thus the cursor's own height.
  int lowest = -1;
  for (int y = shape.height() - 1; y >= 0 && lowest < 0; --y)
    for (int x = 0; x < shape.width(); ++x)
      if (qAlpha(shape.pixel(x, y)) != 0) {
        lowest = y;
        break;
      }
  int y = pt.y + lowest + 1;
  if (y + ::GetSystemMetrics(SM_CYCURSOR) > ::GetSystemMetrics(SM_CYSCREEN)) {
    LOGFONT lf;
    std::memset(&lf, 0, sizeof lf);
    if (CFont* font = GetTipFont()) ::GetObject(font->GetSafeHandle(), sizeof lf, &lf);
    int height = std::abs((int)lf.lfHeight);
    // Too near the bottom of the screen, the tip goes above the button instead, by the font's
    // height and 5 pixels.
    y = rcButton.top - (height + 5);
    if (m_nTipStyle == 2) y -= 5;
    if (m_bSystemFont == 1) y -= 2;
  }
  return CPoint(pt.x, y);
}

LRESULT CToolTipBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam) {
  // The wait needs no timer: an empty message wakes the loop, and once the queue is empty again
  // the next idle pass looks at the clock.
  if (UpdateTip()) PostMessage(WM_NULL);
  return CToolBar::OnIdleUpdateCmdUI(wParam, lParam);
}

void CToolTipBar::OnLButtonDown(UINT nFlags, CPoint point) {
  HideTip(TRUE);
  // No tip comes up while the button is held; OnLButtonUp allows them again.
  m_bSuspended = 1;
  CToolBar::OnLButtonDown(nFlags, point);
}

void CToolTipBar::OnLButtonUp(UINT nFlags, CPoint point) {
  m_bSuspended = 0;
  CToolBar::OnLButtonUp(nFlags, point);
}
