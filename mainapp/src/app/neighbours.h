// The main program's calls into the parts it shares with the line
// controller, the status panes and the dialogs of the common routines.  Each
// call is one small function, so that the application and the frame read
// the same whichever of those parts is there.
#pragma once

#include "afxwin.h"

#include <string>

class CLineController;
class GFSERIAL;
class CQExtToolBar;
class CQSETUPPROFILE;

// ---- Setup profile ---------------------------------------------------------------
// A text item of the profile as the application and the frame read it (up
// to 299 characters, empty when unset).
std::string PqShortItem(CQSETUPPROFILE* profile, int item);
std::string PqLongItem(CQSETUPPROFILE* profile, int item);

// ---- Line controller -------------------------------------------------------------
// A new controller of line `index`, or null when it could not be made.
CLineController* PqNewLine(int index);
void PqDeleteLine(CLineController* line);
// Line 0 at start-up: its blocks and panes, then its serial port.
void PqLineSetUp(CLineController* line);
void PqLineOpenPort(CLineController* line);
// What keeps the line from working, for the user; "" when nothing known does.
std::string PqLinePortProblem(CLineController* line);
int PqLineStartSendJob(CLineController* line);
int PqLineStartReceiveJob(CLineController* line, int callType);
void PqLineShutDownFaxEngine(CLineController* line);
// TRUE when the port was released (or there is none), so the program may close.
BOOL PqLineReleasePort(CLineController* line);
BOOL PqLineHostLoaded(CLineController* line);
void PqLineLoadHost(CLineController* line);
void PqLineUnloadHost(CLineController* line);
GFSERIAL* PqLineSerialPort(CLineController* line);
void PqLinePortIdle(CLineController* line);
HWND PqLineWindow(CLineController* line);
void PqLineCreateMonitorLights(CLineController* line, CQExtToolBar* bar);
void PqLineDial(CLineController* line, const char* number);

// ---- Status panes ----------------------------------------------------------------
CRuntimeClass* PqPaneDocClass();
CRuntimeClass* PqPaneViewClass();
// A new pane object on a form (created by the caller as a child of the frame).
CView* PqNewPane(UINT formId);

// ---- Common routines -------------------------------------------------------------
void PqAboutBox(HWND owner);
// The Open command (guarded by the frame's busy flag) and the File New
// dialog: FALSE when cancelled; *choice is the entry chosen.
void PqFileOpen(CWnd* owner, int& dialogBusy);
BOOL PqFileNew(CWnd* owner, int* choice);
