// The waits serve the program's window messages while the modem is busy.
#include "modem_fixture.h"
#include "windows.h"

namespace {

// The timer procedure is a plain function without a user argument, so it finds the handler through
// this global.
TestHandler* g_handler;
int g_timerCalls;

void OnTimer(HWND, UINT, UINT, DWORD) {
  ++g_timerCalls;
  g_handler->Cancel();
}

TEST_F(ModemTest, TimerOfTheProgramRunsDuringAWait) {
  PelquinSetTickCount(5000);
  Attach();
  g_handler = modem.get();
  g_timerCalls = 0;
  UINT id = SetTimer(nullptr, 0, 100, OnTimer);
  ASSERT_NE(id, 0u);
  bool advanced = false;
  modem->onIdle = [&] {
    // The count moves only once, from 5000 to 5200, which is past the timer's 100.
    if (!advanced) {
      advanced = true;
      PelquinAdvanceTicks(200);  // the timer is due
    }
  };
  // The timer's procedure cancels the wait.
  EXPECT_EQ(modem->WaitForResponses(MCF_DEFAULT, 60000, 116, MC_ENDLIST), MCR_CANCELLED);
  EXPECT_GE(g_timerCalls, 1);
  KillTimer(nullptr, id);
}

TEST_F(ModemTest, QuitMessageEndsTheWaitAndStaysForTheProgram) {
  Attach();
  PostQuitMessage(3);
  EXPECT_EQ(modem->WaitForResponses(MCF_DEFAULT, 60000, 116, MC_ENDLIST), MCR_CANCELLED);
  MSG msg{};
  // The wait had to see the quit message in order to end, yet it must still be in the queue, with
  // its exit code 3.
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, (UINT)WM_QUIT);
  EXPECT_EQ(msg.wParam, (WPARAM)3);
}

TEST_F(ModemTest, WithoutPumpNoMessageIsTaken) {
  Attach();
  PostQuitMessage(4);
  modem->onIdle = [&] {
    // Idle counts the step before it calls the hook, so this cancels at the fourth step. Both
    // kinds of wait end with MCR_CANCELLED; only the message still in the queue shows that nothing
    // was pumped.
    if (modem->idleSteps > 3) modem->Cancel();
  };
  EXPECT_EQ(modem->WaitForResponses(MCF_DEFAULT & ~MCF_PUMP, 60000, 116, MC_ENDLIST), MCR_CANCELLED);
  MSG msg{};
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, (UINT)WM_QUIT);
}

}  // namespace
