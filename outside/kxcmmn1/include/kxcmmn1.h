// The suite's common routines: joining paths, table paths, loading a library
// named by the setup profile, starting programs and waiting.
//
// Paths are Linux paths.  A name that is joined to a folder may be written
// DOS-style: a backslash in it separates folders, and when a file of that
// name exists under another case it is the one taken, as DOS ignored case.
#pragma once

#include "windows.h"

#include <string>
#include <vector>

// The path of an existing entry `name` (which may hold folders, '/' or '\\')
// under `folder`, each part matched ignoring case (an exact match first);
// "" when there is none.
std::string FindFileIgnoringCase(const char* folder, const char* name);

// folder and part with one '/' between them; the part's backslashes
// separate folders and its existing parts are found ignoring case.
std::string JOINPATH(const char* folder, const char* part);

// The same into a 260-byte buffer; null (and "" in out) when the path does
// not fit.
char* MAKEPATH(char* out, const char* folder, const char* name);

// The file-name part of a path (after its last '/' or '\\'), pointing into
// the path.  The flag is accepted for the callers' sake; the answer is the
// same for every value.
const char* STRIPFILEPATH(const char* path, int flag = 0);

// The full path of a table into a 260-byte buffer: the database folder
// (long-string item 0 joined with long-string item 2) joined with the file
// name of short-string item `item` (2 log, 3 send, 4 host users, 7 modems).
// null (and "" in out) when the path does not fit.
char* MAKEDBFPATH(int item, char* out);

// Loads the library that short-string item `item` names.  0 when loaded
// (*instance is the library), otherwise the Windows load error (2 not found,
// 11 bad format, ...) and *instance is null.  The flag is accepted for the
// callers' sake.
UINT KXLOADLIBRARY(HINSTANCE* instance, int item, int flag);

// Starts a program: `program` when given, else the program that
// long-string item `longItem` names.  Programs start from an argument
// vector, never through a shell: in the text form the arguments, when not
// empty, reach the program as ONE argument; the vector form passes each
// element as one argument.  0 when started, otherwise the Windows start
// error (2 file not found, 3 path not found, 5 access denied, 8 out of
// memory, 11 bad program file).  The flag is accepted for the callers' sake.
UINT KXWINEXEC(const char* program, int longItem, const char* arguments, UINT show, int flag);
UINT KXWINEXEC(const char* program, int longItem, const std::vector<std::string>& arguments, UINT show, int flag);

// Waits `ms` milliseconds while the program's messages run; a WM_QUIT ends
// the wait and is left for the program's own loop.
void KXSLEEP(DWORD ms);
