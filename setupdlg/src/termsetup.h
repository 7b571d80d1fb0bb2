// Terminal Setup: the terminal configurations of the terminal configuration
// file, edited by name on a General and a Font/Color page.
#pragma once

#include "windows.h"

class CWnd;

// Runs the sheet over `owner` with the configuration in use (neither
// renamed nor deleted here; may be null).  1 after OK, 2 after Cancel.  The
// library's resources must be current (as inside any of its screens).
WORD RunTerminalSetup(CWnd* owner, const char* inUse);
