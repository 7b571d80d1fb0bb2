// Table paths from the setup profile.
#include "kxcmmn1.h"
#include "kxstp1.h"

#include <cstring>

// Joins the profile's home and database folders with the table name chosen by `item`. `out` needs
// MAX_PATH bytes; a path too long leaves it empty and returns null.
char* MAKEDBFPATH(int item, char* out) {
  if (!out) return nullptr;
  out[0] = 0;
  CQSETUPPROFILE profile;
  char home[MAX_PATH] = "", dbFolder[MAX_PATH] = "", table[MAX_PATH] = "";
  profile.GETPROFILE(static_cast<ESETUPLONGSTRITEMS>(0), home, sizeof home);
  profile.GETPROFILE(static_cast<ESETUPLONGSTRITEMS>(2), dbFolder, sizeof dbFolder);
  profile.GETPROFILE(static_cast<ESETUPSHORTSTRITEMS>(item), table, sizeof table);
  std::string folder = JOINPATH(home, dbFolder);
  return MAKEPATH(out, folder.c_str(), table);
}
