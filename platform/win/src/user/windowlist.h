// The session's window folder: one file per program, named by its pid,
// listing the windows others may find (titled top-level windows), rewritten
// in place as they change.  A reader takes a file only when the check that
// ends it matches what comes before, so a read that met a rewrite half done
// is known and read again.
#pragma once

#include "win/types.h"

#include <string>
#include <string_view>
#include <vector>

namespace pelquin::user::windowlist {

struct Entry {
  UINT handle = 0;
  int pid = 0;
  std::string cls, title, socket;
};

// A program's file: "pid", "socket", then "window", "class", "title" for
// each window, ended by "sum" (of every byte before that line).
std::string Text(int pid, const std::string& socket, const std::vector<Entry>& windows);
// The check ending a file with this body.
std::string Check(std::string_view body);
// The windows of a program's file; false when it is none, or torn.
bool Parse(std::string_view text, int* pid, std::vector<Entry>* windows);

// This program's windows, written to its file at once.
void Publish(UINT handle, const std::string& cls, const std::string& title, const std::string& socket);
void Unpublish(UINT handle);
void RemoveOwnFile();  // at exit

// The windows of the other live programs.  Files of ended programs go.
std::vector<Entry> Foreign();

}  // namespace pelquin::user::windowlist
