// Libraries named by the setup profile.
#include "kxcmmn1.h"
#include "kxstp1.h"
#include "win/bytes.h"

#include <cstring>

// Returns 0 when loaded, 2 when the profile names no library, otherwise the loader's code below
// 32, with 0 turned into 8. A caller that receives the instance must free it.
UINT KXLOADLIBRARY(HINSTANCE* instance, int item, int) {
  if (instance) *instance = nullptr;
  CQSETUPPROFILE profile;
  char name[MAX_PATH] = "";
  profile.GETPROFILE(static_cast<ESETUPSHORTSTRITEMS>(item), name, sizeof name);
  if (!name[0]) return 2;
  HINSTANCE lib = LoadLibrary(name);
  UINT v = HandleValue(lib);
  if (v < 32) return v == 0 ? 8 : v;
  if (instance)
    *instance = lib;
  else
    FreeLibrary(lib);  // nobody could free it later
  return 0;
}

namespace {


}  // namespace

// Passes the dialog a 528-byte block: instance at 0, file path at 4, current location path at 264,
// owner at 524 and location index at 526. False means an entry point was not found; true does not
// tell whether anything was chosen.
bool PqRunLocationDialog(HWND owner, HINSTANCE instance) {
  PqItemLibrary library(12);
  auto init = library.Entry<int (*)()>("InitLocSetupDialog");
  auto deinit = library.Entry<void (*)()>("DeInitLocSetupDialog");
  auto invoke = library.Entry<const char* (*)(BYTE*, int)>("InvokeMethodSetupDialog");
  if (!init || !deinit || !invoke) return false;
  CQSETUPPROFILE profile;
  BYTE block[528] = {};
  le::Put16(block, 0, (uint16_t)HandleValue(instance));
  char home[MAX_PATH] = "", name[MAX_PATH] = "", file[MAX_PATH] = "", current[MAX_PATH] = "";
  profile.GETPROFILE(ELONG_HOMEDIR, home, sizeof home);
  profile.GETPROFILE(static_cast<ESETUPSHORTSTRITEMS>(36), name, sizeof name);
  MAKEPATH(file, home, name);
  le::SetText(block, 4, 260, file);
  profile.GETPROFILE(ELONG_LOCATIONPATH, current, sizeof current);
  le::SetText(block, 264, 260, current);
  le::Put16(block, 524, (uint16_t)HandleValue(owner));
  le::Put16(block, 526, (uint16_t)profile.GETPROFILE(ENUM_LOCATIONINDEX));
  if (init() != 0) {
    const char* text = invoke(block, 1);
    // The index is read back from the block, so this must follow the invoke call. A returned path
    // of one character or none leaves the stored path as it was.
    profile.SETPROFILE(ENUM_LOCATIONINDEX, (unsigned long)le::Get16(block, 526));
    if (text && std::strlen(text) > 1) profile.SETPROFILE(ELONG_LOCATIONPATH, text);
    deinit();
  }
  return true;
}

// Each entry point is optional and skipped when not found; without the dialog itself the result is
// 0.
int PqRunPortDialog(HWND owner, void* port) {
  PqItemLibrary library(ESHORT_COMDLL);
  if (auto init = library.Entry<int (*)()>("InitSetComDlg")) init();
  int chosen = 0;
  if (auto run = library.Entry<int (*)(HWND, void*)>("DoSetupComDlgModal")) chosen = run(owner, port);
  if (auto deinit = library.Entry<void (*)()>("DeInitSetComDlg")) deinit();
  return chosen;
}
