// The event loop's watch on a port's descriptor.
#pragma once

#include "windows.h"

// Posts WM_COMMNOTIFY(id, CN_EVENT) to target once the descriptor is
// readable, as the serial driver notified programs: one notice, then the
// watch rests until it is armed again.  False when no watch can be set.
bool KxcommWatchDescriptor(int fd, HWND target, WPARAM id);
void KxcommUnwatchDescriptor(int fd);
