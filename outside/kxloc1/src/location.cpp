/*
 * Keeps a dialing location as INI text and rewrites phone numbers by its rules. A location is
 * handled as a record of fixed byte offsets, which the read and write functions convert to and
 * from the file's keys. To dial, a number is split into country, area and local part, recomposed
 * for the method with the location's prefixes, and then stripped to dial characters. Both number
 * functions read the location again on each call, into the same static record that
 * READLOCATIONSTRUCT answers, so a caller still holding that record sees it overwritten. The
 * static results also mean that calls must not overlap between threads.
 */
#include <sys/stat.h>

#include <cctype>
#include <string>

#include "kxloc1.h"

namespace {

const char kSection[] = "Location";

// Clearing the field first and copying at most size - 1 bytes leaves a terminating zero: a 16-byte
// field holds 15 characters. LocationRules depends on it, since it reads the fields as plain C
// strings.
void PutText(KXLOCATIONSTRUCT& rec, int offset, int size, const char* text) {
  memset(rec.bytes + offset, 0, (size_t)size);
  if (text) memcpy(rec.bytes + offset, text, strnlen(text, (size_t)size - 1));
}

}  // namespace

const char* CREATELOCATION(const char* city, const char* path, const char* areaCode, int countryCode) {
  static std::string result;
  result.clear();
  if (!path || !*path) return "";
  std::string file = path;
  struct stat st {};
  // Only an existing folder gets the file name added; a path that does not exist yet is taken as
  // the file itself.
  if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) file += "/LOCATION.INI";
  struct stat existing {};
  // An existing file keeps its contents, and its path is answered all the same.
  if (stat(file.c_str(), &existing) != 0) {
    // The name must not be empty, because READLOCATIONSTRUCT refuses a file without one.
    std::string name = city && *city ? city : "Default";
    if (!WritePrivateProfileString(kSection, "Name", name.c_str(), file.c_str())) return "";
    WritePrivateProfileString(kSection, "City", city ? city : "", file.c_str());
    WritePrivateProfileString(kSection, "AreaCode", areaCode ? areaCode : "", file.c_str());
    WritePrivateProfileString(kSection, "CountryCode", std::to_string(countryCode & 0xFFFF).c_str(),
                              file.c_str());
    WritePrivateProfileString(kSection, "OutsideLine", "", file.c_str());
    WritePrivateProfileString(kSection, "LongDistance", "1", file.c_str());
    WritePrivateProfileString(kSection, "International", "011", file.c_str());
    WritePrivateProfileString(kSection, "CallWaiting", "", file.c_str());
  }
  result = file;
  return result.c_str();
}

namespace {
// The text fields of a location and their keys in the file.
struct Field {
  const char* key;
  int offset;
  int size;
};
// Name and country code are handled apart: an empty name has a meaning of its own, and the code is
// a number.
const Field kFields[] = {{"AreaCode", KXLOC_AREACODE, 16},       {"OutsideLine", KXLOC_OUTSIDELINE, 16},
                         {"LongDistance", KXLOC_LONGDISTANCE, 16}, {"International", KXLOC_INTERNATIONAL, 16},
                         {"CallWaiting", KXLOC_CALLWAITING, 16},   {"City", KXLOC_CITY, 50}};

// The length is bounded by the field, so a caller's record whose field is filled to the last byte
// without a zero is still read within it.
std::string FieldText(const KXLOCATIONSTRUCT& rec, int offset, int size) {
  return std::string(rec.Text(offset), strnlen(rec.Text(offset), size_t(size)));
}
}  // namespace

// Stops at the first key that fails; the keys written before it stay in the file.
int WRITELOCATIONSTRUCT(const char* locationPath, const KXLOCATIONSTRUCT* location) {
  if (!locationPath || !*locationPath || !location) return 0;
  const std::string name = FieldText(*location, KXLOC_NAME, 50);
  if (!WritePrivateProfileString(kSection, "Name", name.empty() ? "Default" : name.c_str(), locationPath)) return 0;
  for (const Field& f : kFields)
    if (!WritePrivateProfileString(kSection, f.key, FieldText(*location, f.offset, f.size).c_str(), locationPath))
      return 0;
  return WritePrivateProfileString(kSection, "CountryCode", std::to_string(location->CountryCode()).c_str(),
                                   locationPath)
             ? 1
             : 0;
}

KXLOCATIONSTRUCT* READLOCATIONSTRUCT(const char* locationPath) {
  static KXLOCATIONSTRUCT rec;
  if (!locationPath || !*locationPath) return nullptr;
  struct stat st {};
  if (stat(locationPath, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  char name[50] = {};
  GetPrivateProfileString(kSection, "Name", "", name, sizeof name, locationPath);
  if (!name[0]) return nullptr;
  // The shared record is cleared only after the file and its name have been accepted, so a failed
  // read leaves the previous record intact.
  memset(rec.bytes, 0, sizeof rec.bytes);
  for (const Field& f : kFields) {
    char value[64] = {};
    GetPrivateProfileString(kSection, f.key, "", value, sizeof value, locationPath);
    PutText(rec, f.offset, f.size, value);
  }
  PutText(rec, KXLOC_NAME, 50, name);
  // A file without a country code counts as country 1. The code is stored low byte first: 358
  // (0x0166) becomes 0x66, 0x01.
  UINT country = GetPrivateProfileInt(kSection, "CountryCode", 1, locationPath);
  rec.bytes[KXLOC_COUNTRYCODE] = BYTE(country & 0xFF);
  rec.bytes[KXLOC_COUNTRYCODE + 1] = BYTE((country >> 8) & 0xFF);
  return &rec;
}

namespace {

// The position in this string is the method index, which also orders kMethodNames and the cases of
// Compose; all three must change together.
const char kMethodCodes[KXLOC_METHODCOUNT + 1] = "0123456789ABCDE";
const char* const kMethodNames[KXLOC_METHODCOUNT] = {
    "Location default",
    "Dial as entered",
    "Local call",
    "Long distance",
    "International",
    "Internal extension",
    "Default, call waiting off",
    "Default, tone dialing",
    "Default, pulse dialing",
    "Default, wait for dial tone",
    "Default, pause after outside line",
    "Default, no outside line",
    "Local with area code",
    "Long distance, call waiting off",
    "International, call waiting off",
};

int MethodIndex(char code) {
  // The log manager's list stores the method's index as its code.
  if ((unsigned char)code < KXLOC_METHODCOUNT) return (unsigned char)code;
  // A zero byte never gets here, which matters because strchr would find the string's terminator
  // and give index 15, past the names. 'A' gives 10; a lower-case 'a' is unknown and gives -1.
  const char* p = strchr(kMethodCodes, code);
  return p ? int(p - kMethodCodes) : -1;
}

// A number split into its parts; full when written "+country (area) local".
struct Parts {
  bool full = false;
  std::string country, area, local;
};

// "+1 (212) 555-0100" gives country "1", area "212" and local " 555-0100", with its leading blank.
// Without brackets the area stays empty: "+44 20 7946" has the local part "20 7946".
Parts Split(const std::string& number) {
  Parts parts;
  size_t i = number.find_first_not_of(' ');
  if (i == std::string::npos || number[i] != '+') {
    // Without a leading plus the whole text is the local part, brackets included.
    parts.local = number;
    return parts;
  }
  parts.full = true;
  ++i;
  while (i < number.size() && isdigit((unsigned char)number[i])) parts.country += number[i++];
  while (i < number.size() && number[i] == ' ') ++i;
  if (i < number.size() && number[i] == '(') {
    size_t close = number.find(')', i);
    if (close != std::string::npos) {
      parts.area = number.substr(i + 1, close - i - 1);
      i = close + 1;
    }
  }
  parts.local = number.substr(i);
  return parts;
}

// Drops what only makes a number readable; false when a character is left
// that a modem does not dial.
bool DialCharacters(const std::string& in, std::string* out) {
  out->clear();
  for (char c : in) {
    if (strchr(" ()-.", c)) continue;
    if (!isdigit((unsigned char)c) && !strchr("*#,WwPpTt@!", c)) return false;
    *out += c;
  }
  return true;
}

struct Rules {
  std::string outside, longDistance, international, callWaiting, area, country;
};

Rules LocationRules(const KXLOCATIONSTRUCT& loc) {
  Rules r;
  r.outside = loc.Text(KXLOC_OUTSIDELINE);
  r.longDistance = loc.Text(KXLOC_LONGDISTANCE);
  r.international = loc.Text(KXLOC_INTERNATIONAL);
  r.callWaiting = loc.Text(KXLOC_CALLWAITING);
  r.area = loc.Text(KXLOC_AREACODE);
  r.country = std::to_string(loc.CountryCode());
  return r;
}

// Compares digits only, so "2-12" equals "212"; leading zeros count.
bool SameDigits(const std::string& a, const std::string& b) {
  std::string x, y;
  for (char c : a)
    if (isdigit((unsigned char)c)) x += c;
  for (char c : b)
    if (isdigit((unsigned char)c)) y += c;
  return x == y;
}

// What the default rules dial, without the outside-line code.
std::string DefaultCore(const Parts& p, const Rules& r) {
  // Country is tested before area, and an empty part counts as the location's own. With country 1,
  // area 212 and prefixes "1" and "011", "+44 (20) 7946" gives "011" "44" "20" " 7946", and "+1
  // (415) 5550100" gives "1" "415" " 5550100".
  if (!p.full) return p.local;
  if (!p.country.empty() && !SameDigits(p.country, r.country))
    return r.international + p.country + p.area + p.local;
  if (!p.area.empty() && !SameDigits(p.area, r.area)) return r.longDistance + p.area + p.local;
  return p.local;
}

// The result may still hold blanks and brackets; the caller filters them through DialCharacters.
std::string Compose(int method, const std::string& number, const Rules& r) {
  Parts p = Split(number);
  const std::string area = p.area.empty() ? r.area : p.area;
  const std::string country = p.country.empty() ? r.country : p.country;
  const std::string core = DefaultCore(p, r);
  const std::string longDistance = r.outside + r.longDistance + area + p.local;
  const std::string international = r.outside + r.international + country + area + p.local;
  switch (method) {
    case 1: return number;
    case 2: return r.outside + p.local;
    case 3: return longDistance;
    case 4: return international;
    case 5: return p.local;
    case 6: return r.callWaiting + r.outside + core;
    case 7: return "T" + r.outside + core;
    case 8: return "P" + r.outside + core;
    case 9: return r.outside + "W" + core;
    case 10: return r.outside + "," + core;
    case 11: return core;
    case 12: return r.outside + area + p.local;
    case 13: return r.callWaiting + longDistance;
    case 14: return r.callWaiting + international;
    default: return r.outside + core;
  }
}

}  // namespace

char KXLOCMETHODCODE(int index) { return index >= 0 && index < KXLOC_METHODCOUNT ? kMethodCodes[index] : 0; }

const char* GETDIALMETHODNAME(char code, const KXLOCATIONSTRUCT*, char* text) {
  int index = MethodIndex(code);
  const char* name = index < 0 ? "" : kMethodNames[index];
  if (text) lstrcpyn(text, name, 80);
  return name;
}

void ADDCUSTOMIZATIONTODIALSTR(char* number, int, int, char dialMethod, WORD* result, const char* locationPath) {
  // Set to failure first, so that each early return below reports the number as unchanged.
  if (result) *result = 1;
  if (!number) return;
  KXLOCATIONSTRUCT* loc = READLOCATIONSTRUCT(locationPath);
  if (!loc) return;
  int method = MethodIndex(dialMethod);
  // Dialing as entered still needs a readable location, but skips the character and length checks.
  if (method == 1) {
    if (result) *result = 0;
    return;
  }
  std::string dial;
  if (!DialCharacters(Compose(method < 0 ? 0 : method, std::string(number, strnlen(number, 255)),
                              LocationRules(*loc)),
                      &dial))
    return;
  if (dial.size() > 255) return;
  // The result can be longer than the number was, so the caller's buffer needs room for 256 bytes.
  memcpy(number, dial.c_str(), dial.size() + 1);
  if (result) *result = 0;
}

const char* FORMATEDDIALSTRING(const char* number, const char* locationPath) {
  static std::string shown;
  shown.clear();
  if (!number) return "";
  shown.assign(number, strnlen(number, 255));
  KXLOCATIONSTRUCT* loc = READLOCATIONSTRUCT(locationPath);
  Parts p = Split(shown);
  if (!loc || !p.full) return shown.c_str();
  Rules r = LocationRules(*loc);
  size_t start = p.local.find_first_not_of(' ');
  std::string local = start == std::string::npos ? "" : p.local.substr(start);
  // A number of another country is shown whole, as written.
  if (!p.country.empty() && !SameDigits(p.country, r.country)) return shown.c_str();
  if (!p.area.empty() && !SameDigits(p.area, r.area)) {
    // Split copied the parts, so shown can be overwritten here. From area 212, "+1 (415) 555-0100"
    // shows as "(415) 555-0100".
    shown = "(" + p.area + ") " + local;
  } else {
    shown = local;
  }
  return shown.c_str();
}
