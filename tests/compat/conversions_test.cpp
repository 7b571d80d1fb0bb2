// Date, time and 64-bit conversions, the start-error map and the find-record
// conversions: everything that needs no directory or program.
#include "compat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>

namespace {

uint64_t U64(const FILETIME16& ft) { return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }
FILETIME16 Ft(uint64_t v) { return FILETIME16{DWORD(v), DWORD(v >> 32)}; }

// The C library's own calendar as an independent reference.
uint64_t ReferenceFileTime(int y, int mo, int d, int h, int mi, int s) {
  // timegm reads the fields as UTC, so the machine's time zone has no influence. Its seconds since
  // 1970 become 100 ns units, and the constant adds the span from 1601 to 1970.
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  return uint64_t(timegm(&tm)) * 10000000ULL + 116444736000000000ULL;
}

struct DateCase {
  int y, mo, d, h, mi, s;
};

TEST(FileTime, FirstMomentOf1980) {
  FILETIME16 ft{};
  ASSERT_EQ(DatePartsToFileTime(&ft, 1980, 1, 1, 0, 0, 0), 1);
  EXPECT_EQ(U64(ft), 119600064000000000ULL);
  EXPECT_EQ(U64(ft), kFileTime1980);
}

// Fixed numbers check the conversion without relying on timegm. The 2038 case is second 2147483647
// after 1970, the last a signed 32-bit time can hold; the 1980 case shows that one second adds
// 10000000.
TEST(FileTime, KnownMoments) {
  const struct {
    DateCase date;
    uint64_t ft;
  } cases[] = {
      {{2000, 1, 1, 0, 0, 0}, 125911584000000000ULL},
      {{2038, 1, 19, 3, 14, 7}, 137919572470000000ULL},
      {{1980, 1, 1, 0, 0, 1}, 119600064010000000ULL},
  };
  for (const auto& c : cases) {
    FILETIME16 ft{};
    ASSERT_EQ(DatePartsToFileTime(&ft, c.date.y, c.date.mo, c.date.d, c.date.h, c.date.mi, c.date.s), 1)
        << c.date.y;
    EXPECT_EQ(U64(ft), c.ft) << c.date.y;
  }
}

TEST(FileTime, YearRange) {
  FILETIME16 ft{};
  EXPECT_EQ(DatePartsToFileTime(&ft, 2038, 12, 31, 23, 59, 59), 1);
  EXPECT_EQ(U64(ft), ReferenceFileTime(2038, 12, 31, 23, 59, 59));
  EXPECT_EQ(DatePartsToFileTime(&ft, 2038, 6, 15, 12, 0, 0), 1);
  // The output starts nonzero so that the zero expected below proves the refusal wrote to it.
  ft = Ft(12345);
  EXPECT_EQ(DatePartsToFileTime(&ft, 2039, 1, 1, 0, 0, 0), 0);
  EXPECT_EQ(U64(ft), 0u);
  EXPECT_EQ(DatePartsToFileTime(&ft, 1979, 12, 31, 23, 59, 59), 0);
}

TEST(FileTime, ImpossibleDatesAreRefused) {
  const DateCase bad[] = {
      {1990, 2, 31, 0, 0, 0},  // 31 February
      {1981, 2, 29, 0, 0, 0},  // not a leap year
      {1990, 4, 31, 0, 0, 0},  // April has 30 days
      {1990, 13, 1, 0, 0, 0},  {1990, 0, 1, 0, 0, 0},   {1990, 1, 0, 0, 0, 0},
      {1990, 1, 32, 0, 0, 0},  {1990, 1, 1, 24, 0, 0},  {1990, 1, 1, 0, 60, 0},
      {1990, 1, 1, 0, 0, 60},  {1990, 1, 1, -1, 0, 0},  {1990, 1, 1, 0, -1, 0},
      {1990, 1, 1, 0, 0, -1},  {1990, 255, 1, 0, 0, 0}, {1990, -3, 1, 0, 0, 0},
  };
  for (const auto& c : bad) {
    FILETIME16 ft = Ft(777);
    EXPECT_EQ(DatePartsToFileTime(&ft, c.y, c.mo, c.d, c.h, c.mi, c.s), 0)
        << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s;
    EXPECT_EQ(U64(ft), 0u);
  }
  // 2000 is a leap year although it is divisible by 100, because it is also divisible by 400.
  const DateCase good[] = {{1980, 2, 29, 0, 0, 0}, {2000, 2, 29, 23, 59, 59}, {2036, 2, 29, 12, 0, 0}};
  for (const auto& c : good) {
    FILETIME16 ft{};
    EXPECT_EQ(DatePartsToFileTime(&ft, c.y, c.mo, c.d, c.h, c.mi, c.s), 1) << c.y;
    EXPECT_EQ(U64(ft), ReferenceFileTime(c.y, c.mo, c.d, c.h, c.mi, c.s)) << c.y;
  }
}

// Every day of the range, at a time that moves through the day: agrees with
// the C library and comes back unchanged.
TEST(FileTime, EveryDayRoundTrips) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int n = 0;
  for (int y = 1980; y <= 2038; ++y)
    for (int mo = 1; mo <= 12; ++mo) {
      // Testing y % 4 is enough here: 2000 is the only century year between 1980 and 2038, and it
      // is a leap year.
      int days = kDays[mo - 1] + (mo == 2 && y % 4 == 0 ? 1 : 0);
      for (int d = 1; d <= days; ++d, ++n) {
        // n counts the days, so day 11 is tested at 11:17:23. Since 7 and 13 share no factor with
        // 60, minutes and seconds each run through all 60 values.
        int h = n % 24, mi = (n * 7) % 60, s = (n * 13) % 60;
        FILETIME16 ft{};
        ASSERT_EQ(DatePartsToFileTime(&ft, y, mo, d, h, mi, s), 1) << y << "-" << mo << "-" << d;
        ASSERT_EQ(U64(ft), ReferenceFileTime(y, mo, d, h, mi, s)) << y << "-" << mo << "-" << d;
        int y2, mo2, d2, h2, mi2, s2;
        ASSERT_EQ(FileTimeToDateParts(&ft, &y2, &mo2, &d2, &h2, &mi2, &s2), 1);
        ASSERT_EQ(std::tie(y2, mo2, d2, h2, mi2, s2), std::tie(y, mo, d, h, mi, s)) << y << "-" << mo << "-" << d;
      }
    }
}

TEST(FileTime, BreakdownRefusesTimesOutsideTheRange) {
  // Zero, the last unit before 1980, the start of 1970, the first moment of 2039 and the largest
  // value: both edges of the range and points far outside it.
  const uint64_t bad[] = {0, kFileTime1980 - 1, 116444736000000000ULL,
                          ReferenceFileTime(2039, 1, 1, 0, 0, 0), ~0ULL};
  for (uint64_t v : bad) {
    FILETIME16 ft = Ft(v);
    // Each part starts at 9, so one left untouched shows up in the sum below.
    int y = 9, mo = 9, d = 9, h = 9, mi = 9, s = 9;
    EXPECT_EQ(FileTimeToDateParts(&ft, &y, &mo, &d, &h, &mi, &s), 0) << v;
    EXPECT_EQ(y + mo + d + h + mi + s, 0) << v;
  }
  // One unit of 100 ns before 2039 is still inside the range, and the fraction is cut off, not
  // rounded up to the next second.
  FILETIME16 last = Ft(ReferenceFileTime(2039, 1, 1, 0, 0, 0) - 1);
  int y, mo, d, h, mi, s;
  ASSERT_EQ(FileTimeToDateParts(&last, &y, &mo, &d, &h, &mi, &s), 1);
  EXPECT_EQ(std::tie(y, mo, d, h, mi, s), std::make_tuple(2038, 12, 31, 23, 59, 59));
}

TEST(DosDateTime, FieldsAndHalvedSeconds) {
  FILETIME16 ft{};
  ASSERT_EQ(DatePartsToFileTime(&ft, 1997, 8, 23, 17, 42, 59), 1);
  WORD date = 0, time = 0;
  ASSERT_EQ(FileTimeToDosDateTime16(&ft, &date, &time), 1);
  // The date holds the years since 1980 from bit 9, the month from bit 5 and the day below: (17 <<
  // 9) + (8 << 5) + 23 = 8983. The time holds hours from bit 11, minutes from bit 5 and seconds
  // divided by 2.
  EXPECT_EQ(date, WORD(((1997 - 1980) << 9) | (8 << 5) | 23));
  EXPECT_EQ(time, WORD((17 << 11) | (42 << 5) | 29));  // 59 seconds stored as 58
  FILETIME16 back{};
  ASSERT_EQ(DosDateTimeToFileTime(date, time, &back), 1);
  int y, mo, d, h, mi, s;
  ASSERT_EQ(FileTimeToDateParts(&back, &y, &mo, &d, &h, &mi, &s), 1);
  EXPECT_EQ(std::tie(y, mo, d, h, mi, s), std::make_tuple(1997, 8, 23, 17, 42, 58));
}

TEST(DosDateTime, RoundTripOfEvenSeconds) {
  // Even seconds survive the halving, so the file times must match exactly. 2038 is the highest
  // year accepted, stored as 58.
  const DateCase cases[] = {{1980, 1, 1, 0, 0, 0}, {1996, 2, 29, 23, 59, 58}, {2038, 12, 31, 23, 59, 58},
                            {2010, 10, 10, 10, 10, 10}};
  for (const auto& c : cases) {
    FILETIME16 ft{};
    ASSERT_EQ(DatePartsToFileTime(&ft, c.y, c.mo, c.d, c.h, c.mi, c.s), 1);
    WORD date, time;
    ASSERT_EQ(FileTimeToDosDateTime16(&ft, &date, &time), 1);
    FILETIME16 back{};
    ASSERT_EQ(DosDateTimeToFileTime(date, time, &back), 1);
    EXPECT_EQ(U64(back), U64(ft)) << c.y;
  }
}

TEST(DosDateTime, ImpossibleDosFieldsAreRefused) {
  // The bit fields can hold more than a calendar allows: hours up to 31, minutes up to 63 and
  // halved seconds up to 31, which means 62. The conversion therefore has to check each value, and
  // year 59 fits its field but lies past 2038.
  const struct {
    WORD date, time;
  } bad[] = {
      {0, 0},                                      // month 0, day 0
      {WORD((10 << 9) | (2 << 5) | 30), 0},        // 30 February
      {WORD((10 << 9) | (13 << 5) | 1), 0},        // month 13
      {WORD((10 << 9) | (1 << 5) | 1), WORD(24 << 11)},
      {WORD((10 << 9) | (1 << 5) | 1), WORD(60 << 5)},
      {WORD((10 << 9) | (1 << 5) | 1), WORD(30)},  // 60 seconds
      {WORD((59 << 9) | (1 << 5) | 1), 0},         // 2039
  };
  for (const auto& c : bad) {
    FILETIME16 ft = Ft(5);
    EXPECT_EQ(DosDateTimeToFileTime(c.date, c.time, &ft), 0) << c.date << " " << c.time;
    EXPECT_EQ(U64(ft), 0u);
  }
  FILETIME16 early = Ft(kFileTime1980 - 1);
  WORD date = 7, time = 7;
  EXPECT_EQ(FileTimeToDosDateTime16(&early, &date, &time), 0);
  EXPECT_EQ(date, 0);
  EXPECT_EQ(time, 0);
}

TEST(SystemTime, RoundTripIgnoresDayOfWeekAndMilliseconds) {
  // The third field is the day of the week. 29 February 2004 was a Sunday, day 0, so the 6 given
  // here is wrong and has to be ignored, not refused. The nonzero presets in back show that both
  // of its ignored fields get written.
  SYSTEMTIME16 st{2004, 2, 6, 29, 13, 5, 9, 999};
  FILETIME16 ft{};
  ASSERT_EQ(SystemTimeToFileTime16(&st, &ft), 1);
  EXPECT_EQ(U64(ft), ReferenceFileTime(2004, 2, 29, 13, 5, 9));
  SYSTEMTIME16 back{};
  back.wDayOfWeek = 3;
  back.wMilliseconds = 3;
  ASSERT_EQ(FileTimeToSystemTime16(&ft, &back), 1);
  EXPECT_EQ(back.wYear, 2004);
  EXPECT_EQ(back.wMonth, 2);
  EXPECT_EQ(back.wDay, 29);
  EXPECT_EQ(back.wHour, 13);
  EXPECT_EQ(back.wMinute, 5);
  EXPECT_EQ(back.wSecond, 9);
  EXPECT_EQ(back.wDayOfWeek, 0);
  EXPECT_EQ(back.wMilliseconds, 0);

  // 2001 has no 29 February.
  SYSTEMTIME16 bad{2001, 2, 0, 29, 0, 0, 0, 0};
  EXPECT_EQ(SystemTimeToFileTime16(&bad, &ft), 0);
  FILETIME16 late = Ft(~0ULL);
  EXPECT_EQ(FileTimeToSystemTime16(&late, &back), 0);
  EXPECT_EQ(back.wYear, 0);
}

TEST(Int64, AddAndSubCarryAndBorrow) {
  // Each number is given as low half, then high half. In the last case 2 - 3 wraps to 0xFFFFFFFF
  // in the low half and borrows one, so the high half is 5 - 2 - 1 = 2.
  const struct {
    DWORD al, ah, bl, bh;
    bool sub;
    DWORD l, h;
  } cases[] = {
      {0xFFFFFFFF, 0, 1, 0, false, 0, 1},            // carry into the high part
      {5, 7, 3, 2, false, 8, 9},
      {0xFFFFFFFF, 0xFFFFFFFF, 1, 0, false, 0, 0},   // -1 + 1
      {0, 1, 1, 0, true, 0xFFFFFFFF, 0},             // borrow from the high part
      {0, 0, 1, 0, true, 0xFFFFFFFF, 0xFFFFFFFF},    // 0 - 1 = -1
      {10, 5, 3, 2, true, 7, 3},
      {2, 5, 3, 2, true, 0xFFFFFFFF, 2},
  };
  for (const auto& c : cases) {
    DWORD l = 1, h = 1;
    if (c.sub)
      Int64Sub(c.al, c.ah, c.bl, c.bh, &l, &h);
    else
      Int64Add(c.al, c.ah, c.bl, c.bh, &l, &h);
    EXPECT_EQ(l, c.l) << c.al << "," << c.ah << (c.sub ? " - " : " + ") << c.bl << "," << c.bh;
    EXPECT_EQ(h, c.h) << c.al << "," << c.ah << (c.sub ? " - " : " + ") << c.bl << "," << c.bh;
  }
}

TEST(Int64, MulAndDiv) {
  DWORD l, h;
  Int64Mul(0x10000, 0, 0x10000, 0, &l, &h);
  EXPECT_EQ(l, 0u);
  EXPECT_EQ(h, 1u);
  Int64Mul(10000000, 0, 86400, 0, &l, &h);  // a day in file-time units
  EXPECT_EQ((uint64_t(h) << 32) | l, 864000000000ULL);
  // The low 64 bits of a product are the same for signed and unsigned factors, so the result reads
  // as -3.
  Int64Mul(0xFFFFFFFF, 0xFFFFFFFF, 3, 0, &l, &h);  // -1 * 3
  EXPECT_EQ(int64_t((uint64_t(h) << 32) | l), -3);

  // Quotients are cut toward zero as in C++, so -7 / 2 is -3 and not -4. The large case turns the
  // file time of 1980 into whole seconds since 1601.
  const struct {
    int64_t a, b, q;
  } divs[] = {{7, 2, 3}, {-7, 2, -3}, {7, -2, -3}, {-7, -2, 3}, {119600064000000000LL, 10000000, 11960006400LL},
              {std::numeric_limits<int64_t>::min(), 1, std::numeric_limits<int64_t>::min()}};
  for (const auto& c : divs) {
    uint64_t a = uint64_t(c.a), b = uint64_t(c.b);
    ASSERT_EQ(Int64Div(DWORD(a), DWORD(a >> 32), DWORD(b), DWORD(b >> 32), &l, &h), 1) << c.a << "/" << c.b;
    EXPECT_EQ(int64_t((uint64_t(h) << 32) | l), c.q) << c.a << "/" << c.b;
  }
  // A zero divisor has to be reported by the return value, with the quotient cleared, instead of
  // stopping the program.
  l = h = 9;
  EXPECT_EQ(Int64Div(5, 0, 0, 0, &l, &h), 0);
  EXPECT_EQ(l, 0u);
  EXPECT_EQ(h, 0u);
}

TEST(Int64, Doubles) {
  // The low half counts as unsigned and the high half carries the sign: all ones in both is -1,
  // but all ones in the low half alone is 4294967295.
  EXPECT_EQ(Int64ToDouble(0, 1), 4294967296.0);
  EXPECT_EQ(Int64ToDouble(0xFFFFFFFF, 0xFFFFFFFF), -1.0);
  EXPECT_EQ(Int64ToDouble(0xFFFFFFFF, 0), 4294967295.0);
  DWORD l, h;
  ASSERT_EQ(Int64FromDouble(1e10, &l, &h), 1);
  EXPECT_EQ((uint64_t(h) << 32) | l, 10000000000ULL);
  ASSERT_EQ(Int64FromDouble(-2.9, &l, &h), 1);
  EXPECT_EQ(int64_t((uint64_t(h) << 32) | l), -2);
  // The signed 64-bit limit is about 9.22e18, so 1e19 does not fit, and C++ leaves a cast of such
  // a value or of NaN undefined. These must be refused before any cast.
  for (double bad : {std::nan(""), 1e19, -1e19, std::numeric_limits<double>::infinity()}) {
    l = h = 9;
    EXPECT_EQ(Int64FromDouble(bad, &l, &h), 0) << bad;
    EXPECT_EQ(l, 0u);
    EXPECT_EQ(h, 0u);
  }
}

TEST(ExecError, MapsEveryStartResult) {
  // Start results below 32 are error codes; from 32 up the start succeeded, which maps to 0. The
  // table includes 31 and 32 to fix that border, and 0x1234 as an ordinary success value.
  const struct {
    UINT start;
    DWORD win32;
  } table[] = {{0, 1208},  {1, 6},    {2, 2},     {3, 3},     {4, 6},     {5, 32},    {6, 198},  {7, 6},
               {8, 8},     {9, 6},    {10, 1150}, {11, 192},  {12, 1151}, {13, 11},   {14, 193}, {15, 1153},
               {16, 1152}, {17, 6},   {18, 6},    {19, 190},  {20, 1154}, {21, 191},  {22, 6},   {25, 6},
               {31, 6},    {32, 0},   {33, 0},    {0x1234, 0}};
  for (const auto& c : table) EXPECT_EQ(ExecErrorToWin32(c.start), c.win32) << c.start;
}

DOSFINDDATA SampleDos() {
  DOSFINDDATA dos{};
  // Values 1 to 21 differ from each other, so a shifted or swapped byte would be noticed.
  for (int i = 0; i < 21; ++i) dos.reserved[i] = BYTE(i + 1);
  dos.attrib = _A_ARCH | _A_RDONLY;
  dos.wr_date = WORD((17 << 9) | (8 << 5) | 23);  // 23 August 1997
  dos.wr_time = WORD((17 << 11) | (42 << 5) | 29);
  // Four different bytes reveal a wrong byte order.
  dos.size = 0x12345678;
  std::strcpy(dos.name, "LONGNA~1.TXT");
  std::strcpy(dos.longName, "Long name; with \"quotes\" and blanks.txt");
  return dos;
}

TEST(FindRecord, FromDosAtItsOffsets) {
  DOSFINDDATA dos = SampleDos();
  WIN16_FIND_DATA fd;
  // The fill pattern makes any checked byte that the conversion leaves unwritten stand out.
  std::memset(fd.bytes, 0xAA, sizeof fd.bytes);
  ASSERT_EQ(FindDataFromDos(&dos, &fd), 1);
  const BYTE* b = fd.bytes;
  EXPECT_EQ(compat_le::Get32(b + 0), 0x21u);
  FILETIME16 expect{};
  ASSERT_EQ(DatePartsToFileTime(&expect, 1997, 8, 23, 17, 42, 58), 1);
  // The DOS record has a single date and time, so all three file times in the result must be equal
  // to it.
  for (size_t at : {4, 12, 20}) {
    EXPECT_EQ(compat_le::Get32(b + at), expect.dwLowDateTime) << at;
    EXPECT_EQ(compat_le::Get32(b + at + 4), expect.dwHighDateTime) << at;
  }
  EXPECT_EQ(compat_le::Get32(b + 28), 0u);
  // Size low part, little-endian.
  EXPECT_EQ(b[32], 0x78);
  EXPECT_EQ(b[33], 0x56);
  EXPECT_EQ(b[34], 0x34);
  EXPECT_EQ(b[35], 0x12);
  for (size_t i = 36; i < 44; ++i) EXPECT_EQ(b[i], 0) << i;
  // The long name takes bytes 44 to 303, which is 260 with its closing zero. The short name
  // follows at 304 with 14 bytes, up to 317.
  EXPECT_STREQ(reinterpret_cast<const char*>(b + 44), dos.longName);
  EXPECT_EQ(fd.FileName(), dos.longName);
  EXPECT_STREQ(reinterpret_cast<const char*>(b + 304), "LONGNA~1.TXT");
  EXPECT_EQ(fd.ShortName(), "LONGNA~1.TXT");
  // The search state of the DOS record travels along behind the names, which lets FindDataToDos
  // restore it.
  for (int i = 0; i < 21; ++i) EXPECT_EQ(b[318 + i], i + 1) << i;
}

TEST(FindRecord, RoundTripKeepsTheSearchState) {
  DOSFINDDATA dos = SampleDos();
  WIN16_FIND_DATA fd;
  ASSERT_EQ(FindDataFromDos(&dos, &fd), 1);
  DOSFINDDATA back;
  // A nonzero fill shows that the fields come from the conversion and not from cleared memory.
  std::memset(&back, 0x55, sizeof back);
  ASSERT_EQ(FindDataToDos(&fd, &back), 1);
  EXPECT_EQ(std::memcmp(back.reserved, dos.reserved, sizeof dos.reserved), 0);
  EXPECT_EQ(back.attrib, dos.attrib);
  EXPECT_EQ(back.wr_date, dos.wr_date);
  EXPECT_EQ(back.wr_time, dos.wr_time);
  EXPECT_EQ(uint32_t(back.size), uint32_t(dos.size));  // copies: the records are packed
  EXPECT_STREQ(back.name, dos.name);
  EXPECT_STREQ(back.longName, dos.longName);
}

TEST(FindRecord, NamesWithoutTerminatorOrLongName) {
  DOSFINDDATA dos = SampleDos();
  // The 14-byte short name field has room for all 13 characters and a zero, so nothing is cut even
  // though the source has no terminator.
  std::memset(dos.name, 'N', sizeof dos.name);  // all 13 bytes used, no zero
  std::memset(dos.longName, 0, sizeof dos.longName);
  WIN16_FIND_DATA fd;
  ASSERT_EQ(FindDataFromDos(&dos, &fd), 1);
  EXPECT_EQ(fd.ShortName(), std::string(13, 'N'));
  EXPECT_EQ(fd.FileName(), std::string(13, 'N'));  // no long name: the DOS name

  // Here the long name is the one without a zero. It has to stop at 259 characters so that byte 44
  // + 259 = 303 can end the string before the short name begins.
  std::memset(dos.longName, 'L', sizeof dos.longName);
  ASSERT_EQ(FindDataFromDos(&dos, &fd), 1);
  EXPECT_EQ(fd.FileName(), std::string(259, 'L'));
  EXPECT_EQ(fd.bytes[44 + 259], 0);
  EXPECT_EQ(fd.ShortName(), std::string(13, 'N'));
}

TEST(FindRecord, UnconvertibleDateGivesZeroTimes) {
  DOSFINDDATA dos = SampleDos();
  // Date 0 means month 0 and day 0, which is no calendar day. The 0 returned reports the date
  // alone: names and size are still usable.
  dos.wr_date = 0;
  WIN16_FIND_DATA fd;
  EXPECT_EQ(FindDataFromDos(&dos, &fd), 0);
  EXPECT_EQ(fd.LastWriteTime().dwLowDateTime, 0u);
  EXPECT_EQ(fd.LastWriteTime().dwHighDateTime, 0u);
  EXPECT_EQ(fd.FileName(), dos.longName);  // the rest is still filled
  EXPECT_EQ(fd.SizeLow(), uint32_t(dos.size));
}

}  // namespace
