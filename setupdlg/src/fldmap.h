// The grid field-map store: a grid's column layout kept under a map name in
// the suite's field-map file (long-string item 8 in the suite folder).
#pragma once

#include <string>

#include "windows.h"

class CDBMAP {
 public:
  static constexpr int kFields = 64, kSlots = 512;
  struct FieldRecord {
    std::string name;  // no blanks: the stored form separates by blanks
    short values[5] = {};
    std::string second;  // at most 11 characters
  };
  CDBMAP();
  void SetMapName(const char* name);
  const std::string& MapName() const { return m_name; }
  const std::string& Path() const { return m_path; }

  // The map's own slot, else -1.
  int FindSlot(const char* name) const;
  // 1 when at least one field record was read.
  int Load(int n);
  int Save(int n);
  // The n-th usable map name; 1 when found.
  int MapNameByNumber(int n, std::string* out) const;
  int DeleteMap();

  FieldRecord fields[kFields];
  std::string description;
  short fieldMap[kFields] = {};
  short height = 20, sortOn = 0, rowButtonWidth = 20, rowButtonHeight = 25;

 private:
  std::string m_path, m_name;
};
