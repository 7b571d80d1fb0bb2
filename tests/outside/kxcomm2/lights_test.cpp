// The modem-monitor lights window: each lamp shows its state in its colour
// at its place in the saved picture, and blinking follows the tick clock.
#include <gtest/gtest.h>

#include <QImage>
#include <memory>
#include <string>

#include "kxcomm2.h"
#include "testenv.h"

namespace {

// Twelve places are given and the other eight are zero. Entry 0 is the first call lamp, entries 1
// to 8 the line lamps, and entries 10 and 11 the second and third call lamps.
const short kPositions[20] = {5, 84, 100, 116, 132, 148, 164, 180, 196, 212, 27, 49};

// QImage returns the alpha byte as well; it is masked off so that the value compares equal to
// Rgb().
QRgb Pixel(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }
// A COLORREF keeps red in its lowest byte and a QRgb keeps blue there, so the two change places:
// 0x0000FF (red) becomes 0xFF0000.
QRgb Rgb(COLORREF c) { return (QRgb)((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c)); }

class Lights : public ::testing::Test {
 protected:
  void SetUp() override {
    // Blinking depends on the tick clock, so each test starts it from 0.
    PelquinSetTickCount(0);
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    // A system colour used as a class brush is passed as its index plus one.
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = "LightsTestBar";
    RegisterClass(&wc);
    bar = CreateWindow("LightsTestBar", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 40, nullptr, nullptr, nullptr,
                       nullptr);
    ASSERT_TRUE(bar);
  }
  void TearDown() override {
    // A test that destroys the bar itself sets it to null, so that it is not destroyed a second
    // time here.
    if (bar) DestroyWindow(bar);
  }
  QImage Picture(const char* name) {
    // Waiting messages are handled first, so that repaints caused by SetLight are done before the
    // picture is saved.
    PelquinPumpMessages();
    std::string path = dir + "/" + name + ".png";
    EXPECT_TRUE(PelquinSaveWindowImage(monitor.WINDOW(), path.c_str()));
    return QImage(QString::fromStdString(path));
  }
  // The colour at the middle of the light's lamp.
  QRgb Lamp(const QImage& img, int light) {
    RECT r;
    EXPECT_TRUE(monitor.LampPosition(light, &r)) << light;
    return Pixel(img, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  std::string dir = testenv::MakeTempDir("lights");
  HWND bar = nullptr;
  // The monitor is a member, so it outlives TearDown: the bar, and the lights window with it, goes
  // first and the monitor is destroyed after.
  CQMODEMMONITOR monitor{nullptr, nullptr};
};

TEST_F(Lights, MainProgramLampsShowTheirStatesWhereTheyAreDrawn) {
  // The positions are set before CREATE in these tests. The last argument is the number of line
  // lamps, 8 here and 3 for the terminal.
  monitor.SETLIGHTPOS(1, kPositions, 8);
  ASSERT_EQ(monitor.CREATE(bar, nullptr, 36, 4), 1);
  HWND w = monitor.WINDOW();
  ASSERT_TRUE(IsWindow(w));
  EXPECT_EQ(GetParent(w), bar);
  RECT wr;
  GetWindowRect(w, &wr);
  EXPECT_EQ(wr.right - wr.left, 233);  // the frame centres it at half its width
  EXPECT_EQ(wr.bottom - wr.top, KXMONITOR_HEIGHT);

  // The x values follow from kPositions. HOST has no entry and goes one step of 22 past FAX (49 +
  // 22 = 71); the line lamps are each moved on by 5, so DTR goes from 84 to 89 and RX from 196 to
  // 201.
  struct Case {
    int light;
    int x;  // left of the lamp
    int state;
    COLORREF colour;
  } cases[] = {
      {KXLIGHT_OFFHOOK, 5, KXLIGHT_ON, KXMONITOR_CALLON},
      {KXLIGHT_AUTOANSWER, 27, KXLIGHT_OFF, KXMONITOR_CALLOFF},
      {KXLIGHT_FAX, 49, KXLIGHT_ON, KXMONITOR_CALLON},
      {KXLIGHT_HOST, 71, KXLIGHT_OFF, KXMONITOR_CALLOFF},  // no position of its own: one step on
      // The line lamps move on so "HS" and "TR" do not touch.
      {KXLIGHT_DTR, 89, KXLIGHT_ON, KXMONITOR_LINEON},
      {KXLIGHT_RTS, 105, KXLIGHT_OFF, KXMONITOR_LINEOFF},
      {KXLIGHT_CTS, 121, KXLIGHT_ON, KXMONITOR_LINEON},
      {KXLIGHT_DSR, 137, KXLIGHT_OFF, KXMONITOR_LINEOFF},
      {KXLIGHT_CD, 153, KXLIGHT_ON, KXMONITOR_LINEON},
      {KXLIGHT_RI, 169, KXLIGHT_OFF, KXMONITOR_LINEOFF},
      {KXLIGHT_TX, 185, KXLIGHT_ON, KXMONITOR_LINEON},
      {KXLIGHT_RX, 201, KXLIGHT_OFF, KXMONITOR_LINEOFF},
  };
  for (const Case& c : cases) monitor.SetLight(c.light, c.state);
  QImage img = Picture("states");
  ASSERT_FALSE(img.isNull());
  for (const Case& c : cases) {
    RECT r;
    ASSERT_TRUE(monitor.LampPosition(c.light, &r));
    EXPECT_EQ(r.left, c.x) << c.light;
    EXPECT_EQ(Lamp(img, c.light), Rgb(c.colour)) << c.light;
  }
  EXPECT_FALSE(monitor.LampPosition(KXLIGHT_DATA, nullptr)) << "the terminal's lamp is not shown here";
  // x 220 lies right of the last lamp, which starts at 201, and still inside the width of 233.
  EXPECT_EQ(Pixel(img, 220, 20), Rgb(GetSysColor(COLOR_BTNFACE)));  // no lamp there

  // A change redraws the window: every lamp flips.
  for (const Case& c : cases) monitor.SetLight(c.light, c.state == KXLIGHT_ON ? KXLIGHT_OFF : KXLIGHT_ON);
  img = Picture("flipped");
  for (const Case& c : cases)
    EXPECT_NE(Lamp(img, c.light), Rgb(c.colour)) << c.light;
}

TEST_F(Lights, TerminalShowsItsOwnCallLampsAndFewerLineLamps) {
  // With 0 as the first argument the second call lamp is DATA, at 27, where the main program shows
  // AUTOANSWER; FAX has no lamp at all.
  monitor.SETLIGHTPOS(0, kPositions, 3);
  ASSERT_EQ(monitor.CREATE(bar, nullptr, 0, 0), 1);
  monitor.SETDATA(KXLIGHT_ON);
  monitor.SetLight(KXLIGHT_CTS, KXLIGHT_ON);
  RECT r;
  EXPECT_TRUE(monitor.LampPosition(KXLIGHT_DATA, &r));
  EXPECT_EQ(r.left, 27);
  EXPECT_FALSE(monitor.LampPosition(KXLIGHT_FAX, nullptr));
  EXPECT_FALSE(monitor.LampPosition(KXLIGHT_DSR, nullptr)) << "only three line lamps";
  QImage img = Picture("terminal");
  EXPECT_EQ(Lamp(img, KXLIGHT_DATA), Rgb(KXMONITOR_CALLON));
  EXPECT_EQ(Lamp(img, KXLIGHT_OFFHOOK), Rgb(KXMONITOR_CALLOFF));
  EXPECT_EQ(Lamp(img, KXLIGHT_CTS), Rgb(KXMONITOR_LINEON));
  // 137 is where the fourth line lamp, DSR, starts in the main program's layout.
  EXPECT_EQ(Pixel(img, 137, 7), Rgb(GetSysColor(COLOR_BTNFACE))) << "no fourth line lamp drawn";
}

TEST_F(Lights, BlinkingFollowsTheTickClock) {
  monitor.SETLIGHTPOS(1, kPositions, 8);
  ASSERT_EQ(monitor.CREATE(bar, nullptr, 0, 0), 1);
  monitor.SetLight(KXLIGHT_RX, KXLIGHT_BLINK);
  monitor.SETFAX(KXLIGHT_BLINK);
  monitor.SetLight(KXLIGHT_DTR, KXLIGHT_ON);
  // Lamps are lit in even blink periods and dark in odd ones. With B for KXMONITOR_BLINKMS the
  // clock reads 0, B, 2B-1, 2B, 4B and 5B, giving lit, dark, dark, lit, lit, dark. The jump of 2B
  // shows that the state comes from the clock and not from counting timer messages.
  struct Step {
    DWORD advance;
    bool lit;
  } steps[] = {{0, true}, {KXMONITOR_BLINKMS, false}, {KXMONITOR_BLINKMS - 1, false}, {1, true},
               {KXMONITOR_BLINKMS * 2, true}, {KXMONITOR_BLINKMS, false}};
  int i = 0;
  for (const Step& s : steps) {
    PelquinAdvanceTicks(s.advance);
    // The counter moves on here, so a failure message below shows a number one higher than the
    // picture's: step 0 is saved as blink0 and reported as 1.
    QImage img = Picture(("blink" + std::to_string(i++)).c_str());
    EXPECT_EQ(Lamp(img, KXLIGHT_RX), Rgb(s.lit ? KXMONITOR_LINEON : KXMONITOR_LINEOFF)) << i;
    EXPECT_EQ(Lamp(img, KXLIGHT_FAX), Rgb(s.lit ? KXMONITOR_CALLON : KXMONITOR_CALLOFF)) << i;
    EXPECT_EQ(Lamp(img, KXLIGHT_DTR), Rgb(KXMONITOR_LINEON)) << "a steady lamp stays lit";
  }
}

TEST_F(Lights, WindowGoesWithTheMonitorOrItsParent) {
  monitor.SETLIGHTPOS(1, kPositions, 8);
  // Without a parent, CREATE answers 0 and leaves no window behind.
  EXPECT_EQ(monitor.CREATE(nullptr, nullptr, 0, 0), 0);
  EXPECT_EQ(monitor.WINDOW(), nullptr);
  auto other = std::make_unique<CQMODEMMONITOR>(nullptr, nullptr);
  other->SETLIGHTPOS(1, kPositions, 8);
  ASSERT_EQ(other->CREATE(bar, nullptr, 0, 0), 1);
  HWND w = other->WINDOW();
  ASSERT_TRUE(IsWindow(w));
  ASSERT_EQ(other->CREATE(bar, nullptr, 0, 0), 1);  // created again: the old window goes
  EXPECT_FALSE(IsWindow(w));
  w = other->WINDOW();
  other.reset();
  EXPECT_FALSE(IsWindow(w));
  PelquinPumpMessages();  // a pending timer of the gone window finds no monitor
  ASSERT_EQ(monitor.CREATE(bar, nullptr, 0, 0), 1);
  DestroyWindow(bar);
  // Cleared so that TearDown does not destroy the bar again.
  bar = nullptr;
  EXPECT_EQ(monitor.WINDOW(), nullptr);
  monitor.SETOFFHOOK(KXLIGHT_ON);  // no window left to redraw: no harm
  // The lamp's state is kept by the monitor, not by the window, so it can be set and read with no
  // window there.
  EXPECT_EQ(monitor.GetLight(KXLIGHT_OFFHOOK), KXLIGHT_ON);
}

}  // namespace
