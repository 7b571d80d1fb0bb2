#include "termprint.h"

// Printing the screen comes with the terminal window's print commands.
int CTermPrint::PrintText(int) { return 0; }
int CTermPrint::PrinterSetup() { return 0; }
