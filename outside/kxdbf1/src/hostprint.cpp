// Printing the host users.
#include <cstdio>

#include "kxdbf1_host.h"

void PRTHOSTUSERDBF::SETFIELDNAME(int field, const char* name) {
  if (field < 1 || field >= (int)hur::FieldCount) return;
  names_[field] = field == 3 ? std::string() : std::string(name ? name : "");
}

std::vector<std::string> PRTHOSTUSERDBF::Heads() {
  std::vector<std::string> heads;
  for (size_t f = 1; f < hur::FieldCount; ++f)
    if (!names_[f].empty()) heads.push_back(names_[f]);
  return heads;
}

bool PRTHOSTUSERDBF::Line(long row, std::vector<std::string>* cells) {
  HOSTUSERRECORDFRAME r;
  if (!table_ || !table_->GETRECORDFROMOFFSET(&r, row, 1, index_)) return false;
  for (size_t f = 1; f < hur::FieldCount; ++f) {
    if (names_[f].empty() || f == 3) continue;
    const hur::Field& field = hur::kFields[f];
    char text[32];
    if (field.size == 2) std::snprintf(text, sizeof text, "%u", r.Get16(field.at));
    else if (field.size == 4) std::snprintf(text, sizeof text, "%ld", (long)r.Get32(field.at));
    else {
      cells->push_back(r.Text(field.at, field.size));
      continue;
    }
    cells->push_back(text);
  }
  return true;
}
