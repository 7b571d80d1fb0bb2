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

// Rewrites number (in place, a text of at most 255 characters) by the
// location's rules for the dial method: '0' (or the character 0) and every
// method but '1' put the outside-line code in front; '1' dials the number
// as it stands.  *result: 0 rewritten, 1 left as it was (no location, or the
// result would not fit).
void ADDCUSTOMIZATIONTODIALSTR(char* number, int reserved1, int reserved2, char dialMethod, WORD* result,
                               const char* locationPath);
