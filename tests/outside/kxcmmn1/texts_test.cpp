// Result texts, and dates and times in the [Intl] form WIN.INI gives.
#include "kxcmmn1.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// The parts are read as local time and the result is narrowed to long, the type the formatting
// calls are given here, so the expected texts hold in any time zone.
long LocalStamp(int year, int month, int day, int hour, int minute, int second) {
  return long(PelquinLocalTime(year, month, day, hour, minute, second));
}

struct IntlCase {
  const char* iDate;
  const char* sDate;
  const char* iTime;
  const char* sTime;
  const char* s1159;
  const char* s2359;
  const char* date1;  // form 1
  const char* date0;  // form 0
  const char* morning;
  const char* evening;
};

TEST(FormatDateTime, FollowsIntl) {
  const long morning = LocalStamp(2026, 3, 7, 9, 5, 2);
  const long evening = LocalStamp(2026, 3, 7, 21, 45, 30);
  // A null pointer removes the key, so the first row shows the built-in defaults, and the last row
  // must fall back to those same texts. Empty is not the same as missing: an empty s1159 drops the
  // suffix and its space ("9:05:02"), while an empty sDate or sTime counts as bad and gives "/" or
  // ":" again.
  const IntlCase cases[] = {
      {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "03/07/2026", "03/07/26", "9:05:02 AM", "9:45:30 PM"},
      {"1", ".", "1", ".", nullptr, nullptr, "07.03.2026", "07.03.26", "09.05.02", "21.45.30"},
      {"2", "-", "0", ":", "vorm", "nachm", "2026-03-07", "26-03-07", "9:05:02 vorm", "9:45:30 nachm"},
      {"0", "/", "0", ":", "", "", "03/07/2026", "03/07/26", "9:05:02", "9:45:30"},
      {"7", "", "5", "", nullptr, nullptr, "03/07/2026", "03/07/26", "9:05:02 AM", "9:45:30 PM"},  // bad values
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date1);
    // A null key deletes the whole section, so no key of the row before can leak into this one.
    WriteProfileString("Intl", nullptr, nullptr);
    WriteProfileString("Intl", "iDate", c.iDate);
    WriteProfileString("Intl", "sDate", c.sDate);
    WriteProfileString("Intl", "iTime", c.iTime);
    WriteProfileString("Intl", "sTime", c.sTime);
    WriteProfileString("Intl", "s1159", c.s1159);
    WriteProfileString("Intl", "s2359", c.s2359);
    // Form 1 has a four-digit year and form 0 a two-digit one, in the same field order. With iTime
    // "1" the hour is padded and runs to 23 (09.05.02, 21.45.30); with "0" it is neither (9:05:02,
    // 9:45:30).
    EXPECT_STREQ(c.date1, FORMATDATESTRING(morning, 1));
    EXPECT_STREQ(c.date0, FORMATDATESTRING(morning, 0));
    EXPECT_STREQ(c.morning, FORMATTIMESTRING(morning));
    EXPECT_STREQ(c.evening, FORMATTIMESTRING(evening));
  }
  // The section is cleared again because the checks below expect the default forms.
  WriteProfileString("Intl", nullptr, nullptr);
  // Date and time keep buffers of their own, so one print can take both.
  const char* d = FORMATDATESTRING(LocalStamp(2026, 12, 31, 0, 0, 0), 1);
  const char* t = FORMATTIMESTRING(LocalStamp(2026, 12, 31, 12, 0, 0));
  EXPECT_STREQ("12/31/2026", d);
  EXPECT_STREQ("12:00:00 PM", t);
  // Hours 0 and 12 both print as 12, so the suffix alone tells midnight from noon.
  EXPECT_STREQ("12:00:00 AM", FORMATTIMESTRING(LocalStamp(2026, 12, 31, 0, 0, 0)));
}

TEST(ErrString, KnownAndUnknownResults) {
  // Result 0 gives an empty text, not "Error 0". A number without a text of its own is printed as
  // it is, with its sign.
  EXPECT_STREQ("", GETERRSTRING(0));
  EXPECT_STREQ("No connection", GETERRSTRING(6001));
  EXPECT_STREQ("Modem is in use", GETERRSTRING(7009));
  EXPECT_STREQ("Line busy", GETERRSTRING(6002));
  EXPECT_STREQ("Fax page refused by the remote fax", GETERRSTRING(6020));
  EXPECT_STREQ("Error 1234", GETERRSTRING(1234));
  EXPECT_STREQ("Error -5", GETERRSTRING(-5));
}

}  // namespace

namespace {

TEST(FaxBauds, SpeedsToCodesAndBack) {
  struct Case {
    unsigned speed;
    // A speed takes the code of the highest step it reaches: 4799 is still code 0, 4800 is code 1,
    // and 28800 stays at the top code 5. Going back, codes outside 0 to 5 give 9600.
    int code;
  } cases[] = {{0, 0}, {2400, 0}, {4799, 0}, {4800, 1}, {7200, 2}, {9600, 3}, {12000, 4}, {14400, 5}, {28800, 5}};
  for (const auto& c : cases) EXPECT_EQ(c.code, UINTTOFAXBAUDS(c.speed)) << c.speed;
  EXPECT_EQ(12000u, FAXBAUDSTOUINT(4));
  EXPECT_EQ(9600u, FAXBAUDSTOUINT(-1));
  EXPECT_EQ(9600u, FAXBAUDSTOUINT(6));
}

TEST(FlowControls, TextsToValues) {
  // The match ignores case and accepts the short form "xon/xoff". Empty and null texts give 1, the
  // hardware value, not 0.
  EXPECT_EQ(0, STRINGTOFLOWCONTROLS("None"));
  EXPECT_EQ(2, STRINGTOFLOWCONTROLS("Software (XON/XOFF)"));
  EXPECT_EQ(2, STRINGTOFLOWCONTROLS("xon/xoff"));
  EXPECT_EQ(1, STRINGTOFLOWCONTROLS("Hardware (RTS/CTS)"));
  EXPECT_EQ(1, STRINGTOFLOWCONTROLS(""));
  EXPECT_EQ(1, STRINGTOFLOWCONTROLS(nullptr));
  char text[10];
  EXPECT_STREQ("Software", FLOWCONTROLSTOSTRING(2, text));
}

TEST(XferStatus, KnownAndUnknownCodes) {
  EXPECT_STREQ("Sending file...", GETXFERSTATUS(2));
  EXPECT_STREQ("Status 99", GETXFERSTATUS(99));
  EXPECT_STREQ("Status -1", GETXFERSTATUS(-1));
}

}  // namespace
