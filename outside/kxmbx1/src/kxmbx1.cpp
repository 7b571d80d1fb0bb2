// The suite's message box over the platform's.
#include "kxmbx1.h"

int _KXMESSAGEBOX(HWND owner, LPCSTR text, LPCSTR caption, UINT style, int, int, int) {
  // An owner that has gone (a handle from a closed program) is no owner.
  if (owner && !IsWindow(owner)) owner = nullptr;
  return MessageBox(owner, text ? text : "", caption ? caption : "", style);
}
