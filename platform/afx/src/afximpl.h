// Shared inside the class library only.
#pragma once

#include "afxwin.h"

// The dialog being made, taken by AfxDlgProc at its first message; answers
// the one set before, to put back when the making is done.
CWnd* AfxSetDialogInit(CWnd* pWnd);
