// The port dialog (KXCOMDG1.DLL, libkxcomdg1.so): the modem's serial port.
//
//   InitSetComDlg()                         1 (ready)
//   DoSetupComDlgModal(window, port)        1 when the user chose a port (stored
//                                           in long-string item 55), 2 when he
//                                           cancelled; `port` is the line's
//                                           open port, shown as the current one
//   DeInitSetComDlg()                       0
//
// A port is "COM1" to "COM4" (the devices WIN.INI [ports] names, shown
// beside them) or the path of a character device.
#pragma once

#define IDD_COMPORT 100
#define IDC_CD_PORT 1200
#define IDC_CD_DEVICE 1201
#define IDS_CD_BADPORT 101

#define KXCOMDG_TITLE "Port"
