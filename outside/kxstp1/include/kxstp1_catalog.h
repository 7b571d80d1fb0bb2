// The item catalogue of the setup profile as a table: every item the suite
// names, with its kind, number, enumerator and factory default.
#pragma once

#include "kxstp1.h"

#include <span>
#include <string>

struct ProfileItem {
  ProfileKind kind;
  int number;
  const char* name;     // the enumerator, "" for an item used by number
  const char* factory;  // the factory default as written in the catalogue, "" for none
};

// Every catalogued item, in the order of kxstp1_items.def.
std::span<const ProfileItem> ProfileCatalog();
// The catalogued item, or null.
const ProfileItem* FindProfileItem(ProfileKind kind, int number);
// A catalogue default with {suite} and {programs} filled in.
std::string ExpandProfileDefault(const char* factory, const std::string& suiteDir,
                                 const std::string& programsDir);
// The setup profile database of the suite folder.
std::string ProfileDatabasePath();
