// Creating a dialog's items: each goes behind the ones made before it, so the
// items stand in template order (first in front) without moving each one.
#pragma once

#include "windows.h"

namespace pelquin {

// As CreateWindowEx for a child (WS_CHILD required, else null), placed last
// among its siblings instead of first.
HWND CreateChildBehind(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int cx,
                       int cy, HWND parent, HMENU id, HINSTANCE instance);

}  // namespace pelquin
