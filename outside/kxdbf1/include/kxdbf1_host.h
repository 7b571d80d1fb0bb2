// The host-user table: who may log on to this PC in host mode.  Records are
// exchanged whole as HOSTUSERRECORDFRAME (394 bytes, little-endian fields at
// fixed offsets).  A user's password is never part of the frame: the table
// keeps only a salted slow hash of it (yescrypt), set with SETPASSWORD and
// checked with CHECKPASSWORD; the frame's password field (+28) is always
// handed out empty and is not stored.
#pragma once

#include <cstddef>
#include <cstring>
#include <cstdint>
#include <memory>
#include <string>

#include "windows.h"

struct CODE4;
namespace dbkit {
class Table;
}

#define HOSTUSER_FIELDS(X) \
  X(RecordNumber, 0, 4)    \
  X(Status, 4, 2)          \
  X(Name, 6, 22)           \
  X(Password, 28, 12)      \
  X(LastCall, 40, 4)       \
  X(LastDuration, 44, 4)   \
  X(TimeLimit, 48, 4)      \
  X(Remaining, 52, 4)      \
  X(Directory, 56, 256)    \
  X(Download, 312, 2)      \
  X(Upload, 314, 2)        \
  X(ChangeDir, 316, 2)     \
  X(ChangeDrive, 318, 2)   \
  X(SendFax, 320, 2)       \
  X(Reserved322, 322, 2)   \
  X(Mail, 324, 2)          \
  X(Reserved326, 326, 2)   \
  X(PageOperator, 328, 2)  \
  X(UseCallback, 330, 2)   \
  X(Callback, 332, 42)     \
  X(Protocol, 374, 2)      \
  X(Rows, 376, 2)          \
  X(Ansi, 378, 2)          \
  X(SingleKey, 380, 2)     \
  X(Logons, 382, 2)        \
  X(Faxes, 384, 2)         \
  X(Reserved386, 386, 2)   \
  X(Uploads, 388, 2)       \
  X(Downloads, 390, 2)     \
  X(Reserved392, 392, 2)

namespace hur {
#define HOSTUSER_AT(name, at, size) constexpr size_t name##At = at, name##Size = size;
HOSTUSER_FIELDS(HOSTUSER_AT)
#undef HOSTUSER_AT
constexpr size_t FrameSize = 394;
// The fields in order: each starts where the one before ends.
struct Field {
  const char* name;
  size_t at, size;
};
constexpr Field kFields[] = {
#define HOSTUSER_ENTRY(name, at, size) {#name, at, size},
    HOSTUSER_FIELDS(HOSTUSER_ENTRY)
#undef HOSTUSER_ENTRY
};
constexpr size_t FieldCount = sizeof kFields / sizeof kFields[0];
constexpr bool Contiguous() {
  for (size_t i = 1; i < FieldCount; ++i)
    if (kFields[i].at != kFields[i - 1].at + kFields[i - 1].size) return false;
  return kFields[FieldCount - 1].at + kFields[FieldCount - 1].size == FrameSize;
}
static_assert(Contiguous(), "the host-user fields fill the 394-byte frame in order");
}  // namespace hur

struct HOSTUSERRECORDFRAME {
  uint8_t bytes[hur::FrameSize];
  void Clear() { std::memset(bytes, 0, sizeof bytes); }
  std::string Text(size_t at, size_t size) const { return le::GetText(bytes, at, size); }
  void SetText(size_t at, size_t size, const char* t) { le::SetText(bytes, at, size, t ? t : ""); }
  uint16_t Get16(size_t at) const { return le::Get16(bytes, at); }
  void Set16(size_t at, uint16_t v) { le::Put16(bytes, at, v); }
  int32_t Get32(size_t at) const { return le::GetI32(bytes, at); }
  void Set32(size_t at, int32_t v) { le::Put32(bytes, at, (uint32_t)v); }
  std::string Name() const { return Text(hur::NameAt, hur::NameSize); }
  void SetName(const char* n) { SetText(hur::NameAt, hur::NameSize, n); }
  int32_t RecordNumber() const { return Get32(hur::RecordNumberAt); }
};
static_assert(sizeof(HOSTUSERRECORDFRAME) == hur::FrameSize);

enum HOSTUSERINDEX : int { HOSTUSERINDEX_NAME = 0 };

class HOSTUSERDBF {
 public:
  HOSTUSERDBF(const char* path, int mode);
  ~HOSTUSERDBF();
  HOSTUSERDBF(const HOSTUSERDBF&) = delete;
  HOSTUSERDBF& operator=(const HOSTUSERDBF&) = delete;

  int OPEN();
  int CLOSE();
  long GETCOUNT();
  // The record at offset n (from 0) of the order; 1 = read.
  int GETRECORDFROMOFFSET(HOSTUSERRECORDFRAME* record, long n, int direction, HOSTUSERINDEX index);
  // The record of the name at +6 (exact); 1 = found and filled.
  int GETMATCHEDRECORD(HOSTUSERRECORDFRAME* record, HOSTUSERINDEX index);
  // A new user; its number goes to +0.  A name that is empty or already
  // held answers 0.  No password is copied: the new user has none.
  int CREATERECORD(HOSTUSERRECORDFRAME* record);
  // The record of the number at +0; its password stays.  A rename onto
  // another user's name answers 0.
  int UPDATERECORD(HOSTUSERRECORDFRAME* record);
  int DELETERECORD(HOSTUSERRECORDFRAME* record);
  // Removes the deleted records for good; the count removed, or -1.
  long PACKRECORDS();
  // The user's password: stored as a new salted hash; an empty password
  // leaves the user without one (who then cannot log on).  1 = stored.
  int SETPASSWORD(const char* name, const char* password);
  // 1 when the user exists, has a password and `typed` is it.
  int CHECKPASSWORD(const char* name, const char* typed);
  // Whether the user has a password at all.
  int HASPASSWORD(const char* name);

 private:
  int64_t FindName(const std::string& name, std::string* stored);
  int64_t FindNumber(int32_t number, std::string* stored);
  std::string path_;
  int mode_;
  std::unique_ptr<CODE4> code_;
  std::unique_ptr<dbkit::Table> table_;
};


#include "kxdbf1_print.h"

class PRTHOSTUSERDBF : public PRTDBF {
 public:
  PRTHOSTUSERDBF(HWND owner, HINSTANCE instance) : PRTDBF(owner, instance) {}
  // Field f (1-29, the frame's fields after the record number) as a column
  // with that heading; fields without a name are not printed, and the
  // password field never is.
  void SETFIELDNAME(int field, const char* name);
  void SETHOSTUSERDBFIDX(HOSTUSERINDEX index) { index_ = index; }
  void SETHOSTUSERDBF(HOSTUSERDBF* table) { table_ = table; }

 protected:
  bool Line(long row, std::vector<std::string>* cells) override;
  std::vector<std::string> Heads() override;

 private:
  std::string names_[hur::FieldCount];
  HOSTUSERINDEX index_ = HOSTUSERINDEX_NAME;
  HOSTUSERDBF* table_ = nullptr;
};
