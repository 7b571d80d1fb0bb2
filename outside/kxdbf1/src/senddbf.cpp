#include "kxdbf1.h"

#include "dbkit.h"
#include "internal.h"

using dbkit::ColumnType;
using dbkit::Value;

namespace {

enum SendColumn { C_KEY };
constexpr int kByKey = 1;

const dbkit::TableLayout& SendLayout() {
  static const dbkit::TableLayout layout = {
      "send",
      sizeof(SENDRECORDFRAME),
      {{"sendkey", ColumnType::Text}},
      {{kByKey, {C_KEY}, {}}},
      1,
  };
  return layout;
}

}  // namespace

SENDDBF::SENDDBF(const char* path, int mode)
    : path_(path ? path : ""), mode_(mode), code_(kxdbf1::NewControlRecord()) {}

SENDDBF::~SENDDBF() = default;

int SENDDBF::OPEN() {
  if (table_) return 1;
  if (mode_ < 1 || mode_ > 3 || path_.empty()) return 0;
  // The connection of the last use is taken again while it is still on the
  // same file; it holds no lock between uses, so this is no different for
  // other programs from opening anew.
  if (idle_ && idle_->StillAtPath()) {
    table_ = std::move(idle_);
    return 1;
  }
  idle_.reset();
  table_ = dbkit::Table::Open(code_.get(), path_, SendLayout(), dbkit::OpenMode(mode_));
  return table_ ? 1 : 0;
}

int SENDDBF::CLOSE() {
  if (!table_) return 0;
  // The use's reads end with it: the next use sees what others wrote.
  table_->EndScan();
  idle_ = std::move(table_);
  return 1;
}

// Answers the number of the n-th record with this key, counted from 0. Callers take zero or less
// as not found, so the -1 for a closed table or an empty key needs no check of its own.
int64_t SENDDBF::Find(const std::string& key, long n, SENDRECORDFRAME* out) {
  if (!table_ || key.empty() || n < 0) return -1;
  return table_->ReadNth(kByKey, {Value::Text(key)}, n, out->bytes);
}

int SENDDBF::GETRECORD(SENDRECORDFRAME* record) { return GETRECORDFROMOFFSET(record, 0); }

int SENDDBF::GETRECORDFROMOFFSET(SENDRECORDFRAME* record, long n) {
  if (!record) return 0;
  // Read into a local first, so the caller's record keeps its contents when nothing is found.
  SENDRECORDFRAME got;
  if (Find(record->Key(), n, &got) <= 0) return 0;
  *record = got;
  return 1;
}

// The record's own key picks the first match to overwrite, so a changed key cannot rename a
// record: it finds another one or none.
int SENDDBF::UPDATERECORD(SENDRECORDFRAME* record) {
  if (!record) return 0;
  SENDRECORDFRAME old;
  const int64_t number = Find(record->Key(), 0, &old);
  if (number <= 0) return 0;
  return table_->Write(number, {Value::Text(record->Key())}, record->bytes) ? 1 : 0;
}

int SENDDBF::CREATERECORD(SENDRECORDFRAME* record) {
  if (!table_ || !record) return 0;
  const std::string key = record->Key();
  SENDRECORDFRAME old;
  // Find answers -1 for an empty key just as for an absent one, so without the separate test an
  // empty key would be appended.
  if (key.empty() || Find(key, 0, &old) > 0) return 0;
  return table_->Append({Value::Text(key)}, record->bytes) > 0 ? 1 : 0;
}

int SENDDBF::DELETERECORD(SENDRECORDFRAME* record) {
  if (!record) return 0;
  SENDRECORDFRAME old;
  const int64_t number = Find(record->Key(), 0, &old);
  if (number <= 0) return 0;
  return table_->MarkDeleted(number) ? 1 : 0;
}
