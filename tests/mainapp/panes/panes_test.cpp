// The status panes: the fields of each form and their setters, the duration
// clock on the tick clock, the rate toggle, the buttons' events to the line
// window, the percent bar and the pane menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "deskrail.h"
#include "kxcmmn1.h"
#include "linecontroller.h"
#include "mainapp.h"
#include "percentbar.h"
#include "pqmessages.h"
#include "testenv.h"
#include "winpump.h"

namespace {

void Pump() { testenv::PumpMessages(); }

// Tests that go through this list look up each form in kFormControls with at(), which throws for
// an unknown key. A new form therefore has to be added to both.
const UINT kForms[] = {400, 402, 403, 404, 1539, 1540};

// The controls each form holds (labels without ids left out).
const std::map<UINT, std::set<int>> kFormControls = {
    {400, {1017, 1034, 1019, 1029, 1030, 1018, 1032, 1033}},
    {402, {1017, 1019, 1030, 1034, 1020, 1035, 1021, 1028}},
    {403, {1017, 1032, 1031, 1024, 1019, 1030, 1023, 1020, 1029, 1027, 1028}},
    {404, {1017, 1018, 1008, 1019, 1030, 1034, 1020, 1035, 1021, 1051, 1033}},
    {1539, {1017, 1053, 1067, 1054, 1020, 1062, 1056, 1063, 1072, 1073, 1068, 1051, 1033}},
    {1540, {1017, 1053, 1067, 1054, 1020, 1062, 1055, 1056, 1063, 1072, 1073, 1070, 1071, 1068, 1051, 1033}},
};

// A frame with the application's pane commands, recording those it gets.
class CTestFrame : public CFrameWnd {
 public:
  std::vector<UINT> commands;
  afx_msg void OnPaneCommand(UINT id) { commands.push_back(id); }
  DECLARE_MESSAGE_MAP()
};
// The range takes in every command from 32768 to 32833, so the frame also records ids that lie
// between the pane commands.
BEGIN_MESSAGE_MAP(CTestFrame, CFrameWnd)
ON_COMMAND_RANGE(32768, 32833, OnPaneCommand)
END_MESSAGE_MAP()

// The stand-in for the line controller's window: records what it is posted.
struct Posted {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
// The window procedure has no link to the fixture, so the list is global and outlives a test. A
// test must clear it before it counts what was posted.
std::vector<Posted> g_posted;
LRESULT CALLBACK LineProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // This relies on the five pane events lying between these two message numbers. Other messages
  // get the default handling and leave no record.
  if (m >= WM_PQ_SENDFAXEVENT && m <= WM_PQ_MAINNOTIFY) {
    g_posted.push_back({m, w, l});
    return 0;
  }
  return ::DefWindowProc(h, m, w, l);
}

class DeskrailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The frame is not deleted anywhere in the fixture: an MFC frame window deletes itself when
    // its window is destroyed, which TearDown does through m_pMainWnd.
    frame = new CTestFrame;
    ASSERT_TRUE(frame->Create(nullptr, "Panes", WS_OVERLAPPEDWINDOW, CRect(0, 0, 420, 400)));
    app.m_pMainWnd = frame;
    frame->ShowWindow(SW_SHOW);
    Pump();
  }
  void TearDown() override {
    if (line) ::DestroyWindow(line);
    if (app.m_pMainWnd) app.m_pMainWnd->DestroyWindow();
    Pump();
    app.OnIdle(1);
    // Some tests set the tick clock by hand. Going back to the real clock here keeps that from
    // reaching the next test.
    PelquinUseRealClock();
  }
  // A pane made as the application makes its hidden ones, then shown.
  CDeskrailView* MakePane(UINT form) {
    auto* pane = new CDeskrailView(form);
    CCreateContext context;
    if (!pane->Create(nullptr, "UnimportantString", WS_CHILD, CFrameWnd::rectDefault, frame, 0xE901, &context)) {
      delete pane;
      return nullptr;
    }
    // No document template drives this pane, so the first update is called by hand. It is the step
    // in which the pane finds its percent bar, so it must come before a test uses the bar.
    pane->OnInitialUpdate();
    // The pane was created with WS_CHILD and without WS_VISIBLE, so it stays hidden until this
    // call.
    pane->ShowWindow(SW_SHOW);
    return pane;
  }
  void MakeLineWindow() {
    WNDCLASS wc{};
    wc.lpfnWndProc = LineProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.lpszClassName = "PanesTestLine";
    ::RegisterClass(&wc);
    // The title is what matters here: with no main application object in these tests, the panes
    // find the line window by it.
    line = ::CreateWindow("PanesTestLine", PQ_LINE_TITLE, 0, 0, 0, 0, 0, nullptr, nullptr, AfxGetInstanceHandle(),
                          nullptr);
    ASSERT_NE(line, nullptr);
    g_posted.clear();
  }
  static std::string Text(CDeskrailView* pane, int id) {
    char buf[256] = "";
    HWND h = ::GetDlgItem(pane->m_hWnd, id);
    // A missing control gives this marker, so a test can tell it from a control whose text is
    // empty.
    if (!h) return "<none>";
    ::GetWindowText(h, buf, sizeof buf);
    return buf;
  }
  // Every child's id and text.
  static std::map<int, std::string> Texts(CDeskrailView* pane) {
    std::map<int, std::string> all;
    int n = 0;
    for (HWND c = ::GetWindow(pane->m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
      char buf[256] = "";
      ::GetWindowText(c, buf, sizeof buf);
      int id = ::GetDlgCtrlID(c);
      // Labels have no id of their own and report -1 or 0xFFFF, so they would all fall on one map
      // key. Numbering them -1000, -1001 and on in window order gives each its own entry that
      // stays the same between two calls.
      all[id == -1 || id == 0xFFFF ? -1000 - n++ : id] = buf;
    }
    return all;
  }
  // The texts of the labels (controls without an id) in the form's order.
  static std::vector<std::string> Labels(CDeskrailView* pane) {
    std::vector<std::string> labels;
    for (HWND c = ::GetWindow(pane->m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
      char buf[256] = "";
      ::GetWindowText(c, buf, sizeof buf);
      int id = ::GetDlgCtrlID(c);
      // Unlabelled controls with an empty text are left out, so the list holds what a user can
      // read on the form.
      if ((id == -1 || id == 0xFFFF) && buf[0]) labels.push_back(buf);
    }
    return labels;
  }
  static void Command(CDeskrailView* pane, int id) {
    HWND button = ::GetDlgItem(pane->m_hWnd, id);
    // The panes take this message in its 16-bit layout: the id in wParam, the button's handle cut
    // to 16 bits in the low half of lParam, and the notification code in the high half.
    pane->SendMessage(WM_COMMAND, (WPARAM)id, MAKELPARAM((UINT_PTR)button & 0xFFFF, BN_CLICKED));
  }
  CWinApp app{"Panes Test"};
  CTestFrame* frame = nullptr;
  HWND line = nullptr;
};

TEST_F(DeskrailTest, EachFormHoldsItsControls) {
  for (UINT form : kForms) {
    CDeskrailView* pane = MakePane(form);
    ASSERT_NE(pane, nullptr) << form;
    EXPECT_EQ(pane->GetFormId(), form);
    EXPECT_EQ(pane->GetDlgCtrlID(), 0xE901);
    EXPECT_TRUE(pane->GetStyle() & WS_CHILD);
    const std::set<int>& want = kFormControls.at(form);
    // Every id from 1000 to 1099 is tried, so a control that the table doesn't list fails the test
    // just as a missing one does.
    for (int id = 1000; id < 1100; ++id)
      EXPECT_EQ(::GetDlgItem(pane->m_hWnd, id) != nullptr, want.count(id) == 1) << form << " control " << id;
    // The percent bar is the pane's own and found at initial update.
    if (want.count(1051)) {
      ASSERT_NE(pane->percentBar, nullptr) << form;
      EXPECT_EQ(pane->percentBar->m_hWnd, ::GetDlgItem(pane->m_hWnd, 1051));
    } else {
      EXPECT_EQ(pane->percentBar, nullptr) << form;
    }
    // A last percentage of -1 can't equal a real one, so the first ShowPercent, even of 0, reaches
    // the bar. The rate starts out in CPS.
    EXPECT_EQ(pane->lastPercent, -1);
    EXPECT_EQ(pane->cpsMode, 1);
    EXPECT_NE(pane->font, nullptr) << form;  // the normal-weight copy
  }
}

TEST_F(DeskrailTest, FormsReadAsTheyStand) {
  CDeskrailView* transfer = MakePane(1539);
  CDeskrailView* batch = MakePane(1540);
  CDeskrailView* host = MakePane(403);
  CDeskrailView* send = MakePane(404);
  EXPECT_EQ(Text(transfer, 1068), "&BPS");
  // The texts are compared character by character. The batch form has a space before its button
  // text where the transfer form has none, and the Cancel buttons differ in their access key.
  EXPECT_EQ(Text(batch, 1068), " &BPS");
  EXPECT_EQ(Text(transfer, 1067), "CPS:");
  EXPECT_EQ(Text(transfer, 1033), "&Cancel");
  EXPECT_EQ(Text(send, 1033), "Cancel");
  EXPECT_EQ(Text(host, 1029), "Chat...");
  EXPECT_EQ(Text(host, 1027), "Details...");
  EXPECT_EQ(Text(host, 1028), "Hangup");
  char cls[64] = "";
  ::GetClassName(::GetDlgItem(send->m_hWnd, 1051), cls, sizeof cls);
  EXPECT_STREQ(cls, "CQPercentBar");
  // The labels of the batch pane in their order.
  std::vector<std::string> labels = Labels(batch);
  std::vector<std::string> want = {"Status:", "Protocol:", "Elasped time:", "Time remaining:", "Files:",
                                   "File name:", "Directory:", "File size:", "File transfered:", "Batch size:",
                                   "Batch transfered:"};
  EXPECT_EQ(labels, want);
}

// A setter writes its own control only; a form without it changes nothing.
TEST_F(DeskrailTest, SettersWriteTheirControlOnly) {
  // A row names a setter, the control it writes and the text expected there. Two setters may share
  // an id: SetCallersToday and SetSentResult both write 1032, which means something different on
  // forms 403 and 400.
  struct Case {
    const char* name;
    int id;
    std::function<void(CDeskrailView*)> set;
    const char* shown;
  } cases[] = {
      {"SetStatus", 1017, [](CDeskrailView* p) { p->SetStatus("Dialing"); }, "Dialing"},
      {"SetDestination", 1018, [](CDeskrailView* p) { p->SetDestination("Acme Ltd"); }, "Acme Ltd"},
      {"SetNumber", 1008, [](CDeskrailView* p) { p->SetNumber("555-0100"); }, "555-0100"},
      {"SetStation", 1019, [](CDeskrailView* p) { p->SetStation("+1 555 0100"); }, "+1 555 0100"},
      {"SetPage", 1021, [](CDeskrailView* p) { p->SetPage("2 of 3"); }, "2 of 3"},
      {"SetResult", 1029, [](CDeskrailView* p) { p->SetResult("Successful"); }, "Successful"},
      {"SetConnection", 1030, [](CDeskrailView* p) { p->SetConnection("14400"); }, "14400"},
      {"SetLastCaller", 1031, [](CDeskrailView* p) { p->SetLastCaller("JSMITH"); }, "JSMITH"},
      {"SetCallersToday", 1032, [](CDeskrailView* p) { p->SetCallersToday(65535); }, "65535"},
      {"SetSentResult", 1032, [](CDeskrailView* p) { p->SetSentResult("Busy"); }, "Busy"},
      {"SetUnread", 1033, [](CDeskrailView* p) { p->SetUnread("4"); }, "4"},
      {"SetResolution", 1034, [](CDeskrailView* p) { p->SetResolution("Fine"); }, "Fine"},
      {"SetDocument", 1035, [](CDeskrailView* p) { p->SetDocument("1 of 2"); }, "1 of 2"},
      {"SetProtocol", 1053, [](CDeskrailView* p) { p->SetProtocol(9); }, "Zmodem"},
      {"SetRate", 1054, [](CDeskrailView* p) { p->SetRate(288); }, "288"},
      {"SetFiles", 1055, [](CDeskrailView* p) { p->SetFiles("3 of 7"); }, "3 of 7"},
      {"SetFileName", 1056, [](CDeskrailView* p) { p->SetFileName("REPORT.TXT"); }, "REPORT.TXT"},
      {"SetTimeRemaining", 1062, [](CDeskrailView* p) { p->SetTimeRemaining("00:42"); }, "00:42"},
      {"SetDirectory", 1063, [](CDeskrailView* p) { p->SetDirectory("/srv/in"); }, "/srv/in"},
      {"SetBatchSize", 1070, [](CDeskrailView* p) { p->SetBatchSize(4000000000u); }, "4000000000"},
      {"SetBatchTransferred", 1071, [](CDeskrailView* p) { p->SetBatchTransferred("12%"); }, "12%"},
      {"SetFileSize", 1072, [](CDeskrailView* p) { p->SetFileSize(0); }, "0"},
      {"SetFileTransferred", 1073, [](CDeskrailView* p) { p->SetFileTransferred("1024"); }, "1024"},
      {"SetConnected(0)", 1023, [](CDeskrailView* p) { p->SetConnected(0, 0); }, ""},
      {"SetLastConnected(0)", 1024, [](CDeskrailView* p) { p->SetLastConnected(1, 0); }, ""},
      {"ResetClock", 1020, [](CDeskrailView* p) { p->ResetClock(); }, "00:00"},
      {"ClearClock", 1020, [](CDeskrailView* p) { p->ClearClock(); }, " "},
  };
  std::map<UINT, CDeskrailView*> panes;
  for (UINT form : kForms) panes[form] = MakePane(form);
  for (const Case& c : cases) {
    for (UINT form : kForms) {
      CDeskrailView* pane = panes[form];
      // A marker, so that a write of an empty text shows too.
      if (HWND h = ::GetDlgItem(pane->m_hWnd, c.id)) ::SetWindowText(h, "marker");
      // The snapshot is taken after the marker has been written, so a setter that writes nothing
      // leaves "marker" behind, and one that clears the field shows as a change.
      std::map<int, std::string> before = Texts(pane);
      c.set(pane);
      std::map<int, std::string> after = Texts(pane);
      if (kFormControls.at(form).count(c.id)) {
        EXPECT_EQ(after[c.id], c.shown) << c.name << " on " << form;
        // Putting the old text back for the one control that may change lets a single comparison
        // cover the rest of the form. On a form without the control nothing is put back, and the
        // texts must be identical.
        after[c.id] = before[c.id];
      }
      EXPECT_EQ(after, before) << c.name << " on " << form;
    }
  }
}

TEST_F(DeskrailTest, ConnectedTimesShowDateAndTime) {
  CDeskrailView* host = MakePane(403);
  const long when = 1700000000;
  struct Case {
    int format;
  } cases[] = {{0}, {1}};
  for (const Case& c : cases) {
    // The expected text is built with the same formatting functions the rest of the suite uses, so
    // the test fixes the order, date first, and the two spaces between, and not the date format
    // itself.
    std::string want = std::string(FORMATDATESTRING(when, c.format)) + "  " + FORMATTIMESTRING(when);
    host->SetConnected(c.format, when);
    EXPECT_EQ(Text(host, 1023), want);
    host->SetLastConnected(c.format, when + 60);
    want = std::string(FORMATDATESTRING(when + 60, c.format)) + "  " + FORMATTIMESTRING(when + 60);
    EXPECT_EQ(Text(host, 1024), want);
  }
  // A time of 0 means no connection. It has to blank the field, not show the start of the epoch or
  // leave the time of the loop above.
  host->SetConnected(1, 0);
  EXPECT_EQ(Text(host, 1023), "");
}

TEST_F(DeskrailTest, StatusStringsAndProtocolNames) {
  CDeskrailView* transfer = MakePane(1539);
  // The number is the id of a string resource, and this one reads "CPS:". An id without a string
  // must leave the text alone, as the next call shows.
  transfer->SetStatusString(61230);
  EXPECT_EQ(Text(transfer, 1017), "CPS:");
  transfer->SetStatusString(9999);  // no such string: unchanged
  EXPECT_EQ(Text(transfer, 1017), "CPS:");

  const char* names[] = {"ASCII",  "CompuServe B/B+", "Kermit", "Super Kermit", "Xmodem",
                         "Xmodem CRC", "Xmodem 1K", "Ymodem", "Ymodem G", "Zmodem"};
  // The protocol code is an index into this list, from 0 for ASCII to 9 for Zmodem.
  for (int code = 0; code < 10; ++code) {
    transfer->SetProtocol(code);
    EXPECT_EQ(Text(transfer, 1053), names[code]) << code;
  }
  // Codes from the script program beyond the names leave the field.
  for (int code : {-1, 10, 40, 0x7FFFFFFF}) {
    transfer->SetProtocol(code);
    EXPECT_EQ(Text(transfer, 1053), "Zmodem") << code;
  }
}

TEST_F(DeskrailTest, RateToggleSwitchesUnitsForTheNextRate) {
  for (UINT form : {1539u, 1540u}) {
    CDeskrailView* pane = MakePane(form);
    pane->SetRate(288);
    EXPECT_EQ(Text(pane, 1054), "288");
    Command(pane, 1068);
    EXPECT_EQ(pane->cpsMode, 0);
    // The button offers the unit it would switch to, while the label 1067 names the unit in use.
    // The two therefore change in opposite directions.
    EXPECT_EQ(Text(pane, 1068), "C&PS");
    EXPECT_EQ(Text(pane, 1067), "BPS:");
    EXPECT_EQ(Text(pane, 1054), "288");  // the value shown stays
    pane->SetRate(288);
    // The setter takes characters per second and shows ten bits for each in BPS mode, so 288
    // becomes 2880. The toggle itself doesn't convert the number already shown.
    EXPECT_EQ(Text(pane, 1054), "2880");
    Command(pane, 1068);
    EXPECT_EQ(pane->cpsMode, 1);
    EXPECT_EQ(Text(pane, 1068), "&BPS");
    EXPECT_EQ(Text(pane, 1067), "CPS:");
    pane->SetRate(288);
    EXPECT_EQ(Text(pane, 1054), "288");
  }
}

TEST_F(DeskrailTest, DurationTexts) {
  // Part seconds are dropped, so 999 ms still reads 00:00. The hours appear from 3600000 ms on:
  // 3725000 ms is 3725 s, or 1 h, 2 min and 5 s. They are not cut to two digits, as 100:00:00
  // shows.
  struct Case {
    DWORD ms;
    const char* text;
  } cases[] = {{0, "00:00"},           {999, "00:00"},          {75000, "01:15"},
               {3599000, "59:59"},     {3600000, "01:00:00"},   {3725000, "01:02:05"},
               {86399000, "23:59:59"}, {360000000, "100:00:00"}};
  for (const Case& c : cases) EXPECT_EQ(std::string(CDeskrailView::FormatDuration(c.ms)), c.text) << c.ms;
}

// Every tick of a one-second timer updates the clock; earlier ones do not.
TEST_F(DeskrailTest, ClockUpdatesOnEverySecondTick) {
  // The tick clock is fixed before the clock starts, so the start time and all later readings come
  // from simulated time.
  PelquinSetTickCount(5000000);
  CDeskrailView* send = MakePane(404);
  send->StartClock(200, 1000);
  send->ResetClock();
  EXPECT_EQ(Text(send, 1020), "00:00");
  for (int second = 1; second <= 5; ++second) {
    // Advancing the ticks makes the timer fall due, but the pane changes only when Pump delivers
    // the timer message. The two calls belong together in this order.
    PelquinAdvanceTicks(1000);
    Pump();
    EXPECT_EQ(Text(send, 1020), "00:0" + std::to_string(second));
  }
  // StopClock returns the elapsed whole seconds. After it a further second of ticks leaves the
  // text as it was.
  EXPECT_EQ(send->StopClock(200), 5u);
  PelquinAdvanceTicks(1000);
  Pump();
  EXPECT_EQ(Text(send, 1020), "00:05");  // stopped
}

TEST_F(DeskrailTest, ClockThrottlesEarlyTicks) {
  PelquinSetTickCount(100);
  CDeskrailView* receive = MakePane(402);
  receive->StartClock(300, 300);
  receive->ResetClock();
  // The text changes only when a full second has passed since its last change. At 900 ms it still
  // reads 00:00 and at 1200 ms 00:01. At 2100 ms just 900 ms have passed since then, so 00:01
  // stays although two seconds are over; 2400 ms brings 00:02.
  struct Step {
    DWORD advance;
    const char* text;
  } steps[] = {{300, "00:00"}, {300, "00:00"}, {300, "00:00"}, {300, "00:01"},  // 1200 ms
               {300, "00:01"}, {300, "00:01"}, {300, "00:01"}, {300, "00:02"}};
  int n = 0;
  for (const Step& s : steps) {
    PelquinAdvanceTicks(s.advance);
    Pump();
    EXPECT_EQ(Text(receive, 1020), s.text) << "step " << n++;
  }
  EXPECT_EQ(receive->StopClock(300), 2u);
}

TEST_F(DeskrailTest, ClockPassesTheHour) {
  // Across the 32-bit wrap of the tick count, too.
  PelquinSetTickCount(0xFFFFFFFFu - 3598000u);
  CDeskrailView* host = MakePane(403);
  host->StartClock(500, 1000);
  host->ResetClock();
  // The tick count passes its 32-bit limit during this step and stands at 999 afterwards. Unsigned
  // subtraction of the start still gives 3599000 ms, or 59:59; a signed difference or a plain
  // comparison would go wrong here.
  PelquinAdvanceTicks(3599000);
  Pump();
  EXPECT_EQ(Text(host, 1020), "59:59");
  PelquinAdvanceTicks(1000);
  Pump();
  EXPECT_EQ(Text(host, 1020), "01:00:00");
  EXPECT_EQ(host->StopClock(500), 3600u);
  EXPECT_EQ(host->timerStart, 0xFFFFFFFFu - 3598000u);  // kept for the caller details
}

TEST_F(DeskrailTest, OtherTimersLeaveTheClock) {
  PelquinSetTickCount(10000);
  CDeskrailView* send = MakePane(404);
  send->StartClock(200, 1000);
  send->ResetClock();
  PelquinAdvanceTicks(5000);
  // 199 and 501 lie just outside the ids 200 and 500 that the panes use for their clocks. Five
  // seconds have already passed, so a message that was wrongly accepted would change the text.
  for (UINT id : {1u, 199u, 501u, 1000u}) {
    send->SendMessage(WM_TIMER, id, 0);
    EXPECT_EQ(Text(send, 1020), "00:00") << id;
  }
  // The clock was started with id 200, yet a message with id 500 updates it too: the id is not
  // compared with the one given to StartClock.
  send->SendMessage(WM_TIMER, 500, 0);
  EXPECT_EQ(Text(send, 1020), "00:05");
  send->StopClock(200);
}

TEST_F(DeskrailTest, ButtonsPostThePanesEventToTheLineWindow) {
  MakeLineWindow();
  // The form decides which message is posted and the button decides the code. The same button 1033
  // sends code 100 as a send-fax, transfer or main event, depending on its pane.
  struct Case {
    UINT form;
    int button;
    UINT message;
    WPARAM code;
  } cases[] = {
      {404, 1033, WM_PQ_SENDFAXEVENT, 100}, {402, 1028, WM_PQ_RECVFAXEVENT, 103},
      {403, 1029, WM_PQ_HOSTEVENT, 101},    {403, 1027, WM_PQ_HOSTEVENT, 102},
      {403, 1028, WM_PQ_HOSTEVENT, 103},    {1539, 1033, WM_PQ_XFEREVENT, 100},
      {1540, 1033, WM_PQ_XFEREVENT, 100},   {400, 1033, WM_PQ_MAINNOTIFY, 100},
  };
  std::map<UINT, CDeskrailView*> panes;
  for (UINT form : kForms) panes[form] = MakePane(form);
  for (const Case& c : cases) {
    g_posted.clear();
    Command(panes[c.form], c.button);
    Pump();
    // Exactly one message is expected, so a button that is handled twice fails as well as one that
    // does nothing.
    ASSERT_EQ(g_posted.size(), 1u) << c.form << " " << c.button;
    EXPECT_EQ(g_posted[0].message, c.message);
    EXPECT_EQ(g_posted[0].wParam, c.code);
    EXPECT_EQ(g_posted[0].lParam, 0);
  }
  // A real click on the Send Fax pane's Cancel button.
  g_posted.clear();
  // The calls to Command skip the button itself. Here the button gets the mouse messages and has
  // to notify the pane on its own, which proves that its real notification has the layout the pane
  // reads.
  HWND cancel = ::GetDlgItem(panes[404]->m_hWnd, 1033);
  ::SendMessage(cancel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  ::SendMessage(cancel, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  Pump();
  ASSERT_EQ(g_posted.size(), 1u);
  EXPECT_EQ(g_posted[0].message, (UINT)WM_PQ_SENDFAXEVENT);
  EXPECT_EQ(g_posted[0].wParam, 100u);
}

TEST_F(DeskrailTest, ButtonsWithoutALineWindowPostNothing) {
  CDeskrailView* send = MakePane(404);
  g_posted.clear();
  Command(send, 1033);
  Pump();
  // Without a line window there is nowhere to post to, and the click must be dropped quietly.
  EXPECT_TRUE(g_posted.empty());
}

// In the program the buttons go to the current line's controller, not to
// whichever window of that title is found first.
TEST(DeskrailLine, ButtonsGoToTheCurrentLinesWindow) {
  // This test uses the real application object in place of the fixture's plain CWinApp, because
  // the lookup goes through its table of lines.
  CMainApp app;
  EXPECT_EQ(CDeskrailView::GetLineWindow(), nullptr);
  auto* line = new CLineController(0);
  ASSERT_NE(line->GetLineWindow(), nullptr);
  EXPECT_EQ(CDeskrailView::GetLineWindow(), line->GetLineWindow());  // found by its title
  // A second window with the same title makes a search by title ambiguous. Once the controller is
  // entered in the table of lines, the lookup must answer with that controller's window.
  HWND other = ::CreateWindow("STATIC", PQ_LINE_TITLE, 0, 0, 0, 0, 0, nullptr, nullptr, AfxGetInstanceHandle(),
                              nullptr);
  ASSERT_NE(other, nullptr);
  app.lines[0] = line;
  EXPECT_EQ(CDeskrailView::GetLineWindow(), line->GetLineWindow());
  // The entry is cleared before the controller is deleted, so the application isn't left with a
  // pointer to a deleted object.
  app.lines[0] = nullptr;
  delete line;
  ::DestroyWindow(other);
  Pump();
}

TEST_F(DeskrailTest, EnablingButtons) {
  CDeskrailView* host = MakePane(403);
  CDeskrailView* transfer = MakePane(1539);
  struct Case {
    CDeskrailView* pane;
    int id;
    std::function<void(CDeskrailView*, BOOL)> enable;
  } cases[] = {
      {host, 1029, [](CDeskrailView* p, BOOL f) { p->EnableChat(f); }},
      {host, 1027, [](CDeskrailView* p, BOOL f) { p->EnableDetails(f); }},
      {host, 1028, [](CDeskrailView* p, BOOL f) { p->EnableHangup(f); }},
      {transfer, 1068, [](CDeskrailView* p, BOOL f) { p->EnableRateToggle(f); }},
      {transfer, 1033, [](CDeskrailView* p, BOOL f) { p->EnableCancel(f); }},
  };
  for (const Case& c : cases) {
    HWND h = ::GetDlgItem(c.pane->m_hWnd, c.id);
    ASSERT_NE(h, nullptr);
    c.enable(c.pane, FALSE);
    EXPECT_FALSE(::IsWindowEnabled(h)) << c.id;
    // The button is disabled first and enabled afterwards, so both directions are seen to work
    // whatever state the form starts it in.
    c.enable(c.pane, TRUE);
    EXPECT_TRUE(::IsWindowEnabled(h)) << c.id;
  }
  // Cancel also takes the focus.
  ::SetFocus(frame->m_hWnd);
  transfer->EnableCancel(TRUE);
  EXPECT_EQ(::GetFocus(), ::GetDlgItem(transfer->m_hWnd, 1033));
  // A pane without the button ignores the call and keeps the focus where it is.
  CDeskrailView* receive = MakePane(402);
  ::SetFocus(::GetDlgItem(receive->m_hWnd, 1028));
  // Form 402 has none of these three buttons. The focus and the state of its own Hangup button are
  // checked afterwards, because a missing control must not lead to a change somewhere else.
  receive->EnableCancel(FALSE);
  receive->EnableChat(FALSE);
  receive->EnableRateToggle(FALSE);
  EXPECT_EQ(::GetFocus(), ::GetDlgItem(receive->m_hWnd, 1028));
  EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(receive->m_hWnd, 1028)));
}

TEST_F(DeskrailTest, PercentBarShowsNewValuesOnly) {
  CDeskrailView* send = MakePane(404);
  ASSERT_NE(send->percentBar, nullptr);
  send->ShowPercent(40);
  EXPECT_EQ(send->percentBar->GetPercent(), 40);
  EXPECT_EQ(send->lastPercent, 40);
  // The same value again does nothing (the bar is not touched).
  send->percentBar->SetPercent(70);
  // The bar was moved to 70 behind the pane's back while the pane still remembers 40. That it
  // stays at 70 shows that the repeated value was dropped before it reached the bar.
  send->ShowPercent(40);
  EXPECT_EQ(send->percentBar->GetPercent(), 70);
  send->ShowPercent(150);
  EXPECT_EQ(send->percentBar->GetPercent(), 100);
  // The bar limits the value to 100, but the pane remembers the 150 it was given, since that is
  // what it compares the next call with.
  EXPECT_EQ(send->lastPercent, 150);
  send->ShowPercent(0);
  EXPECT_EQ(send->percentBar->GetPercent(), 0);

  CDeskrailView* general = MakePane(400);
  general->ShowPercent(50);
  // Form 400 has no percent bar. The call returns without remembering the value, so the field
  // keeps its starting -1.
  EXPECT_EQ(general->lastPercent, -1);
}

TEST_F(DeskrailTest, RightClickOffersThePaneMenuToTheFrame) {
  CDeskrailView* host = MakePane(403);
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(103));
  CMenu* popup = menu.GetSubMenu(0);
  ASSERT_NE(popup, nullptr);
  // Texts and order are compared exactly, including the space after "Receive Fax". The ids are
  // those that the frame's command range takes in.
  const std::vector<std::pair<UINT, std::string>> items = {
      {32768, "&General"}, {32830, "&Send Fax"}, {32831, "&Receive Fax "}, {32832, "&Host"}, {32833, "&File Transfer"}};
  ASSERT_EQ(popup->GetMenuItemCount(), (UINT)items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    char text[64] = "";
    ::GetMenuString(popup->m_hMenu, (UINT)i, text, sizeof text, MF_BYPOSITION);
    EXPECT_EQ(popup->GetMenuItemID((int)i), items[i].first);
    EXPECT_EQ(text, items[i].second);
  }
  menu.DestroyMenu();

  for (UINT choice : {32830u, 32833u}) {
    frame->commands.clear();
    // The choice is set in advance, so the popup menu returns it instead of waiting for a user.
    // The pane is then expected to pass the command to the frame.
    PelquinSetMenuChoice(choice);
    host->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 20));
    Pump();
    EXPECT_NE(std::find(frame->commands.begin(), frame->commands.end(), choice), frame->commands.end()) << choice;
  }
}

TEST_F(DeskrailTest, DocumentAndDynamicCreation) {
  CRuntimeClass* viewClass = RUNTIME_CLASS(CDeskrailView);
  CObject* made = viewClass->CreateObject();
  ASSERT_NE(made, nullptr);
  ASSERT_TRUE(made->IsKindOf(RUNTIME_CLASS(CFormView)));
  // A pane made through its runtime class gets no form number, and falls back to 400, the general
  // form.
  EXPECT_EQ(((CDeskrailView*)made)->GetFormId(), 400u);
  // This object has no window that would delete it when destroyed, so the test deletes it
  // directly.
  delete made;

  CObject* doc = RUNTIME_CLASS(CDeskrailDoc)->CreateObject();
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(doc->IsKindOf(RUNTIME_CLASS(CDocument)));
  EXPECT_TRUE(((CDeskrailDoc*)doc)->OnNewDocument());
  delete doc;
}

TEST_F(DeskrailTest, PaneTakesTheLookOfTheSuite) {
  CDeskrailView* send = MakePane(404);
  HDC dc = ::GetDC(send->m_hWnd);
  HWND label = ::GetDlgItem(send->m_hWnd, 1017);
  // The message uses the 16-bit layout, with the control's handle in the low half of lParam and
  // the control type in the high half. A brush other than 0 means that the pane colours its labels
  // itself.
  LRESULT brush = send->SendMessage(WM_CTLCOLOR, (WPARAM)dc, MAKELPARAM((UINT_PTR)label & 0xFFFF, CTLCOLOR_STATIC));
  EXPECT_NE(brush, 0);
  ::ReleaseDC(send->m_hWnd, dc);
  // The controls' font is the normal-weight copy.
  EXPECT_EQ((HFONT)::SendMessage(label, WM_GETFONT, 0, 0), send->font);
  LOGFONT lf{};
  ASSERT_TRUE(::GetObject(send->font, sizeof lf, &lf));
  EXPECT_EQ(lf.lfWeight, FW_NORMAL);
}

// Pictures of the filled forms for a person to look at (in the build tree).
TEST_F(DeskrailTest, PicturesOfTheForms) {
  std::filesystem::create_directories(PANES_PICTURE_DIR);
  for (UINT form : kForms) {
    CDeskrailView* pane = MakePane(form);
    // The frame would size the pane; here it takes its form's size.
    const int height = form == 400 ? 100 : form == 402 ? 92 : form == 403 ? 121 : form == 404 ? 129
                     : form == 1539 ? 131 : 164;
    // The size is in dialog units, as in the form's template. MapDialogRect turns it into pixels
    // for the pane's font before the window is moved.
    CRect r(0, 0, 193, height);
    ::MapDialogRect(pane->m_hWnd, &r);
    pane->MoveWindow(0, 0, r.Width(), r.Height());
    // All setters are called on every form without a check, since a setter whose control is
    // missing does nothing. Each picture therefore shows just the fields its form has.
    pane->SetStatus("Sending page 2");
    pane->SetDestination("Acme Ltd");
    pane->SetNumber("555-0100");
    pane->SetStation("+1 555 0100");
    pane->SetConnection("14400");
    pane->SetResolution("Fine");
    pane->SetDocument("1 of 2");
    pane->SetPage("2 of 3");
    pane->SetProtocol(9);
    pane->SetRate(1650);
    pane->SetFileName("REPORT.TXT");
    pane->SetDirectory("/srv/in");
    pane->SetFileSize(120000);
    pane->SetFileTransferred("60000");
    pane->SetBatchSize(480000);
    pane->SetBatchTransferred("180000");
    pane->SetFiles("2 of 4");
    pane->SetTimeRemaining("00:36");
    pane->ResetClock();
    pane->ShowPercent(50);
    std::string path = std::string(PANES_PICTURE_DIR) + "/pane-" + std::to_string(form) + ".png";
    // The pane is painted at once here; otherwise the picture could be taken before the new texts
    // had been drawn.
    pane->Invalidate();
    pane->UpdateWindow();
    EXPECT_TRUE(PelquinSaveWindowImage(pane->m_hWnd, path.c_str())) << path;
    // Each pane covers the same corner of the frame, so it is removed before the next one is made.
    pane->DestroyWindow();
  }
}

}  // namespace
