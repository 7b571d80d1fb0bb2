#include "outbox.h"

#include "kxcmmn1.h"
#include "kxstp1.h"
#include "windows.h"

#include <new>

namespace {
constexpr int kLogTableItem = 2;
constexpr int kSendTableItem = 3;
constexpr uint16_t kScheduleQueued = 2;  // goes at its stored date and time
}  // namespace

COutBoxScheduler::COutBoxScheduler() {
  dueRecord.Clear();
  dueSendRecord.Clear();
  char path[MAX_PATH];
  if (!MAKEDBFPATH(kLogTableItem, path)) path[0] = 0;
  logTable = new (std::nothrow) LOGDBF(path, 3);
  if (!MAKEDBFPATH(kSendTableItem, path)) path[0] = 0;
  sendTable = new (std::nothrow) SENDDBF(path, 1);
}

COutBoxScheduler::~COutBoxScheduler() {
  delete logTable;
  delete sendTable;
}

int16_t COutBoxScheduler::CheckOutBox() {
  if (!logTable || !sendTable || logTable->OPEN() != 1) return NO_TABLE;

  // The due order puts immediate faxes first and then the most overdue, so
  // the first record that is neither held, finished nor skipped is the one
  // to look at; a later one of the order is never more due.
  LOGRECORDFRAME candidate;
  bool found = false;
  for (long n = 0;; ++n) {
    LOGRECORDFRAME key;
    key.Clear();
    key.SetFolder("OutBox");
    key.SetSchedule(LOGSCHED_IMMEDIATE);
    if (logTable->GETRECORDFROMOFFSET(&key, n, 1, LOGINDEX_DUE) != 1) break;
    const uint16_t schedule = key.Schedule();
    if ((key.Flags() & LOGFLAG_SKIP) || schedule == LOGSCHED_HOLD || schedule == LOGSCHED_NONE) continue;
    if (withheld_.count(key.RecordNumber())) continue;
    candidate = key;
    found = true;
    break;
  }
  logTable->CLOSE();
  if (!found) return NONE_DUE;

  // A stamp equal to now is due.
  if (int64_t(PelquinTime()) < int64_t(GETDATETIMEFROMLOGRECORD(&candidate))) return NONE_DUE;

  SENDRECORDFRAME send;
  send.Clear();
  const std::string sendKey = candidate.SendKey();
  if (!sendKey.empty()) {
    send.SetKey(sendKey.c_str());
    // A send table that will not open now may open on the next tick: the
    // fax waits rather than starting without its send record.
    if (sendTable->OPEN() != 1) return NONE_DUE;
    const int read = sendTable->GETRECORDFROMOFFSET(&send, 0);
    sendTable->CLOSE();
    if (read != 1) {
      // No send record: the job cannot be sent.  Mark it failed and hold it
      // for the user instead of starting it with an empty frame or finding
      // it again on every tick.
      candidate.SetFlags(uint16_t(candidate.Flags() | LOGFLAG_FAILED));
      candidate.SetSchedule(LOGSCHED_HOLD);
      UpdateRecord(&candidate);
      return NONE_DUE;
    }
  }
  dueRecord = candidate;
  dueSendRecord = send;
  return FAX_DUE;
}

void COutBoxScheduler::CopyDueRecord(LOGRECORDFRAME* out) const {
  if (out) *out = dueRecord;
}

void COutBoxScheduler::CopyDueSendRecord(SENDRECORDFRAME* out) const {
  if (out) *out = dueSendRecord;
}

BOOL COutBoxScheduler::Write(LOGRECORDFRAME* record, bool create) {
  if (!logTable || !record) return FALSE;
  // Looked up before every write: a log manager may have started or ended
  // since the last one, and a handle kept from then may now name another
  // window.
  logTable->SETPOSTBACK(FindWindow(nullptr, LOG_RELAY_TITLE));
  if (logTable->OPEN() != 1) return FALSE;
  LOGRECORDFRAME work = *record;
  const int done = create ? logTable->CREATERECORD(&work) : logTable->UPDATERECORD(&work);
  logTable->CLOSE();
  if (done != 1) return FALSE;
  *record = work;
  return TRUE;
}

BOOL COutBoxScheduler::UpdateRecord(LOGRECORDFRAME* record) { return Write(record, false); }

BOOL COutBoxScheduler::CreateRecord(LOGRECORDFRAME* record) { return Write(record, true); }

BOOL COutBoxScheduler::Reschedule(LOGRECORDFRAME* record) {
  if (!record) return FALSE;
  unsigned long interval = 0;
  {
    CQSETUPPROFILE profile;
    interval = profile.GETPROFILE(ENUM_RETRYINTERVAL);
  }
  const long t = long(PelquinTime()) + long(interval);
  LOGRECORDFRAME stamped = *record;
  FORMATTIMEFORLOGRECORD(&stamped, t);
  FORMATDATEFORLOGRECORD(&stamped, t);
  if (stamped.Schedule() == LOGSCHED_IMMEDIATE) stamped.SetSchedule(kScheduleQueued);
  if (!UpdateRecord(&stamped)) return FALSE;
  *record = stamped;
  return TRUE;
}

long COutBoxScheduler::CountNewFaxes(const std::string& path) {
  LOGDBF* table = logTable;
  if (!table || table->Path() != path || table->IsOpen()) {
    if (!otherLogTable || otherLogTable->Path() != path) otherLogTable = std::make_unique<LOGDBF>(path.c_str(), 1);
    table = otherLogTable.get();
  }
  if (table->OPEN() != 1) return 0;
  const long n = table->GETCOUNT("InBox", LOGINDEX_RECORDNUMBER, LOGCOUNT_UNREAD, DATATYPES_INFAX);
  table->CLOSE();
  return n;
}

std::string COutBoxScheduler::UnusedSharedKey(long from) {
  long key = from;
  if (logTable && logTable->OPEN() == 1) {
    while (logTable->GETCOUNT(std::to_string(key).c_str()) > 0) ++key;
    logTable->CLOSE();
  }
  return std::to_string(key);
}

int16_t COutBoxScheduler::FindPendingForward(LOGRECORDFRAME* record) {
  if (!record || !logTable) return 0;
  // Without a key the shared-key order would read the whole OutBox; the
  // forwarding wants only the record that carries its key.
  if (record->SharedKey().empty()) return 0;
  if (logTable->OPEN() != 1) return 0;
  LOGRECORDFRAME work = *record;
  work.SetFolder("OutBox");
  const int read = logTable->GETRECORDFROMOFFSET(&work, 0, 1, LOGINDEX_SHAREDKEY);
  logTable->CLOSE();
  if (read != 1) return 0;
  *record = work;
  return 1;
}

long COutBoxScheduler::GetRecordTime(const LOGRECORDFRAME* record) const {
  return record ? GETDATETIMEFROMLOGRECORD(record) : 0;
}
