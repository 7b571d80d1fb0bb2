// Property sheets and pages.
#include <algorithm>

#include "afxdlgs.h"

namespace {
// Shows several dialog pages in one window, with tabs above and four buttons below. OnCreate
// measures the pages, places everything and activates the starting page; the other pages get their
// windows when first activated. Tab clicks go to SetActivePage and buttons to PressButton; a page
// switch, OK and Apply first ask the active page to take in its data through OnKillActive and stop
// if it refuses. Sheet and pages are linked by m_pages and m_pSheet, and the sheet doesn't delete
// its pages. DoModal runs a message loop until EndDialog sets m_bDone.
const int kMargin = 6;
const int kButtonGap = 6;
// Runs parallel to kButtonText: OnCreate pairs the two by index in a loop of four, so a change to
// one needs the same change in the other and in that count.
const UINT kButtons[] = {IDOK, IDCANCEL, ID_APPLY_NOW, ID_HELP};
const char* const kButtonText[] = {"OK", "Cancel", "&Apply Now", "&Help"};

BOOL IdleNone(LONG, void*) { return FALSE; }
// DoModal passes the sheet itself as the context, so its message loop can offer messages to the
// sheet first.
BOOL SheetPreTranslate(LPMSG msg, void* context) {
  return static_cast<CPropertySheet*>(context)->PreTranslateMessage(msg);
}
}  // namespace

// ---- CPropertyPage ---------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)

CPropertyPage::CPropertyPage(LPCSTR lpszTemplateName, UINT nIDCaption) : CDialog(lpszTemplateName) {
  // With no caption id the text stays empty here and is later taken from the dialog template.
  if (nIDCaption) m_strCaption.LoadString(nIDCaption);
}
CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption) : CDialog(nIDTemplate) {
  if (nIDCaption) m_strCaption.LoadString(nIDCaption);
}
CPropertyPage::~CPropertyPage() {
  if (m_pSheet) {
    // A page that goes before its sheet leaves it.
    CPropertySheet* sheet = m_pSheet;
    m_pSheet = nullptr;
    auto& v = sheet->m_pages;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
}

BOOL CPropertyPage::CreatePage() {
  // Safe to repeat: OnCreate makes the first page to measure it, and SetActivePage then asks for
  // it again.
  if (m_hWnd) return TRUE;
  if (!CDialog::Create(m_lpszTemplateName, m_pSheet)) return FALSE;
  if (!(GetStyle() & WS_CHILD)) {  // a page is a child of its sheet whatever its template says
    // The child style has to be in place before SetParent, which doesn't change the style bits
    // itself.
    ModifyStyle(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, WS_CHILD);
    ::SetParent(m_hWnd, m_pSheet->m_hWnd);
  }
  if (m_strCaption.IsEmpty()) GetWindowText(m_strCaption);
  return TRUE;
}

BOOL CPropertyPage::OnSetActive() {
  // The first time the page's own start has filled it; afterwards the
  // members go back to the controls.
  if (m_bFirstSetActive) m_bFirstSetActive = FALSE;
  else UpdateData(FALSE);
  return TRUE;
}

// A failed UpdateData returns FALSE, which keeps this page in front and cancels the switch, OK or
// Apply that asked.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }
// Empty, along with OnCancel, so that a page's OK doesn't run CDialog's own handling on the page
// window; the sheet calls both and ends itself. Derived pages can do their saving here.
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}

void CPropertyPage::SetModified(BOOL bChanged) {
  m_bChanged = bChanged;
  if (m_pSheet) m_pSheet->UpdateApplyNow();
}

BOOL CPropertyPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  // OK and Cancel inside a page (Enter, Escape) are the sheet's.
  UINT id = LOWORD(wParam);
  // A zero low word of lParam means the command came from the keyboard and not from a control. A
  // real button in the page with one of these ids still goes to CDialog.
  if ((id == IDOK || id == IDCANCEL) && LOWORD(lParam) == 0 && m_pSheet) {
    m_pSheet->PressButton((int)id);
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

// ---- CPropertySheet --------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_CLOSE()
ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
END_MESSAGE_MAP()

CPropertySheet::CPropertySheet(LPCSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : m_strCaption(pszCaption), m_pParentWnd(pParentWnd), m_nSelectPage(iSelectPage) {}
CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
    : m_pParentWnd(pParentWnd), m_nSelectPage(iSelectPage) {
  m_strCaption.LoadString(nIDCaption);
}

CPropertySheet::~CPropertySheet() {
  // The pages may outlive the sheet; with the pointer cleared, their destructors won't reach into
  // its m_pages.
  for (CPropertyPage* p : m_pages) p->m_pSheet = nullptr;
  if (m_hWnd) DestroyWindow();
}

void CPropertySheet::AddPage(CPropertyPage* pPage) {
  // Null and pages already present are ignored, since a page listed twice would get two tabs for
  // one window.
  if (!pPage || std::find(m_pages.begin(), m_pages.end(), pPage) != m_pages.end()) return;
  pPage->m_pSheet = this;
  m_pages.push_back(pPage);
  if (m_hWnd) {
    LayoutTabs();
    Invalidate();
  }
}

void CPropertySheet::RemovePage(CPropertyPage* pPage) {
  auto it = std::find(m_pages.begin(), m_pages.end(), pPage);
  if (it != m_pages.end()) RemovePage((int)(it - m_pages.begin()));
}

void CPropertySheet::RemovePage(int nPage) {
  if (nPage < 0 || nPage >= GetPageCount()) return;
  CPropertyPage* p = m_pages[(size_t)nPage];
  bool wasActive = nPage == m_nCurPage;
  m_pages.erase(m_pages.begin() + nPage);
  // Unlinked before its window goes, so nothing the page does while being destroyed reaches the
  // sheet.
  p->m_pSheet = nullptr;
  if (p->m_hWnd) p->DestroyWindow();
  if (wasActive) {
    // The next page has now moved into index nPage, and SetActivePage returns early when the index
    // equals m_nCurPage; -1 forces a real activation. Removing the active last page of three asks
    // for index min(2, 1) = 1.
    m_nCurPage = -1;
    if (!m_pages.empty() && m_hWnd) SetActivePage(std::min(nPage, GetPageCount() - 1));
  } else if (m_nCurPage > nPage) {
    // Pages behind the removed one move down: with page 3 active, removing page 1 makes it page 2.
    --m_nCurPage;
  }
  if (m_hWnd) {
    LayoutTabs();
    Invalidate();
  }
}

CPropertyPage* CPropertySheet::GetPage(int nPage) const {
  return nPage >= 0 && nPage < GetPageCount() ? m_pages[(size_t)nPage] : nullptr;
}

void CPropertySheet::SetTitle(LPCSTR lpszText) {
  m_strCaption = lpszText;
  if (m_hWnd) SetWindowText(lpszText);
}

// A page's template size in dialog units (bounds-checked: a short or
// missing template is 0 by 0).
static CSize TemplateUnits(LPCSTR name) {
  HINSTANCE inst = AfxGetResourceHandle();
  HRSRC r = ::FindResource(inst, name, RT_DIALOG);
  // The width and height end at byte 12, so 13 bytes are the least that can be read.
  if (!r || ::SizeofResource(inst, r) < 13) return CSize(0, 0);
  auto* p = (const BYTE*)::LockResource(::LoadResource(inst, r));
  if (!p) return CSize(0, 0);
  // Both are words with the low byte first: bytes 2C 01 give 300.
  return CSize(p[9] | p[10] << 8, p[11] | p[12] << 8);
}

CSize CPropertySheet::TemplateSize(CPropertyPage* pPage) const {
  CSize units = TemplateUnits(pPage->m_lpszTemplateName);
  if (!m_sizeUnits.cx || !m_sizeUnits.cy) return CSize(0, 0);
  // Scales by the first page's real size. If its 200 units came out 400 pixels wide, a page of 150
  // units needs 300. OnCreate must have set both members; with no units to divide by, the result
  // is 0 by 0 and doesn't enlarge the page area.
  return CSize(units.cx * m_sizePixels.cx / m_sizeUnits.cx, units.cy * m_sizePixels.cy / m_sizeUnits.cy);
}

void CPropertySheet::LayoutTabs() {
  // Gives each page the tab of the same index, which OnPaint and OnLButtonDown rely on, so it has
  // to run again when m_pages changes.
  m_tabs.assign(m_pages.size(), CRect());
  HDC dc = ::GetDC(m_hWnd);
  HGDIOBJ old = m_hFont ? ::SelectObject(dc, m_hFont) : nullptr;
  TEXTMETRIC tm{};
  ::GetTextMetrics(dc, &tm);
  int x = kMargin;
  for (size_t i = 0; i < m_pages.size(); ++i) {
    CString caption = m_pages[i]->m_strCaption;
    if (caption.IsEmpty()) caption = "Page";
    SIZE s{0, 0};
    ::GetTextExtentPoint(dc, caption, caption.GetLength(), &s);
    // Twelve pixels of room around the text: a first caption 40 wide gives a tab from 6 to 58, and
    // the next starts at 58.
    m_tabs[i] = CRect(x, kMargin, x + s.cx + 12, kMargin + tm.tmHeight + 6);
    x = m_tabs[i].right;
  }
  // The font must be out of the DC before the DC is released.
  if (old) ::SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
}

void CPropertySheet::GetTabRect(int nPage, LPRECT lpRect) const {
  if (!lpRect) return;
  *lpRect = nPage >= 0 && nPage < (int)m_tabs.size() ? (RECT)m_tabs[(size_t)nPage] : RECT{0, 0, 0, 0};
}

int CPropertySheet::OnCreate(LPCREATESTRUCT lpcs) {
  if (CWnd::OnCreate(lpcs) == -1) return -1;
  // Returning -1 makes the window creation fail, so a sheet without pages can't be shown.
  if (m_pages.empty()) return -1;
  m_hFont = (HFONT)::GetStockObject(ANSI_VAR_FONT);
  if (!m_hFont) m_hFont = (HFONT)::GetStockObject(SYSTEM_FONT);
  SetWindowText(m_strCaption);
  // Pages that never get their captions from a string take them from
  // their templates, which the first page's window shows.
  int first = m_nSelectPage < m_pages.size() ? (int)m_nSelectPage : 0;
  CPropertyPage* page = m_pages[(size_t)first];
  if (!page->CreatePage()) return -1;
  CRect pr;
  page->GetWindowRect(pr);
  m_sizePixels = pr.Size();
  // Together with m_sizePixels this is the scale TemplateSize uses, so both must be set before the
  // loop below.
  m_sizeUnits = TemplateUnits(page->m_lpszTemplateName);
  CSize area = m_sizePixels;
  for (CPropertyPage* p : m_pages) {
    CSize s = TemplateSize(p);
    area.cx = std::max(area.cx, s.cx);
    area.cy = std::max(area.cy, s.cy);
    // The first page is left out because CreatePage has already taken its caption from its window.
    if (p->m_strCaption.IsEmpty() && p != page) {
      // Without a window the caption comes from the template's text.
      HINSTANCE inst = AfxGetResourceHandle();
      HRSRC r = ::FindResource(inst, p->m_lpszTemplateName, RT_DIALOG);
      DWORD size = r ? ::SizeofResource(inst, r) : 0;
      auto* b = r ? (const BYTE*)::LockResource(::LoadResource(inst, r)) : nullptr;
      // style, count, x, y, cx, cy, then menu, class and caption texts.
      DWORD at = 13;
      auto skipText = [&]() {
        // A text starting with 0xFF is a number instead: the marker and two more bytes, three in
        // all.
        if (at < size && b[at] == 0xFF) {
          at += 3;
          return;
        }
        while (at < size && b[at]) ++at;
        ++at;
      };
      if (b && size > at) {
        // Skips menu and class. If both are empty, at goes from 13 to 14 to 15, where the caption
        // starts.
        skipText();
        skipText();
        DWORD start = at;
        while (at < size && b[at]) ++at;
        // Taken only if its ending zero lies inside the resource.
        if (at < size) p->m_strCaption = CString((LPCSTR)b + start, (int)(at - start));
      }
    }
  }
  LayoutTabs();
  int tabBottom = m_tabs.empty() ? kMargin : m_tabs[0].bottom;
  // The extra pixel on the left and top leaves room for the frame that OnPaint draws around the
  // page.
  m_rectPage = CRect(CPoint(kMargin + 1, tabBottom + 1), area);
  // Buttons right-aligned under the pages.
  LONG base = ::GetDialogBaseUnits();
  // Buttons are 50 by 14 dialog units; a unit is a quarter of the base width and an eighth of the
  // base height. A base of 8 by 16 gives 100 by 28 pixels.
  int bw = 50 * LOWORD(base) / 4, bh = 14 * HIWORD(base) / 8;
  // The wider of page area and button row wins. With 100-pixel buttons the row needs 400 + 18 + 12
  // = 430.
  int width = std::max<int>(m_rectPage.right + kMargin + 1, 4 * bw + 3 * kButtonGap + 2 * kMargin);
  // Narrow pages are widened to match: at a width of 430 the right edge becomes 423.
  if (m_rectPage.right + kMargin + 1 < width) m_rectPage.right = width - kMargin - 1;
  int y = m_rectPage.bottom + 1 + kMargin;
  int x = width - kMargin - 4 * bw - 3 * kButtonGap;
  for (int i = 0; i < 4; ++i) {
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    HWND b = ::CreateWindow("BUTTON", kButtonText[i], style, x, y, bw, bh, m_hWnd, (HMENU)(uintptr_t)kButtons[i],
                            AfxGetInstanceHandle(), nullptr);
    if (b) ::SendMessage(b, WM_SETFONT, (WPARAM)m_hFont, FALSE);
    x += bw + kButtonGap;
  }
  ::EnableWindow(::GetDlgItem(m_hWnd, ID_APPLY_NOW), FALSE);  // until a page is changed
  CRect client(0, 0, width, y + bh + kMargin);
  ::AdjustWindowRectEx(client, GetStyle(), FALSE, GetExStyle());
  // Create gave a provisional size; this sets the real one, with caption and borders added, and
  // has to come before centring.
  SetWindowPos(nullptr, 0, 0, client.Width(), client.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  CenterWindow(m_pParentWnd);
  // Comes last because it moves the page into m_rectPage. A page that refuses activation makes the
  // whole creation fail.
  if (!SetActivePage(first)) return -1;
  return 0;
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* pPage) {
  auto it = std::find(m_pages.begin(), m_pages.end(), pPage);
  return it == m_pages.end() ? FALSE : SetActivePage((int)(it - m_pages.begin()));
}

BOOL CPropertySheet::SetActivePage(int nPage) {
  if (nPage < 0 || nPage >= GetPageCount()) return FALSE;
  if (!m_hWnd) {
    // Just remembers the choice until OnCreate, which falls back to page 0 if it is out of range
    // by then.
    m_nSelectPage = (UINT)nPage;
    return TRUE;
  }
  if (nPage == m_nCurPage) return TRUE;
  CPropertyPage* old = GetActivePage();
  if (old && old->m_hWnd && !old->OnKillActive()) return FALSE;  // its data were refused: it stays
  CPropertyPage* page = m_pages[(size_t)nPage];
  if (!page->CreatePage()) return FALSE;
  page->MoveWindow(m_rectPage.left, m_rectPage.top, m_rectPage.Width(), m_rectPage.Height(), FALSE);
  // The old page is still visible and m_nCurPage unchanged, so a refusal here leaves the old page
  // showing.
  if (!page->OnSetActive()) return FALSE;
  if (old && old->m_hWnd) old->ShowWindow(SW_HIDE);
  m_nCurPage = nPage;
  page->ShowWindow(SW_SHOW);
  if (HWND first = ::GetNextDlgTabItem(page->m_hWnd, nullptr, FALSE)) ::SetFocus(first);
  Invalidate();
  return TRUE;
}

void CPropertySheet::UpdateApplyNow() {
  BOOL any = FALSE;
  // Recomputed over the whole sheet, so one page clearing its flag doesn't disable the button
  // while another still has changes.
  for (CPropertyPage* p : m_pages) any |= p->m_bChanged;
  if (m_hWnd) ::EnableWindow(::GetDlgItem(m_hWnd, ID_APPLY_NOW), any);
}

void CPropertySheet::PressButton(int nID) {
  CPropertyPage* active = GetActivePage();
  switch (nID) {
    case IDOK:
    case ID_APPLY_NOW:
      // Only the active page is asked: the others were asked when the user switched away from
      // them.
      if (active && active->m_hWnd && !active->OnKillActive()) return;
      for (CPropertyPage* p : m_pages)
        if (p->m_hWnd) p->OnOK();
      for (CPropertyPage* p : m_pages) p->m_bChanged = FALSE;
      UpdateApplyNow();
      if (nID == IDOK) EndDialog(IDOK);
      else if (active && active->m_hWnd) active->OnSetActive();
      break;
    case IDCANCEL:
      for (CPropertyPage* p : m_pages)
        if (p->m_hWnd) p->OnCancel();
      EndDialog(IDCANCEL);
      break;
    case ID_HELP:
      SendMessage(WM_COMMANDHELP, 0, 0);
      break;
  }
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The sheet's map (and a derived sheet's) comes first; the buttons then.
  if (CWnd::OnCommand(wParam, lParam)) return TRUE;
  UINT id = LOWORD(wParam);
  if (id == IDOK || id == IDCANCEL || id == ID_APPLY_NOW || id == ID_HELP) {
    int code = HIWORD(lParam);
    // The high word of lParam is the notification code. Other notifications from these buttons are
    // swallowed without action.
    if (code == BN_CLICKED || LOWORD(lParam) == 0) PressButton((int)id);
    return TRUE;
  }
  return FALSE;
}

LRESULT CPropertySheet::OnCommandHelp(WPARAM wParam, LPARAM lParam) {
  CPropertyPage* page = GetActivePage();
  // The Help button sends this message to the sheet, which hands it on to the active page; with no
  // page window the answer is 0.
  return page && page->m_hWnd ? page->SendMessage(WM_COMMANDHELP, wParam, lParam) : 0;
}

void CPropertySheet::OnClose() { PressButton(IDCANCEL); }

void CPropertySheet::OnLButtonDown(UINT nFlags, CPoint point) {
  for (size_t i = 0; i < m_tabs.size(); ++i)
    if (m_tabs[i].PtInRect(point)) {
      // Rectangles exclude their right edge, so a click on the shared edge of two tabs goes to the
      // right-hand one.
      SetActivePage((int)i);
      return;
    }
  CWnd::OnLButtonDown(nFlags, point);
}

void CPropertySheet::OnPaint() {
  CPaintDC dc(this);
  HGDIOBJ oldFont = m_hFont ? ::SelectObject(dc.m_hDC, m_hFont) : nullptr;
  dc.SetBkMode(TRANSPARENT);
  CPen light(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT)), dark(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
  for (size_t i = 0; i < m_tabs.size(); ++i) {
    CRect r = m_tabs[i];
    if ((int)i != m_nCurPage) r.top += 2;  // the page on top has the taller tab
    CPen* old = dc.SelectObject(&light);
    dc.MoveTo(r.left, r.bottom);
    dc.LineTo(r.left, r.top);
    dc.LineTo(r.right - 1, r.top);
    // The dark line continues from where the light one stopped, so no MoveTo is needed.
    dc.SelectObject(&dark);
    dc.LineTo(r.right - 1, r.bottom);
    // The pens are local and must not be selected in the DC when they are destroyed.
    dc.SelectObject(old);
    CString caption = m_pages[i]->m_strCaption;
    CRect t = r;
    dc.DrawText(caption, caption.GetLength(), t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  CRect frame = m_rectPage;
  // Drawn one pixel outside the page area, because the page's own window covers the inside.
  frame.InflateRect(1, 1);
  CPen* old = dc.SelectObject(&light);
  dc.MoveTo(frame.left, frame.bottom);
  dc.LineTo(frame.left, frame.top);
  dc.LineTo(frame.right, frame.top);
  dc.SelectObject(&dark);
  dc.LineTo(frame.right, frame.bottom);
  dc.LineTo(frame.left, frame.bottom);
  dc.SelectObject(old);
  if (oldFont) ::SelectObject(dc.m_hDC, oldFont);
}

BOOL CPropertySheet::Create(CWnd* pParentWnd, DWORD dwStyle, DWORD dwExStyle) {
  if (pParentWnd) m_pParentWnd = pParentWnd;
  HWND owner = m_pParentWnd ? AfxGetSafeHwnd(m_pParentWnd) : AfxGetSafeHwnd(AfxGetMainWnd());
  // A system colour serves as a class brush when given as its index plus one.
  LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW), (HBRUSH)(uintptr_t)(COLOR_BTNFACE + 1));
  m_bDone = false;
  return CreateEx(dwExStyle | WS_EX_DLGMODALFRAME, cls, m_strCaption, dwStyle | DS_MODALFRAME, CW_USEDEFAULT, CW_USEDEFAULT,
                  200, 100, owner, nullptr);
}

int CPropertySheet::DoModal() {
  HWND owner = m_pParentWnd ? AfxGetSafeHwnd(m_pParentWnd) : AfxGetSafeHwnd(AfxGetMainWnd());
  while (owner && (::GetWindowLong(owner, GWL_STYLE) & WS_CHILD) && ::GetParent(owner)) owner = ::GetParent(owner);
  // Set before Create, so that EndDialog hides the window instead of destroying it while the loop
  // below still runs.
  m_bModeless = FALSE;
  m_nModalResult = IDCANCEL;
  if (!Create(nullptr, WS_SYSMENU | WS_POPUP | WS_CAPTION)) {
    m_bModeless = TRUE;
    return -1;
  }
  // Remembered so that an owner that was already disabled, perhaps by another modal window, isn't
  // enabled at the end.
  BOOL ownerWasEnabled = owner && ::IsWindowEnabled(owner);
  if (ownerWasEnabled) ::EnableWindow(owner, FALSE);
  ShowWindow(SW_SHOW);
  int code = PelquinRunMessageLoop(IdleNone, nullptr, SheetPreTranslate, this, &m_bDone);
  if (!m_bDone) {
    ::PostQuitMessage(code);  // the program is ending: its loop must see the quit too
    m_nModalResult = IDCANCEL;
  }
  if (ownerWasEnabled) {
    ::EnableWindow(owner, TRUE);
    ::SetActiveWindow(owner);
  }
  // Destroyed after the owner is enabled again; otherwise the system could hand activation to some
  // other window.
  if (m_hWnd) DestroyWindow();
  m_bModeless = TRUE;
  return m_nModalResult;
}

void CPropertySheet::EndDialog(int nEndID) {
  m_nModalResult = nEndID;
  m_bDone = true;
  // A modal sheet is only hidden here: m_bDone ends the loop in DoModal, which then destroys the
  // window.
  if (m_bModeless && m_hWnd) DestroyWindow();
  else if (m_hWnd) ShowWindow(SW_HIDE);
}

BOOL CPropertySheet::PreTranslateMessage(MSG* pMsg) {
  if (!m_hWnd || pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return FALSE;
  if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)) return FALSE;
  // Enter and Escape anywhere in the sheet are OK and Cancel; the rest is
  // the page's keyboard handling.
  if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) {
    HWND focus = ::GetFocus();
    // A control that wants every key, such as a multi-line edit, keeps Enter and Escape for
    // itself.
    bool multiline = focus && (::SendMessage(focus, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS);
    if (!multiline) {
      PressButton(pMsg->wParam == VK_RETURN ? IDOK : IDCANCEL);
      return TRUE;
    }
  }
  CPropertyPage* page = GetActivePage();
  // Gives Tab, arrow keys and mnemonics their dialog meaning, but only for keys sent to controls
  // inside the active page.
  if (page && page->m_hWnd && ::IsChild(page->m_hWnd, pMsg->hwnd)) return ::IsDialogMessage(page->m_hWnd, pMsg);
  return FALSE;
}
