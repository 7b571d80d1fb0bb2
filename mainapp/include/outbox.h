// The OutBox scheduler: the main program's one way into the log and send
// tables.  The frame asks it on every timer tick whether an OutBox fax is
// due; every record the main program writes to the log goes through its
// writers, which also tell a running log manager to refresh.
#pragma once

#include "kxdbf1.h"

#include <memory>
#include <set>
#include <string>

class COutBoxScheduler {
 public:
  COutBoxScheduler();
  ~COutBoxScheduler();
  COutBoxScheduler(const COutBoxScheduler&) = delete;
  COutBoxScheduler& operator=(const COutBoxScheduler&) = delete;

  // 2 when a due fax was found and copied into the due records, 0 when none
  // is due, 99 when a table object is missing or the log table does not open.
  int16_t CheckOutBox();
  void CopyDueRecord(LOGRECORDFRAME* out) const;
  void CopyDueSendRecord(SENDRECORDFRAME* out) const;

  // Write a record back by its number / store it as new (its number lands at
  // +0).  TRUE when the table opened and the write was done; on FALSE the
  // caller's record is as it was.
  BOOL UpdateRecord(LOGRECORDFRAME* record);
  BOOL CreateRecord(LOGRECORDFRAME* record);
  // Stamps the record with now plus the retry interval and writes it; a fax
  // that was to go at once is queued for that time from then on, so that it
  // does not stand before the faxes that are due meanwhile.  On failure the
  // record keeps its old stamp and schedule and the answer is FALSE.
  BOOL Reschedule(LOGRECORDFRAME* record);
  // A record whose end could not be written stays as the table holds it
  // (due, in progress); the checks of this program pass it over, so a sent
  // fax is not sent again.
  void Withhold(int32_t recordNumber) { withheld_.insert(recordNumber); }
  // 1 when the OutBox record holding the shared key already set at +114 was
  // read into record, else 0.
  int16_t FindPendingForward(LOGRECORDFRAME* record);
  // The unread received faxes in the InBox of the log table at `path`.
  // The scheduler's log table serves while it is that table and not in use
  // (it stays open between uses, so a count is one statement); otherwise a
  // table of the count's own.  Each count sees what others wrote since.
  long CountNewFaxes(const std::string& path);
  // A shared key that no record of the log holds: the decimal time `from`,
  // or the first later second that is free.
  std::string UnusedSharedKey(long from);
  // The record's stamp as a C-library time.
  long GetRecordTime(const LOGRECORDFRAME* record) const;

  // Results of CheckOutBox.
  enum : int16_t { NONE_DUE = 0, FAX_DUE = 2, NO_TABLE = 99 };

 private:
  BOOL Write(LOGRECORDFRAME* record, bool create);

  LOGDBF* logTable = nullptr;
  SENDDBF* sendTable = nullptr;
  std::unique_ptr<LOGDBF> otherLogTable;  // CountNewFaxes' own, for another path
  LOGRECORDFRAME dueRecord;
  SENDRECORDFRAME dueSendRecord;
  std::set<int32_t> withheld_;
};

// The title of the log manager's relay window, told of every write.
#define LOG_RELAY_TITLE "KXVQ-Pelquin Log"
