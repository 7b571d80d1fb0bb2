// The item commands on the selected rows: Hold and Send Now reschedule,
// Delete removes only what the user selected, leaves records in progress
// and files other records still name.
#include "logfixture.h"

#include "infoview.h"

#include "kxstp1.h"
#include "logtables.h"
#include "kxcmmn1.h"
#include "resource.h"
#include "testenv.h"
#include "winpump.h"
#include "modalstep.h"
#include "pqmessages.h"

#include <cstring>
#include <filesystem>

using namespace logtest;
namespace fs = std::filesystem;

namespace {

// Sends the log application its menu commands and then checks what they left in the log tables, on
// the disk and in the grid. Folders, records and settings are mostly put in place first, then
// Start opens the folder named after /f, rows are selected and the command goes to the frame.
// SendMessage returns only when the command is done, so an answer for a message box or a ModalStep
// for a dialog has to be ready beforehand. The message box answer is shared state, and tests that
// set it put it back to 0 at their end. Records are read again after a command, because the frames
// held by a test are copies.
class Commands : public LogApp {
 protected:
  // Both bounds are row indexes from 0 and both are included: SelectRows(0, 1) covers two rows,
  // SelectRows(0, 0) just the first.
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
  // The record starts with a date and a time, so the zero expected after Hold can only come from
  // the command clearing them.
  int32_t queued = AddRecord("OutBox", [](LOGRECORDFRAME& r) {
    r.SetSchedule(0);
    FORMATDATEFORLOGRECORD(&r, 1798000000L);
    FORMATTIMEFORLOGRECORD(&r, 1798000000L);
  });
  int32_t done = AddRecord("OutBox", [](LOGRECORDFRAME& r) { r.SetSchedule(LOGSCHED_NONE); });
  ASSERT_TRUE(Start("/fOutBox"));
  // Both records are selected, so the test does not depend on which of them the grid puts first.
  SelectRows(0, 1);
  Frame()->SendMessage(WM_COMMAND, ID_LOG_HOLD, 0);
  LOGRECORDFRAME held = ReadRecord(queued);
  EXPECT_EQ(held.Schedule(), LOGSCHED_HOLD);
  EXPECT_EQ(GETDATETIMEFROMLOGRECORD(&held), 0);
  EXPECT_EQ(ReadRecord(done).Schedule(), LOGSCHED_NONE) << "a finished record has no schedule to change";
  // Selecting again keeps the second command independent of whatever selection the first one left.
  SelectRows(0, 1);
  Frame()->SendMessage(WM_COMMAND, ID_LOG_SENDNOW, 0);
  EXPECT_EQ(ReadRecord(queued).Schedule(), LOGSCHED_IMMEDIATE);
  EXPECT_EQ(ReadRecord(done).Schedule(), LOGSCHED_NONE);
}

TEST_F(Commands, DeleteTakesOnlySelectedRowsAndKeepsSharedFiles) {
  std::string dir = testenv::MakeTempDir("faxes");
  std::string shared = testenv::WriteFile(dir + "/shared.fax", "x");
  std::string own = testenv::WriteFile(dir + "/own.fax", "y");
  // The record a shares its file with a record in Sent, while b is the sole owner of own.fax. That
  // gives Delete one file to keep and one to remove.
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
  // Counted in the tables, not in the grid, so a row that merely stayed on the screen could not
  // hide a deleted record.
  EXPECT_EQ(logtables::Folder(LogPath(), "InBox").size(), 3u);
  SelectRows(0, 2);
  Frame()->SendMessage(WM_COMMAND, ID_LOG_DELETE, 0);
  std::vector<LOGRECORDFRAME> left = logtables::Folder(LogPath(), "InBox");
  // Has to stop the test on failure, since left[0] is read next.
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].RecordNumber(), busy);
  // The other user of the file is in a folder that is not open, so looking through InBox alone
  // would not find it.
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
  // Has to be set before Write, which stores the folder for the application to find at Start.
  keep.canDeleteFrom = 0;
  keep.Write();
  AddRecord("Keep");
  ASSERT_TRUE(Start("/fKeep"));
  SelectRows(0, 0);
  // The box comes up inside the SendMessage below, so its answer must be set before the command is
  // sent.
  PelquinSetMessageBoxAnswer(IDOK);
  Frame()->SendMessage(WM_COMMAND, ID_LOG_DELETE, 0);
  EXPECT_EQ(LastBox(), "Read Only");
  EXPECT_EQ(logtables::Folder(LogPath(), "Keep").size(), 1u);
  PelquinSetMessageBoxAnswer(0);
}

}  // namespace

namespace {

TEST_F(Commands, CompressAndUncompressMoveTheDocumentsThroughTheZip) {
  ASSERT_TRUE(AddZippedFolder());
  std::string dir = testenv::MakeTempDir("zipdocs");
  // Three different sizes go through the archive: 70000 bytes, more than a 16-bit length can hold,
  // one short line, and 9000 bytes of fax data. The full contents are kept here for the comparison
  // after unpacking.
  std::string docA(70000, 'a'), docB = "second document\n", fax(9000, '\x33');
  std::string a = testenv::WriteFile(dir + "/report.txt", docA);
  std::string b = testenv::WriteFile(dir + "/letter.txt", docB);
  std::string f = testenv::WriteFile(dir + "/00000007.fax", fax);
  char list[256];
  ASSERT_NE(nullptr, MAKEPQAFILENAME(list, sizeof list));
  {
    // The inner block ends the life of pqa before the application starts to work on the same list.
    CQPQA pqa(list);
    ASSERT_EQ(1, pqa.ADDATTACHMENT(0, a.c_str(), ATTACH_DOCUMENT, 1));
    ASSERT_EQ(1, pqa.ADDATTACHMENT(0, b.c_str(), ATTACH_DOCUMENT, 1));
  }
  int32_t n = AddRecord("Zipped", [&](LOGRECORDFRAME& r) { r.SetAttachmentList(list), r.SetFaxFile(f.c_str()); });
  ASSERT_TRUE(Start("/fZipped"));
  SelectRows(0, 0);
  Frame()->SendMessage(WM_COMMAND, ID_LOG_COMPRESS, 0);
  LOGRECORDFRAME r = ReadRecord(n);
  EXPECT_TRUE(r.Flags() & LOGFLAG_COMPRESSED);
  // The archive's name is kept in the attachment list, not taken from the record. It is copied
  // into a string because the CQPQA is a temporary, and because the name is needed again after the
  // list has changed.
  std::string zip = CQPQA(list).GETZIP();
  ASSERT_FALSE(zip.empty());
  // With -t, unzip checks the stored data against its checksums and exits with 0 only if no error
  // was found.
  EXPECT_EQ(testenv::Run({"unzip", "-tq", zip}), 0);
  std::string names;
  testenv::Run({"zipinfo", "-1", zip}, &names);
  // The entries are bare file names without the directory: first the attachments in the order they
  // were added, then the fax file.
  EXPECT_EQ(names, "report.txt\nletter.txt\n00000007.fax\n");
  EXPECT_FALSE(fs::exists(a));
  EXPECT_FALSE(fs::exists(b));
  EXPECT_FALSE(fs::exists(f));

  SelectRows(0, 0);
  Frame()->SendMessage(WM_COMMAND, ID_LOG_UNCOMPRESS, 0);
  r = ReadRecord(n);
  EXPECT_FALSE(r.Flags() & LOGFLAG_COMPRESSED);
  // The archive holds only bare names, so finding the files at their old full paths shows that the
  // directory was recovered from elsewhere.
  EXPECT_EQ(testenv::ReadFile(a), docA);
  EXPECT_EQ(testenv::ReadFile(b), docB);
  EXPECT_EQ(testenv::ReadFile(f), fax);
  EXPECT_FALSE(fs::exists(zip));
}

TEST_F(Commands, AMissingZipLibraryIsSaidAndNothingMoves) {
  ASSERT_TRUE(AddZippedFolder());
  std::string doc = testenv::WriteFile(testenv::MakeTempDir("nozip") + "/d.txt", "d");
  char list[256];
  ASSERT_NE(nullptr, MAKEPQAFILENAME(list, sizeof list));
  CQPQA(list).ADDATTACHMENT(0, doc.c_str(), ATTACH_DOCUMENT, 1);
  int32_t n = AddRecord("Zipped", [&](LOGRECORDFRAME& r) { r.SetAttachmentList(list); });
  CQSETUPPROFILE profile;
  // Setting 24 gives the zip library's file name; a name that does not exist makes the load fail
  // when Compress needs it.
  profile.SETPROFILE((ESETUPSHORTSTRITEMS)24, "NOSUCHZIP.DLL");
  ASSERT_TRUE(Start("/fZipped"));
  SelectRows(0, 0);
  PelquinSetMessageBoxAnswer(IDOK);
  Frame()->SendMessage(WM_COMMAND, ID_LOG_COMPRESS, 0);
  EXPECT_EQ(LastBox(), "The zip library could not be loaded.");
  // A failed load must leave both sides as they were: the record without its compressed flag and
  // the document still on the disk.
  EXPECT_FALSE(ReadRecord(n).Flags() & LOGFLAG_COMPRESSED);
  EXPECT_TRUE(fs::exists(doc));
  PelquinSetMessageBoxAnswer(0);
  // Replaces the nonexistent name so that it does not stay in the profile.
  profile.SETPROFILE((ESETUPSHORTSTRITEMS)24, "KXZIP1.DLL");
}

}  // namespace

namespace {

TEST_F(Commands, OpeningAnItemMarksItRead) {
  int32_t n = AddRecord("InBox", [](LOGRECORDFRAME& r) { r.SetType(3), r.SetFlags(LOGFLAG_RECEIVED); });
  ASSERT_TRUE(Start("/fInBox"));
  Grid()->SetSelStart(0, 0);
  // Plays the grid's double click notification to the item pane: the control's id in wParam, the
  // grid's window in the low word of lParam and the code in the high word. MAKELPARAM keeps just
  // 16 bits of each.
  Items()->SendMessage(WM_COMMAND, 101, MAKELPARAM(HandleValue(Grid()->m_hWnd), HGN_DBLCLK));
  LOGRECORDFRAME r = ReadRecord(n);
  EXPECT_TRUE(r.Flags() & LOGFLAG_READ);
  EXPECT_EQ(r.Opened(), 1);
  uint8_t values[LOG_ROWSIZE];
  ASSERT_TRUE(Grid()->GetRowData(0, values));
  // The status text can name several icons, so it is searched for the read icon instead of being
  // compared whole.
  EXPECT_NE(itemrow::GetText(values, itemrow::StatusAt, itemrow::StatusSize).find(ItemIconText("IDB_READ")),
            std::string::npos);
}

}  // namespace

namespace {

// In Select Folder: choose the list's entry `index`, then OK.
void ChooseFolder(int index) {
  // Works only while the dialog is up, so it is called from a ModalStep.
  HWND dlg = FindWindow(nullptr, "Select Folder");
  // LB_SETCURSEL sends no selection notification to the dialog, which therefore has to read the
  // choice from the list when OK arrives.
  SendDlgItemMessage(dlg, 1024, LB_SETCURSEL, (WPARAM)index, 0);
  SendMessage(dlg, WM_COMMAND, IDOK, 0);
}

TEST_F(Commands, CopyGivesTheCopyItsOwnListAndSendRecord) {
  std::string doc = testenv::WriteFile(testenv::MakeTempDir("copydocs") + "/d.txt", "doc");
  char list[256];
  ASSERT_NE(nullptr, MAKEPQAFILENAME(list, sizeof list));
  CQPQA(list).ADDATTACHMENT(0, doc.c_str(), ATTACH_DOCUMENT, 1);
  char sendPath[MAX_PATH];
  MAKEDBFPATH(3, sendPath);
  {
    // The block closes the send table before the application opens it.
    SENDDBF send(sendPath, 3);
    ASSERT_EQ(send.OPEN(), 1);
    SENDRECORDFRAME s;
    s.Clear();
    s.SetKey("K1");
    s.SetName("Ann");
    ASSERT_EQ(send.CREATERECORD(&s), 1);
  }
  int32_t n = AddRecord("Sent", [&](LOGRECORDFRAME& r) {
    r.SetAttachmentList(list), r.SetSendKey("K1"), r.SetName("Ann"), r.SetFlags(LOGFLAG_SENT | LOGFLAG_READ);
  });
  ASSERT_TRUE(Start("/fSent"));
  Grid()->SetSelStart(0, 0);
  // Must exist before the command is sent, because the SendMessage below does not return until the
  // dialog has been closed.
  testenv::ModalStep step([] { ChooseFolder(5); });  // Archive
  Frame()->SendMessage(WM_COMMAND, ID_LOG_COPY, 0);
  ASSERT_TRUE(step.ran());
  std::vector<LOGRECORDFRAME> copies = logtables::Folder(LogPath(), "Archive");
  ASSERT_EQ(copies.size(), 1u);
  const LOGRECORDFRAME& c = copies[0];
  EXPECT_NE(c.RecordNumber(), n);
  EXPECT_NE(c.AttachmentList(), list);
  ATTACHMENTFRAME entry;
  ASSERT_TRUE(CQPQA(c.AttachmentList().c_str()).GETATTACHMENT(0, &entry, 0));
  // Only the list is duplicated. Both lists name the same document on the disk, so compressing the
  // copy must not remove it.
  EXPECT_EQ(entry.Name(), doc);
  // The Archive keeps its items compressed: the copy's zip, the original's none.
  EXPECT_FALSE(std::string(CQPQA(c.AttachmentList().c_str()).GETZIP()).empty());
  EXPECT_TRUE(std::string(CQPQA(list).GETZIP()).empty());
  EXPECT_TRUE(fs::exists(doc)) << "a copy's compression keeps the documents";
  EXPECT_FALSE(c.SendKey().empty());
  EXPECT_NE(c.SendKey(), "K1");
  // The original was marked read, but its copy starts as unread.
  EXPECT_FALSE(c.Flags() & LOGFLAG_READ);
  EXPECT_EQ(c.Schedule(), LOGSCHED_NONE);
  SENDDBF send(sendPath, 1);
  ASSERT_EQ(send.OPEN(), 1);
  SENDRECORDFRAME s;
  s.Clear();
  // GETRECORD looks up the key held in the frame and fills that same frame. As it was cleared
  // first, the name "Ann" can only come from the table.
  s.SetKey(c.SendKey().c_str());
  EXPECT_EQ(send.GETRECORD(&s), 1);
  EXPECT_EQ(s.Name(), "Ann");
  EXPECT_EQ(ReadRecord(n).Folder(), "Sent");
}

TEST_F(Commands, MoveTakesFinishedItemsToAFolderThatTakesThem) {
  int32_t done = AddRecord("InBox", [](LOGRECORDFRAME& r) { r.SetSchedule(LOGSCHED_NONE); });
  int32_t busy = AddRecord("InBox", [](LOGRECORDFRAME& r) { r.SetSchedule(LOGSCHED_NONE), r.SetFlags(LOGFLAG_INPROGRESS); });
  ASSERT_TRUE(Start("/fInBox"));
  SelectRows(0, 1);
  testenv::ModalStep step([] { ChooseFolder(5); });
  Frame()->SendMessage(WM_COMMAND, ID_LOG_MOVE, 0);
  ASSERT_TRUE(step.ran());
  EXPECT_EQ(ReadRecord(done).Folder(), "Archive");
  // This one was selected too; being in progress is what keeps it in place.
  EXPECT_EQ(ReadRecord(busy).Folder(), "InBox");
  EXPECT_EQ(Grid()->GetRowCount(), 1);
  // The OutBox takes no items.
  PelquinSetMessageBoxAnswer(IDOK);
  // Goes past the folder dialog, so the refusal has to come from MoveItemsTo itself.
  Items()->MoveItemsTo("OutBox");
  EXPECT_EQ(LastBox(), "Cannot copy or move items to this folder");
  PelquinSetMessageBoxAnswer(0);
}

}  // namespace

namespace {

TEST_F(Commands, ArchiveMovesTheItemsIntoTheOpenFoldersFirstSubfolder) {
  EnsureDefaultFolders();
  CArchiveFolder old;
  old.SetTitle("Old");
  // The parent InBox must already exist, hence EnsureDefaultFolders first. The target follows from
  // this parent link, so the command asks for no folder and no ModalStep is needed.
  ASSERT_EQ(old.AddChild("InBox"), FOLDER_OK);
  old.Write();
  int32_t n = AddRecord("InBox");
  ASSERT_TRUE(Start("/fInBox"));
  Grid()->SetSelStart(0, 0);
  Frame()->SendMessage(WM_COMMAND, ID_LOG_ARCHIVE, 0);
  EXPECT_EQ(ReadRecord(n).Folder(), "Old");
  EXPECT_EQ(Grid()->GetRowCount(), 0);
}

}  // namespace

namespace {

TEST_F(Commands, OpeningAnItemOffersItsDocuments) {
  std::string dir = testenv::MakeTempDir("opendocs");
  std::string a = testenv::WriteFile(dir + "/a.nosuchkind", "a"), b = testenv::WriteFile(dir + "/b.nosuchkind", "b");
  char list[256];
  ASSERT_NE(nullptr, MAKEPQAFILENAME(list, sizeof list));
  CQPQA(list).ADDATTACHMENT(0, a.c_str(), ATTACH_DOCUMENT, 1);
  CQPQA(list).ADDATTACHMENT(0, b.c_str(), ATTACH_DOCUMENT, 1);
  AddRecord("InBox", [&](LOGRECORDFRAME& r) { r.SetType(3), r.SetAttachmentList(list); });
  ASSERT_TRUE(Start("/fInBox"));
  Grid()->SetSelStart(0, 0);
  // Filled in while the dialog is open, as its list is gone afterwards. The -1 tells a count that
  // was never taken from an empty list.
  int listed = -1;
  testenv::ModalStep step([&] {
    HWND dlg = FindWindow(nullptr, "Select Document");
    listed = (int)SendDlgItemMessage(dlg, IDC_INFO_DOCUMENTS, LB_GETCOUNT, 0, 0);
    SendMessage(dlg, WM_COMMAND, IDCANCEL, 0);
  });
  Frame()->SendMessage(WM_COMMAND, ID_LOG_OPEN, 0);
  ASSERT_TRUE(step.ran());
  EXPECT_EQ(listed, 2);
  // A single document opens at once; one no program opens is said so.
  std::string one;
  ASSERT_NE(nullptr, MAKEPQAFILENAME(list, sizeof list));
  CQPQA(list).ADDATTACHMENT(0, a.c_str(), ATTACH_DOCUMENT, 1);
  // Added while InBox is open, so the Sent folder is opened next to bring the record into the
  // grid.
  AddRecord("Sent", [&](LOGRECORDFRAME& r) { r.SetType(2), r.SetAttachmentList(list); });
  ::SendMessage(Frame()->GetRelay()->m_hWnd, WM_PQ_OPENFOLDER, 1, (LPARAM) "Sent");
  Grid()->SetSelStart(0, 0);
  PelquinSetMessageBoxAnswer(IDOK);
  Frame()->SendMessage(WM_COMMAND, ID_LOG_OPEN, 0);
  EXPECT_EQ(LastBox(), "ShellExecute Failed");
  PelquinSetMessageBoxAnswer(0);
}

}  // namespace

namespace {

// A zipped document opened from the item's documents: taken out of the
// archive, shown by the program registered for its extension, and back in
// the archive (off the disk) once that program has ended.
TEST_F(Commands, AZippedDocumentIsTakenOutShownAndPutBack) {
  ASSERT_TRUE(AddZippedFolder());
  // The directory also receives seen.rec, the viewer's copy, whose appearance shows that the
  // program ran.
  const std::string dir = testenv::MakeTempDir("zipopen");
  const std::string body = "the zipped note\n";
  const std::string doc = testenv::WriteFile(dir + "/note.rec", body);
  char list[256];
  ASSERT_NE(nullptr, MAKEPQAFILENAME(list, sizeof list));
  ASSERT_EQ(1, CQPQA(list).ADDATTACHMENT(0, doc.c_str(), ATTACH_DOCUMENT, 1));
  int32_t n = AddRecord("Zipped", [&](LOGRECORDFRAME& r) { r.SetAttachmentList(list); });
  // The "viewer" copies what it is given, then ends.
  WriteProfileString("extensions", "rec", ("/bin/cp ^.rec " + dir + "/seen.rec").c_str());
  ASSERT_TRUE(Start("/fZipped"));
  SelectRows(0, 0);
  Frame()->SendMessage(WM_COMMAND, ID_LOG_COMPRESS, 0);
  const std::string zip = CQPQA(list).GETZIP();
  ASSERT_FALSE(zip.empty());
  // With the document off the disk, whatever the viewer gets must have come out of the archive.
  ASSERT_FALSE(fs::exists(doc));

  // Read after Compress, so the dialog gets the record in its compressed state.
  LOGRECORDFRAME r = ReadRecord(n);
  {
    CSelectDocDlg dlg(Frame(), r);  // one document: opened at once
    dlg.DoModal();
  }
  ASSERT_TRUE(WaitFor([&] { return fs::exists(dir + "/seen.rec"); }));
  // The viewer is a separate process, and its output file can exist before its content is
  // complete, so the content is waited for on its own.
  EXPECT_TRUE(WaitFor([&] { return testenv::ReadFile(dir + "/seen.rec") == body; }));
  EXPECT_TRUE(WaitFor([&] { return !fs::exists(doc) && !AttachmentProgramRunning(); })) << "back in the archive";
  std::string names;
  testenv::Run({"zipinfo", "-1", zip}, &names);
  // Exactly one entry: putting the document back must not add a second one of the same name.
  EXPECT_EQ(names, "note.rec\n");
  std::string inside;
  testenv::Run({"unzip", "-p", zip, "note.rec"}, &inside);
  EXPECT_EQ(inside, body);

  // A file already on the disk was not taken out by the opening: it stays.
  testenv::WriteFile(doc, "edited by hand\n");
  // Without this the wait below would be satisfied by the copy from the first viewing.
  fs::remove(dir + "/seen.rec");
  {
    CSelectDocDlg dlg(Frame(), r);
    dlg.DoModal();
  }
  ASSERT_TRUE(WaitFor([&] { return fs::exists(dir + "/seen.rec") && !AttachmentProgramRunning(); }));
  // One tick of the watch after the program ended.
  WaitFor([] { return false; }, 2);
  // This text differs from the archived one, so both a removal and an overwrite by the archive's
  // version would be noticed.
  EXPECT_EQ(testenv::ReadFile(doc), "edited by hand\n");
}

}  // namespace
