#include "kxdbf1.h"

#include "cbase1.h"
#include "dbkit.h"
#include "internal.h"

#include <cstdio>

using dbkit::ColumnType;
using dbkit::Value;

namespace {

// Key columns of the log table, in this order.
enum LogColumn {
  C_FOLDER, C_TYPE, C_FLAGS, C_SCHEDULE, C_QUEUED, C_STAMP, C_SHAREDKEY, C_NAME, C_COMPANY, C_NUMBER,
  C_SUBJECT, C_STATION, C_KEYWORDS, C_AMOUNT, C_DURATION, C_CHANNEL, C_ATTEMPTS, C_RATE,
};

// Within one folder, by shared key, for a frame that names one.
constexpr int kSharedKeyWithin = -8;
// The whole table by shared key (the count of records sharing files).
constexpr int kSharedKeyAll = -1;

const dbkit::TableLayout& LogLayout() {
  static const dbkit::TableLayout layout = {
      "log",
      sizeof(LOGRECORDFRAME),
      {
          {"folder", ColumnType::Text},   {"type", ColumnType::Integer},     {"flags", ColumnType::Integer},
          {"schedule", ColumnType::Integer}, {"queued", ColumnType::Integer}, {"stamp", ColumnType::Integer},
          {"sharedkey", ColumnType::Text}, {"name", ColumnType::Text},       {"company", ColumnType::Text},
          {"number", ColumnType::Text},   {"subject", ColumnType::Text},     {"station", ColumnType::Text},
          {"keywords", ColumnType::Text}, {"amount", ColumnType::Integer},   {"duration", ColumnType::Integer},
          {"channel", ColumnType::Integer}, {"attempts", ColumnType::Integer}, {"rate", ColumnType::Integer},
      },
      {
          {LOGINDEX_RECORDNUMBER, {C_FOLDER}, {}},
          {LOGINDEX_AMOUNT, {C_FOLDER}, {C_AMOUNT}},
          {LOGINDEX_STATION, {C_FOLDER}, {C_STATION}},
          {LOGINDEX_SUBJECT, {C_FOLDER}, {C_SUBJECT}},
          {LOGINDEX_DURATION, {C_FOLDER}, {C_DURATION}},
          {LOGINDEX_TYPE, {C_FOLDER}, {C_TYPE}},
          {LOGINDEX_COMPANY, {C_FOLDER}, {C_COMPANY}},
          {LOGINDEX_SHAREDKEY, {C_FOLDER}, {C_SHAREDKEY}},
          {kSharedKeyWithin, {C_FOLDER, C_SHAREDKEY}, {}},
          {kSharedKeyAll, {C_SHAREDKEY}, {}},
          {LOGINDEX_KEYWORDS, {C_FOLDER}, {C_KEYWORDS}},
          {LOGINDEX_NAME, {C_FOLDER}, {C_NAME}},
          {LOGINDEX_NUMBER, {C_FOLDER}, {C_NUMBER}},
          {LOGINDEX_DATETIME, {C_FOLDER}, {C_STAMP}},
          {LOGINDEX_DATETIMENEWEST, {C_FOLDER}, {C_STAMP}, true},
          {LOGINDEX_DUE, {C_FOLDER}, {C_QUEUED, C_STAMP}},
          {LOGINDEX_CHANNEL, {C_FOLDER}, {C_CHANNEL}},
          {LOGINDEX_ATTEMPTS, {C_FOLDER}, {C_ATTEMPTS}},
          {LOGINDEX_CONNECTIONRATE, {C_FOLDER}, {C_RATE}},
          {LOGINDEX_SCHEDULE, {C_FOLDER}, {C_SCHEDULE, C_FLAGS}},
          {LOGINDEX_STATUS, {C_FOLDER}, {C_FLAGS, C_SCHEDULE}},
      },
      1,
  };
  return layout;
}

// The due order's first key: immediate, then queued by date and time, and
// last what the OutBox check passes over (held, finished, skipped), so the
// check finds its candidate at once however many of those there are.
int DueRank(const LOGRECORDFRAME& r) {
  const uint16_t schedule = r.Schedule();
  if ((r.Flags() & LOGFLAG_SKIP) || schedule == LOGSCHED_HOLD || schedule == LOGSCHED_NONE) return 2;
  return schedule == LOGSCHED_IMMEDIATE ? 0 : 1;
}

dbkit::Row Keys(const LOGRECORDFRAME& r) {
  return {
      Value::Text(r.Folder()),
      Value::Int(r.Type()),
      Value::Int(r.Flags()),
      Value::Int(r.Schedule()),
      Value::Int(DueRank(r)),
      Value::Int(GETDATETIMEFROMLOGRECORD(&r)),
      Value::Text(r.SharedKey()),
      Value::Text(r.Name()),
      Value::Text(r.Company()),
      Value::Text(r.Number()),
      Value::Text(r.Subject()),
      Value::Text(r.Station()),
      Value::Text(r.KeyWords()),
      Value::Int(r.Amount()),
      Value::Int(r.Duration()),
      Value::Int(r.Channel()),
      Value::Int(r.Attempts()),
      Value::Int(r.ConnectionRate()),
  };
}

// The table library's error callback: the kit shows nothing itself, so the
// reason goes to standard error for whoever looks.
int ReportTableError(int code, const char* text1, const char* text2, const char* text3) {
  std::fprintf(stderr, "table error %d: %s [%s] %s\n", code, text1 ? text1 : "", text2 ? text2 : "",
               text3 ? text3 : "");
  return code;
}

bool ValidMode(int mode) { return mode >= 1 && mode <= 3; }

}  // namespace

namespace kxdbf1 {
// Shared by the table objects: a control record with the library's hooks.
std::unique_ptr<CODE4> NewControlRecord() {
  auto code = std::make_unique<CODE4>();
  DbKitInit(code.get());
  SETERRORHOOK(code.get(), ReportTableError);
  return code;
}
}  // namespace kxdbf1

LOGDBF::LOGDBF(const char* path, int mode)
    : path_(path ? path : ""), mode_(mode), code_(kxdbf1::NewControlRecord()) {}

LOGDBF::~LOGDBF() = default;

int LOGDBF::OPEN() {
  if (table_) return 1;
  if (!ValidMode(mode_) || path_.empty()) return 0;
  // The connection of the last use is taken again while it is still on the
  // same file; it holds no lock between uses, so this is no different for
  // other programs from opening anew.
  if (idle_ && idle_->StillAtPath()) {
    table_ = std::move(idle_);
    return 1;
  }
  idle_.reset();
  table_ = dbkit::Table::Open(code_.get(), path_, LogLayout(), dbkit::OpenMode(mode_));
  return table_ ? 1 : 0;
}

int LOGDBF::CLOSE() {
  if (!table_) return 0;
  // The use's reads end with it: the next use sees what others wrote.
  table_->EndScan();
  idle_ = std::move(table_);
  return 1;
}

void LOGDBF::SETPOSTBACK(HWND window) { postBack_ = window; }

void LOGDBF::Changed(int what) {
  if (postBack_) kxdbf1::NotifyRefresh(postBack_, what);
}

int LOGDBF::GETRECORD(LOGRECORDFRAME* record) {
  if (!table_ || !record) return 0;
  const int32_t number = record->RecordNumber();
  if (number <= 0) return 0;
  LOGRECORDFRAME got;
  if (!table_->Read(number, got.bytes)) return 0;
  got.SetRecordNumber(number);
  *record = got;
  return 1;
}

int LOGDBF::UPDATERECORD(LOGRECORDFRAME* record) {
  if (!table_ || !record) return 0;
  const int32_t number = record->RecordNumber();
  if (number <= 0 || !table_->Write(number, Keys(*record), record->bytes)) return 0;
  Changed(LOGCHANGE_UPDATED);
  return 1;
}

int LOGDBF::DELETERECORD(LOGRECORDFRAME* record) {
  if (!table_ || !record) return 0;
  const int32_t number = record->RecordNumber();
  if (number <= 0 || !table_->MarkDeleted(number)) return 0;
  Changed(LOGCHANGE_DELETED);
  return 1;
}

int LOGDBF::CREATERECORD(LOGRECORDFRAME* record) {
  if (!table_ || !record) return 0;
  // The stored copy carries no number of its own; reads put the real one at +0.
  LOGRECORDFRAME stored = *record;
  stored.SetRecordNumber(-1);
  const int64_t number = table_->Append(Keys(stored), stored.bytes);
  if (number <= 0 || number > INT32_MAX) return 0;
  record->SetRecordNumber(int32_t(number));
  Changed(LOGCHANGE_CREATED);
  return 1;
}

int LOGDBF::GETRECORDFROMOFFSET(LOGRECORDFRAME* record, long n, int /*direction*/, LOGINDEX order) {
  if (!table_ || !record || n < 0) return 0;
  int tableOrder = order;
  dbkit::Row within = {Value::Text(record->Folder())};
  if (order == LOGINDEX_SHAREDKEY) {
    const std::string key = record->SharedKey();
    if (!key.empty()) {
      tableOrder = kSharedKeyWithin;
      within.push_back(Value::Text(key));
    }
  } else if (order < 0) {
    return 0;  // the table's own orders are not for callers
  }
  LOGRECORDFRAME got;
  const int64_t number = table_->ReadNth(tableOrder, within, n, got.bytes);
  if (number <= 0) return 0;
  got.SetRecordNumber(int32_t(number));
  *record = got;
  return 1;
}

long LOGDBF::GETCOUNT(const char* folder, LOGINDEX /*order*/, int flags, DATATYPES type) {
  if (!table_) return 0;
  std::vector<dbkit::Filter> filters = {{dbkit::Filter::Equals, C_FOLDER, Value::Text(folder ? folder : "")}};
  if (flags & LOGCOUNT_UNREAD) filters.push_back({dbkit::Filter::BitsClear, C_FLAGS, Value::Int(LOGFLAG_READ)});
  if (type != DATATYPES_ALL) filters.push_back({dbkit::Filter::Equals, C_TYPE, Value::Int(type)});
  const int64_t n = table_->Count(filters);
  return n < 0 ? 0 : long(n);
}

long LOGDBF::GETCOUNT(const char* sharedKey) {
  if (!table_) return 0;
  const int64_t n = table_->Count({{dbkit::Filter::Equals, C_SHAREDKEY, Value::Text(sharedKey ? sharedKey : "")}});
  return n < 0 ? 0 : long(n);
}

long GETLOGRECORDCOUNT(const char* path, const char* folder, int flags, DATATYPES type) {
  LOGDBF table(path, 1);
  if (table.OPEN() != 1) return 0;
  const long n = table.GETCOUNT(folder, LOGINDEX_RECORDNUMBER, flags, type);
  table.CLOSE();
  return n;
}

int ADJUSTLOGRECORDS(int /*kind*/, long /*value*/, void* /*reserved*/) { return 1; }
