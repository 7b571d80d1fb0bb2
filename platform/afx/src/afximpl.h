// Shared inside the class library only.
#pragma once

#include "afxwin.h"

// The dialog being made, taken by AfxDlgProc at its first message; answers
// the one set before, to put back when the making is done.
CWnd* AfxSetDialogInit(CWnd* pWnd);

// The size CreateEx takes for a rectangle: a default position leaves the
// size to the system as well (CW_USEDEFAULT is INT_MIN: no subtracting it).
inline void AfxCreateSize(const RECT& rect, int* cx, int* cy) {
  *cx = *cy = CW_USEDEFAULT;
  if (rect.left == CW_USEDEFAULT) return;
  *cx = (int)((long long)rect.right - rect.left);
  *cy = (int)((long long)rect.bottom - rect.top);
}
