// DOS find-first/find-next over a Linux folder.  Find-first takes a snapshot
// of the matching entries; the 21-byte state in the find record names the
// snapshot and the position in it, so a copied record continues the search.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/kernel_internal.h"

using namespace pelquin::kernel;

namespace {

struct Entry {
  std::string name;
  BYTE attrib;
  WORD time, date;
  DWORD size;
};

struct Search {
  uint32_t id;
  std::vector<Entry> entries;
};

// Searches that are never finished stay until this many newer ones exist.
constexpr size_t kMaxSearches = 64;
constexpr BYTE kMagic[4] = {'P', 'Q', 'F', 'S'};

std::mutex g_m;
std::deque<Search> g_searches;
uint32_t g_nextId = 1;

void PutLe32(BYTE* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = BYTE(v >> (8 * i));
}
uint32_t GetLe32(const BYTE* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Splits a name at its last dot into name and extension parts.
void SplitExt(std::string_view s, std::string_view* name, std::string_view* ext) {
  size_t dot = s.find_last_of('.');
  if (dot == std::string_view::npos) {
    *name = s;
    *ext = {};
  } else {
    *name = s.substr(0, dot);
    *ext = s.substr(dot + 1);
  }
}

char Fold(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

// One part: '*' takes the rest of the part, '?' one character (or nothing
// once the name has ended).
bool PartMatches(std::string_view pat, std::string_view name) {
  size_t n = 0;
  for (char c : pat) {
    if (c == '*') return true;
    if (c == '?') {
      if (n < name.size()) ++n;
      continue;
    }
    if (n >= name.size() || Fold(c) != Fold(name[n])) return false;
    ++n;
  }
  return n == name.size();
}

void DosStamp(time_t t, WORD* date, WORD* time) {
  tm lt{};
  localtime_r(&t, &lt);
  int year = lt.tm_year + 1900;
  if (year < 1980) {
    *date = (0 << 9) | (1 << 5) | 1;
    *time = 0;
    return;
  }
  if (year > 2107) {
    *date = WORD((127 << 9) | (12 << 5) | 31);
    *time = WORD((23 << 11) | (59 << 5) | 29);
    return;
  }
  *date = WORD(((year - 1980) << 9) | ((lt.tm_mon + 1) << 5) | lt.tm_mday);
  *time = WORD((lt.tm_hour << 11) | (lt.tm_min << 5) | (lt.tm_sec / 2));
}

bool MakeEntry(const std::string& dir, const char* name, Entry* e) {
  std::string path = dir + "/" + name;
  struct stat st;
  if (stat(path.c_str(), &st) != 0 && lstat(path.c_str(), &st) != 0) return false;
  BYTE a = 0;
  if (S_ISDIR(st.st_mode))
    a |= _A_SUBDIR;
  else if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))
    a |= _A_ARCH;
  else
    a |= _A_SYSTEM;  // devices, pipes and sockets are no files a program should open as such
  if (!(st.st_mode & S_IWUSR)) a |= _A_RDONLY;
  if (name[0] == '.' && strcmp(name, ".") != 0 && strcmp(name, "..") != 0) a |= _A_HIDDEN;
  e->name = name;
  e->attrib = a;
  e->size = S_ISDIR(st.st_mode) ? 0 : st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : DWORD(st.st_size);
  DosStamp(st.st_mtime, &e->date, &e->time);
  return true;
}

void Fill(DOSFINDDATA* dta, const Entry& e, uint32_t id, uint32_t next) {
  memset(dta, 0, sizeof *dta);
  memcpy(dta->reserved, kMagic, 4);
  PutLe32(dta->reserved + 4, id);
  PutLe32(dta->reserved + 8, next);
  dta->attrib = e.attrib;
  dta->wr_time = e.time;
  dta->wr_date = e.date;
  dta->size = e.size;
  strncpy(dta->name, e.name.c_str(), sizeof dta->name - 1);
  strncpy(dta->longName, e.name.c_str(), sizeof dta->longName - 1);
}

}  // namespace

bool DosNameMatches(const char* pattern, const char* name) {
  if (!pattern || !name) return false;
  std::string_view pat = pattern;
  size_t slash = pat.find_last_of('/');
  if (slash != std::string_view::npos) pat = pat.substr(slash + 1);
  std::string_view pn, pe, nn, ne;
  SplitExt(pat, &pn, &pe);
  SplitExt(name, &nn, &ne);
  return PartMatches(pn, nn) && PartMatches(pe, ne);
}

UINT DosFindFirst(LPCSTR pattern, UINT attributes, DOSFINDDATA* dta) {
  if (!pattern || !dta) return 2;
  std::string pat = pattern;
  size_t slash = pat.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : pat.substr(0, slash);
  std::string spec = slash == std::string::npos ? pat : pat.substr(slash + 1);
  if (spec.empty()) return 2;
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 3;
  DIR* d = opendir(dir.c_str());
  if (!d) return 3;
  // Hidden, system and directory entries match only when asked for; normal
  // files always do.
  const BYTE special = _A_HIDDEN | _A_SYSTEM | _A_SUBDIR;
  std::vector<Entry> found;
  while (dirent* de = readdir(d)) {
    if (!DosNameMatches(spec.c_str(), de->d_name)) continue;
    Entry e;
    if (!MakeEntry(dir, de->d_name, &e)) continue;
    if ((e.attrib & special) & ~attributes) continue;
    found.push_back(std::move(e));
  }
  closedir(d);
  if (found.empty()) return 2;
  std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
    int c = strcasecmp(a.name.c_str(), b.name.c_str());
    return c != 0 ? c < 0 : a.name < b.name;
  });
  std::lock_guard<std::mutex> g(g_m);
  uint32_t id = g_nextId++;
  if (g_nextId == 0) g_nextId = 1;
  Fill(dta, found[0], id, 1);
  g_searches.push_back(Search{id, std::move(found)});
  if (g_searches.size() > kMaxSearches) g_searches.pop_front();
  return 0;
}

UINT DosFindNext(DOSFINDDATA* dta) {
  if (!dta || memcmp(dta->reserved, kMagic, 4) != 0) return 18;
  uint32_t id = GetLe32(dta->reserved + 4), next = GetLe32(dta->reserved + 8);
  std::lock_guard<std::mutex> g(g_m);
  auto it = std::find_if(g_searches.begin(), g_searches.end(), [&](const Search& s) { return s.id == id; });
  if (it == g_searches.end()) return 18;
  if (next >= it->entries.size()) {
    g_searches.erase(it);  // DOS has no find-close: a search ends when it runs out
    return 18;
  }
  Fill(dta, it->entries[next], id, next + 1);
  return 0;
}
