// The setup profile store: every setting of the suite that no INI file holds,
// addressed by item number in one of three kinds.  A value one program writes
// is what every program reads next.
#pragma once

#include "windows.h"

// Numeric items.  Items without a name are used by number:
// (ESETUPNUMITEMS)135.  The catalogue (kxstp1_catalog.cpp) lists every item.
enum ESETUPNUMITEMS : int {
  ENUM_FIRSTITEM = 0,
#include "kxstp1_numitems.inc"
};

// Short texts (also the file names of libraries and tables).
enum ESETUPSHORTSTRITEMS : int {
  ESHORT_FIRSTITEM = 0,
#include "kxstp1_shortitems.inc"
};

// Long texts: folders, program paths, files.
enum ESETUPLONGSTRITEMS : int {
  ELONG_HOMEDIR = 0,  // the suite folder
#include "kxstp1_longitems.inc"
};

// 0 reads the stored value, 1 the factory default.
enum EDEFAULTS : int { EDEFAULT_STORED = 0, EDEFAULT_FACTORY = 1 };

enum class ProfileKind { Numeric, Short, Long };

class CQSETUPPROFILE {
 public:
  explicit CQSETUPPROFILE(int unused = 0);
  ~CQSETUPPROFILE();

  // Numeric items.  A missing item reads 0.
  unsigned long GETPROFILE(ESETUPNUMITEMS item, int defaults = 0);
  unsigned long GETPROFILE(ESETUPNUMITEMS item, unsigned short* value, int defaults = 0);
  unsigned long GETPROFILE(ESETUPNUMITEMS item, int* value, int defaults = 0);
  unsigned long GETPROFILE(ESETUPNUMITEMS item, unsigned long* value, int defaults = 0);

  // Text items.  With a buffer the text is copied into it (ended within
  // size); with a null buffer and size 0 the returned text stays valid until
  // the next call on this object.  A missing item reads "".
  const char* GETPROFILE(ESETUPSHORTSTRITEMS item, char* buffer, unsigned short size, int defaults = 0);
  const char* GETPROFILE(ESETUPLONGSTRITEMS item, char* buffer, unsigned short size, int defaults = 0);

  // Writes answer 1 when the value was stored, 0 when it was not.
  int SETPROFILE(ESETUPNUMITEMS item, unsigned long value, int flags = 0);
  int SETPROFILE(ESETUPNUMITEMS item, unsigned short value, int flags = 0) {
    return SETPROFILE(item, (unsigned long)value, flags);
  }
  int SETPROFILE(ESETUPNUMITEMS item, int value, int flags = 0) {
    return SETPROFILE(item, (unsigned long)(long)value, flags);
  }
  int SETPROFILE(ESETUPSHORTSTRITEMS item, const char* value, int flags = 0);
  int SETPROFILE(ESETUPLONGSTRITEMS item, const char* value, int flags = 0);

 private:
  std::string text_;  // what a text read with a null buffer returns
};

// The folder of the suite's INI files.
const char* GETPROFILESTR(int unused = 0);
