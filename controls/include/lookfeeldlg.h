// The base of every dialog of the suite: a help context id with a Help
// button and F1, a normal-weight dialog font, a placement rule and the look
// and feel (drawn by the look library; where the system does not draw the
// new-style caption, the dialog draws its own caption, frame and buttons).
#pragma once

#include <utility>

#include "afxwin.h"

// Windows version code at which the system draws the new-style caption.
constexpr DWORD kSystemCaptionVersion = 917;

class CLookFeelDialog : public CDialog {
 public:
  // Placement: 0 centre on the parent, 1 centre on the screen, 2 offset
  // below the parent's caption.
  enum DialogPlacement : WORD { PlaceOnParent = 0, PlaceOnScreen = 1, PlaceBelowCaption = 2 };

  CLookFeelDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd, UINT nHelpID = 0, WORD placement = PlaceOnParent);
  CLookFeelDialog(UINT nIDTemplate, CWnd* pParentWnd, UINT nHelpID = 0, WORD placement = PlaceOnParent);
  CLookFeelDialog();  // modeless
  ~CLookFeelDialog() override;

  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnHelp();

  void SetHelpID(UINT nID) { m_nHelpID = (WORD)nID; }
  UINT GetHelpID() const { return m_nHelpID; }
  // The window that F1 brings help to.  Windows named here stack: when one
  // is destroyed, the one named before it gets F1 again.
  static void SetHelpWindow(HWND hwnd);
  static HWND GetHelpWindow();
  static void ForgetHelpWindow(HWND hwnd);  // the window is going
  void SetCaption(LPCSTR text);

  // A weight-400 copy of the window's font given to it and all its
  // descendants; the font in *slot is deleted and the new one returned (0,
  // with nothing changed, for a window without a font).
  static HFONT SetNormalWeightFont(HWND hwnd, HFONT* slot);
  void PlaceWindow(CWnd* pParent, BOOL bRepaint = FALSE);
  WORD GetPlacement() const { return m_nPlacement; }
  void SetPlacement(WORD placement) { m_nPlacement = placement; }
  // F1 brings help to the help window while the hook is in (the sheet's
  // embedded dialog puts it in for the sheet).
  void HookHelpKey(BOOL on) { on ? InstallHelpHook() : RemoveHelpHook(); }

  int MessageBox(UINT nIDText, UINT nIDCaption = 0, UINT nType = MB_OK);
  int MessageBox(LPCSTR lpszText, LPCSTR lpszCaption = nullptr, UINT nType = MB_OK);

  // Draws the own caption and frame; 1 when it drew.
  BOOL PaintCaption(BOOL bActive);
  // Exchanges the window of this instance (the sheet and page lend theirs).
  HWND SetHwnd(HWND hwnd);

  static LRESULT CALLBACK MsgFilterHookProc(int code, WPARAM wParam, LPARAM lParam);
  BOOL HasSystemCaption() const { return m_bSystemCaption; }
  static BOOL SystemDrawsCaption();

  // The non-client handling of the own caption for window procedures of
  // windows that are not this dialog (the sheet and page through their
  // embedded dialog).  TRUE with *result set when the message was handled
  // here; `base` runs the owner's own handling.
  template <class Base>
  BOOL OwnCaptionMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result, Base base);

 protected:
  WORD m_nPlacement = PlaceOnParent;
  WORD m_nHelpID = 0;
  HHOOK m_hHook = nullptr;
  HOOKPROC m_pfnHook = nullptr;
  WORD m_bSystemCaption = 0;
  HFONT m_hFont = nullptr;

  void InstallHelpHook();
  void RemoveHelpHook();
  // The parts of the own caption.
  BOOL CaptionRect(RECT* caption) const;
  void DrawSysMenuBox(HDC dc, const RECT& box, BOOL pressed);
  void DrawCaptionButton(HDC dc, const RECT& box, BOOL pressed, int glyph);
  BOOL TrackCaptionButton(int hit);
  BOOL ShowOwnSystemMenu();
  BOOL ButtonRect(int hit, RECT* box) const;

  DECLARE_MESSAGE_MAP()
};

// The common-dialog hook of the suite: the look library first, then the
// class library's own hook handling.
UINT CALLBACK _CommDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The non-client messages of the own caption (shared by the dialog, the
// sheet and the page).  `base` is the owner's own handling of a message.
template <class Base>
BOOL CLookFeelDialog::OwnCaptionMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result, Base base) {
  HWND hwnd = m_hWnd;
  DWORD style = (DWORD)::GetWindowLong(hwnd, GWL_STYLE);
  BOOL captioned = (style & WS_CAPTION) == WS_CAPTION && !::IsIconic(hwnd);
  switch (message) {
    case WM_NCDESTROY:
      ::RemoveProp(hwnd, "ibFlag");
      *result = base(message, wParam, lParam);
      return TRUE;
    case WM_NCHITTEST: {
      LRESULT hit = base(message, wParam, lParam);
      if (hit != HTSYSMENU) {
        if ((UINT_PTR)::GetProp(hwnd, "ibFlag") == 1) PaintCaption(::GetActiveWindow() == hwnd);
        ::SetProp(hwnd, "ibFlag", (HANDLE)0);
      }
      *result = hit;
      return TRUE;
    }
    case WM_NCPAINT:
    case WM_NCACTIVATE:
      if (!PaintCaption(message == WM_NCPAINT ? ::GetActiveWindow() == hwnd : (BOOL)wParam)) return FALSE;
      *result = 1;
      return TRUE;
    case WM_NCLBUTTONDOWN:
      if (!captioned) return FALSE;
      if (wParam == HTSYSMENU) {
        BOOL wasShown = (UINT_PTR)::GetProp(hwnd, "ibFlag") == 1;
        BOOL shown = !wasShown && ShowOwnSystemMenu();
        ::SetProp(hwnd, "ibFlag", (HANDLE)(UINT_PTR)(shown ? 1 : 0));
      } else if (wParam == HTREDUCE) {
        if (TrackCaptionButton(HTREDUCE)) ::SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, lParam);
      } else if (wParam == HTZOOM) {
        if (TrackCaptionButton(HTZOOM))
          ::SendMessage(hwnd, WM_SYSCOMMAND, ::IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
      } else {
        return FALSE;
      }
      *result = 0;
      return TRUE;
    case WM_NCLBUTTONDBLCLK:
      // A double click on the bar does nothing: the dialog has no size to toggle.
      if (captioned && wParam == HTSYSMENU) ::SendMessage(hwnd, WM_CLOSE, 0, 0);
      *result = 0;
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) >= 0xF000) ::PostMessage(hwnd, WM_SYSCOMMAND, wParam, lParam);
      return FALSE;
    default:
      return FALSE;
  }
}

// Runs a dialog of a loaded library modally with the library's own
// resources (its templates and strings), and the program's again after it;
// the dialog's DoModal result.
template <class Dialog, class... Args>
int DoLibraryDialog(const char* libraryName, Args&&... args) {
  HINSTANCE self = ::GetModuleHandle(libraryName);
  HINSTANCE old = AfxGetResourceHandle();
  if (self) AfxSetResourceHandle(self);
  int result;
  {
    Dialog dlg(std::forward<Args>(args)...);
    result = dlg.DoModal();
  }
  AfxSetResourceHandle(old);
  return result;
}
