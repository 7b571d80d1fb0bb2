// Waiting.  The program's messages keep running meanwhile, so its windows,
// timers and the programs that send to it are not held up.
#include "kxcmmn1.h"

#include <algorithm>
#include <chrono>
#include <thread>

void KXSLEEP(DWORD ms) {
  // The wall clock, not the tick clock: a test that holds the tick clock
  // still must not hold this wait for ever.
  using namespace std::chrono;
  const auto end = steady_clock::now() + milliseconds(ms);
  for (;;) {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // The quit belongs to the program's own loop: put it back and stop.
        PostQuitMessage(int(msg.wParam));
        return;
      }
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    const auto now = steady_clock::now();
    if (now >= end) return;
    std::this_thread::sleep_for(std::min<steady_clock::duration>(end - now, milliseconds(10)));
  }
}
