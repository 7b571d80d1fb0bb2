// Win32-shaped services for the suite's 16-bit code: a directory search that
// fills a Win32 find record, a version record with the suite's Windows
// version code, program start with Win32 error codes, conversions between
// DOS dates, date parts and 64-bit file times, and the 64-bit arithmetic
// they need.
#pragma once

#include "windows.h"

#include <cstring>
#include <string>
#include <vector>

// ---- Little-endian fields in byte records ----------------------------------
// Records handed between programs and kept in files are byte buffers with
// fields at fixed offsets, never compiler struct layout.
namespace compat_le {
inline WORD Get16(const BYTE* p) { return le::Get16(p); }
inline DWORD Get32(const BYTE* p) { return le::Get32(p); }
inline void Put16(BYTE* p, WORD v) { le::Put16(p, v); }
inline void Put32(BYTE* p, DWORD v) { le::Put32(p, v); }
// A text field of `size` bytes: read up to its first zero (or its end),
// written cut to size - 1 characters and zero-filled.
inline std::string GetText(const BYTE* p, size_t size) { return le::GetText(p, 0, size); }
inline void PutText(BYTE* p, size_t size, const char* text) { le::SetText(p, 0, size, text); }
}  // namespace compat_le

// ---- File times and time parts ---------------------------------------------
// 100-nanosecond units since 1 January 1601, as two 32-bit halves.
struct FILETIME16 {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
static_assert(sizeof(FILETIME16) == 8);

// Time parts record: year, month, day of week, day, hour, minute, second,
// milliseconds.
struct SYSTEMTIME16 {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
static_assert(sizeof(SYSTEMTIME16) == 16);

// The file time of 1 January 1980 00:00:00, the first moment a DOS date holds.
constexpr uint64_t kFileTime1980 = 119600064000000000ULL;

// Each answers 1, or 0 (and zeroed outputs) when the date is impossible or
// outside 1980 to 2038.
BOOL DatePartsToFileTime(FILETIME16* out, int year, int month, int day, int hour, int minute, int second);
BOOL FileTimeToDateParts(const FILETIME16* ft, int* year, int* month, int* day, int* hour, int* minute,
                         int* second);
BOOL DosDateTimeToFileTime(WORD dosDate, WORD dosTime, FILETIME16* out);
BOOL SystemTimeToFileTime16(const SYSTEMTIME16* st, FILETIME16* out);   // day of week, ms ignored
BOOL FileTimeToDosDateTime16(const FILETIME16* ft, WORD* dosDate, WORD* dosTime);  // seconds halved
BOOL FileTimeToSystemTime16(const FILETIME16* ft, SYSTEMTIME16* st);   // day of week, ms set to 0

// ---- 64-bit arithmetic on (low, high) pairs --------------------------------
// Signed two's-complement values; sums, differences and products wrap.
double Int64ToDouble(DWORD low, DWORD high);
// Truncates toward zero; 0 (and a zero pair) for NaN or a value out of range.
BOOL Int64FromDouble(double value, DWORD* low, DWORD* high);
void Int64Add(DWORD aLow, DWORD aHigh, DWORD bLow, DWORD bHigh, DWORD* low, DWORD* high);
void Int64Sub(DWORD aLow, DWORD aHigh, DWORD bLow, DWORD bHigh, DWORD* low, DWORD* high);
void Int64Mul(DWORD aLow, DWORD aHigh, DWORD bLow, DWORD bHigh, DWORD* low, DWORD* high);
// Quotient truncated toward zero; 0 (and a zero pair) when dividing by zero.
BOOL Int64Div(DWORD aLow, DWORD aHigh, DWORD bLow, DWORD bHigh, DWORD* low, DWORD* high);

// ---- Find record ------------------------------------------------------------
// 339 bytes: the Win32 find-data layout followed by the DOS search state.
class WIN16_FIND_DATA {
 public:
  static constexpr size_t kSize = 339;
  static constexpr size_t kAttributes = 0;
  static constexpr size_t kCreationTime = 4;
  static constexpr size_t kLastAccessTime = 12;
  static constexpr size_t kLastWriteTime = 20;
  static constexpr size_t kSizeHigh = 28;
  static constexpr size_t kSizeLow = 32;
  static constexpr size_t kReserved = 36;
  static constexpr size_t kFileName = 44;
  static constexpr size_t kFileNameSize = 260;
  static constexpr size_t kShortName = 304;
  static constexpr size_t kShortNameSize = 14;
  static constexpr size_t kDosState = 318;
  static constexpr size_t kDosStateSize = 21;

  BYTE bytes[kSize];

  void Clear() { std::memset(bytes, 0, kSize); }

  DWORD Attributes() const { return compat_le::Get32(bytes + kAttributes); }
  void SetAttributes(DWORD v) { compat_le::Put32(bytes + kAttributes, v); }
  FILETIME16 CreationTime() const { return GetTime(kCreationTime); }
  void SetCreationTime(FILETIME16 t) { PutTime(kCreationTime, t); }
  FILETIME16 LastAccessTime() const { return GetTime(kLastAccessTime); }
  void SetLastAccessTime(FILETIME16 t) { PutTime(kLastAccessTime, t); }
  FILETIME16 LastWriteTime() const { return GetTime(kLastWriteTime); }
  void SetLastWriteTime(FILETIME16 t) { PutTime(kLastWriteTime, t); }
  DWORD SizeHigh() const { return compat_le::Get32(bytes + kSizeHigh); }
  void SetSizeHigh(DWORD v) { compat_le::Put32(bytes + kSizeHigh, v); }
  DWORD SizeLow() const { return compat_le::Get32(bytes + kSizeLow); }
  void SetSizeLow(DWORD v) { compat_le::Put32(bytes + kSizeLow, v); }
  std::string FileName() const { return compat_le::GetText(bytes + kFileName, kFileNameSize); }
  void SetFileName(const char* s) { compat_le::PutText(bytes + kFileName, kFileNameSize, s); }
  std::string ShortName() const { return compat_le::GetText(bytes + kShortName, kShortNameSize); }
  void SetShortName(const char* s) { compat_le::PutText(bytes + kShortName, kShortNameSize, s); }
  const BYTE* DosState() const { return bytes + kDosState; }
  BYTE* DosState() { return bytes + kDosState; }

 private:
  FILETIME16 GetTime(size_t at) const {
    return FILETIME16{compat_le::Get32(bytes + at), compat_le::Get32(bytes + at + 4)};
  }
  void PutTime(size_t at, FILETIME16 t) {
    compat_le::Put32(bytes + at, t.dwLowDateTime);
    compat_le::Put32(bytes + at + 4, t.dwHighDateTime);
  }
};
static_assert(sizeof(WIN16_FIND_DATA) == WIN16_FIND_DATA::kSize);
static_assert(WIN16_FIND_DATA::kDosState + WIN16_FIND_DATA::kDosStateSize == WIN16_FIND_DATA::kSize);
static_assert(WIN16_FIND_DATA::kFileName + WIN16_FIND_DATA::kFileNameSize == WIN16_FIND_DATA::kShortName);
static_assert(WIN16_FIND_DATA::kShortName + WIN16_FIND_DATA::kShortNameSize == WIN16_FIND_DATA::kDosState);
static_assert(sizeof(DOSFINDDATA::reserved) == WIN16_FIND_DATA::kDosStateSize);

// The two record conversions; each answers 1, or 0 when the record's date
// could not be converted (its times are then 0).
BOOL FindDataFromDos(const DOSFINDDATA* dos, WIN16_FIND_DATA* fd);
BOOL FindDataToDos(const WIN16_FIND_DATA* fd, DOSFINDDATA* dos);

// ---- Directory search -------------------------------------------------------
// Results: 0 a match, 2 no (further) match.
DWORD Win16FindFirstFile(WORD* handleFlag, LPCSTR pattern, WIN16_FIND_DATA* fd);
DWORD Win16FindNextFile(WORD handleFlag, WIN16_FIND_DATA* fd);
DWORD Win16FindClose(WORD handleFlag);

class CFindFile {
 public:
  CFindFile();
  CFindFile(LPCSTR pattern, WIN16_FIND_DATA* fd);
  ~CFindFile();
  CFindFile(const CFindFile&) = delete;
  CFindFile& operator=(const CFindFile&) = delete;

  DWORD FindFirst(LPCSTR pattern, WIN16_FIND_DATA* fd);
  // 1 without an open search; after a failure the failure is repeated
  // without searching again.
  DWORD FindNext(WIN16_FIND_DATA* fd);

  WORD HandleFlag() const { return m_hFind; }  // 1 while a search is open
  WORD LastResult() const { return m_nResult; }

 private:
  WORD m_hFind;
  WORD m_nResult;
};

// ---- Version ----------------------------------------------------------------
// 148 bytes: size, major, minor, build (the DOS version), platform (the
// suite's version code), text "Windows %d.%d (16-bit)".
class WIN16_VERSIONINFO {
 public:
  static constexpr size_t kSize = 148;
  static constexpr size_t kStructSize = 0;
  static constexpr size_t kMajor = 4;
  static constexpr size_t kMinor = 8;
  static constexpr size_t kBuild = 12;
  static constexpr size_t kPlatform = 16;
  static constexpr size_t kText = 20;
  static constexpr size_t kTextSize = 128;

  BYTE bytes[kSize];

  DWORD StructSize() const { return compat_le::Get32(bytes + kStructSize); }
  DWORD MajorVersion() const { return compat_le::Get32(bytes + kMajor); }
  DWORD MinorVersion() const { return compat_le::Get32(bytes + kMinor); }
  DWORD BuildNumber() const { return compat_le::Get32(bytes + kBuild); }
  DWORD PlatformId() const { return compat_le::Get32(bytes + kPlatform); }
  std::string Text() const { return compat_le::GetText(bytes + kText, kTextSize); }
};
static_assert(sizeof(WIN16_VERSIONINFO) == WIN16_VERSIONINFO::kSize);
static_assert(WIN16_VERSIONINFO::kText + WIN16_VERSIONINFO::kTextSize == WIN16_VERSIONINFO::kSize);

// Windows version codes.
constexpr DWORD kWinVersion2 = 0x200;   // 2.x and below
constexpr DWORD kWinVersion30 = 0x300;  // 3.0
constexpr DWORD kWinVersion31 = 0x310;  // 3.1 to 3.10
constexpr DWORD kWinVersion311 = 0x311; // 3.11
constexpr DWORD kWinVersion395 = 0x395; // anything newer

DWORD Win16GetVersionEx(WIN16_VERSIONINFO* info);  // fills info when given
DWORD GetWindowsVersionCode();

// ---- Program start ----------------------------------------------------------
// Win32 error of a Windows program-start result (0 for a started instance).
DWORD ExecErrorToWin32(UINT startResult);
// Starts the program from an argument vector, never through a shell: the
// arguments text, when given and not empty, reaches the program as one
// argument, so no file name can change what runs.  123 without a program.
// *instance gets the started instance, or 0.
DWORD RunProgram(HINSTANCE* instance, LPCSTR program, LPCSTR arguments, UINT show);
// The same with one argument per element, for callers that pass several.
DWORD RunProgram(HINSTANCE* instance, LPCSTR program, const std::vector<std::string>& arguments, UINT show);
// For a start result (below 32) its Win32 error; for a started instance 0
// while it runs and 126 once it has ended.
DWORD GetProgramStatus(HINSTANCE instanceOrResult);
