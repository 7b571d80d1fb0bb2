// The event loop's watch on the port's descriptor, kept behind two functions
// so the port does not depend on how the windows layer watches.
#pragma once

#include "windows.h"

// Asks the event loop to post msg to hwnd whenever fd is readable (one
// notice at a time).  False when the windows layer cannot watch.
bool KxcommWatchDescriptor(int fd, HWND hwnd, UINT msg, WPARAM wparam);
void KxcommUnwatchDescriptor(int fd);
