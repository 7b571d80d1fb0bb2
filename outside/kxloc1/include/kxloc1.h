// Dialing locations: where the computer dials from and the rules that turn a
// number into what the modem dials there.  A location file is INI text in
// the suite folder, section "Location".
#pragma once

#include "windows.h"

#include <array>
#include <cstdint>
#include <cstring>

// The location record READLOCATIONSTRUCT answers, as byte offsets.
#define KXLOC_AREACODE 0        // char[16]
#define KXLOC_COUNTRYCODE 16    // 16-bit little-endian
#define KXLOC_OUTSIDELINE 18    // char[16]: dialled first to reach an outside line
#define KXLOC_LONGDISTANCE 34   // char[16]: dialled before another area's number
#define KXLOC_INTERNATIONAL 50  // char[16]: dialled before another country's number
#define KXLOC_CALLWAITING 66    // char[16]: turns call waiting off
#define KXLOC_CITY 82           // char[50]
#define KXLOC_NAME 308          // char[50]: the location's name
#define KXLOC_RECORDSIZE 358
static_assert(KXLOC_CITY + 50 <= KXLOC_NAME, "location fields overlap");
static_assert(KXLOC_NAME + 50 == KXLOC_RECORDSIZE, "location record size");

struct KXLOCATIONSTRUCT {
  BYTE bytes[KXLOC_RECORDSIZE];
  const char* Text(int offset) const { return reinterpret_cast<const char*>(bytes + offset); }
  WORD CountryCode() const { return WORD(bytes[KXLOC_COUNTRYCODE] | (bytes[KXLOC_COUNTRYCODE + 1] << 8)); }
};

// Makes the location file when it is missing: named after the city, with
// the area code and country code given.  path is the file or the folder to
// make it in (then "LOCATION.INI").  Answers the file's path (valid until the
// next call), or "" when it could not be written.
const char* CREATELOCATION(const char* city, const char* path, const char* areaCode, int countryCode);

// The current location of the file, or NULL when the file cannot be read.
// The record stays valid until the next call.
KXLOCATIONSTRUCT* READLOCATIONSTRUCT(const char* locationPath);
// Writes the record's fields (its name, city, codes and prefixes) as the
// file's current location; 1 when written, 0 when the file cannot be.
int WRITELOCATIONSTRUCT(const char* locationPath, const KXLOCATIONSTRUCT* location);

// The fifteen dialing methods, codes '0'-'9' then 'A'-'E' (a byte 0 to 14
// counts as the method of that index, as the log manager's list stores it;
// any other code dials as '0' does).  A number is either as
// the user wrote it or in the full form "+country (area) local"; each method
// builds what the modem dials from the number and the location:
//   '0' Location default: a number in full form gets the international
//       prefix and country code when its country is another, else the
//       long-distance prefix and area code when its area is another; the
//       outside-line code goes in front.  Other numbers: outside-line code
//       and the number.
//   '1' Dial as entered: the number as it stands.
//   '2' Local call: outside line and the local part only.
//   '3' Long distance: outside line, long-distance prefix, area code (the
//       number's, else the location's), local part.
//   '4' International: outside line, international prefix, country code
//       (the number's, else the location's), area code, local part.
//   '5' Internal extension: the local part only, no prefixes.
//   '6' Default, call waiting off: the call-waiting code, then as '0'.
//   '7' Default, tone: "T", then as '0'.    '8' Default, pulse: "P", then as '0'.
//   '9' Default, wait for dial tone: as '0' with "W" after the outside line.
//   'A' Default, pause: as '0' with "," after the outside line.
//   'B' Default, no outside line: as '0' without the outside-line code.
//   'C' Local with area code: outside line, area code, local part.
//   'D' Long distance, call waiting off: the call-waiting code, then as '3'.
//   'E' International, call waiting off: the call-waiting code, then as '4'.
// Every method but '1' leaves only dial characters (digits, * # , W P T @ !):
// the blanks, brackets, hyphens and dots of a written number are dropped.
#define KXLOC_METHODCOUNT 15

// The code of method index 0-14 ('0'-'9', 'A'-'E'); 0 for another index.
char KXLOCMETHODCODE(int index);
// The name of a dialing method (its code as above).  The name does not
// depend on the location, which may be NULL; when text is given, the name is
// copied into it (80 bytes).  An unknown code answers "" (text emptied).
const char* GETDIALMETHODNAME(char code, const KXLOCATIONSTRUCT* location, char* text);

// Rewrites number (in place, a text of at most 255 characters) by the
// location's rules for the dial method.  *result: 0 rewritten, 1 left as it
// was (no location, a character that cannot be dialled, or the result would
// not fit).
void ADDCUSTOMIZATIONTODIALSTR(char* number, int reserved1, int reserved2, char dialMethod, WORD* result,
                               const char* locationPath);

// The number as it is shown: a number in full form is shortened to what
// matters from the location ("(area) local" in the same country, the local
// part in the same area); other numbers as they stand.  Valid until the
// next call; "" for a null number.
const char* FORMATEDDIALSTRING(const char* number, const char* locationPath);
