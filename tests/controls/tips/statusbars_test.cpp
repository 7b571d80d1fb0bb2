// The extended status bar, the holder bar and the percent bar: panes and
// their clicks, the bar's font, a bar without buttons, and the percent bar
// made from its window class and drawn.
#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "percentbar.h"
#include "winpump.h"
#include "statusbars.h"
#include "testenv.h"
#include "tips_test_ids.h"

namespace {

// Runs the bars inside a real frame window and checks them by clicks, messages and pixels. The
// frame builds its bars while it is being created, and the pane fixture shows it, lays it out and
// pumps messages before a test starts. Pane clicks come back as messages posted to the frame, so
// they are taken from the queue before anything pumps it. The percent bar tests extend that
// fixture with a set of distinct system colours and a registered window class, and undo both
// afterwards.
const UINT kIndicators[] = {ID_SEPARATOR, IDM_OPEN, IDM_PRINT};
const UINT kHolderButtons[] = {IDM_OPEN, IDM_PRINT};

// The bars are members of the frame and so live as long as it does. The frame itself is made with
// new and deletes itself when its window is destroyed, as MFC frames do.
class CPaneFrame : public CFrameWnd {
 public:
  CQExtToolBar m_wndHolder;
  CQExtStatusBar m_wndStatusBar;
  CWnd m_held;
  int commands = 0;
  // Returning -1 aborts the creation of the window, so a bar that cannot be made turns up as a
  // failed LoadFrame in SetUp.
  afx_msg int OnCreate(LPCREATESTRUCT lpcs) {
    if (CFrameWnd::OnCreate(lpcs) == -1) return -1;
    if (!m_wndHolder.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR + 1) ||
        !m_wndHolder.SetButtons(kHolderButtons, 2))
      return -1;
    // The holder bar is the parent of this window, so it has to be created first.
    if (!m_held.Create(nullptr, "lights", WS_CHILD | WS_VISIBLE, CRect(2, 2, 60, 20), &m_wndHolder, 77)) return -1;
    if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(kIndicators, 3)) return -1;
    return 0;
  }
  // Counts the commands of the two holder buttons before the normal handling, so a test can prove
  // that a click sent none.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == IDM_OPEN || LOWORD(wParam) == IDM_PRINT) ++commands;
    return CFrameWnd::OnCommand(wParam, lParam);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CPaneFrame, CFrameWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

void Pump() { testenv::PumpMessages(); }

class PaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new CPaneFrame;
    ASSERT_TRUE(frame->LoadFrame(IDR_TIPFRAME, WS_OVERLAPPEDWINDOW));
    // Set only after LoadFrame has succeeded. TearDown looks at this pointer, so a frame that
    // failed to load is not destroyed a second time.
    app.m_pMainWnd = frame;
    frame->MoveWindow(0, 0, 400, 300);
    frame->ShowWindow(SW_SHOW);
    // The panes and buttons need their final places before a test asks for their rectangles.
    frame->RecalcLayout();
    Pump();
  }
  void TearDown() override {
    if (app.m_pMainWnd) app.m_pMainWnd->DestroyWindow();
    Pump();
    // In MFC the idle pass with count 1 releases the temporary objects made for window handles.
    app.OnIdle(1);
  }
  CQExtStatusBar& status() { return frame->m_wndStatusBar; }
  // The pane-click message posted to the frame, or 0.
  UINT TakePaneClick() {
    // Looks only at the sixteen pane-click messages and removes the one it finds, so a second call
    // shows whether another was posted. Pumping first would dispatch the message to the frame and
    // lose it.
    MSG m;
    if (PeekMessage(&m, frame->m_hWnd, WM_PQ_STATUSPANECLICK, WM_PQ_STATUSPANECLICK + 15, PM_REMOVE)) {
      EXPECT_EQ(m.wParam, 0u);
      EXPECT_EQ(m.lParam, 0);
      return m.message;
    }
    return 0;
  }
  // Sends both messages straight to the window, with the point in its client coordinates. The real
  // cursor plays no part.
  void Click(CWnd& w, CPoint pt) {
    w.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    w.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
  }
  CWinApp app{"Panes Test"};
  CPaneFrame* frame = nullptr;
};

TEST_F(PaneTest, StatusBarHasItsOwnSmallFont) {
  ASSERT_NE(status().GetBarFont(), nullptr);
  LOGFONT lf{};
  ASSERT_GT(::GetObject(status().GetBarFont()->GetSafeHandle(), sizeof lf, &lf), 0);
  // A negative height asks for the height of the characters without the internal leading, so the
  // sign matters as much as the number.
  EXPECT_EQ(lf.lfHeight, -11);
  EXPECT_EQ(lf.lfWidth, 5);
  EXPECT_EQ(lf.lfWeight, 100);
  EXPECT_EQ(lf.lfCharSet, 0);
  EXPECT_EQ(lf.lfPitchAndFamily, 0x22);
  EXPECT_EQ(lf.lfOutPrecision, 1);
  EXPECT_EQ(lf.lfClipPrecision, 2);
  EXPECT_EQ(lf.lfQuality, 1);
  EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");
  EXPECT_EQ(status().GetPaneCount(), 3);
}

TEST_F(PaneTest, ClickOnAPanePostsItsMessageToTheFrame) {
  for (int pane = 0; pane < 3; ++pane) {
    CRect r;
    status().GetItemRect(pane, r);
    ASSERT_FALSE(r.IsRectEmpty()) << pane;
    Click(status(), r.CenterPoint());
    // The pane index is part of the message number: a click on pane 2 posts WM_PQ_STATUSPANECLICK
    // + 2, with both parameters 0.
    EXPECT_EQ(TakePaneClick(), (UINT)(WM_PQ_STATUSPANECLICK + pane)) << pane;
    EXPECT_EQ(TakePaneClick(), 0u) << pane;  // exactly one
  }
  // Outside every pane: the left border and the gap between two panes.
  CRect first, second;
  status().GetItemRect(1, first);
  status().GetItemRect(2, second);
  // The right edge of a rectangle is exclusive, so first.right is the first pixel past pane 1. The
  // assertion below makes sure that pane 2 does not begin there.
  const CPoint outside[] = {{0, first.CenterPoint().y}, {first.right, first.CenterPoint().y}};
  ASSERT_LT(first.right, second.left);
  for (CPoint pt : outside) {
    Click(status(), pt);
    EXPECT_EQ(TakePaneClick(), 0u) << pt.x;
  }
}

TEST_F(PaneTest, WindowTextGoesToTheFirstPane) {
  EXPECT_EQ(status().SendMessage(WM_SETTEXT, 0, (LPARAM) "Dialling"), 0);
  EXPECT_STREQ(status().GetPaneText(0), "Dialling");
  EXPECT_EQ(status().SendMessage(WM_SETTEXT, 0, 0), 0);  // no text empties it
  EXPECT_STREQ(status().GetPaneText(0), "");
  // SetIndicators loads each pane's text from the string with the pane's ID, so this is the string
  // of IDM_OPEN.
  EXPECT_STREQ(status().GetPaneText(1), "Opens a document");  // the other panes keep theirs
}

TEST_F(PaneTest, BarMetricWidensTheRightBorder) {
  CRect client, last;
  status().GetClientRect(client);
  status().SetBarMetric(20);
  status().GetItemRect(2, last);
  // The metric is the distance from the last pane to the edge of the client area: in a client 390
  // wide the last pane would end at 370.
  EXPECT_EQ(last.right, client.right - 20);
}

TEST_F(PaneTest, BarsWithoutPanesOrIndicatorsStayQuiet) {
  // SetIndicators is never called on this bar, so a click finds no pane to report and a text has
  // no first pane to go to. Both must be accepted without effect.
  CQExtStatusBar bare;
  ASSERT_TRUE(bare.Create(frame, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR + 1));
  bare.MoveWindow(0, 0, 300, 20);
  Click(bare, CPoint(10, 10));
  EXPECT_EQ(TakePaneClick(), 0u);
  EXPECT_EQ(bare.SendMessage(WM_SETTEXT, 0, (LPARAM) "x"), 0);
  bare.DestroyWindow();
}

TEST_F(PaneTest, HolderBarHasNoButtonsAndHoldsItsWindow) {
  CQExtToolBar& holder = frame->m_wndHolder;
  // The two items exist and have rectangles, yet the hit test finds neither, so a click cannot
  // press them.
  EXPECT_EQ(holder.GetCount(), 2);
  CRect r;
  holder.GetItemRect(0, r);
  EXPECT_EQ(holder.HitTest(r.CenterPoint()), -1);
  Click(holder, r.CenterPoint());
  // A command might be posted and not sent, so the queue is emptied before the counter is read.
  Pump();
  EXPECT_EQ(frame->commands, 0);
  EXPECT_EQ(frame->m_held.GetParent(), &holder);
  CRect bar;
  holder.GetWindowRect(bar);
  EXPECT_GT(bar.Height(), 0);

  // Only the bar's background is painted: no button faces or edges.
  std::string png = std::string(PelquinSessionDir()) + "/holder.png";
  // The held window covers part of the first item and would hide the background that is checked
  // below.
  frame->m_held.ShowWindow(SW_HIDE);
  holder.UpdateWindow();
  ASSERT_TRUE(PelquinSaveWindowImage(holder.m_hWnd, png.c_str()));
  QImage img(QString::fromStdString(png));
  ASSERT_FALSE(img.isNull());
  COLORREF face = ::GetSysColor(COLOR_BTNFACE);
  QRgb faceRgb = qRgb(GetRValue(face), GetGValue(face), GetBValue(face));
  int y = r.CenterPoint().y;
  // Walks along the middle of the first item and one item width further, where the face or the
  // edge of a button would show up.
  for (int x = r.left; x < r.right + r.Width(); ++x) EXPECT_EQ(img.pixel(x, y), faceRgb) << x;
}

// ---- the percent bar ----

class PercentBarTest : public PaneTest {
 protected:
  // The colours are changed before the frame exists, so its windows are painted with them from the
  // start.
  void SetUp() override {
    // Colours that no two parts share, so each pixel tells its part.
    for (int i = 0; i < kColours; ++i) saved[i] = ::GetSysColor(kIndexes[i]);
    ::SetSysColors(kColours, kIndexes, kDistinct);
    PaneTest::SetUp();
    ASSERT_TRUE(CQPercentBar::RegisterWndClass());
  }
  void TearDown() override {
    // Windows refuses to unregister a class that still has windows, so each test destroys its bars
    // before it ends.
    CQPercentBar::UnregisterWndClass();
    PaneTest::TearDown();
    ::SetSysColors(kColours, kIndexes, saved);
  }
  static constexpr int kColours = 8;
  // Entry i here belongs to entry i of kDistinct and of saved, so the three arrays have to keep
  // the same order and length.
  static constexpr int kIndexes[kColours] = {COLOR_ACTIVECAPTION, COLOR_INACTIVECAPTION, COLOR_CAPTIONTEXT,
                                             COLOR_INACTIVECAPTIONTEXT, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT,
                                             COLOR_WINDOWFRAME, COLOR_BTNFACE};
  static constexpr COLORREF kDistinct[kColours] = {RGB(0, 0, 200),   RGB(160, 160, 160), RGB(255, 255, 0),
                                                   RGB(0, 100, 0),   RGB(128, 128, 128), RGB(255, 255, 255),
                                                   RGB(0, 0, 0),     RGB(192, 192, 192)};
  COLORREF saved[kColours] = {};
  // The bar is made from its class name alone, as a dialog template would do it. The pixel
  // positions in the drawing test rely on the 200 by 24 size.
  HWND MakeBar(int width = 200, int height = 24) {
    return ::CreateWindow("CQPercentBar", "", WS_CHILD | WS_VISIBLE, 10, 40, width, height, frame->m_hWnd,
                          (HMENU)(uintptr_t)50, AfxGetInstanceHandle(), nullptr);
  }
  static QRgb Rgb(int sysColor) {
    COLORREF c = ::GetSysColor(sysColor);
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
  }
  // Forces a full repaint before the picture is taken, so a new percent value is on the screen.
  // Each shot overwrites the one before it.
  QImage Shot(HWND h) {
    std::string png = std::string(PelquinSessionDir()) + "/percent.png";
    ::InvalidateRect(h, nullptr, TRUE);
    ::UpdateWindow(h);
    EXPECT_TRUE(PelquinSaveWindowImage(h, png.c_str()));
    return QImage(QString::fromStdString(png));
  }
  // QRect's right and bottom are the last pixels inside it, hence the <= in both loops. An empty
  // area has its right before its left and counts 0.
  static int Count(const QImage& img, const QRect& area, QRgb colour) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (img.pixel(x, y) == colour) ++n;
    return n;
  }
};

TEST_F(PercentBarTest, RegisteringTwiceAndUnregistering) {
  EXPECT_TRUE(CQPercentBar::RegisterWndClass());  // already there: still 1
  WNDCLASS wc;
  ASSERT_TRUE(::GetClassInfo(AfxGetInstanceHandle(), "CQPercentBar", &wc));
  // The procedure tells the bar's own class from a foreign one with the same name, which is what
  // the second half of the test relies on.
  EXPECT_EQ(wc.lpfnWndProc, &CQPercentBar::FirstMsgOnlyWndProc);
  EXPECT_TRUE(CQPercentBar::UnregisterWndClass());
  EXPECT_FALSE(::GetClassInfo(AfxGetInstanceHandle(), "CQPercentBar", &wc));
  EXPECT_TRUE(CQPercentBar::UnregisterWndClass());  // none: nothing to do

  // A class of that name with another procedure is not ours.
  WNDCLASS other{};
  other.lpfnWndProc = ::DefWindowProc;
  other.hInstance = AfxGetInstanceHandle();
  other.lpszClassName = "CQPercentBar";
  ASSERT_TRUE(::RegisterClass(&other));
  EXPECT_FALSE(CQPercentBar::RegisterWndClass());
  ::UnregisterClass("CQPercentBar", AfxGetInstanceHandle());
  // The name is free again, so registration succeeds and TearDown finds a class to remove.
  EXPECT_TRUE(CQPercentBar::RegisterWndClass());
}

TEST_F(PercentBarTest, WindowOfTheClassGetsItsOwnObject) {
  HWND h = MakeBar();
  ASSERT_NE(h, nullptr);
  // The permanent map holds only objects really attached to a window, and the lookup makes no
  // temporary one. A result proves that the window got its object while it was created.
  CWnd* w = CWnd::FromHandlePermanent(h);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->IsKindOf(RUNTIME_CLASS(CQPercentBar)));
  auto* bar = (CQPercentBar*)w;
  // No code holds a pointer that it could delete, so the object has to go with its window.
  EXPECT_TRUE(bar->IsSelfDeleting());
  EXPECT_EQ(bar->GetPercent(), 0);
  struct Case {
    // Values outside 0 to 100 are held at the nearer end: 150 and 101 become 100, and -5 becomes
    // 0.
    int set, stored;
  } cases[] = {{40, 40}, {150, 100}, {-5, 0}, {100, 100}, {0, 0}, {101, 100}};
  for (const Case& c : cases) {
    bar->SetPercent(c.set);
    EXPECT_EQ(bar->GetPercent(), c.stored) << c.set;
  }
  ::DestroyWindow(h);  // the object goes with its window
  EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
}

TEST_F(PercentBarTest, BarMadeByCodeIsOwnedByItsCreator) {
  // This bar is a local variable, so it must not delete itself when its window goes. Reading the
  // percentage afterwards shows that the object and its value survived.
  CQPercentBar bar;
  ASSERT_TRUE(bar.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(10, 80, 110, 100), frame, 51));
  EXPECT_FALSE(bar.IsSelfDeleting());
  bar.SetPercent(30);
  bar.DestroyWindow();
  EXPECT_EQ(bar.GetPercent(), 30);  // still here
}

TEST_F(PercentBarTest, DrawsDoneAndRestWithTheTextChangingColour) {
  HWND h = MakeBar(200, 24);
  auto* bar = (CQPercentBar*)CWnd::FromHandlePermanent(h);
  ASSERT_NE(bar, nullptr);
  // The interior is (2, 2)-(199, 22); the done part ends at 2 + value * 197 / 100.
  QRect interior(2, 2, 197, 20);
  QRgb done = Rgb(COLOR_ACTIVECAPTION), rest = Rgb(COLOR_INACTIVECAPTION);
  QRgb doneText = Rgb(COLOR_CAPTIONTEXT), restText = Rgb(COLOR_INACTIVECAPTIONTEXT);
  ASSERT_NE(done, rest);
  struct Case {
    int value;
  } cases[] = {{0}, {50}, {100}};
  for (const Case& c : cases) {
    bar->SetPercent(c.value);
    QImage img = Shot(h);
    ASSERT_FALSE(img.isNull());
    // The product comes before the integer division. For 50 that is 9850 / 100 = 98, so the edge
    // is 100: done covers columns 2 to 99 and rest covers 100 to 198. For 0 the edge is 2 and for
    // 100 it is 199, which leaves one part empty.
    int edge = 2 + c.value * 197 / 100;
    QRect donePart(2, 2, edge - 2, 20), restPart(edge, 2, 199 - edge, 20);
    if (c.value == 0) {
      EXPECT_EQ(Count(img, interior, done), 0);
      EXPECT_EQ(Count(img, interior, doneText), 0);
      EXPECT_GT(Count(img, interior, restText), 0);  // "0%"
    } else if (c.value == 100) {
      EXPECT_EQ(Count(img, interior, rest), 0);
      EXPECT_EQ(Count(img, interior, restText), 0);
      EXPECT_GT(Count(img, interior, doneText), 0);  // "100%"
    } else {
      // "50%" straddles the end of the bar: its left half in the done
      // colours, its right half in the rest colours.
      EXPECT_GT(Count(img, donePart, done), 0);
      EXPECT_GT(Count(img, donePart, doneText), 0);
      EXPECT_EQ(Count(img, donePart, rest), 0);
      EXPECT_GT(Count(img, restPart, rest), 0);
      EXPECT_GT(Count(img, restPart, restText), 0);
      EXPECT_EQ(Count(img, restPart, done), 0);
      EXPECT_EQ(Count(img, restPart, doneText), 0);
    }
    // The sunken frame.
    EXPECT_EQ(img.pixel(5, 0), Rgb(COLOR_BTNSHADOW)) << c.value;
    // The probes sit five pixels along each side, clear of the corners where two edges meet.
    EXPECT_EQ(img.pixel(0, 5), Rgb(COLOR_BTNSHADOW)) << c.value;
    EXPECT_EQ(img.pixel(5, 23), Rgb(COLOR_BTNHIGHLIGHT)) << c.value;
    EXPECT_EQ(img.pixel(199, 5), Rgb(COLOR_BTNHIGHLIGHT)) << c.value;
    EXPECT_EQ(img.pixel(5, 1), Rgb(COLOR_WINDOWFRAME)) << c.value;
    EXPECT_EQ(img.pixel(1, 5), Rgb(COLOR_WINDOWFRAME)) << c.value;
  }
  ::DestroyWindow(h);
}

TEST_F(PercentBarTest, TinyBarDrawsOnlyItsFrame) {
  // At this size the frame leaves next to no room for a bar or a text. The test asks only that
  // painting gets through and yields a readable picture; it looks at no single pixel.
  HWND h = MakeBar(3, 3);
  auto* bar = (CQPercentBar*)CWnd::FromHandlePermanent(h);
  ASSERT_NE(bar, nullptr);
  bar->SetPercent(60);
  QImage img = Shot(h);
  EXPECT_FALSE(img.isNull());
  ::DestroyWindow(h);
}

}  // namespace
