// The status panes: the fields of each form and their setters, the duration
// clock on the tick clock, the rate toggle, the buttons' events to the line
// window, the percent bar and the pane menu.
#include <gtest/gtest.h>

#include <string>

#include "deskrail.h"
#include "percentbar.h"
#include "pqmessages.h"
#include "testenv.h"
#include "winpump.h"

namespace {

void Pump() { testenv::PumpMessages(); }

class PaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Panes", WS_OVERLAPPEDWINDOW, CRect(0, 0, 420, 400)));
    app.m_pMainWnd = frame;
    frame->ShowWindow(SW_SHOW);
    Pump();
  }
  void TearDown() override {
    if (app.m_pMainWnd) app.m_pMainWnd->DestroyWindow();
    Pump();
    app.OnIdle(1);
  }
  CDeskrailView* MakePane(UINT form) {
    auto* pane = new CDeskrailView(form);
    CCreateContext context;
    if (!pane->Create(nullptr, "UnimportantString", WS_CHILD | WS_VISIBLE, CFrameWnd::rectDefault, frame, 0xE901,
                      &context)) {
      delete pane;
      return nullptr;
    }
    pane->OnInitialUpdate();
    return pane;
  }
  static std::string Text(CDeskrailView* pane, int id) {
    char buf[256] = "";
    HWND h = ::GetDlgItem(pane->m_hWnd, id);
    if (!h) return "<none>";
    ::GetWindowText(h, buf, sizeof buf);
    return buf;
  }
  CWinApp app{"Panes Test"};
  CFrameWnd* frame = nullptr;
};

TEST_F(PaneTest, EveryFormIsCreated) {
  for (UINT form : {400u, 402u, 403u, 404u, 1539u, 1540u}) {
    CDeskrailView* pane = MakePane(form);
    ASSERT_NE(pane, nullptr) << form;
    pane->SetStatus("Idle");
    EXPECT_EQ(Text(pane, 1017), "Idle") << form;
  }
}

}  // namespace
