// Win32 errors of Windows program-start results.
#include "compat.h"

// Results of 32 and above mean a started instance and give 0. Values below 32 without a case of
// their own, such as 1, give 6.
DWORD ExecErrorToWin32(UINT startResult) {
  switch (startResult) {
    case 0: return 1208;
    case 2: return 2;
    case 3: return 3;
    case 5: return 32;
    case 6: return 198;
    case 8: return 8;
    case 10: return 1150;
    case 11: return 192;
    case 12: return 1151;
    case 13: return 11;
    case 14: return 193;
    case 15: return 1153;
    case 16: return 1152;
    case 19: return 190;
    case 20: return 1154;
    case 21: return 191;
    default: return startResult >= 32 ? 0 : 6;
  }
}
