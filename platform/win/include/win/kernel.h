// KERNEL: profile files, the registration database, global memory, modules,
// program start, the tick clock, DOS directory search and string helpers.
#pragma once

#include "win/types.h"

#include <cstdarg>
#include <string>
#include <vector>

// ---- Where things live ------------------------------------------------------
// The suite folder holds the setup profile, tables and INI files of the suite;
// the config folder holds WIN.INI and the registration database.  PELQUIN_HOME
// moves both (tests give each case its own); otherwise they follow XDG.
const char* PelquinSuiteDir();     // $PELQUIN_HOME/data or $XDG_DATA_HOME/pelquin
const char* PelquinConfigDir();    // $PELQUIN_HOME/config or $XDG_CONFIG_HOME/pelquin
const char* PelquinSessionDir();   // $PELQUIN_SESSION or $XDG_RUNTIME_DIR/pelquin
const char* PelquinProgramsDir();  // $PELQUIN_BIN, else the folder of this executable
// Makes the suite and config folders if they are missing; true when they exist.
bool PelquinEnsureFolders();
// Replaces a file's contents as one step (a new file renamed over it, synced):
// a writer cut short leaves the old contents, and its temporary goes at the
// next replace of that file.  The file is its owner's alone.  FALSE on failure.
BOOL PelquinReplaceFile(LPCSTR path, const void* data, DWORD size);

// ---- Session handles -------------------------------------------------------
// Numbers 32..0xFFFF unique within the session, shared by windows, global
// blocks, modules and started programs, so that any handle fits a 16-bit
// field and means one thing to every program of the session.  The handles of
// a process that has ended are free at once; what they left (global blocks)
// is taken back by the next program that claims numbers.
UINT PelquinAllocHandle(char kind);  // kind: 'W' window, 'G' global block, 'M' module, 'P' program; 0 when none is free
void PelquinFreeHandle(UINT handle);
char PelquinHandleKind(UINT handle);  // 0 when the handle is not allocated
int PelquinHandleOwner(UINT handle);  // the owning process id, 0 when none
// Every handle of a kind that a live program of the session holds, by number.
struct PelquinSessionHandle {
  UINT handle;
  int owner;
};
std::vector<PelquinSessionHandle> PelquinSessionHandles(char kind);

// ---- Profile files (INI) ----------------------------------------------------
// Windows semantics: sections and keys ignore case, the first match wins, a
// null section or key lists the sections or keys (each ended by a zero, the
// list by a second zero), a null value deletes a key and a null key a
// section.  Writes replace the file atomically.  A file name without a folder
// is taken from the config folder, as Windows took it from its own.
int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buf, int size, LPCSTR file);
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int def, LPCSTR file);
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buf, int size);  // WIN.INI
UINT GetProfileInt(LPCSTR section, LPCSTR key, int def);
BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value);
// Several writes to one file in one atomic rewrite, applied in their order as
// WritePrivateProfileString applies each: the file has all of them or none.
// FALSE when any write is refused (then nothing is written).
struct PelquinProfileWrite {
  LPCSTR section, key, value;
};
BOOL PelquinWritePrivateProfileStrings(const PelquinProfileWrite* writes, size_t count, LPCSTR file);
// Several reads from one file, each answered as GetPrivateProfileString
// answers it (its length in reads[i].length), all from one state of the file.
struct PelquinProfileRead {
  LPCSTR section, key, def;
  LPSTR buf;
  int size;
  int length;
};
void PelquinGetPrivateProfileStrings(PelquinProfileRead* reads, size_t count, LPCSTR file);
UINT GetWindowsDirectory(LPSTR buf, UINT size);  // the config folder
UINT GetSystemDirectory(LPSTR buf, UINT size);   // the programs folder

// ---- Registration database (HKEY_CLASSES_ROOT) ------------------------------
DECLARE_HANDLE(HKEY);
typedef HKEY* PHKEY;
#define HKEY_CLASSES_ROOT ((HKEY)(uintptr_t)1)
#define ERROR_SUCCESS 0L
#define ERROR_BADDB 1L
#define ERROR_BADKEY 2L
#define ERROR_CANTOPEN 3L
#define ERROR_CANTREAD 4L
#define ERROR_CANTWRITE 5L
#define ERROR_OUTOFMEMORY 6L
#define ERROR_INVALID_PARAMETER 7L
#define ERROR_ACCESS_DENIED 8L
#define REG_SZ 1
LONG RegCreateKey(HKEY key, LPCSTR subKey, PHKEY result);
LONG RegOpenKey(HKEY key, LPCSTR subKey, PHKEY result);
LONG RegSetValue(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD cbData);
LONG RegQueryValue(HKEY key, LPCSTR subKey, LPSTR value, LONG* cbValue);
LONG RegEnumKey(HKEY key, DWORD index, LPSTR buf, DWORD cbBuf);  // ERROR_BADKEY past the last subkey
LONG RegDeleteKey(HKEY key, LPCSTR subKey);
LONG RegCloseKey(HKEY key);

// ---- Global memory ----------------------------------------------------------
// Blocks are shared-memory objects of the session named by their handle: a
// program that receives a handle locks it and reads what the allocator wrote.
// The allocating program frees a block; its blocks go when it ends.  Every
// block starts zero-filled; requests above 16 MiB are refused with null.
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DISCARDABLE 0x0100
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE 0x2000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
HGLOBAL GlobalReAlloc(HGLOBAL mem, DWORD bytes, UINT flags);
void* GlobalLock(HGLOBAL mem);      // null for a handle that is no block
BOOL GlobalUnlock(HGLOBAL mem);
HGLOBAL GlobalFree(HGLOBAL mem);    // null on success, the handle on failure
DWORD GlobalSize(HGLOBAL mem);      // 0 for a handle that is no block
HGLOBAL GlobalHandle(const void* p);

// ---- Modules ----------------------------------------------------------------
// "KXSTDG1.DLL" loads lib<lowercase name>.so from the programs folder; a path
// with a folder is taken as it is.  LoadLibrary answers a value below 32 on
// failure (2 file not found, 11 bad format), as Windows 3.1 did.
#define HINSTANCE_ERROR ((HINSTANCE)(uintptr_t)32)
HINSTANCE LoadLibrary(LPCSTR name);
FARPROC GetProcAddress(HINSTANCE module, LPCSTR name);  // name ignoring case, or MAKEINTRESOURCE(ordinal)
void FreeLibrary(HINSTANCE module);
HINSTANCE GetModuleHandle(LPCSTR name);
int GetModuleUsage(HINSTANCE module);  // a started program: 1 while it runs, 0 once it has ended
int GetModuleFileName(HINSTANCE module, LPSTR buf, int size);

// A library of the suite lists its exports in one table, so that callers find
// them by name ignoring case and by ordinal:
//   PELQUIN_EXPORTS_BEGIN
//     PELQUIN_EXPORT(46, IMG_GET_EXTRA_INFO)
//   PELQUIN_EXPORTS_END
struct PELQUIN_EXPORT_ENTRY {
  WORD ordinal;
  const char* name;
  void* proc;
};
#define PELQUIN_EXPORTS_BEGIN extern "C" __attribute__((visibility("default"))) const PELQUIN_EXPORT_ENTRY PelquinExportTable[] = {
#define PELQUIN_EXPORT(ordinal, fn) {ordinal, #fn, reinterpret_cast<void*>(&fn)},
#define PELQUIN_EXPORTS_END {0, nullptr, nullptr}};

// ---- Program start ----------------------------------------------------------
// Programs are spawned from an argument vector, never through a shell.  The
// result is an instance handle (32 or above) or a Windows start error: 0 out
// of memory, 2 file not found, 3 path not found, 5 access denied, 8 not
// enough memory, 11 invalid program file.  A program name without a folder is
// looked for in the programs folder, then on PATH; "KXLOG.EXE" finds "kxlog".
// The child finds its show code in the environment variable PELQUIN_CMDSHOW
// and its instance handle (PelquinCurrentInstance) in PELQUIN_HINSTANCE.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
UINT WinExecArgv(const std::vector<std::string>& argv, UINT show);
// Splits the command line as a Windows program would (blanks separate,
// double quotes group, \" is a quote) and starts it with WinExecArgv.
UINT WinExec(LPCSTR cmdLine, UINT show);
std::vector<std::string> SplitCommandLine(const char* cmdLine);
// The process id behind an instance handle of a started program, 0 if none.
int PelquinInstancePid(HINSTANCE instance);
HINSTANCE PelquinCurrentInstance();

// ---- Clock ------------------------------------------------------------------
// Milliseconds on a monotonic clock.  A test sets it: in the program itself
// with PelquinSetTickCount / PelquinAdvanceTicks, or for a program it starts
// through the file that PELQUIN_TICK_FILE names (a decimal number of ms).
DWORD GetTickCount();
DWORD GetCurrentTime();
void PelquinSetTickCount(DWORD ms);
void PelquinAdvanceTicks(DWORD ms);
void PelquinUseRealClock();
bool PelquinClockIsSet();
// Wall-clock seconds since 1970 (time()), settable the same way for tests
// through PelquinSetTime or the file PELQUIN_TIME_FILE names.
int64_t PelquinTime();
void PelquinSetTime(int64_t seconds);
// Seconds since 1970 of a local date and time (month 1..12), daylight saving
// as the time zone has it on that day; -1 when it cannot be represented.
int64_t PelquinLocalTime(int year, int month, int day, int hour, int minute, int second);
DWORD GetVersion();  // low word: major, minor bytes; high word: DOS version
void PelquinSetVersion(DWORD version);  // for tests of version-dependent code

// ---- DOS directory search ---------------------------------------------------
// find-first/find-next with a DOS find record.  "*" and "?" have their DOS
// meaning (within the name and within the extension), names compare ignoring
// case, attributes come from Linux metadata (directory, read-only; a leading
// dot is hidden).  The last field carries the whole Linux name, which the DOS
// record's 13 bytes cannot.
#define _A_NORMAL 0x00
#define _A_RDONLY 0x01
#define _A_HIDDEN 0x02
#define _A_SYSTEM 0x04
#define _A_VOLID 0x08
#define _A_SUBDIR 0x10
#define _A_ARCH 0x20
#pragma pack(push, 1)
struct DOSFINDDATA {
  BYTE reserved[21];  // the search state: continues the search
  BYTE attrib;
  WORD wr_time;
  WORD wr_date;
  DWORD size;
  char name[13];
  char longName[MAX_PATH];
};
#pragma pack(pop)
static_assert(offsetof(DOSFINDDATA, longName) == 43, "DOS find record is 43 bytes");
// 0 on a match; 2 file not found, 3 path not found, 18 no more files.
UINT DosFindFirst(LPCSTR pattern, UINT attributes, DOSFINDDATA* dta);
UINT DosFindNext(DOSFINDDATA* dta);
// The DOS meaning of a wildcard pattern on one name, ignoring case.
bool DosNameMatches(const char* pattern, const char* name);

// ---- Strings and small helpers ---------------------------------------------
LPSTR lstrcpy(LPSTR dst, LPCSTR src);
LPSTR lstrcpyn(LPSTR dst, LPCSTR src, int size);  // copies at most size-1 and ends the text
LPSTR lstrcat(LPSTR dst, LPCSTR src);
int lstrlen(LPCSTR s);
int lstrcmp(LPCSTR a, LPCSTR b);
int lstrcmpi(LPCSTR a, LPCSTR b);
int wsprintf(LPSTR buf, LPCSTR fmt, ...);            // at most 1024 bytes, as Windows
int wvsprintf(LPSTR buf, LPCSTR fmt, va_list args);
LPSTR AnsiUpper(LPSTR s);
LPSTR AnsiLower(LPSTR s);
void Yield();
