#include "mapibinding.h"

#include "kxstp1_secret.h"

#include <cstring>

MapiBinding::MapiBinding() {
  if (Load() != 0) {
    MessageBox(nullptr, "MAPI DLL Load Error", nullptr, 0x30);
    return;
  }
  originator.lpszName = const_cast<char*>("ONE");
  prepared.lpszSubject = subject;
  prepared.lpszNoteText = noteText;
  prepared.lpszDateReceived = const_cast<char*>("1991/03/23 12:00");
  prepared.flFlags = 1;
  prepared.lpOriginator = &originator;
  bufferSize = 0x4000;
  firstSearch = 1;
}

int MapiBinding::Load() {
  instance = nullptr;
  HINSTANCE h = LoadLibrary("MAPI.DLL");
  if ((uintptr_t)h < 32) return 2;
  instance = h;
  struct {
    const char* name;
    void** slot;
  } entries[] = {{"MAPILogon", (void**)&logon},         {"MAPILogoff", (void**)&logoff},
                 {"MAPISendMail", (void**)&sendMail},   {"MAPISendDocuments", (void**)&sendDocuments},
                 {"MAPIFindNext", (void**)&findNext},   {"MAPIReadMail", (void**)&readMail},
                 {"MAPISaveMail", (void**)&saveMail},   {"MAPIDeleteMail", (void**)&deleteMail},
                 {"MAPIFreeBuffer", (void**)&freeBuffer}, {"MAPIAddress", (void**)&address},
                 {"MAPIDetails", (void**)&details},     {"MAPIResolveName", (void**)&resolveName}};
  for (auto& e : entries) {
    *e.slot = (void*)GetProcAddress(instance, e.name);
    if (!*e.slot) {
      Unload();
      return 4;
    }
  }
  return 0;
}

void MapiBinding::Unload() {
  if (instance) FreeLibrary(instance);
  instance = nullptr;
  logon = nullptr;
}

BOOL MapiBinding::Logon(const char* profile, const char* password, HWND window) {
  if (loggedOn) return TRUE;
  if (!instance || !logon) return FALSE;
  parent = window;
  lastResult = logon((ULONG_PTR)LOWORD(HandleValue(window)), const_cast<char*>(profile), const_cast<char*>(password),
                     0x41, 0, &session);
  loggedOn = lastResult == SUCCESS_SUCCESS;
  return loggedOn;
}

BOOL MapiBinding::Logoff(HWND window) {
  if (!instance || !logoff) return FALSE;
  lastResult = logoff(session, (ULONG_PTR)LOWORD(HandleValue(window)), 0, 0);
  loggedOn = 0;
  return lastResult != MAPI_E_FAILURE && lastResult != MAPI_E_INSUFFICIENT_MEMORY;
}

BOOL MapiBinding::SendMail(const char* subj, const char* text, MapiFileDesc* files, ULONG count) {
  if (!instance || !sendMail) return FALSE;
  MapiMessage m{};
  m.lpszSubject = const_cast<char*>(subj);
  m.lpszNoteText = const_cast<char*>(text);
  m.nFileCount = count;
  m.lpFiles = files;
  lastResult = sendMail(0, 0, &m, MAPI_DIALOG, 0);
  return lastResult == SUCCESS_SUCCESS;
}

BOOL MapiBinding::FindFirst(BOOL unreadOnly) {
  firstSearch = 1;
  return FindNext(unreadOnly);
}

BOOL MapiBinding::FindNext(BOOL unreadOnly) {
  if (!instance || !findNext) return TRUE;
  if (firstSearch) {
    seed[0] = 0;
    firstSearch = 0;
  } else {
    std::memcpy(seed, found, sizeof seed);
  }
  lastResult = findNext(session, (ULONG_PTR)parent, nullptr, seed, unreadOnly ? 0x120 : 0, 0, found);
  return lastResult != SUCCESS_SUCCESS;
}

std::string MailPassword() {
  char sealed[512] = {};
  GetProfileString("Mail", "Password", "", sealed, sizeof sealed);
  if (!sealed[0]) return "QuillMarten";
  char plain[256] = {};
  if (!GETSECRET(sealed, plain, sizeof plain)) return "";
  std::string out = plain;
  WIPESECRET(plain, sizeof plain);
  return out;
}
