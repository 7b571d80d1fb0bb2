// The 3-D grey look: dialogs answer WM_CTLCOLOR with one light grey brush
// that the program keeps until DEINITLOOKFEEL.
#include "kxlook1.h"

namespace {
HBRUSH g_faceBrush = nullptr;

HBRUSH FaceBrush() {
  if (!g_faceBrush) g_faceBrush = ::CreateSolidBrush(kLookFaceColor);
  return g_faceBrush;
}
}  // namespace

LRESULT CUSTOMDLG(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int) {
  if (message != WM_CTLCOLOR || !window || !wParam) return 0;
  // Edits and list boxes keep the window colour: only the dialog's face,
  // its texts and buttons turn grey.
  switch (HIWORD(lParam)) {
    case CTLCOLOR_DLG:
    case CTLCOLOR_STATIC:
    case CTLCOLOR_BTN:
    case CTLCOLOR_MSGBOX: {
      HBRUSH brush = FaceBrush();
      if (!brush) return 0;
      ::SetBkColor((HDC)wParam, kLookFaceColor);
      ::SetTextColor((HDC)wParam, ::GetSysColor(COLOR_BTNTEXT));
      return (LRESULT)brush;
    }
    default:
      return 0;
  }
}

BOOL SETUPPROPSANDOBJECTS(HWND window, int) { return window && ::IsWindow(window) ? TRUE : FALSE; }

int SETUPLOOKANDFEEL(HWND owner, int, int, int) {
  return ::MessageBox(owner, "Dialogs are drawn in the 3-D look with light grey faces.", "Look and Feel",
                      MB_OK | MB_ICONINFORMATION);
}

void DEINITLOOKFEEL() {
  if (g_faceBrush) ::DeleteObject(g_faceBrush);
  g_faceBrush = nullptr;
}
