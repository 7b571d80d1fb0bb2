// The setup-dialogs library KXSTDG1.DLL (libkxstdg1.so): every setup screen
// of the suite.  Callers load it for one command, call "InitSetupDlg", one
// entry and "DeInitSetupDlg", and free it.  Each screen entry answers 1 when
// the screen was closed with OK, 2 when it was cancelled.
#pragma once

#include "windows.h"

// Window titles of the screens (the captions their sheets and dialogs show).
#define KXSTDG_HOST_TITLE "Host Setup"
#define KXSTDG_PREF_TITLE "Preferences Setup"
#define KXSTDG_MODEM_TITLE "Modem Setup"
#define KXSTDG_MOBILE_TITLE "Mobile"
#define KXSTDG_REMOTE_TITLE "Remote Access"
#define KXSTDG_SOUND_TITLE "Sound Setup"
#define KXSTDG_LINE_TITLE "Line Settings Setup"
#define KXSTDG_XFER_TITLE "File Transfer Setup"
#define KXSTDG_OCR_TITLE "OCR Setup"
#define KXSTDG_RECEIVE_TITLE "Receive Fax Setup"
#define KXSTDG_COMMANDKEY_TITLE "Command Key Setup"
#define KXSTDG_SENDFAX_TITLE "Send Fax Setup"
#define KXSTDG_TERMINAL_TITLE "Terminal Setup"
#define KXSTDG_NEWTERMINAL_TITLE "New Terminal"
// Connection Setup shows its connection: this and the description.
#define KXSTDG_CONNECT_TITLE "Connect - "
#define KXSTDG_NEWCONNECTION_TITLE "New Connection"
#define KXSTDG_SELECTICON_TITLE "Select Icon"

// The "&Default" button every setup sheet shows in Apply Now's place.
#define IDC_SHEET_DEFAULT 1525

// A setup sheet answers the property-sheet messages that another program
// (or the pqwin tool) uses to turn its pages: select page wParam (TRUE when
// selected), and the window of the current page.
#ifndef PSM_SETCURSEL
#define PSM_SETCURSEL (WM_USER + 101)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)
#endif


WORD INITSETUPDLG();
void DEINITSETUPDLG();
WORD DOHOSTSETUPDLGMODAL(HWND parent);
WORD DOPREFSETUPDLGMODAL(HWND parent);
WORD DOMOBILESETUPDLGMODAL(HWND parent);
WORD DOHOSTACCESSSETUPDLGMODAL(HWND parent);
WORD DOCOMDEVSETUPDLGMODAL(HWND unused, void* serialPort);
WORD DOPORTSETUPDLGMODAL(HWND unused);
WORD DOXFERSETUPDLGMODAL(HWND unused);
WORD DOOCRSETUPDLGMODAL(HWND unused);
WORD DORECEIVEFAXSETUPDLGMODAL(HWND unused);
WORD DOSENDFAXSETUPDLGMODAL(HWND unused);
WORD DOFUNCKEYSETUPDLGMODAL(HWND owner, const char* connectionFile);
WORD DOXFERSETUPDLGMODALTAB(HWND unused, WORD page);
// Terminal Setup for the configuration in use (its name; may be null).
WORD DOTERMSETUPDLGMODAL(HWND unused, const char* configInUse);
// The font-enumeration callbacks of the Font/Color page.
int ENUMALLFACES(const LOGFONT* lf, const TEXTMETRIC* tm, int fontType, LPARAM block);
int ENUMALLFONTS(const LOGFONT* lf, const TEXTMETRIC* tm, int fontType, LPARAM block);
WORD DOCONNECTSETUPDLGMODAL(HWND parent);
WORD DODATACONNECTSETUPDLGMODAL(HWND parent, const char* connectionFile);
WORD DONEWCONNECTSETUPDLGMODAL(HWND unused);
WORD DOCONNECTPORTSETUPDLGMODAL(HWND unused, const char* connectionFile);

