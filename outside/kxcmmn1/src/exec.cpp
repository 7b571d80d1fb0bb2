// Starting programs.  Always from an argument vector, never through a shell,
// so that no file name or profile value can change what runs.
#include "kxcmmn1.h"
#include "kxstp1.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

// A given program wins over the profile item `longItem`. Returns 0 once started, otherwise a code
// below 32; 2 also stands for no program named at all.
UINT KXWINEXEC(const char* program, int longItem, const std::vector<std::string>& arguments, UINT show, int) {
  std::string path;
  if (program && *program) {
    path = program;
  } else {
    CQSETUPPROFILE profile;
    char buf[MAX_PATH] = "";
    profile.GETPROFILE(static_cast<ESETUPLONGSTRITEMS>(longItem), buf, sizeof buf);
    path = buf;
  }
  if (path.empty()) return 2;
  std::vector<std::string> argv;
  argv.reserve(arguments.size() + 1);
  argv.push_back(path);
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  UINT r = WinExecArgv(argv, show);
  if (r >= 32) return 0;
  return r == 0 ? 8 : r;  // 0 means "started" here; Windows' 0 was out of memory
}

// The text is passed on as one argument, spaces included: "my file.txt" reaches the program whole.
// Callers with several arguments need the vector form.
UINT KXWINEXEC(const char* program, int longItem, const char* arguments, UINT show, int flag) {
  std::vector<std::string> args;
  if (arguments && *arguments) args.emplace_back(arguments);
  return KXWINEXEC(program, longItem, args, show, flag);
}

// Uses the same result codes as KXWINEXEC, but takes no profile item and hands back the instance,
// which is null after any failure.
int ExecProgram(const char* program, const char* arguments, int showCommand, HINSTANCE* out) {
  if (out) *out = nullptr;
  if (!program || !*program) return 2;
  std::vector<std::string> argv{program};
  if (arguments && *arguments) argv.emplace_back(arguments);
  UINT r = WinExecArgv(argv, (UINT)showCommand);
  if (r < 32) return r == 0 ? 8 : (int)r;
  if (out) *out = HandleFromValue<HINSTANCE>(r);
  return 0;
}

int ExecSuiteProgram(int longItem, const char* arguments, int showCommand, int flag) {
  return (int)KXWINEXEC(nullptr, longItem, arguments, (UINT)showCommand, flag);
}

int ExecSuiteProgram(int longItem, const std::vector<std::string>& arguments, int showCommand, int flag) {
  return (int)KXWINEXEC(nullptr, longItem, arguments, (UINT)showCommand, flag);
}

namespace {

// A variable set to nothing counts as not set.
bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// The words of an editor setting; no shell reads it.
std::vector<std::string> Words(const char* text) {
  // Splits at white space only, so "vim -f" gives two words, while quotes are ordinary characters
  // and do not hold words together.
  std::vector<std::string> out;
  std::istringstream in(text ? text : "");
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

}  // namespace

// Tries the desktop's opener first, then the user's editor in a terminal window, then the editor
// directly. Each step is reached only when the one before did not apply or did not start; 2 means
// no editor is set.
int ExecTextEditor(const char* file) {
  const bool desktop = Set("DISPLAY") || Set("WAYLAND_DISPLAY");
  const bool hasFile = file && *file;
  if (desktop && hasFile && WinExecArgv({"xdg-open", file}, SW_SHOWNORMAL) >= 32) return 0;
  std::vector<std::string> editor = Words(Set("VISUAL") ? std::getenv("VISUAL") : std::getenv("EDITOR"));
  if (editor.empty()) return 2;
  if (hasFile) editor.emplace_back(file);
  // With a desktop but no terminal on standard input, a text-mode editor would have nowhere to
  // run.
  if (desktop && !isatty(STDIN_FILENO)) {
    std::vector<std::string> inTerminal{"x-terminal-emulator", "-e"};
    inTerminal.insert(inTerminal.end(), editor.begin(), editor.end());
    if (WinExecArgv(inTerminal, SW_SHOWNORMAL) >= 32) return 0;
  }
  const UINT r = WinExecArgv(editor, SW_SHOWNORMAL);
  if (r >= 32) return 0;
  return r == 0 ? 8 : int(r);
}
