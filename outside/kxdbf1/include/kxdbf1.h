// The log, send and their record frames.  Programs exchange whole records
// with the tables as byte frames with little-endian fields at fixed offsets;
// the accessors below read and write those fields and never rely on the
// compiler's layout.  Texts are zero-terminated within their field; a text
// that fills its field without a terminator reads as the whole field.
#pragma once

#include "windows.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

struct CODE4;
namespace dbkit {
class Table;
}

// ---- Field helpers on byte buffers -----------------------------------------
namespace frame {
inline uint16_t GetU16(const uint8_t* b, size_t at) { return le::Get16(b, at); }
inline int16_t GetI16(const uint8_t* b, size_t at) { return le::GetI16(b, at); }
inline uint32_t GetU32(const uint8_t* b, size_t at) { return le::Get32(b, at); }
inline int32_t GetI32(const uint8_t* b, size_t at) { return le::GetI32(b, at); }
inline void SetU16(uint8_t* b, size_t at, uint16_t v) { le::Put16(b, at, v); }
inline void SetU32(uint8_t* b, size_t at, uint32_t v) { le::Put32(b, at, v); }
// The text of a field: up to its terminator or the end of the field.
inline std::string GetText(const uint8_t* b, size_t at, size_t size) { return le::GetText(b, at, size); }
// Stores at most size-1 characters and zero-fills the rest of the field.
inline void SetText(uint8_t* b, size_t at, size_t size, const char* text) { le::SetText(b, at, size, text); }
}  // namespace frame

// Field table of the log record: name, offset, size.
#define LOGRECORD_FIELDS(X)  \
  X(RecordNumber, 0, 4)      \
  X(Folder, 4, 42)           \
  X(Type, 46, 2)             \
  X(Flags, 48, 2)            \
  X(Opened, 50, 2)           \
  X(Schedule, 52, 2)         \
  X(Channel, 54, 2)          \
  X(Date, 56, 7)             \
  X(Time, 63, 7)             \
  X(DialMethod, 70, 1)       \
  X(Location, 71, 41)        \
  X(Attempts, 112, 2)        \
  X(SharedKey, 114, 22)      \
  X(Owner, 136, 42)          \
  X(KeyWords, 178, 102)      \
  X(Amount, 280, 2)          \
  X(ConnectionRate, 282, 4)  \
  X(Remote, 286, 2)          \
  X(Resolution, 288, 1)      \
  X(AmountSent, 290, 2)      \
  X(Name, 292, 81)           \
  X(Company, 373, 41)        \
  X(Number, 414, 128)        \
  X(Subject, 542, 81)        \
  X(Station, 623, 21)        \
  X(SendKey, 644, 11)        \
  X(FaxFile, 655, 256)       \
  X(AttachmentList, 911, 256) \
  X(CoverPage, 1167, 29)     \
  X(Duration, 1196, 4)       \
  X(Result, 1200, 2)

namespace logrec {
#define LOGREC_OFFSET(name, at, size) \
  constexpr size_t name##At = at;     \
  constexpr size_t name##Size = size;
LOGRECORD_FIELDS(LOGREC_OFFSET)
#undef LOGREC_OFFSET
}  // namespace logrec

// Record types (+46).
enum : uint16_t {
  LOGTYPE_OUTGOING = 0, LOGTYPE_INCOMING = 1, LOGTYPE_OUTFAX = 2, LOGTYPE_INFAX = 3, LOGTYPE_FORWARD = 4,
  LOGTYPE_OUTVOICE = 5, LOGTYPE_INVOICE = 6, LOGTYPE_OUTDATA = 7, LOGTYPE_INDATA = 8, LOGTYPE_OUTEMAIL = 9,
  LOGTYPE_INEMAIL = 10, LOGTYPE_OUTVOICE2 = 11, LOGTYPE_INMEMO = 12, LOGTYPE_INSCAN = 13,
};
// Flags (+48).
enum : uint16_t {
  LOGFLAG_INPROGRESS = 0x01, LOGFLAG_FAILED = 0x02, LOGFLAG_SENT = 0x04, LOGFLAG_RECEIVED = 0x08,
  LOGFLAG_READ = 0x10, LOGFLAG_REPLIED = 0x20, LOGFLAG_FORWARDED = 0x40, LOGFLAG_PRINTED = 0x80,
  LOGFLAG_REMOTE = 0x100, LOGFLAG_COMPRESSED = 0x200, LOGFLAG_CONVERTED = 0x400, LOGFLAG_SKIP = 0x1000,
};
// Schedule (+52): other values are queued for the stored date and time.
enum : uint16_t { LOGSCHED_IMMEDIATE = 1, LOGSCHED_HOLD = 3, LOGSCHED_NONE = 4 };

struct LOGRECORDFRAME {
  uint8_t bytes[1204];

  int32_t RecordNumber() const { return frame::GetI32(bytes, logrec::RecordNumberAt); }
  void SetRecordNumber(int32_t v) { frame::SetU32(bytes, logrec::RecordNumberAt, uint32_t(v)); }
#define LOGREC_TEXT(name)                                                                                   \
  std::string name() const { return frame::GetText(bytes, logrec::name##At, logrec::name##Size); }          \
  void Set##name(const char* v) { frame::SetText(bytes, logrec::name##At, logrec::name##Size, v); }
#define LOGREC_WORD(name)                                                                                   \
  uint16_t name() const { return frame::GetU16(bytes, logrec::name##At); }                                  \
  void Set##name(uint16_t v) { frame::SetU16(bytes, logrec::name##At, v); }
#define LOGREC_DWORD(name)                                                                                  \
  int32_t name() const { return frame::GetI32(bytes, logrec::name##At); }                                   \
  void Set##name(int32_t v) { frame::SetU32(bytes, logrec::name##At, uint32_t(v)); }
#define LOGREC_BYTE(name)                                                                                   \
  uint8_t name() const { return bytes[logrec::name##At]; }                                                  \
  void Set##name(uint8_t v) { bytes[logrec::name##At] = v; }
  LOGREC_TEXT(Folder)
  LOGREC_WORD(Type)
  LOGREC_WORD(Flags)
  LOGREC_WORD(Opened)
  LOGREC_WORD(Schedule)
  LOGREC_WORD(Channel)
  LOGREC_BYTE(DialMethod)
  LOGREC_TEXT(Location)
  LOGREC_WORD(Attempts)
  LOGREC_TEXT(SharedKey)
  LOGREC_TEXT(Owner)
  LOGREC_TEXT(KeyWords)
  LOGREC_WORD(Amount)
  LOGREC_DWORD(ConnectionRate)
  LOGREC_WORD(Remote)
  LOGREC_BYTE(Resolution)
  LOGREC_WORD(AmountSent)
  LOGREC_TEXT(Name)
  LOGREC_TEXT(Company)
  LOGREC_TEXT(Number)
  LOGREC_TEXT(Subject)
  LOGREC_TEXT(Station)
  LOGREC_TEXT(SendKey)
  LOGREC_TEXT(FaxFile)
  LOGREC_TEXT(AttachmentList)
  LOGREC_TEXT(CoverPage)
  LOGREC_DWORD(Duration)
  int16_t Result() const { return frame::GetI16(bytes, logrec::ResultAt); }
  void SetResult(int16_t v) { frame::SetU16(bytes, logrec::ResultAt, uint16_t(v)); }
#undef LOGREC_TEXT
#undef LOGREC_WORD
#undef LOGREC_DWORD
#undef LOGREC_BYTE

  void Clear() { std::memset(bytes, 0, sizeof bytes); }
};
static_assert(sizeof(LOGRECORDFRAME) == 1204, "log record frame is 1204 bytes");
static_assert(logrec::ResultAt + logrec::ResultSize <= 1204, "log record fields fit the frame");

namespace sendrec {
constexpr size_t NameAt = 32, NameSize = 81;
constexpr size_t NumberAt = 277, NumberSize = 128;
constexpr size_t KeyAt = 1171, KeySize = 11;
}  // namespace sendrec

// The send record: the transfer library reads the whole frame; the suite's
// programs touch the name, the number and the key by which the table finds it.
struct SENDRECORDFRAME {
  uint8_t bytes[1190];

  std::string Name() const { return frame::GetText(bytes, sendrec::NameAt, sendrec::NameSize); }
  void SetName(const char* v) { frame::SetText(bytes, sendrec::NameAt, sendrec::NameSize, v); }
  std::string Number() const { return frame::GetText(bytes, sendrec::NumberAt, sendrec::NumberSize); }
  void SetNumber(const char* v) { frame::SetText(bytes, sendrec::NumberAt, sendrec::NumberSize, v); }
  std::string Key() const { return frame::GetText(bytes, sendrec::KeyAt, sendrec::KeySize); }
  void SetKey(const char* v) { frame::SetText(bytes, sendrec::KeyAt, sendrec::KeySize, v); }
  void Clear() { std::memset(bytes, 0, sizeof bytes); }
};
static_assert(sizeof(SENDRECORDFRAME) == 1190, "send record frame is 1190 bytes");
static_assert(sendrec::KeyAt + sendrec::KeySize <= 1190, "send record fields fit the frame");

// ---- Orders of the log table -------------------------------------------------
// Every order runs within the folder named at +4 of the frame it is given
// (GETCOUNT: the folder argument); ties go by record number.
enum LOGINDEX : int {
  LOGINDEX_RECORDNUMBER = 0,
  LOGINDEX_AMOUNT = 2,
  LOGINDEX_STATION = 3,
  LOGINDEX_SUBJECT = 4,
  LOGINDEX_DURATION = 5,
  LOGINDEX_TYPE = 6,
  LOGINDEX_COMPANY = 7,
  // By shared key; a frame that holds a shared key (+114) reads only the
  // records holding that key, an empty one the whole folder.
  LOGINDEX_SHAREDKEY = 8,
  LOGINDEX_KEYWORDS = 9,
  LOGINDEX_NAME = 11,
  LOGINDEX_NUMBER = 12,
  LOGINDEX_DATETIME = 13,         // date and time, oldest first
  LOGINDEX_DATETIMENEWEST = 14,   // date and time, newest first
  // The OutBox's due order: immediate records first, then by stored date
  // and time, so the first record is the one most due; records that are
  // held, finished or skipped (0x1000) come after all of those.
  LOGINDEX_DUE = 16,
  LOGINDEX_CHANNEL = 18,
  LOGINDEX_ATTEMPTS = 19,
  LOGINDEX_CONNECTIONRATE = 20,
  LOGINDEX_SCHEDULE = 22,         // by schedule, then flags (the OutBox's status)
  LOGINDEX_STATUS = 23,           // by flags, then schedule
};

// Record kinds for counting: 0 every kind, else the record type + 0.
enum DATATYPES : int { DATATYPES_ALL = 0, DATATYPES_INFAX = 3 };
// Count flag: only records not yet read (flag 0x10 clear).
constexpr int LOGCOUNT_UNREAD = 0x8000;

// wParam of the refresh notice after a change.
enum : int { LOGCHANGE_CREATED = 3, LOGCHANGE_UPDATED = 4, LOGCHANGE_DELETED = 5 };
#define WM_PQ_REFRESHFOLDER 16034

// ---- Tables -------------------------------------------------------------------
// A table object is made with the table's path and an open mode: 1 reads
// only (writes answer 0), 2 writes, 3 both.  Every use is OPEN, the
// operations, CLOSE; a table is not held open between uses.
class LOGDBF {
 public:
  LOGDBF(const char* path, int mode);
  ~LOGDBF();
  LOGDBF(const LOGDBF&) = delete;
  LOGDBF& operator=(const LOGDBF&) = delete;

  int OPEN();   // 1 when open
  int CLOSE();  // 1 when it was open

  // By the record number at +0; 1 = done.
  int GETRECORD(LOGRECORDFRAME* record);
  int UPDATERECORD(LOGRECORDFRAME* record);
  int DELETERECORD(LOGRECORDFRAME* record);
  // Stores a new record and writes its number into +0; 1 = done.
  int CREATERECORD(LOGRECORDFRAME* record);
  // The n-th record (from 0) of an order within the folder at +4; 1 = read,
  // 0 = no more.  The direction argument is 1 at every caller.
  int GETRECORDFROMOFFSET(LOGRECORDFRAME* record, long n, int direction, LOGINDEX order);
  // Records of a folder (the order does not change the count); flags
  // LOGCOUNT_UNREAD counts unread ones only; a type counts that kind only.
  long GETCOUNT(const char* folder, LOGINDEX order, int flags, DATATYPES type);
  // Records of every folder holding this shared key.
  long GETCOUNT(const char* sharedKey);
  // The window told of every change (16034), or null for none.
  void SETPOSTBACK(HWND window);
  HWND GETPOSTBACK() const { return postBack_; }

  CODE4* Code() { return code_.get(); }
  const std::string& Path() const { return path_; }
  bool IsOpen() const { return table_ != nullptr; }

 private:
  void Changed(int what);
  std::string path_;
  int mode_;
  std::unique_ptr<CODE4> code_;
  std::unique_ptr<dbkit::Table> table_;
  std::unique_ptr<dbkit::Table> idle_;  // closed, kept for the next OPEN
  HWND postBack_ = nullptr;
};

class SENDDBF {
 public:
  SENDDBF(const char* path, int mode);
  ~SENDDBF();
  SENDDBF(const SENDDBF&) = delete;
  SENDDBF& operator=(const SENDDBF&) = delete;

  int OPEN();
  int CLOSE();
  // By the key at +1171; 1 = read.  A key the table does not hold answers 0
  // and leaves the frame as it was.
  int GETRECORD(SENDRECORDFRAME* record);
  // The n-th (from 0) record holding the key at +1171.
  int GETRECORDFROMOFFSET(SENDRECORDFRAME* record, long n);
  // Writes the record holding the key back; 1 = done.
  int UPDATERECORD(SENDRECORDFRAME* record);
  // Stores a new record under its key; a key that is empty or already held
  // answers 0.
  int CREATERECORD(SENDRECORDFRAME* record);
  // Deletes the record holding the key; 1 = done.
  int DELETERECORD(SENDRECORDFRAME* record);

 private:
  int64_t Find(const std::string& key, long n, SENDRECORDFRAME* out);
  std::string path_;
  int mode_;
  std::unique_ptr<CODE4> code_;
  std::unique_ptr<dbkit::Table> table_;
  std::unique_ptr<dbkit::Table> idle_;
};

// ---- Date and time of a log record ------------------------------------------
// Stored in the frame's date (+56) and time (+63) fields; a field whose
// values are out of range reads as none.
// From a C-library time (local time); answers 1.
int FORMATDATEFORLOGRECORD(LOGRECORDFRAME* record, long time);
// Month 0-11, day 1-31, year since 1900; (0, 0, 0) clears the date.  Values
// out of range clear it too and answer 0.
int FORMATDATEFORLOGRECORD(LOGRECORDFRAME* record, int month, int day, int year);
int FORMATTIMEFORLOGRECORD(LOGRECORDFRAME* record, long time);
// Hour 0-23, minute and second 0-59; (0, 0, 0) clears the time.
int FORMATTIMEFORLOGRECORD(LOGRECORDFRAME* record, int hour, int minute, int second);
// 1 with month 0-11, day and year since 1900; 0 (all zero) for none.
int GETDATEFROMLOGRECORD(const LOGRECORDFRAME* record, int* month, int* day, int* year);
// 1 with hour, minute and second; 0 (all zero) for none.
int GETTIMEFROMLOGRECORD(const LOGRECORDFRAME* record, int* hour, int* minute, int* second);
// The stamp as a C-library time (local date at the stored time, midnight
// without one); 0 for a record without a date.
long GETDATETIMEFROMLOGRECORD(const LOGRECORDFRAME* record);
// "MM/DD/YYYY" (at most 11 bytes with the terminator), "" for none.
void FORMATDATEFOROUTPUT(const LOGRECORDFRAME* record, char* out);
// "HH:MM:SS" (at most 9 bytes), "" for none.  The form is 0 at every caller.
void FORMATTIMEFOROUTPUT(const LOGRECORDFRAME* record, char* out, int form);

// New received faxes and the like: records of a folder of the log table at
// path; flags and type as for LOGDBF::GETCOUNT.  0 when the table does not
// open.
long GETLOGRECORDCOUNT(const char* path, const char* folder, int flags, DATATYPES type);
// Passed on from the main program's notice 1001/1002; the tables are shared
// and re-read on every use, so there is nothing to adjust: answers 1.
int ADJUSTLOGRECORDS(int kind, long value, void* reserved);
