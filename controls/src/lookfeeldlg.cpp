// The look-and-feel dialog base.
#include "lookfeeldlg.h"

#include <algorithm>
#include <vector>

#include "compat.h"
#include "kxcmmn1.h"
#include "framesize.h"
#include "kxlook1.h"

namespace {
// Gives a dialog its font, position, F1 help and, where the system does not draw the new-style
// caption, a caption painted and tracked here. OnInitDialog sets the caption flag, font and place,
// then names the window for help and installs a message hook if there is a help id. WindowProc
// offers each message to the own-caption code, then to CUSTOMDLG, then to the class library. The
// painting, tracking and menu code take their boxes from ButtonRect, so what is drawn and what is
// pressed agree. The help windows and hooks are kept in lists shared by all dialogs.
constexpr COLORREF kLightGrey = RGB(192, 192, 192);
constexpr COLORREF kDarkGrey = RGB(128, 128, 128);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr UINT kVkF1 = 0x70;

// The windows F1 brings help to, the last named on top.  A stack rather than
// one global, so that closing a nested dialog gives F1 back to the dialog
// under it.
std::vector<HWND> g_helpWindows;
// The installed F1 hooks, oldest first.  All run the same procedure; only
// the first in the chain posts the Help command, so one F1 gives help once
// however many dialogs are nested.
std::vector<HHOOK> g_hooks;
// How many calls of MsgFilterHookProc are running inside one another for the current message. It
// must be back at 0 before the next message, or F1 would no longer be recognised.
int g_hookDepth = 0;

void FillBox(HDC dc, const RECT& r, COLORREF color) {
  HBRUSH b = ::CreateSolidBrush(color);
  ::FillRect(dc, &r, b);
  ::DeleteObject(b);
}

// LineTo leaves out the end point, so x2 or y2 is one past the last pixel. The pen stays one pixel
// wide and thickness comes from parallel lines: a line at h - 2 with width 2 covers rows h - 2 and
// h - 1.
void Line(HDC dc, int x1, int y1, int x2, int y2, COLORREF color, int width = 1) {
  HPEN pen = ::CreatePen(PS_SOLID, 1, color);
  HGDIOBJ old = ::SelectObject(dc, pen);
  for (int i = 0; i < width; ++i) {
    // Horizontal lines thicken downward, vertical ones to the right.
    int dx = (y1 == y2) ? 0 : i, dy = (y1 == y2) ? i : 0;
    ::MoveTo(dc, x1 + dx, y1 + dy);
    ::LineTo(dc, x2 + dx, y2 + dy);
  }
  ::SelectObject(dc, old);
  ::DeleteObject(pen);
}

// The outline uses the same black as the fill, so the border pixels belong to the glyph. Pen and
// brush are selected out again before the brush is deleted, because GDI does not free an object
// still in use by a DC.
void Triangle(HDC dc, int left, int top, int right, int bottom, BOOL up) {
  int cx = (left + right) / 2;
  POINT p[3];
  if (up) p[0] = {cx, top}, p[1] = {right, bottom}, p[2] = {left, bottom};
  else p[0] = {left, top}, p[1] = {right, top}, p[2] = {cx, bottom};
  HBRUSH b = ::CreateSolidBrush(kBlack);
  HGDIOBJ ob = ::SelectObject(dc, b);
  HGDIOBJ op = ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
  ::Polygon(dc, p, 3);
  ::SelectObject(dc, op);
  ::SelectObject(dc, ob);
  ::DeleteObject(b);
}

using controls_detail::FrameOf;

BOOL CALLBACK SetFontProc(HWND child, LPARAM font) {
  ::SendMessage(child, WM_SETFONT, (WPARAM)font, TRUE);
  // FALSE would stop EnumChildWindows and leave the remaining controls with the old font.
  return TRUE;
}
}  // namespace

// The Help button and the command posted for F1 both carry ID_HELP, so both end in OnHelp.
BEGIN_MESSAGE_MAP(CLookFeelDialog, CDialog)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CLookFeelDialog::CLookFeelDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd, UINT nHelpID, WORD placement)
    : CDialog(lpszTemplateName, pParentWnd), m_nPlacement(placement), m_nHelpID((WORD)nHelpID) {}
CLookFeelDialog::CLookFeelDialog(UINT nIDTemplate, CWnd* pParentWnd, UINT nHelpID, WORD placement)
    : CDialog(nIDTemplate, pParentWnd), m_nPlacement(placement), m_nHelpID((WORD)nHelpID) {}
CLookFeelDialog::CLookFeelDialog() = default;

// The F1 hook lasts as long as this object, not just its window, so it is taken out here. The font
// is the copy made by SetNormalWeightFont, which this object owns.
CLookFeelDialog::~CLookFeelDialog() {
  RemoveHelpHook();
  if (m_hFont) ::DeleteObject(m_hFont);
  m_hFont = nullptr;
}

// A test for equality: every other version code makes the dialog draw its own caption.
BOOL CLookFeelDialog::SystemDrawsCaption() { return GetWindowsVersionCode() == kSystemCaptionVersion; }

// The flag comes first because WindowProc and CaptionRect read it, and the later steps already
// send messages to this window. Font and place are set before the class library's own
// initialisation runs.
BOOL CLookFeelDialog::OnInitDialog() {
  m_bSystemCaption = SystemDrawsCaption() ? 1 : 0;
  SetNormalWeightFont(m_hWnd, &m_hFont);
  PlaceWindow(CWnd::FromHandle(::GetParent(m_hWnd)));
  BOOL result = CDialog::OnInitDialog();
  if (HWND help = ::GetDlgItem(m_hWnd, ID_HELP)) ::ShowWindow(help, SW_SHOW);
  // Without a help id the dialog does not join the help stack, so F1 still goes to the window
  // named before it.
  if (m_nHelpID) {
    SetHelpWindow(m_hWnd);
    InstallHelpHook();
  }
  return result;
}

// Does nothing when a hook is already held, so an object has at most one entry in g_hooks.
void CLookFeelDialog::InstallHelpHook() {
  if (m_hHook) return;
  m_hHook = ::SetWindowsHookEx(WH_MSGFILTER, MsgFilterHookProc, AfxGetInstanceHandle(), nullptr);
  if (!m_hHook) return;  // no F1 help, nothing reported
  m_pfnHook = MsgFilterHookProc;
  g_hooks.push_back(m_hHook);
}

void CLookFeelDialog::RemoveHelpHook() {
  if (!m_hHook) return;
  ::UnhookWindowsHookEx(m_hHook);
  // Removed by value, since dialogs need not go in the reverse order of their creation. The order
  // of the rest must stay as it is, because MsgFilterHookProc finds its hook by position.
  g_hooks.erase(std::remove(g_hooks.begin(), g_hooks.end(), m_hHook), g_hooks.end());
  m_hHook = nullptr;
  m_pfnHook = nullptr;
}

// Removing the handle before adding it moves a window named twice to the top instead of listing it
// twice. A null handle adds nothing.
void CLookFeelDialog::SetHelpWindow(HWND hwnd) {
  g_helpWindows.erase(std::remove(g_helpWindows.begin(), g_helpWindows.end(), hwnd), g_helpWindows.end());
  if (hwnd) g_helpWindows.push_back(hwnd);
}

void CLookFeelDialog::ForgetHelpWindow(HWND hwnd) {
  g_helpWindows.erase(std::remove(g_helpWindows.begin(), g_helpWindows.end(), hwnd), g_helpWindows.end());
}

HWND CLookFeelDialog::GetHelpWindow() {
  // Windows that are gone give F1 back to the one named before them.
  while (!g_helpWindows.empty() && !::IsWindow(g_helpWindows.back())) g_helpWindows.pop_back();
  return g_helpWindows.empty() ? nullptr : g_helpWindows.back();
}

LRESULT CLookFeelDialog::MsgFilterHookProc(int code, WPARAM wParam, LPARAM lParam) {
  // Our hooks are chained newest first; the depth tells which one runs.
  size_t depth = (size_t)g_hookDepth;
  // With three hooks, the call at depth 0 takes entry 2, the newest. CallNextHookEx then runs this
  // procedure again at depth 1 for entry 1 and at depth 2 for entry 0. Past the end of the list
  // self is null and the chain stops.
  HHOOK self = depth < g_hooks.size() ? g_hooks[g_hooks.size() - 1 - depth] : nullptr;
  const MSG* msg = (const MSG*)lParam;
  if (depth == 0 && msg && (code == MSGF_DIALOGBOX || code == MSGF_MENU) && msg->message == WM_KEYDOWN &&
      msg->wParam == kVkF1) {
    // Posted rather than sent, so help starts from the target's message queue after the hook has
    // returned.
    if (HWND target = GetHelpWindow()) ::PostMessage(target, WM_COMMAND, ID_HELP, 0);
  }
  if (self) {
    ++g_hookDepth;
    ::CallNextHookEx(self, code, wParam, lParam);
    --g_hookDepth;
  }
  // 0 tells the system that the key was not consumed, so the dialog or menu still receives it.
  return 0;
}

void CLookFeelDialog::OnHelp() {
  if (m_nHelpID) KXWINHELP(m_hWnd, (UINT)m_nHelpID, 0);
}

// The posted WM_NCPAINT comes back through WindowProc, where PaintCaption reads the new text if
// the dialog draws its own caption.
void CLookFeelDialog::SetCaption(LPCSTR text) {
  ::SetWindowText(m_hWnd, text);
  ::PostMessage(m_hWnd, WM_NCPAINT, 1, 0);
}

// All the ways to fail come before the first WM_SETFONT, so a failure leaves window, children and
// slot as they were. With a null slot the caller must keep the returned font and delete it.
HFONT CLookFeelDialog::SetNormalWeightFont(HWND hwnd, HFONT* slot) {
  if (!hwnd) return nullptr;
  HFONT font = (HFONT)::SendMessage(hwnd, WM_GETFONT, 0, 0);
  if (!font) return nullptr;
  LOGFONT lf;
  std::memset(&lf, 0, sizeof lf);
  if (!::GetObject(font, sizeof lf, &lf)) return nullptr;
  lf.lfWeight = FW_NORMAL;
  HFONT normal = ::CreateFontIndirect(&lf);
  if (!normal) return nullptr;
  ::SendMessage(hwnd, WM_SETFONT, (WPARAM)normal, TRUE);
  ::EnumChildWindows(hwnd, SetFontProc, (LPARAM)normal);
  if (slot) {
    // The old font goes only after the window and its descendants have the new one; deleted
    // earlier, it would leave them drawing with a dead handle.
    if (*slot && *slot != normal) ::DeleteObject(*slot);
    *slot = normal;
  }
  return normal;
}

// Works out a position from the placement rule, then pulls it back onto the screen. The size is
// never changed. A rule replaced on the way is stored in m_nPlacement, so GetPlacement tells which
// one was used.
void CLookFeelDialog::PlaceWindow(CWnd* pParent, BOOL bRepaint) {
  HWND parent = pParent ? pParent->GetSafeHwnd() : nullptr;
  RECT wr;
  ::GetWindowRect(m_hWnd, &wr);
  int w = wr.right - wr.left, h = wr.bottom - wr.top;
  int cyCaption = ::GetSystemMetrics(SM_CYCAPTION);
  // One and a half captions plus a frame: with a caption of 20 and a frame of 4 this is 20 + 10 +
  // 4 = 34.
  int offset = cyCaption + cyCaption / 2 + ::GetSystemMetrics(SM_CYFRAME);
  int menu = 0;
  RECT pr = {0, 0, 0, 0};
  if (!parent || !::IsWindow(parent)) {
    m_nPlacement = PlaceOnScreen;
  } else {
    ::GetWindowRect(parent, &pr);
    if (::GetMenu(parent)) menu = ::GetSystemMetrics(SM_CYMENU);
    // A parent too low to hold the dialog under its caption gets the offset placement. With offset
    // 34, no menu and a parent 300 high, that is any dialog higher than 266.
    if ((pr.bottom - pr.top) - (offset + menu) < h) m_nPlacement = PlaceBelowCaption;
  }
  int sx = ::GetSystemMetrics(SM_CXSCREEN), sy = ::GetSystemMetrics(SM_CYSCREEN);
  int x, y;
  switch (m_nPlacement) {
    case PlaceOnScreen:
      x = (sx - w) / 2;
      y = (sy - h) / 2;
      break;
    case PlaceBelowCaption:
      x = pr.left + offset;
      y = pr.top + offset + menu;
      break;
    default:
      x = pr.left + ((pr.right - pr.left) - w) / 2;
      y = pr.top + ((pr.bottom - pr.top) - h) / 2;
      break;
  }
  int fx = ::GetSystemMetrics(SM_CXFRAME), fy = ::GetSystemMetrics(SM_CYFRAME);
  // Right and bottom are corrected before left and top, so a window larger than the screen keeps
  // its top left corner visible. With a screen of 640 and a frame of 4, width 300 at x 400 moves
  // to 336; width 700 gives -64, which the later test turns into 4.
  if (x + w > sx) x = sx - w - fx;
  if (y + h > sy) y = sy - h - fy;
  if (x < 0) x = fx;
  if (y < 0) y = fy;
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

int CLookFeelDialog::MessageBox(UINT nIDText, UINT nIDCaption, UINT nType) {
  CString text, caption;
  text.LoadString(nIDText);
  if (nIDCaption) caption.LoadString(nIDCaption);
  // A zero caption id is passed on as null, not as an empty string, so that the other overload
  // puts in the dialog's title.
  return MessageBox((LPCSTR)text, nIDCaption ? (LPCSTR)caption : nullptr, nType);
}

int CLookFeelDialog::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType) {
  CString title;
  if (!lpszCaption) {
    GetWindowText(title);
    lpszCaption = title;
  }
  return CWnd::MessageBox(lpszText ? lpszText : "", lpszCaption, nType);
}

// Only the handle is exchanged; no window is made, attached or destroyed. The routines here work
// on m_hWnd, so the caller can lend another window and use the returned handle to put the old one
// back.
HWND CLookFeelDialog::SetHwnd(HWND hwnd) {
  HWND old = m_hWnd;
  m_hWnd = hwnd;
  return old;
}

LRESULT CLookFeelDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  auto base = [this](UINT m, WPARAM w, LPARAM l) { return CDialog::WindowProc(m, w, l); };
  // Done while m_hWnd still names the window, before the handling below lets go of it.
  if (message == WM_NCDESTROY) ForgetHelpWindow(m_hWnd);
  if (!m_bSystemCaption) {
    LRESULT r = 0;
    // TRUE means fully handled, even when r is 0. FALSE lets the message go on, as it does for a
    // WM_COMMAND that OwnCaptionMessage has already posted again as WM_SYSCOMMAND.
    if (OwnCaptionMessage(message, wParam, lParam, &r, base)) return r;
  }
  if (LRESULT r = CUSTOMDLG(m_hWnd, message, wParam, lParam, 0)) return r;
  return base(message, wParam, lParam);
}

// ---- The own caption ---------------------------------------------------------------------
BOOL CLookFeelDialog::CaptionRect(RECT* caption) const {
  // The result is in window coordinates, with 0,0 at the window's outer corner. A window 300 wide
  // with a frame of 5 and a caption of 20 gives left 5, top 5, right 295, bottom 25.
  if (!m_hWnd || m_bSystemCaption || ::IsIconic(m_hWnd)) return FALSE;
  DWORD style = (DWORD)::GetWindowLong(m_hWnd, GWL_STYLE);
  if ((style & WS_DLGFRAME) != WS_DLGFRAME) return FALSE;
  RECT wr;
  ::GetWindowRect(m_hWnd, &wr);
  const auto f = FrameOf(style);
  caption->left = f.cx;
  caption->top = f.cy;
  caption->right = (wr.right - wr.left) - f.cx;
  caption->bottom = f.cy + ::GetSystemMetrics(SM_CYCAPTION);
  return TRUE;
}

// The boxes are squares as high as the caption. For a caption from 5 to 295 and 20 high, maximise
// takes 275 to 295, minimise 255 to 275 and the system menu 5 to 25. FALSE means the window's
// style has no such box, and callers then skip it.
BOOL CLookFeelDialog::ButtonRect(int hit, RECT* box) const {
  RECT cap;
  if (!CaptionRect(&cap)) return FALSE;
  DWORD style = (DWORD)::GetWindowLong(m_hWnd, GWL_STYLE);
  int size = cap.bottom - cap.top;
  int right = cap.right;
  if (style & WS_MAXIMIZEBOX) {
    if (hit == HTZOOM) {
      *box = {right - size, cap.top, right, cap.bottom};
      return TRUE;
    }
    // Minimise moves left only when there is a maximise box; otherwise it takes the right end
    // itself.
    right -= size;
  }
  if ((style & WS_MINIMIZEBOX) && hit == HTREDUCE) {
    *box = {right - size, cap.top, right, cap.bottom};
    return TRUE;
  }
  if ((style & WS_SYSMENU) && hit == HTSYSMENU) {
    *box = {cap.left, cap.top, cap.left + size, cap.bottom};
    return TRUE;
  }
  return FALSE;
}

void CLookFeelDialog::DrawSysMenuBox(HDC dc, const RECT& box, BOOL pressed) {
  FillBox(dc, box, kLightGrey);
  Line(dc, box.right - 1, box.top, box.right - 1, box.bottom, ::GetSysColor(COLOR_WINDOWFRAME));
  int size = box.bottom - box.top;
  // A lower box has no room for the bar. At size 20 the bar starts 8 below the top, is 3 high and
  // runs from left + 4 to right - 3.
  if (size > 4) {
    int y = box.top + (size - 3) / 2;
    RECT bar = {box.left + 4, y, box.right - 1 - 2, y + 3};
    Line(dc, bar.left + 1, bar.bottom, bar.right + 1, bar.bottom, kDarkGrey);  // shadow
    Line(dc, bar.right, bar.top + 1, bar.right, bar.bottom + 1, kDarkGrey);
    controls_detail::DrawMenuBar(dc, bar);
  }
  if (pressed) {
    // The last column is left out, so the dividing line keeps its colour while the box is
    // inverted.
    RECT inside = {box.left, box.top, box.right - 1, box.bottom};
    ::InvertRect(dc, &inside);
  }
}

// glyph: HTZOOM maximise (restore when zoomed), HTREDUCE minimise.
void CLookFeelDialog::DrawCaptionButton(HDC dc, const RECT& box, BOOL pressed, int glyph) {
  FillBox(dc, box, kLightGrey);
  Line(dc, box.left, box.top, box.left, box.bottom, ::GetSysColor(COLOR_WINDOWFRAME));
  int size = box.bottom - box.top;
  int shift = 0;
  RECT face = {box.left + 1, box.top, box.right, box.bottom};
  if (pressed) {
    int band = size < 20 ? 1 : 2;
    Line(dc, face.left, face.top, face.right, face.top, kDarkGrey, band);
    Line(dc, face.left, face.top, face.left, face.bottom, kDarkGrey, band);
    // Half of this is added to the glyph's position, so a pressed glyph moves right and down by
    // the width of the dark band: 1 pixel below size 20, else 2.
    shift = 2 * band;
  } else {
    int shadow = size > 20 ? 2 : 1;
    Line(dc, face.left, face.top, face.right, face.top, kWhite);
    Line(dc, face.left, face.top, face.left, face.bottom, kWhite);
    Line(dc, face.left, face.bottom - shadow, face.right, face.bottom - shadow, kDarkGrey, shadow);
    Line(dc, face.right - shadow, face.top, face.right - shadow, face.bottom, kDarkGrey, shadow);
  }
  // The glyph area: about half the caption height, centred.
  int half = std::max(2, size / 2);
  // For a box of 20 the face is 19 wide and the glyph 10, so it starts 4 from the face's left edge
  // and 5 from its top.
  int gl = face.left + ((face.right - face.left) - half) / 2 + shift / 2;
  int gt = face.top + (size - half) / 2 + shift / 2;
  int gr = gl + half, gb = gt + half;
  if (glyph == HTZOOM && ::IsZoomed(m_hWnd)) {
    // The restore glyph is two triangles with a gap between them. With the glyph from 5 to 15, the
    // upper one spans 4 to 9 and the lower one 11 to 16.
    int mid = (gt + gb) / 2;
    Triangle(dc, gl, gt - 1, gr, mid - 1, TRUE);
    Triangle(dc, gl, mid + 1, gr, gb + 1, FALSE);
  } else {
    Triangle(dc, gl, gt, gr, gb, glyph == HTZOOM);
  }
}

// Paints from back to front: frame, lines round the caption, bar, title, then the boxes, each over
// what came before. FALSE means nothing was drawn, and OwnCaptionMessage then leaves the message
// to the normal handling.
BOOL CLookFeelDialog::PaintCaption(BOOL bActive) {
  RECT cap;
  if (!CaptionRect(&cap)) return FALSE;
  HDC dc = ::GetWindowDC(m_hWnd);
  if (!dc) return FALSE;
  DWORD style = (DWORD)::GetWindowLong(m_hWnd, GWL_STYLE);
  RECT wr;
  ::GetWindowRect(m_hWnd, &wr);
  int w = wr.right - wr.left, h = wr.bottom - wr.top;
  int bandX = 2 * (::GetSystemMetrics(SM_CXDLGFRAME) + ::GetSystemMetrics(SM_CXBORDER));
  int bandY = 2 * (::GetSystemMetrics(SM_CYDLGFRAME) + ::GetSystemMetrics(SM_CYBORDER));
  // Frame: a grey band, white top and left edges, black bottom and right.
  FillBox(dc, {0, 0, w, bandY}, kLightGrey);
  FillBox(dc, {0, h - bandY, w, h}, kLightGrey);
  FillBox(dc, {0, 0, bandX, h}, kLightGrey);
  FillBox(dc, {w - bandX, 0, w, h}, kLightGrey);
  Line(dc, 0, 0, w, 0, kWhite, 2);
  Line(dc, 0, 0, 0, h, kWhite, 2);
  Line(dc, 0, h - 2, w, h - 2, kBlack, 2);
  Line(dc, w - 2, 0, w - 2, h, kBlack, 2);

  int size = cap.bottom - cap.top;
  BOOL sysMenu = (style & WS_SYSMENU) != 0;
  BOOL buttons = (style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) != 0;
  // The bar is what the boxes leave free: with a caption from 5 to 295, size 20 and all three
  // boxes, it runs from 25 to 255.
  RECT bar = cap;
  if (sysMenu) bar.left += size;
  if (style & WS_MAXIMIZEBOX) bar.right -= size;
  if (style & WS_MINIMIZEBOX) bar.right -= size;
  // Around the caption: dark grey on top and left, white right and bottom
  // when no buttons close it off.
  Line(dc, bar.left - (sysMenu ? 1 : 0), cap.top - 1, cap.right, cap.top - 1, kDarkGrey);
  Line(dc, cap.left - 1, cap.top - 1, cap.left - 1, cap.bottom, kDarkGrey);
  if (sysMenu) Line(dc, cap.left + size - 1, cap.top, cap.left + size - 1, cap.bottom, kDarkGrey);
  if (!buttons) {
    Line(dc, cap.right, cap.top - 1, cap.right, cap.bottom + 1, kWhite);
    Line(dc, cap.left - 1, cap.bottom, cap.right, cap.bottom, kWhite);
  }

  // The bar and its title.
  HBRUSH fill = ::CreateSolidBrush(::GetSysColor(bActive ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
  HGDIOBJ ob = ::SelectObject(dc, fill);
  // With a null pen Rectangle fills one pixel less at the right and bottom. The right edge is
  // therefore passed with 1 added, while the bottom row is left for the line drawn next.
  HGDIOBJ op = ::SelectObject(dc, ::GetStockObject(NULL_PEN));
  ::Rectangle(dc, bar.left, bar.top, bar.right + 1, bar.bottom);
  ::SelectObject(dc, op);
  ::SelectObject(dc, ob);
  ::DeleteObject(fill);
  Line(dc, cap.left, cap.bottom - 1, cap.right, cap.bottom - 1, ::GetSysColor(COLOR_WINDOWFRAME));
  char title[256] = {};
  ::GetWindowText(m_hWnd, title, sizeof title);
  if (title[0]) {
    RECT text = {bar.left, bar.top, bar.right, bar.bottom - 1};
    RECT measure = text;
    ::DrawText(dc, title, -1, &measure, DT_SINGLELINE | DT_CALCRECT);
    // A title wider than the bar is aligned left so that its beginning stays readable; centred, it
    // would lose both ends.
    UINT align = (measure.right - measure.left) > (text.right - text.left) ? DT_LEFT : DT_CENTER;
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(bActive ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    HRGN clip = ::CreateRectRgn(text.left, text.top, text.right, text.bottom);
    ::SelectClipRgn(dc, clip);
    ::DrawText(dc, title, -1, &text, DT_SINGLELINE | DT_VCENTER | align);
    ::SelectClipRgn(dc, nullptr);
    ::DeleteObject(clip);
  }
  RECT box;
  if (ButtonRect(HTSYSMENU, &box)) DrawSysMenuBox(dc, box, FALSE);
  if (ButtonRect(HTZOOM, &box)) DrawCaptionButton(dc, box, FALSE, HTZOOM);
  if (ButtonRect(HTREDUCE, &box)) DrawCaptionButton(dc, box, FALSE, HTREDUCE);
  ::ReleaseDC(m_hWnd, dc);
  return TRUE;
}

BOOL CLookFeelDialog::TrackCaptionButton(int hit) {
  RECT box;
  if (!ButtonRect(hit, &box)) return FALSE;
  return controls_detail::TrackCaptionButton(m_hWnd, box, [&](BOOL pressed) {
    // The DC is fetched for each redraw and given back at once, so none is held while the tracking
    // loop waits for messages.
    if (HDC dc = ::GetWindowDC(m_hWnd)) {
      DrawCaptionButton(dc, box, pressed, hit);
      ::ReleaseDC(m_hWnd, dc);
    }
  });
}

// TRUE means the menu was shown, whether or not something was chosen. A choice that arrives as
// WM_COMMAND with an id from 0xF000 up is posted on as WM_SYSCOMMAND by OwnCaptionMessage.
BOOL CLookFeelDialog::ShowOwnSystemMenu() {
  RECT box;
  if (!ButtonRect(HTSYSMENU, &box)) return FALSE;
  HMENU menu = ::GetSystemMenu(m_hWnd, FALSE);
  if (!menu) return FALSE;
  DWORD style = (DWORD)::GetWindowLong(m_hWnd, GWL_STYLE);
  BOOL zoomed = ::IsZoomed(m_hWnd), iconic = ::IsIconic(m_hWnd);
  auto enable = [&](UINT item, BOOL on) { ::EnableMenuItem(menu, item, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
  // The items are set from the window's present state on each call, because this code opens the
  // menu itself.
  enable(SC_RESTORE, zoomed);
  enable(SC_MOVE, !zoomed && !iconic && (style & WS_CAPTION) == WS_CAPTION);
  enable(SC_SIZE, (style & WS_THICKFRAME) && !iconic && !zoomed);
  enable(SC_MINIMIZE, (style & WS_MINIMIZEBOX) != 0);
  enable(SC_MAXIMIZE, (style & WS_MAXIMIZEBOX) || iconic);
  HDC dc = ::GetWindowDC(m_hWnd);
  if (dc) DrawSysMenuBox(dc, box, TRUE), ::ReleaseDC(m_hWnd, dc);
  // One pixel above the client area is the caption's lower edge, so the menu drops from there. The
  // excluded rectangle is the box in screen coordinates, which keeps the menu from covering it.
  POINT pt = {0, -1};
  ::ClientToScreen(m_hWnd, &pt);
  RECT wr;
  ::GetWindowRect(m_hWnd, &wr);
  RECT exclude = {wr.left + box.left, wr.top + box.top, wr.left + box.right, wr.top + box.bottom};
  ::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_LEFTBUTTON, pt.x, pt.y, 0, m_hWnd, &exclude);
  // Messages run while the menu is open and may destroy the window, so it is tested before the box
  // is drawn unpressed.
  if (::IsWindow(m_hWnd) && (dc = ::GetWindowDC(m_hWnd))) DrawSysMenuBox(dc, box, FALSE), ::ReleaseDC(m_hWnd, dc);
  return TRUE;
}

// A nonzero answer from the look library ends the message here; 0 passes it to the class library's
// hook procedure.
UINT CALLBACK _CommDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (LRESULT r = CUSTOMDLG(hwnd, message, wParam, lParam, 0)) return (UINT)r;
  return (UINT)AfxDlgProc(hwnd, message, wParam, lParam);
}
