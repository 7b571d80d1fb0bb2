// The dial-progress dialog "Connecting": dials, shows the number, the
// attempt, the status and the running time, redials after a busy line, a
// lost carrier, no dial tone, no answer or a time-out, and ends when the
// call is up or the attempts are used.
#pragma once

#include "keypadblock.h"
#include "lookfeeldlg.h"

#include <string>

class CTermEmulator;
class CTermView;

struct DialBlock {
  std::string number;
  int timeout = 0;
  int attempts = 1;
  int redialWait = 0;
  char dialMethod = '0';
};

class CDialProgressDialog : public CLookFeelDialog {
 public:
  CDialProgressDialog(CWnd* parent, CTermView* view, const DialBlock& block, CTermEmulator* emulator, int logon);
  BOOL OnInitDialog() override;
  void OnCancel() override;
  afx_msg void OnTimer(UINT id);
  afx_msg LRESULT OnDialStatus(WPARAM code, LPARAM param);
  afx_msg void OnDestroy();

  int status = 15;
  int attempts = 0;

 private:
  void End();
  CTermView* view_;
  DialBlock block_;
  CTermEmulator* emulator_;
  int logon_;
  UINT timerId_ = 0;
  long startTime_ = 0;
  int readyToDial_ = 1;
  bool dialing_ = false;
  bool cancelled_ = false;
  DECLARE_MESSAGE_MAP()
};
