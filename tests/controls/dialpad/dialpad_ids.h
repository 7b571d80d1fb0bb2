#pragma once
#define IDD_DIALPAD 100
#define IDC_NUMBER 101
// The buttons "0" to "9", "*", "#", ",": 200 to 212; "!" (213) has none.
#define IDC_KEY0 200
#define IDC_KEYBANG 213
