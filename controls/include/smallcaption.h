// A small caption (about half the normal height) along the top or the left
// edge of any top-level window, with its own system-menu, minimise and
// maximise boxes and an optional close box, drawn in the suite's look.
// Works on window handles only: install SmallCaptionWndProc as the window's
// procedure (or call it from one) and set the caption with SetSmallCaption.
#pragma once

#include "windows.h"

// size: the caption's thickness (0 keeps half the caption height + 1);
// options: high word the top-side flag, low word the close-box flag.  The
// settings are program-wide: the last call sets them for every window.
// Answers the property call's result (0 for size 0).
BOOL SetSmallCaption(HWND hwnd, int size, BOOL leftSide, DWORD options);
int GetSmallCaptionSize(HWND hwnd);
void RemoveSmallCaption(HWND hwnd);
// Grows a client rectangle to the window rectangle: by the frame and by the
// caption on its side.
void AdjustSmallCaptionRect(HWND hwnd, LPRECT rect);
LRESULT CALLBACK SmallCaptionWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The boxes of a window's small caption in window coordinates; FALSE when
// the window has no such box (HTSYSMENU, HTREDUCE, HTZOOM, or
// kSmallCaptionClose for the close box).
constexpr int kSmallCaptionClose = 20;
BOOL GetSmallCaptionBox(HWND hwnd, int box, RECT* rect);
