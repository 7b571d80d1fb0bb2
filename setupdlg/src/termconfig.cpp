// The terminal configuration store.
#include "termconfig.h"

#include <strings.h>

#include <string>

#include "pqmessages.h"
#include "windows.h"

namespace {

std::string Key(int i) { return "Config" + std::to_string(i); }

std::string Listed(int i, const std::string& file) {
  // A name of up to 80 characters fits with its end. A missing key reads as an empty string, which
  // the callers take as the end of the list.
  char buf[81] = "";
  ::GetPrivateProfileString("Config", Key(i).c_str(), "", buf, sizeof buf, file.c_str());
  return buf;
}

// The position holding the name (case ignored), or -1.
int Find(const char* name, const std::string& file) {
  if (!name || !*name) return -1;
  // The first empty position ends the search, so the numbering must have no gaps: with Config0 and
  // Config2 alone, the name at Config2 is not found.
  for (int i = 0; i < 4096; ++i) {
    std::string v = Listed(i, file);
    if (v.empty()) return -1;
    if (strcasecmp(v.c_str(), name) == 0) return i;
  }
  return -1;
}

}  // namespace

void InitConfigRecord(CQTERMCONFIG* record) {
  if (!record) return;
  record->SetPath(TermConfigPath().c_str());
  record->SetName("Default");
}

int ReadConfig(CQTERMCONFIG* record) { return record ? record->LOAD() : 0; }

int WriteConfig(BOOL notify, CQTERMCONFIG* record) {
  if (!record || !record->SAVE()) return 0;
  if (notify)
    if (HWND terminal = ::FindWindow(nullptr, PQ_TERMINAL_TITLE)) ::PostMessage(terminal, WM_PQ_TERMCMD, 12, 0);
  return 1;
}

int GetConfigName(int index, char* name) {
  if (!name) return 0;
  name[0] = 0;
  if (index < 0) return 0;
  std::string v = Listed(index, TermConfigPath());
  if (v.empty()) return 0;
  lstrcpyn(name, v.c_str(), 81);
  return 1;
}

int RenameConfig(const char* oldName, const char* newName, CQTERMCONFIG* record) {
  if (!record || !newName || !*newName) return 0;
  const std::string file = record->Path();
  int holder = Find(newName, file);
  // Onto another configuration's name it would merge two of them.
  if (holder >= 0 && !(oldName && strcasecmp(oldName, newName) == 0)) return 0;
  int from = Find(oldName, file);
  record->SetName(newName);
  if (!WriteConfig(FALSE, record)) return 0;
  // With no old entry to move, or a new name that differs at most in case, the save was enough.
  // Going on would delete the section just written, as section names ignore case.
  if (from < 0 || (oldName && strcasecmp(oldName, newName) == 0)) return 1;
  // The save has listed the new name as well, so renaming A to C in the list A, B can give A, B,
  // C. Config0 then becomes C and the extra Config2 is removed, which leaves C, B.
  int to = Find(newName, file);
  // The renamed configuration keeps its old place in the list.
  BOOL ok = ::WritePrivateProfileString(oldName, nullptr, nullptr, file.c_str());
  ok = ok && ::WritePrivateProfileString("Config", Key(from).c_str(), newName, file.c_str());
  if (to >= 0 && to != from) ok = ok && ::WritePrivateProfileString("Config", Key(to).c_str(), nullptr, file.c_str());
  return ok ? 1 : 0;
}

int DeleteConfig(const char* name, const char* file) {
  if (!file) return 0;
  int j = Find(name, file);
  if (j < 0) return 0;
  BOOL ok = ::WritePrivateProfileString(Listed(j, file).c_str(), nullptr, nullptr, file);
  // Each later name moves down one position and the last key goes: deleting A from A, B, C writes
  // Config0=B and Config1=C, then drops Config2. Find and GetConfigName would otherwise stop at
  // the gap.
  for (;; ++j) {
    std::string next = Listed(j + 1, file);
    if (next.empty()) break;
    ok = ok && ::WritePrivateProfileString("Config", Key(j).c_str(), next.c_str(), file);
  }
  ok = ok && ::WritePrivateProfileString("Config", Key(j).c_str(), nullptr, file);
  return ok ? 1 : 0;
}
