// The terminal's print object: prints exported text on the printer chosen
// in Print Setup, else the default one, one buffer row a printed line, with
// a modeless abort dialog; and the routine the print program shares.
#pragma once

#include "windows.h"

#include <string>
#include <vector>

class CTermDisplay;

// Resources the printing uses (rc/print.rc): the abort dialog "AbortDlg"
// with the page (1000) and the page count (1002), and this text.
constexpr UINT kNoPrinterText = 1110;
class CQTERMCONFIG;

// Opens a printer DC: `chosen` when not empty, else the default printer
// (WIN.INI [windows] device, else the system's).  Null when there is none.
HDC OpenTermPrinter(const std::string& chosen, HWND owner);

// Prints `lines` as one document "TERMINAL" on dc with a code page 437 body
// font sized for `columns` columns; the abort dialog (owned by owner, which
// is disabled meanwhile) shows the pages and its Cancel stops the run.  The
// job is always ended.  Answers the pages printed.
struct TermPrintResult {
  int pages = 0;
  int linesPerPage = 0;
  bool cancelled = false;
};
TermPrintResult PrintTextLines(HDC dc, HWND owner, const std::vector<std::string>& lines, int columns);

// The lines of a text (CR LF or LF ends a line; a last line without one
// counts).
std::vector<std::string> SplitTextLines(const char* text, size_t size);

class CTermPrint {
 public:
  CTermPrint(HWND view, CTermDisplay* display, CQTERMCONFIG* config)
      : view_(view), display_(display), config_(config) {}
  // Prints text kind `kind` of the display; 1 when printed.
  int PrintText(int kind);
  int PrinterSetup();
  const TermPrintResult& LastRun() const { return last_; }
  const std::string& ChosenPrinter() const { return chosen_; }

 private:
  HWND view_;
  CTermDisplay* display_;
  CQTERMCONFIG* config_;
  std::string chosen_;  // the device Print Setup chose
  TermPrintResult last_;
};
