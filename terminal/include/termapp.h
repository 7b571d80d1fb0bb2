// The data terminal program: the application with the program's serial
// port, the relay window other programs reach it by, the document, the
// view that owns the connection and its emulator, and the main frame.
#pragma once

#include "afxwin.h"
#include "statusbars.h"
#include "cmdbar.h"
#include "connlist.h"
#include "tiptoolbar.h"
#include "kxcomm2.h"
#include "kxdbf1.h"
#include "kxtset1.h"
#include "termemu.h"

#include <memory>
#include <string>
#include <vector>

class CTermView;
class CMainFrame;

// The view's own posted messages: a handed-over call to take, a connection
// to open once the program is ready.
#define WM_PQ_HANDOVER (WM_USER + 101)
#define WM_PQ_PENDINGOPEN (WM_USER + 102)

class CTermApp : public CWinApp {
 public:
  CTermApp();
  ~CTermApp() override;
  BOOL InitInstance() override;
  BOOL OnIdle(LONG lCount) override;
  int ExitInstance() override;

  bool CreatePort();
  bool ReleasePort();
  GFSERIAL* GetPort() const { return port.get(); }
  void ShowMessage(UINT id);
  CTermView* View() const;
  CMainFrame* Frame() const;

  afx_msg void OnAppAbout();

  int secondInstance = 0;
  int ready = 0;
  std::unique_ptr<GFSERIAL> port;
  // The main program lent its device for this port.
  bool borrowed = false;

  DECLARE_MESSAGE_MAP()
};

CTermApp* PqTermApp();

class CTermRelayWnd : public CWnd {
 public:
  BOOL CreateRelay();
  afx_msg LRESULT OnTermCommand(WPARAM code, LPARAM param);
  afx_msg LRESULT OnActivateRequest(WPARAM, LPARAM);
  afx_msg LRESULT OnScriptCommand(WPARAM code, LPARAM param);
  DECLARE_MESSAGE_MAP()
};

class CTermDoc : public CDocument {
  DECLARE_DYNCREATE(CTermDoc)
 public:
  CTermDoc() = default;
};

// The toolbar hands its connection list's notifications to the frame.
class CTermToolBar : public CToolTipBar {
 public:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

class CMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)
 public:
  CMainFrame() = default;
  ~CMainFrame() override;
  CTermRelayWnd relay;
  int busy = 0;
  // reserved, large buttons, toolbar, status bar, monitor lights, command bar
  int viewFlags[6] = {};
  CString paneTexts[4];  // panes 2 (type), 3 (protocol), 4 (line settings), 5 (time)
  CQExtStatusBar statusBar;
  CTermToolBar toolBar;
  CConnectionCombo connectionList;  // control 55 in the toolbar's place 1
  CFont barFont;
  int largeApplied = -1;
  std::unique_ptr<CQMODEMMONITOR> modemMonitor;
  // Command bar (cmdbar.cpp): bank 0 from the profile, bank 1 the connection's.
  CQCOMMANDKEY actions[2][10];
  int currentBank = 0;
  CTermCommandBar commandBar;
  int buttonTextWidth = 0;
  void ReadActions();
  void DrawCommandBar();
  void LayoutCommandBar(int width);
  void ExecuteAction(int bank, int index);
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnActionButton(UINT) {}
  afx_msg void OnSwitchBank();

  void RunScript(const char* path);
  int RefreshConnectionBar();
  void SetOffHookLight(int on);
  void OnScriptDone() { hostRunning = 0; }
  void ReattachScriptProgram();
  void ShowProtocol(int protocol);
  void ApplyViewFlags();
  // The toolbar's bitmap, button size and tips for small or large buttons.
  bool ApplyButtonSize(int large);
  void AttachModemMonitor();
  void DetachModemMonitor();

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL DestroyWindow() override;
  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnClose();
  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnWindowPosChanging(WINDOWPOS* pos);
  // Pixels the shown bars take from the height: toolbar, status, command bar.
  int BarsHeight() const;
  afx_msg void OnToggleFlag(UINT id);
  afx_msg void OnUpdateFlag(CCmdUI* ui);
  afx_msg void OnUpdatePane(CCmdUI* ui);
  afx_msg void OnCallLog();
  afx_msg void OnConnectionDialog();
  afx_msg void OnConnectionChosen();
  afx_msg void OnConnectionListClosed();
  void CreateConnectionList();
  afx_msg void OnSetupScreen(UINT id);
  afx_msg LRESULT OnPaneClick(WPARAM, LPARAM);
  afx_msg void OnTransfer(UINT id);
  // Runs a setup-library entry by name: 0 when it ran, 1 when the library
  // or an entry was missing (nothing is shown then).
  int RunSetupEntry(const char* name, int form, const char* text);
  bool StopRunningScript(HWND script);

  // Host, chat, keypad, location, port, phone book and the other commands.
  afx_msg void OnPhoneBook();
  afx_msg void OnKeypadDial();
  afx_msg void OnChat();
  afx_msg void OnHost();
  afx_msg void OnLocation();
  afx_msg void OnPort();
  afx_msg void OnRunScript();
  afx_msg void OnEditTextFile();
  afx_msg void OnContents();
  afx_msg void OnUpdateChat(CCmdUI* ui);
  afx_msg void OnUpdateHost(CCmdUI* ui);
  afx_msg void OnUpdateOffline(CCmdUI* ui);
  afx_msg LRESULT OnChatClosed(WPARAM, LPARAM);
  // The script program's window, started when there is none: null when it
  // could not be started.  A new one gets 18, 13 (the view) and 7.
  HWND FindOrStartScriptProgram(bool always);
  bool Connected();
  int hostRunning = 0;
  HINSTANCE chatLibrary = nullptr;
  // Where the Run Script file dialog's answer comes from when set (tests).
  static std::string (*chooseScript)();

 private:
  bool creating_ = false;
  bool zmodemPosted_ = false;
  DECLARE_MESSAGE_MAP()
};

class CTermView : public CView {
  DECLARE_DYNCREATE(CTermView)
 public:
  CTermView();
  ~CTermView() override;

  int OpenConnection(const char* fileName, GFSERIAL* port, int reconfigure);
  int DialConnection();
  int CreateEmulator(int type, HFONT font, GFSERIAL* port, int reconfigure);
  void DeleteEmulator();
  int DialAndLog(char* number, int logon, char dialMethod);
  int AnswerAndLog();
  int HangUpAndLog();
  int InitModemIfPort();
  int SendBreakRequest();
  void CancelModemWait();
  const unsigned char* GetCallStatus();
  int SetupPortFrom(const unsigned char* block);
  void SendTextToConnection(const char* text);
  int FitToWindow(WINDOWPOS* pos);
  void ResetCallRecord(int clear, const char* number);
  bool WriteCallRecord();
  LRESULT HandleTermRequest(WPARAM code, LPARAM param);
  // A call the main program hands over: 5 ringing (answered here), 6
  // connected.  Non-zero when taken.
  LRESULT TakeHandOver(int code);

  CQTERMSETTINGS* GetSettings() { return &settings; }
  CQTERMCONFIG* GetConfiguration() { return emulator ? emulator->GetConfiguration() : nullptr; }
  CTermEmulator* GetEmulator() { return emulator.get(); }
  LOGRECORDFRAME* GetCallRecord() { return &callRecord; }
  // The current call's attachment list file, made on first use.
  std::string CallAttachmentList();
  bool Confirmed(const char* path);

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void OnInitialUpdate() override;
  void OnDraw(CDC*) override {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  afx_msg void OnPaint();
  afx_msg void OnTimer(UINT id);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnWindowPosChanging(WINDOWPOS* pos);
  // Pixels the shown bars take from the height: toolbar, status, command bar.
  int BarsHeight() const;
  afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar*);
  afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar*);
  afx_msg void OnKeyDown(UINT vk, UINT repeat, UINT flags);
  afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnSysChar(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnLButtonDown(UINT flags, CPoint p);
  afx_msg void OnMouseMove(UINT flags, CPoint p);
  afx_msg void OnRButtonDown(UINT flags, CPoint p);
  afx_msg void OnSetFocus(CWnd* old);
  afx_msg void OnKillFocus(CWnd* next);
  afx_msg LRESULT OnCommNotify(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnTermCmd(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnScriptEnded(WPARAM, LPARAM);
  afx_msg LRESULT OnHandOver(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPendingOpen(WPARAM, LPARAM);

  afx_msg void OnScreenClear();
  afx_msg void OnScrollbackClear();
  afx_msg void OnAnswer();
  afx_msg void OnInitModem();
  afx_msg void OnHangUp();
  afx_msg void OnSendBreak();
  afx_msg void OnUpdateOffline(CCmdUI* ui);
  afx_msg void OnUpdateOnline(CCmdUI* ui);
  afx_msg void OnCopySelection();
  afx_msg void OnCopyScreen();
  afx_msg void OnCopyScrollback();
  afx_msg void OnUpdateCopySelection(CCmdUI* ui);
  afx_msg void OnUpdateCopyScreen(CCmdUI* ui);
  afx_msg void OnUpdateCopyScrollback(CCmdUI* ui);
  afx_msg void OnPaste();
  afx_msg void OnUpdatePaste(CCmdUI* ui);
  afx_msg void OnSaveScreen();
  afx_msg void OnSaveScrollback();
  afx_msg void OnCapture();
  afx_msg void OnUpdateCapture(CCmdUI* ui);
  afx_msg void OnPrintCapture();
  afx_msg void OnUpdatePrintCapture(CCmdUI* ui);
  afx_msg void OnLearn();
  afx_msg void OnUpdateLearn(CCmdUI* ui);
  afx_msg void OnPrintChoice();
  afx_msg void OnPrintScreen();
  afx_msg void OnPrintScrollback();
  afx_msg void OnPrintSetupText();
  afx_msg void OnMailScreen();
  afx_msg void OnMailScrollback();
  afx_msg void OnUpdateMail(CCmdUI* ui);
  afx_msg void OnHelpContents();

  // Where the next text, capture or script file dialog's answer comes
  // from when set (tests): the path, or empty for Cancel.
  static std::string (*chooseFile)(int kind);

 private:
  std::string ChooseFile(UINT title, UINT helpId, bool script);
  void SaveAs(int kind, UINT helpId);
  void Copy(int kind);

  std::unique_ptr<CTermEmulator> emulator;
  CQTERMSETTINGS settings;
  CQTERMCONFIG config;
  int portCreated = 0;
  UINT shareMessage = 0;
  int terminalType = 0;
  LOGRECORDFRAME callRecord{};
  // The call was handed over by the main program: its port goes back after.
  bool handedOver = false;
  // What came before the program was ready, retried on a timer.
  std::string pendingOpen_;
  int pendingHandOver_ = 0;
  std::vector<int> pendingRequests_;
  static constexpr UINT kRetryTimer = 502;

  DECLARE_MESSAGE_MAP()
};
