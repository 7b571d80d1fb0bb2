// The hotkey library (KXHOTK1.DLL, libkxhotk1.so): the table of hot keys of
// the main program's commands, kept in an INI file, and the dialog that
// lists and edits them.  The main program loads it at start-up and keeps it
// loaded until it ends.
//
//   InitHotKey(file, locations, block, value1, value2)   1 when ready
//       file: the hot-key file (a folder means HOTKEYS.INI in it); the
//       location file, the 174-byte block (word 2 the main window) and the
//       two values are kept for the callers' sake
//   DeinitHotKey()                  0
//   EnableAllHotKeys(on)            the previous state (1 on, 0 off)
//   HotKeyDialog(flag, block)       IDOK when the table was saved, IDCANCEL
//                                   otherwise; the dialog is owned by the
//                                   window in word 2 of the block
//
// The file: section [HotKeys], one key per command named below, its value
// the hot key ("Ctrl+Alt+S"); a command without a key has none.  A hot key
// is Ctrl and/or Alt (and Shift) with a letter or digit, or a function key
// F1 to F12 alone or with them.  Values that are not hot keys are ignored.
//
// The keys do not act on presses: the windowing layer offers no system-wide
// key grab (it runs on Qt's offscreen platform too), so the library keeps
// and edits the table and the enabled state only.
#pragma once

#define IDD_HOTKEYS 100
#define IDC_HK_LIST 1000
#define IDC_HK_KEY 1001
#define IDC_HK_SET 1002
#define IDC_HK_CLEAR 1003
#define IDS_HK_BADKEY 101
#define IDS_HK_INUSE 102

#define KXHOTK_TITLE "Hot Keys"
#define KXHOTK_SECTION "HotKeys"
#define KXHOTK_FILE "HOTKEYS.INI"
