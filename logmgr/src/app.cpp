// The log manager's application: one running instance, reached through its
// relay window; a later start hands its folder over and ends.
#include "logmgr.h"

#include "foldertree.h"

#include "kxcmmn1.h"
#include "kxlook1.h"
#include "kxmbx1.h"
#include "kxstp1.h"
#include "pqmessages.h"
#include "resource.h"
#include "widgets.h"

#include <cstring>

IMPLEMENT_DYNCREATE(CLogDoc, CDocument)
IMPLEMENT_DYNCREATE(CLogView, CView)
IMPLEMENT_DYNCREATE(CLogEmptyPane, CView)

BEGIN_MESSAGE_MAP(CLogApp, CWinApp)
  ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
  ON_COMMAND(ID_FILE_NEW, OnFileNew)
  ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
  ON_COMMAND(ID_FILE_PRINT_SETUP, OnFilePrintSetup)
  ON_COMMAND(ID_PQ_CLIPFOLDER, OnClipFolder)
END_MESSAGE_MAP()

CLogApp* LogApp() { return static_cast<CLogApp*>(AfxGetApp()); }

// Gives null with no application, with no main window yet, or with a main window of another class,
// since dynamic_cast passes null on. Callers test the result before they use it.
CMainFrame* LogFrame() {
  CWinApp* app = AfxGetApp();
  return app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
}

CLogApp::CLogApp() : CWinApp("kxlog") {}

// A FALSE return ends the program without its message loop. The look and feel is set up only once
// no running instance has been found, and handOver records which path was taken for ExitInstance.
BOOL CLogApp::InitInstance() {
  PqDescribeSuiteMessages();
  const char* commandLine = m_lpCmdLine ? m_lpCmdLine : "";
  // The title is the one CLogRelayWnd gives its window, so that window receives both messages
  // below.
  if (HWND running = ::FindWindow(nullptr, PQ_LOG_TITLE)) {
    handOver = 1;
    ::SendMessage(running, WM_PQ_ACTIVATE, 0, 0);
    // The folder travels by value in long-string item 33, which the scan
    // writes; the clipboard is left as the user had it.
    ParseCommandLine(commandLine);
    ::PostMessage(running, WM_COMMAND, ID_PQ_CLIPFOLDER, 0);
    return FALSE;
  }
  handOver = 0;
  INITLOOKFEEL();
  WIDGETSINIT();
  // Scanned before OnFileNew, so folderName and item 33 are already set when the windows are made.
  ParseCommandLine(commandLine);
  EnsureDefaultFolders();
  // OnFileNew builds the document, frame and view from this template, so it must be added first.
  // The application keeps and deletes it.
  AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CLogDoc), RUNTIME_CLASS(CMainFrame),
                                        RUNTIME_CLASS(CLogView)));
  OnFileNew();
  CMainFrame* frame = LogFrame();
  if (!frame) return FALSE;
  // The bars take their room once the frame shows.
  frame->ApplyViewFlags();
  frame->FocusFolderPane();
  return TRUE;
}

int CLogApp::ExitInstance() {
  // A start that handed over never called INITLOOKFEEL, so it must not undo it.
  if (handOver) return CWinApp::ExitInstance();
  DEINITLOOKFEEL();
  return 0;
}

// Looks for /f or -f in either case with the name directly behind it: "/fSales" gives "Sales". A
// later switch replaces an earlier one, and without a switch neither folderName nor item 33 is
// changed.
void CLogApp::ParseCommandLine(const char* commandLine) {
  const char* p = commandLine ? commandLine : "";
  CQSETUPPROFILE profile;
  while (*p) {
    if ((p[0] == '/' || p[0] == '-') && (p[1] == 'f' || p[1] == 'F')) {
      p += 2;
      std::memset(folderName, 0, sizeof folderName);
      size_t n = 0;
      while (*p && *p != ' ' && *p != '\t') {
        // Characters beyond the buffer are dropped but still consumed, so the tail of a long name
        // is not scanned as switches. The last byte stays zero from the memset.
        if (n < sizeof folderName - 1) folderName[n++] = *p;
        ++p;
      }
      profile.SETPROFILE((ESETUPLONGSTRITEMS)33, folderName);
      // p now stands on the blank or the terminating zero. Going on to the ++p below would step
      // past the end of the string.
      continue;
    }
    ++p;
  }
}

// Runs in the instance that stays, after the later start has written item 33. Falls back to
// "InBox" for an unknown name, and leaves the selection alone when that is not found either.
void CLogApp::OnClipFolder() {
  CQSETUPPROFILE profile;
  char name[LOG_FOLDERNAMESIZE] = {};
  profile.GETPROFILE((ESETUPLONGSTRITEMS)33, name, sizeof name);
  // Copies the whole of folderName, so name must be at least as large; the next line ends the text
  // whatever was read.
  std::memcpy(folderName, name, sizeof folderName);
  folderName[sizeof folderName - 1] = 0;
  CMainFrame* frame = LogFrame();
  auto* pane = frame ? dynamic_cast<CFoldView*>(frame->GetFolderPane()) : nullptr;
  if (!pane) return;
  CFolderTreeList* tree = pane->GetTree();
  int index = tree->FindByText(0, folderName);
  if (index < 0) index = tree->FindByText(0, "InBox");
  if (index >= 0) tree->SelectIndex(index);
}

void CLogApp::OnAppAbout() { PQABOUTBOX(m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr); }

int LogMessageBox(UINT stringId, UINT style) {
  char text[512] = {}, caption[128] = {};
  HINSTANCE inst = AfxGetResourceHandle();
  ::LoadString(inst, stringId, text, sizeof text);
  ::LoadString(inst, IDS_CAPTION, caption, sizeof caption);
  CWnd* main = AfxGetMainWnd();
  int r = _KXMESSAGEBOX(main ? main->m_hWnd : nullptr, text, caption, style, 0, 1, 0);
  if (!main) ::EnableWindow(::GetDesktopWindow(), TRUE);
  return r;
}

// 0x30 is an OK box with the exclamation icon; 0x24 below is Yes/No with the question icon.
void CLogApp::ShowMessage(UINT stringId) { LogMessageBox(stringId, 0x30); }
int CLogApp::AskQuestion(UINT stringId) { return LogMessageBox(stringId, 0x24); }

// Hands the code back unchanged, so a caller can report and test in one expression. Codes without
// a case show nothing.
int CLogApp::ReportFolderResult(int code) {
  switch (code) {
    case FOLDER_INVALID: ShowMessage(IDS_INVALIDFOLDER); break;
    case FOLDER_TOOMANY: ShowMessage(IDS_TOOMANYFOLDERS); break;
    case FOLDER_PERMANENT: ShowMessage(IDS_PERMANENTFOLDER); break;
    case FOLDER_NOTEMPTY: ShowMessage(IDS_FOLDERNOTEMPTY); break;
    default: break;
  }
  return code;
}

void CLogView::OnInitialUpdate() {
  CView::OnInitialUpdate();
  ShowWindow(SW_HIDE);
}

// ---- Relay window ---------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CLogRelayWnd, CWnd)
  ON_MESSAGE(WM_PQ_ACTIVATE, OnActivateRequest)
  ON_MESSAGE(WM_PQ_OPENFOLDER, OnOpenFolder)
  ON_MESSAGE(WM_PQ_REFRESHFOLDER, OnRefreshFolder)
END_MESSAGE_MAP()

CLogRelayWnd::CLogRelayWnd() {
  // Has no parent, so FindWindow can find it among the top-level windows, and no visible style, so
  // it stays unseen.
  CreateEx(0, nullptr, PQ_LOG_TITLE, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
           nullptr);
}

CLogRelayWnd::~CLogRelayWnd() {
  if (m_hWnd) DestroyWindow();
}

LRESULT CLogRelayWnd::OnActivateRequest(WPARAM, LPARAM) {
  CWnd* main = AfxGetMainWnd();
  if (!main || !main->m_hWnd) return 0;
  main->BringWindowToTop();
  if (main->IsIconic()) main->ShowWindow(SW_RESTORE);
  // An open dialog is raised after the main window, or it would end up behind the window it
  // blocks.
  CWnd* popup = main->GetLastActivePopup();
  if (popup && popup->m_hWnd != main->m_hWnd) popup->BringWindowToTop();
  return 0;
}

// Needs 1 in wParam and a readable string in lParam. The folder tree is preferred; the item pane
// opens the folder itself only when there is no tree pane.
LRESULT CLogRelayWnd::OnOpenFolder(WPARAM wParam, LPARAM lParam) {
  const char* name = reinterpret_cast<const char*>(lParam);
  if (wParam != 1 || !name || !name[0]) return 0;
  CMainFrame* frame = LogFrame();
  if (auto* pane = frame ? dynamic_cast<CFoldView*>(frame->GetFolderPane()) : nullptr)
    pane->GetTree()->SelectByName(name);
  else if (CItemView* items = frame ? frame->GetItemPane() : nullptr)
    items->OpenFolderByName(name);
  return 0;
}

LRESULT CLogRelayWnd::OnRefreshFolder(WPARAM wParam, LPARAM) {
  CMainFrame* frame = LogFrame();
  CItemView* items = frame ? frame->GetItemPane() : nullptr;
  return items ? items->OnRefreshFolder((int)wParam) : 0;
}

// The later start posts its command to this window rather than to the frame, so it is passed on to
// the application here.
BOOL CLogRelayWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == ID_PQ_CLIPFOLDER) {
    LogApp()->OnClipFolder();
    return TRUE;
  }
  return CWnd::OnCommand(wParam, lParam);
}
