// Shared helpers of the window tests: a class whose procedure logs what it
// receives, and clean-up of windows between cases.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "windows.h"

namespace usertest {

// Messages reaching a test window pass through LoggingProc, which records them in one shared log
// before a handler or the default procedure answers. Tests create windows through the fixture,
// dispatch queued messages with Pump and read the log back through its filters. The fixture
// empties log and handlers around each case.
struct Logged {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

inline std::vector<Logged>& Log() {
  static std::vector<Logged> log;
  return log;
}

// Per-window answers a test gives instead of the default procedure.
inline std::map<UINT, std::function<LRESULT(HWND, WPARAM, LPARAM, bool*)>>& Handlers() {
  // Keyed by message alone, so one handler serves every window of the class and must tell them
  // apart by its HWND argument.
  static std::map<UINT, std::function<LRESULT(HWND, WPARAM, LPARAM, bool*)>> h;
  return h;
}

inline LRESULT LoggingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Logged before handling, so messages sent from within a handler appear after the one that
  // caused them.
  Log().push_back({hwnd, msg, wParam, lParam});
  auto it = Handlers().find(msg);
  if (it != Handlers().end()) {
    // A handler that ignores the flag replaces default processing; setting it false discards its
    // result.
    bool handled = true;
    LRESULT r = it->second(hwnd, wParam, lParam, &handled);
    if (handled) return r;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

inline const char* kClass = "PelquinTestWindow";

inline void RegisterTestClass(HBRUSH brush = (HBRUSH)(uintptr_t)(COLOR_WINDOW + 1)) {
  WNDCLASS wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = LoggingProc;
  wc.cbWndExtra = 8;
  wc.hbrBackground = brush;
  wc.lpszClassName = kClass;
  RegisterClass(&wc);
}

// Messages of one window, in order, filtered to those of interest.
inline std::vector<UINT> MessagesOf(HWND h, const std::vector<UINT>& interesting) {
  std::vector<UINT> r;
  for (auto& l : Log())
    if (l.hwnd == h && std::find(interesting.begin(), interesting.end(), l.msg) != interesting.end()) r.push_back(l.msg);
  return r;
}

// A null window counts the message across all windows, including queue messages logged by Pump.
inline int Count(HWND h, UINT msg) {
  int n = 0;
  for (auto& l : Log())
    if ((!h || l.hwnd == h) && l.msg == msg) ++n;
  return n;
}

// Dispatches everything queued (painting and due timers included).
inline void Pump() {
  MSG m;
  // The bound ends the loop even if handling keeps producing new messages.
  for (int i = 0; i < 10000 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
    if (m.message == WM_QUIT) break;
    if (!m.hwnd) Log().push_back({nullptr, m.message, m.wParam, m.lParam});  // a message to the queue itself
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log().clear();
    Handlers().clear();
    RegisterTestClass();
  }
  void TearDown() override {
    std::vector<HWND> tops;
    EnumWindows([](HWND h, LPARAM l) { ((std::vector<HWND>*)l)->push_back(h); return TRUE; }, (LPARAM)&tops);
    // Handlers may capture locals of the finished test body, so they must go before destruction
    // sends more messages.
    Handlers().clear();
    for (HWND h : tops) DestroyWindow(h);
    Pump();
    MSG m;
    // Pump stops at WM_QUIT; this discards whatever remains queued behind it.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    UnregisterClass(kClass, nullptr);
    Log().clear();
  }
  HWND Top(const char* title = "Test", DWORD style = WS_OVERLAPPEDWINDOW, int x = 100, int y = 50, int cx = 300,
           int cy = 200) {
    return CreateWindow(kClass, title, style, x, y, cx, cy, nullptr, nullptr, nullptr, nullptr);
  }
  HWND Child(HWND parent, int id, int x = 10, int y = 20, int cx = 50, int cy = 30, DWORD style = WS_CHILD | WS_VISIBLE) {
    return CreateWindow(kClass, "", style, x, y, cx, cy, parent, (HMENU)(uintptr_t)id, nullptr, nullptr);
  }
};

}  // namespace usertest
