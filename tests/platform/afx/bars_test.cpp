// Control bars in a frame: layout, idle-time update of buttons and panes,
// prompts in the status bar and commands from toolbar buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx_test_ids.h"
#include "winpump.h"
#include "afxext.h"
#include "testenv.h"

namespace {

// Global because the framework creates the view and the tests hold no typed pointer to it; SetUp
// zeroes it for each test.
int g_handled = 0;

class CBarDoc : public CDocument {
  DECLARE_DYNCREATE(CBarDoc)
};
IMPLEMENT_DYNCREATE(CBarDoc, CDocument)

class CBarView : public CView {
  DECLARE_DYNCREATE(CBarView)
 public:
  void OnDraw(CDC*) override {}
  // This command also has an ON_COMMAND entry, so its grey button comes from this call and not
  // from a missing handler.
  afx_msg void OnUpdateDisabled(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
  // Mapped to both IDM_HANDLED and IDM_DISABLED, so a click that got through a disabled button
  // would raise the count too.
  afx_msg void OnHandled() { ++g_handled; }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CBarView, CView)
BEGIN_MESSAGE_MAP(CBarView, CView)
ON_UPDATE_COMMAND_UI(IDM_DISABLED, OnUpdateDisabled)
ON_COMMAND(IDM_HANDLED, OnHandled)
ON_COMMAND(IDM_DISABLED, OnHandled)
END_MESSAGE_MAP()

const UINT kButtons[] = {IDM_DISABLED, ID_SEPARATOR, IDM_HANDLED, IDM_NOHANDLER, IDM_CHECKED};
// The separator in first place becomes the stretching message pane; the other two ids are strings,
// which give those panes their first text.
const UINT kIndicators[] = {ID_SEPARATOR, IDS_GREETING, IDS_ONE_ARG};

class CBarFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CBarFrame)
 public:
  CToolBar m_wndToolBar;
  CStatusBar m_wndStatusBar;
  CDialogBar m_wndDlgBar;
  int goes = 0;
  afx_msg int OnCreate(LPCREATESTRUCT lpcs) {
    // The base call comes first and its failure is passed on: -1 from WM_CREATE makes the creation
    // of the window fail.
    if (CFrameWnd::OnCreate(lpcs) == -1) return -1;
    // The count must match kButtons, with the separator counted as an entry.
    if (!m_wndToolBar.Create(this) || !m_wndToolBar.SetButtons(kButtons, 5)) return -1;
    // Toolbar and dialog bar both take the top edge. The toolbar is created first, and the layout
    // tests expect it above.
    if (!m_wndDlgBar.Create(this, IDD_DLGBAR, CBRS_TOP, AFX_IDW_DIALOGBAR)) return -1;
    if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(kIndicators, 3)) return -1;
    // The bars did not exist yet during the base call, so the layout is worked out again with all
    // three in place.
    RecalcLayout();
    return 0;
  }
  // Mapped under IDS_GREETING: the id that names a pane's string is also the command id by which
  // its update handler is found.
  afx_msg void OnUpdatePane(CCmdUI* pCmdUI) { pCmdUI->SetText("pane text"); }
  afx_msg void OnUpdateChecked(CCmdUI* pCmdUI) { pCmdUI->SetCheck(1); }
  afx_msg void OnChecked() {}
  afx_msg void OnGo() { ++goes; }
  // Pane 0 as each menu selection left it.
  std::vector<CString> prompts;
  // The pane is read after the base call, which sets the prompt; read before it, each entry would
  // hold the previous prompt.
  afx_msg void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu) {
    CFrameWnd::OnMenuSelect(nItemID, nFlags, hSysMenu);
    prompts.push_back(m_wndStatusBar.GetPaneText(0));
  }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CBarFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(CBarFrame, CFrameWnd)
ON_WM_CREATE()
ON_UPDATE_COMMAND_UI(IDS_GREETING, OnUpdatePane)
ON_UPDATE_COMMAND_UI(IDM_CHECKED, OnUpdateChecked)
ON_COMMAND(IDM_CHECKED, OnChecked)
ON_BN_CLICKED(IDC_BAR_GO, OnGo)
ON_WM_MENUSELECT()
END_MESSAGE_MAP()

void Pump() { testenv::PumpMessages(); }

class BarsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_handled = 0;
    app.AddDocTemplate(
        new CSingleDocTemplate(IDR_FRAME, RUNTIME_CLASS(CBarDoc), RUNTIME_CLASS(CBarFrame), RUNTIME_CLASS(CBarView)));
    // Builds document, frame and view from their run-time classes, which is why all three need
    // DYNCREATE, and leaves the frame in m_pMainWnd.
    app.OnFileNew();
    frame = (CBarFrame*)app.m_pMainWnd;
    ASSERT_NE(frame, nullptr);
    // A fixed size keeps the layout independent of where the system would place a new window.
    frame->MoveWindow(0, 0, 400, 300);
  }
  void TearDown() override {
    // The window is destroyed before pumping, so messages its end leaves in the queue are handled
    // while the application object still exists.
    if (app.m_pMainWnd) app.m_pMainWnd->DestroyWindow();
    Pump();
    app.OnIdle(1);
  }
  // Window rectangles come in screen coordinates; turned into the frame's client coordinates,
  // those of different children can be compared with each other.
  CRect ChildRect(CWnd* w) {
    CRect r;
    w->GetWindowRect(r);
    frame->ScreenToClient(r);
    return r;
  }
  CWinApp app{"Bars Test"};
  CBarFrame* frame = nullptr;
};

TEST_F(BarsTest, BarsTakeTheirEdgesAndTheViewTheRest) {
  CRect client;
  frame->GetClientRect(client);
  CRect tool = ChildRect(&frame->m_wndToolBar);
  CRect status = ChildRect(&frame->m_wndStatusBar);
  CRect view = ChildRect(frame->GetActiveView());
  EXPECT_EQ(tool.top, 0);
  EXPECT_EQ(tool.Width(), client.Width());
  EXPECT_GT(tool.Height(), 0);
  EXPECT_EQ(status.bottom, client.bottom);
  EXPECT_EQ(status.Width(), client.Width());
  EXPECT_GT(status.Height(), 0);
  CRect dlgBar = ChildRect(&frame->m_wndDlgBar);
  EXPECT_EQ(view, CRect(0, dlgBar.bottom, client.right, status.top));

  // Hiding the status bar gives its room to the view.
  frame->SendMessage(WM_COMMAND, ID_VIEW_STATUS_BAR, 0);
  EXPECT_FALSE(frame->m_wndStatusBar.IsWindowVisible());
  EXPECT_EQ(ChildRect(frame->GetActiveView()).bottom, client.bottom);
  frame->SendMessage(WM_COMMAND, ID_VIEW_STATUS_BAR, 0);
  EXPECT_TRUE(frame->m_wndStatusBar.IsWindowVisible());
  // The status rectangle was measured before the bar was hidden, so this shows that the second
  // toggle restores the same layout.
  EXPECT_EQ(ChildRect(frame->GetActiveView()).bottom, status.top);

  // Panes: the stretching first pane, then the fixed ones from the right.
  CRect p0, p1, p2;
  frame->m_wndStatusBar.GetItemRect(0, p0);
  frame->m_wndStatusBar.GetItemRect(1, p1);
  frame->m_wndStatusBar.GetItemRect(2, p2);
  EXPECT_LT(p0.right, p1.left);
  EXPECT_LT(p1.right, p2.left);
  EXPECT_LE(p2.right, status.Width());
  EXPECT_GT(p0.Width(), p1.Width());
  CRect none;
  // There are three panes, 0 to 2, so index 7 has to give an all-zero rectangle.
  frame->m_wndStatusBar.GetItemRect(7, none);
  EXPECT_TRUE(none.IsRectNull());

  // The bars paint themselves (borders, buttons, pane texts).
  app.OnIdle(0);
  // RDW_UPDATENOW paints before the call returns, so the image saved below shows finished bars.
  frame->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
  std::string png = testenv::MakeTempDir("bars") + "/frame.png";
  EXPECT_TRUE(PelquinSaveWindowImage(frame->m_hWnd, png.c_str()));
}

TEST_F(BarsTest, IdleTimeUpdatesButtonsAndPanes) {
  CToolBar& tb = frame->m_wndToolBar;
  CStatusBar& sb = frame->m_wndStatusBar;
  EXPECT_STREQ(sb.GetPaneText(1), "Hello, world");  // an indicator starts with its string
  // Update handlers run in this idle pass; until then buttons and panes have their creation state.
  app.OnIdle(0);
  EXPECT_STREQ(sb.GetPaneText(0), "Ready");  // the idle prompt
  // Three ways to a state: IDM_DISABLED is switched off by its update handler, IDM_HANDLED stays
  // on because a command handler exists, and IDM_NOHANDLER goes off because nothing handles it.
  EXPECT_TRUE(tb.GetButtonStyle(tb.CommandToIndex(IDM_DISABLED)) & TBBS_DISABLED);
  EXPECT_FALSE(tb.GetButtonStyle(tb.CommandToIndex(IDM_HANDLED)) & TBBS_DISABLED);
  EXPECT_TRUE(tb.GetButtonStyle(tb.CommandToIndex(IDM_NOHANDLER)) & TBBS_DISABLED);
  EXPECT_TRUE(tb.GetButtonStyle(tb.CommandToIndex(IDM_CHECKED)) & TBBS_CHECKED);
  EXPECT_STREQ(sb.GetPaneText(1), "pane text");
  EXPECT_STREQ(sb.GetPaneText(2), "Cannot open %1.");  // no handler: a pane is left as it is
  EXPECT_FALSE(sb.GetPaneStyle(2) & SBPS_DISABLED);

  // Prompts go to pane 0, by string id or as a text.
  frame->SendMessage(WM_SETMESSAGESTRING, IDS_GREETING, 0);
  EXPECT_STREQ(sb.GetPaneText(0), "Hello, world");
  frame->SetMessageText("ready");
  EXPECT_STREQ(sb.GetPaneText(0), "ready");
  CString text;
  // The window text of the status bar is the text of pane 0.
  sb.GetWindowText(text);
  EXPECT_STREQ(text, "ready");
}

TEST_F(BarsTest, MenuItemPromptShowsWhileSelectedThenTheIdlePrompt) {
  CStatusBar& sb = frame->m_wndStatusBar;
  app.OnIdle(0);
  ASSERT_STREQ(sb.GetPaneText(0), "Ready");
  CMenu* popup = frame->GetMenu()->GetSubMenu(0);
  ASSERT_NE(popup, nullptr);
  struct Case {
    UINT item;
    const char* whileSelected;  // the prompt string up to its tool tip
    int handled;
  };
  const Case cases[] = {
      {IDM_HANDLED, "Runs the handled command", 1},
      {IDM_NOHANDLER, "", 0},  // an item without a prompt string
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // Both cases use the same frame, so without this the second would find four prompts instead of
    // two.
    frame->prompts.clear();
    g_handled = 0;
    // Set before the menu opens, since TrackPopupMenu returns only once a choice has been made.
    PelquinSetMenuChoice(c.item);
    popup->TrackPopupMenu(TPM_LEFTALIGN, 10, 10, frame);
    Pump();
    // One entry for the selected item and one for the closing of the menu.
    ASSERT_EQ(frame->prompts.size(), 2u);
    EXPECT_STREQ(frame->prompts[0], c.whileSelected);
    EXPECT_STREQ(frame->prompts[1], "Ready") << "the menu closed";
    EXPECT_EQ(g_handled, c.handled);
    app.OnIdle(0);
    EXPECT_STREQ(sb.GetPaneText(0), "Ready");
  }
}

TEST_F(BarsTest, ButtonsSendTheirCommandsWhenClicked) {
  CToolBar& tb = frame->m_wndToolBar;
  app.OnIdle(0);
  // Separators take up an index: IDM_DISABLED is 0, the separator 1 and IDM_HANDLED 2.
  EXPECT_EQ(tb.GetItemID(1), (UINT)ID_SEPARATOR);
  EXPECT_EQ(tb.GetItemID(99), 0u);
  CRect sep, handled, disabled;
  tb.GetItemRect(1, sep);
  tb.GetItemRect(tb.CommandToIndex(IDM_HANDLED), handled);
  tb.GetItemRect(tb.CommandToIndex(IDM_DISABLED), disabled);
  EXPECT_EQ(tb.HitTest(sep.CenterPoint()), -1);
  EXPECT_EQ(tb.HitTest(handled.CenterPoint()), tb.CommandToIndex(IDM_HANDLED));
  EXPECT_EQ(tb.HitTest(CPoint(-5, -5)), -1);

  // Points are in the toolbar's client coordinates. Press and release are given apart so that a
  // drag off the button can be played, and the pump delivers a command that was posted.
  auto click = [&](CPoint down, CPoint up) {
    tb.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(down.x, down.y));
    tb.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(up.x, up.y));
    Pump();
  };
  click(handled.CenterPoint(), handled.CenterPoint());
  EXPECT_EQ(g_handled, 1);
  click(handled.CenterPoint(), CPoint(handled.right + 50, handled.top));  // released elsewhere
  EXPECT_EQ(g_handled, 1);
  click(disabled.CenterPoint(), disabled.CenterPoint());  // a disabled button does nothing
  EXPECT_EQ(g_handled, 1);
  EXPECT_FALSE(tb.GetButtonStyle(tb.CommandToIndex(IDM_HANDLED)) & TBBS_PRESSED);
}

}  // namespace

namespace {

TEST_F(BarsTest, DialogBarStacksUnderTheToolbarAndRoutesItsControls) {
  CRect tool = ChildRect(&frame->m_wndToolBar);
  CRect bar = ChildRect(&frame->m_wndDlgBar);
  CRect view = ChildRect(frame->GetActiveView());
  EXPECT_EQ(bar.top, tool.bottom);
  EXPECT_GT(bar.Height(), 0);
  EXPECT_EQ(view.top, bar.bottom);

  // The enabled states checked below are the result of this pass.
  app.OnIdle(0);
  HWND go = ::GetDlgItem(frame->m_wndDlgBar.m_hWnd, IDC_BAR_GO);
  HWND idle = ::GetDlgItem(frame->m_wndDlgBar.m_hWnd, IDC_BAR_IDLE);
  HWND edit = ::GetDlgItem(frame->m_wndDlgBar.m_hWnd, IDC_BAR_EDIT);
  EXPECT_TRUE(::IsWindowEnabled(go));
  EXPECT_FALSE(::IsWindowEnabled(idle));  // a button nobody handles
  EXPECT_TRUE(::IsWindowEnabled(edit));   // other controls are left alone
  ::SendMessage(go, BM_CLICK, 0, 0);
  Pump();
  // The click notification reaches the frame's message map although the button's parent is the
  // dialog bar.
  EXPECT_EQ(frame->goes, 1);
}

}  // namespace
