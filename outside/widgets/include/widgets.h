// WIDGETS: the grid ("HGrid"), combo ("HComb") and list ("HList") window
// classes, over Qt's item views.  A program calls WIDGETSINIT once before it
// makes such a window; the classes are then known to every module of the
// program.
//
// The grid holds no data: it pulls each row it shows from its owner through
// the data callback (request 0), as one row of the layout its definition
// gives, and hands an edited row back by request 4.  Its definition is the
// program's resource of type 300 named like the window ("Grid1" reads
// "GRID1").  It tells its parent what happens by WM_COMMAND from its control
// id with the codes below.
#pragma once

#include "windows.h"

#include <cstdint>

// ---- Set-up -------------------------------------------------------------------------
BOOL WIDGETSINIT();

#define WIDGETS_GRIDCLASS "HGrid"
#define WIDGETS_COMBOCLASS "HComb"
#define WIDGETS_LISTCLASS "HList"
#define WIDGETS_GRIDRESOURCETYPE 300

// ---- The data callback --------------------------------------------------------------
// value1 is the row (request 5: a field type in the low word and a flag in
// the high word), value2 the address of the row's values.
typedef WORD (*HGDATAPROC)(HWND grid, WORD request, DWORD value1, LPARAM value2);
enum : WORD {
  HGREQ_GETROW = 0, HGREQ_UPDATEROW = 1, HGREQ_INSERTROW = 2, HGREQ_DELETEROW = 3, HGREQ_COMMITROW = 4,
  HGREQ_CELLEDITABLE = 5, HGREQ_6 = 6,
};

// ---- Grid messages ------------------------------------------------------------------
enum : UINT {
  HGM_RESETROWS = 1326,          // wParam 1: the rows are gone, the count follows
  HGM_REFRESH = 1329,            // wParam 1: re-read every row, 0: repaint
  HGM_GETROWBUTTONHEIGHT = 1334,
  HGM_SETROWBUTTONHEIGHT = 1335,  // wParam height, lParam redraw
  HGM_GETROWBUTTONWIDTH = 1336,
  HGM_SETROWBUTTONWIDTH = 1337,
  HGM_GETROWHEIGHT = 1338,
  HGM_SETROWHEIGHT = 1339,
  HGM_GETROWCOUNT = 1341,
  // Selection start and end: column in the low word, row in the high word,
  // the row 0xFFFF when there is none or it is the header row.  Rows past
  // 0xFFFE do not fit that word: an lParam that is not 0 points to an
  // HGSELECTION that gets the exact row.
  HGM_GETSELSTART = 1348,
  HGM_SETSELSTART = 1349,   // lParam: column low, row high
  HGM_GETSELEND = 1350,
  HGM_SETSELEND = 1351,     // wParam flag, lParam: column low, row high
  HGM_GETFIRSTROW = 1364,
  HGM_GETCURRENTROWDATA = 1368,  // lParam: buffer of the row layout; nonzero when the row holds data
  HGM_FINDCOLUMN = 1370,         // lParam: field name; the field index or -1
  HGM_GETCOLUMNMAP = 1371,       // lParam: buffer of at least HG_COLUMNMAPSIZE bytes
  HGM_SETCOLUMNMAP = 1372,       // lParam: the column-order text
  HGM_SETDATACALLBACK = 1374,    // lParam: HGDATAPROC, 0 removes it
  HGM_SETROWCOUNT = 1376,        // lParam: rows
  HGM_SETGRIDMODE = 1380,
  HGM_MAPCOLUMN = 1381,          // wParam: field index <-> display position
  HGM_GETEDITSTATUS = 1384,      // high word 2: the edited row must be re-read
  HGM_GETHSCROLLPOS = 1386,
  HGM_GETVSCROLLPOS = 1387,
  HGM_GETVSCROLLMAX = 1390,
  HGM_GETHSCROLLMAX = 1391,
  HGM_GETROWDATA = 1406,         // wParam row, lParam buffer; nonzero when read
  HGM_SETROWDATA = 1407,         // wParam row, lParam the row's values
  HGM_GETCOLUMNEDITOR = 1424,    // wParam field: the editor's window (the combo editor), or 0
  HGM_GETCOLUMNEDITTYPE = 1426,
  HGM_GETCOLUMNSUBTYPE = 1428,
  HGM_GETCOLUMNATTR = 1430,
  HGM_GETCOLUMNTYPE = 1431,
  HGM_GETCOLUMNNAME = 1435,      // wParam field, lParam buffer (HG_NAMESIZE bytes)
  HGM_GETCOLUMNWIDTH = 1438,
  HGM_SETCOLUMNWIDTH = 1439,     // wParam field, lParam width
  HGM_SETCOLUMNHIDDEN = 1443,    // wParam field, lParam low word hide, high word flag
  HGM_SETCOLUMNSORTABLE = 1524,  // wParam field, lParam flag
  HGM_SETCOLUMNSORTMARK = 1525,  // wParam field, lParam on
};

// A 32-bit row: the selection of a grid with more rows than a word holds.
struct HGSELECTION {
  LONG column;
  LONG row;  // HG_NOROW for none or the header row
};
constexpr LONG HG_NOROW = -1;
constexpr WORD HG_NOROW16 = 0xFFFF;
constexpr int HG_COLUMNMAPSIZE = 256;
constexpr int HG_NAMESIZE = 256;

// ---- Grid notifications (WM_COMMAND, code in the high word of lParam) ---------------
enum : WORD {
  HGN_1 = 1, HGN_2 = 2, HGN_SELCHANGE = 3, HGN_DBLCLK = 4, HGN_5 = 5, HGN_13 = 13, HGN_15 = 15, HGN_16 = 16,
  HGN_REFRESHREQUEST = 17, HGN_18 = 18, HGN_ROWEDITED = 19, HGN_DELETEREQUEST = 20, HGN_LAYOUTCHANGE = 21,
  HGN_22 = 22, HGN_23 = 23, HGN_24 = 24, HGN_25 = 25, HGN_HSCROLLCHANGE = 32, HGN_VSCROLLCHANGE = 33,
  HGN_HRANGECHANGE = 34, HGN_VRANGECHANGE = 35,
  HGN_SORTREQUEST = 36,  // a click on a cell or the header row (the selection start tells which)
  HGN_POPUP = 37,        // a right click; the cursor is where it was
};

// ---- Combo messages and functions ---------------------------------------------------
enum : UINT { HCM_RESETCONTENT = 1175, HCM_GETDROPSIZE = 1297, HCM_SETDROPSIZE = 1298 };
int HCADDITEMEX(HWND combo, LPCSTR text, DWORD data);
// Items of the combo (for the grid's editors and tests).
int HCGETCOUNT(HWND combo);
DWORD HCGETITEMDATA(HWND combo, int index);
int HCGETITEMTEXT(HWND combo, int index, LPSTR out, int size);

// ---- List functions -----------------------------------------------------------------
int HLADDITEM(HWND list, LPCSTR text);
int HLADDITEMEX(HWND list, LPCSTR text, DWORD data);
int HLEMPTYLIST(HWND list);
DWORD HLGETDATA(HWND list, int index, DWORD fallback);
int HLSELECTITEM(HWND list, int index);
BOOL HLISSELECTED(HWND list);

// ---- Grid functions -----------------------------------------------------------------
// Repaints a range of rows (or one cell) without re-reading them.
int HGRIDINVALIDATERANGE(HWND grid, LONG firstRow, LONG lastRow);
int HGRIDINVALIDATECELL(HWND grid, LONG row);
