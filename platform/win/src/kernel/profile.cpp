// Profile files (INI) with the Windows rules: sections and keys ignore case,
// the first match wins, a null section or key lists names, a null value
// deletes a key and a null key a section.  Every read sees the file as it is
// now, so a program sees what another program of the session last wrote (a
// parsed file is reused only while the file is provably unchanged); writers
// take a lock beside the file, re-read it under the lock and replace it
// atomically, so two writers never lose each other's keys.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "kernel/kernel_internal.h"

using namespace pelquin::kernel;

namespace {

struct IniText {
  std::vector<std::string> lines;  // without their line endings
  bool crlf = false;                // the file's own line ending, kept on rewrite
  // For a file only read: every section header (name, line) in file order.
  bool indexed = false;
  std::vector<std::pair<std::string, size_t>> headers;
};

IniText ParseIni(const std::string& text) {
  IniText ini;
  size_t nl = text.find('\n');
  ini.crlf = nl != std::string::npos && nl > 0 && text[nl - 1] == '\r';
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ini.lines.push_back(std::move(line));
    pos = end + 1;
  }
  return ini;
}

std::string FormatIni(const IniText& ini) {
  std::string out;
  const char* eol = ini.crlf ? "\r\n" : "\n";
  for (const auto& l : ini.lines) out += l + eol;
  return out;
}

// A line's text without a byte-order mark (only the first line has one).
std::string_view Content(const IniText& ini, size_t i) {
  std::string_view l = ini.lines[i];
  if (i == 0 && l.size() >= 3 && l.substr(0, 3) == "\xEF\xBB\xBF") l.remove_prefix(3);
  return l;
}

bool SectionLine(std::string_view line, std::string* name) {
  std::string t = Trim(line);
  if (t.empty() || t[0] != '[') return false;
  size_t close = t.find(']');
  *name = Trim(std::string_view(t).substr(1, close == std::string::npos ? std::string::npos : close - 1));
  return true;
}

bool KeyLine(std::string_view line, std::string* key, std::string* value) {
  std::string t = Trim(line);
  if (t.empty() || t[0] == ';' || t[0] == '[') return false;
  size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  *key = Trim(std::string_view(t).substr(0, eq));
  if (value) *value = Trim(std::string_view(t).substr(eq + 1));
  return !key->empty();
}

// Lines [begin, end) of one section's body.
struct Range {
  size_t header, begin, end;
};

// Every section of that name, in file order: sections that appear twice
// read as one, so nothing written in either is out of reach.
std::vector<Range> SectionsNamed(const IniText& ini, std::string_view section) {
  std::vector<Range> out;
  std::string name;
  for (size_t i = 0; i < ini.lines.size(); ++i) {
    if (!SectionLine(Content(ini, i), &name)) continue;
    if (!out.empty() && out.back().end == SIZE_MAX) out.back().end = i;
    if (EqualsIgnoreCase(name, section)) out.push_back({i, i + 1, SIZE_MAX});
  }
  if (!out.empty() && out.back().end == SIZE_MAX) out.back().end = ini.lines.size();
  return out;
}

// A later section header ends the body of the last one that matched.
void CloseRanges(const IniText& ini, std::vector<Range>& ranges) {
  std::string name;
  for (auto& r : ranges)
    for (size_t i = r.begin; i < r.end; ++i)
      if (SectionLine(Content(ini, i), &name)) {
        r.end = i;
        break;
      }
}

std::vector<Range> FindSections(const IniText& ini, std::string_view section) {
  if (ini.indexed) {
    // A body ends at the next header of any name.
    std::vector<Range> out;
    for (size_t h = 0; h < ini.headers.size(); ++h)
      if (EqualsIgnoreCase(ini.headers[h].first, section)) {
        const size_t at = ini.headers[h].second;
        out.push_back({at, at + 1, h + 1 < ini.headers.size() ? ini.headers[h + 1].second : ini.lines.size()});
      }
    return out;
  }
  auto r = SectionsNamed(ini, section);
  CloseRanges(ini, r);
  return r;
}

bool FindKey(const IniText& ini, std::string_view section, std::string_view key, size_t* line, std::string* value) {
  std::string k, v;
  for (const auto& r : FindSections(ini, section))
    for (size_t i = r.begin; i < r.end; ++i)
      if (KeyLine(Content(ini, i), &k, &v) && EqualsIgnoreCase(k, key)) {
        if (line) *line = i;
        if (value) *value = v;
        return true;
      }
  return false;
}

std::string ProfilePath(LPCSTR file) {
  if (!file || !*file) return std::string();
  std::string f = file;
  if (f.find('/') == std::string::npos) f = std::string(PelquinConfigDir()) + "/" + f;
  return FindIgnoringCase(f);
}

bool LoadIni(const std::string& path, IniText* ini) {
  std::string text;
  if (!ReadFileText(path, &text)) return false;
  *ini = ParseIni(text);
  return true;
}

long long Nanos(const timespec& t) { return (long long)t.tv_sec * 1000000000LL + t.tv_nsec; }

// A parsed file kept for the readers, with what identifies the state it was
// read in.  A file stays the same while its inode, size, change and
// modification times do; a file changed within the same clock tick as it
// was read could keep all four, so an entry is trusted only for a file last
// changed well before the read (the timestamps' coarse clock lags by a tick).
struct ParsedIni {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  long long mtime = 0, ctime = 0;
  bool settled = false;
  std::shared_ptr<const IniText> ini;
};
constexpr long long kSettledNs = 100LL * 1000000LL;

std::mutex& ParsedLock() {
  static std::mutex m;
  return m;
}
std::unordered_map<std::string, ParsedIni>& Parsed() {
  static std::unordered_map<std::string, ParsedIni> files;
  return files;
}

bool SameState(const ParsedIni& p, const struct stat& st) {
  return p.dev == st.st_dev && p.ino == st.st_ino && p.size == st.st_size && p.mtime == Nanos(st.st_mtim) &&
         p.ctime == Nanos(st.st_ctim);
}

void ForgetParsed(const std::string& path) {
  std::lock_guard lock(ParsedLock());
  Parsed().erase(path);
}

// The file as it is now, parsed; null when it cannot be read.
std::shared_ptr<const IniText> ReadIni(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    ForgetParsed(path);
    return nullptr;
  }
  {
    std::lock_guard lock(ParsedLock());
    auto it = Parsed().find(path);
    if (it != Parsed().end() && it->second.settled && SameState(it->second, st)) return it->second.ini;
  }
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  // The state is the opened file's, so what is kept matches what was read.
  std::string text;
  bool ok = fstat(fd, &st) == 0;
  char buf[8192];
  while (ok) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    text.append(buf, size_t(n));
  }
  close(fd);
  if (!ok) return nullptr;
  IniText parsed = ParseIni(text);
  std::string name;
  for (size_t i = 0; i < parsed.lines.size(); ++i)
    if (SectionLine(Content(parsed, i), &name)) parsed.headers.emplace_back(name, i);
  parsed.indexed = true;
  auto ini = std::make_shared<const IniText>(std::move(parsed));
  ParsedIni p;
  p.dev = st.st_dev;
  p.ino = st.st_ino;
  p.size = st.st_size;
  p.mtime = Nanos(st.st_mtim);
  p.ctime = Nanos(st.st_ctim);
  p.settled = std::max(p.mtime, p.ctime) < Nanos(now) - kSettledNs;
  p.ini = ini;
  std::lock_guard lock(ParsedLock());
  Parsed()[path] = std::move(p);
  return ini;
}

// Names each ended by a zero and the list by a second zero.  When the list
// does not fit, Windows cuts it at size-2, ends it with two zeros and
// answers size-2.
int CopyList(const std::vector<std::string>& names, char* buf, int size) {
  if (!buf || size <= 0) return 0;
  std::string list;
  for (const auto& n : names) {
    list += n;
    list += '\0';
  }
  if (list.size() + 1 <= size_t(size)) {
    memcpy(buf, list.data(), list.size());
    buf[list.size()] = 0;
    if (list.empty() && size >= 2) buf[1] = 0;
    return int(list.size());
  }
  if (size < 2) {
    buf[0] = 0;
    return 0;
  }
  memcpy(buf, list.data(), size_t(size - 2));
  buf[size - 2] = 0;
  buf[size - 1] = 0;
  return size - 2;
}

// A name with a zero in it cannot be asked for, and would read as two names
// in a list: it is left out.
void AddUnique(std::vector<std::string>& names, const std::string& n) {
  if (n.find('\0') != std::string::npos) return;
  for (const auto& e : names)
    if (EqualsIgnoreCase(e, n)) return;
  names.push_back(n);
}

std::string Unquote(const std::string& v) {
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
  return v;
}

bool HasLineBreak(const char* s) { return strchr(s, '\n') || strchr(s, '\r'); }

// Names that would change the file's structure when written are refused:
// a line break would start a new key or section, "=" in a key or "]" in a
// section would be read back as something else.
bool WritableSection(const char* s) { return !HasLineBreak(s) && !strchr(s, ']') && !Trim(s).empty(); }
bool WritableKey(const char* k) {
  std::string t = Trim(k);
  return !HasLineBreak(k) && !strchr(k, '=') && !t.empty() && t[0] != '[' && t[0] != ';';
}

// Applies one write to the parsed file; false when nothing changed.
bool ApplyWrite(IniText& ini, const std::string& section, const char* key, const char* value) {
  if (!key) {  // the section goes, with all its keys and comments
    auto ranges = FindSections(ini, section);
    if (ranges.empty()) return false;
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it)
      ini.lines.erase(ini.lines.begin() + long(it->header), ini.lines.begin() + long(it->end));
    return true;
  }
  std::string k;
  if (!value) {  // every occurrence of the key goes, so no older one shows through
    bool changed = false;
    auto ranges = FindSections(ini, section);
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it)
      for (size_t i = it->end; i-- > it->begin;)
        if (KeyLine(Content(ini, i), &k, nullptr) && EqualsIgnoreCase(k, Trim(key))) {
          ini.lines.erase(ini.lines.begin() + long(i));
          changed = true;
        }
    return changed;
  }
  size_t line;
  std::string old;
  if (FindKey(ini, section, Trim(key), &line, &old)) {
    if (old == value) return false;
    KeyLine(Content(ini, line), &k, nullptr);  // keeps the spelling already in the file
    std::string written = k + "=" + value;
    // The same line again (a value with blanks at its end reads back
    // without them, so only the line tells) changes nothing.
    if (written == ini.lines[line]) return false;
    ini.lines[line] = std::move(written);
    return true;
  }
  std::string entry = Trim(key) + "=" + value;
  auto ranges = FindSections(ini, section);
  if (!ranges.empty()) {
    size_t at = ranges.front().end;
    while (at > ranges.front().begin && Trim(ini.lines[at - 1]).empty()) --at;
    ini.lines.insert(ini.lines.begin() + long(at), entry);
    return true;
  }
  if (!ini.lines.empty() && !Trim(ini.lines.back()).empty()) ini.lines.push_back("");
  ini.lines.push_back("[" + section + "]");
  ini.lines.push_back(entry);
  return true;
}

// One read from a parsed file (null: no file).
int ReadFrom(const IniText* parsed, LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buf, int size) {
  if (!buf || size <= 0) return 0;
  static const IniText kNone;
  const bool have = parsed != nullptr;
  const IniText& ini = have ? *parsed : kNone;
  if (!section) {
    std::vector<std::string> names;
    std::string name;
    for (size_t i = 0; have && i < ini.lines.size(); ++i)
      if (SectionLine(Content(ini, i), &name)) AddUnique(names, name);
    return CopyList(names, buf, size);
  }
  if (!key) {
    std::vector<std::string> names;
    std::string k, v;
    if (have)
      for (const auto& r : FindSections(ini, Trim(section)))
        for (size_t i = r.begin; i < r.end; ++i)
          if (KeyLine(Content(ini, i), &k, &v)) AddUnique(names, k);
    return CopyList(names, buf, size);
  }
  std::string value;
  if (have && FindKey(ini, Trim(section), Trim(key), nullptr, &value)) {
    // A value ends at a zero byte, and is trimmed there as at the line's end.
    value = Trim(std::string_view(value).substr(0, value.find('\0')));
    return CopyOut(Unquote(value), buf, size);
  }
  return CopyOut(def ? def : "", buf, size);
}

std::shared_ptr<const IniText> ReadProfile(LPCSTR file) {
  std::string path = ProfilePath(file);
  return path.empty() ? nullptr : ReadIni(path);
}

}  // namespace

int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buf, int size, LPCSTR file) {
  if (!buf || size <= 0) return 0;
  return ReadFrom(ReadProfile(file).get(), section, key, def, buf, size);
}

void PelquinGetPrivateProfileStrings(PelquinProfileRead* reads, size_t count, LPCSTR file) {
  if (!reads || !count) return;
  std::shared_ptr<const IniText> ini = ReadProfile(file);
  for (size_t i = 0; i < count; ++i) {
    PelquinProfileRead& r = reads[i];
    r.length = ReadFrom(ini.get(), r.section, r.key, r.def, r.buf, r.size);
  }
}

// The number is read as Windows reads it: the leading decimal digits of the
// value, so a value that does not begin with a digit (also a negative number)
// gives 0, and an empty value or a missing key gives the default.  Digits
// past the range of UINT wrap around as the unsigned arithmetic does.
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int def, LPCSTR file) {
  if (!section || !key) return UINT(def);
  char buf[64];
  int n = GetPrivateProfileString(section, key, "", buf, sizeof buf, file);
  if (n == 0) return UINT(def);
  UINT v = 0;
  for (int i = 0; i < n && buf[i] >= '0' && buf[i] <= '9'; ++i) v = v * 10u + UINT(buf[i] - '0');
  return v;
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  if (!section) return !key && !value ? TRUE : FALSE;  // all null: Windows flushes its cache
  const PelquinProfileWrite write{section, key, value};
  return PelquinWritePrivateProfileStrings(&write, 1, file);
}

BOOL PelquinWritePrivateProfileStrings(const PelquinProfileWrite* writes, size_t count, LPCSTR file) {
  if (count && !writes) return FALSE;
  for (size_t i = 0; i < count; ++i) {
    const PelquinProfileWrite& w = writes[i];
    if (!w.section || !WritableSection(w.section) || (w.key && !WritableKey(w.key)) ||
        (w.value && HasLineBreak(w.value)))
      return FALSE;
  }
  if (!file || !*file) return FALSE;
  if (!strchr(file, '/')) PelquinEnsureFolders();
  std::string path = ProfilePath(file);
  FileLock lock(LockPathFor(path));
  if (!lock.ok()) return FALSE;
  // Looked up again under the lock: another writer may just have made it.
  path = ProfilePath(file);
  IniText ini;
  bool existed = LoadIni(path, &ini);
  bool changed = false;
  // Names are trimmed as the file keeps them, for writing and reading alike.
  for (size_t i = 0; i < count; ++i)
    changed = ApplyWrite(ini, Trim(writes[i].section), writes[i].key, writes[i].value) || changed;
  if (!changed) return TRUE;
  if (!existed && ini.lines.empty()) return TRUE;
  ForgetParsed(path);
  return ReplaceFileAtomically(path, FormatIni(ini)) ? TRUE : FALSE;
}

int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buf, int size) {
  return GetPrivateProfileString(section, key, def, buf, size, "win.ini");
}

UINT GetProfileInt(LPCSTR section, LPCSTR key, int def) { return GetPrivateProfileInt(section, key, def, "win.ini"); }

BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value) {
  return WritePrivateProfileString(section, key, value, "win.ini");
}
