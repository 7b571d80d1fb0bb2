// The StartUp group as desktop autostart entries.
#include "kxutil1.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "kxcmmn1.h"
#include "windows.h"

namespace fs = std::filesystem;

std::string KxutilAutostartDir() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg == '/') return std::string(xdg) + "/autostart";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/") + "/.config/autostart";
}

std::string KxutilItemPath(const char* name) {
  if (!name || !*name) return "";
  std::string file;
  for (const char* p = name; *p; ++p) {
    unsigned char c = (unsigned char)*p;
    // The name becomes one file in the folder: no folders, no dots in front.
    if (c == '/' || c == '\\' || c < 0x20) return "";
    file += c == ' ' ? '-' : (char)c;
  }
  if (file[0] == '.') return "";
  return KxutilAutostartDir() + "/" + file + ".desktop";
}

namespace {

// The command's words: a quoted program path stays one word.
std::vector<std::string> Words(const char* command) {
  std::vector<std::string> words;
  std::string cur;
  bool quoted = false, any = false;
  for (const char* p = command ? command : ""; *p; ++p) {
    if (*p == '"') {
      quoted = !quoted;
      any = true;
    } else if (*p == ' ' && !quoted) {
      if (any) words.push_back(cur);
      cur.clear();
      any = false;
    } else {
      cur += *p;
      any = true;
    }
  }
  if (any) words.push_back(cur);
  return words;
}

}  // namespace

std::string KxutilExecLine(const char* command) {
  std::string line;
  for (const std::string& w : Words(command)) {
    // Quoted arguments escape '"', '`', '$' and '\\'; a literal '%' is
    // doubled (field codes).
    std::string q = "\"";
    for (char c : w) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') q += '\\';
      if (c == '%') q += '%';
      q += c;
    }
    q += '"';
    if (!line.empty()) line += ' ';
    line += q;
  }
  return line;
}

int InitKXUtil(int) { return 1; }

int DeInitKXUtil() { return 0; }

int ProgmanManageGroup(const char* group, const char*, int) {
  if (!group || strcasecmp(group, "StartUp") != 0) return 0;
  std::error_code ec;
  fs::create_directories(KxutilAutostartDir(), ec);
  return fs::is_directory(KxutilAutostartDir(), ec) ? 1 : 0;
}

int ProgmanAddItem(const char* name, const char* command) {
  std::string path = KxutilItemPath(name);
  std::string exec = KxutilExecLine(command);
  if (path.empty() || exec.empty()) return 0;
  // Line ends and control characters would start new keys of the entry.
  for (const char* p = name; *p; ++p)
    if ((unsigned char)*p < 0x20) return 0;
  for (char c : exec)
    if ((unsigned char)c < 0x20) return 0;
  std::string entry = "[Desktop Entry]\nType=Application\nName=" + std::string(name) + "\nExec=" + exec +
                      "\nX-GNOME-Autostart-enabled=true\n";
  return WriteFileAtomically(path, entry.data(), entry.size()) ? 1 : 0;
}

int ProgmanDeleteItem(const char* name) {
  std::string path = KxutilItemPath(name);
  if (path.empty()) return 0;
  if (unlink(path.c_str()) == 0 || errno == ENOENT) return 1;
  return 0;
}

PELQUIN_EXPORTS_BEGIN
  PELQUIN_EXPORT(1, InitKXUtil)
  PELQUIN_EXPORT(2, DeInitKXUtil)
  PELQUIN_EXPORT(3, ProgmanManageGroup)
  PELQUIN_EXPORT(4, ProgmanAddItem)
  PELQUIN_EXPORT(5, ProgmanDeleteItem)
PELQUIN_EXPORTS_END
