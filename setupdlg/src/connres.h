// Resource ids of Connection Setup and Select Icon.
#pragma once

// ---- Strings ----
#define IDS_ICONFILTER 400
#define IDS_ICONSFOUND 401
#define IDS_ICONFOUND 402
#define IDS_READINGICON 403
#define IDS_BROWSE 410
#define IDS_CANNOTOPEN 411
#define IDS_WARNING 412
#define IDS_DELETE 420
#define IDS_CONNECTSETUP 606
#define IDS_TERMSETUPCAPTION 607
// The default connection file, named here rather than in the string table.
#define DEFAULT_CONNECTION_FILE "DEFAULT.PQC"
#define IDS_SCRIPTFILTER 150
// Messages of this library's own.
#define IDS_DELETEFAILED 1710
#define IDS_SAVEFAILED 1711
#define IDS_NEWFAILED 1712
#define IDS_PROTOCOL0 1720
#define IDS_ACTION0 1730

// ---- Dialogs ----
#define IDD_SELECTICON 406
#define IDD_CONNGENERAL 571
#define IDD_CONNLOGON 572
#define IDD_CONNLINE 1542
#define IDD_CONNMODEM 1573
#define IDD_NEWCONNECTION 1574

// ---- Help ids ----
#define HID_CONNGENERAL 20517
#define HID_CONNLOGON 20518
#define HID_CONNLINE 20525
#define HID_CONNMODEM 20530
#define HID_NEWCONNECTION 20524
#define HID_SELECTICON 20523
