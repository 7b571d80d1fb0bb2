// Ids of the test resource script.
#define IDS_HELLO 1
#define IDS_QUOTE 2
#define IDS_LONG 40
#define IDD_FORM 100
#define IDC_NAME 101
#define IDC_URGENT 102
#define IDC_LIST 103
#define IDC_KIND 104
#define IDC_PLACE 105
#define IDM_MAIN 200
#define IDM_OPEN 201
#define IDM_EXIT 202
#define IDM_HELP 203
#define IDA_MAIN 300
#define IDB_TINY 400
#define IDI_APP 500
#ifndef RC_INVOKED
// A C declaration is no resource statement, so the guard keeps it out while a resource compiler,
// which defines RC_INVOKED, reads this.
int NotSeenByTheCompiler(void);
#endif
