// The main program's application object: start-up, the line controllers,
// the status panes and the switching between them, idle time and exit; and
// the small routines the whole program shares.
#pragma once

#include <string>
#include <vector>

#include "afxwin.h"
#include "afxext.h"

class CLineController;
class CDeskrailView;
class CSplashWnd;
class CQSETUPPROFILE;
class CQSHOWDIB;

// Index of each status pane in CMainApp::panes.
enum PqPane { PANE_GENERAL = 0, PANE_SEND = 1, PANE_RECEIVE = 2, PANE_HOST = 3, PANE_TRANSFER = 4, PANE_BATCH = 5 };

class CMainApp : public CWinApp {
 public:
  CMainApp();
  ~CMainApp() override;

  BOOL InitInstance() override;
  int ExitInstance() override;
  // 1 taken (this is the session's main program), 0 held by another one,
  // -1 no lock to be had.
  int TakeInstanceLock();
  void ReleaseInstanceLock();
  BOOL OnIdle(LONG count) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  // The splash window goes (and the main window is redrawn).
  void RemoveSplash();

  // Shows status pane index (0..5) in the main frame; the pane now shown, or null.
  CView* ShowPane(int index);
  void UpdateTitle();
  CLineController* GetCurrentLine() { return lines[currentLine]; }
  CLineController* GetLine(int i) { return i >= 0 && i < 4 ? lines[i] : nullptr; }
  int AcquireFreeLine() { return 0; }
  void ReleaseLine(int) {}
  void PostCounterRefresh();
  int IsVoiceMode();
  void ShowMessage(UINT textId);

  int currentPane = 0;
  int lastTransferPane = 4;
  DWORD splashStart = 0;
  int secondInstance = 0;
  // The session's main-program lock, held from the first moment of start-up
  // to the end, so that a second start knows of this one even before its
  // relay window exists (-1: not held).
  int instanceLock = -1;
  CSplashWnd* splash = nullptr;
  int lineCount = 0;
  int currentLine = 0;
  CLineController* lines[4] = {};
  CDeskrailView* panes[6] = {};
  CQSETUPPROFILE* profile = nullptr;
  int startedMinimised = 0;
  HINSTANCE hotkeyLibrary = nullptr;

  // The size in pixels of pane index's form (0 x 0 when unknown).
  CSize GetPaneFormSize(int index) const;

 private:
  void FirstRun();
  void CreatePanes();
  void LoadHotkeyLibrary();
  CSize paneSize[6];

 protected:
  afx_msg void OnAppAbout();
  afx_msg void OnPaneGeneral();
  afx_msg void OnPaneSend();
  afx_msg void OnPaneReceive();
  afx_msg void OnPaneHost();
  afx_msg void OnPaneTransfer();
  DECLARE_MESSAGE_MAP()
};

// The splash picture shown while the program starts (not on the first run).
class CSplashWnd : public CWnd {
 public:
  CSplashWnd();
  ~CSplashWnd() override;
  int pictureWidth = 0;
  int pictureHeight = 0;
  int bitsPerPixel = 0;
  CQSHOWDIB* dibLoader = nullptr;  // the picture of splash.bmp; owned
  HPALETTE palette = nullptr;      // the picture's, owned by the loader
  CBitmap resourceBitmap;        // bitmap 131 on displays of few colours

  // Puts the program's picture into the suite folder as splash.bmp when it
  // has none; true when the folder has one.
  static bool InstallPicture(const char* home);

  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnPaint();
  afx_msg BOOL OnQueryNewPalette();
  afx_msg void OnPaletteChanged(CWnd* focus);
  DECLARE_MESSAGE_MAP()

 private:
  bool LoadPictureFile(const char* path);
};

// The hidden window titled "KXVQ-Pelquin Main" that other programs send to.
class CRelayWnd : public CWnd {
 public:
  BOOL CreateRelay();
  afx_msg LRESULT OnMainNotify(WPARAM code, LPARAM param);
  afx_msg LRESULT OnDialNumber(WPARAM, LPARAM number);
  afx_msg LRESULT OnActivate(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};

// The program's application object (null outside the main program).
CMainApp* PqMainApp();

// Every trace text of the program goes here.
void Trace(const char* format, ...);
// The Windows default printer "name,driver,port" in its three parts; a part
// that is missing is empty.
void SplitDeviceEntry(const char* entry, std::string* device, std::string* driver, std::string* port);
long WriteShellOpenCommand(const char* extension, const char* command);
int RunWizard(int param);
