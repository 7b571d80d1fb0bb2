// The viewer's windows: the page viewer and the cover-page designer's window.
#pragma once

#include <string>
#include <vector>

#include "windows.h"

namespace kxview {

// The viewer's menu and tool bar commands (WM_COMMAND ids).
enum : UINT {
  kOpen = 101, kPrint, kExit,
  kNext = 110, kPrevious, kFirst, kLast,
  kFitPage = 120, kFitWidth, kActual, kZoomIn, kZoomOut,
};

// The cover-page designer's commands; kDEdit is its text field.
enum : UINT {
  kDNew = 201, kDOpen, kDSave, kDSaveAs, kDClose,
  kDText = 210, kDLine, kDArrow, kDBox, kDEllipse, kDDelete, kDImage,
  kDEdit = 230,
};

// What a command line asks for.
struct Command {
  enum Kind { Viewer, CoverPage } kind = Viewer;
  std::string file;    // the file to show or the template to edit ("" none)
  bool header = false;  // a header template rather than a cover page
  bool isNew = false;
};
// argv without the program name.  A cover-page command may come as one
// argument ("COVERPAGE HEADER NEW") or as several.
Command ParseCommand(const std::vector<std::string>& args);

// The title of the window a command opens, with the page shown (from 1) of
// count pages; count 0 for a file that could not be read.
std::string ViewerTitle(const std::string& file, int page, int count);
std::string DesignerTitle(const Command& c);

// Creates the window of the command; null when it could not be made.
HWND CreateMainWindow(const Command& c, int show);

}  // namespace kxview
