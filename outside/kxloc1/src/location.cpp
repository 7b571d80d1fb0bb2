#include <sys/stat.h>

#include <string>

#include "kxloc1.h"

namespace {

const char kSection[] = "Location";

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
  if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) file += "/LOCATION.INI";
  struct stat existing {};
  if (stat(file.c_str(), &existing) != 0) {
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

KXLOCATIONSTRUCT* READLOCATIONSTRUCT(const char* locationPath) {
  static KXLOCATIONSTRUCT rec;
  if (!locationPath || !*locationPath) return nullptr;
  struct stat st {};
  if (stat(locationPath, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  char name[50] = {};
  GetPrivateProfileString(kSection, "Name", "", name, sizeof name, locationPath);
  if (!name[0]) return nullptr;
  memset(rec.bytes, 0, sizeof rec.bytes);
  struct Field {
    const char* key;
    int offset;
    int size;
  };
  const Field fields[] = {{"AreaCode", KXLOC_AREACODE, 16},       {"OutsideLine", KXLOC_OUTSIDELINE, 16},
                          {"LongDistance", KXLOC_LONGDISTANCE, 16}, {"International", KXLOC_INTERNATIONAL, 16},
                          {"CallWaiting", KXLOC_CALLWAITING, 16},   {"City", KXLOC_CITY, 50}};
  for (const Field& f : fields) {
    char value[64] = {};
    GetPrivateProfileString(kSection, f.key, "", value, sizeof value, locationPath);
    PutText(rec, f.offset, f.size, value);
  }
  PutText(rec, KXLOC_NAME, 50, name);
  UINT country = GetPrivateProfileInt(kSection, "CountryCode", 1, locationPath);
  rec.bytes[KXLOC_COUNTRYCODE] = BYTE(country & 0xFF);
  rec.bytes[KXLOC_COUNTRYCODE + 1] = BYTE((country >> 8) & 0xFF);
  return &rec;
}

void ADDCUSTOMIZATIONTODIALSTR(char* number, int, int, char dialMethod, WORD* result, const char* locationPath) {
  if (result) *result = 1;
  if (!number) return;
  KXLOCATIONSTRUCT* loc = READLOCATIONSTRUCT(locationPath);
  if (!loc) return;
  if (dialMethod == '1') {
    if (result) *result = 0;
    return;
  }
  std::string out = loc->Text(KXLOC_OUTSIDELINE);
  out += std::string(number, strnlen(number, 255));
  if (out.size() > 255) return;
  memcpy(number, out.c_str(), out.size() + 1);
  if (result) *result = 0;
}
