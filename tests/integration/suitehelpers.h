// What the tests of the whole suite share: the programs a test started
// (and the ones those started) ended, and the log table read back.
#pragma once

#include <cstdint>
#include <vector>

#include "kxdbf1.h"
#include "windows.h"

namespace suite {

// Kills the programs this test started and the ones they started in turn
// (the main program starts the fax engine), and reaps them.
void KillDescendants();
// The log record of that number; a cleared record when it is not there.
LOGRECORDFRAME ReadRecord(int32_t number);
// The records of a folder, oldest first.
std::vector<LOGRECORDFRAME> Folder(const char* folder);

// A control of a window of any program of the session, found by its id
// among the window's descendants (GetDlgItem reaches only this program's).
HWND ControlOf(HWND top, int id);

}  // namespace suite
