// Resource ids of the class-library tests.
#pragma once

// Windows looks a resource up by type and number, so a string, a menu and a dialog may share a
// value, but two strings may not.
#define IDS_GREETING 100
#define IDS_ONE_ARG 101
#define IDS_TWO_ARGS 102
#define IDS_FORMAT 103
#define IDS_LONG 104
#define IDR_FRAME 128
#define IDM_DISABLED 300
#define IDM_HANDLED 301
#define IDM_NOHANDLER 302
#define IDM_CHECKED 303
#define IDD_FORMDLG 400
#define IDC_NAME 401
#define IDC_COUNT 402
#define IDC_URGENT 403
// The radio ids are consecutive because Win32 radio calls take a first and a last id.
#define IDC_RADIO1 404
#define IDC_RADIO2 405
#define IDC_RADIO3 406
#define IDC_LIST 407
#define IDC_KIND 408
#define IDR_FORMFRAME 129
#define IDD_FORMVIEW 410
#define IDC_FORMTEXT 411
#define IDD_PAGE1 420
#define IDD_PAGE2 421
#define IDC_PAGE_COUNT 422
#define IDC_PAGE_FLAG 423
#define IDS_SECOND_PAGE 105
#define IDD_DLGBAR 430
#define IDC_BAR_GO 1000
#define IDC_BAR_EDIT 1001
#define IDC_BAR_IDLE 1002
