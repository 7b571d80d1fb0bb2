// What the table objects share inside the library.
#pragma once

#include "dbkit.h"
#include "windows.h"

#include <memory>

namespace kxdbf1 {
// Tells the window that the log table changed (16034, wParam = what).
void NotifyRefresh(HWND window, int what);
// A kit control record with this library's hooks installed.
std::unique_ptr<CODE4> NewControlRecord();
}  // namespace kxdbf1
