// Resource ids of the terminal's command bar.
#pragma once

#define IDD_COMMANDBAR 102
#define ID_ACTION_BANK0 500   // 500-509: bank 0, Alt+digit
#define ID_ACTION_BANK1 600   // 600-609: bank 1, Alt+Shift+digit
#define ID_ACTION_BUTTON0 1000  // 1000-1009: the bank shown
#define ID_ACTION_SWITCHBANK 1010
#define IDS_ACTIONDIGIT0 70   // 70-79: "1" to "9", "0"
#define IDS_BANKALT 80
#define IDS_BANKALTSHIFT 81
#define IDS_NOLABEL 82
#define IDS_ERRORLOADING 202
#define IDS_UNKNOWNERROR 203
#define IDS_CONFIRMPROGRAM 204
