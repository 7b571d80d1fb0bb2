// The registration database (HKEY_CLASSES_ROOT) as Windows 3.1 had it: a
// tree of keys, each with one text value.  It is kept in "reg.dat" in the
// config folder, one key a line:
//   <key path>=<value>
// with the path's components separated by '\' and '%', line breaks and, in
// the path, '=' and '#' (which begins a comment line) written as %XX.
// Every call reads the file afresh; writers hold a lock beside it, re-read
// it under the lock and replace it atomically.
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "kernel/kernel_internal.h"

using namespace pelquin::kernel;

namespace {

struct Key {
  std::string path;  // "" is the root, never stored
  std::string value;
};

// The keys in file order, found by their path (ignoring case) through an
// index, so a database of many keys reads in linear time.
struct Db {
  std::vector<Key> keys;
  std::unordered_map<std::string, size_t> index;  // lower-case path -> position in keys
  void Add(const std::string& path) {
    index.emplace(ToLower(path), keys.size());
    keys.push_back({path, ""});
  }
  void Reindex() {
    index.clear();
    for (size_t i = 0; i < keys.size(); ++i) index.emplace(ToLower(keys[i].path), i);
  }
};

std::mutex g_m;
std::map<uintptr_t, std::string>& Open() {
  static auto* m = new std::map<uintptr_t, std::string>;
  return *m;
}
uintptr_t g_next = 0x100;

std::string DbPath() { return std::string(PelquinConfigDir()) + "/reg.dat"; }

std::string Escape(std::string_view s, bool path) {
  std::string out;
  for (char c : s) {
    if (c == '%' || c == '\n' || c == '\r' || (path && (c == '=' || c == '#'))) {
      char hex[4];
      snprintf(hex, sizeof hex, "%%%02X", (unsigned char)c);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string Unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    int hi, lo;
    if (s[i] == '%' && i + 2 < s.size() && (hi = HexDigit(s[i + 1])) >= 0 && (lo = HexDigit(s[i + 2])) >= 0) {
      out += char(hi * 16 + lo);
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Components of a key path, empty ones dropped ("a\\\\b\\" is "a\b").
std::vector<std::string> Split(std::string_view p) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos <= p.size()) {
    size_t end = p.find('\\', pos);
    if (end == std::string_view::npos) end = p.size();
    if (end > pos) out.emplace_back(p.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

std::string Join(const std::vector<std::string>& parts, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    if (i) out += '\\';
    out += parts[i];
  }
  return out;
}

std::string Parent(const std::string& path) {
  size_t sep = path.find_last_of('\\');
  return sep == std::string::npos ? std::string() : path.substr(0, sep);
}

Key* Find(Db& db, std::string_view path) {
  auto it = db.index.find(ToLower(path));
  return it == db.index.end() ? nullptr : &db.keys[it->second];
}

// Makes the key and every key above it; true when something was added.
bool Create(Db& db, const std::string& path) {
  auto parts = Split(path);
  bool added = false;
  for (size_t n = 1; n <= parts.size(); ++n) {
    std::string p = Join(parts, n);
    if (!Find(db, p)) {
      db.Add(p);
      added = true;
    }
  }
  return added;
}

Db Load() {
  Db db;
  std::string text;
  if (!ReadFileText(DbPath(), &text)) return db;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    size_t eq = line.find('=');
    auto parts = Split(Unescape(line.substr(0, eq)));
    std::string path = Join(parts, parts.size());
    if (path.empty()) continue;
    std::string value = eq == std::string_view::npos ? std::string() : Unescape(line.substr(eq + 1));
    Key* k = Find(db, path);
    if (!k) {
      // Parents come before their keys in a file this code wrote; a key
      // whose parents are missing still gets them.
      const std::string parent = Parent(path);
      if (parent.empty() || Find(db, parent)) db.Add(path);
      else Create(db, path);
      k = Find(db, path);
    }
    k->value = std::move(value);
  }
  return db;
}

bool Save(const Db& db) {
  std::string out = "# registration database: key path=value\n";
  for (const auto& k : db.keys) out += Escape(k.path, true) + "=" + Escape(k.value, false) + "\n";
  PelquinEnsureFolders();
  return ReplaceFileAtomically(DbPath(), out);
}

// The path an open key stands for, false when the handle is not open.
bool KeyPath(HKEY key, std::string* path) {
  if (key == HKEY_CLASSES_ROOT) {
    path->clear();
    return true;
  }
  auto it = Open().find((uintptr_t)key);
  if (it == Open().end()) return false;
  *path = it->second;
  return true;
}

std::string SubPath(const std::string& base, LPCSTR subKey) {
  auto parts = Split(base);
  if (subKey)
    for (auto& p : Split(subKey)) parts.push_back(p);
  return Join(parts, parts.size());
}

HKEY NewHandle(const std::string& path) {
  uintptr_t h = g_next++;
  Open()[h] = path;
  return (HKEY)h;
}

struct WriteLock {
  WriteLock() : lock((PelquinEnsureFolders(), LockPathFor(DbPath()))) {}
  FileLock lock;
};

}  // namespace

LONG RegCreateKey(HKEY key, LPCSTR subKey, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> g(g_m);
  std::string base;
  if (!KeyPath(key, &base)) return ERROR_BADKEY;
  std::string path = SubPath(base, subKey);
  if (!path.empty()) {
    WriteLock w;
    if (!w.lock.ok()) return ERROR_CANTOPEN;
    Db db = Load();
    if (Create(db, path) && !Save(db)) return ERROR_CANTWRITE;
  }
  *result = NewHandle(path);
  return ERROR_SUCCESS;
}

LONG RegOpenKey(HKEY key, LPCSTR subKey, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> g(g_m);
  std::string base;
  if (!KeyPath(key, &base)) return ERROR_BADKEY;
  std::string path = SubPath(base, subKey);
  if (!path.empty()) {
    Db db = Load();
    if (!Find(db, path)) return ERROR_BADKEY;
  }
  *result = NewHandle(path);
  return ERROR_SUCCESS;
}

// Windows 3.1 keeps text values only, and takes their length from the text.
LONG RegSetValue(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD /*cbData*/) {
  if (type != REG_SZ || !data) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> g(g_m);
  std::string base;
  if (!KeyPath(key, &base)) return ERROR_BADKEY;
  std::string path = SubPath(base, subKey);
  if (path.empty()) return ERROR_ACCESS_DENIED;  // the root holds no value
  WriteLock w;
  if (!w.lock.ok()) return ERROR_CANTOPEN;
  Db db = Load();
  Create(db, path);
  Find(db, path)->value = data;
  return Save(db) ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

// *cbValue: the buffer's size in, the bytes copied with the terminating
// zero out (with no buffer: the size the value needs).  A value longer than
// the buffer is cut, as Windows 3.1 did.
LONG RegQueryValue(HKEY key, LPCSTR subKey, LPSTR value, LONG* cbValue) {
  if (!cbValue) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> g(g_m);
  std::string base;
  if (!KeyPath(key, &base)) return ERROR_BADKEY;
  std::string path = SubPath(base, subKey);
  std::string text;
  if (!path.empty()) {
    Db db = Load();
    Key* k = Find(db, path);
    if (!k) return ERROR_BADKEY;
    text = k->value;
  }
  if (!value) {
    *cbValue = LONG(text.size() + 1);
    return ERROR_SUCCESS;
  }
  if (*cbValue <= 0) return ERROR_INVALID_PARAMETER;
  *cbValue = CopyOut(text, value, *cbValue) + 1;
  return ERROR_SUCCESS;
}

LONG RegEnumKey(HKEY key, DWORD index, LPSTR buf, DWORD cbBuf) {
  if (!buf || cbBuf == 0) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> g(g_m);
  std::string base;
  if (!KeyPath(key, &base)) return ERROR_BADKEY;
  Db db = Load();
  if (!base.empty() && !Find(db, base)) return ERROR_BADKEY;
  DWORD n = 0;
  for (const auto& k : db.keys) {
    if (!EqualsIgnoreCase(Parent(k.path), base)) continue;
    if (n++ == index) {
      size_t sep = k.path.find_last_of('\\');
      CopyOut(sep == std::string::npos ? k.path : k.path.substr(sep + 1), buf, long(cbBuf));
      return ERROR_SUCCESS;
    }
  }
  return ERROR_BADKEY;  // no more keys
}

LONG RegDeleteKey(HKEY key, LPCSTR subKey) {
  std::lock_guard<std::mutex> g(g_m);
  std::string base;
  if (!KeyPath(key, &base)) return ERROR_BADKEY;
  std::string path = SubPath(base, subKey);
  if (path.empty()) return ERROR_ACCESS_DENIED;
  WriteLock w;
  if (!w.lock.ok()) return ERROR_CANTOPEN;
  Db db = Load();
  if (!Find(db, path)) return ERROR_BADKEY;
  std::string prefix = path + "\\";
  std::erase_if(db.keys, [&](const Key& k) {
    return EqualsIgnoreCase(k.path, path) ||
           (k.path.size() > prefix.size() && EqualsIgnoreCase(std::string_view(k.path).substr(0, prefix.size()), prefix));
  });
  db.Reindex();
  return Save(db) ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

LONG RegCloseKey(HKEY key) {
  if (key == HKEY_CLASSES_ROOT) return ERROR_SUCCESS;
  std::lock_guard<std::mutex> g(g_m);
  return Open().erase((uintptr_t)key) ? ERROR_SUCCESS : ERROR_BADKEY;
}
