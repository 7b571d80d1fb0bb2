// The suite's message box: one entry that every program calls for its
// notices and questions.
#pragma once

#include "windows.h"

// Shows text under caption with the buttons and icon of style (the
// MessageBox flags) over owner, and answers the button chosen (IDOK, IDYES,
// ...), or 0 when no box could be shown.  A null text or caption shows as
// empty.  The three further values are the callers' (they pass 0 or 10,
// then 1, 0); the box keeps them for compatibility and they change nothing.
int _KXMESSAGEBOX(HWND owner, LPCSTR text, LPCSTR caption, UINT style, int reserved1, int reserved2, int reserved3);
