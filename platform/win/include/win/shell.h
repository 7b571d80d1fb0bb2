// SHELL: starting the program a document is associated with.
#pragma once

#include "win/types.h"
#include "win/kernel.h"

// Errors of ShellExecute and FindExecutable (besides the program-start
// errors 0, 2, 3, 5, 8 and 11).
#define SE_ERR_NOASSOC 31

// Starts `file` with `operation` (null: "open"): a program file is started
// with `parameters`; a document is started with the program its extension
// names in the registration database (".ext\shell\<verb>\command", or the
// class that ".ext" names: "<class>\shell\<verb>\command"), else for
// "open" in WIN.INI [extensions] ("ext=program ^.ext").  In the command "%1"
// (or "^.ext") becomes the file, which is appended when the command has
// neither.  The command is split into words and started from that argument
// vector, never through a shell; the file stays one argument.  The result is
// the started program's instance handle (above 32) or an error: 2 the file
// does not exist, 31 no association, or the start error.
HINSTANCE ShellExecute(HWND window, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory, int show);
// The program that "open" starts for `file`, into result (260 bytes); the
// answer is above 32 when found, else 2 or 31 as ShellExecute's.
HINSTANCE FindExecutable(LPCSTR file, LPCSTR directory, LPSTR result);
