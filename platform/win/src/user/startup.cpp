// Start-up marks for the benchmarks.  With PELQUIN_STARTUP_REPORT naming a
// file, a program appends "paint <ns>" when its first top-level window is
// painted and "idle <ns> <rss kB>" when it first runs out of work, in its
// main loop or a dialog's (ns on CLOCK_MONOTONIC, which the starting
// program shares); with PELQUIN_EXIT_AT_IDLE=1 the program ends there.
#include "user_internal.h"
#include "user/startup_marks.h"

namespace pelquin::user {

void NoteFirstPaint() {
  static bool done = false;
  if (done || !startupmarks::ReportPath()) return;
  done = true;
  startupmarks::Paint();
}

bool NoteFirstIdle() {
  static bool done = false;
  if (done) return false;
  done = true;
  startupmarks::Idle();
  return startupmarks::ExitAtIdle();
}

}  // namespace pelquin::user
