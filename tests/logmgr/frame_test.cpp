// The log manager's frame over a folder: the panes, the grid's rows, the
// status bar's count, and the frame saved as a picture.
#include "logfixture.h"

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

}  // namespace
