// Resource ids of the class-library tests.
#pragma once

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
