// The Caller Details dialog of the Host pane's Details button: the host
// user who is calling, what the user may do and how much of the time limit
// is left in this call.
#pragma once

#include <functional>
#include <string>

#include "kxdbf1_host.h"
#include "lookfeeldlg.h"

class CCallerDetailsDlg : public CLookFeelDialog {
 public:
  static constexpr UINT kTemplate = 117;
  static constexpr UINT kHelpId = 4099;

  // hostClockStart: the tick count at which the Host pane's duration clock
  // started (the call's start).
  CCallerDetailsDlg(const char* name, CWnd* parent, DWORD hostClockStart);

  // The caller's record of the host-user table, read only; 1 when found.
  WORD LoadUser(HOSTUSERRECORDFRAME* record);
  BOOL OnInitDialog() override;

  std::string callerName;

 private:
  DWORD hostClockStart_;
};

class CLineController;
// What the line's Details hook does: the dialog for the caller, modal over
// the main window, its clock the line's Host pane's.
std::function<void(const char*)> PqCallerDetailsHook(CLineController* line);
