// The suite's About box: the program's name and version in a small modal
// dialog built in memory, since the common routines carry no resources of
// their own.
#include <string>
#include <vector>

#include "kxcmmn1.h"

#ifndef PELQUIN_VERSION
// Packs a dialog template byte by byte into one buffer, then hands it to the dialog call together
// with a procedure that centres the box and closes it. PQABOUTBOX drives this: the Template
// constructor writes the header, each Item call appends one control, and the buffer must stay
// alive until the modal call returns. The version shown comes from PelquinVersionText.
#define PELQUIN_VERSION "0.1"
#endif

namespace {

constexpr int kNameId = 100;
constexpr int kVersionId = 101;

// A dialog template in the layout the resource compiler writes.
class Template {
 public:
  // The item count goes into the header before any item exists, so it must equal the number of
  // Item calls that follow.
  Template(DWORD style, int items, int cx, int cy, const char* caption) {
    Put32(style | DS_SETFONT);
    bytes_.push_back(BYTE(items));
    Put16(0), Put16(0), Put16(unsigned(cx)), Put16(unsigned(cy));
    Str(""), Str(""), Str(caption);
    Put16(8);
    Str("MS Sans Serif");
  }
  void Item(int x, int y, int cx, int cy, int id, DWORD style, BYTE cls, const char* text) {
    Put16(unsigned(x)), Put16(unsigned(y)), Put16(unsigned(cx)), Put16(unsigned(cy)), Put16(unsigned(id));
    Put32(style | WS_CHILD | WS_VISIBLE);
    bytes_.push_back(cls);
    Str(text);
    bytes_.push_back(0);
  }
  const std::vector<BYTE>& bytes() const { return bytes_; }

 private:
  // Low byte first: 160 is stored as A0 00.
  void Put16(unsigned v) { bytes_.push_back(BYTE(v)), bytes_.push_back(BYTE(v >> 8)); }
  void Put32(DWORD v) { Put16(v & 0xFFFF), Put16(v >> 16); }
  void Str(const std::string& s) {
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    bytes_.push_back(0);
  }
  std::vector<BYTE> bytes_;
};

BOOL CALLBACK AboutProc(HWND dlg, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      // Centred on the window that asked, or on the screen.
      RECT r, owner;
      ::GetWindowRect(dlg, &r);
      HWND parent = ::GetParent(dlg);
      if (parent && ::IsWindow(parent)) {
        ::GetWindowRect(parent, &owner);
      } else {
        owner = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
      }
      int w = r.right - r.left, h = r.bottom - r.top;
      int x = owner.left + ((owner.right - owner.left) - w) / 2, y = owner.top + ((owner.bottom - owner.top) - h) / 2;
      // A dialog larger than its owner, or an owner partly off screen, can give a negative
      // position; zero keeps the caption reachable.
      if (x < 0) x = 0;
      if (y < 0) y = 0;
      ::SetWindowPos(dlg, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      return TRUE;
    }
    case WM_COMMAND:
      // Escape and the system menu's Close arrive as IDCANCEL, although the template has no such
      // button.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        ::EndDialog(dlg, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace

const char* PelquinVersionText() { return PELQUIN_VERSION; }

int PQABOUTBOX(HWND window) {
  std::string version = std::string("Version ") + PelquinVersionText();
  Template t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 3, 160, 64, "About Pelquin");
  t.Item(10, 10, 140, 10, kNameId, SS_CENTER | SS_NOPREFIX, 0x82, "Pelquin");
  t.Item(10, 22, 140, 10, kVersionId, SS_CENTER | SS_NOPREFIX, 0x82, version.c_str());
  t.Item(55, 42, 50, 14, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0x80, "OK");
  // A stale handle becomes no owner, and AboutProc then centres on the screen.
  HWND owner = window && ::IsWindow(window) ? window : nullptr;
  return PelquinDialogBoxIndirect(nullptr, t.bytes().data(), DWORD(t.bytes().size()), owner, AboutProc, 0);
}
