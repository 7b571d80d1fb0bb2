// Resource ids of the bar tests.
#pragma once

#define IDR_TIPFRAME 128
#define IDM_OPEN 200
#define IDM_OPENDOC 202
#define IDM_PRINT 203
#define IDM_NOTEXT 204
#define IDM_LONG 205
#define IDM_SAVE 206
