#include "logfixture.h"

#include <cstring>

#include "kxcmmn1.h"
#include "kxstp1.h"
#include "logtables.h"
#include "testenv.h"
#include "winpump.h"

#include <filesystem>
#include <unistd.h>

namespace logtest {

std::string LogPath() {
  char path[MAX_PATH] = {};
  MAKEDBFPATH(2, path);
  return path;
}

void ClearSuite() {
  logtables::Remove(LogPath());
  CFolderBase probe;
  if (probe.GetPath()[0]) std::filesystem::remove(probe.GetPath());
}

int32_t AddRecord(const char* folder, const std::function<void(LOGRECORDFRAME&)>& fill) {
  LOGRECORDFRAME r;
  r.Clear();
  r.SetFolder(folder);
  r.SetSchedule(LOGSCHED_NONE);
  if (fill) fill(r);
  LOGDBF table(LogPath().c_str(), 3);
  EXPECT_EQ(1, table.OPEN());
  EXPECT_EQ(1, table.CREATERECORD(&r));
  table.CLOSE();
  return r.RecordNumber();
}

LOGRECORDFRAME ReadRecord(int32_t number) { return logtables::Get(LogPath(), number); }

bool WaitFor(const std::function<bool()>& done, int seconds) {
  for (int i = 0; i < seconds * 100; ++i) {
    testenv::PumpMessages();
    if (done()) return true;
    usleep(10000);
  }
  return done();
}

void ShowDetailsWithoutPreviews() {
  CQSETUPPROFILE profile;
  profile.SETPROFILE((ESETUPSHORTSTRITEMS)64, "0 1 1 1");
  profile.SETPROFILE((ESETUPNUMITEMS)55, 0);
}

bool AddZippedFolder() {
  EnsureDefaultFolders();
  CFolderBase zipped;
  zipped.SetTitle("Zipped");
  if (zipped.AddChild(FOLDER_ROOTSECTION) != FOLDER_OK) return false;
  zipped.canCompress = 1;
  zipped.canDeleteFrom = 1;
  std::strcpy(zipped.columns[0].name, "Name");
  zipped.columns[0].width = 100;
  return zipped.Write() == 0;
}

void LogApp::SetUp() {
  PelquinSetScreenSize(1024, 768);
  ClearSuite();
  CQSETUPPROFILE profile;
  profile.SETPROFILE((ESETUPLONGSTRITEMS)33, "");
  // Toolbar and status bar shown, placement on the screen.
  profile.SETPROFILE((ESETUPSHORTSTRITEMS)64, "0 0 1 1");
  profile.SETPROFILE((ESETUPSHORTSTRITEMS)65, "10 10 900 600 250 600");
}

void LogApp::TearDown() {
  if (app) {
    if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd) app->m_pMainWnd->DestroyWindow();
    testenv::PumpMessages();
    app->ExitInstance();
    delete app;
    app = nullptr;
  }
}

BOOL LogApp::Start(const char* commandLine) {
  app = new CLogApp;
  AfxWinInit(AfxGetInstanceHandle(), nullptr, commandLine, SW_SHOWNORMAL);
  BOOL ok = app->InitInstance();
  testenv::PumpMessages();
  return ok;
}

}  // namespace logtest
