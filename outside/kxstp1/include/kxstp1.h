// The setup profile store: every setting of the suite that no INI file holds,
// addressed by item number in one of three kinds.  A value one program writes
// is what every program reads next.
#pragma once

#include "windows.h"

#include <memory>
#include <string>

// The enumerators come from the one item catalogue (kxstp1_items.def); items
// without a name there are used by number: (ESETUPNUMITEMS)135.
#define KXSTP1_ENUMERATOR(number, ...) __VA_OPT__(__VA_ARGS__ = number,)

// Numeric items.
enum ESETUPNUMITEMS : int {
  ENUM_FIRSTITEM = 0,
#define NUMITEM(number, name, factory) KXSTP1_ENUMERATOR(number, name)
#define SHORTITEM(number, name, factory)
#define LONGITEM(number, name, factory)
#include "kxstp1_items.def"
#undef NUMITEM
#undef SHORTITEM
#undef LONGITEM
};

// Short texts (also the file names of libraries and tables).
enum ESETUPSHORTSTRITEMS : int {
  ESHORT_FIRSTITEM = 0,
#define NUMITEM(number, name, factory)
#define SHORTITEM(number, name, factory) KXSTP1_ENUMERATOR(number, name)
#define LONGITEM(number, name, factory)
#include "kxstp1_items.def"
#undef NUMITEM
#undef SHORTITEM
#undef LONGITEM
};

// Long texts: folders, program paths, files.  ELONG_HOMEDIR (0) is the suite
// folder.
enum ESETUPLONGSTRITEMS : int {
#define NUMITEM(number, name, factory)
#define SHORTITEM(number, name, factory)
#define LONGITEM(number, name, factory) KXSTP1_ENUMERATOR(number, name)
#include "kxstp1_items.def"
#undef NUMITEM
#undef SHORTITEM
#undef LONGITEM
};

// What is wrong with the setup database when it cannot be used (damaged, not
// a file), in words for the user; null when nothing is.  Such a store is
// left as it is, reads give the factory settings and writes fail.
const char* PqSetupProfileProblem();

// 0 reads the stored value, 1 the factory default.
enum EDEFAULTS : int { EDEFAULT_STORED = 0, EDEFAULT_FACTORY = 1 };

enum class ProfileKind { Numeric, Short, Long };

class CQSETUPPROFILE {
 public:
  explicit CQSETUPPROFILE(int unused = 0);
  ~CQSETUPPROFILE();
  // Copies share the connection of the process, as every object does.
  CQSETUPPROFILE(const CQSETUPPROFILE&);
  CQSETUPPROFILE& operator=(const CQSETUPPROFILE&);

  // Numeric items: 32-bit values.  A missing item reads 0.
  unsigned long GETPROFILE(ESETUPNUMITEMS item, int defaults = 0);
  unsigned long GETPROFILE(ESETUPNUMITEMS item, unsigned short* value, int defaults = 0);
  unsigned long GETPROFILE(ESETUPNUMITEMS item, int* value, int defaults = 0);
  unsigned long GETPROFILE(ESETUPNUMITEMS item, unsigned long* value, int defaults = 0);

  // Text items.  With a buffer the text is copied into it (ended within
  // size); with a null buffer and size 0 the returned text stays valid until
  // the next call on this object.  A missing item reads "".
  const char* GETPROFILE(ESETUPSHORTSTRITEMS item, char* buffer, unsigned short size, int defaults = 0);
  const char* GETPROFILE(ESETUPLONGSTRITEMS item, char* buffer, unsigned short size, int defaults = 0);

  // Writes answer 1 when the value was stored, 0 when it was not.  The
  // trailing int is accepted and has no effect.
  int SETPROFILE(ESETUPNUMITEMS item, unsigned long value, int flags = 0);
  int SETPROFILE(ESETUPNUMITEMS item, unsigned short value, int flags = 0) {
    return SETPROFILE(item, (unsigned long)value, flags);
  }
  int SETPROFILE(ESETUPNUMITEMS item, int value, int flags = 0) {
    return SETPROFILE(item, (unsigned long)(long)value, flags);
  }
  int SETPROFILE(ESETUPSHORTSTRITEMS item, const char* value, int flags = 0);
  int SETPROFILE(ESETUPLONGSTRITEMS item, const char* value, int flags = 0);

  struct Store;

 private:
  Store* Open();
  const char* ReadText(ProfileKind kind, int item, char* buffer, unsigned short size, int defaults);
  int WriteText(ProfileKind kind, int item, const char* value);

  std::string text_;  // what a text read with a null buffer returns
  std::shared_ptr<Store> store_;  // the connection of the process, opened at first use
};

// The folder of the suite's INI files (the suite folder).
const char* GETPROFILESTR(int unused = 0);
