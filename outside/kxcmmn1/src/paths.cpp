// Joining paths.  The suite names files DOS-style ("DEFAULT.PQC", "x\\y"),
// so a joined name's backslashes separate folders and an existing file is
// found whatever the case of its name.
#include "kxcmmn1.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// The parts of a name, split at '/' and '\\', empty parts dropped.
std::vector<std::string> Parts(const char* name) {
  std::vector<std::string> parts;
  std::string cur;
  for (const char* p = name ? name : ""; *p; ++p) {
    if (*p == '/' || *p == '\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += *p;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

std::string Folder(const char* folder) {
  std::string f = folder ? folder : "";
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  return f;
}

// The entry of `dir` named `name`: the exact name when it exists, else the
// first (in byte order, so the answer does not depend on the directory's
// order) that matches ignoring case; "" when none does.
std::string FindEntry(const std::string& dir, const std::string& name) {
  if (Exists(Join(dir, name))) return name;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return "";
  std::string best;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, name.c_str()) == 0 && (best.empty() || std::strcmp(e->d_name, best.c_str()) < 0))
      best = e->d_name;
  }
  closedir(d);
  return best;
}

}  // namespace

std::string FindFileIgnoringCase(const char* folder, const char* name) {
  std::vector<std::string> parts = Parts(name);
  if (parts.empty()) return "";
  std::string cur = Folder(folder);
  for (const std::string& part : parts) {
    std::string found = FindEntry(cur, part);
    if (found.empty()) return "";
    cur = Join(cur, found);
  }
  return cur;
}

std::string JOINPATH(const char* folder, const char* part) {
  std::string cur = Folder(folder);
  // Without a folder a rooted part keeps its root.
  if (cur.empty() && part && (*part == '/' || *part == '\\')) cur = "/";
  bool resolving = true;
  for (const std::string& p : Parts(part)) {
    std::string found = resolving ? FindEntry(cur, p) : "";
    if (found.empty()) {
      // Not there (yet): the rest is kept as given, for a file to be made.
      resolving = false;
      found = p;
    }
    cur = Join(cur, found);
  }
  return cur;
}

char* MAKEPATH(char* out, const char* folder, const char* name) {
  if (!out) return nullptr;
  std::string path = JOINPATH(folder, name);
  if (path.size() >= MAX_PATH) {
    out[0] = 0;
    return nullptr;
  }
  std::memcpy(out, path.c_str(), path.size() + 1);
  return out;
}

const char* STRIPFILEPATH(const char* path, int) {
  if (!path) return "";
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  return name;
}

int VALIDATEFILE(const char* name) {
  if (!name || !*name) return 0;
  struct stat st;
  if (stat(name, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return access(name, R_OK) == 0 ? 1 : 0;
}

int VALIDATEPATH(const char* name) {
  if (!name || !*name) return 0;
  struct stat st;
  return stat(name, &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}
