// The setup wizard (KXWIZ1.DLL, libkxwiz1.so): at the first run the main
// program asks the user who he is and where the modem is, and stores the
// answers where the suite's programs read them.
//
//   InitWizardDlg()          1 (ready)
//   DoSetupWizard(param)     1 when the user finished, 2 when he cancelled
//                            (or the dialog could not be shown); the
//                            parameter is accepted for the callers' sake
//   DeInitWizardDlg()        0
//
// The dialog "Pelquin Setup" stores, as typed: the name in short-string item
// 86, the fax number in short item 89, the city in short item 92 and the
// modem's port in long-string item 55.  The port must not be empty.
#pragma once

// Dialog and control ids (resources of the library).
#define IDD_WIZARD 100
#define IDC_WIZ_NAME 906
#define IDC_WIZ_FAX 1092
#define IDC_WIZ_CITY 1056
#define IDC_WIZ_PORT 1200
#define IDS_WIZ_NOPORT 101

#define KXWIZ_TITLE "Pelquin Setup"
