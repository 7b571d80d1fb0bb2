// Documents started with their associated program, looked up in the
// registration database and WIN.INI as the Windows shell did.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "windows.h"

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower((unsigned char)c));
  return s;
}

std::string QueryKey(const std::string& key) {
  char value[1024] = "";
  LONG size = sizeof value;
  if (RegQueryValue(HKEY_CLASSES_ROOT, key.c_str(), value, &size) != ERROR_SUCCESS) return std::string();
  return value;
}

// The file with a folder of its own; a bare name is taken in `directory`.
std::string FullPath(const char* file, const char* directory) {
  fs::path p(file);
  if (p.is_relative() && directory && *directory) p = fs::path(directory) / p;
  return p.string();
}

bool IsProgram(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The command for a verb on a document, "" when none is known.
std::string Association(const std::string& path, const std::string& verb, std::string* extOut) {
  std::string ext = fs::path(path).extension().string();  // ".txt"
  if (extOut) *extOut = ext;
  if (ext.size() < 2) return std::string();
  // Keys are looked up as the suite writes them (".pqx\shell\open\command")
  // and through the class the extension names, as other programs write them.
  std::string command = QueryKey(ext + "\\shell\\" + verb + "\\command");
  if (command.empty()) command = QueryKey(Lower(ext) + "\\shell\\" + verb + "\\command");
  if (command.empty()) {
    std::string cls = QueryKey(ext);
    if (cls.empty()) cls = QueryKey(Lower(ext));
    if (!cls.empty()) command = QueryKey(cls + "\\shell\\" + verb + "\\command");
  }
  if (command.empty() && verb == "open") {
    char value[1024] = "";
    GetProfileString("extensions", ext.c_str() + 1, "", value, sizeof value);
    command = value;
  }
  return command;
}

// The command's words with the file put in for "%1" or "^.ext" (appended
// when it has neither), then the parameters' words.
std::vector<std::string> CommandVector(const std::string& command, const std::string& file, const std::string& ext,
                                       const char* parameters) {
  std::vector<std::string> argv = SplitCommandLine(command.c_str());
  bool placed = false;
  const std::string caret = "^" + Lower(ext);
  for (std::string& word : argv) {
    if (Lower(word) == caret) {
      word = file;
      placed = true;
      continue;
    }
    for (size_t at = word.find("%1"); at != std::string::npos; at = word.find("%1", at + file.size())) {
      word.replace(at, 2, file);
      placed = true;
    }
  }
  if (!placed && !argv.empty()) argv.push_back(file);
  if (parameters && *parameters)
    for (std::string& p : SplitCommandLine(parameters)) argv.push_back(p);
  return argv;
}

}  // namespace

HINSTANCE ShellExecute(HWND, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory, int show) {
  if (!file || !*file) return (HINSTANCE)(uintptr_t)2;
  std::string path = FullPath(file, directory);
  std::error_code ec;
  if (!fs::exists(path, ec)) return (HINSTANCE)(uintptr_t)2;
  std::string verb = Lower(operation && *operation ? operation : "open");
  std::vector<std::string> argv;
  if (IsProgram(path) && verb == "open") {
    argv.push_back(path);
    if (parameters && *parameters)
      for (std::string& p : SplitCommandLine(parameters)) argv.push_back(p);
  } else {
    std::string ext;
    std::string command = Association(path, verb, &ext);
    if (command.empty()) return (HINSTANCE)(uintptr_t)SE_ERR_NOASSOC;
    argv = CommandVector(command, path, ext, parameters);
    if (argv.empty()) return (HINSTANCE)(uintptr_t)SE_ERR_NOASSOC;
  }
  return (HINSTANCE)(uintptr_t)WinExecArgv(argv, UINT(show));
}

HINSTANCE FindExecutable(LPCSTR file, LPCSTR directory, LPSTR result) {
  if (result) result[0] = 0;
  if (!file || !*file) return (HINSTANCE)(uintptr_t)2;
  std::string path = FullPath(file, directory);
  std::error_code ec;
  if (!fs::exists(path, ec)) return (HINSTANCE)(uintptr_t)2;
  std::string program;
  if (IsProgram(path)) {
    program = path;
  } else {
    std::string ext;
    std::vector<std::string> argv = SplitCommandLine(Association(path, "open", &ext).c_str());
    if (argv.empty()) return (HINSTANCE)(uintptr_t)SE_ERR_NOASSOC;
    program = argv[0];
  }
  if (result) lstrcpyn(result, program.c_str(), MAX_PATH);
  return (HINSTANCE)(uintptr_t)33;
}
