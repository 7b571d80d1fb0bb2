// Conversions between DOS dates, date parts and file times.  Every date is
// checked field by field before it is used, so an impossible date answers 0
// instead of indexing past the month tables.
#include "compat.h"

namespace {

// Row 1 is for leap years. Entry m - 1 holds the days before month m and entry m the days through
// its end; the thirteenth entry gives December its length, 365 - 334 = 31.
constexpr int kDaysBeforeMonth[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};
constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2038;
constexpr uint64_t kTicksPerSecond = 10000000ULL;
constexpr uint64_t kFileTime1970 = 116444736000000000ULL;
// 1 January 2039 00:00:00, the first moment refused.
constexpr uint64_t kSeconds1970To2039 = 2177452800ULL;
// 1461 days of 86400 seconds: three common years and one leap year.
constexpr uint64_t kSecondsPerFourYears = 126230400ULL;

// Within 1980..2038 every fourth year is a leap year (2000 included).
bool IsLeap(int year) { return year % 4 == 0; }

// The month must already be known to lie in 1 to 12, since it indexes the table directly.
int DaysInMonth(int year, int month) {
  const int* t = kDaysBeforeMonth[IsLeap(year) ? 1 : 0];
  return t[month] - t[month - 1];
}

uint64_t ToU64(const FILETIME16* ft) { return (uint64_t(ft->dwHighDateTime) << 32) | ft->dwLowDateTime; }

void FromU64(uint64_t v, FILETIME16* ft) {
  ft->dwLowDateTime = DWORD(v);
  ft->dwHighDateTime = DWORD(v >> 32);
}

// Null outputs are skipped, so callers may ask for only some of the parts.
template <class... T>
void ZeroAll(T*... outs) {
  ((outs ? (void)(*outs = 0) : (void)0), ...);
}

}  // namespace

BOOL DatePartsToFileTime(FILETIME16* out, int year, int month, int day, int hour, int minute, int second) {
  // The order matters: && stops at a bad year or month before DaysInMonth can index the table with
  // it.
  bool ok = year >= kFirstYear && year <= kLastYear && month >= 1 && month <= 12 && day >= 1 &&
            day <= DaysInMonth(year, month) && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 &&
            second >= 0 && second <= 59;
  if (!ok) {
    if (out) FromU64(0, out);
    return 0;
  }
  int years = year - kFirstYear;
  // Rounding up counts 1980 itself once it has passed: 1980 gives 0, 1981 to 1984 give 1, 1985
  // gives 2.
  int leapDays = (years + 3) / 4;  // leap years in [1980, year)
  int dayOfYear = day - 1 + kDaysBeforeMonth[IsLeap(year) ? 1 : 0][month - 1];
  // For 1 March 1984 the day count is 4 * 365 + 1 + 60 = 1521. The first operand is 64 bits wide,
  // which carries the whole sum in 64 bits.
  uint64_t seconds = ((((uint64_t(years) * 365 + leapDays + dayOfYear) * 24 + hour) * 60 + minute) * 60) + second;
  if (out) FromU64(seconds * kTicksPerSecond + kFileTime1980, out);
  return 1;
}

BOOL FileTimeToDateParts(const FILETIME16* ft, int* year, int* month, int* day, int* hour, int* minute,
                         int* second) {
  uint64_t t = ft ? ToU64(ft) : 0;
  // The lower bound is tested first, as the unsigned subtraction would wrap for times before 1970.
  // A null ft counts as 0 and is refused here.
  if (t < kFileTime1980 || (t - kFileTime1970) / kTicksPerSecond >= kSeconds1970To2039) {
    ZeroAll(year, month, day, hour, minute, second);
    return 0;
  }
  uint64_t secs = (t - kFileTime1970) / kTicksPerSecond;
  // Blocks of four years from 1970; the third year of each block is the leap
  // year (1972, 1976, ...).
  int y = 1970 + 4 * int(secs / kSecondsPerFourYears);
  // 1 March 1984 is day 5173 from 1970: three blocks reach 1982 and leave 790 days. Taking off 365
  // for 1982 and again for 1983 leaves day 60 of 1984.
  uint64_t rest = secs % kSecondsPerFourYears;
  for (int i = 0; i < 4; ++i) {
    uint64_t len = (IsLeap(y) ? 366ULL : 365ULL) * 86400ULL;
    if (rest < len) break;
    rest -= len;
    ++y;
  }
  int dayOfYear = int(rest / 86400);
  int s = int(rest % 86400);
  const int* t2 = kDaysBeforeMonth[IsLeap(y) ? 1 : 0];
  // Stops at the first month whose end lies beyond the zero-based day. Day 60 of a leap year
  // passes 31 and 60 and stops at month 3, day 1.
  int m = 1;
  while (m < 12 && dayOfYear >= t2[m]) ++m;
  if (year) *year = y;
  if (month) *month = m;
  if (day) *day = dayOfYear - t2[m - 1] + 1;
  if (hour) *hour = s / 3600;
  if (minute) *minute = s / 60 % 60;
  if (second) *second = s % 60;
  return 1;
}

// The packed fields can hold impossible values, such as month 0 or a halved second of 30;
// DatePartsToFileTime refuses those, so nothing is checked here.
BOOL DosDateTimeToFileTime(WORD dosDate, WORD dosTime, FILETIME16* out) {
  return DatePartsToFileTime(out, (dosDate >> 9) + kFirstYear, (dosDate >> 5) & 15, dosDate & 31, dosTime >> 11,
                             (dosTime >> 5) & 63, 2 * (dosTime & 31));
}

BOOL SystemTimeToFileTime16(const SYSTEMTIME16* st, FILETIME16* out) {
  if (!st) {
    if (out) FromU64(0, out);
    return 0;
  }
  return DatePartsToFileTime(out, st->wYear, st->wMonth, st->wDay, st->wHour, st->wMinute, st->wSecond);
}

// DOS time keeps two-second steps, so an odd second is rounded down: 59 is stored as 29 and reads
// back as 58.
BOOL FileTimeToDosDateTime16(const FILETIME16* ft, WORD* dosDate, WORD* dosTime) {
  int y, mo, d, h, mi, s;
  if (!FileTimeToDateParts(ft, &y, &mo, &d, &h, &mi, &s)) {
    ZeroAll(dosDate, dosTime);
    return 0;
  }
  if (dosDate) *dosDate = WORD(((y - kFirstYear) << 9) | (mo << 5) | d);
  if (dosTime) *dosTime = WORD((h << 11) | (mi << 5) | (s / 2));
  return 1;
}

BOOL FileTimeToSystemTime16(const FILETIME16* ft, SYSTEMTIME16* st) {
  int y, mo, d, h, mi, s;
  BOOL ok = FileTimeToDateParts(ft, &y, &mo, &d, &h, &mi, &s);
  // A null st still gets the validity answer; a refused time leaves the whole record zeroed.
  if (st) {
    *st = SYSTEMTIME16{};
    if (ok) {
      st->wYear = WORD(y);
      st->wMonth = WORD(mo);
      st->wDay = WORD(d);
      st->wHour = WORD(h);
      st->wMinute = WORD(mi);
      st->wSecond = WORD(s);
    }
  }
  return ok;
}
