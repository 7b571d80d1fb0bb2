// The calls into the line controller, the status panes and the common
// dialogs.  Where a part is not in the program yet its call does what the
// program needs to start and run: no line work, a plain pane.
#include "neighbours.h"

#include <new>

#include "callerdetails.h"
#include "deskrail.h"
#include "fileopen.h"
#include "kxcmmn1.h"
#include "kxcomm2.h"
#include "kxstp1.h"
#include "linecontroller.h"
#include "mainframe.h"

// ---- Setup profile ---------------------------------------------------------------
std::string PqShortItem(CQSETUPPROFILE* profile, int item) {
  // Starts as an empty string, so an item the call leaves untouched reads as empty text.
  char buf[300] = "";
  profile->GETPROFILE((ESETUPSHORTSTRITEMS)item, buf, sizeof buf);
  return buf;
}

std::string PqLongItem(CQSETUPPROFILE* profile, int item) {
  char buf[300] = "";
  // The cast selects the overload for long items, so the same number passed to PqShortItem goes
  // through a different list.
  profile->GETPROFILE((ESETUPLONGSTRITEMS)item, buf, sizeof buf);
  return buf;
}

// ---- Line controller -------------------------------------------------------------
CLineController* PqNewLine(int index) { return new (std::nothrow) CLineController(index); }
void PqDeleteLine(CLineController* line) { delete line; }

void PqLineSetUp(CLineController* line) {
  CMainFrame* frame = PqMainFrame();
  if (!line) return;
  line->SetUp(frame ? frame->GetScheduler() : nullptr, frame ? frame->monitorBar.m_hWnd : nullptr);
  // The Host pane's Details button shows the caller.
  line->callerDetails = PqCallerDetailsHook(line);
}

void PqLineOpenPort(CLineController* line) {
  if (line) line->OpenPort();
}

std::string PqLinePortProblem(CLineController* line) { return line ? line->PortProblem() : std::string(); }
int PqLineStartSendJob(CLineController* line) { return line ? line->StartSendJob() : LINE_BUSY; }
int PqLineStartReceiveJob(CLineController* line, int callType) {
  return line ? line->StartReceiveJob(callType) : LINE_BUSY;
}
void PqLineShutDownFaxEngine(CLineController* line) {
  if (line) line->ShutDownFaxEngine();
}
BOOL PqLineReleasePort(CLineController* line) { return line ? (line->ReleasePort() != 0) : TRUE; }
BOOL PqLineHostLoaded(CLineController* line) { return line && line->hostLoaded; }
void PqLineLoadHost(CLineController* line) {
  if (line) line->LoadHost();
}
void PqLineUnloadHost(CLineController* line) {
  if (line) line->UnloadHost();
}
GFSERIAL* PqLineSerialPort(CLineController* line) { return line ? line->port : nullptr; }
void PqLinePortIdle(CLineController* line) {
  if (line && line->port) line->port->ONIDLE();
}
HWND PqLineWindow(CLineController* line) { return line ? line->GetLineWindow() : nullptr; }
void PqLineCreateMonitorLights(CLineController* line, CQExtToolBar* bar) {
  if (line) line->ShowMonitor(bar ? bar->m_hWnd : nullptr);
}
void PqLineDial(CLineController* line, const char* number) {
  if (line) line->DialNumber(number);
}

// ---- Status panes ----------------------------------------------------------------
CRuntimeClass* PqPaneDocClass() { return RUNTIME_CLASS(CDeskrailDoc); }
CRuntimeClass* PqPaneViewClass() { return RUNTIME_CLASS(CDeskrailView); }
// Makes only the object; it has no window until the caller's Create succeeds.
CView* PqNewPane(UINT formId) { return new CDeskrailView(formId); }

// ---- Common routines -------------------------------------------------------------
void PqAboutBox(HWND owner) { PQABOUTBOX(owner); }

void PqFileOpen(CWnd* owner, int& dialogBusy) { FileOpenCommand(owner, dialogBusy); }

// On cancel *choice is left untouched, so the caller may read it only after TRUE.
BOOL PqFileNew(CWnd* owner, int* choice) {
  CFileNewDlg dialog(owner);
  if (dialog.DoModal() != IDOK) return FALSE;
  *choice = dialog.GetChoice();
  return TRUE;
}
