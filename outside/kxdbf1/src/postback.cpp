#include "internal.h"

#include "kxdbf1.h"

namespace kxdbf1 {

// Posted, not sent: a writer never waits on a viewer that is busy or hung,
// and the viewer only re-reads the table, which it can do at any time after.
void NotifyRefresh(HWND window, int what) {
  if (window) PostMessage(window, WM_PQ_REFRESHFOLDER, WPARAM(what), 0);
}

}  // namespace kxdbf1
