// Stands in for the log manager's relay window: a top-level window titled
// "KXVQ-Pelquin Log" that prints "ready" once it is there, then one line
// "refresh <wParam>" for each refresh notice, and ends after <count> of them.
#include "windows.h"

#include <cstdio>
#include <cstdlib>

namespace {
long g_left = 1;

LRESULT LogWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == 16034) {
    std::printf("refresh %u\n", unsigned(wParam));
    std::fflush(stdout);
    if (--g_left <= 0) PostQuitMessage(0);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}
}  // namespace

int main(int argc, char** argv) {
  g_left = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1;
  PelquinDescribeMessage(16034, PELQUIN_LPARAM_VALUE, 0);  // taken from other programs: a number
  WNDCLASS wc{};
  wc.lpfnWndProc = LogWndProc;
  wc.lpszClassName = "LogRelayStandIn";
  if (!RegisterClass(&wc)) return 2;
  HWND w = CreateWindow("LogRelayStandIn", "KXVQ-Pelquin Log", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  if (!w) return 3;
  std::printf("ready\n");
  std::fflush(stdout);
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
  DestroyWindow(w);
  return 0;
}
