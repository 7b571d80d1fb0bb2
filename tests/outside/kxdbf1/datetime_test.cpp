// Date and time fields of the log record.
#include "kxdbf1.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// Cleared first, because the tests count on date and time reading as none until something is
// stored.
LOGRECORDFRAME Blank() {
  LOGRECORDFRAME r;
  r.Clear();
  return r;
}

// Months count from 1 here, whereas the record routines that take separate parts count them from
// 0.
long LocalStamp(int year, int month1, int day, int h, int m, int s) {
  return long(PelquinLocalTime(year, month1, day, h, m, s));
}

TEST(LogDateTime, StampRoundTrips) {
  // The stamps cover a leap day at midnight, the last second of a day and a date after 2038, which
  // no longer fits a signed 32-bit count of seconds.
  for (long t : {LocalStamp(2026, 12, 21, 16, 5, 0), LocalStamp(2000, 2, 29, 0, 0, 0),
                 LocalStamp(2024, 1, 1, 23, 59, 59), LocalStamp(2045, 7, 4, 12, 0, 1)}) {
    LOGRECORDFRAME r = Blank();
    EXPECT_EQ(FORMATDATEFORLOGRECORD(&r, t), 1);
    EXPECT_EQ(FORMATTIMEFORLOGRECORD(&r, t), 1);
    EXPECT_EQ(GETDATETIMEFROMLOGRECORD(&r), t) << t;
  }
}

TEST(LogDateTime, PartsInAndOut) {
  LOGRECORDFRAME r = Blank();
  ASSERT_EQ(FORMATDATEFORLOGRECORD(&r, 11, 21, 126), 1);  // month 0-11, year since 1900
  ASSERT_EQ(FORMATTIMEFORLOGRECORD(&r, 9, 8, 7), 1);
  int mo, d, y, h, mi, s;
  EXPECT_EQ(GETDATEFROMLOGRECORD(&r, &mo, &d, &y), 1);
  EXPECT_EQ(mo, 11);
  EXPECT_EQ(d, 21);
  EXPECT_EQ(y, 126);
  EXPECT_EQ(GETTIMEFROMLOGRECORD(&r, &h, &mi, &s), 1);
  EXPECT_EQ(h, 9);
  EXPECT_EQ(mi, 8);
  EXPECT_EQ(s, 7);
  EXPECT_EQ(GETDATETIMEFROMLOGRECORD(&r), LocalStamp(2026, 12, 21, 9, 8, 7));
  // Room for "12/21/2026" and "09:08:07", each with its ending zero.
  char date[11], time[9];
  FORMATDATEFOROUTPUT(&r, date);
  FORMATTIMEFOROUTPUT(&r, time, 0);
  EXPECT_STREQ(date, "12/21/2026");
  EXPECT_STREQ(time, "09:08:07");

  // (0, 0, 0) clears.
  EXPECT_EQ(FORMATTIMEFORLOGRECORD(&r, 0, 0, 0), 0);
  EXPECT_EQ(GETTIMEFROMLOGRECORD(&r, &h, &mi, &s), 0);
  EXPECT_EQ(GETDATETIMEFROMLOGRECORD(&r), LocalStamp(2026, 12, 21, 0, 0, 0)) << "a date alone is midnight";
  EXPECT_EQ(FORMATDATEFORLOGRECORD(&r, 0, 0, 0), 0);
  EXPECT_EQ(GETDATEFROMLOGRECORD(&r, &mo, &d, &y), 0);
  EXPECT_EQ(r.bytes[56], 0) << "first byte 0 is none";
  EXPECT_EQ(GETDATETIMEFROMLOGRECORD(&r), 0);
  FORMATDATEFOROUTPUT(&r, date);
  FORMATTIMEFOROUTPUT(&r, time, 0);
  EXPECT_STREQ(date, "");
  EXPECT_STREQ(time, "");
}

TEST(LogDateTime, ValuesOutOfRangeAreNotStored) {
  struct {
    // Month 1 is February and month 3 April, so these test the length of the month as well as
    // plain limits.
    int month, day, year;
  } dates[] = {{12, 1, 126}, {-1, 1, 126}, {1, 29, 125} /* 29 Feb 2025 */, {3, 31, 126} /* 31 Apr */,
               {0, 32, 126}, {0, 0, 126},  {0, 1, -1},                     {0, 1, 9000}};
  for (auto& c : dates) {
    LOGRECORDFRAME r = Blank();
    // A good date goes in first: a refused one must also clear the field and not leave the old
    // date standing.
    FORMATDATEFORLOGRECORD(&r, 0, 1, 126);
    EXPECT_EQ(FORMATDATEFORLOGRECORD(&r, c.month, c.day, c.year), 0) << c.month << "/" << c.day << "/" << c.year;
    EXPECT_EQ(GETDATETIMEFROMLOGRECORD(&r), 0);
  }
  struct {
    int h, m, s;
  } times[] = {{24, 0, 0}, {0, 60, 0}, {0, 0, 60}, {-1, 0, 0}};
  for (auto& c : times) {
    LOGRECORDFRAME r = Blank();
    EXPECT_EQ(FORMATTIMEFORLOGRECORD(&r, c.h, c.m, c.s), 0);
    int h, m, s;
    EXPECT_EQ(GETTIMEFROMLOGRECORD(&r, &h, &m, &s), 0);
  }
}

// Fields damaged on disk or by another program read as none, never as a
// stamp that would start a fax at the wrong time.
TEST(LogDateTime, DamagedFieldsReadAsNone) {
  // A date is stored as day, month and year with the low byte first: 0xEA, 0x07 is 7 * 256 + 234 =
  // 2026. A time is a marker of 1, then hour, minute and second. Bytes not listed are 0.
  struct {
    const char* what;
    uint8_t date[7];
    uint8_t time[7];
    bool dateOk, timeOk;
  } cases[] = {
      {"good", {21, 12, 0xEA, 0x07}, {1, 10, 20, 30}, true, true},
      {"month 13", {21, 13, 0xEA, 0x07}, {1, 10, 20, 30}, false, true},
      {"month 0", {21, 0, 0xEA, 0x07}, {1, 10, 20, 30}, false, true},
      {"day 31 of Nov", {31, 11, 0xEA, 0x07}, {1, 10, 20, 30}, false, true},
      {"year 0", {21, 12, 0, 0}, {1, 10, 20, 30}, false, true},
      {"hour 25", {21, 12, 0xEA, 0x07}, {1, 25, 20, 30}, true, false},
      {"minute 77", {21, 12, 0xEA, 0x07}, {1, 10, 77, 30}, true, false},
      {"second 255", {21, 12, 0xEA, 0x07}, {1, 10, 20, 255}, true, false},
      {"time marker", {21, 12, 0xEA, 0x07}, {9, 10, 20, 30}, true, false},
      {"text", {'2', '0', '2', '6', '1', '2', '2'}, {'1', '2', '3', '4', '5', '6', 0}, false, false},
  };
  for (auto& c : cases) {
    LOGRECORDFRAME r = Blank();
    // The bytes are written directly, date at 56 and time at 63, because the formatting routines
    // would refuse such values.
    std::memcpy(r.bytes + 56, c.date, 7);
    std::memcpy(r.bytes + 63, c.time, 7);
    int a, b, d;
    EXPECT_EQ(GETDATEFROMLOGRECORD(&r, &a, &b, &d), c.dateOk ? 1 : 0) << c.what;
    if (!c.dateOk) {
      // The OR is 0 only if all three are, so a failed read must leave no partial date.
      EXPECT_EQ(a | b | d, 0) << c.what;
    }
    EXPECT_EQ(GETTIMEFROMLOGRECORD(&r, &a, &b, &d), c.timeOk ? 1 : 0) << c.what;
    const long stamp = GETDATETIMEFROMLOGRECORD(&r);
    // A bad time still leaves the date, read as midnight, but a bad date gives 0 even with a good
    // time: a time alone makes no stamp.
    const long expected = c.dateOk ? LocalStamp(2026, 12, 21, c.timeOk ? 10 : 0, c.timeOk ? 20 : 0, c.timeOk ? 30 : 0) : 0;
    EXPECT_EQ(stamp, expected) << c.what;
    char out[11];
    FORMATDATEFOROUTPUT(&r, out);
    EXPECT_EQ(out[0] != 0, c.dateOk) << c.what;
  }
}

TEST(LogDateTime, NullArgumentsAreHarmless) {
  // The 0L selects the form that takes a stamp.
  EXPECT_EQ(FORMATDATEFORLOGRECORD(nullptr, 0L), 0);
  EXPECT_EQ(FORMATTIMEFORLOGRECORD(nullptr, 1, 2, 3), 0);
  EXPECT_EQ(GETDATETIMEFROMLOGRECORD(nullptr), 0);
  int x = 5;
  // Outputs that are given are set to 0 even without a record, and null outputs are skipped.
  EXPECT_EQ(GETDATEFROMLOGRECORD(nullptr, &x, nullptr, nullptr), 0);
  EXPECT_EQ(x, 0);
  LOGRECORDFRAME r = Blank();
  EXPECT_EQ(GETTIMEFROMLOGRECORD(&r, nullptr, nullptr, nullptr), 0);
  // There is no result to compare; returning normally is the check.
  FORMATDATEFOROUTPUT(&r, nullptr);
}

}  // namespace
