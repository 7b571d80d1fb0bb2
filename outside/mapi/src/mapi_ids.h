#pragma once
#define IDC_MAPI_TO 101
#define IDC_MAPI_CC 102
#define IDC_MAPI_SUBJECT 103
#define IDC_MAPI_TEXT 104
#define IDC_MAPI_FILES 105
