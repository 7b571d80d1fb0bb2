// Waiting lets the program's messages run and leaves a quit to its loop.
#include "kxcmmn1.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr UINT kProbeMessage = WM_USER + 7;
std::vector<WPARAM> g_seen;

// Notes the wParam of each probe message in order of arrival, so a test can check both that
// messages ran and their sequence.
LRESULT RecordProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kProbeMessage) g_seen.push_back(wParam);
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST(Sleep, Returns) {
  KXSLEEP(0);
  KXSLEEP(1);
}

TEST(Sleep, RunsPostedMessages) {
  WNDCLASS wc{};
  wc.lpfnWndProc = RecordProc;
  wc.lpszClassName = "Kxcmmn1SleepProbe";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND w = CreateWindow("Kxcmmn1SleepProbe", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  // The list is global and would otherwise carry over earlier entries.
  g_seen.clear();
  ASSERT_TRUE(PostMessage(w, kProbeMessage, 1, 0));
  ASSERT_TRUE(PostMessage(w, kProbeMessage, 2, 0));
  KXSLEEP(0);
  // Even a wait of 0 must dispatch what is already queued, in posting order.
  EXPECT_EQ(g_seen, (std::vector<WPARAM>{1, 2}));
  DestroyWindow(w);
}

TEST(Sleep, LeavesQuitForTheProgramsLoop) {
  PostQuitMessage(3);
  KXSLEEP(2000);  // ends at the quit
  MSG msg{};
  // The quit must still be in the queue with its exit code 3.
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, UINT(WM_QUIT));
  EXPECT_EQ(msg.wParam, WPARAM(3));
}

}  // namespace
