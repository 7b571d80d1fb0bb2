// The look-and-feel property sheet and page, and the file dialog base.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "kxcmmn1.h"
#include "kxlook1.h"
#include "lookfeel_ids.h"
#include "lookfeelfiledlg.h"
#include "lookfeelsheet.h"
#include "modalstep.h"

namespace {

// Laid out as the low word of GetVersion: the low byte is the major version and the high byte the
// minor, so 0x0A03 is 3.10 and 0x0004 is 4.0.
constexpr DWORD kWin310 = 0x0A03;
constexpr DWORD kWin40 = 0x0004;  // version code 917

// Returns the text of control 100 in the help window, or "" when no help is open, so that a search
// for a context number simply fails.
std::string HelpText() {
  HWND help = PelquinHelpWindow();
  if (!help) return "";
  char text[512] = {};
  GetDlgItemText(help, 100, text, sizeof text);
  return text;
}

class CTestPage : public CLookFeelPropertyPage {
 public:
  CTestPage(UINT id, UINT help) : CLookFeelPropertyPage(id, help) {}
  int defaults = 0;
  void OnDefault() override { ++defaults; }
};

class LookSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The screen size is fixed because the placement tests work out the centre from 800 by 600.
    PelquinSetScreenSize(800, 600);
    PelquinSetVersion(kWin310);
    sheet.AddPage(&general);
    sheet.AddPage(&lines);
  }
  void TearDown() override {
    // Some tests may end before the sheet has a window, for instance at a failed Create.
    if (sheet.m_hWnd) sheet.DestroyWindow();
    PelquinSetVersion(kWin310);
  }
  // A button's rectangle in the sheet's client coordinates.
  CRect Place(UINT id) {
    // ScreenToClient converts one point, so it runs twice, once from left (with top) and once from
    // right (with bottom); this relies on the order of the fields in a RECT.
    CRect r;
    ::GetWindowRect(::GetDlgItem(sheet.m_hWnd, (int)id), r);
    ::ScreenToClient(sheet.m_hWnd, (LPPOINT)&r.left);
    ::ScreenToClient(sheet.m_hWnd, (LPPOINT)&r.right);
    return r;
  }
  CWinApp app{"Look Sheet Test"};
  CTestPage general{IDD_PAGE_A, 510};
  CTestPage lines{IDD_PAGE_B, 520};
  // Declared after the pages, whose addresses it is given, so it is destroyed before them.
  CLookFeelPropertySheet sheet{"Modem Setup"};
};

const UINT kButtons[4] = {IDOK, IDCANCEL, ID_APPLY_NOW, ID_HELP};

TEST_F(LookSheetTest, StandardButtonsAreNarrowedAndKeepTheirRightAlignedRow) {
  ASSERT_TRUE(sheet.Create());
  // The buttons are 40 dialog units wide. A horizontal unit is a quarter of the base width, so a
  // base width of 8 gives 40 * 8 / 4 = 80 pixels.
  int width = 40 * LOWORD(GetDialogBaseUnits()) / 4;
  CRect r[4];
  for (int i = 0; i < 4; ++i) r[i] = Place(kButtons[i]);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(r[i].Width(), width) << i;
    EXPECT_EQ(r[i].top, r[0].top) << i;
  }
  // The same gaps and the same right edge as the class library's row of
  // wider buttons.
  CPropertyPage pa(IDD_PAGE_A), pb(IDD_PAGE_B);
  // A plain class library sheet with the same title and page templates is the yardstick, so no
  // pixel positions need to be written into the test.
  CPropertySheet plain("Modem Setup");
  plain.AddPage(&pa);
  plain.AddPage(&pb);
  ASSERT_TRUE(plain.Create());
  auto client = [](HWND sheetWnd, UINT id) {
    CRect r;
    ::GetWindowRect(::GetDlgItem(sheetWnd, (int)id), r);
    ::ScreenToClient(sheetWnd, (LPPOINT)&r.left);
    ::ScreenToClient(sheetWnd, (LPPOINT)&r.right);
    return r;
  };
  CRect old0 = client(plain.m_hWnd, IDOK), old1 = client(plain.m_hWnd, IDCANCEL), old3 = client(plain.m_hWnd, ID_HELP);
  // The gap is measured between the plain sheet's first two buttons and must recur between all
  // four narrowed ones.
  int gap = old1.left - old0.right;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(r[i + 1].left - r[i].right, gap) << i;
  EXPECT_EQ(r[3].right, old3.right);
  EXPECT_EQ(r[0].top, old0.top);
  plain.DestroyWindow();
  // The sheet and its buttons got the normal-weight font.
  LOGFONT lf = {};
  HFONT f = (HFONT)::SendDlgItemMessage(sheet.m_hWnd, IDOK, WM_GETFONT, 0, 0);
  // A null handle would mean that no font was set, so it is tested before GetObject reads the
  // weight.
  ASSERT_TRUE(f && GetObject(f, sizeof lf, &lf));
  EXPECT_EQ(lf.lfWeight, FW_NORMAL);
}

TEST_F(LookSheetTest, RemovedButtonsLetTheOthersCloseUpToTheRight) {
  struct Case {
    UINT removed;
    int hidden;    // index of the hidden button
    // Taking Cancel out gives {1, -1, 2, 3}: OK moves right into Cancel's old place, while Apply
    // and Help stay. In the last case the id is none of the four buttons, so nothing may move.
    int moves[4];  // each button's new place (index of the old place), -1 hidden
  } cases[] = {
      {IDOK, 0, {-1, 1, 2, 3}},
      {IDCANCEL, 1, {1, -1, 2, 3}},
      {ID_APPLY_NOW, 2, {1, 2, -1, 3}},
      {ID_HELP, 3, {1, 2, 3, -1}},
      {IDC_LOOK_EDIT, -1, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removed);
    CTestPage a(IDD_PAGE_A, 1), b(IDD_PAGE_B, 2);
    CLookFeelPropertySheet s("Buttons");
    s.AddPage(&a);
    s.AddPage(&b);
    ASSERT_TRUE(s.Create());
    // Screen coordinates are enough here, since the sheet itself stays where it is between the two
    // measurements.
    auto place = [&](UINT id) {
      CRect r;
      ::GetWindowRect(::GetDlgItem(s.m_hWnd, (int)id), r);
      return r;
    };
    CRect before[4];
    for (int i = 0; i < 4; ++i) before[i] = place(kButtons[i]);
    s.RemoveButton(c.removed);
    for (int i = 0; i < 4; ++i) {
      HWND b = ::GetDlgItem(s.m_hWnd, (int)kButtons[i]);
      // The style bit tells whether the button itself is hidden; IsWindowVisible would also depend
      // on whether its parents are shown.
      BOOL visible = (::GetWindowLong(b, GWL_STYLE) & WS_VISIBLE) != 0;
      if (c.moves[i] < 0) {
        EXPECT_FALSE(visible) << i;
      } else {
        EXPECT_TRUE(visible) << i;
        EXPECT_EQ(place(kButtons[i]), before[c.moves[i]]) << i;
      }
    }
    s.DestroyWindow();
  }
}

TEST_F(LookSheetTest, PagesKnowWhetherTheyWereShownAndHelpGoesToThePageOnTop) {
  EXPECT_EQ(general.m_bInitialized, 0);
  ASSERT_TRUE(sheet.Create());
  EXPECT_EQ(general.m_bInitialized, 1);
  EXPECT_EQ(lines.m_bInitialized, 0) << "a page never selected holds no data";

  // The help count is not reset by the fixture, so each check compares it with a value taken just
  // before.
  UINT before = PelquinHelpCount();
  sheet.SendMessage(WM_COMMAND, ID_HELP, 0);  // the Help button
  EXPECT_EQ(PelquinHelpCount(), before + 1);
  EXPECT_NE(HelpText().find("Help context 510"), std::string::npos) << HelpText();

  ASSERT_TRUE(sheet.SetActivePage(1));
  EXPECT_EQ(lines.m_bInitialized, 1);
  sheet.SendMessage(WM_COMMAND, ID_HELP, 0);
  EXPECT_NE(HelpText().find("Help context 520"), std::string::npos) << HelpText();
  EXPECT_NE(HelpText().find("Modem Setup"), std::string::npos) << "the sheet's title";

  // A page without a help id shows none.
  lines.SetHelpID(0);
  before = PelquinHelpCount();
  sheet.SendMessage(WM_COMMAND, ID_HELP, 0);
  EXPECT_EQ(PelquinHelpCount(), before);
  lines.OnDefault();
  EXPECT_EQ(lines.defaults, 1);
}

TEST_F(LookSheetTest, SheetIsPlacedLikeADialog) {
  ASSERT_TRUE(sheet.Create());
  CRect r;
  sheet.GetWindowRect(r);
  // A sheet 300 pixels wide would have its left edge at (800 - 300) / 2 = 250.
  EXPECT_EQ(r.left, (800 - r.Width()) / 2) << "no parent: centred on the screen";
  EXPECT_EQ(r.top, (600 - r.Height()) / 2);
}

// ---- File dialog ---------------------------------------------------------------------------

class CTestFileDialog : public CLookFeelFileDialog {
 public:
  CTestFileDialog() : CLookFeelFileDialog(TRUE, "pqx", nullptr, OFN_HIDEREADONLY, "Fax files (*.pqx)|*.pqx||") {}
  std::function<void(CTestFileDialog*)> whileShown;
  // The base class sets the dialog up first, then the test's step runs while the window exists,
  // and the dialog finally cancels itself so that DoModal returns without a user.
  BOOL OnInitDialog() override {
    BOOL r = CLookFeelFileDialog::OnInitDialog();
    if (whileShown) whileShown(this);
    // Posted, not sent, so the cancel is handled only after this function has returned.
    PostMessage(WM_COMMAND, IDCANCEL, 0);
    return r;
  }
};

TEST(LookFileDialog, TheLookSeesEveryMessageOnlyWhereTheSystemDoesNotDrawIt) {
  CWinApp app("Look File Dialog");
  // The hook is expected only under 3.10, where the system does not draw the look itself; both
  // versions must keep the enable flag, the help and the class library's own handling.
  struct Case {
    DWORD version;
    bool hooked;
  } cases[] = {{kWin310, true}, {kWin40, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hooked ? "Windows 3.10" : "version code 917");
    PelquinSetVersion(c.version);
    CTestFileDialog dlg;
    EXPECT_EQ(dlg.HasSystemCaption(), c.hooked ? 0 : 1);
    EXPECT_EQ(dlg.m_ofn.lpfnHook == _CommDlgProc, c.hooked);
    EXPECT_TRUE(dlg.m_ofn.Flags & OFN_ENABLEHOOK);
    dlg.SetHelpID(610);
    LRESULT colour = 0;
    int initsSeen = 0;
    UINT before = PelquinHelpCount();
    dlg.whileShown = [&](CTestFileDialog* d) {
      ++initsSeen;
      HDC dc = GetDC(d->m_hWnd);
      // The message carries the device context in wParam and the control type in the high word of
      // lParam; the answer is a brush, or 0 when nobody chose a colour.
      colour = ::SendMessage(d->m_hWnd, WM_CTLCOLOR, (WPARAM)dc, MAKELPARAM(0, CTLCOLOR_DLG));
      ReleaseDC(d->m_hWnd, dc);
      // The common dialog's own Help button and the suite's Help command.
      d->SendMessage(WM_COMMAND, kCommDlgHelpButton, 0);
      d->SendMessage(WM_COMMAND, ID_HELP, 0);
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_ofn.lpfnHook == _CommDlgProc, c.hooked) << "running kept the suite's hook";
    EXPECT_EQ(initsSeen, 1) << "the class library's handling still runs";
    // One help for the common dialog's own button and one for the suite's command.
    EXPECT_EQ(PelquinHelpCount(), before + 2);
    EXPECT_NE(HelpText().find("Help context 610"), std::string::npos) << HelpText();
    LOGBRUSH lb = {};
    // The chain stops at a zero answer, so GetObject is asked only about a real handle and an
    // unanswered request counts as not grey.
    bool grey = colour && GetObject((HBRUSH)colour, sizeof lb, &lb) && lb.lbColor == kLookFaceColor;
    EXPECT_EQ(grey, c.hooked) << "the look answered the colour request";
  }
  // These tests have no fixture to put the version back, and the setting would otherwise stay for
  // the tests that follow.
  PelquinSetVersion(kWin310);
}

TEST(LookFileDialog, TitleIsKeptByTheDialog) {
  CTestFileDialog dlg;
  std::string title = "Attach File";
  LPCSTR kept = dlg.SetTitle(title.c_str());
  // Overwrites the caller's string after the call: a dialog that had kept only the caller's
  // pointer would now show "changed".
  title = "changed";
  EXPECT_STREQ(kept, "Attach File");
  EXPECT_EQ(dlg.m_ofn.lpstrTitle, kept);
  // A null title clears the kept one, and the result is null too.
  EXPECT_EQ(dlg.SetTitle(nullptr), nullptr);
}

}  // namespace

namespace {

LRESULT CALLBACK SheetParentProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

HWND SheetParent(int x, int y, int cx, int cy) {
  WNDCLASS wc;
  // A window class stays registered for the whole process, so it is registered only on the first
  // call; a second registration under the same name would fail.
  if (!GetClassInfo(nullptr, "LookSheetParent", &wc)) {
    std::memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = SheetParentProc;
    wc.lpszClassName = "LookSheetParent";
    RegisterClass(&wc);
  }
  return CreateWindow("LookSheetParent", "Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, cx, cy, nullptr, nullptr,
                      nullptr, nullptr);
}

// A sheet is placed by its own mode, as a dialog is.
TEST_F(LookSheetTest, ASheetIsPlacedByItsMode) {
  // The parent's centre is at 10 + 560 / 2 = 290 across and 10 + 500 / 2 = 260 down, against 400
  // and 300 for the screen, so the two modes cannot give the same place.
  HWND parent = SheetParent(10, 10, 560, 500);  // its centre is not the screen's
  struct Case {
    WORD mode;
    bool onScreen;  // centred on the screen, else on the parent
  } cases[] = {{CLookFeelDialog::PlaceOnParent, false}, {CLookFeelDialog::PlaceOnScreen, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    CTestPage a(IDD_PAGE_A, 1);
    CLookFeelPropertySheet s("Placed", CWnd::FromHandle(parent), c.mode);
    s.AddPage(&a);
    ASSERT_TRUE(s.Create());
    RECT r, pr;
    GetWindowRect(s.m_hWnd, &r);
    GetWindowRect(parent, &pr);
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (c.onScreen) {
      EXPECT_EQ(r.left, (800 - w) / 2);
      EXPECT_EQ(r.top, (600 - h) / 2);
    } else {
      // For a sheet 300 wide this gives 10 + (560 - 300) / 2 = 140, where centring on the screen
      // would give 250.
      EXPECT_EQ(r.left, pr.left + (pr.right - pr.left - w) / 2);
      EXPECT_EQ(r.top, pr.top + (pr.bottom - pr.top - h) / 2);
    }
    s.DestroyWindow();
  }
  // The parent goes last, because destroying it would also destroy a sheet it still owned.
  DestroyWindow(parent);
}

// F1 on a running sheet, on the sheet or on a page's control, shows the
// help of the page on top, once.
TEST_F(LookSheetTest, F1OnASheetShowsTheHelpOfThePageOnTop) {
  for (bool onPage : {false, true}) {
    SCOPED_TRACE(onPage ? "on a page's control" : "on the sheet");
    CTestPage a(IDD_PAGE_A, 510), b(IDD_PAGE_B, 520);
    CLookFeelPropertySheet s("Modem Setup");
    s.AddPage(&a);
    s.AddPage(&b);
    const UINT before = PelquinHelpCount();
    // Held outside the lambdas, as a step made inside one would be destroyed when that lambda
    // returns, before its turn came.
    std::unique_ptr<testenv::ModalStep> keyTaken, helpTaken;
    testenv::ModalStep step([&] {
      ASSERT_TRUE(s.SetActivePage(1));
      HWND target = onPage ? GetDlgItem(b.m_hWnd, IDC_LOOK_EDIT) : s.m_hWnd;
      // Falls back to the page itself when it has no such control, so the key still goes to the
      // page and not to the sheet.
      if (!target) target = b.m_hWnd;
      // 0x70 is F1. It is posted so that it passes through the running sheet's message loop, as a
      // real key press does.
      PostMessage(target, WM_KEYDOWN, 0x70, 0);
      // The sheet ends after the key and the help it asked for were taken.
      keyTaken = std::make_unique<testenv::ModalStep>([&] {
        // Two further steps come before the cancel: the first follows the key, the second the help
        // command that the key may have posted.
        helpTaken = std::make_unique<testenv::ModalStep>([&] { PostMessage(s.m_hWnd, WM_COMMAND, IDCANCEL, 0); });
      });
    });
    s.DoModal();
    // Exactly one more: a key pressed on a page must not be answered by both the page and the
    // sheet.
    EXPECT_EQ(PelquinHelpCount(), before + 1);
    EXPECT_NE(HelpText().find("Help context 520"), std::string::npos) << HelpText();
  }
}

}  // namespace
