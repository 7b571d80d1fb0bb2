// The refresh notice to the log manager's window after each change.
#include "kxdbf1.h"

#include <gtest/gtest.h>

#include "logwindow.h"
#include "testenv.h"
#include "windows.h"

namespace {

// Checks that each change to a log record sends a notice to the window given to SETPOSTBACK. The
// viewer is a child process that prints every notice, and its lines are read back through a pipe.
// It must have printed its ready line before FindWindow looks for its title.
TEST(LogPostBack, EachChangeTellsTheNamedWindow) {
  const std::string path = testenv::MakeTempDir("postback") + "/log.db";
  LogWindow viewer(3);
  ASSERT_EQ(viewer.Line(), "ready");
  HWND window = FindWindow(nullptr, "KXVQ-Pelquin Log");
  ASSERT_NE(window, nullptr);

  LOGDBF table(path.c_str(), 3);
  table.SETPOSTBACK(window);
  ASSERT_EQ(table.OPEN(), 1);
  LOGRECORDFRAME r;
  r.Clear();
  r.SetRecordNumber(7);
  EXPECT_EQ(table.UPDATERECORD(&r), 0) << "no such record: no change, no notice";
  r.SetFolder("InBox");
  ASSERT_EQ(table.CREATERECORD(&r), 1);
  // Being the first line after ready, this also shows that the failed update sent nothing.
  EXPECT_EQ(viewer.Line(), "refresh 3");
  ASSERT_EQ(table.UPDATERECORD(&r), 1);
  EXPECT_EQ(viewer.Line(), "refresh 4");
  ASSERT_EQ(table.DELETERECORD(&r), 1);
  EXPECT_EQ(viewer.Line(), "refresh 5");
  // The viewer ends by itself after three notices, the number it was started with.
  EXPECT_EQ(viewer.Wait(), 0);
}

TEST(LogPostBack, WithoutAWindowRecordsAreStillWritten) {
  const std::string path = testenv::MakeTempDir("nopostback") + "/log.db";
  LOGDBF table(path.c_str(), 3);
  // No viewer is started here, so the search is expected to give null.
  table.SETPOSTBACK(FindWindow(nullptr, "KXVQ-Pelquin Log"));
  EXPECT_EQ(table.GETPOSTBACK(), nullptr);
  ASSERT_EQ(table.OPEN(), 1);
  LOGRECORDFRAME r;
  r.Clear();
  EXPECT_EQ(table.CREATERECORD(&r), 1);
}

}  // namespace
