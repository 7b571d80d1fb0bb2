// The main program's window: a small fixed-size frame with the tip toolbar,
// the status pane of the moment, the modem-monitor bar and the status bar.
// Its menu and toolbar start the suite's programs and dialogs; its timer
// runs the OutBox check; other programs drive its commands with
// WM_PQ_MAINCOMMAND.
#pragma once

#include "afxext.h"
#include "afxwin.h"
#include "statusbars.h"
#include "tiptoolbar.h"

class COutBoxScheduler;
class CRelayWnd;
class CQSETUPPROFILE;

// The OutBox check's timer.
#define PQ_OUTBOX_TIMER 100

class CMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)
 public:
  CMainFrame();
  ~CMainFrame() override;

  BOOL DestroyWindow() override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Sizes the frame to what it shows; restoring = the first restore of a
  // program started minimised.
  void Layout(int restoring);
  // Hides the elements from `element` on (0 tool bar, 1 status pane, 5
  // modem-monitor bar, 6 status bar) and shrinks the frame by their height.
  void ShrinkBeforeToggle(int element);
  // Loads the setup-dialogs library and runs one of its entries with the
  // main window; 0 when all three entries ran.
  int RunSetupEntry(const char* entryName);
  // Acts on the entry chosen in the File New dialog (0 connection, 1 cover
  // page, 2 header, 3 phone book, 4 script, 5 text file).
  void ActOnNewChoice(int choice);
  COutBoxScheduler* GetScheduler() const { return scheduler; }
  CQExtToolBar* GetMonitorBar() { return &monitorBar; }
  CQExtStatusBar* GetStatusBar() { return &statusBar; }
  CToolTipBar* GetToolBar() { return &toolBar; }

  // The eleven view flags as short item 46 holds them.
  CString FormatViewFlags() const;
  void ParseViewFlags(const char* text);

  WORD telephoneView = 0;
  WORD counterView = 0;
  WORD miniView = 0;
  WORD microView = 0;
  WORD speedDialView = 0;
  WORD showStatusWindow = 1;
  WORD compactView = 0;
  WORD placementPending = 1;
  CRelayWnd* relay = nullptr;
  COutBoxScheduler* scheduler = nullptr;
  CQExtStatusBar statusBar;
  CQExtToolBar monitorBar;
  CToolTipBar toolBar;
  CQSETUPPROFILE* profile = nullptr;
  WORD alwaysOnTop = 0;
  WORD largeButtons = 1;
  WORD showToolBar = 1;
  WORD showStatusBar = 1;
  WORD showModemMonitor = 1;
  WORD menuRunning = 0;
  WORD viewerPresent = 0;
  WORD logPresent = 0;
  WORD terminalPresent = 0;
  WORD phoneBookPresent = 0;
  WORD scriptPresent = 0;
  WORD menuPresent = 0;
  int commandBusy = 0;
  int dialogBusy = 0;

  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnTimer(UINT id);
  afx_msg void OnClose();
  afx_msg void OnMenuSelect(UINT itemId, UINT flags, HMENU sysMenu);
  afx_msg LRESULT OnMainCommand(WPARAM code, LPARAM);
  afx_msg LRESULT OnStatusPaneClick(WPARAM, LPARAM);

  afx_msg void OnNew();
  afx_msg void OnOpen();
  afx_msg void OnHelpContents();
  afx_msg void OnHelpSearch();
  afx_msg void OnHelpKey();
  afx_msg void OnPort();
  afx_msg void OnSendFax();
  afx_msg void OnRapidsend();
  afx_msg void OnHost();
  afx_msg void OnInBox();
  afx_msg void OnOutBox();
  afx_msg void OnLog();
  afx_msg void OnPhoneBook();
  afx_msg void OnPqMenu();
  afx_msg void OnManualReceive();
  afx_msg void OnTerminal();
  afx_msg void OnFaxViewer();
  afx_msg void OnCoverPage();
  afx_msg void OnLargeButtons();
  afx_msg void OnToolBar();
  afx_msg void OnStatusWindow();
  afx_msg void OnStatusBar();
  afx_msg void OnModemMonitor();
  afx_msg void OnAlwaysOnTop();
  afx_msg void OnLookAndFeel();
  afx_msg void OnLocation();
  afx_msg void OnHotkeys();
  afx_msg void OnTransferSetup();
  afx_msg void OnModemSetup();
  afx_msg void OnSendFaxSetup();
  afx_msg void OnReceiveFaxSetup();
  afx_msg void OnHostSetup();
  afx_msg void OnRemoteAccessSetup();
  afx_msg void OnPreferences();
  afx_msg void OnMobile();
  afx_msg void OnExit();

  afx_msg void OnUpdateLogPrograms(CCmdUI* cmd);
  afx_msg void OnUpdatePhoneBook(CCmdUI* cmd);
  afx_msg void OnUpdateTerminal(CCmdUI* cmd);
  afx_msg void OnUpdateViewer(CCmdUI* cmd);
  afx_msg void OnUpdateHost(CCmdUI* cmd);
  afx_msg void OnUpdatePqMenu(CCmdUI* cmd);
  afx_msg void OnUpdatePaneCommand(CCmdUI* cmd);
  afx_msg void OnUpdateLargeButtons(CCmdUI* cmd);
  afx_msg void OnUpdateToolBar(CCmdUI* cmd);
  afx_msg void OnUpdateStatusWindow(CCmdUI* cmd);
  afx_msg void OnUpdateStatusBar(CCmdUI* cmd);
  afx_msg void OnUpdateModemMonitor(CCmdUI* cmd);
  afx_msg void OnUpdateAlwaysOnTop(CCmdUI* cmd);
  afx_msg void OnUpdateIndicatorMessage(CCmdUI* cmd);
  afx_msg void OnUpdateIndicatorPicture(CCmdUI* cmd);
  DECLARE_MESSAGE_MAP()

 private:
  void SendCommand(const char* entryName, int rapid);
  void OpenFolder(const char* folder);
  void SetButtonSizes();
};

// The frame of the running main program (null before it exists).
CMainFrame* PqMainFrame();
