// The item commands on the selected rows: Hold and Send Now reschedule,
// Delete removes only what the user selected, leaves records in progress
// and files other records still name.
#include "logfixture.h"

#include "kxstp1.h"
#include "logtables.h"
#include "resource.h"
#include "testenv.h"
#include "winpump.h"

#include <filesystem>

using namespace logtest;
namespace fs = std::filesystem;

namespace {

class Commands : public LogApp {
 protected:
  void SelectRows(WORD first, WORD last) {
    Grid()->SetSelStart(0, first);
    Grid()->SetSelEnd(0, 0, last);
  }
  std::string LastBox() {
    std::string text;
    PelquinLastMessageBox(&text, nullptr, nullptr);
    return text;
  }
};

TEST_F(Commands, HoldAndSendNowRescheduleTheSelectedFaxes) {
  int32_t queued = AddRecord("OutBox", [](LOGRECORDFRAME& r) {
    r.SetSchedule(0);
    FORMATDATEFORLOGRECORD(&r, 1798000000L);
    FORMATTIMEFORLOGRECORD(&r, 1798000000L);
  });
  int32_t done = AddRecord("OutBox", [](LOGRECORDFRAME& r) { r.SetSchedule(LOGSCHED_NONE); });
  ASSERT_TRUE(Start("/fOutBox"));
  SelectRows(0, 1);
  Frame()->SendMessage(WM_COMMAND, ID_LOG_HOLD, 0);
  LOGRECORDFRAME held = ReadRecord(queued);
  EXPECT_EQ(held.Schedule(), LOGSCHED_HOLD);
  EXPECT_EQ(GETDATETIMEFROMLOGRECORD(&held), 0);
  EXPECT_EQ(ReadRecord(done).Schedule(), LOGSCHED_NONE) << "a finished record has no schedule to change";
  SelectRows(0, 1);
  Frame()->SendMessage(WM_COMMAND, ID_LOG_SENDNOW, 0);
  EXPECT_EQ(ReadRecord(queued).Schedule(), LOGSCHED_IMMEDIATE);
  EXPECT_EQ(ReadRecord(done).Schedule(), LOGSCHED_NONE);
}

TEST_F(Commands, DeleteTakesOnlySelectedRowsAndKeepsSharedFiles) {
  std::string dir = testenv::MakeTempDir("faxes");
  std::string shared = testenv::WriteFile(dir + "/shared.fax", "x");
  std::string own = testenv::WriteFile(dir + "/own.fax", "y");
  int32_t a = AddRecord("InBox", [&](LOGRECORDFRAME& r) { r.SetFaxFile(shared.c_str()), r.SetName("a"); });
  int32_t b = AddRecord("InBox", [&](LOGRECORDFRAME& r) { r.SetFaxFile(own.c_str()), r.SetName("b"); });
  int32_t busy = AddRecord("InBox", [](LOGRECORDFRAME& r) { r.SetFlags(LOGFLAG_INPROGRESS), r.SetName("c"); });
  AddRecord("Sent", [&](LOGRECORDFRAME& r) { r.SetFaxFile(shared.c_str()); });
  CQSETUPPROFILE profile;
  profile.SETPROFILE((ESETUPSHORTSTRITEMS)68, "no");
  ASSERT_TRUE(Start("/fInBox"));
  // Nothing selected: nothing deleted.
  PelquinSetMessageBoxAnswer(IDOK);
  Frame()->SendMessage(WM_COMMAND, ID_LOG_DELETE, 0);
  EXPECT_EQ(LastBox(), "No items selected");
  EXPECT_EQ(logtables::Folder(LogPath(), "InBox").size(), 3u);
  SelectRows(0, 2);
  Frame()->SendMessage(WM_COMMAND, ID_LOG_DELETE, 0);
  std::vector<LOGRECORDFRAME> left = logtables::Folder(LogPath(), "InBox");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].RecordNumber(), busy);
  EXPECT_TRUE(fs::exists(shared)) << "the Sent record still names it";
  EXPECT_FALSE(fs::exists(own));
  EXPECT_EQ(Grid()->GetRowCount(), 1);
  (void)a;
  (void)b;
  PelquinSetMessageBoxAnswer(0);
}

TEST_F(Commands, AFolderThatKeepsItsItemsSaysReadOnly) {
  EnsureDefaultFolders();
  CFolderBase keep;
  keep.SetTitle("Keep");
  ASSERT_EQ(keep.AddChild(FOLDER_ROOTSECTION), FOLDER_OK);
  keep.canDeleteFrom = 0;
  keep.Write();
  AddRecord("Keep");
  ASSERT_TRUE(Start("/fKeep"));
  SelectRows(0, 0);
  PelquinSetMessageBoxAnswer(IDOK);
  Frame()->SendMessage(WM_COMMAND, ID_LOG_DELETE, 0);
  EXPECT_EQ(LastBox(), "Read Only");
  EXPECT_EQ(logtables::Folder(LogPath(), "Keep").size(), 1u);
  PelquinSetMessageBoxAnswer(0);
}

}  // namespace
