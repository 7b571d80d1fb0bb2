// What the files of the control library share.
#pragma once

#include "windows.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class QTableView;

namespace widgets {

// One column of a grid definition.  editKind (the definition's first
// number): 1 edited in its cell, 9 through the combo editor, 3 when the
// owner allows it (request 5), anything else shown only.
struct GridColumn {
  std::string name;
  int editKind = 5;
  int b = 0, c = 0;
  int length = 0;
  char type = 's', subtype = 's';
  WORD word = 0, flagWord = 0;
  std::string picture;
  size_t offset = 0;  // in the row's values
  size_t size = 0;    // bytes in the row (length, at least 1)
  bool sortable = false;
  bool sortMark = false;
};

// Reads a grid definition; false (and no columns) when it is malformed.
bool ParseGridDefinition(const uint8_t* p, size_t n, std::vector<GridColumn>* out, int* rowHeight,
                         int* rowButtonHeight);

WNDPROC GridWindowProc();
WNDPROC ComboWindowProc();
WNDPROC ListWindowProc();
// The Qt view of a grid (tests look at what it shows).
QTableView* GridView(HWND grid);

}  // namespace widgets
