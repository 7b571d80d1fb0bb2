// The small routines the whole program shares: the shell associations, the setup wizard and the trace sink.
#include <cstdio>

#include "compat.h"
#include "kxcmmn1.h"
#include "mainapp.h"

// Discards its text, so a failure in RunWizard() shows to the caller through the return value
// alone.
void Trace(const char*, ...) {}

long WriteShellOpenCommand(const char* extension, const char* command) {
  char name[300];
  std::snprintf(name, sizeof name, "%s\\shell\\open", extension ? extension : "");
  HKEY key = nullptr;
  LONG error = RegCreateKey(HKEY_CLASSES_ROOT, name, &key);
  if (error != 0) return error;
  const char* text = command ? command : "";
  // RegSetValue writes the unnamed value of the subkey "command" and creates that subkey when it
  // is absent. The size counts the terminator, so an empty command is stored as one byte.
  error = RegSetValue(key, "command", REG_SZ, text, (DWORD)std::strlen(text) + 1);
  LONG closed = RegCloseKey(key);
  // A failed write outranks a failed close.
  return error != 0 ? error : closed;
}

// Returns 2 when the library, its start or the lookup of DoSetupWizard fails, otherwise the
// wizard's own result. A missing DeInitWizardDlg is merely traced and leaves the result as it is.
int RunWizard(int param) {
  HINSTANCE library = nullptr;
  if (KXLOADLIBRARY(&library, 21, 1) != 0 || !library) {
    Trace("RunWizard(): KXWIZ DLL failed to load\n");
    return 2;
  }
  typedef int (*InitFn)();
  typedef WORD (*DoFn)(int);
  typedef int (*DeInitFn)();
  auto init = (InitFn)GetProcAddress(library, "InitWizardDlg");
  if (!init || init() == 0) {
    Trace("RunWizard(): InitWizard() failed\n");
    FreeLibrary(library);
    return 2;
  }
  auto run = (DoFn)GetProcAddress(library, "DoSetupWizard");
  if (!run) {
    Trace("RunWizard(): Failure getting DoSetupWizard()\n");
    FreeLibrary(library);
    return 2;
  }
  // The WORD is read as a signed 16-bit number: 0xFFFF becomes -1, not 65535.
  int result = (int)(int16_t)run(param);
  if (auto deinit = (DeInitFn)GetProcAddress(library, "DeInitWizardDlg"))
    deinit();
  else
    Trace("RunWizard(): DeInitWizard() failed\n");
  FreeLibrary(library);
  return result;
}
