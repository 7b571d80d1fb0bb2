// A stand-in for the setup library: every entry writes its name and
// argument to probe.log in $PELQUIN_HOME; the terminal setup screen also
// changes the configuration's type, as a user would.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "windows.h"

namespace {
void Log(const std::string& line) {
  const char* home = std::getenv("PELQUIN_HOME");
  if (!home) return;
  if (FILE* f = std::fopen((std::string(home) + "/probe.log").c_str(), "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}
}  // namespace

extern "C" {
int INITSETUPDLG() {
  Log("InitSetupDlg");
  return 1;
}
void DEINITSETUPDLG() { Log("DeInitSetupDlg"); }
int DOTERMSETUPDLGMODAL(HWND, const char* name) {
  Log(std::string("DoTermSetupDlgModal ") + (name ? name : "(null)"));
  const char* home = std::getenv("PELQUIN_HOME");
  if (home) WritePrivateProfileString(name, "Type", "2", (std::string(home) + "/data/TERMCFG.INI").c_str());
  return 1;
}
int DODATACONNECTSETUPDLGMODAL(HWND, const char* file) {
  Log(std::string("DoDataConnectSetupDlgModal ") + (file ? file : "(null)"));
  return 1;
}
int DOXFERSETUPDLGMODALTAB(HWND, int page) {
  Log("DoXferSetupDlgModalTab " + std::to_string(page));
  return 1;
}
int INITXFERDLGDLL() {
  Log("InitXferDlgDLL");
  return 0;
}
int DOXFERSETUPDLGMODAL(HWND) {
  Log("DoXferSetupDlgModal");
  return 1;
}
}

PELQUIN_EXPORTS_BEGIN
PELQUIN_EXPORT(1, INITSETUPDLG)
PELQUIN_EXPORT(2, DEINITSETUPDLG)
PELQUIN_EXPORT(3, DOTERMSETUPDLGMODAL)
PELQUIN_EXPORT(4, DODATACONNECTSETUPDLGMODAL)
PELQUIN_EXPORT(5, DOXFERSETUPDLGMODAL)
PELQUIN_EXPORT(6, DOXFERSETUPDLGMODALTAB)
PELQUIN_EXPORT(7, INITXFERDLGDLL)
PELQUIN_EXPORTS_END
