// The log manager's frame over a folder: the panes, the grid's rows, the
// status bar's count, and the frame saved as a picture.
#include "logfixture.h"

#include "kxstp1.h"
#include "resource.h"

#include "testenv.h"
#include "winpump.h"

#include <QHeaderView>
#include <QTableView>

#include <cstring>

using namespace logtest;

namespace widgets {
QTableView* GridView(HWND grid);
}

namespace {

class LogFrameTest : public LogApp {};

TEST_F(LogFrameTest, StartFolderIsListedInTheItemPane) {
  for (int i = 0; i < 200; ++i)
    AddRecord("InBox", [i](LOGRECORDFRAME& r) {
      r.SetType(LOGTYPE_INFAX);
      r.SetFlags(i % 3 ? LOGFLAG_RECEIVED | LOGFLAG_READ : LOGFLAG_RECEIVED);
      char station[24];
      std::snprintf(station, sizeof station, "+1 555 %04d", i);
      r.SetStation(station);
      r.SetAmount(uint16_t(1 + i % 7));
      FORMATDATEFORLOGRECORD(&r, i % 12, 1 + i % 28, 126);
      FORMATTIMEFORLOGRECORD(&r, i % 24, i % 60, 0);
    });
  AddRecord("OutBox");
  ASSERT_TRUE(Start("/fInBox"));
  ASSERT_NE(Items(), nullptr);
  EXPECT_EQ(Grid()->GetRowCount(), 200);
  ASSERT_NE(Items()->GetOpenFolder(), nullptr);
  EXPECT_STREQ(Items()->GetOpenFolder()->GetName(), "InBox");
  EXPECT_EQ(std::string(Frame()->statusBar.GetPaneText(2)), "Items: 200");
  char title[128] = {};
  ::GetWindowText(Frame()->m_hWnd, title, sizeof title);
  EXPECT_NE(std::strstr(title, "InBox"), nullptr) << title;
  // The InBox shows its seven columns, Result at width 0.
  QTableView* view = widgets::GridView(Grid()->m_hWnd);
  ASSERT_NE(view, nullptr);
  int shown = 0;
  for (int c = 0; c < 20; ++c) shown += view->isColumnHidden(c) ? 0 : 1;
  EXPECT_EQ(shown, 7);
  ::UpdateWindow(Frame()->m_hWnd);
  testenv::PumpMessages();
  std::string png = testenv::Root() + "/frame.png";
  EXPECT_TRUE(PelquinSaveWindowImage(Frame()->m_hWnd, png.c_str()));
  if (const char* keep = getenv("PELQUIN_KEEP_PNG")) PelquinSaveWindowImage(Frame()->m_hWnd, keep);
}

// Started on each view setting, the bars take their room, the panes fill
// the rest with the details pane under them (none without details), and the
// folder pane has the focus.
TEST_F(LogFrameTest, TheStartLayoutFollowsTheViewSettings) {
  struct Case {
    const char* flags;
    bool details, toolbar, status;
  } cases[] = {
      {"0 1 1 1", true, true, true},
      {"0 0 1 1", false, true, true},
      {"1 1 1 0", true, true, false},
      {"0 1 0 1", true, false, true},
      {"1 0 0 0", false, false, false},
  };
  for (const Case& c : cases) {
    CQSETUPPROFILE profile;
    profile.SETPROFILE((ESETUPSHORTSTRITEMS)64, c.flags);
    ASSERT_TRUE(Start());
    CMainFrame* f = Frame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->toolBar.IsWindowVisible() != 0, c.toolbar) << c.flags;
    EXPECT_EQ(f->statusBar.IsWindowVisible() != 0, c.status) << c.flags;
    CRect client, outer, bar;
    f->GetClientRect(&client);
    f->outer.GetWindowRect(&outer);
    f->ScreenToClient(&outer);
    int top = client.top, bottom = client.bottom;
    if (c.toolbar) {
      f->toolBar.GetWindowRect(&bar);
      f->ScreenToClient(&bar);
      top = bar.bottom;
      EXPECT_EQ(bar.Height(), c.flags[0] == '1' ? 40 : 26) << c.flags;
    }
    if (c.status) {
      f->statusBar.GetWindowRect(&bar);
      f->ScreenToClient(&bar);
      bottom = bar.top;
    }
    EXPECT_EQ(outer.top, top) << c.flags;
    EXPECT_EQ(outer.bottom, bottom) << c.flags;
    CRect inside;
    f->outer.GetClientRect(&inside);
    int row = 0, minimum = 0;
    f->outer.GetRowInfo(0, row, minimum);
    if (c.details) EXPECT_LT(row, inside.Height() * 2 / 3) << c.flags;
    else EXPECT_GT(row, inside.Height() - 10) << c.flags;
    EXPECT_EQ(::GetFocus(), f->GetFolderPane()->m_hWnd) << c.flags;
    TearDown();
  }
}

// Large Buttons switched on or off shows the toolbar as a start with that
// setting shows it.
TEST_F(LogFrameTest, LargeButtonsSwitchTheToolbarPicture) {
  const auto shot = [this](const char* name) {
    ::RedrawWindow(Frame()->toolBar.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    testenv::PumpMessages();
    std::string png = testenv::Root() + "/" + name + ".png";
    EXPECT_TRUE(PelquinSaveWindowImage(Frame()->toolBar.m_hWnd, png.c_str()));
    return testenv::ReadFile(png);
  };
  CQSETUPPROFILE profile;
  profile.SETPROFILE((ESETUPSHORTSTRITEMS)64, "0 0 1 1");
  ASSERT_TRUE(Start());
  const std::string small = shot("small");
  Frame()->SendMessage(WM_COMMAND, ID_LOG_LARGEBUTTONS, 0);
  const std::string switchedToLarge = shot("to-large");
  TearDown();
  profile.SETPROFILE((ESETUPSHORTSTRITEMS)64, "1 0 1 1");
  ASSERT_TRUE(Start());
  const std::string large = shot("large");
  EXPECT_NE(small, large);
  EXPECT_EQ(switchedToLarge, large);
  Frame()->SendMessage(WM_COMMAND, ID_LOG_LARGEBUTTONS, 0);
  EXPECT_EQ(shot("to-small"), small);
}

}  // namespace
