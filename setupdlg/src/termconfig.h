// The terminal configuration store: named configurations in the terminal
// configuration file, read and written through kxtset1's CQTERMCONFIG (the
// terminal's own reader and writer), listed in section "Config".
#pragma once

#include "kxtset1.h"
#include "windows.h"

// The record's file from the profile and the name "Default".
void InitConfigRecord(CQTERMCONFIG* record);
// Every field from the section of the record's name (defaults for missing
// or bad keys).  1.
int ReadConfig(CQTERMCONFIG* record);
// Writes the configuration and lists it; with notify, the running terminal
// is told to take the new settings (16033, wParam 12).  0 when not written.
int WriteConfig(BOOL notify, CQTERMCONFIG* record);
// The name at list position index (81 bytes); 0 past the end of the list.
int GetConfigName(int index, char* name);
// Renames a listed configuration, keeping its place in the list.  Refused
// (0) for an empty new name or one another configuration already has.
int RenameConfig(const char* oldName, const char* newName, CQTERMCONFIG* record);
// Removes a configuration and closes the gap in the list.  0 when it was not
// listed or the file could not be written.
int DeleteConfig(const char* name, const char* file);
