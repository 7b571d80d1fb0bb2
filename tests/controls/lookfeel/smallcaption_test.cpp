// The small-caption window procedure: box places, hit codes, the client
// area, the own system menu and the drawn caption.
#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "smallcaption.h"

namespace {

// Exercises a window with a half-height caption by sending it messages and reading back what it
// answers. The fixture registers one window class whose procedure records system commands and
// hands every other message to SmallCaptionWndProc. Each test gets its window from Make, which
// creates it, sets the caption and then forces a new frame calculation, in that order. The menu
// test queues a choice before the message that opens the menu, and reads the result from
// g_sysCommands, which SetUp empties for each test.
std::vector<WPARAM> g_sysCommands;

// Swallows WM_SYSCOMMAND, so choosing Maximize is only recorded and the window keeps its size for
// the pixel checks that follow.
LRESULT CALLBACK TestProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_SYSCOMMAND) {
    // Windows uses the low four bits of the command itself, so they are masked off before the
    // value can be compared with an SC_ constant.
    g_sysCommands.push_back(w & 0xFFF0);
    return 0;
  }
  return SmallCaptionWndProc(h, m, w, l);
}

class SmallCaptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PelquinSetScreenSize(800, 600);
    g_sysCommands.clear();
    WNDCLASS wc;
    // The class outlives a single test, and registering the same name again would fail, so only
    // the first SetUp registers it.
    if (!GetClassInfo(nullptr, "SmallCaptionTest", &wc)) {
      std::memset(&wc, 0, sizeof wc);
      wc.lpfnWndProc = TestProc;
      wc.lpszClassName = "SmallCaptionTest";
      wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
      RegisterClass(&wc);
    }
  }
  void TearDown() override {
    // The box test destroys its windows itself, so handles that are already gone are skipped.
    for (HWND h : windows_)
      if (IsWindow(h)) DestroyWindow(h);
  }
  // A window with a small caption on the top (or left) edge.
  HWND Make(DWORD boxes, bool left, bool close, int size = 0) {
    HWND h = CreateWindow("SmallCaptionTest", "Lights", WS_POPUP | WS_BORDER | WS_SYSMENU | boxes | WS_VISIBLE, 100,
                          100, 240, 120, nullptr, nullptr, nullptr, nullptr);
    windows_.push_back(h);
    // The low word carries the close box flag, the high word is 1 for a top caption and 0 for a
    // left one.
    SetSmallCaption(h, size, left, MAKELONG(close ? 1 : 0, left ? 0 : 1));
    // The window was created before it had a small caption. SWP_FRAMECHANGED makes the system ask
    // for the client area again, now with the caption counted in.
    SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return h;
  }
  // The box is in window coordinates while WM_NCHITTEST expects screen coordinates, so the
  // window's origin is added to the middle of the box.
  LRESULT HitAt(HWND h, const RECT& box) {
    RECT wr;
    GetWindowRect(h, &wr);
    int x = wr.left + (box.left + box.right) / 2, y = wr.top + (box.top + box.bottom) / 2;
    return SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(x, y));
  }
  std::vector<HWND> windows_;
};

TEST_F(SmallCaptionTest, BoxesTakeTheirPlacesFromTheFarEndAndAnswerTheirHitCodes) {
  struct Case {
    const char* what;
    DWORD boxes;
    bool left, close;
    int closeAt, zoomAt, reduceAt;  // squares from the far end, 0 none
  } cases[] = {
      {"min and max, no close", WS_MINIMIZEBOX | WS_MAXIMIZEBOX, false, false, 0, 1, 2},
      {"all three", WS_MINIMIZEBOX | WS_MAXIMIZEBOX, false, true, 1, 2, 3},
      {"min and close", WS_MINIMIZEBOX, false, true, 1, 0, 2},
      {"left side, all three", WS_MINIMIZEBOX | WS_MAXIMIZEBOX, true, true, 1, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND h = Make(c.boxes, c.left, c.close);
    int s = GetSmallCaptionSize(h) - 1;
    EXPECT_EQ(s, GetSystemMetrics(SM_CYCAPTION) / 2 + 1);
    RECT wr, sys;
    GetWindowRect(h, &wr);
    int b = GetSystemMetrics(SM_CXBORDER);
    // The far end: the right end of a top caption, the bottom of a left one.
    int end = c.left ? (wr.bottom - wr.top) - b : (wr.right - wr.left) - b;
    // Place 0 means the box must not exist. Otherwise the box starts place * s pixels before the
    // far end, so with three boxes reduce starts at end - 3 * s.
    auto expectAt = [&](int which, int place, LRESULT code) {
      RECT box;
      ASSERT_EQ(GetSmallCaptionBox(h, which, &box) != 0, place != 0) << which;
      if (!place) return;
      EXPECT_EQ(c.left ? box.top : box.left, end - place * s) << which;
      EXPECT_EQ(HitAt(h, box), code) << which;
    };
    // The close box answers with the system menu's hit code, so a hit code alone does not tell
    // these two boxes apart.
    expectAt(kSmallCaptionClose, c.closeAt, HTSYSMENU);
    expectAt(HTZOOM, c.zoomAt, HTZOOM);
    expectAt(HTREDUCE, c.reduceAt, HTREDUCE);
    ASSERT_TRUE(GetSmallCaptionBox(h, HTSYSMENU, &sys));
    EXPECT_EQ(sys.left, b);
    EXPECT_EQ(sys.top, b);
    EXPECT_EQ(HitAt(h, sys), HTSYSMENU);
    RECT bar = sys;
    // Shifting by the box size plus 2 along the caption lands on the bare bar behind the
    // system-menu box.
    OffsetRect(&bar, c.left ? 0 : s + 2, c.left ? s + 2 : 0);
    EXPECT_EQ(HitAt(h, bar), HTCAPTION);
    // The client area starts behind the caption, and adjusting it gives the
    // window back.
    RECT client;
    GetClientRect(h, &client);
    RECT grown = client;
    // The client rectangle starts at 0,0 and the window does not, so only widths and heights are
    // compared.
    AdjustSmallCaptionRect(h, &grown);
    EXPECT_EQ(grown.right - grown.left, wr.right - wr.left);
    EXPECT_EQ(grown.bottom - grown.top, wr.bottom - wr.top);
    DestroyWindow(h);
  }
}

TEST_F(SmallCaptionTest, AltSpaceAndTheBoxOpenTheOwnSystemMenu) {
  HWND h = Make(WS_MINIMIZEBOX | WS_MAXIMIZEBOX, false, false);
  PelquinSetMenuChoice(SC_MAXIMIZE);
  SendMessage(h, WM_SYSCHAR, ' ', 0);
  PelquinPumpMessages();
  ASSERT_EQ(g_sysCommands.size(), 1u);
  EXPECT_EQ(g_sysCommands[0], (WPARAM)SC_MAXIMIZE);
  HMENU sys = GetSystemMenu(h, FALSE);
  EXPECT_TRUE(GetMenuState(sys, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED) << "no close box";
  EXPECT_FALSE(GetMenuState(sys, SC_MAXIMIZE, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(GetWindowLong(h, GWL_STYLE) & WS_SYSMENU) << "style restored";
  // A click on the box shows it; a second click right after does not.
  PelquinSetMenuChoice(SC_MAXIMIZE);
  SendMessage(h, WM_NCLBUTTONDOWN, HTSYSMENU, 0);
  PelquinPumpMessages();
  EXPECT_EQ(g_sysCommands.size(), 2u);
  // This choice stays pending, because the second click opens no menu to take it.
  PelquinSetMenuChoice(SC_MAXIMIZE);
  SendMessage(h, WM_NCLBUTTONDOWN, HTSYSMENU, 0);
  PelquinPumpMessages();
  EXPECT_EQ(g_sysCommands.size(), 2u);
  PelquinSetMenuChoice(0);
  SendMessage(h, WM_NCLBUTTONDOWN, HTSYSMENU, 0);  // takes the pending choice
  // The caption is drawn in the caption colour past the system-menu box.
  RECT sys2;
  ASSERT_TRUE(GetSmallCaptionBox(h, HTSYSMENU, &sys2));
  SetActiveWindow(h);
  SendMessage(h, WM_NCPAINT, 1, 0);
  std::string path = std::string(getenv("PELQUIN_HOME") ? getenv("PELQUIN_HOME") : "/tmp") + "/small.png";
  ASSERT_TRUE(PelquinSaveWindowImage(h, path.c_str()));
  if (getenv("LOOK_KEEP_SHOTS")) PelquinSaveWindowImage(h, "/tmp/lookfeel_small.png");
  QImage img(QString::fromStdString(path));
  ASSERT_FALSE(img.isNull());
  RECT reduce;
  ASSERT_TRUE(GetSmallCaptionBox(h, HTREDUCE, &reduce));
  // Without a close box, reduce is the box nearest the title, so three pixels before it is bare
  // caption.
  QRgb bar = img.pixel(reduce.left - 3, reduce.top + 1);  // past the title
  COLORREF want = GetSysColor(GetActiveWindow() == h ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
  // QRgb and COLORREF store red and blue in opposite order, so the colour is rebuilt channel by
  // channel.
  EXPECT_EQ(RGB(qRed(bar), qGreen(bar), qBlue(bar)), want);
  QRgb box = img.pixel(sys2.left + 1, sys2.bottom - 2);
  EXPECT_EQ(RGB(qRed(box), qGreen(box), qBlue(box)), RGB(192, 192, 192));
}

TEST_F(SmallCaptionTest, SizeAndRemoval) {
  HWND h = Make(0, false, false, 9);
  EXPECT_EQ(GetSmallCaptionSize(h), 9);
  // WS_CAPTION is WS_BORDER plus WS_DLGFRAME. The window has a border of its own, so only the
  // second bit shows a standard caption.
  EXPECT_EQ(GetWindowLong(h, GWL_STYLE) & WS_DLGFRAME, 0) << "no standard caption";
  EXPECT_EQ(SetSmallCaption(h, 0, FALSE, MAKELONG(0, 1)), 0);
  RemoveSmallCaption(h);
  // The caption's state hangs on the window as properties. Once they are removed, the box lookup
  // below has to fail.
  EXPECT_EQ(GetProp(h, "ibSize"), nullptr);
  EXPECT_EQ(GetProp(h, "ibFlag"), nullptr);
  RECT box;
  EXPECT_FALSE(GetSmallCaptionBox(h, HTSYSMENU, &box));
}

}  // namespace
