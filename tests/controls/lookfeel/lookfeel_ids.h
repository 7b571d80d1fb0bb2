// Resource ids of the look-and-feel tests.
#pragma once

#define IDD_LOOK 200
#define IDD_TALL 201
#define IDD_PAGE_A 202
#define IDD_PAGE_B 203
#define IDD_PLAIN 204
#define IDC_LOOK_EDIT 300
#define IDS_LOOK_TEXT 400
#define IDS_LOOK_CAPTION 401
