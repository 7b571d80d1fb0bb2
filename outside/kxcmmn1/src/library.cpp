// Libraries named by the setup profile.
#include "kxcmmn1.h"
#include "kxstp1.h"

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
