// Builds a dialog template in memory, in the layout the resource compiler
// writes, for the dialogs the layer makes itself (message box, file and
// print dialogs).
#pragma once

#include "windows.h"

#include <string>
#include <vector>

namespace pelquin::dlg {

class TemplateWriter {
 public:
  // Control class bytes of a template item.
  enum : BYTE { kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kListBox = 0x83, kComboBox = 0x85 };

  // The dialog itself, with the font the dialog units come from.
  TemplateWriter(DWORD style, int items, int x, int y, int cx, int cy, const char* caption,
                 int pointSize = 8, const char* face = "MS Sans Serif") {
    Put32(style | DS_SETFONT);
    bytes_.push_back(BYTE(items));
    Put16(unsigned(x));
    Put16(unsigned(y));
    Put16(unsigned(cx));
    Put16(unsigned(cy));
    PutStr("");  // no menu
    PutStr("");  // the standard dialog class
    PutStr(caption ? caption : "");
    Put16(unsigned(pointSize));
    PutStr(face);
  }

  // One control; WS_CHILD and WS_VISIBLE are added.
  void Item(int x, int y, int cx, int cy, int id, DWORD style, BYTE cls, const char* text) {
    Put16(unsigned(x));
    Put16(unsigned(y));
    Put16(unsigned(cx));
    Put16(unsigned(cy));
    Put16(unsigned(id));
    Put32(style | WS_CHILD | WS_VISIBLE);
    bytes_.push_back(cls);
    PutStr(text ? text : "");
    bytes_.push_back(0);  // no creation data
  }

  const std::vector<BYTE>& bytes() const { return bytes_; }

 private:
  void Put16(unsigned x) {
    bytes_.push_back(BYTE(x));
    bytes_.push_back(BYTE(x >> 8));
  }
  void Put32(DWORD x) {
    Put16(x & 0xFFFF);
    Put16(x >> 16);
  }
  void PutStr(const std::string& s) {
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    bytes_.push_back(0);
  }

  std::vector<BYTE> bytes_;
};

}  // namespace pelquin::dlg
