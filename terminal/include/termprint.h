// The terminal's print object: prints exported text on the printer.
#pragma once

#include "windows.h"

class CTermDisplay;
class CQTERMCONFIG;

class CTermPrint {
 public:
  CTermPrint(HWND view, CTermDisplay* display, CQTERMCONFIG* config)
      : view_(view), display_(display), config_(config) {}
  // Prints text kind `kind` of the display; 1 when printed.
  int PrintText(int kind);
  int PrinterSetup();

 private:
  HWND view_;
  CTermDisplay* display_;
  CQTERMCONFIG* config_;
};
