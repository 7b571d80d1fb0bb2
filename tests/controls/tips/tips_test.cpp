// The tip toolbar in a frame: tip texts, the wait on the tick clock, moving
// between buttons, the held mouse button and where the tip goes on the screen.
#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "statusbars.h"
#include "winpump.h"
#include "testenv.h"
#include "tips_test_ids.h"
#include "tiptoolbar.h"

namespace {

// Tests address buttons by their index here, and the separator counts: 0 and 1 are the open
// buttons, 2 is the gap, 3 prints and 4 has no text of its own.
const UINT kButtons[] = {IDM_OPEN, IDM_OPENDOC, ID_SEPARATOR, IDM_PRINT, IDM_NOTEXT};
// The separator in front makes pane 0 the message pane, where Prompt reads the prompts.
const UINT kIndicators[] = {ID_SEPARATOR, IDM_OPEN, IDM_PRINT};

class CTipFrame : public CFrameWnd {
 public:
  CToolTipBar m_wndToolBar;
  CQExtStatusBar m_wndStatusBar;
  afx_msg int OnCreate(LPCREATESTRUCT lpcs) {
    // The base class goes first, and -1 from any step makes the creation of the frame fail, which
    // SetUp then sees in LoadFrame.
    if (CFrameWnd::OnCreate(lpcs) == -1) return -1;
    // The counts 5 here and 3 below are the lengths of the two arrays and have to change with
    // them.
    if (!m_wndToolBar.Create(this) || !m_wndToolBar.SetButtons(kButtons, 5)) return -1;
    if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(kIndicators, 3)) return -1;
    RecalcLayout();
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTipFrame, CFrameWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

void Pump() { testenv::PumpMessages(); }

// Tests set the pointer and the tick clock by hand, then call UpdateTip for one pass of the bar's
// polling. Nothing waits in real time, so each delay is exact.
class TipBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests use fixed screen positions, such as 1020 or 760 near the edges, which hold for this
    // size.
    PelquinSetScreenSize(1024, 768);
    PelquinSetTickCount(100000);
    // The frame deletes itself when its window is destroyed, so TearDown destroys the window and
    // has no delete.
    frame = new CTipFrame;
    ASSERT_TRUE(frame->LoadFrame(IDR_TIPFRAME, WS_OVERLAPPEDWINDOW));
    app.m_pMainWnd = frame;
    frame->MoveWindow(100, 100, 400, 300);
    frame->ShowWindow(SW_SHOW);
    frame->SetActiveWindow();
    frame->RecalcLayout();
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    // Messages left over from showing the frame are run now, so that each test starts from a
    // settled window.
    Pump();
  }
  void TearDown() override {
    // The pointer is still null if SetUp failed before setting it, and there is then no window to
    // destroy.
    if (app.m_pMainWnd) app.m_pMainWnd->DestroyWindow();
    Pump();
    app.OnIdle(1);
  }
  CToolTipBar& bar() { return frame->m_wndToolBar; }
  // GetItemRect answers in the bar's client coordinates, but the cursor is placed in screen
  // coordinates, hence the conversion.
  CPoint ButtonCentre(int index) {
    CRect r;
    bar().GetItemRect(index, r);
    bar().ClientToScreen(r);
    return r.CenterPoint();
  }
  // Only the pointer moves. The bar notices it at its next UpdateTip or idle pass.
  void PointAt(CPoint pt) { ::SetCursorPos(pt.x, pt.y); }
  // The tip on the screen now, after the posted closes have run.
  CString TipText() {
    Pump();
    CToolTipWnd* tip = bar().GetTipWnd();
    // No tip window reads as an empty text, so a comparison with "" means that no tip is up.
    return tip ? tip->GetText() : CString();
  }
  CString Prompt() {
    Pump();
    return frame->m_wndStatusBar.GetPaneText(0);
  }
  CWinApp app{"Tips Test"};
  CTipFrame* frame = nullptr;
};

TEST(TipText, MenuTextsAndStringsGiveShortNames) {
  struct Case {
    const char* text;
    bool menu;
    const char* tip;
  } cases[] = {
      {"&Open...\tCtrl+O", true, "Open"},
      {"Save &As...", true, "Save As"},
      {"&Print\tCtrl+P", true, "Print"},
      {"A&&B", true, "AB"},
      {"Open an existing document (Open)", false, "Open"},
      {"Print all", false, "Print"},
      {"Single", false, "Single"},
      {"Unclosed (name", false, "name"},
      {"", false, ""},
      {"An extremely long single word without a blank at all anywhere", false, "An"},
      {"(0123456789012345678901234567890123456789)", false, "0123456789012345678901234567890"},
  };
  for (const Case& c : cases) {
    // A menu text loses its '&' marks, its dots and what follows the tab. A string gives the name
    // in parentheses, closed or not, or else its first word. Both kinds have to be short: the
    // forty digits are cut to 31.
    CString got = c.menu ? CToolTipBar::TipFromMenuText(c.text) : CToolTipBar::TipFromString(c.text);
    EXPECT_STREQ(got, c.tip) << c.text;
  }
}

TEST_F(TipBarTest, TipTextComesFromTheMenuThenTheStringThenNotDefined) {
  struct Case {
    UINT id;
    const char* tip;
  } cases[] = {
      {IDM_OPEN, "Open"},           // menu item, though a string exists too
      {IDM_OPENDOC, "Open"},        // string with a name in parentheses
      {IDM_PRINT, "Print"},         // string: its first word
      {IDM_NOTEXT, "Not Defined"},  // neither
      {IDM_LONG, "a name far longer than any tip c"},
  };
  for (const Case& c : cases) {
    // The lookup goes by command ID and needs no button, as IDM_LONG isn't on the bar.
    CString got = bar().GetTipText(c.id);
    EXPECT_LE(got.GetLength(), 31) << c.id;
    // The expected text for IDM_LONG has 32 characters, so Left(31) drops its final "c" and leaves
    // a blank at the end.
    EXPECT_STREQ(got, CString(c.tip).Left(31)) << c.id;
  }
}

TEST_F(TipBarTest, TipAppearsOnlyAfterTheDelayOnTheTickClock) {
  PointAt(ButtonCentre(0));
  EXPECT_TRUE(bar().UpdateTip());  // starts resting
  EXPECT_STREQ(TipText(), "");
  // The delay has to be exceeded, not just reached: at 500 ticks there is still no tip, and one
  // tick more brings it.
  PelquinAdvanceTicks(500);
  EXPECT_TRUE(bar().UpdateTip());  // not yet past the delay
  EXPECT_STREQ(TipText(), "");
  EXPECT_STRNE(Prompt(), "Opens a document");
  PelquinAdvanceTicks(1);
  // The pass that shows the tip still answers TRUE. The first pass that finds nothing new answers
  // FALSE.
  EXPECT_TRUE(bar().UpdateTip());
  EXPECT_STREQ(TipText(), "Open");
  EXPECT_STREQ(Prompt(), "Opens a document");
  EXPECT_EQ(bar().GetCurrentID(), IDM_OPEN);
  // Resting on: nothing new, the tip stays.
  PelquinAdvanceTicks(5000);
  EXPECT_FALSE(bar().UpdateTip());
  EXPECT_STREQ(TipText(), "Open");

  // Leaving the bar hides the tip and restores the idle prompt.
  CRect barRect;
  bar().GetWindowRect(barRect);
  // This point is below the bar, so the next pass finds the pointer outside it.
  PointAt(CPoint(barRect.left + 10, barRect.bottom + 40));
  EXPECT_FALSE(bar().UpdateTip());
  EXPECT_STREQ(TipText(), "");
  EXPECT_STREQ(Prompt(), "Ready");
  // 0 stands for outside the bar. Over a separator inside the bar the ID is -1 instead.
  EXPECT_EQ(bar().GetCurrentID(), 0);
}

TEST_F(TipBarTest, IdlePassesDriveTheTipAndAskForMoreIdleTime) {
  PointAt(ButtonCentre(3));
  app.OnIdle(0);
  // The request shows as a WM_NULL posted to the bar. A message in the queue keeps the loop from
  // going to sleep, so another idle pass can follow.
  MSG m;
  // The bar wants more idle time while it waits.
  EXPECT_TRUE(PeekMessage(&m, bar().m_hWnd, WM_NULL, WM_NULL, PM_REMOVE));
  PelquinAdvanceTicks(501);
  app.OnIdle(0);
  EXPECT_STREQ(TipText(), "Print");
}

TEST_F(TipBarTest, NeighbourShowsItsTipWithoutANewDelay) {
  PointAt(ButtonCentre(0));
  bar().UpdateTip();
  PelquinAdvanceTicks(501);
  bar().UpdateTip();
  ASSERT_STREQ(TipText(), "Open");

  // Straight to the next button: no tick passes, yet its tip follows.
  PointAt(ButtonCentre(1));
  // Two passes are needed even without a delay: one to take note of the new button and one to show
  // its tip.
  bar().UpdateTip();
  bar().UpdateTip();
  EXPECT_STREQ(TipText(), "Open");
  // Buttons 0 and 1 share the text "Open", so the ID is what proves the change.
  EXPECT_EQ(bar().GetCurrentID(), IDM_OPENDOC);

  // Across the empty separator: the tip goes there and the next comes at once.
  CRect sep;
  bar().GetItemRect(2, sep);
  bar().ClientToScreen(sep);
  PointAt(sep.CenterPoint());
  EXPECT_FALSE(bar().UpdateTip());
  EXPECT_STREQ(TipText(), "");
  // The pointer is on no button but still inside the bar, so the next button is spared the delay.
  EXPECT_EQ(bar().GetCurrentID(), -1);
  PointAt(ButtonCentre(3));
  bar().UpdateTip();
  bar().UpdateTip();
  EXPECT_STREQ(TipText(), "Print");

  // After leaving the bar the full delay applies again.
  PointAt(CPoint(5, 700));
  // The bar polls, so it needs a pass while the pointer is outside. Going straight on to button 4
  // would look like a move between neighbours.
  bar().UpdateTip();
  PointAt(ButtonCentre(4));
  bar().UpdateTip();
  // The same two passes that were enough inside the bar now show nothing.
  bar().UpdateTip();
  EXPECT_STREQ(TipText(), "");
  PelquinAdvanceTicks(501);
  bar().UpdateTip();
  EXPECT_STREQ(TipText(), "Not Defined");
}

TEST_F(TipBarTest, NoTipOrPromptWhileTheLeftButtonIsHeld) {
  PointAt(ButtonCentre(0));
  bar().UpdateTip();
  PelquinAdvanceTicks(501);
  bar().UpdateTip();
  ASSERT_STREQ(TipText(), "Open");

  CRect r;
  // This rectangle stays in client coordinates because the mouse messages below carry those, while
  // PointAt uses screen coordinates.
  bar().GetItemRect(1, r);
  PointAt(ButtonCentre(1));
  bar().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.CenterPoint().x, r.CenterPoint().y));
  EXPECT_STREQ(TipText(), "");  // pressing hides the tip
  EXPECT_STREQ(Prompt(), "Ready");
  // Three passes with 3000 ticks between and after them go far beyond the delay, so it is the held
  // button that keeps the tip away.
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(bar().UpdateTip());
    PelquinAdvanceTicks(1000);
  }
  EXPECT_STREQ(TipText(), "");
  EXPECT_STREQ(Prompt(), "Ready");

  bar().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(r.CenterPoint().x, r.CenterPoint().y));
  Pump();
  // After the release the bar starts resting again, and the tip comes once the delay has passed.
  bar().UpdateTip();
  PelquinAdvanceTicks(501);
  bar().UpdateTip();
  EXPECT_STREQ(TipText(), "Open");
}

TEST_F(TipBarTest, WithTipsOffThePromptStillFollowsAtOnce) {
  bar().SetShowTips(FALSE);
  PointAt(ButtonCentre(0));
  // This pass notes the button and the next sets the prompt. The clock stands still throughout.
  bar().UpdateTip();
  EXPECT_FALSE(bar().UpdateTip());  // the second pass, no wait
  EXPECT_STREQ(Prompt(), "Opens a document");
  EXPECT_EQ(bar().GetTipWnd(), nullptr);
}

TEST_F(TipBarTest, NothingWhenBothAreOffOrTheBarIsHidden) {
  // The two switches are separate: one is for the tip window, the other for the prompt in the
  // status bar.
  bar().SetShowTips(FALSE);
  bar().SetFlyby(FALSE);
  PointAt(ButtonCentre(0));
  EXPECT_FALSE(bar().UpdateTip());
  // Both are switched on again, so that the hidden bar alone accounts for the FALSE answers below.
  bar().SetShowTips(TRUE);
  bar().SetFlyby(TRUE);
  bar().ShowBar(FALSE);
  EXPECT_FALSE(bar().IsBarShown());
  EXPECT_FALSE(bar().IsWindowVisible());
  EXPECT_FALSE(bar().UpdateTip());
  PelquinAdvanceTicks(1000);
  EXPECT_FALSE(bar().UpdateTip());
  EXPECT_STREQ(TipText(), "");
}

TEST_F(TipBarTest, TipGoesUnderTheCursorOrAboveTheButtonNearTheBottom) {
  PointAt(ButtonCentre(0));
  bar().UpdateTip();
  PelquinAdvanceTicks(501);
  bar().UpdateTip();
  Pump();
  ASSERT_NE(bar().GetTipWnd(), nullptr);
  CRect tip;
  bar().GetTipWnd()->GetWindowRect(tip);
  CPoint cursor = ButtonCentre(0);
  // The tip starts lower than the pointer so that the cursor shape doesn't cover it. The left
  // edges still line up.
  EXPECT_GT(tip.top, cursor.y);  // below the visible cursor
  EXPECT_EQ(tip.left, cursor.x);
  EXPECT_GT(tip.Width(), 2);
  EXPECT_GT(tip.Height(), 2);

  // Near the bottom of the screen the tip goes above the button.
  CRect button;
  bar().GetItemRect(0, button);
  bar().ClientToScreen(button);
  int cy = ::GetSystemMetrics(SM_CYSCREEN);
  // With four pixels left under the button there is no room for the tip below it.
  PelquinSetScreenSize(1024, button.bottom + 4);
  struct Case {
    int style;
    int extra;
  } cases[] = {{0, 0}, {2, 5}};
  int firstTop = 0;
  for (const Case& c : cases) {
    bar().SetTipStyle((UINT)c.style);
    // This asks for the position without opening a tip, so both styles can be compared on the same
    // button.
    CPoint pos = bar().GetTipPosition(button);
    EXPECT_LT(pos.y, button.top) << c.style;
    EXPECT_EQ(pos.x, cursor.x) << c.style;
    // Style 0 has to come first, as its top is the measure for style 2, which sits 5 pixels
    // higher.
    if (c.style == 0) firstTop = pos.y;
    else EXPECT_EQ(pos.y, firstTop - c.extra);
  }
  // The EXPECT checks above go on after a failure, so the screen height is put back either way.
  PelquinSetScreenSize(1024, cy);
}

TEST_F(TipBarTest, TipIsKeptOnTheScreen) {
  struct Case {
    // The four points lie near or past the right, left, bottom and top edges in turn.
    CPoint at;
  } cases[] = {{{1020, 100}}, {{-40, 100}}, {{300, 760}}, {{300, -30}}};
  for (const Case& c : cases) {
    auto* tip = new CToolTipWnd(AfxRegisterWndClass(CS_SAVEBITS));
    tip->SetText("Open");
    tip->SetTipFont(bar().GetTipFont());
    ASSERT_TRUE(tip->ShowAt(c.at, 7));
    EXPECT_EQ(tip->GetShape(), 0);  // unknown shapes draw as rectangles
    CRect r;
    tip->GetWindowRect(r);
    EXPECT_GE(r.left, 0) << c.at.x;
    // On the right the tip keeps 6 pixels clear of the edge. The other three sides may touch it.
    EXPECT_LE(r.right, 1024 - 6) << c.at.x;
    EXPECT_GE(r.top, 0) << c.at.y;
    EXPECT_LE(r.bottom, 768) << c.at.y;
    tip->DestroyWindow();  // deletes itself
  }
}

TEST_F(TipBarTest, TipPaintsYellowWithBlackText) {
  std::string png = std::string(PelquinSessionDir()) + "/tip.png";
  auto* tip = new CToolTipWnd(AfxRegisterWndClass(CS_SAVEBITS));
  tip->SetText("Open");
  tip->SetTipFont(bar().GetTipFont());
  ASSERT_TRUE(tip->ShowAt(CPoint(200, 200), 1));
  ASSERT_TRUE(PelquinSaveWindowImage(tip->m_hWnd, png.c_str()));
  QImage img(QString::fromStdString(png));
  // An image that didn't load would have no pixels to count, so the test stops here.
  ASSERT_FALSE(img.isNull());
  int yellow = 0, black = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      QRgb p = img.pixel(x, y);
      // The background has to match exactly. Text may be smoothed at its edges, so dark pixels are
      // taken up to 79 in each channel.
      if (p == qRgb(255, 255, 128)) ++yellow;
      if (qRed(p) < 80 && qGreen(p) < 80 && qBlue(p) < 80) ++black;
    }
  // A third of the area is enough, which leaves room for the text and the edge.
  EXPECT_GT(yellow, img.width() * img.height() / 3);
  EXPECT_GT(black, 0);
  tip->DestroyWindow();
}

TEST_F(TipBarTest, TipFontFollowsTheSystemFontChoice) {
  LOGFONT sys{}, lf{};
  ::GetObject(::GetStockObject(SYSTEM_FONT), sizeof sys, &sys);
  ASSERT_NE(bar().GetTipFont(), nullptr);
  ::GetObject(bar().GetTipFont()->GetSafeHandle(), sizeof lf, &lf);
  EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");
  EXPECT_EQ(lf.lfWeight, 400);
  // The tip font is 2 smaller than the system font. The sign of lfHeight only tells cell height
  // from character height, so the sizes are compared without it.
  EXPECT_EQ(std::abs((int)lf.lfHeight), std::abs((int)sys.lfHeight) - 2);
  bar().SetSystemFont(TRUE);
  ::GetObject(bar().GetTipFont()->GetSafeHandle(), sizeof lf, &lf);
  EXPECT_STREQ(lf.lfFaceName, sys.lfFaceName);
  // The choice made before the font is first wanted holds too.
  for (BOOL system : {TRUE, FALSE}) {
    // This bar has no window, so the font must be available before Create.
    CToolTipBar fresh;
    fresh.SetSystemFont(system);
    ASSERT_NE(fresh.GetTipFont(), nullptr);
    ::GetObject(fresh.GetTipFont()->GetSafeHandle(), sizeof lf, &lf);
    EXPECT_STREQ(lf.lfFaceName, system ? sys.lfFaceName : "MS Sans Serif") << system;
  }
}

// A tip on the screen while the font choice changes paints with the new
// font, never with the one that was deleted.
TEST_F(TipBarTest, AnOpenTipTakesTheNewFontWhenTheChoiceChanges) {
  PointAt(ButtonCentre(0));
  bar().UpdateTip();
  PelquinAdvanceTicks(501);
  bar().UpdateTip();
  ASSERT_STREQ(TipText(), "Open");
  // The pointer is kept over both changes: the tip stays open and is handed the new font in place.
  CToolTipWnd* tip = bar().GetTipWnd();
  ASSERT_NE(tip, nullptr);
  // The default is FALSE, so TRUE comes first and both passes really change the font.
  for (BOOL system : {TRUE, FALSE}) {
    bar().SetSystemFont(system);
    // The tip holds a pointer to the bar's font. It must be the current one before the repaint
    // uses it.
    EXPECT_EQ(tip->GetTipFont(), bar().GetTipFont());
    tip->RedrawWindow();  // paints with the font it holds
    Pump();
  }
}

TEST_F(TipBarTest, SettingsKeepTheirValues) {
  EXPECT_TRUE(bar().GetFlyby());
  EXPECT_TRUE(bar().GetShowTips());
  EXPECT_EQ(bar().GetTipDelay(), 500u);
  EXPECT_EQ(bar().GetTipStyle(), 0u);
  EXPECT_FALSE(bar().GetSystemFont());
  EXPECT_TRUE(bar().IsBarShown());
  bar().SetTipDelay(1200);
  EXPECT_EQ(bar().GetTipDelay(), 1200u);
  PointAt(ButtonCentre(0));
  bar().UpdateTip();
  PelquinAdvanceTicks(1000);
  bar().UpdateTip();
  EXPECT_STREQ(TipText(), "");
  // 1000 and 201 make 1201 ticks, one past the new delay, so the wait follows the value that was
  // set.
  PelquinAdvanceTicks(201);
  bar().UpdateTip();
  EXPECT_STREQ(TipText(), "Open");
}

TEST_F(TipBarTest, ControlInTheBarShowsTheTipOfItsButton) {
  // A child control takes the place of button 4.
  CRect place;
  bar().GetItemRect(4, place);
  CWnd control;
  // The control takes the button's ID and its rectangle, in client coordinates as a child needs.
  // The conversion to the screen comes after this.
  ASSERT_TRUE(control.Create(nullptr, "", WS_CHILD | WS_VISIBLE, place, &bar(), IDM_NOTEXT));
  // The argument is the index of the button, not its command ID.
  bar().AddControlButton(4);
  bar().ClientToScreen(place);
  PointAt(place.CenterPoint());
  // The pointer must really be over the control and not the bar, or the checks below would pass
  // without testing it.
  ASSERT_EQ(::WindowFromPoint(place.CenterPoint()), control.m_hWnd);
  bar().UpdateTip();
  PelquinAdvanceTicks(501);
  bar().UpdateTip();
  EXPECT_STREQ(TipText(), "Not Defined");
  EXPECT_EQ(bar().GetCurrentID(), IDM_NOTEXT);
  control.DestroyWindow();
}

TEST_F(TipBarTest, NoTipWhenAnotherWindowCoversTheButtonOrTheFrameIsDisabled) {
  CRect button;
  bar().GetItemRect(0, button);
  bar().ClientToScreen(button);
  CWnd cover;
  // The popup has the button's exact rectangle, so the pointer is over the button's place but on
  // another window.
  ASSERT_TRUE(cover.CreateEx(0, AfxRegisterWndClass(0), "cover", WS_POPUP | WS_VISIBLE, button.left, button.top,
                             button.Width(), button.Height(), frame->m_hWnd, nullptr));
  PointAt(button.CenterPoint());
  for (int i = 0; i < 3; ++i) {
    // Passes 600 ticks apart would each get past the delay of 500, if a wait had been started.
    EXPECT_FALSE(bar().UpdateTip());
    PelquinAdvanceTicks(600);
  }
  EXPECT_STREQ(TipText(), "");
  // The cover goes before the frame is disabled, so the second half tests the disabled frame
  // alone.
  cover.DestroyWindow();

  frame->EnableWindow(FALSE);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(bar().UpdateTip());
    PelquinAdvanceTicks(600);
  }
  EXPECT_STREQ(TipText(), "");
  frame->EnableWindow(TRUE);
  frame->SetActiveWindow();
  // The pointer hasn't moved since the start. The tip now comes after a normal wait, so neither
  // obstacle leaves the bar stuck.
  bar().UpdateTip();
  PelquinAdvanceTicks(501);
  bar().UpdateTip();
  EXPECT_STREQ(TipText(), "Open");
}

TEST_F(TipBarTest, WithoutACursorShapeTheTipGoesAtTheCursor) {
  ::SetCursor(nullptr);
  PointAt(ButtonCentre(1));
  CRect button;
  bar().GetItemRect(1, button);
  bar().ClientToScreen(button);
  // With no cursor shape to keep clear of, the tip's corner is the pointer position itself. With
  // the arrow it is placed lower.
  EXPECT_EQ(bar().GetTipPosition(button), ButtonCentre(1));
}

}  // namespace
