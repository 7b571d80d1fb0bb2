// Date and time fields of a log record.  Date: day, month 1-12, 16-bit
// year; time: a marker byte, hour, minute, second.  A first byte of 0 means
// none.  Anything out of range reads as none, so a damaged field never
// turns into a wrong stamp.
#include "kxdbf1.h"

#include <cstdio>
#include <ctime>

namespace {

// Gregorian rule: 2000 is a leap year, 1900 is not although 4 divides it.
bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// month1 must be 1-12, since it indexes the array unchecked; February 2024 gives 29.
int DaysInMonth(int month1, int year) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month1 == 2 && LeapYear(year) ? 29 : days[month1 - 1];
}

// The lower bound keeps years since 1900 from going negative; the upper one keeps the printed year
// at four digits and fits the 16-bit field.
constexpr int kMinYear = 1900, kMaxYear = 9999;
constexpr uint8_t kTimeMarker = 1;

// The month is tested before DaysInMonth is called, so a damaged month byte never indexes outside
// its array.
bool ValidDate(int day, int month1, int year) {
  return year >= kMinYear && year <= kMaxYear && month1 >= 1 && month1 <= 12 && day >= 1 &&
         day <= DaysInMonth(month1, year);
}

bool ValidTime(int h, int m, int s) { return h >= 0 && h < 24 && m >= 0 && m < 60 && s >= 0 && s < 60; }

void ClearField(LOGRECORDFRAME* r, size_t at, size_t size) { std::memset(r->bytes + at, 0, size); }

// Day, month 1-12, full year; false for none.
bool ReadDate(const LOGRECORDFRAME* r, int& day, int& month1, int& year) {
  const uint8_t* d = r->bytes + logrec::DateAt;
  if (d[0] == 0) return false;
  day = d[0];
  month1 = d[1];
  // Little-endian at bytes 2-3 of the field: 2024 is stored as E8 07.
  year = frame::GetU16(d, 2);
  return ValidDate(day, month1, year);
}

bool ReadTime(const LOGRECORDFRAME* r, int& h, int& m, int& s) {
  const uint8_t* t = r->bytes + logrec::TimeAt;
  // The marker tells a stored midnight (1, 0, 0, 0) from an empty field.
  if (t[0] != kTimeMarker) return false;
  h = t[1];
  m = t[2];
  s = t[3];
  return ValidTime(h, m, s);
}

void StoreDate(LOGRECORDFRAME* r, int day, int month1, int year) {
  uint8_t* d = r->bytes + logrec::DateAt;
  // Only four of the seven bytes are set below; clearing first leaves no remains of earlier
  // content in the other three.
  ClearField(r, logrec::DateAt, logrec::DateSize);
  d[0] = uint8_t(day);
  d[1] = uint8_t(month1);
  frame::SetU16(d, 2, uint16_t(year));
}

void StoreTime(LOGRECORDFRAME* r, int h, int m, int s) {
  uint8_t* t = r->bytes + logrec::TimeAt;
  ClearField(r, logrec::TimeAt, logrec::TimeSize);
  t[0] = kTimeMarker;
  t[1] = uint8_t(h);
  t[2] = uint8_t(m);
  t[3] = uint8_t(s);
}

// False when the time cannot be expressed as a calendar date; tm is then not to be used.
bool Local(long time, std::tm& tm) {
  std::time_t t = std::time_t(time);
  return localtime_r(&t, &tm) != nullptr;
}

}  // namespace

int FORMATDATEFORLOGRECORD(LOGRECORDFRAME* record, long time) {
  if (!record) return 0;
  std::tm tm{};
  if (!Local(time, tm) || !ValidDate(tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900)) {
    ClearField(record, logrec::DateAt, logrec::DateSize);
    return 0;
  }
  StoreDate(record, tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
  return 1;
}

int FORMATDATEFORLOGRECORD(LOGRECORDFRAME* record, int month, int day, int year) {
  if (!record) return 0;
  // Callers count months from 0 and years from 1900: (1, 29, 124) is checked as 29 February 2024
  // and passes, while 123 fails.
  if (!ValidDate(day, month + 1, year + 1900)) {
    ClearField(record, logrec::DateAt, logrec::DateSize);
    return 0;  // (0, 0, 0) lands here too: it clears
  }
  StoreDate(record, day, month + 1, year + 1900);
  return 1;
}

int FORMATTIMEFORLOGRECORD(LOGRECORDFRAME* record, long time) {
  if (!record) return 0;
  std::tm tm{};
  if (!Local(time, tm)) {
    ClearField(record, logrec::TimeAt, logrec::TimeSize);
    return 0;
  }
  // A leap second is kept as the last second of its minute.
  StoreTime(record, tm.tm_hour, tm.tm_min, tm.tm_sec > 59 ? 59 : tm.tm_sec);
  return 1;
}

int FORMATTIMEFORLOGRECORD(LOGRECORDFRAME* record, int hour, int minute, int second) {
  if (!record) return 0;
  // Exact midnight given here clears the field and answers 0; the overload taking a C-library time
  // stores it with its marker.
  if ((hour == 0 && minute == 0 && second == 0) || !ValidTime(hour, minute, second)) {
    ClearField(record, logrec::TimeAt, logrec::TimeSize);
    return 0;
  }
  StoreTime(record, hour, minute, second);
  return 1;
}

int GETDATEFROMLOGRECORD(const LOGRECORDFRAME* record, int* month, int* day, int* year) {
  int d = 0, m = 0, y = 0;
  // ReadDate can fill its outputs and still fail, so the results below depend on ok, not on the
  // values. Each output pointer may be null.
  bool ok = record && ReadDate(record, d, m, y);
  if (month) *month = ok ? m - 1 : 0;
  if (day) *day = ok ? d : 0;
  if (year) *year = ok ? y - 1900 : 0;
  return ok ? 1 : 0;
}

int GETTIMEFROMLOGRECORD(const LOGRECORDFRAME* record, int* hour, int* minute, int* second) {
  int h = 0, m = 0, s = 0;
  bool ok = record && ReadTime(record, h, m, s);
  if (hour) *hour = ok ? h : 0;
  if (minute) *minute = ok ? m : 0;
  if (second) *second = ok ? s : 0;
  return ok ? 1 : 0;
}

long GETDATETIMEFROMLOGRECORD(const LOGRECORDFRAME* record) {
  int d, m, y;
  if (!record || !ReadDate(record, d, m, y)) return 0;
  int h = 0, mi = 0, s = 0;
  // A rejected time may have left out-of-range values behind, so all three are reset to midnight.
  if (!ReadTime(record, h, mi, s)) h = mi = s = 0;
  const int64_t t = PelquinLocalTime(y, m, d, h, mi, s);
  // Negative stamps become 0, the same answer as no date. The log table sorts by this value, so
  // such records come first in the oldest-first order.
  return t < 0 ? 0 : long(t);
}

void FORMATDATEFOROUTPUT(const LOGRECORDFRAME* record, char* out) {
  if (!out) return;
  int d, m, y;
  if (!record || !ReadDate(record, d, m, y)) {
    out[0] = 0;
    return;
  }
  // Every value is range-checked by ReadDate, so the text is 10 characters.
  std::snprintf(out, 11, "%02u/%02u/%04u", unsigned(m) % 100u, unsigned(d) % 100u, unsigned(y) % 10000u);
}

void FORMATTIMEFOROUTPUT(const LOGRECORDFRAME* record, char* out, int /*form*/) {
  if (!out) return;
  int h, m, s;
  if (!record || !ReadTime(record, h, m, s)) {
    out[0] = 0;
    return;
  }
  // Eight characters and the terminator fill the 9 bytes; the values are already in range, so the
  // remainders change nothing.
  std::snprintf(out, 9, "%02u:%02u:%02u", unsigned(h) % 100u, unsigned(m) % 100u, unsigned(s) % 100u);
}
