// Form views in a frame, and the drawing objects of the class library.
#include <gtest/gtest.h>

#include <string>

#include "afx_test_ids.h"
#include "afxwin.h"

namespace {

// Checks a form view as a frame's pane, then device contexts, GDI objects and menus. OnFileNew has
// the document template make the document, frame and view from their runtime classes; the view
// copies the document's value into its member, and the base initial update puts it into the
// control. The fixture destroys the frame, empties the message queue and runs idle work, in that
// order. The drawing test uses no document and makes a window of its own.
class CFormDoc : public CDocument {
  DECLARE_DYNCREATE(CFormDoc)
 public:
  CString m_value = "from the document";
};
IMPLEMENT_DYNCREATE(CFormDoc, CDocument)

class CTestFormView : public CFormView {
  DECLARE_DYNCREATE(CTestFormView)
 public:
  // The runtime class makes the view through this default constructor, so the dialog template's id
  // has to be fixed here.
  CTestFormView() : CFormView(IDD_FORMVIEW) {}
  CString m_text;
  int initialUpdates = 0;
  void OnInitialUpdate() override {
    ++initialUpdates;
    // Must come before the base call, which fills the controls from the members; set afterwards,
    // the text would not show in the control.
    m_text = ((CFormDoc*)GetDocument())->m_value;
    CFormView::OnInitialUpdate();
  }
  void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_FORMTEXT, m_text); }
};
IMPLEMENT_DYNCREATE(CTestFormView, CFormView)

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.AddDocTemplate(new CSingleDocTemplate(IDR_FORMFRAME, RUNTIME_CLASS(CFormDoc), RUNTIME_CLASS(CFrameWnd),
                                              RUNTIME_CLASS(CTestFormView)));
  }
  void TearDown() override {
    // The pointer is null when no frame was made.
    if (app.m_pMainWnd) app.m_pMainWnd->DestroyWindow();
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    // A count of 1 is the stage at which MFC frees temporary wrapper objects, so it follows the
    // last messages.
    app.OnIdle(1);
  }
  CWinApp app{"Form Test"};
};

TEST_F(FormTest, FormViewIsTheFramesPaneWithItsControls) {
  app.OnFileNew();
  auto* frame = (CFrameWnd*)app.m_pMainWnd;
  ASSERT_NE(frame, nullptr);
  auto* view = (CTestFormView*)frame->GetActiveView();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->IsKindOf(RUNTIME_CLASS(CFormView)));
  EXPECT_EQ(view->initialUpdates, 1);
  // The frame finds the pane to lay out by this id.
  EXPECT_EQ(view->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
  EXPECT_TRUE(view->GetStyle() & WS_CHILD);
  EXPECT_EQ(view->GetParent(), frame);
  CString shown;
  view->GetDlgItemText(IDC_FORMTEXT, shown);
  EXPECT_STREQ(shown, "from the document");
  view->SetDlgItemText(IDC_FORMTEXT, "typed");
  EXPECT_TRUE(view->UpdateData(TRUE));
  EXPECT_STREQ(view->m_text, "typed");
  CString title;
  frame->GetWindowText(title);
  EXPECT_STREQ(title, "Form Frame - Untitled");

  // A further pane on another form, hidden, sharing the document.
  CCreateContext context;
  // The context carries the document that Create attaches the new view to.
  context.m_pCurrentDoc = frame->GetActiveDocument();
  // Not deleted here: a view frees itself when its window is destroyed, and this window is a child
  // of the frame.
  auto* pane = new CTestFormView;
  // Leaving out WS_VISIBLE keeps the pane hidden, and an id of its own keeps it apart from the
  // first pane.
  ASSERT_TRUE(pane->Create(nullptr, "UnimportantString", WS_CHILD, CFrameWnd::rectDefault, frame, 0xE901, &context));
  // Called by hand because the frame sent its initial updates before this pane existed. Without it
  // the control would not receive the document's text.
  pane->OnInitialUpdate();
  EXPECT_FALSE(pane->IsWindowVisible());
  EXPECT_EQ(pane->GetDocument(), view->GetDocument());
  EXPECT_EQ(::GetDlgItem(frame->m_hWnd, 0xE901), pane->m_hWnd);
  int views = 0;
  CDocument* doc = view->GetDocument();
  // GetNextView moves pos forward, and pos becomes null after the last view.
  for (POSITION pos = doc->GetFirstViewPosition(); pos; doc->GetNextView(pos)) ++views;
  EXPECT_EQ(views, 2);
  // Making it the active view routes commands to it.
  frame->SetActiveView(pane);
  EXPECT_EQ(frame->GetActiveView(), pane);
}

class CPaintingWnd : public CWnd {
 public:
  int paints = 0;
  // No real colour, so the check fails if nothing was painted.
  COLORREF seen = CLR_INVALID;
  afx_msg void OnPaint() {
    // Ends the painting in its destructor, so the pixel below is read while the context is still
    // valid.
    CPaintDC dc(this);
    ++paints;
    CBrush red(RGB(255, 0, 0));
    CRect r;
    GetClientRect(r);
    dc.FillRect(r, &red);
    seen = dc.GetPixel(1, 1);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CPaintingWnd, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

TEST(DrawingObjects, SelectReturnsTheOldObjectAndPaintDCPaints) {
  CWinApp app("Drawing Test");
  CPaintingWnd w;
  ASSERT_TRUE(w.CreateEx(0, AfxRegisterWndClass(0), "paint", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, nullptr, nullptr));
  // Marks the whole client area as needing paint, so that UpdateWindow sends WM_PAINT at once and
  // no message loop is needed. Creation may already have painted, hence "at least one" below.
  w.Invalidate();
  w.UpdateWindow();
  EXPECT_GE(w.paints, 1);
  EXPECT_EQ(w.seen, RGB(255, 0, 0));

  CClientDC dc(&w);
  ASSERT_NE(dc.m_hDC, nullptr);
  EXPECT_EQ(CDC::FromHandle(dc.m_hDC), &dc);  // the permanent object of its handle
  CPen pen(PS_SOLID, 1, RGB(0, 0, 255));
  // The old pen is kept so that it can be selected again before pen is destroyed.
  CPen* old = dc.SelectObject(&pen);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(dc.SelectObject(old), &pen);  // the pen comes back as the same object
  CFont font;
  LOGFONT lf{};
  // A negative height asks for 12 units of character height, not of cell height.
  lf.lfHeight = -12;
  ASSERT_TRUE(font.CreateFontIndirect(&lf));
  CFont* oldFont = dc.SelectObject(&font);
  EXPECT_NE(oldFont, nullptr);
  CSize ext = dc.GetTextExtent("Hello", 5);
  EXPECT_GT(ext.cx, 0);
  dc.SelectObject(oldFont);

  CRgn rgn;
  ASSERT_TRUE(rgn.CreateRectRgn(0, 0, 10, 10));
  EXPECT_TRUE(rgn.PtInRegion(5, 5));
  CRect box;
  rgn.GetRgnBox(box);
  EXPECT_EQ(box, CRect(0, 0, 10, 10));
  HGDIOBJ h = rgn.m_hObject;
  // After Detach the region object no longer deletes the handle, so the test does it below.
  EXPECT_EQ(rgn.Detach(), h);
  EXPECT_EQ(CGdiObject::FromHandle(h)->m_hObject, h);  // now only a temporary object
  EXPECT_TRUE(DeleteObject(h));
  app.OnIdle(1);

  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(IDR_FRAME));
  EXPECT_EQ(menu.GetMenuItemCount(), 1u);
  // The submenu belongs to menu and goes with it, so popup must not be used after DestroyMenu.
  CMenu* popup = menu.GetSubMenu(0);
  ASSERT_NE(popup, nullptr);
  CString item;
  // MF_BYCOMMAND looks the item up by its id, not by its position.
  popup->GetMenuString(IDM_HANDLED, item, MF_BYCOMMAND);
  EXPECT_STREQ(item, "&Handled");
  EXPECT_TRUE(menu.DestroyMenu());
  EXPECT_EQ(menu.m_hMenu, nullptr);
}

}  // namespace
