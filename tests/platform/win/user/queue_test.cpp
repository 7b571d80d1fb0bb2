// The message queue: posting and peeking, WM_PAINT and WM_TIMER on the tick
// clock, idle time, nested loops, hooks, keys and watched descriptors.
#include "user_test_util.h"
#include "internal/surface.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <unistd.h>

using namespace usertest;

namespace {

// Feeds the queue by posting, invalidating, setting timers or sending Qt events, then takes
// messages out with PeekMessage, GetMessage or Pump and checks them or what Log recorded. Ticks
// move only through PelquinSetTickCount and PelquinAdvanceTicks, so the timer and caret tests
// never sleep. Creating a window leaves messages of its own, which is why many tests call Pump,
// and some clear the log, before the part they check. Timer and hook procedures are plain
// functions, so they report through globals that the tests reset first.
class QueueTest : public WindowTest {};

TEST_F(QueueTest, PostedMessagesArriveInOrderAndFiltersHold) {
  HWND a = Top("A");
  HWND b = Top("B");
  Pump();
  PostMessage(a, WM_USER + 1, 1, 0);
  PostMessage(b, WM_USER + 2, 2, 0);
  PostMessage(a, WM_USER + 3, 3, 0);
  MSG m;
  // Peeking without removing leaves the message.
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, (UINT)WM_USER + 1);
  // A second look finds the same message, which shows that the first one took nothing.
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, (UINT)WM_USER + 1);
  // A window filter and a range filter.
  ASSERT_TRUE(PeekMessage(&m, b, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)WM_USER + 2);
  // Both ends of the range count, so this picks the third message although the first is still
  // ahead of it. After it only WM_USER + 1 is left, and the next range misses that.
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE));
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_USER + 2, WM_USER + 3, PM_REMOVE));
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, (UINT)WM_USER + 1);
  EXPECT_FALSE(PostMessage((HWND)(uintptr_t)0x7777, WM_USER, 0, 0));
}

TEST_F(QueueTest, WaitMessageReturnsWhenSomethingIsQueued) {
  HWND h = Top();
  Pump();
  PostMessage(h, WM_USER, 0, 0);
  // Only waits and takes nothing out, which the peek below confirms.
  EXPECT_TRUE(WaitMessage());
  MSG m;
  EXPECT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));  // still there
  PelquinSetTickCount(0);
  Pump();
  SetTimer(h, 1, 10, nullptr);
  // Makes the timer due at exactly 10 ticks. Nothing else is queued, so without this step
  // WaitMessage would have nothing to return for.
  PelquinAdvanceTicks(10);
  EXPECT_TRUE(WaitMessage());  // a due timer counts
  EXPECT_TRUE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
}

TEST_F(QueueTest, InvalidatingARegion) {
  HWND h = Top("R", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  Pump();
  HRGN rgn = CreateRectRgn(10, 20, 30, 40);
  EXPECT_TRUE(InvalidateRgn(h, rgn, FALSE));
  RECT u;
  ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
  // The region's right and bottom edges are exclusive, like those of a RECT, so the four numbers
  // come back unchanged.
  EXPECT_EQ(u.left, 10);
  EXPECT_EQ(u.top, 20);
  EXPECT_EQ(u.right, 30);
  EXPECT_EQ(u.bottom, 40);
  ValidateRgn(h, rgn);
  // Validating the very region that was invalidated leaves nothing, and GetUpdateRect reports an
  // empty region as FALSE.
  EXPECT_FALSE(GetUpdateRect(h, &u, FALSE));
  DeleteObject(rgn);
  EXPECT_FALSE(InvalidateRgn(h, (HRGN)(uintptr_t)0x7777, FALSE));  // no region behind the handle
  // The refused call must leave the region empty and not be taken for a null region, which stands
  // for the whole client area.
  EXPECT_FALSE(GetUpdateRect(h, &u, FALSE));
  EXPECT_TRUE(InvalidateRgn(h, nullptr, FALSE));  // none: the whole client area
  ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
  EXPECT_EQ(u.right, 100);
}

TEST_F(QueueTest, QuitEndsGetMessageAfterPostedMessages) {
  HWND h = Top();
  Pump();
  PostMessage(h, WM_USER, 0, 0);
  // The quit waits behind messages already posted: the first GetMessage still returns WM_USER, the
  // second returns FALSE with WM_QUIT and the exit code 3 in wParam.
  PostQuitMessage(3);
  MSG m;
  EXPECT_TRUE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, (UINT)WM_USER);
  EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, (UINT)WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
}

TEST_F(QueueTest, PaintComesWhenNothingElseIsQueued) {
  HWND h = Top("P", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  Pump();
  Log().clear();
  RECT r = {10, 10, 20, 20};
  // Marks the area as due for painting. WM_PAINT is made from that mark only when no posted
  // message waits, so the WM_USER posted afterwards still comes first.
  InvalidateRect(h, &r, TRUE);
  PostMessage(h, WM_USER, 0, 0);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)WM_USER);
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)WM_PAINT);
  RECT u;
  // Taking WM_PAINT out of the queue does not validate anything; the region stays until
  // BeginPaint, so it can still be read here.
  EXPECT_TRUE(GetUpdateRect(h, &u, FALSE));
  EXPECT_EQ(u.left, 10);
  EXPECT_EQ(u.right, 20);
  PAINTSTRUCT ps;
  // Captures ps by reference, so that rcPaint can be checked after the dispatch; ps has to outlive
  // each painting that uses this handler.
  Handlers()[WM_PAINT] = [&](HWND w, WPARAM, LPARAM, bool*) -> LRESULT {
    BeginPaint(w, &ps);
    EndPaint(w, &ps);
    return 0;
  };
  DispatchMessage(&m);
  EXPECT_EQ(ps.rcPaint.left, 10);
  EXPECT_EQ(ps.rcPaint.bottom, 20);
  // The erase was asked for by the TRUE in InvalidateRect and is sent from within BeginPaint.
  EXPECT_EQ(Count(h, WM_ERASEBKGND), 1);
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  // Validated regions ask for nothing.
  InvalidateRect(h, nullptr, FALSE);
  ValidateRect(h, nullptr);
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  EXPECT_FALSE(GetUpdateRect(h, &u, FALSE));
  // UpdateWindow paints at once.
  InvalidateRect(h, nullptr, FALSE);
  Log().clear();
  UpdateWindow(h);
  // No Pump in between: UpdateWindow calls the window procedure itself, without going through the
  // queue.
  EXPECT_EQ(Count(h, WM_PAINT), 1);
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

TEST_F(QueueTest, TimersFollowTheTickClock) {
  PelquinSetTickCount(1000);
  HWND h = Top();
  Pump();
  Log().clear();
  EXPECT_EQ(SetTimer(h, 7, 500, nullptr), 7u);
  // From tick 1000 the timer is due at 1500. The steps reach 1000 and 1499 with none seen, 1500
  // with one, 1700 still with one, 2000 with two, and 7000 with three: ten periods have gone by,
  // but only one message comes. The counts add up, as the log is not cleared between steps.
  struct Step {
    DWORD advance;
    int timers;  // WM_TIMER seen after this step
  } steps[] = {{0, 0}, {499, 0}, {1, 1}, {200, 1}, {300, 2}, {5000, 3}};  // a late timer fires once
  for (auto s : steps) {
    PelquinAdvanceTicks(s.advance);
    Pump();
    EXPECT_EQ(Count(h, WM_TIMER), s.timers) << "after +" << s.advance;
  }
  for (auto& l : Log()) {
    if (l.msg == WM_TIMER) {
      EXPECT_EQ(l.wParam, 7u);
    }
  }
  EXPECT_TRUE(KillTimer(h, 7));
  // The second call finds no timer and says so.
  EXPECT_FALSE(KillTimer(h, 7));
  PelquinAdvanceTicks(10000);
  Pump();
  EXPECT_EQ(Count(h, WM_TIMER), 3);
  // A result of 0 means that no timer was set.
  EXPECT_EQ(SetTimer((HWND)(uintptr_t)0x7777, 1, 10, nullptr), 0u);
}

int g_procTimers = 0;
void CALLBACK CountTimer(HWND, UINT, UINT, DWORD) { ++g_procTimers; }

TEST_F(QueueTest, TimerProceduresAndWindowlessTimers) {
  PelquinSetTickCount(0);
  g_procTimers = 0;
  // With no window the id passed in is ignored and a new one is chosen. The result has to be kept,
  // as KillTimer needs it.
  UINT id = SetTimer(nullptr, 0, 100, CountTimer);
  EXPECT_NE(id, 0u);
  HWND h = Top();
  SetTimer(h, 3, 100, CountTimer);
  Pump();
  Log().clear();
  PelquinAdvanceTicks(100);
  Pump();
  // Both timers were set at tick 0 with a period of 100, so each calls the procedure once.
  EXPECT_EQ(g_procTimers, 2);
  EXPECT_EQ(Count(h, WM_TIMER), 0);  // the procedure takes it, not the window
  // A destroyed window's timer goes with it.
  DestroyWindow(h);
  // A timer without a window has no owner to go with, so it is ended by hand. At tick 200 neither
  // is left, and the count stays 2.
  KillTimer(nullptr, id);
  PelquinAdvanceTicks(100);
  Pump();
  EXPECT_EQ(g_procTimers, 2);
}

// Handed to the idle procedure through its untyped context pointer, so it has to live until the
// message loop returns.
struct IdleRecord {
  std::vector<LONG> counts;
  HWND h;
};

// Calls one to three see 0, 1 and 2, and the third posts a message. Calls four to six see 0, 1 and
// 2 again, and the sixth posts the quit. Returning FALSE from the eighth call on keeps idle time
// from running without end if the quit were not noticed.
BOOL CALLBACK RecordIdle(LONG count, void* ctx) {
  auto* r = (IdleRecord*)ctx;
  r->counts.push_back(count);
  if (r->counts.size() == 3) PostMessage(r->h, WM_USER + 9, 0, 0);  // a message ends idle time
  if (r->counts.size() == 6) PostQuitMessage(0);
  return r->counts.size() < 8;
}

TEST_F(QueueTest, IdleTimeWhenTheQueueIsEmpty) {
  HWND h = Top();
  Pump();
  IdleRecord rec{{}, h};
  PostMessage(h, WM_USER + 8, 0, 0);
  int code = PelquinRunMessageLoop(RecordIdle, &rec, nullptr, nullptr);
  EXPECT_EQ(code, 0);
  // Idle starts only once WM_USER+8 is handled, counts up, and starts again at 0 after WM_USER+9.
  ASSERT_GE(rec.counts.size(), 6u);
  // Only the first six are compared; the size check above makes begin() + 6 valid.
  EXPECT_EQ(std::vector<LONG>(rec.counts.begin(), rec.counts.begin() + 6), (std::vector<LONG>{0, 1, 2, 0, 1, 2}));
  EXPECT_EQ(Count(h, WM_USER + 8), 1);
  EXPECT_EQ(Count(h, WM_USER + 9), 1);
}

TEST_F(QueueTest, IdleEndsWhenTheHandlerSaysSoAndTimersStillRun) {
  PelquinSetTickCount(0);
  HWND h = Top();
  Pump();
  static int calls;
  // Static because the idle lambda has to be a plain function, so it needs a reset for a repeated
  // run.
  calls = 0;
  SetTimer(h, 1, 50, nullptr);
  Handlers()[WM_TIMER] = [](HWND, WPARAM, LPARAM, bool*) -> LRESULT {
    PostQuitMessage(5);
    return 0;
  };
  // Each idle call moves the clock by 10, so the fifth reaches 50, when the timer is due. Its
  // handler then posts the quit, which ends the loop with code 5 after 5 calls.
  auto idle = [](LONG, void*) -> BOOL {
    ++calls;
    PelquinAdvanceTicks(10);  // the clock moves only when the test says
    return TRUE;
  };
  EXPECT_EQ(PelquinRunMessageLoop(idle, nullptr, nullptr, nullptr), 5);
  EXPECT_EQ(calls, 5);
}

TEST_F(QueueTest, NestedLoopHandsQuitOutward) {
  HWND h = Top();
  Pump();
  static bool inner;
  inner = false;
  Handlers()[WM_USER + 1] = [](HWND, WPARAM, LPARAM, bool*) -> LRESULT {
    bool stop = false;
    PostQuitMessage(9);
    // The stop flag stays false, so only the quit can end this inner loop. It must hand the quit
    // on, or the outer loop would wait for ever; the outer one returns the same code 9.
    PelquinRunMessageLoop(nullptr, nullptr, nullptr, nullptr, &stop);
    inner = true;
    return 0;
  };
  PostMessage(h, WM_USER + 1, 0, 0);
  EXPECT_EQ(PelquinRunMessageLoop(nullptr, nullptr, nullptr, nullptr), 9);
  EXPECT_TRUE(inner);
}

TEST_F(QueueTest, PreTranslateCanTakeAMessage) {
  HWND h = Top();
  Pump();
  PostMessage(h, WM_USER + 1, 0, 0);
  PostMessage(h, WM_USER + 2, 0, 0);
  // Posted before the loop starts, and still seen only after both messages, so the loop ends by
  // itself.
  PostQuitMessage(0);
  // TRUE means the message is taken and is not dispatched, so it never reaches the window's log.
  auto pre = [](LPMSG m, void*) -> BOOL { return m->message == WM_USER + 1; };
  PelquinRunMessageLoop(nullptr, nullptr, pre, nullptr);
  EXPECT_EQ(Count(h, WM_USER + 1), 0);
  EXPECT_EQ(Count(h, WM_USER + 2), 1);
}

TEST_F(QueueTest, TranslateMakesCharactersFromKeys) {
  HWND h = Top();
  Pump();
  // Each row is a virtual key, the shift state and the expected character. With shift, '1' gives
  // '!', as on a US layout; function and arrow keys give none.
  struct Case {
    int vk;
    bool shift;
    int ch;  // -1: none
  } cases[] = {{'A', false, 'a'}, {'A', true, 'A'}, {'1', true, '!'}, {VK_RETURN, false, '\r'},
               {VK_SPACE, false, ' '}, {VK_F1, false, -1}, {VK_LEFT, false, -1}};
  for (auto c : cases) {
    Log().clear();
    MSG key{};
    key.hwnd = h;
    key.message = WM_KEYDOWN;
    key.wParam = (WPARAM)c.vk;
    key.lParam = 1;
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    QWidget* w = pelquin::WindowWidget(h);
    ASSERT_TRUE(w);
    if (c.shift) QApplication::sendEvent(w, &shift);  // sets the shift state the way typing does
    // Delivers the messages of the shift key itself, so that clearing the log afterwards leaves
    // only those of the key under test.
    Pump();
    Log().clear();
    // The result tells whether a character was made. WM_CHAR is posted and not sent, so it is in
    // the log only after the next Pump.
    EXPECT_EQ(TranslateMessage(&key), c.ch >= 0 ? TRUE : FALSE);
    Pump();
    WPARAM got = 0;
    for (auto& l : Log())
      if (l.msg == WM_CHAR) got = l.wParam;
    EXPECT_EQ(Count(h, WM_CHAR), c.ch >= 0 ? 1 : 0) << c.vk;
    if (c.ch >= 0) {
      EXPECT_EQ(got, (WPARAM)c.ch) << c.vk;
    }
    // Lets go of shift, so that the next case does not inherit it.
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier);
    if (c.shift) QApplication::sendEvent(w, &up);
    // The high bit of the state means "down" and makes the value negative, so 0 or more means up;
    // the low toggle bit may be either.
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);  // released
    Pump();
  }
}

TEST_F(QueueTest, WheelGoesToTheWindowUnderThePointerThenUpToItsParent) {
  HWND top = Top("Wheel", WS_POPUP | WS_VISIBLE, 100, 100, 200, 200);
  HWND child = Child(top, 1, 20, 30, 50, 50);
  Pump();
  QWidget* cw = pelquin::WindowWidget(child);
  ASSERT_TRUE(cw);
  struct Case {
    int angle;
    Qt::KeyboardModifiers mods;
    WPARAM keys;
    bool childTakesIt;
  } cases[] = {{-240, Qt::ControlModifier, MK_CONTROL, false}, {120, Qt::NoModifier, 0, true}, {-120, Qt::ShiftModifier, MK_SHIFT, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    Handlers()[WM_MOUSEWHEEL] = [&](HWND h, WPARAM, LPARAM, bool* handled) -> LRESULT {
      *handled = c.childTakesIt && h == child;
      return 0;
    };
    Log().clear();
    QWheelEvent wheel(QPointF(5, 6), QPointF(125, 136), QPoint(), QPoint(0, c.angle), Qt::NoButton, c.mods,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(cw, &wheel);
    Pump();
    EXPECT_EQ(Count(child, WM_MOUSEWHEEL), 1);
    // Qt does not hand it to the parent's widget too: only the parent's procedure, once, when the child lets it go.
    EXPECT_EQ(Count(top, WM_MOUSEWHEEL), c.childTakesIt ? 0 : 1);
    for (auto& l : Log())
      if (l.msg == WM_MOUSEWHEEL) {
        EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(l.wParam), c.angle);
        EXPECT_EQ((WPARAM)LOWORD(l.wParam), c.keys);
        EXPECT_EQ(LOWORD(l.lParam), 125);  // the screen point
        EXPECT_EQ(HIWORD(l.lParam), 136);
      }
  }
  Handlers().erase(WM_MOUSEWHEEL);
}

TEST_F(QueueTest, QtInputBecomesWindowMessages) {
  HWND top = Top("In", WS_POPUP | WS_VISIBLE, 100, 100, 200, 200);
  HWND child = Child(top, 1, 20, 30, 50, 50);
  // Keys go to the window with the focus, so without this the child might not see them.
  SetFocus(child);
  Pump();
  Log().clear();
  QWidget* cw = pelquin::WindowWidget(child);
  ASSERT_TRUE(cw);
  EXPECT_EQ(pelquin::WindowFromWidget(cw), child);
  // The child's corner is at 100 + 20 and 100 + 30 on the screen, so its point (5, 6) is (125,
  // 136) there. The message carries the first pair, and GetCursorPos gives the second.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 6), QPointF(125, 136), Qt::LeftButton, Qt::LeftButton,
                    Qt::ShiftModifier);
  QApplication::sendEvent(cw, &press);
  QKeyEvent key(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
  QApplication::sendEvent(cw, &key);
  Pump();
  bool sawDown = false;
  for (auto& l : Log())
    if (l.msg == WM_LBUTTONDOWN) {
      sawDown = true;
      EXPECT_EQ(l.hwnd, child);
      EXPECT_EQ(LOWORD(l.lParam), 5);
      EXPECT_EQ(HIWORD(l.lParam), 6);
      EXPECT_EQ(l.wParam, (WPARAM)(MK_LBUTTON | MK_SHIFT));
    }
  EXPECT_TRUE(sawDown);
  EXPECT_EQ(Count(child, WM_KEYDOWN), 1);
  EXPECT_EQ(Count(child, WM_CHAR), 1);
  // The character is the one the keyboard layout gave, not a guess from the key.
  Log().clear();
  QKeyEvent accent(QEvent::KeyPress, Qt::Key_E, Qt::NoModifier, QString::fromUtf8("\u00e9"));
  QApplication::sendEvent(cw, &accent);
  Pump();
  for (auto& l : Log())
    if (l.msg == WM_CHAR) {
      // The accented e is U+00E9 and arrives as the single byte 0xE9, although the key alone would
      // have given a plain e.
      EXPECT_EQ(l.wParam, 0xE9u);
    }
  EXPECT_EQ(Count(child, WM_CHAR), 1);
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 125);
  EXPECT_EQ(p.y, 136);
  // With the capture another window gets the mouse, in its own coordinates.
  SetCapture(top);
  Log().clear();
  // The event goes to the child's widget, but top has the capture. Screen point (121, 131) less
  // top's corner (100, 100) gives the (21, 31) checked below.
  QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(121, 131), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(cw, &move);
  Pump();
  bool toTop = false;
  for (auto& l : Log())
    if (l.msg == WM_MOUSEMOVE && l.hwnd == top) {
      toTop = true;
      EXPECT_EQ(LOWORD(l.lParam), 21);
      EXPECT_EQ(HIWORD(l.lParam), 31);
    }
  EXPECT_TRUE(toTop);
  ReleaseCapture();
  // Closing the Qt window asks the window procedure.
  Log().clear();
  pelquin::WindowWidget(top)->close();
  Pump();
  // The close arrives as a system command, and the default handling of it goes on to destroy the
  // window.
  EXPECT_EQ(Count(top, WM_SYSCOMMAND), 1);
  EXPECT_FALSE(IsWindow(top));
}

// The handles are kept because CallNextHookEx is given the caller's own. g_hookCalls notes who ran
// with which code: MSGF_DIALOGBOX is 0 and MSGF_MENU is 2, so 202 is Hook2 called for a menu.
HHOOK g_hook1 = nullptr, g_hook2 = nullptr;
std::vector<int> g_hookCalls;
LRESULT CALLBACK Hook1(int code, WPARAM w, LPARAM l) {
  g_hookCalls.push_back(100 + code);
  return CallNextHookEx(g_hook1, code, w, l);
}
// For WH_MSGFILTER the lParam points to the MSG. Returning TRUE for F1 without calling the next
// hook ends the chain there, so Hook1 does not run.
LRESULT CALLBACK Hook2(int code, WPARAM w, LPARAM l) {
  g_hookCalls.push_back(200 + code);
  if (((MSG*)l)->message == WM_KEYDOWN && ((MSG*)l)->wParam == VK_F1) return TRUE;  // taken
  return CallNextHookEx(g_hook2, code, w, l);
}

TEST_F(QueueTest, MessageFilterHooksChain) {
  g_hookCalls.clear();
  g_hook1 = SetWindowsHookEx(WH_MSGFILTER, Hook1, nullptr, nullptr);
  g_hook2 = SetWindowsHookEx(WH_MSGFILTER, Hook2, nullptr, nullptr);
  MSG m{};
  m.message = WM_KEYDOWN;
  m.wParam = 'X';
  EXPECT_FALSE(CallMsgFilter(&m, MSGF_DIALOGBOX));
  EXPECT_EQ(g_hookCalls, (std::vector<int>{200, 100}));  // the newest first
  g_hookCalls.clear();
  m.wParam = VK_F1;
  EXPECT_TRUE(CallMsgFilter(&m, MSGF_MENU));
  EXPECT_EQ(g_hookCalls, (std::vector<int>{202}));
  EXPECT_TRUE(UnhookWindowsHookEx(g_hook2));
  EXPECT_FALSE(UnhookWindowsHookEx(g_hook2));
  g_hookCalls.clear();
  EXPECT_FALSE(CallMsgFilter(&m, MSGF_MENU));
  // With Hook2 gone the same F1 reaches Hook1, which passes it on; nobody takes it, and the filter
  // returns FALSE.
  EXPECT_EQ(g_hookCalls, (std::vector<int>{102}));
  UnhookWindowsHookEx(g_hook1);
  EXPECT_FALSE(CallMsgFilter(&m, 0));
}

// Holds the address of the procedure that was installed before, since the older form has no hook
// handle. DefHookProc is given the address of this variable.
HOOKPROC g_next = nullptr;
int g_oldHookCalls = 0;
LRESULT CALLBACK OldHook(int code, WPARAM w, LPARAM l) {
  ++g_oldHookCalls;
  return DefHookProc(code, w, l, &g_next);
}

TEST_F(QueueTest, OlderHookFormsCallThroughTheKeptAddress) {
  g_oldHookCalls = 0;
  g_hookCalls.clear();
  g_hook1 = SetWindowsHookEx(WH_MSGFILTER, Hook1, nullptr, nullptr);
  // Returns the previous procedure and must be stored before any message is filtered, as OldHook
  // goes on through it.
  g_next = SetWindowsHook(WH_MSGFILTER, OldHook);
  EXPECT_EQ(g_next, Hook1);
  MSG m{};
  CallMsgFilter(&m, MSGF_DIALOGBOX);
  EXPECT_EQ(g_oldHookCalls, 1);
  // Hook1 ran exactly once, reached only through OldHook's DefHookProc call.
  EXPECT_EQ(g_hookCalls, (std::vector<int>{100}));
  EXPECT_TRUE(UnhookWindowsHook(WH_MSGFILTER, OldHook));
  UnhookWindowsHookEx(g_hook1);
}

TEST_F(QueueTest, WatchedDescriptorPostsOneNoticeAtATime) {
  HWND h = Top();
  Pump();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The last argument comes back as wParam and the descriptor as lParam.
  ASSERT_TRUE(PelquinWatchDescriptor(fds[0], h, WM_COMMNOTIFY, 1));
  ASSERT_EQ(write(fds[1], "ab", 2), 2);
  MSG m;
  // Wait for the notice the way a program does.
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, (UINT)WM_COMMNOTIFY);
  EXPECT_EQ(m.wParam, 1u);
  EXPECT_EQ(m.lParam, fds[0]);
  // Unread data does not post a second notice until the first is taken.
  ASSERT_EQ(write(fds[1], "c", 1), 1);
  char buf[8];
  // Reads "ab" and "c" together. The first notice has been taken by now, so the later "d" may
  // bring a new one.
  ASSERT_EQ(read(fds[0], buf, sizeof buf), 3);
  ASSERT_EQ(write(fds[1], "d", 1), 1);
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, (UINT)WM_COMMNOTIFY);
  // Once read, nothing more comes.
  ASSERT_EQ(read(fds[0], buf, sizeof buf), 1);
  Pump();
  // The notices above were taken with GetMessage and never dispatched, so any entry in the log
  // would be an extra one.
  EXPECT_EQ(Count(h, WM_COMMNOTIFY), 0);
  PelquinUnwatchDescriptor(fds[0]);
  ASSERT_EQ(write(fds[1], "e", 1), 1);
  // Gives Qt the chance to report the readable pipe; without it the missing notice would prove
  // nothing.
  QCoreApplication::processEvents();
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_COMMNOTIFY, WM_COMMNOTIFY, PM_NOREMOVE));
  close(fds[0]);
  close(fds[1]);
  EXPECT_FALSE(PelquinWatchDescriptor(3, (HWND)(uintptr_t)0x7777, WM_COMMNOTIFY, 0));
}

TEST_F(QueueTest, RegisteredMessagesShareOneNumberPerName) {
  // Names differ only in case here and must give the same number. Registered messages lie from
  // 0xC000 to 0xFFFF, clear of the WM_USER numbers.
  UINT a = RegisterWindowMessage("KXVQCOMMShareCommPort");
  UINT b = RegisterWindowMessage("kxvqcommsharecommport");
  UINT c = RegisterWindowMessage("Another");
  EXPECT_GE(a, 0xC000u);
  EXPECT_LE(a, 0xFFFFu);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  // 0 marks a refused name: empty, null, with a line break in it, or far too long.
  EXPECT_EQ(RegisterWindowMessage(""), 0u);
  EXPECT_EQ(RegisterWindowMessage(nullptr), 0u);
  EXPECT_EQ(RegisterWindowMessage("bad\nname"), 0u);
  EXPECT_EQ(RegisterWindowMessage(std::string(300, 'x').c_str()), 0u);
}

TEST_F(QueueTest, CaretBlinksOnTheTickClock) {
  PelquinSetTickCount(0);
  HWND h = Top("C", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  SetCaretBlinkTime(500);
  ASSERT_TRUE(CreateCaret(h, nullptr, 2, 14));
  EXPECT_FALSE(PelquinCaretVisible());  // hidden until shown
  ShowCaret(h);
  EXPECT_TRUE(PelquinCaretVisible());
  // The caret changes at each full 500 ticks: off at 500, on again at 1000.
  PelquinAdvanceTicks(500);
  EXPECT_FALSE(PelquinCaretVisible());
  PelquinAdvanceTicks(500);
  EXPECT_TRUE(PelquinCaretVisible());
  HideCaret(h);
  HideCaret(h);
  // Two hides need two shows, so after this one the caret is still hidden.
  ShowCaret(h);
  EXPECT_FALSE(PelquinCaretVisible());  // hides count
  ShowCaret(h);
  SetCaretPos(7, 8);
  POINT p;
  GetCaretPos(&p);
  EXPECT_EQ(p.x, 7);
  EXPECT_TRUE(PelquinCaretVisible());
  DestroyWindow(h);
  EXPECT_FALSE(PelquinCaretVisible());  // the caret goes with its window
  EXPECT_FALSE(ShowCaret(nullptr));
}

}  // namespace
