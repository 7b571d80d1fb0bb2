// The application object, its message loop and idle time, and the start of
// a program.
#include <QApplication>

#include <cstdlib>
#include <cstring>
#include <string>

#include "afxdlgs.h"

// Holds the one application object and carries a program from its entry point to its exit code.
// PelquinAfxMain creates the Qt application, lets AfxWinInit fill in the CWinApp, then runs
// InitApplication, InitInstance and Run. Run hands the message loop two thunks that lead back to
// PreTranslateMessage and OnIdle. A CWinApp must already be constructed by then, because its
// constructor sets the global pointer that AfxGetApp answers. File-level strings hold the command
// line and names that the object points into.
void AfxDeleteTempMaps();

namespace {
CWinApp* g_app = nullptr;
std::string g_cmdLine;
std::string g_exeName;
std::string g_appName;

// The loop takes plain functions, so the object travels as the context pointer and the virtual
// call is made here.
BOOL IdleThunk(LONG count, void* context) { return static_cast<CWinApp*>(context)->OnIdle(count); }
BOOL PreTranslateThunk(LPMSG msg, void* context) { return static_cast<CWinApp*>(context)->PreTranslateMessage(msg); }
}  // namespace

CWinApp* AfxGetApp() { return g_app; }
CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
ON_COMMAND(ID_APP_EXIT, OnAppExit)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCSTR lpszAppName) : m_pszAppName(lpszAppName) {
  // The latest object constructed becomes the application; without one, AfxWinInit fails and
  // PelquinAfxMain returns 1.
  g_app = this;
  m_hInstance = AfxGetInstanceHandle();
}

CWinApp::~CWinApp() {
  // The application owns the templates given to AddDocTemplate. GetNext moves pos on before the
  // delete, so the walk never depends on the deleted template.
  for (POSITION pos = m_templateList.GetHeadPosition(); pos;) delete (CDocTemplate*)m_templateList.GetNext(pos);
  m_templateList.RemoveAll();
  if (m_hDialogBkBrush) ::DeleteObject(m_hDialogBkBrush);
  if (m_hDevNames) ::GlobalFree(m_hDevNames);
  if (m_hDevMode) ::GlobalFree(m_hDevMode);
  if (g_app == this) g_app = nullptr;
}

// The exit code travels in m_msgCur.wParam, where Run puts the loop's result; an override that
// skips this value changes what the program returns.
int CWinApp::ExitInstance() { return (int)m_msgCur.wParam; }

int CWinApp::Run() {
  int code = PelquinRunMessageLoop(IdleThunk, this, PreTranslateThunk, this);
  m_msgCur.message = WM_QUIT;
  m_msgCur.wParam = (WPARAM)code;
  return ExitInstance();
}

BOOL CWinApp::PreTranslateMessage(MSG* pMsg) {
  m_msgCur = *pMsg;
  // From the window the message is for up through its parents to the
  // top-level window, then the main window.
  HWND mainWnd = AfxGetSafeHwnd(m_pMainWnd);
  bool sawMain = false;
  for (HWND h = pMsg->hwnd; h; h = (::GetWindowLong(h, GWL_STYLE) & WS_CHILD) ? ::GetParent(h) : nullptr) {
    if (h == mainWnd) sawMain = true;
    if (CWnd* p = CWnd::FromHandlePermanent(h))
      if (p->PreTranslateMessage(pMsg)) return TRUE;
  }
  if (!sawMain && mainWnd) {
    if (CWnd* p = CWnd::FromHandlePermanent(mainWnd))
      if (p->PreTranslateMessage(pMsg)) return TRUE;
  }
  return FALSE;
}

// Works in two steps: count 0 refreshes the command UI and answers TRUE to ask for another call,
// then count 1 drops the temporary maps and answers FALSE, ending the idle work.
BOOL CWinApp::OnIdle(LONG lCount) {
  if (lCount <= 0) {
    if (CWnd* main = m_pMainWnd; main && main->m_hWnd && ::IsWindowVisible(main->m_hWnd)) {
      ::SendMessage(main->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
      main->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    }
    return TRUE;
  }
  if (lCount == 1) AfxDeleteTempMaps();
  return FALSE;
}

BOOL CWinApp::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return FALSE;
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate) {
  if (pTemplate) m_templateList.AddTail(pTemplate);
}

void CWinApp::OnFileNew() {
  POSITION pos = m_templateList.GetHeadPosition();
  if (!pos) return;
  CDocTemplate* t = (CDocTemplate*)m_templateList.GetNext(pos);
  t->OpenDocumentFile(nullptr);
}

CDocument* CWinApp::OpenDocumentFile(LPCSTR lpszFileName) {
  POSITION pos = m_templateList.GetHeadPosition();
  // Files are opened through the first template added, so the order of AddDocTemplate calls
  // matters.
  if (!pos || !lpszFileName) return nullptr;
  return ((CDocTemplate*)m_templateList.GetNext(pos))->OpenDocumentFile(lpszFileName);
}

void CWinApp::OnFileOpen() {
  POSITION pos = m_templateList.GetHeadPosition();
  if (!pos) return;
  CDocTemplate* t = (CDocTemplate*)m_templateList.GetNext(pos);
  CString name, ext;
  std::string filter;
  if (t->GetDocString(name, CDocTemplate::filterName) && t->GetDocString(ext, CDocTemplate::filterExt)) {
    std::string pattern = ext.str();
    // An extension of ".txt" becomes "*.txt"; with the name "Text" the whole filter reads
    // "Text|*.txt|All Files (*.*)|*.*||".
    if (!pattern.empty() && pattern[0] == '.') pattern = "*" + pattern;
    filter = name.str() + "|" + pattern + "|";
  }
  filter += "All Files (*.*)|*.*||";
  CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, filter.c_str(), m_pMainWnd);
  if (dlg.DoModal() != IDOK) return;
  t->OpenDocumentFile(dlg.GetPathName());
}

void CWinApp::OnFilePrintSetup() {
  CPrintDialog pd(TRUE);
  pd.m_pd.hDevNames = m_hDevNames;
  pd.m_pd.hDevMode = m_hDevMode;
  m_hDevNames = m_hDevMode = nullptr;  // the dialog owns them while it runs
  pd.DoModal();
  // The dialog may have replaced either handle, so both are read back whatever DoModal answered.
  m_hDevNames = pd.m_pd.hDevNames;
  m_hDevMode = pd.m_pd.hDevMode;
  // Ownership is back with the application, so pd must not keep the handles when it goes out of
  // scope.
  pd.m_pd.hDevNames = pd.m_pd.hDevMode = nullptr;
}

CString CWinApp::GetPrinterDeviceName() const {
  return m_hDevNames ? CString(PelquinDevNamesDevice(m_hDevNames)) : CString();
}

void CWinApp::OnAppExit() {
  // Sent as WM_CLOSE rather than destroying the window, so the main window's own close handling
  // decides what happens.
  if (m_pMainWnd && m_pMainWnd->m_hWnd) m_pMainWnd->SendMessage(WM_CLOSE);
}

void CWinApp::SetDialogBkColor(COLORREF clrCtlBk, COLORREF clrCtlText) {
  m_dialogBkColor = clrCtlBk;
  m_dialogTextColor = clrCtlText;
  if (m_hDialogBkBrush) ::DeleteObject(m_hDialogBkBrush);
  m_hDialogBkBrush = ::CreateSolidBrush(clrCtlBk);
}

// Reads and writes both pick their file here, so they agree; a non-empty m_pszProfileName wins
// over the name made in AfxWinInit.
static std::string ProfileFile(CWinApp* app, const std::string& name) {
  if (app->m_pszProfileName && *app->m_pszProfileName) return app->m_pszProfileName;
  return name;
}

UINT CWinApp::GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault) {
  return ::GetPrivateProfileInt(lpszSection, lpszEntry, nDefault, ProfileFile(this, m_profileName).c_str());
}
BOOL CWinApp::WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue) {
  // The longest int, "-2147483648", needs 12 bytes with its terminator.
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", nValue);
  return WriteProfileString(lpszSection, lpszEntry, buf);
}
CString CWinApp::GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault) {
  // A value longer than 4095 characters comes back cut short.
  char buf[4096];
  ::GetPrivateProfileString(lpszSection, lpszEntry, lpszDefault ? lpszDefault : "", buf, sizeof buf,
                            ProfileFile(this, m_profileName).c_str());
  return CString(buf);
}
BOOL CWinApp::WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue) {
  return ::WritePrivateProfileString(lpszSection, lpszEntry, lpszValue, ProfileFile(this, m_profileName).c_str());
}

// Calls nest by count: +1, +1, -1, -1 gives 1, 2, 1, 0, and the earlier cursor returns only at 0.
// It is saved only on the step to 1, since a later save would record the wait cursor itself.
void CWinApp::DoWaitCursor(int nCode) {
  m_nWaitCursorCount += nCode;
  if (m_nWaitCursorCount < 0) m_nWaitCursorCount = 0;
  if (m_nWaitCursorCount > 0) {
    HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    if (nCode > 0 && m_nWaitCursorCount == 1) m_hcurWaitCursorRestore = old;
  } else {
    ::SetCursor(m_hcurWaitCursorRestore ? m_hcurWaitCursorRestore : ::LoadCursor(nullptr, IDC_ARROW));
  }
}

// ---- Program start -------------------------------------------------------------------
BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPCSTR lpCmdLine, int nCmdShow) {
  CWinApp* app = AfxGetApp();
  if (!app) return FALSE;
  g_cmdLine = lpCmdLine ? lpCmdLine : "";
  app->m_hInstance = hInstance;
  app->m_hPrevInstance = hPrevInstance;
  // Points into g_cmdLine, which must stay unchanged while the pointer is in use; the executable
  // and application names are held the same way.
  app->m_lpCmdLine = g_cmdLine.data();
  app->m_nCmdShow = nCmdShow;
  if (g_exeName.empty()) g_exeName = "pelquin";
  app->m_pszExeName = g_exeName.c_str();
  if (!app->m_pszAppName) {
    CString title;
    if (title.LoadString(AFX_IDS_APP_TITLE)) g_appName = title.str();
    else g_appName = g_exeName;
    app->m_pszAppName = g_appName.c_str();
  }
  app->m_profileName = g_exeName + ".INI";
  AfxRegisterDefaultClasses();
  return TRUE;
}

// The show command a starting program was given; a bad value is the normal one.
static int ShowCommandFromEnvironment() {
  const char* v = std::getenv("PELQUIN_CMDSHOW");
  if (!v || !*v) return SW_SHOWNORMAL;
  char* end = nullptr;
  long n = std::strtol(v, &end, 10);
  // The whole text must be a number from 0 to 11: "3" gives 3, while "3x" and "12" give
  // SW_SHOWNORMAL.
  if (!end || *end || n < 0 || n > 11) return SW_SHOWNORMAL;
  return (int)n;
}

// The rest of the command line as one text, each argument with blanks quoted.
static std::string JoinArguments(int argc, char** argv) {
  std::string s;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) s += ' ';
    std::string a = argv[i] ? argv[i] : "";
    // An empty argument is quoted too, or it would vanish from the text: the arguments a b (one
    // argument) and an empty one give "a b" "".
    if (a.find_first_of(" \t\"") != std::string::npos || a.empty()) {
      s += '"';
      for (char c : a) {
        if (c == '"') s += '\\';
        s += c;
      }
      s += '"';
    } else {
      s += a;
    }
  }
  return s;
}

int PelquinAfxMain(int argc, char** argv) {
  // QApplication keeps a reference to its argument count, so the variable must outlive this call.
  static int qtArgc;
  qtArgc = argc;
  if (!QCoreApplication::instance()) new QApplication(qtArgc, argv);
  if (argc > 0 && argv[0]) {
    const char* base = std::strrchr(argv[0], '/');
    // "/usr/bin/demo" gives "demo", which AfxWinInit later turns into "demo.INI".
    g_exeName = base ? base + 1 : argv[0];
  }
  CWinApp* app = AfxGetApp();
  if (!app) return 1;
  std::string cmd = JoinArguments(argc, argv);
  if (!AfxWinInit(PelquinCurrentInstance(), nullptr, cmd.c_str(), ShowCommandFromEnvironment())) return 1;
  int code;
  // InitInstance is skipped when InitApplication fails. Either failure destroys a main window
  // already made and calls ExitInstance here, since Run, which otherwise calls it, never starts.
  if (!app->InitApplication() || !app->InitInstance()) {
    if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd) app->m_pMainWnd->DestroyWindow();
    code = app->ExitInstance();
  } else {
    code = app->Run();
  }
  AfxDeleteTempMaps();
  return code;
}
