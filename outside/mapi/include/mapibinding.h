// A program's side of Simple MAPI: "MAPI.DLL" loaded at run time, its
// twelve entries taken by name, one session around one message.
#pragma once

#include "mapi.h"

#include <string>

class MapiBinding {
 public:
  MapiBinding();  // loads the library; a message box when it cannot
  ~MapiBinding() { Unload(); }
  MapiBinding(const MapiBinding&) = delete;
  MapiBinding& operator=(const MapiBinding&) = delete;
  int Load();  // 0 done, 2 library not loaded, 4 an entry missing
  void Unload();
  BOOL Logon(const char* profile, const char* password, HWND parent);
  BOOL Logoff(HWND parent);
  BOOL SendMail(const char* subject, const char* text, MapiFileDesc* files, ULONG count);
  BOOL FindFirst(BOOL unreadOnly);
  BOOL FindNext(BOOL unreadOnly);
  ULONG LastResult() const { return lastResult; }
  bool Bound() const { return instance != nullptr; }

 private:
  HWND parent = nullptr;
  char subject[512] = {};
  char noteText[4096] = {};
  MapiRecipDesc originator{};
  MapiMessage prepared{};
  ULONG bufferSize = 0x4000;
  char seed[512] = {};
  char found[512] = {};
  WORD firstSearch = 1;
  ULONG lastResult = 0;
  BYTE loggedOn = 0;
  LHANDLE session = 0;
  LPMAPILOGON logon = nullptr;
  LPMAPILOGOFF logoff = nullptr;
  LPMAPISENDMAIL sendMail = nullptr;
  LPMAPISENDDOCUMENTS sendDocuments = nullptr;
  LPMAPIFINDNEXT findNext = nullptr;
  LPMAPIREADMAIL readMail = nullptr;
  LPMAPISAVEMAIL saveMail = nullptr;
  LPMAPIDELETEMAIL deleteMail = nullptr;
  LPMAPIFREEBUFFER freeBuffer = nullptr;
  LPMAPIADDRESS address = nullptr;
  LPMAPIDETAILS details = nullptr;
  LPMAPIRESOLVENAME resolveName = nullptr;
  HINSTANCE instance = nullptr;
};

// The mail password: WIN.INI [Mail] "Password" holds it sealed by the
// secret store; without one it is the suite's factory value.
std::string MailPassword();
