// Ids of the control tests' dialog.
#define IDD_ORDER 100
#define IDC_NAME 101
#define IDC_URGENT 102
#define IDC_COPIES 103
#define IDC_KIND 104
#define IDC_FAX 105
#define IDC_MAIL 106
