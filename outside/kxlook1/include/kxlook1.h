// The look and feel of the suite's dialogs, sheets and forms.  Every window
// procedure that wants the look offers its messages to CUSTOMDLG first; a
// non-zero answer means the message was handled and the answer is its result.
#pragma once

#include "windows.h"

// kind: 0 a dialog, 1 a property sheet or a form view.  Dialogs, their
// static texts and buttons get the light grey of the 3-D look through
// WM_CTLCOLOR; everything else is left to the caller (0).
LRESULT CUSTOMDLG(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int kind);

// Prepares a form's controls for the look (kind as for CUSTOMDLG).  TRUE for
// a window, FALSE for none.
BOOL SETUPPROPSANDOBJECTS(HWND window, int kind);

// The Look and Feel command: tells the user how the suite's dialogs are
// drawn.  The window owns the message; the other arguments are accepted for
// the callers' sake.  Answers the message box's result.
int SETUPLOOKANDFEEL(HWND owner, int flag, int x, int y);

// Frees what the look holds (its brush); called once at program exit.
void DEINITLOOKFEEL();

// The grey of the look (192, 192, 192).
constexpr COLORREF kLookFaceColor = RGB(192, 192, 192);
