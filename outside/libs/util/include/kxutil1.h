// The program-group library (KXUTIL1.DLL, libkxutil1.so).  The one group it
// knows is "StartUp": the desktop's autostart folder
// ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart), where each item is
// a desktop entry "<name>.desktop" whose Exec line starts the command.
//
//   InitKXUtil(int)                       1
//   DeInitKXUtil()                        0
//   ProgmanManageGroup(group, group, 0)   1 for "StartUp" (the folder is made)
//   ProgmanAddItem(name, command)         1 when the entry was written; the
//                                         command is a program path, quoted
//                                         or not, and its arguments
//   ProgmanDeleteItem(name)               1 once no entry of that name is
//                                         there (also when there was none)
#pragma once

#include <string>

int InitKXUtil(int flag);
int DeInitKXUtil();
int ProgmanManageGroup(const char* group, const char* group2, int flag);
int ProgmanAddItem(const char* name, const char* command);
int ProgmanDeleteItem(const char* name);

// The autostart folder and an item's file there ("" for a name that is no
// plain file name).
std::string KxutilAutostartDir();
std::string KxutilItemPath(const char* name);
// The Exec value of a command: each argument quoted as the desktop-entry
// rules ask.
std::string KxutilExecLine(const char* command);
