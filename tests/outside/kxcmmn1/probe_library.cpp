// A library for the library-loading tests.
#include "windows.h"

extern "C" int PROBEANSWER() { return 42; }

PELQUIN_EXPORTS_BEGIN
PELQUIN_EXPORT(1, PROBEANSWER)
PELQUIN_EXPORTS_END
