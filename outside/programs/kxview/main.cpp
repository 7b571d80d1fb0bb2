// The fax viewer: one file argument shows that file; "COVERPAGE ..." opens
// the cover-page designer's window.
#include "viewer.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  HWND main = kxview::CreateMainWindow(kxview::ParseCommand(args), SW_SHOW);
  if (!main) return 1;
  return PelquinRunMessageLoop(nullptr, nullptr, nullptr, nullptr);
}
