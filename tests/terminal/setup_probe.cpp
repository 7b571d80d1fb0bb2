// A stand-in for the setup, keypad and chat libraries: every entry writes
// its name and argument to probe.log in $PELQUIN_HOME; the terminal setup
// screen also changes the configuration's type, as a user would, and the
// keypad "types" the number in keypad.txt there.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "keypadblock.h"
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
int INITKEYPADDLG() {
  Log("InitKeyPadDlg");
  return 1;
}
int DOKEYPADMODAL(HWND, KEYPADBLOCK* block) {
  Log("DoKeyPadModal " + std::to_string(block->timeout) + " " + std::to_string(block->attempts) + " " +
      std::to_string(block->redialWait) + " " + block->dialMethod + " [" + block->lastNumbers[0] + "]");
  std::string typed;
  if (const char* home = std::getenv("PELQUIN_HOME")) std::getline(std::ifstream(std::string(home) + "/keypad.txt"), typed);
  std::snprintf(block->number, sizeof block->number, "%s", typed.c_str());
  if (!typed.empty()) {
    std::memmove(block->lastNumbers[1], block->lastNumbers[0], sizeof block->lastNumbers[0] * 9);
    std::snprintf(block->lastNumbers[0], sizeof block->lastNumbers[0], "%s", typed.c_str());
  }
  return 1;
}
int DEINITKEYPADDLG() {
  Log("DeInitKeyPadDlg");
  return 1;
}
int INITCHATWND() {
  Log("InitChatWnd");
  return 1;
}
int DOCHATWNDSHOW(HWND frame, void* port, int a, int b) {
  Log(std::string("DoChatWndShow ") + (frame ? "frame" : "none") + " " + (port ? "port" : "none") + " " +
      std::to_string(a) + " " + std::to_string(b));
  return 1;
}
int DEINITCHATWND() {
  Log("DeInitChatWnd");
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
PELQUIN_EXPORT(8, INITKEYPADDLG)
PELQUIN_EXPORT(9, DOKEYPADMODAL)
PELQUIN_EXPORT(10, DEINITKEYPADDLG)
PELQUIN_EXPORT(11, INITCHATWND)
PELQUIN_EXPORT(12, DOCHATWNDSHOW)
PELQUIN_EXPORT(13, DEINITCHATWND)
PELQUIN_EXPORTS_END
