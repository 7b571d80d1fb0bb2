// A library that registers a window class of its own, as the suite's
// dialog libraries do.
#include "windows.h"

namespace {
LRESULT CALLBACK ProbeProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_USER + 7) return 77;
  return DefWindowProc(hwnd, msg, wp, lp);
}
}  // namespace

extern "C" ATOM CLASSMOD_REGISTER() {
  WNDCLASS wc{};
  wc.lpfnWndProc = ProbeProc;
  wc.lpszClassName = "ClassModProbe";
  return RegisterClass(&wc);
}

PELQUIN_EXPORTS_BEGIN
  PELQUIN_EXPORT(1, CLASSMOD_REGISTER)
PELQUIN_EXPORTS_END
