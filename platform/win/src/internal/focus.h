// A watcher of the keyboard focus inside the window layer: the dialog
// manager moves the default push button's look after the focus.
#pragma once

#include "windows.h"

namespace pelquin {

using FocusWatcher = void (*)(HWND to);
void SetFocusWatcher(FocusWatcher watcher);

}  // namespace pelquin
