// The Windows 3.1 interfaces of the suite, over Qt and POSIX.
//
// Handles (HWND, HGLOBAL, HINSTANCE, HMENU, ...) are opaque pointer types
// whose values are small non-zero numbers unique within the session, so a
// handle fits the 16-bit fields of the blocks and records the suite's
// programs exchange.  WPARAM, LPARAM and LRESULT are pointer-sized so that a
// pointer travels in a message within one program; across programs lParam is
// carried as the message's descriptor says (win/user.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "win/types.h"
#include "win/bytes.h"
#include "win/kernel.h"
#if __has_include("win/user.h")
#include "win/user.h"
#endif
#if __has_include("win/gdi.h")
#include "win/gdi.h"
#endif
#if __has_include("win/commdlg.h")
#include "win/commdlg.h"
#endif
#if __has_include("win/shell.h")
#include "win/shell.h"
#endif
#if __has_include("win/mmsystem.h")
#include "win/mmsystem.h"
#endif
