// The look-and-feel dialog base: placement, the own caption and system menu,
// F1 help through the message-filter hook, nested dialogs.
#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <string>

#include "kxcmmn1.h"
#include "kxlook1.h"
#include "lookfeel_ids.h"
#include "lookfeeldlg.h"

namespace {

// Drives look-and-feel dialogs without a user: the screen size, version, menu choice and
// message-box answer are set in advance, and the results are read back from window rectangles,
// pixels, counters and the help window. CTestDlg runs a test's callback from OnInitDialog and can
// end itself through a chain of posted messages, so that DoModal returns. The fixture sets the
// screen and version before each of its tests and destroys the parent windows afterwards. The last
// test asks for help directly, with plain windows as the askers.
constexpr DWORD kWin310 = 0x0A03;  // Windows 3.10: the dialog draws its own caption
// The major version is in the low byte and the minor in the high byte, so 0x0004 is 4.0 and 0x0A03
// above is 3.10.
constexpr DWORD kWin40 = 0x0004;   // newer: the system draws it (code 917)
// Private to CTestDlg; wParam is the number of further steps to queue before the dialog is
// cancelled.
constexpr UINT WM_STEP = WM_USER + 77;

// A dialog that lets a test act while it is being shown, and that counts system close commands
// instead of carrying them out.
class CTestDlg : public CLookFeelDialog {
 public:
  using CLookFeelDialog::CLookFeelDialog;
  // Called at the end of OnInitDialog, after the base class has done its part, so the hook and the
  // help window can already be checked.
  std::function<void(CTestDlg*)> whileShown;
  int sysCloses = 0;
  BOOL HookInstalled() const { return m_hHook != nullptr; }
  BOOL OnInitDialog() override {
    BOOL r = CLookFeelDialog::OnInitDialog();
    if (whileShown) whileShown(this);
    return r;
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // A chain of steps ends the dialog only after what was queued before it.
    if (message == WM_STEP) {
      // Each step is posted behind whatever is already queued, so a help command posted in the
      // meantime is handled before the cancel. Starting at 3, the dialog handles steps 3, 2, 1 and
      // 0 and only then receives IDCANCEL.
      if (wParam) PostMessage(WM_STEP, wParam - 1, 0);
      else PostMessage(WM_COMMAND, IDCANCEL, 0);
      return 0;
    }
    // Windows uses the low four bits of a system command's wParam itself, so they are masked off
    // before the comparison.
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) {
      ++sysCloses;
      // Not passing the command on keeps the window open, so a test can go on clicking.
      return 0;
    }
    return CLookFeelDialog::WindowProc(message, wParam, lParam);
  }
  // F1 as the user presses it, then the dialog ends.
  void PressF1ThenEnd() {
    // Posted, not sent: the message-filter hook sees only messages that the dialog's loop takes
    // from the queue.
    PostMessage(WM_KEYDOWN, 0x70, 0);
    PostMessage(WM_STEP, 3, 0);
  }
};

LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

HWND MakeParent(int x, int y, int cx, int cy, BOOL withMenu = FALSE) {
  WNDCLASS wc;
  // The class stays registered between tests, so only the first call registers it.
  if (!GetClassInfo(nullptr, "LookTestParent", &wc)) {
    std::memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "LookTestParent";
    RegisterClass(&wc);
  }
  HMENU menu = nullptr;
  if (withMenu) {
    menu = CreateMenu();
    AppendMenu(menu, MF_STRING, 1, "&File");
  }
  return CreateWindow("LookTestParent", "Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, cx, cy, nullptr, menu,
                      nullptr, nullptr);
}

std::string HelpText() {
  HWND help = PelquinHelpWindow();
  // With no help window the text is empty, so a check for an expected text fails instead of
  // reading from a null window.
  if (!help) return "";
  char text[512] = {};
  GetDlgItemText(help, 100, text, sizeof text);
  return text;
}

class LookFeelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The placement test works out its expected positions for this 800 by 600 screen.
    PelquinSetScreenSize(800, 600);
    PelquinSetVersion(kWin310);
  }
  void TearDown() override {
    // The version setting outlives the test, and the help window test at the end does not use this
    // fixture to set its own.
    PelquinSetVersion(kWin310);
    // IsWindow skips parents that are already gone.
    for (HWND h : parents_)
      if (IsWindow(h)) DestroyWindow(h);
  }
  HWND Parent(int x, int y, int cx, int cy, BOOL withMenu = FALSE) {
    HWND h = MakeParent(x, y, cx, cy, withMenu);
    parents_.push_back(h);
    return h;
  }
  CWinApp app{"Look Test"};
  // Windows to destroy in TearDown: those made by Parent, and any that a test adds itself.
  std::vector<HWND> parents_;
};

// ---- Placement ---------------------------------------------------------------------------

struct PlaceCase {
  const char* what;
  UINT dialog;
  // The mode asked for: 0 centres on the parent, 1 centres on the screen and 2 offsets from the
  // parent's top left corner.
  WORD mode;
  bool parent;
  RECT parentRect;  // left, top, right, bottom
  bool menu;
  // The mode the dialog settles on. Mode 0 becomes 1 without a parent and 2 when the parent is too
  // low for the dialog.
  WORD modeAfter;
};

TEST_F(LookFeelTest, DialogsArePlacedByTheirModeAndKeptOnScreen) {
  const PlaceCase cases[] = {
      {"no parent: centred on the screen", IDD_LOOK, 0, false, {}, false, 1},
      {"big parent: centred on it", IDD_LOOK, 0, true, {100, 50, 700, 550}, false, 0},
      {"screen mode with a parent", IDD_LOOK, 1, true, {100, 50, 700, 550}, false, 1},
      {"offset mode below the caption", IDD_LOOK, 2, true, {100, 50, 700, 550}, false, 2},
      {"parent too low for the dialog: offset", IDD_TALL, 0, true, {100, 50, 700, 250}, false, 2},
      {"parent with a menu: offset lower", IDD_TALL, 0, true, {100, 50, 700, 250}, true, 2},
      {"parent near the right edge: pulled back", IDD_LOOK, 2, true, {700, 50, 1000, 550}, false, 2},
  };
  int cyCaption = GetSystemMetrics(SM_CYCAPTION), cyFrame = GetSystemMetrics(SM_CYFRAME);
  int cxFrame = GetSystemMetrics(SM_CXFRAME), cyMenu = GetSystemMetrics(SM_CYMENU);
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.what);
    HWND parent = nullptr;
    if (c.parent)
      parent = Parent(c.parentRect.left, c.parentRect.top, c.parentRect.right - c.parentRect.left,
                      c.parentRect.bottom - c.parentRect.top, c.menu);
    CTestDlg dlg(c.dialog, nullptr, 0, c.mode);
    ASSERT_TRUE(dlg.Create(c.dialog, parent ? CWnd::FromHandle(parent) : nullptr));
    RECT r, pr = {};
    GetWindowRect(dlg.m_hWnd, &r);
    if (parent) GetWindowRect(parent, &pr);
    int w = r.right - r.left, h = r.bottom - r.top;
    // The big parent and the screen share the middle point (400, 300), so the mode is what tells
    // centring on one from centring on the other.
    EXPECT_EQ(dlg.GetPlacement(), c.modeAfter);
    // One and a half captions plus the frame: a 20 pixel caption and a 4 pixel frame would give 20
    // + 10 + 4 = 34.
    int offset = cyCaption + cyCaption / 2 + cyFrame;
    int x = 0, y = 0;
    if (c.modeAfter == 1) x = (800 - w) / 2, y = (600 - h) / 2;
    else if (c.modeAfter == 2) x = pr.left + offset, y = pr.top + offset + (c.menu ? cyMenu : 0);
    else x = pr.left + (pr.right - pr.left - w) / 2, y = pr.top + (pr.bottom - pr.top - h) / 2;
    // A dialog that would cross the edge is pulled back to leave one frame width free. With a
    // width of 300 and a 4 pixel frame, x becomes 800 - 300 - 4 = 496.
    if (x + w > 800) x = 800 - w - cxFrame;
    if (y + h > 600) y = 600 - h - cyFrame;
    EXPECT_EQ(r.left, x);
    EXPECT_EQ(r.top, y);
    EXPECT_LE(r.right, 800);
    dlg.DestroyWindow();
  }
}

// ---- The own caption -----------------------------------------------------------------------

QImage Shot(HWND hwnd, const char* name) {
  std::string path = std::string(getenv("PELQUIN_HOME") ? getenv("PELQUIN_HOME") : "/tmp") + "/" + name;
  EXPECT_TRUE(PelquinSaveWindowImage(hwnd, path.c_str()));
  if (getenv("LOOK_KEEP_SHOTS")) PelquinSaveWindowImage(hwnd, (std::string("/tmp/lookfeel_") + name).c_str());
  return QImage(QString::fromStdString(path));
}

COLORREF Pixel(const QImage& img, int x, int y) {
  // QRgb and COLORREF store red and blue in opposite places, so the channels are repacked before
  // colours are compared.
  QRgb p = img.pixel(x, y);
  return RGB(qRed(p), qGreen(p), qBlue(p));
}

TEST_F(LookFeelTest, OwnCaptionIsDrawnOnlyWhereTheSystemDoesNotDrawIt) {
  struct Case {
    DWORD version;
    bool own;
  } cases[] = {{kWin310, true}, {kWin40, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.own ? "Windows 3.10" : "version code 917");
    PelquinSetVersion(c.version);
    CTestDlg dlg(IDD_LOOK, nullptr);
    ASSERT_TRUE(dlg.Create(IDD_LOOK));
    dlg.ShowWindow(SW_SHOW);
    SetActiveWindow(dlg.m_hWnd);
    EXPECT_EQ(dlg.HasSystemCaption(), c.own ? 0 : 1);
    // The result tells whether the dialog drew the bar itself; the pixel checks below apply only
    // when it did.
    EXPECT_EQ(dlg.PaintCaption(TRUE), c.own ? TRUE : FALSE);
    if (c.own) {
      QImage img = Shot(dlg.m_hWnd, "caption.png");
      ASSERT_FALSE(img.isNull());
      int w = img.width(), h = img.height();
      // fx and fy are the thickness of the border plus the dialog frame, which makes (fx, fy) the
      // top left corner of the caption bar.
      int fx = GetSystemMetrics(SM_CXBORDER) + GetSystemMetrics(SM_CXDLGFRAME);
      int fy = GetSystemMetrics(SM_CYBORDER) + GetSystemMetrics(SM_CYDLGFRAME);
      // The system-menu box is as wide as the caption is high, so fx + cap + 2 lies just to the
      // right of it.
      int cap = GetSystemMetrics(SM_CYCAPTION);
      EXPECT_EQ(Pixel(img, 0, h / 2), RGB(255, 255, 255)) << "white left edge";
      EXPECT_EQ(Pixel(img, w / 2, h - 1), RGB(0, 0, 0)) << "black bottom edge";
      EXPECT_EQ(Pixel(img, 3, 2), RGB(192, 192, 192)) << "grey frame band";
      // The bar between the system-menu box and the buttons: the caption colour
      // where the title does not cover it.
      EXPECT_EQ(Pixel(img, fx + cap + 2, fy + 2), GetSysColor(COLOR_ACTIVECAPTION)) << "caption bar";
      EXPECT_EQ(Pixel(img, fx + 1, fy + 1), RGB(192, 192, 192)) << "system-menu box";
      EXPECT_EQ(Pixel(img, w - fx - 3, fy + 2), RGB(192, 192, 192)) << "maximise button's face";
      EXPECT_EQ(Pixel(img, w - fx - cap / 2, fy + cap / 2), RGB(0, 0, 0)) << "maximise glyph";
      // Inactive: the inactive caption colour.
      dlg.PaintCaption(FALSE);
      QImage off = Shot(dlg.m_hWnd, "caption-off.png");
      EXPECT_EQ(Pixel(off, fx + cap + 2, fy + 2), GetSysColor(COLOR_INACTIVECAPTION));
    }
    dlg.DestroyWindow();
  }
}

TEST_F(LookFeelTest, SystemMenuBoxOpensTheOwnMenuOnceAndDoubleClickCloses) {
  CTestDlg dlg(IDD_LOOK, nullptr);
  ASSERT_TRUE(dlg.Create(IDD_LOOK));
  dlg.ShowWindow(SW_SHOW);
  // The first click shows the menu: the user chooses Close.
  PelquinSetMenuChoice(SC_CLOSE);
  dlg.SendMessage(WM_NCLBUTTONDOWN, HTSYSMENU, 0);
  PelquinPumpMessages();
  EXPECT_EQ(dlg.sysCloses, 1);
  // The property is 1 after a click that showed the menu and 0 after a click that was swallowed,
  // which is how the clicks come to alternate.
  EXPECT_EQ((UINT_PTR)GetProp(dlg.m_hWnd, "ibFlag"), 1u);
  // FALSE returns the window's present menu instead of resetting it, so the states read below are
  // those the click left behind.
  HMENU sys = GetSystemMenu(dlg.m_hWnd, FALSE);
  struct Item {
    UINT id;
    bool grey;
  } items[] = {{SC_RESTORE, true}, {SC_MOVE, false}, {SC_SIZE, true}, {SC_MINIMIZE, false}, {SC_MAXIMIZE, false}};
  for (const Item& it : items)
    EXPECT_EQ((GetMenuState(sys, it.id, MF_BYCOMMAND) & MF_GRAYED) != 0, it.grey) << std::hex << it.id;
  // A second click right after does not reopen it.
  PelquinSetMenuChoice(SC_CLOSE);
  dlg.SendMessage(WM_NCLBUTTONDOWN, HTSYSMENU, 0);
  PelquinPumpMessages();
  // The count stays at 1 because no menu was shown, which also leaves the choice just set unused.
  EXPECT_EQ(dlg.sysCloses, 1);
  EXPECT_EQ((UINT_PTR)GetProp(dlg.m_hWnd, "ibFlag"), 0u);
  // The pending choice is taken by the next click, which shows the menu again.
  dlg.SendMessage(WM_NCLBUTTONDOWN, HTSYSMENU, 0);
  PelquinPumpMessages();
  EXPECT_EQ(dlg.sysCloses, 2);
  // A double click on the bar does nothing; on the box it closes.
  EXPECT_EQ(dlg.SendMessage(WM_NCLBUTTONDBLCLK, HTCAPTION, 0), 0);
  // Windows can maximise a window when its caption is double-clicked, so this checks that the
  // dialog did not let that happen.
  EXPECT_FALSE(IsZoomed(dlg.m_hWnd));
  EXPECT_TRUE(IsWindow(dlg.m_hWnd));
  dlg.SendMessage(WM_NCLBUTTONDBLCLK, HTSYSMENU, 0);
  PelquinPumpMessages();
  // Ending a dialog that was not run by DoModal may only hide its window, so hidden counts as
  // ended and a window still there is destroyed below.
  EXPECT_FALSE(IsWindow(dlg.m_hWnd) && dlg.IsWindowVisible()) << "WM_CLOSE ends the dialog";
  if (IsWindow(dlg.m_hWnd)) dlg.DestroyWindow();
}

// ---- F1 help -------------------------------------------------------------------------------

TEST_F(LookFeelTest, F1InADialogOpensItsHelpOnce) {
  CTestDlg dlg(IDD_LOOK, nullptr, 1234);
  dlg.whileShown = [](CTestDlg* d) {
    EXPECT_TRUE(d->HookInstalled());
    // GetHelpWindow names the dialog that F1 currently belongs to.
    EXPECT_EQ(CLookFeelDialog::GetHelpWindow(), d->m_hWnd);
    EXPECT_TRUE(::GetWindowLong(::GetDlgItem(d->m_hWnd, ID_HELP), GWL_STYLE) & WS_VISIBLE)
        << "the template's Help button is shown";
    d->PressF1ThenEnd();
  };
  UINT before = PelquinHelpCount();
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(PelquinHelpCount(), before + 1);
  EXPECT_NE(HelpText().find("Help context 1234"), std::string::npos) << HelpText();
  EXPECT_NE(HelpText().find("Look Dialog"), std::string::npos) << HelpText();
}

TEST_F(LookFeelTest, WithoutAHelpIdThereIsNoHookAndHelpDoesNothing) {
  CTestDlg dlg(IDD_LOOK, nullptr, 0);
  dlg.whileShown = [](CTestDlg* d) {
    EXPECT_FALSE(d->HookInstalled());
    // Tries the Help command directly as well as F1; the help count must move for neither.
    d->SendMessage(WM_COMMAND, ID_HELP, 0);
    d->PressF1ThenEnd();
  };
  UINT before = PelquinHelpCount();
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(PelquinHelpCount(), before);
}

TEST_F(LookFeelTest, HookPostsHelpForF1InDialogsAndMenusOnly) {
  CTestDlg dlg(IDD_LOOK, nullptr, 77);
  ASSERT_TRUE(dlg.Create(IDD_LOOK));
  struct Case {
    int code;
    UINT message;
    WPARAM key;
    bool help;
  } cases[] = {
      {MSGF_DIALOGBOX, WM_KEYDOWN, 0x70, true}, {MSGF_MENU, WM_KEYDOWN, 0x70, true},
      {MSGF_MESSAGEBOX, WM_KEYDOWN, 0x70, false}, {MSGF_DIALOGBOX, WM_KEYUP, 0x70, false},
      {MSGF_DIALOGBOX, WM_KEYDOWN, 0x71, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code * 1000 + (int)c.key);
    UINT before = PelquinHelpCount();
    MSG m = {};
    m.hwnd = dlg.m_hWnd;
    m.message = c.message;
    m.wParam = c.key;
    // Runs the installed hook directly with the given code, so no real menu or message box has to
    // be open.
    EXPECT_EQ(CallMsgFilter(&m, c.code), FALSE);  // the key goes on as usual
    // The hook only posts the help command, so the count cannot change until the queue has been
    // handled.
    PelquinPumpMessages();
    EXPECT_EQ(PelquinHelpCount(), before + (c.help ? 1 : 0));
  }
  dlg.DestroyWindow();
}

TEST_F(LookFeelTest, NestedDialogGivesF1BackToTheOuterOneWhenItCloses) {
  // The inner object outlives its window, as a member dialog object does:
  // its hook stays installed until the object goes.
  CTestDlg inner(IDD_PLAIN, nullptr, 200);
  CTestDlg outer(IDD_LOOK, nullptr, 100);
  UINT before = PelquinHelpCount();
  std::string innerHelp;
  UINT afterInner = 0;
  outer.whileShown = [&](CTestDlg* o) {
    // The inner dialog was constructed before the outer one had a window, so its parent is filled
    // in just before it runs.
    inner.m_pParentWnd = o;
    inner.whileShown = [](CTestDlg* i) { i->PressF1ThenEnd(); };
    EXPECT_EQ(inner.DoModal(), IDCANCEL);
    // Copied now, because the outer dialog's help replaces this text before the checks below run.
    innerHelp = HelpText();
    afterInner = PelquinHelpCount();
    // The inner hook is still installed here, yet F1 belongs to the outer dialog again, so the
    // next press must show context 100 and not 200.
    EXPECT_EQ(CLookFeelDialog::GetHelpWindow(), o->m_hWnd);
    o->PressF1ThenEnd();
  };
  EXPECT_EQ(outer.DoModal(), IDCANCEL);
  EXPECT_EQ(afterInner, before + 1) << "two hooks, one F1: help once";
  EXPECT_NE(innerHelp.find("Help context 200"), std::string::npos) << innerHelp;
  EXPECT_EQ(PelquinHelpCount(), before + 2);
  EXPECT_NE(HelpText().find("Help context 100"), std::string::npos) << HelpText();
}

// ---- Fonts, captions and message boxes -------------------------------------------------------

TEST_F(LookFeelTest, NormalWeightFontReachesTheDialogAndItsControls) {
  CTestDlg dlg(IDD_LOOK, nullptr);
  ASSERT_TRUE(dlg.Create(IDD_LOOK));
  // Gives -1 for a window without a readable font, which therefore cannot pass for FW_NORMAL.
  auto weight = [](HWND h) {
    LOGFONT lf = {};
    HFONT f = (HFONT)SendMessage(h, WM_GETFONT, 0, 0);
    return f && GetObject(f, sizeof lf, &lf) ? (int)lf.lfWeight : -1;
  };
  EXPECT_EQ(weight(dlg.m_hWnd), FW_NORMAL);
  EXPECT_EQ(weight(dlg.GetDlgItem(IDC_LOOK_EDIT)->m_hWnd), FW_NORMAL);
  EXPECT_EQ(weight(dlg.GetDlgItem(IDOK)->m_hWnd), FW_NORMAL);
  // A window without a font is left as it was.
  HFONT slot = nullptr;
  HWND bare = MakeParent(0, 0, 50, 50);
  parents_.push_back(bare);
  // With no font to derive a normal-weight one from, the call returns null and the slot stays
  // null.
  EXPECT_EQ(CLookFeelDialog::SetNormalWeightFont(bare, &slot), nullptr);
  EXPECT_EQ(slot, nullptr);
  dlg.SetCaption("New Title");
  char title[64] = {};
  GetWindowText(dlg.m_hWnd, title, sizeof title);
  EXPECT_STREQ(title, "New Title");
  dlg.DestroyWindow();
}

TEST_F(LookFeelTest, MessageBoxesTakeTheirTextsFromResourcesOrTheWindow) {
  CTestDlg dlg(IDD_LOOK, nullptr);
  ASSERT_TRUE(dlg.Create(IDD_LOOK));
  struct Case {
    const char* what;
    // Wraps the call, because the rows use both the overload taking resource ids and the one
    // taking texts. A caption id of 0 or a null caption falls back to the dialog's own title.
    std::function<int()> show;
    const char* text;
    const char* caption;
  } cases[] = {
      {"both ids", [&] { return dlg.MessageBox(IDS_LOOK_TEXT, IDS_LOOK_CAPTION, MB_YESNO); }, "Delete the entry?",
       "Entries"},
      {"caption id 0", [&] { return dlg.MessageBox(IDS_LOOK_TEXT, 0, MB_YESNO); }, "Delete the entry?", "Look Dialog"},
      {"texts", [&] { return dlg.MessageBox("Gone.", "Done", MB_YESNO); }, "Gone.", "Done"},
      {"null text and caption", [&] { return dlg.MessageBox((LPCSTR) nullptr, nullptr, MB_YESNO); }, "",
       "Look Dialog"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set before the box is shown, so that the call returns IDYES without a user.
    PelquinSetMessageBoxAnswer(IDYES);
    EXPECT_EQ(c.show(), IDYES);
    std::string text, caption;
    UINT type = 0;
    PelquinLastMessageBox(&text, &caption, &type);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(caption, c.caption);
    // The low four bits of the type hold the button set; higher bits such as the icon are not
    // compared.
    EXPECT_EQ(type & 0xF, (UINT)MB_YESNO);
  }
  // Puts the preset back to 0 so that IDYES does not carry over into later tests.
  PelquinSetMessageBoxAnswer(0);
  dlg.DestroyWindow();
}

TEST_F(LookFeelTest, LookAnswersColourRequestsForDialogsOnly) {
  CTestDlg dlg(IDD_LOOK, nullptr);
  ASSERT_TRUE(dlg.Create(IDD_LOOK));
  HDC dc = GetDC(dlg.m_hWnd);
  struct Case {
    int kind;
    bool grey;
  } cases[] = {{CTLCOLOR_DLG, true}, {CTLCOLOR_STATIC, true}, {CTLCOLOR_BTN, true}, {CTLCOLOR_EDIT, false},
               {CTLCOLOR_LISTBOX, false}};
  for (const Case& c : cases) {
    // The kind of control travels in the high word of lParam. A brush in the result means the look
    // answered, and 0 means it left the request alone.
    LRESULT r = CUSTOMDLG(dlg.m_hWnd, WM_CTLCOLOR, (WPARAM)dc, MAKELPARAM(0, c.kind), 0);
    EXPECT_EQ(r != 0, c.grey) << c.kind;
    if (r) {
      LOGBRUSH lb = {};
      ASSERT_TRUE(GetObject((HBRUSH)r, sizeof lb, &lb));
      EXPECT_EQ(lb.lbColor, kLookFaceColor);
    }
  }
  EXPECT_EQ(CUSTOMDLG(dlg.m_hWnd, WM_PAINT, 0, 0, 1), 0);
  ReleaseDC(dlg.m_hWnd, dc);
  dlg.DestroyWindow();
  DEINITLOOKFEEL();
}

}  // namespace

namespace {

TEST(HelpWindow, ShowsTheTopicAndWhoAskedForIt) {
  ASSERT_TRUE(INITLOOKFEEL());
  HWND owner = CreateWindow("STATIC", "Log Manager", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  // Has no title of its own, so the help it asks for is expected to show its parent's title, "Log
  // Manager".
  HWND child = CreateWindow("STATIC", "", WS_CHILD, 0, 0, 5, 5, owner, nullptr, nullptr, nullptr);
  // Longer than the help window shows: the last row expects only the first 255 characters.
  std::string macro(1000, 'x');
  struct Case {
    // The last argument selects the request: 0 is a context, 3 the contents and 0x102 (258) a
    // command with text. Numbers are shown in decimal, so 0x3000 appears as 12288, and a null
    // window leaves out the title line.
    std::function<BOOL()> ask;
    std::string shown;
  } cases[] = {
      {[&] { return KXWINHELP(child, 0x3000u, 0u); }, "Help context 12288\nLog Manager"},
      {[&] { return KXWINHELP(owner, 0u, 3u); }, "Help contents 0\nLog Manager"},
      {[&] { return KXWINHELP(owner, "Search()", 0x102u); }, "Help command 258: Search()\nLog Manager"},
      {[&] { return KXWINHELP(nullptr, 5u, 0u); }, "Help context 5"},
      {[&] { return KXWINHELP(nullptr, macro.c_str(), 0x102u); }, "Help command 258: " + std::string(255, 'x')},
  };
  for (const Case& c : cases) {
    UINT before = PelquinHelpCount();
    EXPECT_TRUE(c.ask());
    EXPECT_EQ(PelquinHelpCount(), before + 1);
    EXPECT_EQ(HelpText(), c.shown);
  }
  HWND help = PelquinHelpWindow();
  ASSERT_TRUE(help);
  EXPECT_TRUE(IsWindowVisible(help));
  // Closed by the user, it comes back on the next request.
  SendMessage(help, WM_CLOSE, 0, 0);
  // A closed help window is no longer reported, so the next request has to bring up a new one.
  EXPECT_EQ(PelquinHelpWindow(), nullptr);
  EXPECT_TRUE(KXWINHELP(owner, 7u, 0u));
  EXPECT_NE(PelquinHelpWindow(), nullptr);
  DestroyWindow(owner);
}

}  // namespace
