// The percent bar.
#include "percentbar.h"

#include <algorithm>
#include <cstdio>

// Shows a percentage as a two-coloured bar with its text in the middle. RegisterWndClass must run
// before a window names the class; it copies the system's static class but puts in
// FirstMsgOnlyWndProc. On a window's first message that procedure attaches a new CQPercentBar and
// hands the window to AfxWndProc for good. OnPaint then draws whatever SetPercent stored last.
IMPLEMENT_DYNCREATE(CQPercentBar, CWnd)

BEGIN_MESSAGE_MAP(CQPercentBar, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

WNDPROC CQPercentBar::s_pfnStatic = nullptr;

namespace {
const char kClassName[] = "CQPercentBar";
}

CQPercentBar::CQPercentBar() {
  m_brDone.CreateSolidBrush(::GetSysColor(COLOR_ACTIVECAPTION));
  m_brRest.CreateSolidBrush(::GetSysColor(COLOR_INACTIVECAPTION));
}

CQPercentBar::~CQPercentBar() = default;

BOOL CQPercentBar::RegisterWndClass() {
  WNDCLASS wc;
  if (!::GetClassInfo(nullptr, "static", &wc)) return FALSE;
  if (!s_pfnStatic) s_pfnStatic = wc.lpfnWndProc;
  WNDCLASS mine;
  // A repeated call succeeds as long as the name belongs to this class's procedure.
  if (::GetClassInfo(AfxGetInstanceHandle(), kClassName, &mine))
    return mine.lpfnWndProc == &CQPercentBar::FirstMsgOnlyWndProc;
  wc.hInstance = AfxGetInstanceHandle();
  wc.lpszClassName = kClassName;
  wc.lpfnWndProc = &CQPercentBar::FirstMsgOnlyWndProc;
  return ::RegisterClass(&wc) != 0;
}

BOOL CQPercentBar::UnregisterWndClass() {
  WNDCLASS wc;
  if (!::GetClassInfo(AfxGetInstanceHandle(), kClassName, &wc)) return TRUE;
  return ::UnregisterClass(kClassName, AfxGetInstanceHandle());
}

LRESULT CALLBACK CQPercentBar::FirstMsgOnlyWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* bar = new CQPercentBar;
  // Attaching comes before AfxWndProc sees the message, as MFC finds the object through the
  // handle. Only objects made here delete themselves.
  if (bar->Attach(hWnd)) {
    bar->m_bSelfDelete = 1;
  } else {
    delete bar;
  }
  ::SetWindowLongPtr(hWnd, GWL_WNDPROC, (LONG_PTR)&AfxWndProc);
  return AfxWndProc(hWnd, message, wParam, lParam);
}

// 150 is stored as 100 and -5 as 0. Nothing is repainted here: the value shows at the next
// WM_PAINT.
void CQPercentBar::SetPercent(int nValue) { m_nPercent = (WORD)std::clamp(nValue, 0, 100); }

void CQPercentBar::PostNcDestroy() {
  if (m_bSelfDelete) delete this;
}

void CQPercentBar::OnPaint() {
  CPaintDC dc(this);
  CRect r;
  GetClientRect(r);
  char text[8];
  std::snprintf(text, sizeof text, "%d%%", (int)m_nPercent);
  int len = (int)std::char_traits<char>::length(text);

  // Sunken frame.
  CPen shadow(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
  CPen highlight(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
  CPen frame(PS_SOLID, 1, ::GetSysColor(COLOR_WINDOWFRAME));
  CPen face(PS_SOLID, 1, ::GetSysColor(COLOR_BTNFACE));
  CPen* oldPen = dc.SelectObject(&shadow);
  dc.MoveTo(r.left, r.bottom - 1);
  dc.LineTo(r.left, r.top);
  dc.LineTo(r.right, r.top);
  dc.SelectObject(&highlight);
  dc.MoveTo(r.left + 1, r.bottom - 1);
  dc.LineTo(r.right - 1, r.bottom - 1);
  dc.LineTo(r.right - 1, r.top);
  dc.SelectObject(&frame);
  dc.MoveTo(r.left + 1, r.bottom - 2);
  dc.LineTo(r.left + 1, r.top + 1);
  dc.LineTo(r.right - 1, r.top + 1);
  dc.SelectObject(&face);
  dc.MoveTo(r.left + 2, r.bottom - 2);
  dc.LineTo(r.right - 2, r.bottom - 2);
  dc.LineTo(r.right - 2, r.top + 1);
  // The pens must be out of the device context before they are destroyed, also on the early return
  // below.
  dc.SelectObject(oldPen);

  CRect in(r.left + 2, r.top + 2, r.right - 1, r.bottom - 2);
  if (in.Width() <= 0 || in.Height() <= 0) return;
  CFont* font = GetFont();
  CFont* oldFont = font && font->GetSafeHandle() ? dc.SelectObject(font) : nullptr;
  dc.SetTextAlign(TA_CENTER);
  dc.SetBkMode(TRANSPARENT);
  int x = in.left + in.Width() / 2;
  int y = in.Height() / 6;
  CRect done = in;
  // Multiplying first keeps the precision: 37 percent of 200 pixels is 7400 / 100 = 74.
  done.right = in.left + std::min((int)m_nPercent, 100) * in.Width() / 100;
  if (done.right > done.left) {
    dc.FillRect(done, &m_brDone);
    dc.SetTextColor(::GetSysColor(COLOR_CAPTIONTEXT));
    // The same text goes to the same point in both parts, clipped to each, so a digit across the
    // boundary changes colour exactly there.
    dc.ExtTextOut(x, y, ETO_CLIPPED, done, text, (UINT)len, nullptr);
  }
  if (done.right < in.right) {
    CRect rest = in;
    rest.left = done.right;
    dc.FillRect(rest, &m_brRest);
    dc.SetTextColor(::GetSysColor(COLOR_INACTIVECAPTIONTEXT));
    dc.ExtTextOut(x, y, ETO_CLIPPED, rest, text, (UINT)len, nullptr);
  }
  if (oldFont) dc.SelectObject(oldFont);
}
