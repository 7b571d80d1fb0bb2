// The main window's status panes: one form view per kind of line activity
// (General, Send Fax, Receive Fax, Host, File Transfer, File Transfer with a
// batch).  The line controller fills their fields, runs their duration
// clocks and receives their buttons as event codes.
#pragma once

#include "afxwin.h"

class CQPercentBar;

// Forms of the panes.
enum : UINT {
  IDD_PANE_GENERAL = 400,
  IDD_PANE_RECEIVE = 402,
  IDD_PANE_HOST = 403,
  IDD_PANE_SEND = 404,
  IDD_PANE_TRANSFER = 1539,
  IDD_PANE_BATCH = 1540,
};

// Timer ids the line controller runs the duration clocks with.
enum : UINT { PANE_CLOCK_SEND = 200, PANE_CLOCK_RECEIVE = 300, PANE_CLOCK_HOST = 500 };

// Event codes the pane buttons post (wParam) to the line window.
enum : WPARAM { PANE_EVENT_CANCEL = 100, PANE_EVENT_CHAT = 101, PANE_EVENT_DETAILS = 102, PANE_EVENT_HANGUP = 103 };

// The document of the panes: holds nothing.
class CDeskrailDoc : public CDocument {
  DECLARE_DYNCREATE(CDeskrailDoc)
 public:
  CDeskrailDoc() = default;
  ~CDeskrailDoc() override = default;
  BOOL OnNewDocument() override;

 protected:
  DECLARE_MESSAGE_MAP()
};

class CDeskrailView : public CFormView {
  DECLARE_DYNCREATE(CDeskrailView)
 public:
  // The document template makes the General pane with the default form.
  CDeskrailView() : CDeskrailView(IDD_PANE_GENERAL) {}
  explicit CDeskrailView(UINT nFormId);
  ~CDeskrailView() override;

  void OnInitialUpdate() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Field setters: a form without the field ignores the call.
  void SetStatus(LPCSTR text);                  // 1017
  void SetStatusString(UINT stringId);          // 1017; nothing when the string does not load
  void SetDestination(LPCSTR text);             // 1018
  void SetNumber(LPCSTR text);                  // 1008
  void SetStation(LPCSTR text);                 // 1019
  void SetPage(LPCSTR text);                    // 1021
  void SetResult(LPCSTR text);                  // 1029
  void SetConnection(LPCSTR text);              // 1030
  void SetLastCaller(LPCSTR text);              // 1031
  void SetCallersToday(WORD count);             // 1032
  void SetSentResult(LPCSTR text);              // 1032
  void SetUnread(LPCSTR text);                  // 1033
  void SetResolution(LPCSTR text);              // 1034
  void SetDocument(LPCSTR text);                // 1035
  void SetConnected(int dateFormat, long time);      // 1023; empty for time 0
  void SetLastConnected(int dateFormat, long time);  // 1024; empty for time 0
  void SetProtocol(int code);                   // 1053: the protocol's name (codes 0..9)
  void SetRate(DWORD cps);                      // 1054: per second, characters or bits by the toggle
  void SetFiles(LPCSTR text);                   // 1055
  void SetFileName(LPCSTR text);                // 1056
  void SetTimeRemaining(LPCSTR text);           // 1062
  void SetDirectory(LPCSTR text);               // 1063
  void SetBatchSize(DWORD size);                // 1070
  void SetBatchTransferred(LPCSTR text);        // 1071
  void SetFileSize(DWORD size);                 // 1072
  void SetFileTransferred(LPCSTR text);         // 1073

  // The percent bar (control 1051); nothing when unchanged or absent.
  void ShowPercent(int value);

  // The duration clock (control 1020).
  void StartClock(UINT timerId, UINT periodMs);
  DWORD StopClock(UINT timerId);  // elapsed whole seconds since StartClock
  void ResetClock();              // "00:00"
  void ClearClock();              // " "

  // Buttons.  EnableCancel also gives the button the focus.
  void EnableCancel(BOOL enable);
  void EnableChat(BOOL enable);
  void EnableDetails(BOOL enable);
  void EnableHangup(BOOL enable);
  void EnableRateToggle(BOOL enable);

  UINT GetFormId() const { return formId; }
  // The message the pane's buttons post to the line window.
  UINT GetEventMessage() const;
  // The window of the current line controller, which the buttons post to.
  static HWND GetLineWindow();
  // The duration text for an elapsed time: "mm:ss", or "hh:mm:ss" from an hour.
  static CString FormatDuration(DWORD elapsedMs);

  WORD formId;
  short lastPercent = -1;
  CQPercentBar* percentBar = nullptr;  // not owned
  HFONT font = nullptr;                // owned
  DWORD timerStart = 0;
  DWORD lastTick = 0;
  WORD cpsMode = 1;  // 1: the rate is in characters per second; 0: bits

 protected:
  void SetField(int id, LPCSTR text);
  void SetDateField(int id, int dateFormat, long time);
  void EnableField(int id, BOOL enable);
  void PostEvent(WPARAM code);

  afx_msg void OnTimer(UINT nIDEvent);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnCancelButton();
  afx_msg void OnChatButton();
  afx_msg void OnDetailsButton();
  afx_msg void OnHangupButton();
  afx_msg void OnRateToggle();
  DECLARE_MESSAGE_MAP()
};
