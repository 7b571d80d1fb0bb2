// The class library's window side: message maps, command routing and the
// command user interface, temporary and attached window objects, and a
// frame with its document and view.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "afx_test_ids.h"
#include "winpump.h"
#include "afxwin.h"

// Every deletion is noted, so a test can tell that a temporary object went.
namespace {
void* g_deleted[512];
unsigned g_deletedCount = 0;
bool WasDeleted(const void* p) {
  unsigned n = g_deletedCount < 512 ? g_deletedCount : 512;
  for (unsigned i = 0; i < n; ++i)
    if (g_deleted[i] == p) return true;
  return false;
}
void ForgetDeletions() { g_deletedCount = 0; }
}  // namespace

void* operator new(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
void operator delete(void* p) noexcept {
  if (p && g_deletedCount < 512) g_deleted[g_deletedCount++] = p;
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

std::vector<std::string>& Trail() {
  static std::vector<std::string> t;
  return t;
}

const UINT kPrivateMsg = WM_USER + 5;
UINT g_registeredMsg = 0;

class CBaseWnd : public CWnd {
 public:
  afx_msg LRESULT OnPrivate(WPARAM wParam, LPARAM lParam) {
    Trail().push_back("base private");
    return (LRESULT)(wParam + lParam);
  }
  afx_msg LONG OnOlderSignature(UINT wParam, LONG) {  // the 16-bit form of a handler
    Trail().push_back("older " + std::to_string(wParam));
    return 7;
  }
  afx_msg void OnBaseCommand() { Trail().push_back("base command"); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBaseWnd, CWnd)
ON_MESSAGE(kPrivateMsg, OnPrivate)
ON_MESSAGE(WM_USER + 6, OnOlderSignature)
ON_COMMAND(110, OnBaseCommand)
END_MESSAGE_MAP()

class CTestWnd : public CBaseWnd {
 public:
  int created = 0;
  CSize lastSize;
  afx_msg int OnCreate(LPCREATESTRUCT lpcs) {
    ++created;
    return CBaseWnd::OnCreate(lpcs);
  }
  afx_msg void OnSize(UINT nType, int cx, int cy) {
    lastSize = CSize(cx, cy);
    CBaseWnd::OnSize(nType, cx, cy);
  }
  afx_msg LRESULT OnRegistered(WPARAM wParam, LPARAM) {
    Trail().push_back("registered " + std::to_string(wParam));
    return 99;
  }
  afx_msg void OnCommand100() { Trail().push_back("command 100"); }
  afx_msg void OnRange(UINT nID) { Trail().push_back("range " + std::to_string(nID)); }
  afx_msg void OnEditChange() { Trail().push_back("edit change"); }
  afx_msg void OnTimer(UINT nIDEvent) { Trail().push_back("timer " + std::to_string(nIDEvent)); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestWnd, CBaseWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_TIMER()
ON_REGISTERED_MESSAGE(g_registeredMsg, OnRegistered)
ON_COMMAND(100, OnCommand100)
ON_COMMAND_RANGE(200, 210, OnRange)
ON_EN_CHANGE(120, OnEditChange)
END_MESSAGE_MAP()

void Pump() { testenv::PumpMessages(); }

// A window procedure outside the class library, which notes what reaches it.
std::vector<UINT>& PlainLog() {
  static std::vector<UINT> log;
  return log;
}
LRESULT PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  PlainLog().push_back(msg);
  if (msg == kPrivateMsg) return 1234;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}
HWND MakePlainWindow() {
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "AfxTestPlain";
    RegisterClass(&wc);
    registered = true;
  }
  return CreateWindow("AfxTestPlain", "plain", WS_OVERLAPPED, 0, 0, 100, 80, nullptr, nullptr, nullptr, nullptr);
}

class CTestApp : public CWinApp {
 public:
  CTestApp() : CWinApp("AfxTest") {}
  int appCommands = 0;
  afx_msg void OnAppCommand() {
    ++appCommands;
    Trail().push_back("app");
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
ON_COMMAND(IDM_HANDLED, OnAppCommand)
ON_COMMAND(500, OnAppCommand)
ON_COMMAND(501, OnAppCommand)
ON_COMMAND(502, OnAppCommand)
END_MESSAGE_MAP()

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Trail().clear();
    PlainLog().clear();
    app = new CTestApp;
    AfxWinInit(AfxGetInstanceHandle(), nullptr, "", SW_SHOWNORMAL);
  }
  void TearDown() override {
    if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd) app->m_pMainWnd->DestroyWindow();
    Pump();
    app->OnIdle(1);
    delete app;
  }
  CTestApp* app = nullptr;
};

TEST_F(WindowTest, MessageMapDispatchesMessagesCommandsAndWindowMessages) {
  g_registeredMsg = RegisterWindowMessage("AfxTestRegistered");
  CTestWnd w;
  ASSERT_TRUE(w.CreateEx(0, nullptr, "test", WS_OVERLAPPED, 0, 0, 200, 100, nullptr, nullptr));
  EXPECT_EQ(w.created, 1);  // the object saw WM_CREATE
  EXPECT_EQ(CWnd::FromHandlePermanent(w.m_hWnd), &w);

  // Entries of the base class's map are found below the derived one's.
  EXPECT_EQ(w.SendMessage(kPrivateMsg, 3, 4), 7);
  EXPECT_EQ(w.SendMessage(WM_USER + 6, 5, 0), 7);
  EXPECT_EQ(w.SendMessage(g_registeredMsg, 8, 0), 99);
  w.SendMessage(WM_COMMAND, 100, 0);
  w.SendMessage(WM_COMMAND, 110, 0);
  w.SendMessage(WM_COMMAND, 205, 0);
  w.SendMessage(WM_COMMAND, 211, 0);  // outside the range: nobody
  HWND ctl = CreateWindow("EDIT", "", WS_CHILD, 0, 0, 50, 20, w.m_hWnd, (HMENU)120, nullptr, nullptr);
  ASSERT_NE(ctl, nullptr);
  w.SendMessage(WM_COMMAND, 120, MAKELPARAM(HandleValue(ctl), EN_UPDATE));  // another code: not the entry
  w.SendMessage(WM_COMMAND, 120, MAKELPARAM(HandleValue(ctl), EN_CHANGE));
  std::vector<std::string> want = {"base private", "older 5", "registered 8", "command 100",
                                   "base command", "range 205", "edit change"};
  EXPECT_EQ(Trail(), want);

  w.MoveWindow(0, 0, 150, 90);
  CRect client;
  w.GetClientRect(client);
  EXPECT_EQ(w.lastSize, client.Size());
  // What the map does not handle goes to the default procedure.
  w.SetWindowText("renamed");
  CString text;
  w.GetWindowText(text);
  EXPECT_STREQ(text, "renamed");

  Trail().clear();
  PelquinSetTickCount(1000);
  w.SetTimer(3, 100, nullptr);
  PelquinAdvanceTicks(150);
  Pump();
  w.KillTimer(3);
  ASSERT_FALSE(Trail().empty());
  EXPECT_EQ(Trail()[0], "timer 3");
  w.DestroyWindow();
  EXPECT_EQ(w.m_hWnd, nullptr);
}

TEST_F(WindowTest, FromHandleGivesTemporaryObjectsGoneAfterIdle) {
  HWND h = MakePlainWindow();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
  CWnd* temp = CWnd::FromHandle(h);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(temp->m_hWnd, h);
  EXPECT_EQ(CWnd::FromHandle(h), temp);  // the same object until idle time
  EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
  EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
  CMenu* menu = CMenu::FromHandle(CreatePopupMenu());
  ForgetDeletions();
  // Count 0 updates the user interface; count 1 frees the temporaries.
  EXPECT_TRUE(app->OnIdle(0));
  EXPECT_FALSE(WasDeleted(temp));
  EXPECT_FALSE(app->OnIdle(1));
  EXPECT_TRUE(WasDeleted(temp));
  EXPECT_TRUE(WasDeleted(menu));
  EXPECT_TRUE(IsWindow(h));  // the window is not the object's
  CWnd* again = CWnd::FromHandle(h);
  EXPECT_EQ(again->m_hWnd, h);
  // A temporary object does not take the window's messages.
  EXPECT_EQ(SendMessage(h, kPrivateMsg, 0, 0), 1234);
  DestroyWindow(h);
}

TEST_F(WindowTest, AttachAndDetachHandOverWithoutDestroying) {
  HWND h = MakePlainWindow();
  CWnd* temp = CWnd::FromHandle(h);
  ForgetDeletions();
  {
    CWnd w;
    ASSERT_TRUE(w.Attach(h));
    EXPECT_TRUE(WasDeleted(temp));  // the permanent object takes over from the temporary one
    EXPECT_EQ(CWnd::FromHandle(h), &w);
    EXPECT_EQ(CWnd::FromHandlePermanent(h), &w);
    CWnd other;
    EXPECT_FALSE(other.Attach(h));  // one permanent object per window
    EXPECT_EQ(w.Detach(), h);
    EXPECT_EQ(w.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
  }
  EXPECT_TRUE(IsWindow(h));
  EXPECT_FALSE(CWnd().Attach(nullptr));
  {
    // An attached object that goes takes its window with it.
    CWnd w;
    ASSERT_TRUE(w.Attach(h));
  }
  EXPECT_FALSE(IsWindow(h));
}

class CSubclassed : public CWnd {
 public:
  afx_msg LRESULT OnPrivate(WPARAM, LPARAM) {
    Trail().push_back("subclass");
    return (LRESULT)Default() + 1;  // the window's own procedure still answers
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSubclassed, CWnd)
ON_MESSAGE(kPrivateMsg, OnPrivate)
END_MESSAGE_MAP()

// A class whose windows share one "previous procedure" slot.
class CSharedSuper : public CWnd {
 public:
  static WNDPROC pfnSuper;
  WNDPROC* GetSuperWndProcAddr() override { return &pfnSuper; }
};
WNDPROC CSharedSuper::pfnSuper = nullptr;

TEST_F(WindowTest, SubclassingKeepsThePreviousProcedure) {
  HWND h = MakePlainWindow();
  CSubclassed s;
  ASSERT_TRUE(s.SubclassWindow(h));
  EXPECT_EQ(*s.GetSuperWndProcAddr(), (WNDPROC)PlainProc);
  PlainLog().clear();
  EXPECT_EQ(SendMessage(h, kPrivateMsg, 0, 0), 1235);
  EXPECT_EQ(Trail(), std::vector<std::string>{"subclass"});
  ASSERT_EQ(PlainLog().size(), 1u);  // unhandled and defaulted messages reach the old procedure
  SetWindowText(h, "x");
  EXPECT_GE(PlainLog().size(), 2u);
  EXPECT_EQ(s.UnsubclassWindow(), h);
  Trail().clear();
  EXPECT_EQ(SendMessage(h, kPrivateMsg, 0, 0), 1234);
  EXPECT_TRUE(Trail().empty());

  CSharedSuper shared;
  ASSERT_TRUE(shared.SubclassWindow(h));
  EXPECT_EQ(CSharedSuper::pfnSuper, (WNDPROC)PlainProc);
  EXPECT_EQ(shared.SendMessage(kPrivateMsg), 1234);
  shared.DestroyWindow();
  EXPECT_FALSE(IsWindow(h));
}

class CSelfDeleting : public CWnd {
 public:
  explicit CSelfDeleting(bool* gone) : m_gone(gone) {}
  ~CSelfDeleting() override { *m_gone = true; }
  void PostNcDestroy() override { delete this; }
  bool* m_gone;
};

TEST_F(WindowTest, PostNcDestroyRunsAfterTheWindowIsGone) {
  bool gone = false;
  auto* w = new CSelfDeleting(&gone);
  ASSERT_TRUE(w->CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS), "popup", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  HWND h = w->m_hWnd;
  DestroyWindow(h);  // destroyed from outside the object
  EXPECT_TRUE(gone);
  EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);

  // The same attributes give the same class name, which stays valid.
  LPCSTR a = AfxRegisterWndClass(CS_DBLCLKS);
  LPCSTR b = AfxRegisterWndClass(CS_HREDRAW, nullptr, (HBRUSH)(uintptr_t)(COLOR_WINDOW + 1));
  EXPECT_STREQ(a, AfxRegisterWndClass(CS_DBLCLKS));
  EXPECT_STRNE(a, b);
}

class CNotifyChild : public CWnd {
 public:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    if (message == WM_COMMAND && HIWORD(lParam) == 7) {
      Trail().push_back("child notify");
      *pResult = 0;
      return TRUE;
    }
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
  }
};

class CNotifyParent : public CWnd {
 public:
  afx_msg void OnChildCode7() { Trail().push_back("parent 7"); }
  afx_msg void OnChildCode8() { Trail().push_back("parent 8"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CNotifyParent, CWnd)
ON_CONTROL(7, 42, OnChildCode7)
ON_CONTROL(8, 42, OnChildCode8)
END_MESSAGE_MAP()

TEST_F(WindowTest, ChildrenSeeTheirNotificationsFirst) {
  CNotifyParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr));
  CNotifyChild child;
  ASSERT_TRUE(child.Create(nullptr, "child", WS_VISIBLE, CRect(0, 0, 20, 20), &parent, 42));
  EXPECT_EQ(child.GetDlgCtrlID(), 42);
  EXPECT_EQ(child.GetParent(), &parent);
  parent.SendMessage(WM_COMMAND, 42, MAKELPARAM(HandleValue(child.m_hWnd), 7));
  parent.SendMessage(WM_COMMAND, 42, MAKELPARAM(HandleValue(child.m_hWnd), 8));
  std::vector<std::string> want = {"child notify", "parent 8"};
  EXPECT_EQ(Trail(), want);

  // A relay window made with the desktop as parent is a hidden top-level
  // window that other programs find by its title.
  CWnd relay;
  ASSERT_TRUE(relay.Create(nullptr, "AfxTest Relay", 0, CFrameWnd::rectDefault, CWnd::GetDesktopWindow(), 0));
  EXPECT_FALSE(relay.IsWindowVisible());
  EXPECT_EQ(FindWindow(nullptr, "AfxTest Relay"), relay.m_hWnd);
}

// ---- Frames, documents and views -------------------------------------------------------
class CTestDoc : public CDocument {
  DECLARE_DYNCREATE(CTestDoc)
 public:
  int newDocs = 0;
  BOOL OnNewDocument() override {
    ++newDocs;
    return CDocument::OnNewDocument();
  }
  afx_msg void OnDocCommand() { Trail().push_back("document"); }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CTestDoc, CDocument)
BEGIN_MESSAGE_MAP(CTestDoc, CDocument)
ON_COMMAND(500, OnDocCommand)
ON_COMMAND(501, OnDocCommand)
END_MESSAGE_MAP()

class CTestView : public CView {
  DECLARE_DYNCREATE(CTestView)
 public:
  int initialUpdates = 0;
  void OnDraw(CDC*) override {}
  void OnInitialUpdate() override {
    ++initialUpdates;
    CView::OnInitialUpdate();
  }
  afx_msg void OnViewCommand() { Trail().push_back("view"); }
  afx_msg void OnUpdateDisabled(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
  afx_msg void OnUpdateChecked(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(1);
    pCmdUI->SetText("&Checked now");
  }
  afx_msg void OnDisabledCommand() { Trail().push_back("disabled ran"); }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CTestView, CView)
BEGIN_MESSAGE_MAP(CTestView, CView)
ON_COMMAND(500, OnViewCommand)
ON_COMMAND(IDM_DISABLED, OnDisabledCommand)
ON_UPDATE_COMMAND_UI(IDM_DISABLED, OnUpdateDisabled)
ON_UPDATE_COMMAND_UI(IDM_CHECKED, OnUpdateChecked)
ON_COMMAND(IDM_CHECKED, OnViewCommand)
END_MESSAGE_MAP()

class CTestFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CTestFrame)
 public:
  afx_msg void OnFrameCommand() { Trail().push_back("frame"); }
  afx_msg LRESULT OnSetText(WPARAM, LPARAM) {
    ++titleSets;
    return Default();
  }
  int titleSets = 0;
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CTestFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(CTestFrame, CFrameWnd)
ON_MESSAGE(WM_SETTEXT, OnSetText)
ON_COMMAND(500, OnFrameCommand)
ON_COMMAND(501, OnFrameCommand)
ON_COMMAND(502, OnFrameCommand)
END_MESSAGE_MAP()

class DocViewTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    app->AddDocTemplate(
        new CSingleDocTemplate(IDR_FRAME, RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CTestFrame), RUNTIME_CLASS(CTestView)));
    app->OnFileNew();
    frame = (CTestFrame*)app->m_pMainWnd;
    ASSERT_NE(frame, nullptr);
    view = (CTestView*)frame->GetActiveView();
    ASSERT_NE(view, nullptr);
    doc = (CTestDoc*)view->GetDocument();
    ASSERT_NE(doc, nullptr);
  }
  CTestFrame* frame = nullptr;
  CTestView* view = nullptr;
  CTestDoc* doc = nullptr;
};

TEST_F(DocViewTest, NewFileMakesFrameDocumentAndView) {
  EXPECT_TRUE(frame->IsKindOf(RUNTIME_CLASS(CTestFrame)));
  EXPECT_TRUE(view->IsKindOf(RUNTIME_CLASS(CTestView)));
  EXPECT_TRUE(doc->IsKindOf(RUNTIME_CLASS(CTestDoc)));
  EXPECT_EQ(doc->newDocs, 1);
  EXPECT_EQ(view->initialUpdates, 1);
  EXPECT_TRUE(frame->IsWindowVisible());
  EXPECT_EQ(view->GetParentFrame(), frame);
  EXPECT_EQ(view->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
  CString title;
  frame->GetWindowText(title);
  EXPECT_STREQ(title, "Frame Title - Report");
  ASSERT_NE(frame->GetMenu(), nullptr);
  // The view fills the client area and follows its size.
  frame->MoveWindow(0, 0, 300, 200);
  CRect client, pane;
  frame->GetClientRect(client);
  view->GetWindowRect(pane);
  frame->ScreenToClient(pane);
  EXPECT_EQ(pane, client);

  // A title is set when it changes only.
  const int sets = frame->titleSets;
  doc->SetTitle("Report");
  EXPECT_EQ(frame->titleSets, sets);
  doc->SetTitle("Other");
  EXPECT_EQ(frame->titleSets, sets + 1);
  frame->GetWindowText(title);
  EXPECT_STREQ(title, "Frame Title - Other");
  doc->SetTitle("Report");

  // A second New reuses the one document of a single-document template.
  app->OnFileNew();
  EXPECT_EQ(app->m_pMainWnd, frame);
  EXPECT_EQ(frame->GetActiveView(), view);
  EXPECT_EQ(doc->newDocs, 2);

  // Closing the frame takes the view and the document with it.
  ForgetDeletions();
  frame->SendMessage(WM_CLOSE);
  EXPECT_TRUE(WasDeleted(frame));
  EXPECT_TRUE(WasDeleted(view));
  EXPECT_TRUE(WasDeleted(doc));
  EXPECT_EQ(app->m_pMainWnd, nullptr);
  MSG m;
  EXPECT_TRUE(PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));  // the main window's end quits
}

TEST_F(DocViewTest, CommandsRouteViewDocumentFrameApplication) {
  // 500: everyone handles it, the view first; 501: document, frame and
  // application; 502: frame and application; IDM_HANDLED: the application.
  for (UINT id : {500u, 501u, 502u, (UINT)IDM_HANDLED}) frame->SendMessage(WM_COMMAND, id, 0);
  std::vector<std::string> want = {"view", "document", "frame", "app"};
  EXPECT_EQ(Trail(), want);
  EXPECT_EQ(app->appCommands, 1);
  // A command nobody handles is not handled.
  EXPECT_FALSE(frame->OnCmdMsg(999, CN_COMMAND, nullptr, nullptr));
  AFX_CMDHANDLERINFO info{};
  EXPECT_TRUE(frame->OnCmdMsg(501, CN_COMMAND, nullptr, &info));
  EXPECT_EQ(info.pTarget, doc);
  EXPECT_TRUE(Trail().size() == 4);  // finding a handler runs nothing
}

TEST_F(DocViewTest, IdleTimeUpdatesTheMenuThroughCmdUI) {
  CMenu* popup = frame->GetMenu()->GetSubMenu(0);
  ASSERT_NE(popup, nullptr);
  HMENU hPopup = popup->m_hMenu;
  EXPECT_EQ(GetMenuState(hPopup, IDM_DISABLED, MF_BYCOMMAND) & MF_GRAYED, 0u);
  app->OnIdle(0);
  // Disabled by its handler; enabled because the application handles it;
  // disabled for want of any handler; checked and renamed by its handler.
  EXPECT_NE(GetMenuState(hPopup, IDM_DISABLED, MF_BYCOMMAND) & MF_GRAYED, 0u);
  EXPECT_EQ(GetMenuState(hPopup, IDM_HANDLED, MF_BYCOMMAND) & MF_GRAYED, 0u);
  EXPECT_NE(GetMenuState(hPopup, IDM_NOHANDLER, MF_BYCOMMAND) & MF_GRAYED, 0u);
  EXPECT_NE(GetMenuState(hPopup, IDM_CHECKED, MF_BYCOMMAND) & MF_CHECKED, 0u);
  char text[64];
  GetMenuString(hPopup, IDM_CHECKED, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "&Checked now");
  EXPECT_EQ(GetMenuState(hPopup, IDM_CHECKED, MF_BYCOMMAND) & MF_GRAYED, 0u);

  // A disabled command that still arrives from a menu or key is refused.
  frame->SendMessage(WM_COMMAND, IDM_DISABLED, 0);
  EXPECT_TRUE(Trail().empty());
  frame->m_bAutoMenuEnable = FALSE;
  EnableMenuItem(hPopup, IDM_NOHANDLER, MF_BYCOMMAND | MF_ENABLED);
  app->OnIdle(0);
  EXPECT_EQ(GetMenuState(hPopup, IDM_NOHANDLER, MF_BYCOMMAND) & MF_GRAYED, 0u) << "left alone without auto-enable";
}

TEST_F(DocViewTest, RunLoopsWithIdleUntilQuit) {
  class CQuittingApp : public CTestApp {};
  // The application's own loop: idle time comes, the menu is updated and a
  // posted quit ends the loop with its code through ExitInstance.
  frame->PostMessage(WM_COMMAND, IDM_HANDLED, 0);
  PostQuitMessage(5);
  EXPECT_EQ(app->Run(), 5);
  EXPECT_EQ(app->appCommands, 1);
}

TEST_F(DocViewTest, MenuPromptsGoToTheStatusBar) {
  // A child with the status bar's id shows the prompts as its text.
  CWnd bar;
  ASSERT_TRUE(bar.Create(nullptr, "", WS_VISIBLE, CRect(0, 0, 10, 10), frame, AFX_IDW_STATUS_BAR));
  frame->SendMessage(WM_MENUSELECT, IDS_GREETING, MAKELPARAM(MF_STRING, HandleValue(frame->GetMenu()->m_hMenu)));
  CString text;
  bar.GetWindowText(text);
  EXPECT_STREQ(text, "Hello, world");
  frame->SendMessage(WM_SETMESSAGESTRING, 0, (LPARAM) "direct text");
  bar.GetWindowText(text);
  EXPECT_STREQ(text, "direct text");
  // The menu closing brings back the idle prompt (string 0xE001, none here).
  frame->SendMessage(WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
  EXPECT_EQ(frame->m_nIDTracking, (UINT)AFX_IDS_IDLEMESSAGE);
  EXPECT_EQ(frame->m_nIDLastMessage, (UINT)AFX_IDS_IDLEMESSAGE);
  bar.DestroyWindow();
}

}  // namespace

namespace {

class CRangeWnd : public CWnd {
 public:
  afx_msg void OnUpdateRange(CCmdUI* pCmdUI) { pCmdUI->Enable(pCmdUI->m_nID % 2 == 0); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CRangeWnd, CWnd)
ON_UPDATE_COMMAND_UI_RANGE(700, 709, OnUpdateRange)
END_MESSAGE_MAP()

TEST_F(WindowTest, UpdateRangesAndTheWaitCursor) {
  CRangeWnd w;
  struct Probe : CCmdUI {
    int enabled = -1;
    void Enable(BOOL bOn) override { enabled = bOn; }
  };
  for (UINT id : {700u, 703u, 709u, 710u}) {
    Probe p;
    p.m_nID = id;
    BOOL handled = w.OnCmdMsg(id, (int)CN_UPDATE_COMMAND_UI, &p, nullptr);
    if (id == 710) {
      EXPECT_FALSE(handled);
      EXPECT_EQ(p.enabled, -1);
    } else {
      EXPECT_TRUE(handled);
      EXPECT_EQ(p.enabled, id % 2 == 0 ? 1 : 0) << id;
    }
  }

  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  SetCursor(arrow);
  w.BeginWaitCursor();
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT));
  w.BeginWaitCursor();  // nested: still waiting after the inner end
  w.EndWaitCursor();
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT));
  w.EndWaitCursor();
  EXPECT_EQ(GetCursor(), arrow);
  w.EndWaitCursor();  // one end too many changes nothing
  EXPECT_EQ(GetCursor(), arrow);
}

}  // namespace
