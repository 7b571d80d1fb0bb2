// The grid field-map store.
#include "fldmap.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "kxcmmn1.h"
#include "kxstp1.h"

namespace {

const char kFreed[] = "!.!";

std::string Read(const char* section, const char* key, const std::string& file, int size = 260) {
  std::string buf((size_t)size + 1, '\0');
  ::GetPrivateProfileString(section, key, "", buf.data(), size + 1, file.c_str());
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  return buf;
}

std::string SlotKey(int i) { return "Map" + std::to_string(i); }

// A text as the stored form can hold it: no blanks or line ends, bounded.
std::string Word(const std::string& s, size_t limit) {
  std::string w;
  for (char c : s) {
    if (w.size() >= limit) break;
    w += (c == ' ' || c == '\t' || c == '\r' || c == '\n') ? '_' : c;
  }
  return w;
}

}  // namespace

CDBMAP::CDBMAP() {
  CQSETUPPROFILE profile;
  char home[300] = "", file[13] = "";
  profile.GETPROFILE(ELONG_HOMEDIR, home, sizeof home);
  profile.GETPROFILE((ESETUPLONGSTRITEMS)8, file, sizeof file);
  m_path = JOINPATH(home, file);
  for (int i = 0; i < kFields; ++i) fieldMap[i] = (short)i;
}

void CDBMAP::SetMapName(const char* name) { m_name = Word(name ? name : "", 259); }

int CDBMAP::FindSlot(const char* name) const {
  if (!name || !*name) return -1;
  for (int i = 0; i < kSlots; ++i) {
    std::string v = Read("Maps", SlotKey(i).c_str(), m_path);
    if (v.empty()) return -1;
    if (strcasecmp(v.c_str(), name) == 0) return i;
  }
  return -1;
}

int CDBMAP::Load(int n) {
  n = std::clamp(n, 0, (int)kFields);
  const std::string section = std::to_string(FindSlot(m_name.c_str()));
  int read = 0;
  for (int i = 0; i < n; ++i) {
    FieldRecord& f = fields[i];
    std::string v = Read(section.c_str(), ("Field" + std::to_string(i)).c_str(), m_path);
    if (v.empty()) {
      f.name.clear();
      f.values[0] = f.values[1] = f.values[3] = f.values[4] = 0;
      f.second.clear();
      continue;
    }
    std::istringstream in(v);
    std::string name;
    in >> name;
    f.name = Word(name, 255);
    for (short& value : f.values) {
      long x = 0;
      if (in >> x) value = (short)std::clamp<long>(x, -32768, 32767);
      else value = 0;
    }
    std::string second;
    if (f.values[4]) in >> second;
    f.second = Word(second, 11);
    ++read;
  }
  description = Read(section.c_str(), "description", m_path, 80);
  auto number = [&](const char* key, short def) {
    std::string v = Read(section.c_str(), key, m_path, 16);
    return v.empty() ? def : (short)std::clamp<long>(std::strtol(v.c_str(), nullptr, 10), -32768, 32767);
  };
  height = number("height", 20);
  rowButtonHeight = number("rowButtonHeight", 25);
  rowButtonWidth = number("rowButtonWidth", 20);
  sortOn = number("sortOn", 0);
  for (int i = 0; i < kFields; ++i) fieldMap[i] = (short)i;
  std::string order = Read(section.c_str(), "fieldMap", m_path, 1024);
  if (!order.empty()) {
    std::istringstream in(order);
    long x;
    // Only column numbers of this map count; anything else keeps its place.
    for (int i = 0; i < n && (in >> x); ++i)
      if (x >= 0 && x < kFields) fieldMap[i] = (short)x;
  }
  return read > 0 ? 1 : 0;
}

int CDBMAP::Save(int n) {
  if (m_name.empty()) return 0;
  n = std::clamp(n, 0, (int)kFields);
  // The map's own slot first, then the first free one.
  int slot = FindSlot(m_name.c_str());
  if (slot < 0) {
    for (int i = 0; i < kSlots && slot < 0; ++i) {
      std::string v = Read("Maps", SlotKey(i).c_str(), m_path);
      if (v.empty() || v == kFreed) slot = i;
    }
    if (slot < 0) return 0;
    ::WritePrivateProfileString("Maps", SlotKey(slot).c_str(), m_name.c_str(), m_path.c_str());
  }
  const std::string section = std::to_string(slot);
  // Keys of an older layout go with it.
  ::WritePrivateProfileString(section.c_str(), nullptr, nullptr, m_path.c_str());
  char line[400];
  for (int i = 0; i < n; ++i) {
    const FieldRecord& f = fields[i];
    if (f.name.empty()) continue;
    std::snprintf(line, sizeof line, "%s %d %d %d %d %d %s", Word(f.name, 255).c_str(), f.values[0], f.values[1],
                  f.values[2], f.values[3], f.values[4], Word(f.second, 11).c_str());
    ::WritePrivateProfileString(section.c_str(), ("Field" + std::to_string(i)).c_str(), line, m_path.c_str());
  }
  ::WritePrivateProfileString(section.c_str(), "description", description.substr(0, 80).c_str(), m_path.c_str());
  auto put = [&](const char* key, int v) {
    ::WritePrivateProfileString(section.c_str(), key, std::to_string(v).c_str(), m_path.c_str());
  };
  put("height", height);
  put("rowButtonHeight", rowButtonHeight);
  put("rowButtonWidth", rowButtonWidth);
  put("sortOn", sortOn);
  std::string order;
  for (int i = 0; i < n; ++i) order += std::to_string(fieldMap[i]) + " ";
  ::WritePrivateProfileString(section.c_str(), "fieldMap", order.c_str(), m_path.c_str());
  return 1;
}

int CDBMAP::MapNameByNumber(int n, std::string* out) const {
  int counted = 0;
  for (int i = 0; i < kSlots; ++i) {
    std::string v = Read("Maps", SlotKey(i).c_str(), m_path);
    if (v.empty()) break;
    if (v == kFreed) continue;
    if (v.find('.') != std::string::npos && !VALIDATEFILE(v.c_str())) continue;
    if (counted++ == n) {
      if (out) *out = v;
      return 1;
    }
  }
  return 0;
}

int CDBMAP::DeleteMap() {
  if (m_name.find('.') == std::string::npos) return 0;
  int slot = FindSlot(m_name.c_str());
  if (slot <= 0) return 0;
  ::WritePrivateProfileString(std::to_string(slot).c_str(), nullptr, nullptr, m_path.c_str());
  ::WritePrivateProfileString("Maps", SlotKey(slot).c_str(), kFreed, m_path.c_str());
  return 1;
}
