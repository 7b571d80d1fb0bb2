// Dialog boxes (class "#32770"): modeless and modal dialogs from templates,
// dialog units, the dialog item helpers and keyboard handling; accelerator
// tables; message boxes.
#pragma once

#include <string>

#include "win/types.h"
#include "win/user.h"
#include "win/gdi.h"
#include "win/controls.h"

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B
#define DWL_MSGRESULT 0
#define DWL_DLGPROC 4
#define DWL_USER 8
#define DLGWINDOWEXTRA 30
#define WC_DIALOG MAKEINTATOM(0x8002)  // the class "#32770"

// A dialog template is the resource layout pqrc writes (and Windows 3.1
// used): style dword, item count byte, x, y, cx, cy words, menu, class and
// caption texts, point size and face when DS_SETFONT, then per item x, y,
// cx, cy, id words, style dword, class (0x80 + n or a text), text, and a
// byte of creation data length; an optional "PQEX" trailer gives extended
// styles.  size bounds every read; a bad template creates nothing.
HWND CreateDialog(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc);
HWND CreateDialogParam(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param);
HWND CreateDialogIndirect(HINSTANCE instance, const void* dlgTemplate, HWND parent, DLGPROC proc);
HWND CreateDialogIndirectParam(HINSTANCE instance, const void* dlgTemplate, HWND parent, DLGPROC proc,
                               LPARAM param);
HWND PelquinCreateDialogIndirect(HINSTANCE instance, const void* dlgTemplate, DWORD size, HWND parent,
                                 DLGPROC proc, LPARAM param);
// Modal: the owner is disabled while the dialog runs its loop (calling the
// WH_MSGFILTER hooks with MSGF_DIALOGBOX); the result of EndDialog, or -1
// when the dialog could not be made.
int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc);
int DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param);
int DialogBoxIndirect(HINSTANCE instance, const void* dlgTemplate, HWND parent, DLGPROC proc);
int DialogBoxIndirectParam(HINSTANCE instance, const void* dlgTemplate, HWND parent, DLGPROC proc, LPARAM param);
int PelquinDialogBoxIndirect(HINSTANCE instance, const void* dlgTemplate, DWORD size, HWND parent, DLGPROC proc,
                             LPARAM param);
BOOL EndDialog(HWND dialog, int result);
LRESULT DefDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// Dialog units to pixels with the dialog's font (x by width/4, y by height/8).
void MapDialogRect(HWND dialog, LPRECT r);

UINT GetDlgItemText(HWND dialog, int id, LPSTR buf, int size);
void SetDlgItemText(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
void SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
void CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
void CheckRadioButton(HWND dialog, int first, int last, int check);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

// Accelerators: a key message matching an entry becomes WM_COMMAND (high
// word of lParam 1) to hwnd; TRUE when it did.
int TranslateAccelerator(HWND hwnd, HACCEL accel, LPMSG msg);

// ---- Message boxes ---------------------------------------------------------------
#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_ABORTRETRYIGNORE 0x0002
#define MB_YESNOCANCEL 0x0003
#define MB_YESNO 0x0004
#define MB_RETRYCANCEL 0x0005
#define MB_TYPEMASK 0x000F
#define MB_ICONHAND 0x0010
#define MB_ICONSTOP 0x0010
#define MB_ICONERROR 0x0010
#define MB_ICONQUESTION 0x0020
#define MB_ICONEXCLAMATION 0x0030
#define MB_ICONWARNING 0x0030
#define MB_ICONASTERISK 0x0040
#define MB_ICONINFORMATION 0x0040
#define MB_ICONMASK 0x00F0
#define MB_DEFBUTTON1 0x0000
#define MB_DEFBUTTON2 0x0100
#define MB_DEFBUTTON3 0x0200
#define MB_DEFMASK 0x0F00
#define MB_APPLMODAL 0x0000
#define MB_SYSTEMMODAL 0x1000
#define MB_TASKMODAL 0x2000
#define MB_NOFOCUS 0x8000
// A modal box with the text, caption and buttons the flags name.  A test
// answers it without a person: PelquinSetMessageBoxAnswer(IDYES) makes the
// next box answer IDYES at once (0 clears it); PelquinLastMessageBox gives
// the text and caption of the last box shown.
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
void PelquinSetMessageBoxAnswer(int answer);
void PelquinLastMessageBox(std::string* text, std::string* caption, UINT* type);
