#include "pump.h"

#include "windows.h"

bool ModemPumpOneMessage() {
#if defined(PM_REMOVE) && defined(WM_QUIT)
  MSG msg;
  if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) return true;
  if (msg.message == WM_QUIT) {
    // The program's own loop must still see it, or the program cannot exit.
    PostQuitMessage((int)msg.wParam);
    return false;
  }
  HWND top = GetTopWindow(nullptr);
  if (!top || !IsDialogMessage(top, &msg)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return true;
#else
  return true;
#endif
}
