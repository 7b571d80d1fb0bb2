// Texts of job results, and dates and times in the user's [Intl] form.
#include "kxcmmn1.h"

#include <cstdio>
#include <strings.h>
#include <ctime>

namespace {

// Turns codes, times and settings into short texts, and some of them back. The functions that
// return const char* write into a buffer of their own for each thread, so a result holds until the
// same function is called again on that thread, and results of different functions can be used
// side by side. Dates and times go through LocalTime and the [Intl] profile values, which are read
// anew on each call. Codes outside a table get a numbered text or a default.
struct ResultText {
  int code;
  const char* text;
};

// Results the suite's programs store in a record or answer a job start with.
constexpr ResultText kResults[] = {
    {1001, "Fax documents could not be read"},
    {2027, "Fax engine could not be started"},
    {2028, "Documents could not be converted"},
    {6001, "No connection"},
    {6002, "Line busy"},
    {6003, "No answer"},
    {6004, "No dial tone"},
    {6005, "Fax canceled"},
    {6006, "No fax pages received"},
    {6007, "Serial port not available"},
    {6008, "Received fax could not be stored"},
    {6009, "Fax record could not be written"},
    {6020, "Fax page refused by the remote fax"},
    {6021, "Fax call broke off before all pages were sent"},
    {6022, "No fax machine answered"},
    {6023, "Fax machines could not agree on a way to send"},
    {6024, "Fax class not supported by the engine"},
    {7002, "Fax is not enabled on this line"},
    {7009, "Modem is in use"},
};

// One [Intl] text of WIN.INI, the default for a missing or empty value.
std::string Intl(const char* key, const char* def) {
  // Room for 15 characters and the zero; a longer profile value is cut.
  char buf[16] = "";
  GetProfileString("Intl", key, def, buf, sizeof buf);
  return buf[0] ? std::string(buf) : std::string(def);
}

bool LocalTime(long time, std::tm& tm) {
  const std::time_t t = std::time_t(time);
  return localtime_r(&t, &tm) != nullptr;
}

}  // namespace

const char* GETERRSTRING(int result) {
  static thread_local char buf[64];
  buf[0] = 0;
  // Success is an empty text, not a message.
  if (result == 0) return buf;
  for (const auto& r : kResults) {
    if (r.code == result) {
      std::snprintf(buf, sizeof buf, "%s", r.text);
      return buf;
    }
  }
  std::snprintf(buf, sizeof buf, "Error %d", result);
  return buf;
}

const char* FORMATDATESTRING(long time, int form) {
  static thread_local char buf[32];
  buf[0] = 0;
  std::tm tm{};
  if (!LocalTime(time, tm)) return buf;
  // Values out of range give the default order, as Windows did.
  const UINT order = GetProfileInt("Intl", "iDate", 0);
  // The separator may be longer than one character; snprintf cuts whatever would pass the end of
  // the buffer.
  const std::string sep = Intl("sDate", "/");
  // Form 1 gives four digits, any other form two: a tm_year of 124 becomes 2024 or 24.
  const int year = form == 1 ? tm.tm_year + 1900 : tm.tm_year % 100;
  const int month = tm.tm_mon + 1, day = tm.tm_mday;
  const char* s = sep.c_str();
  // The star takes the year's width from the arguments, so 2005 in two digits is "05" and not "5".
  if (order == 1) std::snprintf(buf, sizeof buf, "%02d%s%02d%s%0*d", day, s, month, s, form == 1 ? 4 : 2, year);
  else if (order == 2) std::snprintf(buf, sizeof buf, "%0*d%s%02d%s%02d", form == 1 ? 4 : 2, year, s, month, s, day);
  else std::snprintf(buf, sizeof buf, "%02d%s%02d%s%0*d", month, s, day, s, form == 1 ? 4 : 2, year);
  return buf;
}

const char* FORMATTIMESTRING(long time) {
  static thread_local char buf[48];
  buf[0] = 0;
  std::tm tm{};
  if (!LocalTime(time, tm)) return buf;
  const std::string sep = Intl("sTime", ":");
  const char* s = sep.c_str();
  if (GetProfileInt("Intl", "iTime", 0) == 1) {
    std::snprintf(buf, sizeof buf, "%02d%s%02d%s%02d", tm.tm_hour, s, tm.tm_min, s, tm.tm_sec);
    return buf;
  }
  // An empty s1159 or s2359 writes no suffix at all.
  char suffix[16] = "";
  if (tm.tm_hour < 12) GetProfileString("Intl", "s1159", "AM", suffix, sizeof suffix);
  else GetProfileString("Intl", "s2359", "PM", suffix, sizeof suffix);
  // Hours 0 and 12 both show as 12, and 13 shows as 1.
  const int hour = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
  std::snprintf(buf, sizeof buf, "%d%s%02d%s%02d%s%s", hour, s, tm.tm_min, s, tm.tm_sec, suffix[0] ? " " : "", suffix);
  return buf;
}

const char* GETXFERSTATUS(long code) {
  static const char* const kTexts[] = {
      "Idle",                  "Waiting for the other side...", "Sending file...", "Receiving file...",
      "Checking data...",      "Retrying...",                   "Canceling...",    "Transfer complete",
      "Transfer canceled",     "Transfer failed",
  };
  static thread_local char buf[32];
  // The table's position is the code, so a new text may only be added at the end; 10 gives "Status
  // 10".
  if (code >= 0 && code < long(sizeof kTexts / sizeof kTexts[0]))
    std::snprintf(buf, sizeof buf, "%s", kTexts[code]);
  else
    std::snprintf(buf, sizeof buf, "Status %ld", code);
  return buf;
}

namespace {
// The index is the code in both directions, and the speeds must rise for the search below to work.
constexpr unsigned kFaxSpeeds[] = {2400, 4800, 7200, 9600, 12000, 14400};
}

int UINTTOFAXBAUDS(unsigned speed) {
  // Rounds down to a listed speed: 10000 passes 9600 but not 12000 and gives 3. Anything under
  // 2400 also gives 0.
  int code = 0;
  for (int i = 0; i < int(sizeof kFaxSpeeds / sizeof kFaxSpeeds[0]); ++i)
    if (speed >= kFaxSpeeds[i]) code = i;
  return code;
}

unsigned FAXBAUDSTOUINT(int code) {
  // A code outside the table gives 9600, not an error.
  if (code < 0 || code >= int(sizeof kFaxSpeeds / sizeof kFaxSpeeds[0])) return 9600;
  return kFaxSpeeds[code];
}

int STRINGTOFLOWCONTROLS(const char* text) {
  // Hardware, 1, is the answer for null and for any text not known.
  if (!text) return 1;
  while (*text == ' ') ++text;
  // Only the beginning is compared, without case, so "Software" and "Xon/Xoff" both give 2.
  if (strncasecmp(text, "none", 4) == 0) return 0;
  if (strncasecmp(text, "soft", 4) == 0 || strncasecmp(text, "xon", 3) == 0) return 2;
  return 1;
}

char* FLOWCONTROLSTOSTRING(int value, char* out) {
  // The caller's buffer must hold 10 bytes; the longest texts need 9 with their zero. Values other
  // than 0 and 2 read as hardware, in step with STRINGTOFLOWCONTROLS.
  std::snprintf(out, 10, "%s", value == 0 ? "None" : value == 2 ? "Software" : "Hardware");
  return out;
}
