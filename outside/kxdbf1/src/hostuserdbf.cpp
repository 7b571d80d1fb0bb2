// The host-user table.
#include <crypt.h>

#include <cstring>

#include "dbkit.h"
#include "internal.h"
#include "kxdbf1_host.h"

using dbkit::ColumnType;
using dbkit::Value;

namespace {

enum HostColumn { C_NAME };
constexpr int kByName = 1;
// The stored record: the frame, then the hash of the password.
constexpr size_t kHashAt = hur::FrameSize, kHashSize = CRYPT_OUTPUT_SIZE;
constexpr size_t kStoredSize = kHashAt + kHashSize;

const dbkit::TableLayout& HostLayout() {
  static const dbkit::TableLayout layout = {
      "hostuser",
      kStoredSize,
      {{"name", ColumnType::Text}},
      {{kByName, {}, {C_NAME}}},
      1,
  };
  return layout;
}

std::string Hash(const std::string& stored) { return le::GetText(stored.data(), kHashAt, kHashSize); }

void SetHash(std::string* stored, const char* hash) {
  le::SetText(stored->data(), kHashAt, kHashSize, hash ? hash : "");
}

// A frame as the callers get it: the password field empty.
void Out(const std::string& stored, HOSTUSERRECORDFRAME* record) {
  std::memcpy(record->bytes, stored.data(), hur::FrameSize);
  std::memset(record->bytes + hur::PasswordAt, 0, hur::PasswordSize);
}

bool SameText(const std::string& a, const std::string& b) {
  // Every byte compared, whatever matches first.
  if (a.size() != b.size()) return false;
  unsigned char d = 0;
  for (size_t i = 0; i < a.size(); ++i) d |= (unsigned char)(a[i] ^ b[i]);
  return d == 0;
}

}  // namespace

HOSTUSERDBF::HOSTUSERDBF(const char* path, int mode)
    : path_(path ? path : ""), mode_(mode), code_(kxdbf1::NewControlRecord()) {}

HOSTUSERDBF::~HOSTUSERDBF() = default;

int HOSTUSERDBF::OPEN() {
  if (table_) return 1;
  if (mode_ < 1 || mode_ > 3 || path_.empty()) return 0;
  table_ = dbkit::Table::Open(code_.get(), path_, HostLayout(), dbkit::OpenMode(mode_));
  return table_ ? 1 : 0;
}

int HOSTUSERDBF::CLOSE() {
  if (!table_) return 0;
  table_.reset();
  return 1;
}

long HOSTUSERDBF::GETCOUNT() { return table_ ? (long)table_->Count({}) : 0; }

int HOSTUSERDBF::GETRECORDFROMOFFSET(HOSTUSERRECORDFRAME* record, long n, int, HOSTUSERINDEX) {
  if (!table_ || !record || n < 0) return 0;
  std::string stored(kStoredSize, '\0');
  int64_t number = table_->ReadNth(kByName, {}, n, reinterpret_cast<uint8_t*>(stored.data()));
  if (number <= 0) return 0;
  Out(stored, record);
  record->Set32(hur::RecordNumberAt, (int32_t)number);
  return 1;
}

int64_t HOSTUSERDBF::FindName(const std::string& name, std::string* stored) {
  if (!table_ || name.empty()) return -1;
  stored->assign(kStoredSize, '\0');
  for (int64_t n = 0;; ++n) {
    int64_t number = table_->ReadNth(kByName, {}, n, reinterpret_cast<uint8_t*>(stored->data()));
    if (number <= 0) return -1;
    if (le::GetText(stored->data(), hur::NameAt, hur::NameSize) == name) return number;
  }
}

int64_t HOSTUSERDBF::FindNumber(int32_t number, std::string* stored) {
  if (!table_ || number <= 0) return -1;
  stored->assign(kStoredSize, '\0');
  return table_->Read(number, reinterpret_cast<uint8_t*>(stored->data())) ? number : -1;
}

int HOSTUSERDBF::GETMATCHEDRECORD(HOSTUSERRECORDFRAME* record, HOSTUSERINDEX) {
  if (!record) return 0;
  std::string stored;
  int64_t number = FindName(record->Name(), &stored);
  if (number <= 0) return 0;
  Out(stored, record);
  record->Set32(hur::RecordNumberAt, (int32_t)number);
  return 1;
}

int HOSTUSERDBF::CREATERECORD(HOSTUSERRECORDFRAME* record) {
  if (!table_ || !record) return 0;
  const std::string name = record->Name();
  std::string old;
  if (name.empty() || FindName(name, &old) > 0) return 0;
  std::string stored(kStoredSize, '\0');
  std::memcpy(stored.data(), record->bytes, hur::FrameSize);
  std::memset(stored.data() + hur::PasswordAt, 0, hur::PasswordSize);
  int64_t number = table_->Append({Value::Text(name)}, reinterpret_cast<const uint8_t*>(stored.data()));
  if (number <= 0) return 0;
  record->Set32(hur::RecordNumberAt, (int32_t)number);
  le::Put32(stored.data(), hur::RecordNumberAt, (uint32_t)number);
  table_->Write(number, {Value::Text(name)}, reinterpret_cast<const uint8_t*>(stored.data()));
  std::memset(record->bytes + hur::PasswordAt, 0, hur::PasswordSize);
  return 1;
}

int HOSTUSERDBF::UPDATERECORD(HOSTUSERRECORDFRAME* record) {
  if (!table_ || !record) return 0;
  std::string stored, other;
  int64_t number = FindNumber(record->RecordNumber(), &stored);
  if (number <= 0) return 0;
  const std::string name = record->Name();
  int64_t holder = FindName(name, &other);
  if (name.empty() || (holder > 0 && holder != number)) return 0;
  const std::string hash = Hash(stored);
  std::memcpy(stored.data(), record->bytes, hur::FrameSize);
  std::memset(stored.data() + hur::PasswordAt, 0, hur::PasswordSize);
  SetHash(&stored, hash.c_str());
  std::memset(record->bytes + hur::PasswordAt, 0, hur::PasswordSize);
  return table_->Write(number, {Value::Text(name)}, reinterpret_cast<const uint8_t*>(stored.data())) ? 1 : 0;
}

int HOSTUSERDBF::DELETERECORD(HOSTUSERRECORDFRAME* record) {
  if (!table_ || !record) return 0;
  std::string stored;
  int64_t number = FindNumber(record->RecordNumber(), &stored);
  if (number <= 0) return 0;
  return table_->MarkDeleted(number) ? 1 : 0;
}

long HOSTUSERDBF::PACKRECORDS() { return table_ ? (long)table_->Pack() : -1; }

int HOSTUSERDBF::SETPASSWORD(const char* name, const char* password) {
  std::string stored;
  int64_t number = FindName(name ? name : "", &stored);
  if (number <= 0) return 0;
  if (!password || !*password) {
    SetHash(&stored, "");
  } else {
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    struct crypt_data data;
    std::memset(&data, 0, sizeof data);
    if (!crypt_gensalt_rn("$y$", 0, nullptr, 0, salt, sizeof salt)) return 0;
    const char* hash = crypt_rn(password, salt, &data, sizeof data);
    if (!hash || hash[0] == '*') {
      explicit_bzero(&data, sizeof data);
      return 0;
    }
    SetHash(&stored, hash);
    explicit_bzero(&data, sizeof data);
  }
  const std::string key = le::GetText(stored.data(), hur::NameAt, hur::NameSize);
  return table_->Write(number, {Value::Text(key)}, reinterpret_cast<const uint8_t*>(stored.data())) ? 1 : 0;
}

int HOSTUSERDBF::CHECKPASSWORD(const char* name, const char* typed) {
  std::string stored;
  if (!typed || FindName(name ? name : "", &stored) <= 0) return 0;
  const std::string hash = Hash(stored);
  if (hash.empty()) return 0;
  struct crypt_data data;
  std::memset(&data, 0, sizeof data);
  const char* again = crypt_rn(typed, hash.c_str(), &data, sizeof data);
  int ok = again && again[0] != '*' && SameText(again, hash) ? 1 : 0;
  explicit_bzero(&data, sizeof data);
  return ok;
}

int HOSTUSERDBF::HASPASSWORD(const char* name) {
  std::string stored;
  return FindName(name ? name : "", &stored) > 0 && !Hash(stored).empty() ? 1 : 0;
}
