// Property sheets and pages with the suite's look.
#include "lookfeelsheet.h"

#include "kxcmmn1.h"
#include "kxlook1.h"

namespace {
// Left to right on the sheet. The index also picks the font in m_hButtonFonts and sets the slot in
// OnCreate, and RemoveButton takes index + 1 as the right neighbour, so a change of order here
// moves the buttons.
const UINT kStandardButtons[4] = {IDOK, IDCANCEL, ID_APPLY_NOW, ID_HELP};

// The non-client messages of the own caption through the embedded dialog,
// which holds the window only while it runs.
template <class Base>
BOOL OwnCaption(CLookFeelDialog& look, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result,
                Base base) {
  // SetHwnd hands back the window held before. Putting that one back afterwards, not null, matters
  // when handling a message sends another to the same window: the inner call must not take the
  // handle away from the outer one.
  HWND old = look.SetHwnd(hwnd);
  BOOL handled = look.OwnCaptionMessage(message, wParam, lParam, result, base);
  look.SetHwnd(old);
  return handled;
}
}  // namespace

// ---- Sheet ------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CLookFeelPropertySheet, CPropertySheet)
ON_WM_CREATE()
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CLookFeelPropertySheet::CLookFeelPropertySheet(LPCSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage, WORD placement)
    : CPropertySheet(pszCaption, pParentWnd, iSelectPage), m_nPlacement(placement) {}
CLookFeelPropertySheet::CLookFeelPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage, WORD placement)
    : CPropertySheet(nIDCaption, pParentWnd, iSelectPage), m_nPlacement(placement) {}
// The shorter forms delegate to the full ones with page 0 on top and, where no parent is given, a
// null parent.
CLookFeelPropertySheet::CLookFeelPropertySheet(LPCSTR pszCaption, CWnd* pParentWnd, WORD placement)
    : CLookFeelPropertySheet(pszCaption, pParentWnd, 0u, placement) {}
CLookFeelPropertySheet::CLookFeelPropertySheet(UINT nIDCaption, CWnd* pParentWnd, WORD placement)
    : CLookFeelPropertySheet(nIDCaption, pParentWnd, 0u, placement) {}
CLookFeelPropertySheet::CLookFeelPropertySheet(LPCSTR pszCaption, WORD placement)
    : CLookFeelPropertySheet(pszCaption, nullptr, 0u, placement) {}
CLookFeelPropertySheet::CLookFeelPropertySheet(UINT nIDCaption, WORD placement)
    : CLookFeelPropertySheet(nIDCaption, nullptr, 0u, placement) {}

// The embedded dialog lets go of the sheet's handle here, before its own destructor runs. The
// fonts were made by SetNormalWeightFont in OnCreate and belong to the sheet; a button that was
// not there left its entry null.
CLookFeelPropertySheet::~CLookFeelPropertySheet() {
  m_lookDlg.SetHwnd(nullptr);
  if (m_hSheetFont) ::DeleteObject(m_hSheetFont);
  for (HFONT& f : m_hButtonFonts)
    if (f) ::DeleteObject(f), f = nullptr;
}

// The caption flag comes first because WindowProc reads it for the messages that follow. The
// buttons are looked up only after the base call succeeded; -1 goes straight back, which makes
// Windows give up the creation.
int CLookFeelPropertySheet::OnCreate(LPCREATESTRUCT lpcs) {
  m_bSystemCaption = CLookFeelDialog::SystemDrawsCaption() ? 1 : 0;
  CLookFeelDialog::SetNormalWeightFont(m_hWnd, &m_hSheetFont);
  int result = CPropertySheet::OnCreate(lpcs);
  if (result == -1) return result;
  m_lookDlg.SetHwnd(m_hWnd);
  m_lookDlg.SetPlacement(m_nPlacement);
  m_lookDlg.PlaceWindow(m_pParentWnd, TRUE);
  // F1 on the sheet or any of its pages asks the sheet for help, which
  // passes it to the page on top.
  CLookFeelDialog::SetHelpWindow(m_hWnd);
  m_lookDlg.HookHelpKey(TRUE);
  for (int i = 0; i < 4; ++i)
    if (HWND b = ::GetDlgItem(m_hWnd, (int)kStandardButtons[i]))
      CLookFeelDialog::SetNormalWeightFont(b, &m_hButtonFonts[i]);
  // Slots count from the right: Help 1, Apply Now 2, Cancel 3, OK 4.
  for (int i = 0; i < 4; ++i) PlaceButton(GetDlgItem((int)kStandardButtons[i]), 40, 4 - i);
  return result;
}

// Narrows a button to `width` dialog units while the row keeps its right edge and its gaps. This
// counts on all the buttons starting equally wide. With a base unit of 8, 40 units are 80 pixels;
// from buttons of 100 pixels, Help in slot 1 moves right by 20 and Apply Now in slot 2 by 40, so
// the gap between them stays the same.
void CLookFeelPropertySheet::PlaceButton(CWnd* pButton, int width, int slot) {
  if (!pButton || !pButton->m_hWnd) return;
  RECT r;
  ::GetWindowRect(pButton->m_hWnd, &r);
  POINT tl = {r.left, r.top};
  ::ScreenToClient(m_hWnd, &tl);
  int oldWidth = r.right - r.left, height = r.bottom - r.top;
  int newWidth = width * LOWORD(::GetDialogBaseUnits()) / 4;
  ::SetWindowPos(pButton->m_hWnd, nullptr, tl.x + slot * (oldWidth - newWidth), tl.y, newWidth, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Hides the button and closes the gap from the left. Removing Cancel moves only OK; removing Help
// moves Apply Now, Cancel and OK. An ID outside kStandardButtons, or a sheet without a window,
// changes nothing.
void CLookFeelPropertySheet::RemoveButton(UINT nID) {
  int index = -1;
  for (int i = 0; i < 4; ++i)
    if (kStandardButtons[i] == nID) index = i;
  if (index < 0 || !m_hWnd) return;
  // Each button left of the removed one takes the place of its right neighbour.
  RECT places[4];
  HWND buttons[4];
  // All the places are measured before anything moves, so each button gets its neighbour's old
  // place and not the one the neighbour has just moved to.
  for (int i = 0; i < 4; ++i) {
    buttons[i] = ::GetDlgItem(m_hWnd, (int)kStandardButtons[i]);
    places[i] = {0, 0, 0, 0};
    if (buttons[i]) {
      ::GetWindowRect(buttons[i], &places[i]);
      POINT tl = {places[i].left, places[i].top};
      ::ScreenToClient(m_hWnd, &tl);
      // Only the top left corner is converted to client coordinates; the size is added from the
      // screen rectangle, which is still intact while the right-hand side is worked out.
      places[i] = {tl.x, tl.y, tl.x + places[i].right - places[i].left, tl.y + places[i].bottom - places[i].top};
    }
  }
  if (buttons[index]) ::ShowWindow(buttons[index], SW_HIDE);
  for (int i = index - 1; i >= 0; --i)
    if (buttons[i] && buttons[i + 1])
      ::MoveWindow(buttons[i], places[i + 1].left, places[i + 1].top, places[i + 1].right - places[i + 1].left,
                   places[i + 1].bottom - places[i + 1].top, TRUE);
}

void CLookFeelPropertySheet::OnHelp() { SendMessage(WM_COMMANDHELP, 0, 0); }

// Offers the message to the message-filter hooks first, as the system's own dialog loop does. A
// hook that returns nonzero has consumed it, so the base must not see it again.
BOOL CLookFeelPropertySheet::PreTranslateMessage(MSG* pMsg) {
  if (pMsg && ::CallMsgFilter(pMsg, MSGF_DIALOGBOX)) return TRUE;
  return CPropertySheet::PreTranslateMessage(pMsg);
}

// WM_NCPAINT with 1 asks for the whole frame. It is posted, so the caption is redrawn with the new
// text after the current message is done.
void CLookFeelPropertySheet::SetCaption(LPCSTR text) {
  ::SetWindowText(m_hWnd, text);
  ::PostMessage(m_hWnd, WM_NCPAINT, 1, 0);
}

void CLookFeelPropertySheet::SetHelpWindow(HWND hwnd) {
  m_lookDlg.SetHwnd(m_hWnd);
  CLookFeelDialog::SetHelpWindow(hwnd);
}

// The order counts: the own caption gets the message first, unless the system draws it, then
// CUSTOMDLG, and the base last. A zero from CUSTOMDLG means it left the message to the base.
LRESULT CLookFeelPropertySheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Calls the base class by name, so the caption code can ask for the default handling without
  // coming back into this override.
  auto base = [this](UINT m, WPARAM w, LPARAM l) { return CPropertySheet::WindowProc(m, w, l); };
  if (message == WM_NCDESTROY) CLookFeelDialog::ForgetHelpWindow(m_hWnd);
  LRESULT r = 0;
  if (!m_bSystemCaption && OwnCaption(m_lookDlg, m_hWnd, message, wParam, lParam, &r, base)) return r;
  if ((r = CUSTOMDLG(m_hWnd, message, wParam, lParam, 1))) return r;
  return base(message, wParam, lParam);
}

// ---- Page -------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CLookFeelPropertyPage, CPropertyPage)
ON_WM_CREATE()
END_MESSAGE_MAP()

CLookFeelPropertyPage::CLookFeelPropertyPage(LPCSTR lpszTemplateName, UINT nIDCaption, UINT nHelpID)
    : CPropertyPage(lpszTemplateName, nIDCaption), m_nHelpID((WORD)nHelpID) {}
CLookFeelPropertyPage::CLookFeelPropertyPage(UINT nIDTemplate, UINT nIDCaption, UINT nHelpID)
    : CPropertyPage(nIDTemplate, nIDCaption), m_nHelpID((WORD)nHelpID) {}
// A caption ID of 0 makes CPropertyPage take the tab's text from the title in the dialog template.
CLookFeelPropertyPage::CLookFeelPropertyPage(LPCSTR lpszTemplateName, UINT nHelpID)
    : CLookFeelPropertyPage(lpszTemplateName, 0u, nHelpID) {}
CLookFeelPropertyPage::CLookFeelPropertyPage(UINT nIDTemplate, UINT nHelpID)
    : CLookFeelPropertyPage(nIDTemplate, 0u, nHelpID) {}

CLookFeelPropertyPage::~CLookFeelPropertyPage() {
  m_bInitialized = 0;
  m_lookDlg.SetHwnd(nullptr);
  if (m_hFont) ::DeleteObject(m_hFont);
}

int CLookFeelPropertyPage::OnCreate(LPCREATESTRUCT lpcs) {
  m_lookDlg.SetHwnd(m_hWnd);
  return CPropertyPage::OnCreate(lpcs);
}

// The base result goes back unchanged, since the dialog manager reads it to decide whether to set
// the focus itself.
BOOL CLookFeelPropertyPage::OnInitDialog() {
  m_bSystemCaption = CLookFeelDialog::SystemDrawsCaption() ? 1 : 0;
  CLookFeelDialog::SetNormalWeightFont(m_hWnd, &m_hFont);
  m_lookDlg.SetHwnd(m_hWnd);
  BOOL result = CPropertyPage::OnInitDialog();
  m_bInitialized = 1;
  return result;
}

// The flag follows the answer of OnSetActive: a page that refuses activation counts as not
// initialized, even after OnInitDialog had set it.
BOOL CLookFeelPropertyPage::ActivatePage() {
  m_bInitialized = (WORD)(OnSetActive() ? 1 : 0);
  return m_bInitialized;
}

// A help ID of 0 means the page has no topic, and the request ends here without opening anything.
void CLookFeelPropertyPage::OnHelp() {
  if (m_nHelpID) KXWINHELP(m_hWnd, (UINT)m_nHelpID, 0);
}

void CLookFeelPropertyPage::SetCaption(LPCSTR text) {
  ::SetWindowText(m_hWnd, text);
  ::PostMessage(m_hWnd, WM_NCPAINT, 1, 0);
}

void CLookFeelPropertyPage::SetHelpWindow(HWND hwnd) {
  m_lookDlg.SetHwnd(m_hWnd);
  CLookFeelDialog::SetHelpWindow(hwnd);
}

LRESULT CLookFeelPropertyPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  auto base = [this](UINT m, WPARAM w, LPARAM l) { return CPropertyPage::WindowProc(m, w, l); };
  // This is where a help request to the page arrives. It is answered ahead of the caption code and
  // the base, so OnHelp runs once for it.
  if (message == WM_COMMANDHELP) {
    OnHelp();
    return 0;
  }
  LRESULT r = 0;
  if (!m_bSystemCaption && OwnCaption(m_lookDlg, m_hWnd, message, wParam, lParam, &r, base)) return r;
  if ((r = CUSTOMDLG(m_hWnd, message, wParam, lParam, 0))) return r;
  return base(message, wParam, lParam);
}
