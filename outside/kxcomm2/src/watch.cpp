#include "watch.h"

bool KxcommWatchDescriptor(int fd, HWND hwnd, UINT msg, WPARAM wparam) {
  return PelquinWatchDescriptor(fd, hwnd, msg, wparam) != FALSE;
}

void KxcommUnwatchDescriptor(int fd) { PelquinUnwatchDescriptor(fd); }
