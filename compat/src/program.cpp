// Program start with Win32 error codes.  Programs are always started from an
// argument vector: a file name or profile value in the arguments stays one
// argument and can never change which program runs.
#include "compat.h"

DWORD RunProgram(HINSTANCE* instance, LPCSTR program, const std::vector<std::string>& arguments, UINT show) {
  if (instance) *instance = nullptr;
  if (!program || !*program) return 123;
  std::vector<std::string> argv;
  argv.reserve(arguments.size() + 1);
  argv.emplace_back(program);
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  UINT r = WinExecArgv(argv, show);
  DWORD err = ExecErrorToWin32(r);
  if (err == 0 && instance) *instance = HandleFromValue<HINSTANCE>(r);
  return err;
}

DWORD RunProgram(HINSTANCE* instance, LPCSTR program, LPCSTR arguments, UINT show) {
  std::vector<std::string> args;
  if (arguments && *arguments) args.emplace_back(arguments);
  return RunProgram(instance, program, args, show);
}

DWORD GetProgramStatus(HINSTANCE instanceOrResult) {
  UINT v = HandleValue(instanceOrResult);
  if (v < 32) return ExecErrorToWin32(v);
  return GetModuleUsage(instanceOrResult) > 0 ? 0 : 126;
}
