// The log manager's frame: toolbar, status bar, the three panes in two
// static splitters, the view options and the placement kept in the setup
// profile, and the commands it routes.
#include "logmgr.h"

#include "foldertree.h"
#include "infoview.h"

#include "kxcmmn1.h"
#include "kxstp1.h"
#include "resource.h"
#include "zipbinding.h"

#include <algorithm>
#include <cstdio>

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

namespace {

const UINT kButtons[] = {ID_LOG_OPEN, ID_LOG_COPY,     ID_LOG_DELETE, ID_LOG_PRINT,    ID_SEPARATOR,
                         ID_LOG_SEND, ID_LOG_FORWARD,  ID_LOG_REPLY,  ID_LOG_OPTIONS,  ID_SEPARATOR,
                         ID_LOG_SYNC, ID_LOG_RETRIEVE, ID_LOG_HANGUP};
const UINT kIndicators[] = {ID_INDICATOR_PROGRESS, ID_SEPARATOR, ID_INDICATOR_ITEMS, ID_SEPARATOR,
                            ID_INDICATOR_EMPTY,    ID_SEPARATOR, ID_INDICATOR_LOGO};

// Numbers scanned from a profile text; those it lacks keep their values.
int ScanNumbers(const char* text, int* out, int count) {
  int n = 0;
  const char* p = text;
  while (n < count) {
    char* end = nullptr;
    long v = std::strtol(p, &end, 10);
    if (end == p) break;
    out[n++] = (int)v;
    p = end;
  }
  return n;
}

std::string ShortItem(int item) {
  CQSETUPPROFILE profile;
  char text[256] = {};
  profile.GETPROFILE((ESETUPSHORTSTRITEMS)item, text, sizeof text);
  return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
  ON_WM_CREATE()
  ON_MESSAGE(WM_PQ_STATUSPANECLICK + 6, OnStatusPaneClick)
  ON_COMMAND(ID_LOG_LARGEBUTTONS, OnToggleLarge)
  ON_COMMAND(ID_LOG_DETAILS, OnToggleDetails)
  ON_COMMAND(ID_LOG_TOOLBAR, OnToggleToolbar)
  ON_COMMAND(ID_LOG_STATUSBAR, OnToggleStatusBar)
  ON_UPDATE_COMMAND_UI(ID_LOG_LARGEBUTTONS, OnUpdateLarge)
  ON_UPDATE_COMMAND_UI(ID_LOG_DETAILS, OnUpdateDetails)
  ON_UPDATE_COMMAND_UI(ID_LOG_TOOLBAR, OnUpdateToolbar)
  ON_UPDATE_COMMAND_UI(ID_LOG_STATUSBAR, OnUpdateStatusBar)
  ON_UPDATE_COMMAND_UI(ID_LOG_HANGUP, OnUpdateHangup)
  ON_UPDATE_COMMAND_UI(ID_LOG_MAIL, OnUpdateMail)
  ON_UPDATE_COMMAND_UI(ID_LOG_SINGLEMAILBOX, OnUpdateSingleMailbox)
  ON_UPDATE_COMMAND_UI(ID_LOG_MULTIMAILBOX, OnUpdateMultiMailbox)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_LOGO, OnUpdateLogo)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_PROGRESS, OnUpdateEnabled)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_ITEMS, OnUpdateEnabled)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_EMPTY, OnUpdateEnabled)
  ON_UPDATE_COMMAND_UI_RANGE(ID_LOG_NEWFOLDER, ID_LOG_ARCHIVE, OnUpdateEnabled)
  ON_COMMAND(ID_LOG_CONTENTS, OnContents)
  ON_COMMAND(IDM_LOG_HELP, OnHelp)
  ON_COMMAND(ID_LOG_SINGLEMAILBOX, OnNothing)
  ON_COMMAND(ID_LOG_MULTIMAILBOX, OnNothing)
  ON_COMMAND_RANGE(ID_LOG_NEWFOLDER, ID_LOG_ARCHIVE, OnItemCommand)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() : relay(std::make_unique<CLogRelayWnd>()) {
  int flags[4] = {0, 0, 0, 0};
  ScanNumbers(ShortItem(64).c_str(), flags, 4);
  largeButtons = flags[0] ? 1 : 0;
  details = flags[1] ? 1 : 0;
  toolBarShown = flags[2] ? 1 : 0;
  statusBarShown = flags[3] ? 1 : 0;
  CQSETUPPROFILE profile;
  unsigned long mailboxes = profile.GETPROFILE((ESETUPNUMITEMS)212);
  singleMailbox = mailboxes <= 1 ? 1 : 0;
}

CMainFrame::~CMainFrame() {
  char text[40];
  std::snprintf(text, sizeof text, "%d %d %d %d", largeButtons, details, toolBarShown, statusBarShown);
  CQSETUPPROFILE profile;
  profile.SETPROFILE((ESETUPSHORTSTRITEMS)64, text);
  if (logo) ::DeleteObject(logo);
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
  int v[5] = {cs.x, cs.y, cs.cx, cs.cy, 0};
  // The whole text: the sixth number is read at creation.
  int n = ScanNumbers(ShortItem(65).c_str(), v, 5);
  if (n >= 1) cs.x = v[0];
  if (n >= 2) cs.y = v[1];
  if (n >= 3) cs.cx = v[2];
  if (n >= 4) cs.cy = v[3];
  // A placement saved on another screen comes back onto this one.
  int sw = ::GetSystemMetrics(SM_CXSCREEN), sh = ::GetSystemMetrics(SM_CYSCREEN);
  if (n >= 4 && sw > 0 && sh > 0) {
    cs.cx = std::clamp(cs.cx, 200, std::max(200, sw));
    cs.cy = std::clamp(cs.cy, 150, std::max(150, sh));
    cs.x = std::clamp(cs.x, 0, std::max(0, sw - cs.cx));
    cs.y = std::clamp(cs.y, 0, std::max(0, sh - cs.cy));
  }
  return CFrameWnd::PreCreateWindow(cs);
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpcs) {
  if (CFrameWnd::OnCreate(lpcs) == -1) return -1;
  if (!toolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR) ||
      !toolBar.LoadBitmap(largeButtons ? IDB_TOOLBIG : IDB_TOOLBAR) ||
      !toolBar.SetButtons(kButtons, (int)(sizeof kButtons / sizeof kButtons[0])))
    return -1;
  toolBitmapLarge = largeButtons;
  if (!statusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
      !statusBar.SetIndicators(kIndicators, 7))
    return -1;
  statusBar.SetPaneInfo(0, ID_INDICATOR_PROGRESS, SBPS_STRETCH, 140);
  statusBar.SetPaneInfo(1, ID_SEPARATOR, SBPS_NOBORDERS, 0);
  statusBar.SetPaneInfo(2, ID_INDICATOR_ITEMS, SBPS_NORMAL, 80);
  statusBar.SetPaneInfo(3, ID_SEPARATOR, SBPS_NOBORDERS, 0);
  statusBar.SetPaneInfo(4, ID_INDICATOR_EMPTY, SBPS_NORMAL, 85);
  statusBar.SetPaneInfo(5, ID_SEPARATOR, SBPS_NOBORDERS, 0);
  statusBar.SetPaneInfo(6, ID_INDICATOR_LOGO, SBPS_NORMAL, 14);
  statusBar.SetPaneText(2, "");
  statusBar.SetPaneText(4, "");
  statusBar.SetPaneText(6, "");
  logo = ::LoadBitmap(AfxGetResourceHandle(), "IDB_KXVQ");

  int v[6] = {0, 0, 0, 0, -1, -1};
  int n = ScanNumbers(ShortItem(65).c_str(), v, 6);
  if (n >= 5 && outer.m_hWnd) {
    if (v[4] >= 0) inner.SetColumnInfo(0, v[4], 0);
    if (n >= 6 && v[5] >= 0) outer.SetRowInfo(0, v[5], 0);
    outer.RecalcLayout();
    inner.RecalcLayout();
  }
  ApplyViewFlags();
  return 0;
}

BOOL CMainFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
  CRect client;
  GetClientRect(&client);
  int cx = client.Width(), cy = client.Height();
  if (!outer.CreateStatic(this, 2, 1, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST)) return FALSE;
  if (!outer.CreateView(1, 0, RUNTIME_CLASS(CInfoView), CSize(cx, cy / 2), pContext)) return FALSE;
  if (!inner.CreateStatic(&outer, 1, 2, WS_CHILD | WS_VISIBLE | WS_BORDER, outer.IdFromRowCol(0, 0))) return FALSE;
  BOOL ok = inner.CreateView(0, 0, RUNTIME_CLASS(CFoldView), CSize(cx / 2, cy), pContext) &&
            inner.CreateView(0, 1, RUNTIME_CLASS(CItemView), CSize(cx / 2, cy), pContext);
  inner.SetColumnInfo(0, cx / 3, 0);
  RecalcLayout();
  // The folder pane takes the focus once the frame shows (FocusFolderPane):
  // focus now would activate and draw the frame while it is still hidden.
  return ok;
}

BOOL CMainFrame::DestroyWindow() {
  if (m_hWnd && !IsIconic()) {
    CRect r;
    GetWindowRect(&r);
    int col = 0, row = 0, minimum = 0;
    if (inner.m_hWnd) inner.GetColumnInfo(0, col, minimum);
    if (outer.m_hWnd) outer.GetRowInfo(0, row, minimum);
    char text[80];
    std::snprintf(text, sizeof text, "%d %d %d %d %d %d", (int)r.left, (int)r.top, r.Width(), r.Height(), col, row);
    CQSETUPPROFILE profile;
    profile.SETPROFILE((ESETUPSHORTSTRITEMS)65, text);
  }
  return CFrameWnd::DestroyWindow();
}

void CMainFrame::FocusFolderPane() {
  if (CWnd* folders = GetFolderPane()) folders->SetFocus();
}

CItemView* CMainFrame::GetItemPane() const {
  if (!inner.m_hWnd) return nullptr;
  return dynamic_cast<CItemView*>(inner.GetPane(0, 1));
}

CWnd* CMainFrame::GetFolderPane() const { return inner.m_hWnd ? inner.GetPane(0, 0) : nullptr; }
CWnd* CMainFrame::GetDetailsPane() const { return outer.m_hWnd ? outer.GetPane(1, 0) : nullptr; }

void CMainFrame::ShowStatusText(UINT stringId, int pane) {
  char text[256] = {};
  ::LoadString(AfxGetResourceHandle(), stringId, text, sizeof text);
  ShowStatusText(text, pane);
}

void CMainFrame::ShowStatusText(const char* text, int pane) {
  if (!statusBar.m_hWnd) return;
  statusBar.SetPaneText(pane, text, TRUE);
  statusBar.UpdateWindow();
}

void CMainFrame::EnableToolButton(UINT commandId, BOOL enable) {
  if (!toolBar.m_hWnd) return;
  int index = toolBar.CommandToIndex(commandId);
  if (index < 0) return;
  UINT style = toolBar.GetButtonStyle(index);
  toolBar.SetButtonStyle(index, enable ? (style & ~TBBS_DISABLED) : (style | TBBS_DISABLED));
}

void CMainFrame::ApplyViewFlags() {
  // The picture is decoded again only when the other size is asked for.
  if (toolBar.m_hWnd && toolBitmapLarge != largeButtons &&
      toolBar.LoadBitmap(largeButtons ? IDB_TOOLBIG : IDB_TOOLBAR))
    toolBitmapLarge = largeButtons;
  if (toolBar.m_hWnd) {
    if (largeButtons) {
      toolBar.SetSizes(CSize(48, 36), CSize(40, 29));
      toolBar.SetShowTips(FALSE);
      toolBar.SetHeight(36 + 4);
    } else {
      toolBar.SetSizes(CSize(24, 22), CSize(16, 15));
      toolBar.SetShowTips(TRUE);
      toolBar.SetHeight(22 + 4);
    }
  }
  if (outer.m_hWnd) {
    CRect client;
    outer.GetClientRect(&client);
    outer.SetRowInfo(0, details ? client.Height() / 2 : client.Height(), 0);
    outer.RecalcLayout();
  }
  if (toolBar.m_hWnd) ShowControlBar(&toolBar, toolBarShown, FALSE);
  if (statusBar.m_hWnd) ShowControlBar(&statusBar, statusBarShown, FALSE);
  RecalcLayout();
}

void CMainFrame::OnToggleLarge() {
  largeButtons = !largeButtons;
  ApplyViewFlags();
}
void CMainFrame::OnToggleDetails() {
  details = !details;
  ApplyViewFlags();
}
void CMainFrame::OnToggleToolbar() {
  toolBarShown = !toolBarShown;
  ApplyViewFlags();
}
void CMainFrame::OnToggleStatusBar() {
  statusBarShown = !statusBarShown;
  ApplyViewFlags();
}

void CMainFrame::OnUpdateLarge(CCmdUI* ui) { ui->Enable(TRUE), ui->SetCheck(largeButtons); }
void CMainFrame::OnUpdateDetails(CCmdUI* ui) { ui->Enable(TRUE), ui->SetCheck(details); }
void CMainFrame::OnUpdateToolbar(CCmdUI* ui) { ui->Enable(TRUE), ui->SetCheck(toolBarShown); }
void CMainFrame::OnUpdateStatusBar(CCmdUI* ui) { ui->Enable(TRUE), ui->SetCheck(statusBarShown); }
void CMainFrame::OnUpdateHangup(CCmdUI* ui) { ui->Enable(remoteConnected); }
void CMainFrame::OnUpdateMail(CCmdUI* ui) { ui->Enable(::GetProfileInt("Mail", "Mapi", 0) != 0); }
void CMainFrame::OnUpdateSingleMailbox(CCmdUI* ui) { ui->Enable(TRUE), ui->SetCheck(singleMailbox); }
void CMainFrame::OnUpdateMultiMailbox(CCmdUI* ui) { ui->Enable(TRUE), ui->SetCheck(!singleMailbox); }
void CMainFrame::OnUpdateEnabled(CCmdUI* ui) { ui->Enable(TRUE); }

void CMainFrame::OnUpdateLogo(CCmdUI* ui) {
  ui->Enable(TRUE);
  if (!logo || !statusBar.m_hWnd || !statusBar.IsWindowVisible()) return;
  CRect r;
  statusBar.GetItemRect(6, &r);
  HDC dc = ::GetDC(statusBar.m_hWnd);
  HDC mem = ::CreateCompatibleDC(dc);
  HGDIOBJ old = ::SelectObject(mem, logo);
  ::BitBlt(dc, r.left + 1, r.top + 1, 16, 14, mem, 0, 0, SRCCOPY);
  ::SelectObject(mem, old);
  ::DeleteDC(mem);
  ::ReleaseDC(statusBar.m_hWnd, dc);
}

LRESULT CMainFrame::OnStatusPaneClick(WPARAM, LPARAM) {
  LogApp()->OnAppAbout();
  return 0;
}

void CMainFrame::OnContents() { KXWINHELP(m_hWnd, 0x3000u, 0); }

void CMainFrame::OnHelp() {
  HWND active = ::GetActiveWindow();
  if (active && active != m_hWnd) ::PostMessage(active, WM_COMMAND, IDM_LOG_HELP, 0);
}

void CMainFrame::OnItemCommand(UINT id) {
  // A command given while a zip call runs (its progress keeps messages
  // running) waits until it has ended: it may touch the same records.
  if (HeldForZipCall(m_hWnd, id, 0)) return;
  // The folder pane keeps the folder commands and passes the item commands
  // on; until it exists the item pane takes what it handles.
  auto* folders = dynamic_cast<CFoldView*>(GetFolderPane());
  // Open and Delete go to the folder tree when it has the focus, else to the items.
  bool treeFocus = folders && ::GetFocus() == folders->GetTree()->m_hWnd;
  if (folders && id == ID_LOG_DELETE && treeFocus) {
    folders->OnDeleteFolder();
    return;
  }
  if (folders && (id != ID_LOG_OPEN || treeFocus) && folders->RunCommand(id)) return;
  CItemView* items = GetItemPane();
  if (!items) return;
  items->SendMessage(WM_COMMAND, id, 0);
}
