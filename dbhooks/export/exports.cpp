// The export table of the shared database library: the hooks by name and by
// their ordinals.
#include "cbase1.h"
#include "windows.h"

PELQUIN_EXPORTS_BEGIN
  PELQUIN_EXPORT(11, KXVQERROR)
  PELQUIN_EXPORT(29, SETERRORHOOK)
  PELQUIN_EXPORT(36, SETINDEXHOOK)
  PELQUIN_EXPORT(240, SETPACKHOOK)
  PELQUIN_EXPORT(372, E4HOOK)
PELQUIN_EXPORTS_END
