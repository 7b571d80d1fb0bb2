// A library of the kind the suite loads: its entries are in an export table
// with capital names and ordinals; one more is reachable only by its symbol.
#include "win/kernel.h"

extern "C" {
int WINTEST_ADD(int a, int b) { return a + b; }
int WINTEST_TWICE(int a) { return 2 * a; }
int wintest_plain() { return 99; }
}

PELQUIN_EXPORTS_BEGIN
  PELQUIN_EXPORT(7, WINTEST_ADD)
  PELQUIN_EXPORT(46, WINTEST_TWICE)
PELQUIN_EXPORTS_END
