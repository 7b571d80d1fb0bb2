// The hooks of the database library: an error callback that replaces the
// kit's own error reporting, the last error code, and the index and pack
// callbacks with their user values.  The table library installs them on its
// control record after initialising it (initialisation clears them).
#pragma once

#include "dbkit.h"

// Installs the error callback; answers the previous one.
ERRORHOOKPROC SETERRORHOOK(CODE4* code, ERRORHOOKPROC hook);
// The code of the last error reported through E4HOOK on this record.
int KXVQERROR(CODE4* code);
// Installs the index callback (kept, never called) and its user value.
INDEXHOOKPROC SETINDEXHOOK(CODE4* code, INDEXHOOKPROC hook, int32_t userValue);
// Installs the pack callback and its user value.
PACKHOOKPROC SETPACKHOOK(CODE4* code, PACKHOOKPROC hook, int32_t userValue);
// E4HOOK (declared with the kit): with a null record nothing happens and the
// answer is 0; else the code becomes the last error code and the error
// callback, when installed, gets the code and texts and its answer is
// returned; without one the answer is 0.
