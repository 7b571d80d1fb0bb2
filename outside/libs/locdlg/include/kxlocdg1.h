// The location dialog (KXLOCDG1.DLL, libkxlocdg1.so): the dialing location.
//
//   InitLocSetupDialog()                    1 (ready)
//   InvokeMethodSetupDialog(block, 1)       the path of the location file the
//                                           user saved, or "" when he cancelled
//   DeInitLocSetupDialog()                  0
//
// The block (528 bytes, little-endian): +0 the program's instance (16 bits),
// +4 the default location file (260 bytes), +264 the current location file
// (260 bytes; "" none), +524 the main window (16 bits), +526 the location
// index (16 bits, left as it is).  The dialog edits the current location
// file, or else the default one (made when missing), with the location
// library's record.
#pragma once

#define IDD_LOCATION 100
#define IDC_LD_NAME 1001
#define IDC_LD_CITY 1002
#define IDC_LD_AREA 1003
#define IDC_LD_COUNTRY 1004
#define IDC_LD_OUTSIDE 1005
#define IDC_LD_LONGDIST 1006
#define IDC_LD_INTL 1007
#define IDC_LD_WAITING 1008
#define IDS_LD_BADCODE 101
#define IDS_LD_NOTSAVED 102

#define KXLOCDG_TITLE "Dialing Location"

namespace locblock {
constexpr int InstanceAt = 0, DefaultFileAt = 4, CurrentFileAt = 264, WindowAt = 524, IndexAt = 526;
constexpr int FileSize = 260, BlockSize = 528;
}  // namespace locblock
