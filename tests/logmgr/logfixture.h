// What the log manager's tests share: the application started in this test
// program, records written to the log table, and waits that keep this
// program's messages running.
#pragma once

#include "kxdbf1.h"
#include "logmgr.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace logtest {

std::string LogPath();
// Empties the log table and the folder file.
void ClearSuite();
// A record of `folder` with the values a test sets; its number is stored back.
int32_t AddRecord(const char* folder, const std::function<void(LOGRECORDFRAME&)>& fill = {});
LOGRECORDFRAME ReadRecord(int32_t number);
bool WaitFor(const std::function<bool()>& done, int seconds = 30);
// The details pane shown, previews off: the settings before a start.
void ShowDetailsWithoutPreviews();
// A folder "Zipped" whose items may be compressed and deleted.
bool AddZippedFolder();

class LogApp : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Start-up as the program runs it, with this command line.
  BOOL Start(const char* commandLine = "");
  CMainFrame* Frame() { return LogFrame(); }
  CItemView* Items() { return Frame() ? Frame()->GetItemPane() : nullptr; }
  CHGrid* Grid() { return Items() ? Items()->GetGrid() : nullptr; }

  CLogApp* app = nullptr;
};

}  // namespace logtest
