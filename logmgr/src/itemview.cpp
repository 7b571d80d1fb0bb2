// The item pane: the open folder's records in the grid, pulled row by row
// in the order of the folder's sort column, edited in their cells.
#include "logmgr.h"

#include "foldertree.h"
#include "infoview.h"
#include "mapibinding.h"
#include "zipbinding.h"

#include "kxmbx1.h"
#include "pqmessages.h"

#include "kxcmmn1.h"
#include "kxloc1.h"
#include "kxstp1.h"
#include "resource.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

#include <unistd.h>

// Shows the records of one log folder in a grid that holds no records of its own: the grid asks
// its buffer for a row, FillRow reads the record at that offset of the sort index, and FormatRow
// packs it into a row image of fixed layout. An edited image comes back through CommitRow, which
// formats the stored record again and applies just the cells that differ. OpenFolder sets the sort
// index and record count that row reads depend on, so it has to run before any row can be filled.
// Commands turn selected rows into record numbers first and then read each record afresh by number
// between OPEN and CLOSE of the shared table. Commands that change the shown records finish by
// opening the folder again, which rebuilds the grid.
IMPLEMENT_DYNCREATE(CItemView, CHGridView)

#define ON_ITEMGRID(code, fn) AFX_ENTRY(WM_COMMAND, code, 101, 101, (void)c; AFX_THIS(t)->fn(); return TRUE)

BEGIN_MESSAGE_MAP(CItemView, CHGridView)
  ON_ITEMGRID(21, SaveLayout)
  ON_ITEMGRID(22, SaveLayout)
  ON_ITEMGRID(23, SaveLayout)
  ON_ITEMGRID(4, OnOpenItem)
  ON_ITEMGRID(3, OnSelChange)
  ON_ITEMGRID(36, OnSortRequest)
  ON_ITEMGRID(37, OnGridPopup)
  ON_WM_KILLFOCUS()
  ON_COMMAND(ID_LOG_PRINT, OnPrintItems)
  ON_COMMAND(ID_LOG_MAIL, OnMail)
  ON_COMMAND(ID_LOG_HOLD, OnHold)
  ON_COMMAND(ID_LOG_MOVE, OnMoveItems)
  ON_COMMAND(ID_LOG_COPY, OnCopyItems)
  ON_COMMAND(ID_LOG_OPEN, OnOpenItem)
  ON_COMMAND(ID_LOG_COMPRESS, OnCompress)
  ON_COMMAND(ID_LOG_UNCOMPRESS, OnUncompress)
  ON_COMMAND(ID_LOG_SENDNOW, OnSendNow)
  ON_COMMAND(ID_LOG_DELETE, OnDeleteItems)
  ON_COMMAND(ID_LOG_PRINTERSETUP, OnPrinterSetup)
  ON_COMMAND(ID_LOG_SYNC, OnRemoteSync)
  ON_COMMAND(ID_LOG_RETRIEVE, OnRemoteRetrieve)
  ON_COMMAND(ID_LOG_HANGUP, OnRemoteHangup)
END_MESSAGE_MAP()

namespace {

// A cell text that FormatRow prepares once. The 40 bytes equal the buffer of ItemIconText, so a
// text that fits there is not cut again here.
struct IconEntry {
  char text[40];
  WORD word;
};

// Indexed by the record's type. FormatRow admits types below 14, so that bound and this table must
// change together.
const char* const kTypeIcons[] = {"IDB_OUTNONE", "IDB_INNONE",   "IDB_OUTFAX",   "IDB_INFAX",    "IDB_FORWARD",
                                  "IDB_OUTVOICE", "IDB_INVOICE", "IDB_OUTDATA",  "IDB_INDATA",   "IDB_OUTEMAIL",
                                  "IDB_INEMAIL",  "IDB_OUTVOICE", "IDB_INMEMO",  "IDB_INSCAN"};
// Indexed by the record's channel; FormatRow shows an empty cell for a channel of 5 or more.
const UINT kViaStrings[] = {IDS_VIA_DIRECT, IDS_VIA_HOST, IDS_VIA_EMAIL, IDS_VIA_BFT, IDS_VIA_ATWORK};

// The sort index of each field; 4, 6 and 7 depend on the folder.
const LOGINDEX kSortIndex[20] = {
    LOGINDEX_RECORDNUMBER, LOGINDEX_NUMBER,   LOGINDEX_AMOUNT,         LOGINDEX_STATION,
    LOGINDEX_STATUS,       LOGINDEX_SUBJECT,  LOGINDEX_DATETIMENEWEST, LOGINDEX_DATETIMENEWEST,
    LOGINDEX_DURATION,     LOGINDEX_TYPE,     LOGINDEX_CHANNEL,        LOGINDEX_ATTEMPTS,
    LOGINDEX_COMPANY,      LOGINDEX_KEYWORDS, LOGINDEX_NAME,           LOGINDEX_CONNECTIONRATE,
    LOGINDEX_RECORDNUMBER, LOGINDEX_RECORDNUMBER, LOGINDEX_RECORDNUMBER, LOGINDEX_RECORDNUMBER};

// The buffer starts zeroed, so an id that loads nothing gives an empty text. Longer resources are
// cut to what 256 bytes hold.
std::string LoadText(UINT id) {
  char text[256] = {};
  ::LoadString(AfxGetResourceHandle(), id, text, sizeof text);
  return text;
}

// The log table is number 2 for MAKEDBFPATH; the send table, opened in WithSendRecord, is number
// 3.
std::string LogTablePath() {
  char path[MAX_PATH] = {};
  MAKEDBFPATH(2, path);
  return path;
}

std::string LongItem(int item) {
  CQSETUPPROFILE profile;
  char text[260] = {};
  profile.GETPROFILE((ESETUPLONGSTRITEMS)item, text, sizeof text);
  return text;
}

// The details pane shows the record (a zeroed one for none).
void ShowInDetails(const LOGRECORDFRAME* record) {
  // With no frame, or a details pane of another class, the call does nothing, so callers need not
  // check for either.
  CMainFrame* f = LogFrame();
  if (auto* details = f ? dynamic_cast<CInfoView*>(f->GetDetailsPane()) : nullptr) details->ShowRecord(record);
}

void ShowStatus(UINT id, int pane) {
  if (CMainFrame* f = LogFrame()) f->ShowStatusText(id, pane);
}

}  // namespace

// Builds the text that stands for a bitmap in a cell: a byte of value 1, a comma, the bitmap name,
// a comma and the module handle as a decimal number. IDB_READ with handle 4096 gives the byte 1
// followed by ,IDB_READ,4096. FormatRow joins several of these in the status cell.
std::string ItemIconText(const char* bitmapName) {
  char text[40];
  std::snprintf(text, sizeof text, "\x01,%s,%u", bitmapName, HandleValue(AfxGetInstanceHandle()));
  return text;
}

namespace itemrow {

// Fills exactly size bytes: "AB" into 4 becomes A, B, 0, 0, while "ABCDEF" becomes ABCD with no
// terminator, so cells must be read back by size. The zero padding matters because ApplyEdits
// compares whole cells byte by byte, and leftovers behind a short text would look like an edit.
void PutText(uint8_t* row, size_t at, size_t size, const std::string& text) {
  size_t n = std::min(text.size(), size);
  std::memcpy(row + at, text.data(), n);
  if (n < size) std::memset(row + at + n, 0, size - n);
}

std::string GetText(const uint8_t* row, size_t at, size_t size) { return le::GetText(row, at, size); }

}  // namespace itemrow

using namespace itemrow;

// ---- Data source ----------------------------------------------------------------------
WORD CItemGridBuffer::GetRow(DWORD row, LPARAM values) {
  // The grid passes its row buffer as an LPARAM. It must have room for LOG_ROWSIZE bytes, since
  // FormatRow clears and fills that many.
  return owner && owner->FillRow(long(row), reinterpret_cast<uint8_t*>(values)) ? 1 : 0;
}

// Touches no record and ignores which row is meant; it just answers whether the grid has rows.
// Records are deleted through OnDeleteItems.
WORD CItemGridBuffer::DeleteRow(DWORD, LPARAM) { return m_pGrid && m_pGrid->GetRowCount() > 0 ? 1 : 0; }

WORD CItemGridBuffer::CommitRow(DWORD row, LPARAM values) {
  return owner && owner->CommitRow(long(row), reinterpret_cast<uint8_t*>(values)) ? 1 : 0;
}

// ---- The pane -------------------------------------------------------------------------
CItemView::CItemView() {
  std::string path = LogTablePath();
  // The table object lives as long as the pane, but it is not kept open: each operation brackets
  // its work with OPEN and CLOSE.
  table = std::make_unique<LOGDBF>(path.c_str(), 3);
  record.Clear();
}

CItemView::~CItemView() {
  // Detached before the members go, so the grid is not left tied to a buffer whose owner is being
  // destroyed.
  buffer.Detach();
  // In the 16-bit LoadLibrary convention values below 32 are error codes, so only a value from 32
  // up is a library to free. The test covers a null handle as well.
  if ((uintptr_t)remoteLib >= 32) FreeLibrary(remoteLib);
}

void CItemView::OnInitialUpdate() {
  CHGridView::OnInitialUpdate();
  // Made here and not in the constructor because it needs the window handle, which exists only
  // once the view has been created.
  printer = std::make_unique<PRTLOGDBF>(m_hWnd, AfxGetInstanceHandle(), dialNames);
  // The remote-host library of short item 34, kept for the pane's life.
  if (KXLOADLIBRARY(&remoteLib, 34, 1) == 0 && remoteLib) {
    // An export the library lacks leaves its pointer null. Each remote command tests its own
    // pointer, so one can work without the others.
    hostRetrieve = (HostRetrieveProc)GetProcAddress(remoteLib, "HostRetrieve");
    hostSyncLog = (HostCallProc)GetProcAddress(remoteLib, "HostSyncLog");
    hostHangup = (HostCallProc)GetProcAddress(remoteLib, "HostHangup");
  }
}

BOOL CItemView::OnCommand(WPARAM wParam, LPARAM lParam) {
  // A command from the pane's own menu during a zip call waits for it.
  if (HeldForZipCall(m_hWnd, wParam, lParam)) return TRUE;
  // The base class goes on to the message map, so a command answered above never reaches its
  // handler.
  return CHGridView::OnCommand(wParam, lParam);
}

void CItemView::OnRemoteSync() {
  if (!hostSyncLog) return;
  CMainFrame* frame = LogFrame();
  // Enabled before the call, so the button is already on while hostSyncLog runs. A result of 0
  // means no connection and switches it off again.
  if (frame) frame->EnableToolButton(ID_LOG_HANGUP, TRUE);
  int connected = hostSyncLog();
  if (!frame) return;
  if (connected == 0) frame->EnableToolButton(ID_LOG_HANGUP, FALSE);
  frame->remoteConnected = connected ? 1 : 0;
}

void CItemView::OnRemoteRetrieve() {
  if (!hostRetrieve || !table) return;
  // Gathered before OPEN: reading rows from the grid can lead to FillRow, which opens and closes
  // this same table object and would end the session the loop works in.
  std::vector<int32_t> numbers = SelectedNumbers(false);
  if (table->OPEN() != 1) return;
  for (int32_t n : numbers) {
    LOGRECORDFRAME r;
    r.Clear();
    r.SetRecordNumber(n);
    if (table->GETRECORD(&r) != 1 || r.Remote() == 0) continue;
    if (!r.AttachmentList().empty()) {
      CQPQA list(r.AttachmentList().c_str());
      ATTACHMENTFRAME entry;
      for (int i = 0; i < 1000 && list.GETATTACHMENT(i, &entry, 0); ++i) {
        // The entry starts with its (terminated) path.
        hostRetrieve(reinterpret_cast<const char*>(entry.bytes));
        // The entry is written back under its own index once its file has been asked for.
        list.ADDATTACHMENT(i, &entry);
      }
    } else if (!r.FaxFile().empty()) {
      // The fax file is fetched only for a record that has no attachment list.
      std::string fax = r.FaxFile();
      hostRetrieve(fax.c_str());
      table->UPDATERECORD(&r);
    }
  }
  table->CLOSE();
}

void CItemView::OnRemoteHangup() {
  if (!hostHangup) return;
  hostHangup();
  if (CMainFrame* frame = LogFrame()) frame->remoteConnected = 0;
}

// Gives an inclusive range in ascending order, whichever way the user dragged: a start of 7 and an
// end of 3 give 3 to 7. When either end lies on no data row the range is the whole grid, and for
// an empty grid that is 0 to -1, which makes the callers' loops run zero times. A command that
// must not act on everything asks SelectedNumbers for an explicit selection instead.
void CItemView::SelectedRows(long* first, long* last) const {
  CHGrid* grid = GetGrid();
  HGSELECTION start{}, end{};
  grid->GetSelStart(&start);
  grid->GetSelEnd(&end);
  if (start.row == HG_NOROW || end.row == HG_NOROW) {
    *first = 0;
    *last = grid->GetRowCount() - 1;
    return;
  }
  *first = std::min(start.row, end.row);
  *last = std::max(start.row, end.row);
}

void CItemView::OnPrintItems() {
  CHGrid* grid = GetGrid();
  if (!openFolder) {
    LogApp()->ShowMessage(IDS_NOOPENFOLDER);
    return;
  }
  if (!printer || !grid || !table) return;
  long first = 0, last = -1;
  SelectedRows(&first, &last);
  if (last < first) return;
  printer->SETFOLDER(openFolder->GetName(), openFolder->GetTitle());
  char name[HG_NAMESIZE];
  // The printer is told about all 20 fields, and a hidden one gets an empty name.
  for (int field = 0; field < 20; ++field) {
    name[0] = 0;
    // Only the columns the folder shows are printed.
    bool shown = false;
    grid->GetColumnName(field, name);
    // Folder column names are fixed-size arrays, so they are read by size and compared without
    // regard to case.
    for (const FolderColumn& c : openFolder->columns)
      if (c.name[0] && lstrcmpi(le::GetText(reinterpret_cast<const uint8_t*>(c.name), 0, sizeof c.name).c_str(), name) == 0)
        shown = true;
    printer->SETFIELDNAME(field, shown ? name : "");
  }
  // The printer has to use the index the grid is sorted by, because it receives a start offset and
  // a count, and an offset names a record only within one index.
  printer->SETLOGDBFIDX(sortIndex);
  printer->SETLOGDBF(table.get());
  CQSETUPPROFILE profile;
  // Both ends of the range are included, hence the added one: rows 3 to 7 are 5 records.
  printer->BEGINPRINT(LoadText(IDS_CAPTION).c_str(), grid->RowOffset(first), last - first + 1,
                      (int)profile.GETPROFILE((ESETUPNUMITEMS)79));
  printer->PRINT();
  printer->ENDPRINT();
  // The printed rows show their new state.
  if (table->OPEN() == 1) {
    // An offset counts within a folder, so the folder name is set in the record before reading by
    // offset.
    record.SetFolder(openFolder->GetName());
    for (long row = first; row <= last; ++row)
      if (table->GETRECORDFROMOFFSET(&record, grid->RowOffset(row), 1, sortIndex) == 1)
        RefreshRow(row, &record, FALSE);
    table->CLOSE();
  }
  // One redraw for the whole range; RefreshRow was told not to redraw for each row.
  grid->Refresh(FALSE);
}

// Mails the current row as the grid shows it: GetCurrentRecord lays cell edits that are not yet
// committed over the stored record.
void CItemView::OnMail() {
  LOGRECORDFRAME r;
  r.Clear();
  if (!GetCurrentRecord(&r)) {
    LogApp()->ShowMessage(IDS_NOITEMS);
    return;
  }
  MailRecord(&r);
}

void CItemView::MailRecord(LOGRECORDFRAME* rec) {
  CQPQA list(rec->AttachmentList().c_str());
  MapiBinding mail;
  std::string password = MailPassword();
  // Binding is tested before the logon. Leaving here needs no Logoff, since no session was opened.
  if (!mail.Bound() || !mail.Logon("Anyone", password.c_str(), m_hWnd)) return;
  // The documents, and the fax file too, each under its bare name.
  std::vector<std::string> paths, names;
  ATTACHMENTFRAME entry;
  if (!rec->AttachmentList().empty())
    for (int i = 0; i < 1000 && list.GETATTACHMENT(i, &entry, 0); ++i) {
      paths.push_back(entry.Name());
      names.push_back(STRIPFILEPATH(entry.Name().c_str()));
    }
  if (!rec->FaxFile().empty()) {
    paths.push_back(rec->FaxFile());
    names.push_back(STRIPFILEPATH(rec->FaxFile().c_str()));
  }
  // The descriptors point into the strings of paths and names, so both vectors must be complete
  // before this loop. A later push_back could move the strings and leave the pointers dangling.
  std::vector<MapiFileDesc> files(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    // The third member is the character position in the message text at which MAPI places the
    // file; it matches the filler characters put at the start of the text below.
    files[i] = MapiFileDesc{0, 0, ULONG(i), paths[i].data(), names[i].data(), nullptr};
  }
  // One filler character for each file, since MAPI puts an attachment in place of the character at
  // its position. Three files give AAA at positions 0, 1 and 2, and the blank line keeps them
  // apart from the readable text.
  std::string text(files.size(), 'A');
  text += "\n\n";
  time_t stamp = (time_t)GETDATETIMEFROMLOGRECORD(rec);
  char when[64] = {};
  // ctime_r ends its text with a newline, which is stripped below so that the date line does not
  // gain an empty line after it.
  ctime_r(&stamp, when);
  std::string date = when;
  while (!date.empty() && date.back() == '\n') date.pop_back();
  text += "Date:    " + date + "\n";
  text += "Name:    " + rec->Name() + "\n";
  text += "Company: " + rec->Company() + "\n";
  text += "Number:  " + rec->Number() + "\n";
  if (!rec->AttachmentList().empty() && list.HASNOTE()) {
    text += "\nCover Page Note:\n";
    char line[256];
    for (int i = 0; i < 1000 && list.GETNOTE(i, line, sizeof line); ++i) text += std::string(line) + "\n";
  }
  std::string subject = rec->Subject();
  BOOL sent = mail.SendMail(subject.c_str(), text.c_str(), files.empty() ? nullptr : files.data(), ULONG(files.size()));
  // Read before Logoff, so that it is the result of the send and not of the call that ends the
  // session.
  ULONG result = mail.LastResult();
  mail.Logoff(m_hWnd);
  // A send that failed is said so; the user's Cancel is not a failure.
  if (!sent && result != MAPI_USER_ABORT) LogApp()->ShowMessage(IDS_MAILFAILED);
}

// Returns record numbers because they still name the same records after the folder is sorted or
// reloaded, which row positions do not. With explicitOnly a missing selection gives an empty list;
// without it, SelectedRows falls back to every row. Rows the grid cannot supply are left out, so
// the list may be shorter than the range.
std::vector<int32_t> CItemView::SelectedNumbers(bool explicitOnly) {
  std::vector<int32_t> numbers;
  CHGrid* grid = GetGrid();
  if (!grid) return numbers;
  HGSELECTION start{}, end{};
  grid->GetSelStart(&start);
  grid->GetSelEnd(&end);
  if (explicitOnly && (start.row == HG_NOROW || end.row == HG_NOROW)) return numbers;
  long first = 0, last = -1;
  SelectedRows(&first, &last);
  uint8_t values[LOG_ROWSIZE];
  for (long row = first; row <= last; ++row)
    if (grid->GetRowData(grid->RowOffset(row), values)) numbers.push_back(le::GetI32(values, RecordNumberAt));
  return numbers;
}

// Hold and Send Now: a new schedule for the selected records that have one.
static void Reschedule(CItemView* view, LOGDBF* table, uint16_t schedule) {
  uint8_t values[LOG_ROWSIZE];
  // Just a test that there is a current row; the records to change come from SelectedNumbers.
  // Without it a pane with no current row would fall through to the whole grid.
  if (!view->GetGrid()->GetCurrentRowData(values)) {
    LogApp()->ShowMessage(IDS_NOITEMS);
    return;
  }
  std::vector<int32_t> numbers = view->SelectedNumbers(false);
  AfxGetApp()->DoWaitCursor(1);
  if (table->OPEN() == 1) {
    for (int32_t n : numbers) {
      LOGRECORDFRAME r;
      r.Clear();
      r.SetRecordNumber(n);
      // Records without a schedule are passed over, so neither Hold nor Send Now gives one to an
      // item that was not waiting to be sent.
      if (table->GETRECORD(&r) != 1 || r.Schedule() == LOGSCHED_NONE) continue;
      r.SetSchedule(schedule);
      if (schedule == LOGSCHED_HOLD) {
        // A held record has its date and time set from zeros; Send Now fills both from the clock
        // instead.
        FORMATDATEFORLOGRECORD(&r, 0, 0, 0);
        FORMATTIMEFORLOGRECORD(&r, 0, 0, 0);
      } else {
        // The clock is read once for both fields. Two readings around midnight could join the time
        // of one day to the date of another.
        long now = (long)PelquinTime();
        FORMATTIMEFORLOGRECORD(&r, now);
        FORMATDATEFORLOGRECORD(&r, now);
      }
      table->UPDATERECORD(&r);
    }
    table->CLOSE();
  }
  AfxGetApp()->DoWaitCursor(-1);
  // Reopened after CLOSE, because OpenFolder opens the table itself. The new schedule changes the
  // status icons and, in the OutBox, can change the sort order.
  if (view->GetOpenFolder()) view->OpenFolder(view->GetOpenFolder());
}

void CItemView::OnHold() { Reschedule(this, table.get(), LOGSCHED_HOLD); }
void CItemView::OnSendNow() { Reschedule(this, table.get(), LOGSCHED_IMMEDIATE); }

// Tells whether a record other than `except` names the file as its fax file or its attachment
// list. The caller must have the table open. It reads every record of each listed folder until a
// match turns up, so it is costly for large logs. Names are compared exactly, case included.
bool CItemView::FileStillNamed(const std::string& file, int32_t except) {
  if (file.empty()) return false;
  CMainFrame* frame = LogFrame();
  auto* pane = frame ? dynamic_cast<CFoldView*>(frame->GetFolderPane()) : nullptr;
  std::vector<std::string> names;
  // Without a folder pane only the open folder can be searched. With one, the tree's entry 0 is
  // left out.
  if (pane)
    for (int i = 1; i < pane->GetTree()->FolderCount(); ++i) names.push_back(pane->GetTree()->FolderAt(i)->GetName());
  else if (openFolder)
    names.push_back(openFolder->GetName());
  for (const std::string& folder : names) {
    LOGRECORDFRAME r;
    for (long i = 0;; ++i) {
      r.Clear();
      r.SetFolder(folder.c_str());
      // Offsets run from 0 until a read fails, which marks the end of the folder.
      if (table->GETRECORDFROMOFFSET(&r, i, 1, LOGINDEX_RECORDNUMBER) != 1) break;
      if (r.RecordNumber() != except && (r.FaxFile() == file || r.AttachmentList() == file)) return true;
    }
  }
  return false;
}

BOOL CItemView::CanDeleteFolder(CFolderBase* folder) {
  if (!folder) {
    LogApp()->ShowMessage(IDS_SELECTFOLDERTODELETE);
    return FALSE;
  }
  // A table that does not open refuses the deletion, because the number of records at stake is not
  // known.
  if (!table || table->OPEN() != 1) return FALSE;
  long count = table->GETCOUNT(folder->GetName(), LOGINDEX_RECORDNUMBER, 0, DATATYPES_ALL);
  table->CLOSE();
  CQSETUPPROFILE profile;
  char ask[20] = {};
  profile.GETPROFILE((ESETUPSHORTSTRITEMS)68, ask, sizeof ask);
  bool confirm = ask[0] == 'y' || ask[0] == 'Y';
  // An empty folder goes unasked unless the user wants every deletion confirmed.
  if (!confirm && count == 0) return TRUE;
  // With confirmation off, a folder of 3 records still asks the not-empty question. With it on, an
  // empty folder asks the plain one.
  return LogApp()->AskQuestion(count ? IDS_FOLDERNOTEMPTYDELETE : IDS_DELETEFOLDER) == IDYES;
}

void CItemView::DeleteFolderRecords(const char* folder) {
  if (!table || table->OPEN() != 1) return;
  // The numbers are collected before anything is deleted. Deleting during the walk would shift the
  // later records down one offset, and the next step would skip one.
  std::vector<int32_t> numbers;
  for (long i = 0;; ++i) {
    LOGRECORDFRAME r;
    r.Clear();
    r.SetFolder(folder);
    if (table->GETRECORDFROMOFFSET(&r, i, 1, LOGINDEX_RECORDNUMBER) != 1) break;
    numbers.push_back(r.RecordNumber());
  }
  for (int32_t n : numbers) {
    LOGRECORDFRAME r;
    r.Clear();
    r.SetRecordNumber(n);
    // A record that cannot be deleted keeps its files, since it still refers to them.
    if (table->GETRECORD(&r) != 1 || table->DELETERECORD(&r) != 1) continue;
    RemoveUnnamedFiles(r);
  }
  table->CLOSE();
  // The pane is emptied only when it was showing this folder. It comes after CLOSE and drops the
  // pointer to the open folder.
  if (openFolder && lstrcmpi(openFolder->GetName(), folder) == 0) ClearFolder();
}

// Removes the attachment list, the zip it names and the fax file, each only when no other record
// found by FileStillNamed uses it. The loose documents named in the list stay on disk. The table
// must be open, as the search reads it.
void CItemView::RemoveUnnamedFiles(const LOGRECORDFRAME& r) {
  std::string list = r.AttachmentList(), fax = r.FaxFile();
  if (!list.empty() && !FileStillNamed(list, r.RecordNumber())) {
    CQPQA pqa(list.c_str());
    // The zip's name is stored in the list, so it has to be read before the list file is removed.
    std::string zip = pqa.GETZIP();
    if (!zip.empty()) std::remove(zip.c_str());
    std::remove(list.c_str());
  }
  if (!fax.empty() && !FileStillNamed(fax, r.RecordNumber())) std::remove(fax.c_str());
}

void CItemView::OnDeleteItems() {
  if (!openFolder) return;
  if (!openFolder->canDeleteFrom) {
    LogApp()->ShowMessage(IDS_READONLY);
    return;
  }
  // Only rows the user selected are deleted.
  std::vector<int32_t> numbers = SelectedNumbers(true);
  if (numbers.empty()) {
    LogApp()->ShowMessage(IDS_NOITEMS);
    return;
  }
  CQSETUPPROFILE profile;
  char ask[20] = {};
  profile.GETPROFILE((ESETUPSHORTSTRITEMS)68, ask, sizeof ask);
  // The question is asked only when the setting starts with y or Y; otherwise the deletion goes
  // ahead at once.
  if ((ask[0] == 'y' || ask[0] == 'Y') && LogApp()->AskQuestion(IDS_DELETEITEMS) != IDYES) return;
  ShowStatus(IDS_DELETING, 0);
  if (table->OPEN() == 1) {
    for (int32_t n : numbers) {
      LOGRECORDFRAME r;
      r.Clear();
      r.SetRecordNumber(n);
      // A record the line is working on stays.
      if (table->GETRECORD(&r) != 1 || (r.Flags() & LOGFLAG_INPROGRESS)) continue;
      if (table->DELETERECORD(&r) != 1) continue;
      RemoveUnnamedFiles(r);
    }
    table->CLOSE();
  }
  // Reopening recounts the folder and fetches the rows again, so records that were skipped or
  // failed to delete remain visible.
  OpenFolder(openFolder);
  ShowStatus(IDS_READY, 0);
}

namespace {

// Handed to the zip binding as its message callback, so its messages appear under the program's
// caption, owned by the main window when there is one.
void ZipMessage(uintptr_t, const char* text) {
  char caption[128] = {};
  ::LoadString(AfxGetResourceHandle(), IDS_CAPTION, caption, sizeof caption);
  CWnd* main = AfxGetMainWnd();
  _KXMESSAGEBOX(main ? main->m_hWnd : nullptr, text, caption, 0x30, 0, 1, 0);
}

// One file in or out, under its progress dialog.
BOOL ZipStep(CWnd* owner, ZipBinding& zip, UINT operation, const std::string& file, bool in, BOOL remove) {
  CZipProgressDlg dlg(owner, zip.archive, operation, file.c_str(), &g_zipCancel);
  // The global names the progress window just for the length of the zip call. It is cleared before
  // the dialog is destroyed, so it does not keep the handle of a window that is gone.
  g_zipProgressWindow = dlg.m_hWnd;
  BOOL ok = in ? zip.ZipFile(file.c_str(), remove) : zip.UnzipFile(file.c_str(), nullptr);
  g_zipProgressWindow = nullptr;
  if (dlg.m_hWnd) dlg.DestroyWindow();
  return ok;
}

}  // namespace

// Puts the record's files that are not yet packed into its zip. It changes rec and the list file
// but does not store the record; the caller must update it, even after FALSE, because some files
// may already be in. TRUE means that every file went in and nothing was cancelled.
BOOL CItemView::CompressRecord(LOGRECORDFRAME* rec, BOOL remove) {
  if (rec->AttachmentList().empty()) {
    // A record with no list gets one here, because the zip's name is kept in the list. So a record
    // with just a fax file can be compressed too.
    char name[256];
    if (!MAKEPQAFILENAME(name, sizeof name)) return FALSE;
    rec->SetAttachmentList(name);
  }
  CQPQA list(rec->AttachmentList().c_str());
  ZipBinding zip;
  zip.Bind();
  zip.message = ZipMessage;
  // An existing zip is used again, so a later run adds to it instead of starting a second archive.
  std::string zipName = list.GETZIP();
  if (zipName.empty()) {
    zipName = list.MAKEZIPFILENAME();
    list.SETZIP(zipName.c_str());
  }
  std::snprintf(zip.archive, sizeof zip.archive, "%s", zipName.c_str());
  ATTACHMENTFRAME entry;
  BOOL all = TRUE;
  for (int i = 0; i < 1000 && list.GETATTACHMENT(i, &entry, 0); ++i) {
    // Entries already packed are skipped, which lets a run that was cancelled or failed be
    // repeated for the rest.
    if (entry.InZip()) continue;
    if (ZipStep(this, zip, IDS_COMPRESSING, entry.Name(), true, remove)) {
      // The mark is written as soon as its file is in. If the user cancels at the next file, the
      // list still agrees with the contents of the zip.
      entry.SetInZip(1);
      list.ADDATTACHMENT(i, &entry);
      rec->SetFlags(uint16_t(rec->Flags() | LOGFLAG_COMPRESSED));
    } else {
      all = FALSE;
    }
    if (g_zipCancel) return FALSE;
  }
  // The fax file has no mark in the list, so its presence on disk decides whether there is
  // something to pack.
  if (!rec->FaxFile().empty() && access(rec->FaxFile().c_str(), F_OK) == 0) {
    if (ZipStep(this, zip, IDS_COMPRESSING, rec->FaxFile(), true, remove))
      rec->SetFlags(uint16_t(rec->Flags() | LOGFLAG_COMPRESSED));
    else
      all = FALSE;
  }
  return all && !g_zipCancel;
}

// The reverse of CompressRecord. A record without a list or without a zip has nothing to unpack
// and counts as done. As there, the caller stores the record.
BOOL CItemView::UncompressRecord(LOGRECORDFRAME* rec) {
  if (rec->AttachmentList().empty()) return TRUE;
  CQPQA list(rec->AttachmentList().c_str());
  std::string zipName = list.GETZIP();
  if (zipName.empty()) return TRUE;
  ZipBinding zip;
  zip.Bind();
  zip.message = ZipMessage;
  std::snprintf(zip.archive, sizeof zip.archive, "%s", zipName.c_str());
  bool failed = false;
  ATTACHMENTFRAME entry;
  for (int i = 0; i < 1000 && list.GETATTACHMENT(i, &entry, 0); ++i) {
    if (!entry.InZip()) continue;
    if (ZipStep(this, zip, IDS_EXTRACTING, entry.Name(), false, FALSE)) {
      // Cleared entry by entry, so that after a failure a second run extracts just what is still
      // marked as packed.
      entry.SetInZip(0);
      list.ADDATTACHMENT(i, &entry);
    } else {
      failed = true;
    }
    if (g_zipCancel) return FALSE;
  }
  // A fax file already on disk counts as extracted and is not overwritten.
  if (!rec->FaxFile().empty() && access(rec->FaxFile().c_str(), F_OK) != 0 &&
      !ZipStep(this, zip, IDS_EXTRACTING, rec->FaxFile(), false, FALSE))
    failed = true;
  // While any file has failed to come out, the flag and the zip both stay, because the zip may
  // hold the only copy. Only after full success are the flag cleared, the zip removed and its name
  // taken out of the list.
  if (failed || g_zipCancel) return FALSE;
  rec->SetFlags(uint16_t(rec->Flags() & ~LOGFLAG_COMPRESSED));
  std::remove(zipName.c_str());
  list.SETZIP("");
  return TRUE;
}

static void ZipCommand(CItemView* view, LOGDBF* table, bool in) {
  std::vector<int32_t> numbers = view->SelectedNumbers(false);
  if (table->OPEN() != 1) return;
  ZipWork work;
  for (int32_t n : numbers) {
    LOGRECORDFRAME r;
    r.Clear();
    r.SetRecordNumber(n);
    if (table->GETRECORD(&r) != 1) continue;
    if (in) view->CompressRecord(&r, TRUE);
    else view->UncompressRecord(&r);
    // Stored whatever the result was, since even a partial run may have given the record a new
    // list name or changed its flags.
    table->UPDATERECORD(&r);
    // Cancel ends the whole command.
    if (g_zipCancel) break;
  }
  table->CLOSE();
  if (view->GetOpenFolder()) view->OpenFolder(view->GetOpenFolder());
}

void CItemView::OnCompress() {
  if (!openFolder || !openFolder->canCompress) return;
  ZipCommand(this, table.get(), true);
}

// Unlike compressing, this does not depend on the folder's canCompress setting.
void CItemView::OnUncompress() { ZipCommand(this, table.get(), false); }

void CItemView::OnPrinterSetup() {
  if (printer) printer->SETUPPRINT();
}

// Turns a field into the index that sorts it. LOGINDEX_RECORDNUMBER doubles as the answer for no
// sorting of its own, which OpenFolder uses to decide whether a column can be sorted.
LOGINDEX CItemView::SortIndexOf(int field) const {
  if (field < 0 || field >= 20) return LOGINDEX_RECORDNUMBER;
  if (field == 4) return statusIndex;
  if (field == 6) return timeIndex;
  if (field == 7) return dateIndex;
  return kSortIndex[field];
}

BOOL CItemView::OpenFolderByName(const char* name) {
  if (!name || !name[0]) return FALSE;
  CFolderBase root;
  root.SetName(FOLDER_ROOTSECTION);
  char child[FOLDER_CHILDNAMESIZE];
  // The search covers the children of the root section and ends at the first index that gives no
  // child.
  for (int i = 0; root.GetChild(i, child) == FOLDER_OK; ++i) {
    if (lstrcmpi(child, name) != 0) continue;
    auto folder = std::make_unique<CFolderBase>();
    folder->SetName(child);
    // openFolder is a plain pointer, so the pane itself must keep alive a folder it opened by
    // name.
    ownFolder = std::move(folder);
    OpenFolder(ownFolder.get());
    if (CDocument* doc = GetDocument()) doc->SetTitle(child);
    return TRUE;
  }
  return FALSE;
}

// Shows a folder from scratch: layout, sort index, record count, then the rows. It is also the way
// to refresh after a change, so it may be called with the folder already open. A null folder or a
// grid without a window leaves everything as it was.
void CItemView::OpenFolder(CFolderBase* folder) {
  CHGrid* grid = GetGrid();
  if (!folder || !grid || !grid->GetSafeHwnd()) return;
  openFolder = folder;
  // Setting up the grid raises the same notifications as the user's own changes. While this is
  // set, SaveLayout and OnSelChange ignore them.
  opening = 1;
  ShowStatus(IDS_READING, 0);
  folder->Read(1);
  // The OutBox sorts its status column by schedule and its date and time by LOGINDEX_DATETIME;
  // other folders use the status and newest-first indexes. This must be settled before SortIndexOf
  // is called.
  bool outbox = lstrcmpi(folder->GetName(), "OutBox") == 0;
  statusIndex = outbox ? LOGINDEX_SCHEDULE : LOGINDEX_STATUS;
  timeIndex = dateIndex = outbox ? LOGINDEX_DATETIME : LOGINDEX_DATETIMENEWEST;

  // Record number order is the fallback when the folder has no sort column or the grid does not
  // know its name.
  sortIndex = LOGINDEX_RECORDNUMBER;
  int sortColumn = -1;
  if (folder->sortOn >= 0 && folder->sortOn < FOLDER_COLUMNS) {
    std::string name = le::GetText(reinterpret_cast<const uint8_t*>(folder->columns[folder->sortOn].name), 0,
                                   sizeof folder->columns[0].name);
    int field = name.empty() ? -1 : grid->FindColumn(name.c_str());
    if (field >= 0) {
      sortColumn = grid->MapColumn(field);
      sortIndex = SortIndexOf(sortColumn);
    }
  }

  std::string map;
  // The map travels as numbers separated by blanks, so 0, 2, 1 becomes "0 2 1 ". SaveLayout parses
  // the same form.
  for (int i = 0; i < FOLDER_FIELDMAP; ++i) map += std::to_string(folder->fieldMap[i]) + " ";
  grid->SetColumnMap(map.c_str());
  grid->SetRowHeight(folder->height, TRUE);
  grid->SetRowButtonWidth(folder->rowButtonWidth, TRUE);
  grid->SetRowButtonHeight(folder->rowButtonHeight, TRUE);
  grid->SendMessage(WM_SETFONT, (WPARAM)::GetStockObject(ANSI_VAR_FONT), TRUE);
  grid->SetGridMode(1, 2);

  // All columns are hidden first and the folder's own are then shown, so none of the previous
  // folder's columns stays visible.
  for (int i = 0; i < 20; ++i) grid->SetColumnHidden(i, 1, 1);
  for (const FolderColumn& c : folder->columns) {
    std::string name = le::GetText(reinterpret_cast<const uint8_t*>(c.name), 0, sizeof c.name);
    if (name.empty()) continue;
    int field = grid->FindColumn(name.c_str());
    if (field < 0) continue;
    int column = grid->MapColumn(field);
    grid->SetColumnHidden(column, 1, 0);
    grid->SetColumnWidth(column, c.width);
    grid->SetColumnSortable(column, SortIndexOf(field) != LOGINDEX_RECORDNUMBER);
    grid->SetColumnSortMark(column, FALSE);
  }
  if (sortColumn >= 0) grid->SetColumnSortMark(sortColumn, TRUE);

  // No owner yet means the first opening. The location and the method list are set up just this
  // once, and later openings use them as they are.
  if (!buffer.owner) {
    // The dialing methods of the current location fill the method column's list.
    locationPath = LongItem(22);
    if (!locationPath.empty())
      if (KXLOCATIONSTRUCT* location = READLOCATIONSTRUCT(locationPath.c_str())) {
        CWnd* editor = grid->GetColumnEditor(16);
        if (editor) {
          CHComb combo;
          // The combo object merely borrows the editor's window. It is detached after filling, so
          // that its destructor does not act on a window it does not own.
          combo.BorrowHwnd(editor->m_hWnd);
          combo.SetDropSize(38);
          combo.ResetContent();
          const char codes[] = "0123456789ABCDE";
          // The position in codes is stored as the item's value: method A is item 10.
          for (int i = 0; i < 15; ++i) {
            char name[128] = {};
            GETDIALMETHODNAME(codes[i], location, name);
            combo.AddItemEx(name, DWORD(i));
          }
          combo.Detach();
        }
      }
  }

  // A table that does not open shows an empty folder.
  recordCount = 0;
  if (table && table->OPEN() == 1) {
    // Counted in the folder and index that FillRow reads by, so the valid row offsets are 0 to
    // recordCount - 1.
    recordCount = table->GETCOUNT(folder->GetName(), sortIndex, 0, DATATYPES_ALL);
    table->CLOSE();
  }
  grid->ResetRows(TRUE);
  char text[64];
  std::snprintf(text, sizeof text, "%s %ld", LoadText(IDS_ITEMS).c_str(), recordCount);
  if (CMainFrame* f = LogFrame()) f->ShowStatusText(text, 2);
  grid->SetRowCount(recordCount);

  if (!buffer.owner) {
    // The owner is set before attaching, because the buffer answers 0 to any row request while it
    // has none.
    buffer.owner = this;
    buffer.Attach(grid);
  }
  grid->Refresh(TRUE);
  ShowStatus(IDS_READY, 0);
  // Cleared before the call below, which would return at once while the flag is set.
  opening = 0;
  OnSelChange();
}

void CItemView::ClearFolder() {
  CHGrid* grid = GetGrid();
  // Cleared first, so that a row request raised by the changes below is refused by FillRow.
  openFolder = nullptr;
  if (!grid || !grid->GetSafeHwnd()) return;
  for (int i = 0; i < 20; ++i) grid->SetColumnHidden(i, 1, 1);
  grid->ResetRows(TRUE);
  ShowStatus(IDS_BLANK, 2);
  record.Clear();
  // The blank record empties the details pane, which would otherwise go on showing an item of the
  // closed folder.
  ShowInDetails(&record);
  Invalidate();
  grid->Refresh(TRUE);
}

// Answers one row request of the grid by reading the record at that offset of the folder and sort
// index. It reads into the pane's shared record, so each request replaces what was there. The
// table is closed again on every way out.
BOOL CItemView::FillRow(long row, uint8_t* values) {
  if (!values || !openFolder || !table) return FALSE;
  if (table->OPEN() != 1) return FALSE;
  record.SetFolder(openFolder->GetName());
  if (row < 0 || row > recordCount - 1) {
    table->CLOSE();
    return FALSE;
  }
  int got = table->GETRECORDFROMOFFSET(&record, row, 1, sortIndex);
  table->CLOSE();
  if (got != 1) return FALSE;
  FormatRow(values, &record);
  return TRUE;
}

// Packs a record into a row image of LOG_ROWSIZE bytes. ApplyEdits calls it as well, to learn what
// the grid was shown, so the same record must give the same bytes each time. A cell that depended
// on anything else would be taken for an edit.
void CItemView::FormatRow(uint8_t* values, LOGRECORDFRAME* rec) {
  static IconEntry typeIcons[15], statusIcons[16], viaTexts[6];
  static bool built = false;
  if (!built) {
    // Built once: the texts name the program's own bitmaps.
    for (int i = 0; i < 14; ++i) {
      std::snprintf(typeIcons[i].text, sizeof typeIcons[i].text, "%s", ItemIconText(kTypeIcons[i]).c_str());
      typeIcons[i].word = 1;
    }
    for (int i = 0; i < 5; ++i) {
      std::snprintf(viaTexts[i].text, sizeof viaTexts[i].text, "%s", LoadText(kViaStrings[i]).c_str());
      viaTexts[i].word = WORD(kViaStrings[i]);
    }
    built = true;
  }
  (void)statusIcons;
  // Cells without a value stay zero, and no stray bytes remain to upset the comparison in
  // ApplyEdits.
  std::memset(values, 0, LOG_ROWSIZE);
  // The record number is the link back from a row to its record: selection, editing and opening
  // all read it from the image.
  le::Put32(values, RecordNumberAt, uint32_t(rec->RecordNumber()));
  std::string number = rec->Number();
  if (!number.empty()) {
    // The number is shown as it would be dialled from the current location. The stored number is
    // used when the formatting gives nothing.
    const char* shown = FORMATEDDIALSTRING(number.c_str(), locationPath.c_str());
    if (shown && shown[0]) number = shown;
  }
  PutText(values, NumberAt, NumberSize, number);
  PutText(values, StationAt, StationSize, rec->Station());
  PutText(values, SubjectAt, SubjectSize, rec->Subject());
  PutText(values, CompanyAt, CompanySize, rec->Company());
  PutText(values, KeyWordsAt, KeyWordsSize, rec->KeyWords());
  PutText(values, NameAt, NameSize, rec->Name());
  PutText(values, LocationAt, LocationSize, rec->Location());
  values[DialMethodAt] = rec->DialMethod();

  int h = 0, m = 0, s = 0;
  if (GETTIMEFROMLOGRECORD(rec, &h, &m, &s)) {
    values[TimeAt] = uint8_t(h);
    values[TimeAt + 1] = uint8_t(m);
    values[TimeAt + 2] = uint8_t(s);
  }
  int month = 0, day = 0, year = 0;
  // The grid shows months 1-12 and whole years.
  if (GETDATEFROMLOGRECORD(rec, &month, &day, &year)) {
    // The cell holds the day, the month and a 16-bit year. The record counts months from 0 and
    // years from 1900, so day 5, month 2, year 97 is shown as 5, 3, 1997.
    values[DateAt] = uint8_t(day);
    values[DateAt + 1] = uint8_t(month + 1);
    le::Put16(values, DateAt + 2, uint16_t(year + 1900));
  }
  // A negative duration counts as zero, and the hours are capped at 255 to fit their byte. 3725
  // seconds become 1, 2 and 5.
  long seconds = std::max<long>(0, rec->Duration());
  values[DurationAt] = uint8_t(std::min<long>(seconds / 3600, 255));
  values[DurationAt + 1] = uint8_t(seconds / 60 % 60);
  values[DurationAt + 2] = uint8_t(seconds % 60);

  char text[64];
  std::snprintf(text, sizeof text, "%d", rec->Attempts());
  PutText(values, AttemptsAt, AttemptsSize, text);
  std::snprintf(text, sizeof text, "%ld", (long)rec->ConnectionRate());
  PutText(values, RateAt, RateSize, text);
  unsigned channel = rec->Channel();
  PutText(values, ViaAt, ViaSize, channel < 5 ? viaTexts[channel].text : "");
  unsigned type = rec->Type();
  PutText(values, TypeAt, TypeSize, type < 14 ? typeIcons[type].text : "");
  const char* result = GETERRSTRING(rec->Result());
  PutText(values, ResultAt, ResultSize, result ? result : "");

  std::string unit;
  switch (type) {
    case 2: case 3: case 4: unit = LoadText(IDS_UNIT_PAGES); break;
    case 5: case 6: case 11: case 12: unit = LoadText(IDS_UNIT_SECONDS); break;
    case 7: case 8: unit = LoadText(IDS_UNIT_KBYTES); break;
    default: break;
  }
  // Data items without an amount get one from the sizes in their list, in whole kilobytes and at
  // most 65535: 300000 bytes give 292. This changes the record passed in, not the stored one.
  if ((type == 7 || type == 8) && rec->Amount() == 0 && !rec->AttachmentList().empty()) {
    CQPQA list(rec->AttachmentList().c_str());
    ATTACHMENTFRAME entry;
    unsigned long total = 0;
    for (int i = 0; i < 10000 && list.GETATTACHMENT(i, &entry, 0); ++i) total += le::Get32(entry.bytes, pqa::SizeAt);
    rec->SetAmount(uint16_t(std::min<unsigned long>(total / 1024, 0xFFFF)));
  }
  std::snprintf(text, sizeof text, "%d %s", rec->Amount(), unit.c_str());
  PutText(values, SizeAt, SizeSize, text);
  std::snprintf(text, sizeof text, "%d %s", rec->AmountSent(), unit.c_str());
  PutText(values, AmountSentAt, AmountSentSize, text);

  uint16_t flags = rec->Flags(), schedule = rec->Schedule();
  std::vector<const char*> parts;
  if (flags & 0x01) parts.push_back("IDB_SENDING");
  if (flags & 0x02) parts.push_back("IDB_FAILED");
  if (flags & 0x08) parts.push_back("IDB_RECEIVED");
  if (flags & 0x04) parts.push_back("IDB_SENT");
  // Exactly one of these two is added for every record, so the list of icons is never empty.
  parts.push_back(flags & 0x10 ? "IDB_READ" : "IDB_UNREAD");
  // Schedule 4 shows no icon, 1 is immediate and 3 is hold; any other value shows as queued.
  if (schedule != 4) parts.push_back(schedule == 1 ? "IDB_IMMEDIATE" : schedule == 3 ? "IDB_HOLD" : "IDB_QUEUED");
  if (flags & 0x20) parts.push_back("IDB_REPLY");
  if (flags & 0x40) parts.push_back("IDB_FORWARD");
  if (flags & 0x80) parts.push_back("IDB_PRINTED");
  if (flags & 0x100) parts.push_back("IDB_REMOTE");
  if (flags & 0x200) parts.push_back("IDB_COMPRESS");
  if (flags & 0x1000) parts.push_back("IDB_CONSTRUCT");
  // Whole icon texts only, while they fit the cell.
  std::string status;
  for (const char* p : parts) {
    std::string part = ItemIconText(p);
    // Stops at the first icon that does not fit, even if a shorter one follows. A text cut in the
    // middle would not name a bitmap.
    if (status.size() + part.size() > StatusSize) break;
    status += part;
  }
  PutText(values, StatusAt, StatusSize, status);
}

// Applies the cells of `values` that differ from what the stored record
// shows; answers FALSE when the record cannot be read.
static bool ApplyEdits(CItemView* view, LOGDBF* table, const uint8_t* values, LOGRECORDFRAME* rec) {
  rec->Clear();
  rec->SetRecordNumber(le::GetI32(values, RecordNumberAt));
  if (!table || table->OPEN() != 1) return false;
  int got = table->GETRECORD(rec);
  table->CLOSE();
  if (got != 1) return false;
  // FormatRow may fill in an amount, so it works on a copy and rec keeps what was stored.
  LOGRECORDFRAME copy = *rec;
  uint8_t shown[LOG_ROWSIZE];
  view->FormatRow(shown, &copy);
  auto changed = [&](size_t at, size_t size) { return std::memcmp(values + at, shown + at, size) != 0; };
  auto text = [&](size_t at, size_t size) { return GetText(values, at, size); };
  // Only changed cells are taken over. An untouched number therefore keeps its stored form and is
  // not replaced by the dialling form on show, and a text cut to its cell keeps its full length.
  if (changed(NumberAt, NumberSize)) rec->SetNumber(text(NumberAt, NumberSize).c_str());
  if (changed(SubjectAt, SubjectSize)) rec->SetSubject(text(SubjectAt, SubjectSize).c_str());
  if (changed(CompanyAt, CompanySize)) rec->SetCompany(text(CompanyAt, CompanySize).c_str());
  if (changed(KeyWordsAt, KeyWordsSize)) rec->SetKeyWords(text(KeyWordsAt, KeyWordsSize).c_str());
  if (changed(NameAt, NameSize)) rec->SetName(text(NameAt, NameSize).c_str());
  if (changed(TimeAt, 3)) FORMATTIMEFORLOGRECORD(rec, values[TimeAt], values[TimeAt + 1], values[TimeAt + 2]);
  if (changed(DateAt, 4)) {
    int year = le::Get16(values, DateAt + 2);
    // Both ways of writing a year are accepted: 1997 becomes 97, and 97 stays as it is. The month
    // goes back to counting from 0.
    if (year > 1899) year -= 1900;
    FORMATDATEFORLOGRECORD(rec, values[DateAt + 1] - 1, values[DateAt], year);
  }
  if (changed(DialMethodAt, 1)) rec->SetDialMethod(values[DialMethodAt]);
  return true;
}

// Gives no sign of failure. When the table does not open, rec comes back cleared except for its
// record number.
void CItemView::ReadRowEdits(const uint8_t* values, LOGRECORDFRAME* rec) {
  ApplyEdits(this, table.get(), values, rec);
}

BOOL CItemView::CommitRow(long row, uint8_t* values) {
  if (!values) return FALSE;
  // A record that cannot be read stores nothing, its send record included.
  if (!ApplyEdits(this, table.get(), values, &record)) return FALSE;
  // Done while the log table is closed; the send record lives in a table of its own, which
  // WithSendRecord opens and closes.
  UpdateSendRecord(&record);
  if (table->OPEN() == 1) {
    table->UPDATERECORD(&record);
    table->CLOSE();
  }
  RefreshRow(row, &record, TRUE);
  return TRUE;
}

namespace {

// The send table's record under the key, read with the table open; act
// gets whether it was there.  Nothing when the key is empty or the table
// does not open.
template <class F>
void WithSendRecord(const std::string& key, F act) {
  if (key.empty()) return;
  char path[MAX_PATH] = {};
  MAKEDBFPATH(3, path);
  SENDDBF send(path, 3);
  if (send.OPEN() != 1) return;
  SENDRECORDFRAME s;
  s.Clear();
  s.SetKey(key.c_str());
  const bool found = send.GETRECORD(&s) == 1;
  // act runs whether or not the record was found, so each caller must look at found. It must not
  // close the table, which is closed here.
  act(send, s, found);
  send.CLOSE();
}

}  // namespace

// Carries an edited name and number over to the queued send record, so that both tables agree. A
// log record without a send key is left alone.
void CItemView::UpdateSendRecord(const LOGRECORDFRAME* rec) {
  WithSendRecord(rec->SendKey(), [&](SENDDBF& send, SENDRECORDFRAME& s, bool found) {
    if (!found) return;
    s.SetName(rec->Name().c_str());
    s.SetNumber(rec->Number().c_str());
    send.UPDATERECORD(&s);
  });
}

void CItemView::RefreshRow(long row, LOGRECORDFRAME* rec, BOOL redraw) {
  uint8_t values[LOG_ROWSIZE];
  FormatRow(values, rec);
  CHGrid* grid = GetGrid();
  if (!grid || !grid->GetSafeHwnd()) return;
  grid->SetRowData(row, values);
  if (redraw) grid->Refresh(FALSE);
  // Shows the pane's own record, which is also the one the callers here pass as rec.
  ShowInDetails(&record);
}

BOOL CItemView::GetCurrentRecord(LOGRECORDFRAME* rec) {
  CHGrid* grid = GetGrid();
  if (!rec || !grid || !grid->GetCurrentRowData(rowValues)) return FALSE;
  return ApplyEdits(this, table.get(), rowValues, rec) ? TRUE : FALSE;
}

// Answers with the result of CLOSE when the table opened, else with a failure one below what OPEN
// gave: 0 becomes -1, and so does a pane without a table.
int CItemView::StoreRecord(LOGRECORDFRAME* rec) {
  int opened = table ? table->OPEN() : 0;
  if (opened != 1) return opened - 1;
  table->UPDATERECORD(rec);
  return table->CLOSE();
}

int CItemView::OnRefreshFolder(int code) {
  // Other codes, or no open folder, change nothing; the answer is 1 either way.
  if ((code == LOGCHANGE_CREATED || code == LOGCHANGE_UPDATED || code == LOGCHANGE_DELETED) && openFolder)
    OpenFolder(openFolder);
  return 1;
}

void CItemView::SaveLayout() {
  CHGrid* grid = GetGrid();
  // Opening sets the columns itself: that is no change of the user's.
  if (!openFolder || !grid || opening) return;
  char map[HG_COLUMNMAPSIZE] = {};
  grid->GetColumnMap(map);
  bool changed = false;
  auto put = [&changed](int16_t& field, int value) {
    // Compared after narrowing to 16 bits, as the field stores it. Otherwise a value that does not
    // fit would count as changed each time.
    if (field != int16_t(value)) field = int16_t(value), changed = true;
  };
  std::istringstream in(map);
  // Ends at the last field or at the end of the text, whichever comes first, so a short map leaves
  // the remaining fields as they were.
  for (int i = 0, n; i < FOLDER_FIELDMAP && in >> n; ++i) put(openFolder->fieldMap[i], n);
  for (FolderColumn& c : openFolder->columns) {
    std::string name = le::GetText(reinterpret_cast<const uint8_t*>(c.name), 0, sizeof c.name);
    if (name.empty()) continue;
    int field = grid->FindColumn(name.c_str());
    if (field < 0) continue;
    put(c.width, grid->GetColumnWidth(grid->MapColumn(field)));
  }
  put(openFolder->height, grid->GetRowHeight());
  put(openFolder->rowButtonWidth, grid->GetRowButtonWidth());
  put(openFolder->rowButtonHeight, grid->GetRowButtonHeight());
  // Each write rewrites the whole folder file: only a real change is stored.
  if (changed) openFolder->Write();
}

void CItemView::OnSortRequest() {
  CHGrid* grid = GetGrid();
  if (!openFolder || !grid) return;
  // With Ctrl or Shift held the click extends a selection, so it does not sort.
  if ((::GetKeyState(VK_CONTROL) & 0x8000) || (::GetKeyState(VK_SHIFT) & 0x8000)) return;
  DWORD start = grid->GetSelStart();
  if (HIWORD(start) != HG_NOROW16) return;
  HGSELECTION exact{};
  // The packed value carries just 16 bits of the row, and a high row number could match the header
  // value by chance. The full row number settles it.
  grid->GetSelStart(&exact);
  if (exact.row != HG_NOROW) return;
  OnSortRequestFor(LOWORD(start));
}

void CItemView::OnSortRequestFor(int column) {
  CHGrid* grid = GetGrid();
  if (!openFolder || !grid) return;
  columnName[0] = 0;
  grid->GetColumnName(grid->MapColumn(column), columnName);
  for (int i = 0; i < FOLDER_COLUMNS; ++i) {
    std::string name = le::GetText(reinterpret_cast<const uint8_t*>(openFolder->columns[i].name), 0,
                                   sizeof openFolder->columns[i].name);
    if (name.empty() || lstrcmpi(name.c_str(), columnName) != 0) continue;
    // sortOn is the position in the folder's own column list, not a grid column. It is written
    // before reopening because OpenFolder reads the folder again.
    openFolder->sortOn = int16_t(i);
    openFolder->Write();
    OpenFolder(openFolder);
    return;
  }
}

void CItemView::OnSelChange() {
  CHGrid* grid = GetGrid();
  if (opening || !grid) return;
  if (grid->GetCurrentRowData(rowValues)) {
    // Read into a local first, so that a failed read leaves the shared record and the details pane
    // alone.
    LOGRECORDFRAME r;
    r.Clear();
    r.SetRecordNumber(le::GetI32(rowValues, RecordNumberAt));
    // A table that does not open leaves the details as they are.
    if (table && table->OPEN() == 1) {
      if (table->GETRECORD(&r) == 1) {
        record = r;
        ShowInDetails(&record);
      }
      table->CLOSE();
    }
  } else {
    record.Clear();
    ShowInDetails(&record);
  }
}

void CItemView::OnGridPopup() {
  if (!openFolder) return;
  POINT screen{};
  ::GetCursorPos(&screen);
  POINT pt = screen;
  ScreenToClient(&pt);
  if (pt.y <= openFolder->rowButtonHeight) {
    // On the header row: the fields of the folder.
    if (CMainFrame* f = LogFrame()) f->PostMessage(WM_COMMAND, ID_LOG_FIELDS, 0);
    return;
  }
  UINT menuId = 0;
  // Only the low byte of the type selects the menu; a type not listed has none.
  switch (openFolder->GetType() & 0xFF) {
    case 1: menuId = IDM_POPUP_INBOX; break;
    case 2: menuId = IDM_POPUP_OUTBOX; break;
    case 3: menuId = IDM_POPUP_ARCHIVE; break;
    case 4: menuId = IDM_POPUP_SENT; break;
    case 5: menuId = IDM_POPUP_HOST; break;
    case 6: menuId = IDM_POPUP_DATA; break;
    default: return;
  }
  CMenu menu;
  if (!menu.LoadMenu(menuId)) return;
  if (CMenu* sub = menu.GetSubMenu(0))
    sub->TrackPopupMenu(TPM_RIGHTBUTTON | TPM_CENTERALIGN, screen.x, screen.y, this);
}

void CItemView::OnOpenItem() {
  CHGrid* grid = GetGrid();
  if (!grid || !openFolder) return;
  HGSELECTION start{};
  grid->GetSelStart(&start);
  bool modifiers = (::GetKeyState(VK_CONTROL) & 0x8000) || (::GetKeyState(VK_SHIFT) & 0x8000);
  if (!modifiers && start.row == HG_NOROW) {
    // On the header row: sort by that column.
    grid->SetSelStart(0, 0);
    // The column was saved in start before the selection was moved off the header row.
    OnSortRequestFor(start.column);
    return;
  }
  if (grid->GetRowCount() <= 0 || start.row == HG_NOROW) return;
  uint8_t values[LOG_ROWSIZE];
  if (!grid->GetRowData(grid->RowOffset(start.row), values)) return;
  if (table->OPEN() != 1) return;
  record.Clear();
  record.SetRecordNumber(le::GetI32(values, RecordNumberAt));
  // Only an item that was unread is written back; opening it again changes nothing in the table.
  if (table->GETRECORD(&record) == 1 && !(record.Flags() & LOGFLAG_READ)) {
    record.SetOpened(1);
    record.SetFlags(uint16_t(record.Flags() | LOGFLAG_READ));
    table->UPDATERECORD(&record);
  }
  // Closed before the dialog below, so the table is not held open while the user chooses a
  // document.
  table->CLOSE();
  // The main program recounts its new faxes.
  if (HWND main = ::FindWindow(nullptr, PQ_MAIN_RELAY_TITLE)) ::PostMessage(main, WM_PQ_MAINNOTIFY, 37, 0);
  RefreshRow(start.row, &record, TRUE);
  // The item's documents, to open.
  if (!record.AttachmentList().empty() || !record.FaxFile().empty()) {
    CSelectDocDlg dlg(this, record);
    dlg.DoModal();
  }
}

namespace {

bool Confirm(int item, UINT question) {
  CQSETUPPROFILE profile;
  char ask[20] = {};
  profile.GETPROFILE((ESETUPSHORTSTRITEMS)item, ask, sizeof ask);
  // A setting that does not start with y or Y counts as consent, and the question is then not
  // shown at all.
  return !(ask[0] == 'y' || ask[0] == 'Y') || LogApp()->AskQuestion(question) == IDYES;
}

// A target folder that takes items, else the message and none.
std::unique_ptr<CFolderBase> Target(const char* name) {
  auto folder = std::make_unique<CFolderBase>();
  folder->SetName(name);
  // canCopyTo and compressed are settings of the folder, so it must be read before either is used.
  folder->Read(1);
  if (!folder->canCopyTo) {
    LogApp()->ShowMessage(IDS_CANNOTCOPY);
    return nullptr;
  }
  return folder;
}

// The copy's own files: a new list (with a new zip when the list has one).
void OwnFiles(LOGRECORDFRAME* r) {
  std::string old = r->AttachmentList();
  if (old.empty()) return;
  char name[256];
  // If no name can be made or the copy fails, the record goes on sharing the old list.
  // FileStillNamed then keeps that file on disk for as long as another listed record names it.
  if (!MAKEPQAFILENAME(name, sizeof name) || !_KXCOPYFILE(old.c_str(), name, nullptr, 0, 0, 1)) return;
  r->SetAttachmentList(name);
  CQPQA copy(name);
  std::string zip = copy.GETZIP();
  if (zip.empty()) return;
  std::string newZip = copy.MAKEZIPFILENAME();
  if (_KXCOPYFILE(zip.c_str(), newZip.c_str(), nullptr, 0, 0, 1)) copy.SETZIP(newZip.c_str());
}

// The copy's own send record, under a key of its own.
void OwnSendRecord(LOGRECORDFRAME* r) {
  WithSendRecord(r->SendKey(), [&](SENDDBF& send, SENDRECORDFRAME& s, bool found) {
    bool made = false;
    for (int i = 0; found && i < 100 && !made; ++i) {
      char fresh[12];
      // Eight hex digits of the time and two of the attempt make 10 characters: time 3F2A1B4C at
      // attempt 1 gives 3F2A1B4C01. When a key is refused, the next attempt tries another ending.
      std::snprintf(fresh, sizeof fresh, "%08lX%02X", (unsigned long)PelquinTime() & 0xFFFFFFFFul, i);
      s.SetKey(fresh);
      if (send.CREATERECORD(&s) == 1) {
        r->SetSendKey(fresh);
        made = true;
      }
    }
    // Without a send record of its own the copy gets an empty key. Keeping the old key would let
    // an edit of the copy change the original's send record.
    if (!made) r->SetSendKey("");
  });
}

}  // namespace

void CItemView::MoveItemsTo(const char* targetName) {
  auto target = Target(targetName);
  if (!target || !Confirm(70, IDS_MOVEITEMS)) return;
  EachSelectedRecordOutside(target->GetName(), [&](LOGRECORDFRAME& r) {
    // Items still scheduled, in progress or marked to be skipped stay where they are.
    if (r.Schedule() != LOGSCHED_NONE || (r.Flags() & (LOGFLAG_INPROGRESS | LOGFLAG_SKIP))) return;
    r.SetFolder(target->GetName());
    // Packed before the update, because it may change the list name and flags, and the single
    // UPDATERECORD then stores everything.
    if (target->compressed) CompressRecord(&r, TRUE);
    table->UPDATERECORD(&r);
  });
  OpenFolder(openFolder);
}

void CItemView::CopyItemsTo(const char* targetName) {
  auto target = Target(targetName);
  if (!target || !Confirm(69, IDS_COPYITEMS)) return;
  EachSelectedRecordOutside(target->GetName(), [&](LOGRECORDFRAME& r) {
    r.SetFolder(target->GetName());
    r.SetFlags(uint16_t(r.Flags() & ~(LOGFLAG_INPROGRESS | LOGFLAG_READ | LOGFLAG_SKIP)));
    r.SetSchedule(LOGSCHED_NONE);
    r.SetOpened(0);
    r.SetSharedKey(std::to_string((long)PelquinTime()).c_str());
    // The copy gets its own files before the record is created, so that compressing it does not
    // write into the original's list.
    OwnFiles(&r);
    OwnSendRecord(&r);
    // Leaves just this record; the loop goes on with the next one.
    if (table->CREATERECORD(&r) != 1) return;
    // The originals are not removed, since the source record still refers to the same documents.
    // The update that follows stores the new flags.
    if (target->compressed) CompressRecord(&r, FALSE);
    table->UPDATERECORD(&r);
  });
}

// Each selected record not already in the folder, read afresh with the
// table open, under the wait cursor.
void CItemView::EachSelectedRecordOutside(const std::string& folder, const std::function<void(LOGRECORDFRAME&)>& step) {
  std::vector<int32_t> numbers = SelectedNumbers(false);
  AfxGetApp()->DoWaitCursor(1);
  if (table->OPEN() == 1) {
    for (int32_t n : numbers) {
      LOGRECORDFRAME r;
      r.Clear();
      r.SetRecordNumber(n);
      // A record already in the target folder is passed over, so moving there does nothing and
      // copying makes no duplicate.
      if (table->GETRECORD(&r) != 1 || r.Folder() == folder) continue;
      // Runs with the table open, so the step may read and write records but must not open or
      // close the table.
      step(r);
    }
    table->CLOSE();
  }
  AfxGetApp()->DoWaitCursor(-1);
}

void CItemView::OnArchiveTo(const char* target) {
  uint8_t values[LOG_ROWSIZE];
  // Needs a current row: without one SelectedNumbers would fall back to every row and the whole
  // folder would be moved.
  if (!GetGrid()->GetCurrentRowData(values)) {
    LogApp()->ShowMessage(IDS_NOITEMS);
    return;
  }
  ShowStatus(IDS_MOVING, 0);
  MoveItemsTo(target);
  ShowStatus(IDS_READY, 0);
}

// Move and Copy: the items go to the folder the user chooses.
void CItemView::ToChosenFolder(UINT statusId, void (CItemView::*action)(const char*)) {
  uint8_t values[LOG_ROWSIZE];
  if (!GetGrid()->GetCurrentRowData(values)) {
    LogApp()->ShowMessage(IDS_NOITEMS);
    return;
  }
  char name[FOLDER_SECTIONSIZE] = {}, title[FOLDER_TITLESIZE] = {};
  CSelectFolderDlg dlg(this, name, title);
  ShowStatus(statusId, 0);
  // The action runs only when the dialog is confirmed; after Cancel just the status text is
  // restored.
  if (dlg.DoModal() == IDOK) (this->*action)(name);
  ShowStatus(IDS_READY, 0);
}

void CItemView::OnMoveItems() { ToChosenFolder(IDS_MOVING, &CItemView::MoveItemsTo); }

void CItemView::OnCopyItems() { ToChosenFolder(IDS_COPYING, &CItemView::CopyItemsTo); }

void CItemView::OnKillFocus(CWnd* pNewWnd) {
  CHGridView::OnKillFocus(pNewWnd);
  // The open folder's entry keeps a mark while the items have no focus.
  CMainFrame* frame = LogFrame();
  if (auto* pane = frame ? dynamic_cast<CFoldView*>(frame->GetFolderPane()) : nullptr) {
    int sel = pane->GetTree()->GetCurSel();
    // A negative selection means that no folder entry is selected, so there is nothing to mark.
    if (sel >= 0) {
      folderEntry = WORD(sel);
      pane->GetTree()->DrawMark(sel, FALSE);
    }
  }
}
