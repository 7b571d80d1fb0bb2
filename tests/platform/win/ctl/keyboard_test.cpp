// A dialog as the keyboard and the eye meet it: keys typed through Qt go by
// the dialog rules, the default push button follows the focus, the focused
// control shows a focus rectangle, the dialog's face is one colour, and a
// drop-down combo box is only as high as its selection field.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QWidget>

#include <string>

#include "ctl_test.h"
#include "internal/surface.h"
#include "modalstep.h"
#include "testenv.h"
#include "windows.h"

namespace {

HBRUSH g_face = nullptr;
std::vector<int> g_commands;

BOOL CALLBACK PlainProc(HWND, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_CTLCOLOR:
      // The grey look: the dialog and its labels answer one brush.
      if (g_face && (HIWORD(lp) == CTLCOLOR_DLG || HIWORD(lp) == CTLCOLOR_STATIC || HIWORD(lp) == CTLCOLOR_BTN)) {
        SetBkColor((HDC)wp, RGB(192, 192, 192));
        return (BOOL)(uintptr_t)g_face;
      }
      return FALSE;
    case WM_COMMAND:
      g_commands.push_back(int(LOWORD(wp)));
      return TRUE;
  }
  return FALSE;
}

class DialogKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    g_commands.clear();
    dlg = CreateDialogParam(PelquinCurrentInstance(), MAKEINTRESOURCE(IDD_ORDER), nullptr, PlainProc, 0);
    ASSERT_NE(dlg, nullptr);
    for (const char* k : {"Normal", "Fine", "Photo"}) SendDlgItemMessage(dlg, IDC_KIND, CB_ADDSTRING, 0, (LPARAM)k);
    SendDlgItemMessage(dlg, IDC_KIND, CB_SETCURSEL, 0, 0);
    ShowWindow(dlg, SW_SHOW);
    Pump();
  }
  void TearDown() override {
    if (dlg) DestroyWindow(dlg);
    if (g_face) DeleteObject(g_face);
    g_face = nullptr;
  }
  // The dialog's own loop: IsDialogMessage first.
  void Pump() {
    MSG m;
    for (int i = 0; i < 1000 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++i)
      if (!IsDialogMessage(dlg, &m)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
  }
  // A key as the keyboard gives it, to the window with the focus.
  void Type(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString()) {
    QWidget* w = pelquin::WindowWidget(GetFocus());
    ASSERT_TRUE(w);
    if (mods & Qt::AltModifier) {
      QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
      QApplication::sendEvent(w, &alt);
    }
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &up);
    if (mods & Qt::AltModifier) {
      QKeyEvent alt(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
      QApplication::sendEvent(w, &alt);
    }
    Pump();
  }
  UINT Type(int id) { return UINT(GetWindowLong(GetDlgItem(dlg, id), GWL_STYLE)) & BS_TYPEMASK; }
  QImage Picture(const char* name) {
    std::string path = (getenv("KEEP_PNG") ? std::string("/tmp") : testenv::MakeTempDir("dialogkeys")) + "/" + name + ".png";
    if (!PelquinSaveWindowImage(dlg, path.c_str())) return QImage();
    return QImage(QString::fromStdString(path));
  }
  // The control's rectangle in the dialog's picture.
  QRect Where(int id) {
    RECT r, d;
    GetWindowRect(GetDlgItem(dlg, id), &r);
    GetWindowRect(dlg, &d);
    return QRect(r.left - d.left, r.top - d.top, r.right - r.left, r.bottom - r.top);
  }
  HWND dlg = nullptr;
};

TEST_F(DialogKeys, TheDefaultButtonFollowsAFocusedPushButton) {
  EXPECT_EQ(Type(IDOK), UINT(BS_DEFPUSHBUTTON));
  SetFocus(GetDlgItem(dlg, IDCANCEL));
  EXPECT_EQ(Type(IDCANCEL), UINT(BS_DEFPUSHBUTTON));
  EXPECT_EQ(Type(IDOK), UINT(BS_PUSHBUTTON));
  // Return presses the button that looks like the default.
  Type(Qt::Key_Return);
  ASSERT_FALSE(g_commands.empty());
  EXPECT_EQ(g_commands.back(), IDCANCEL);
  // Back in an edit, the dialog's default is the default again.
  SetFocus(GetDlgItem(dlg, IDC_NAME));
  EXPECT_EQ(Type(IDOK), UINT(BS_DEFPUSHBUTTON));
  EXPECT_EQ(Type(IDCANCEL), UINT(BS_PUSHBUTTON));
  EXPECT_EQ(LOWORD(SendMessage(dlg, DM_GETDEFID, 0, 0)), IDOK);
  Type(Qt::Key_Return);
  EXPECT_EQ(g_commands.back(), IDOK);
  // A disabled button stays disabled when its look changes.
  EnableWindow(GetDlgItem(dlg, IDCANCEL), FALSE);
  SetFocus(GetDlgItem(dlg, IDCANCEL));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDCANCEL)));
}

TEST_F(DialogKeys, KeysFromTheKeyboardFollowTheDialogRules) {
  SetFocus(GetDlgItem(dlg, IDC_NAME));
  Type(Qt::Key_Tab);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDC_URGENT));
  Type(Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDC_NAME));
  // Alt+U presses "&Urgent" from the edit; Alt+C goes to the edit after "&Copies:".
  Type(Qt::Key_U, Qt::AltModifier, "u");
  EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_URGENT), UINT(BST_CHECKED));
  Type(Qt::Key_C, Qt::AltModifier, "c");
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDC_COPIES));
  // Up and Down choose in a drop-down list; Alt+Down opens it.
  HWND kind = GetDlgItem(dlg, IDC_KIND);
  SetFocus(kind);
  Type(Qt::Key_Down);
  EXPECT_EQ(SendMessage(kind, CB_GETCURSEL, 0, 0), 1);
  Type(Qt::Key_Down);
  Type(Qt::Key_Up);
  EXPECT_EQ(SendMessage(kind, CB_GETCURSEL, 0, 0), 1);
  Type(Qt::Key_Down, Qt::AltModifier);
  EXPECT_TRUE(SendMessage(kind, CB_GETDROPPEDSTATE, 0, 0));
  Type(Qt::Key_Up, Qt::AltModifier);
  EXPECT_FALSE(SendMessage(kind, CB_GETDROPPEDSTATE, 0, 0));
}

TEST_F(DialogKeys, TheFocusedControlShowsAFocusRectangle) {
  for (int id : {IDC_URGENT, IDCANCEL, IDC_KIND}) {
    SetFocus(GetDlgItem(dlg, IDC_NAME));
    QImage without = Picture("without");
    SetFocus(GetDlgItem(dlg, id));
    QImage with = Picture(("with" + std::to_string(id)).c_str());
    ASSERT_FALSE(with.isNull());
    QRect r = Where(id);
    int changed = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (with.pixel(x, y) != without.pixel(x, y) && (with.pixel(x, y) & 0xFFFFFF) == 0) ++changed;
    EXPECT_GT(changed, 10) << "control " << id;
  }
}

TEST_F(DialogKeys, TheFaceIsTheDialogsColourAndACombosWindowItsClosedHeight) {
  g_face = CreateSolidBrush(RGB(192, 192, 192));
  InvalidateRect(dlg, nullptr, TRUE);
  QImage img = Picture("face");
  ASSERT_FALSE(img.isNull());
  RECT c;
  GetClientRect(dlg, &c);
  POINT o{0, 0};
  ClientToScreen(dlg, &o);
  RECT d;
  GetWindowRect(dlg, &d);
  // A point of the face between the controls.
  QPoint face(o.x - d.left + c.right - 4, o.y - d.top + 4);
  EXPECT_EQ(img.pixel(face) & 0xFFFFFF, 0xC0C0C0u);
  // The combo box: its window is its closed height; the list drops below.
  HWND kind = GetDlgItem(dlg, IDC_KIND);
  RECT k, dropped;
  GetWindowRect(kind, &k);
  SendMessage(kind, CB_GETDROPPEDCONTROLRECT, 0, (LPARAM)&dropped);
  RECT asked{0, 0, 0, 60};
  MapDialogRect(dlg, &asked);
  EXPECT_LT(k.bottom - k.top, 40);
  EXPECT_EQ(dropped.bottom - dropped.top, asked.bottom);
  // Nothing of the combo's window stands below its field: the face shows.
  QRect under = Where(IDC_KIND).translated(0, k.bottom - k.top + 2);
  EXPECT_EQ(img.pixel(under.left() + 5, under.top()) & 0xFFFFFF, 0xC0C0C0u);
}

}  // namespace

namespace {

// A message box shows the icon its flags name, and its text whole.
TEST(MessageBoxes, ShowTheirIconAndTheirWholeText) {
  struct Case {
    UINT type;
    QRgb mark;  // a colour only that icon has
  } cases[] = {{MB_ICONHAND, 0xFF0000}, {MB_ICONEXCLAMATION, 0xFFFF00}, {MB_ICONQUESTION, 0x0000FF}};
  for (const Case& c : cases) {
    QImage shot;
    RECT box{};
    testenv::ModalStep step([&] {
      HWND b = GetActiveWindow();
      ASSERT_TRUE(b);
      GetWindowRect(b, &box);
      std::string path = (getenv("KEEP_PNG") ? std::string("/tmp") : testenv::MakeTempDir("msgbox")) + "/box.png";
      if (PelquinSaveWindowImage(b, path.c_str())) shot = QImage(QString::fromStdString(path));
      PostMessage(b, WM_COMMAND, IDOK, 0);
    });
    const char* text = "The modem on COM2 does not answer. Check that it is switched on and connected to this port.";
    MessageBox(nullptr, text, "Pelquin", MB_OK | c.type);
    ASSERT_TRUE(step.ran());
    ASSERT_FALSE(shot.isNull());
    int marked = 0;
    for (int y = 0; y < std::min(shot.height(), 80); ++y)
      for (int x = 0; x < std::min(shot.width(), 60); ++x) marked += (shot.pixel(x, y) & 0xFFFFFF) == c.mark;
    EXPECT_GT(marked, 20) << std::hex << c.type;
    // The text is not cut: the box is wide enough for its longest line or wraps it.
    EXPECT_GT(box.right - box.left, 300);
  }
}

}  // namespace

namespace {

// A label given a new text shows only the new one (the help window's fault:
// new text drawn over old).
TEST(Statics, NewTextReplacesTheOld) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.hbrBackground = (HBRUSH)(uintptr_t)(COLOR_WINDOW + 1);
  wc.lpszClassName = "StaticsTestParent";
  RegisterClass(&wc);
  PelquinRegisterControlClasses();
  auto picture = [](const char* first, const char* then) {
    HWND top = CreateWindow("StaticsTestParent", "P", WS_POPUP | WS_VISIBLE, 0, 0, 200, 60, nullptr, nullptr, nullptr,
                            nullptr);
    HWND label = CreateWindow("STATIC", first, WS_CHILD | WS_VISIBLE | SS_LEFT, 4, 4, 190, 50, top, nullptr,
                              nullptr, nullptr);
    UpdateWindow(label);
    if (then) SetWindowText(label, then);
    std::string path = testenv::MakeTempDir("statics") + "/s.png";
    EXPECT_TRUE(PelquinSaveWindowImage(top, path.c_str()));
    DestroyWindow(top);
    return QImage(QString::fromStdString(path));
  };
  QImage replaced = picture("Help context 4711\nA much longer first title", "Help 2");
  QImage fresh = picture("Help 2", nullptr);
  ASSERT_FALSE(replaced.isNull());
  EXPECT_EQ(replaced, fresh);
}

}  // namespace

namespace {

// The Open dialog as a user meets it: the name field has the focus with its
// text selected, so typing replaces the pattern; a name that is not there is
// refused with a message and the dialog stays; the combo boxes stay inside
// the dialog.
TEST(OpenDialog, TypingReplacesThePatternAndAMissingNameIsRefused) {
  std::string dir = testenv::MakeTempDir("open");
  testenv::WriteFile(dir + "/fax1.tif", "x");
  const char filter[] = "Fax files\0*.tif\0All files\0*.*\0";
  char file[MAX_PATH] = "";
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = dir.c_str();
  ofn.Flags = OFN_HIDEREADONLY;
  bool stayed = false;
  std::string typed, boxText;
  RECT dlgRect{}, drives{};
  testenv::ModalStep step([&] {
    HWND dlg = GetActiveWindow();
    HWND name = GetDlgItem(dlg, edt1);
    ASSERT_EQ(GetFocus(), name);
    // Typing replaces the selected "*.tif".
    for (char ch : std::string("nothere.tif")) SendMessage(name, WM_CHAR, WPARAM((unsigned char)ch), 1);
    char buf[MAX_PATH];
    GetDlgItemText(dlg, edt1, buf, sizeof buf);
    typed = buf;
    PelquinSetMessageBoxAnswer(IDOK);
    SendMessage(dlg, WM_COMMAND, IDOK, 0);
    PelquinLastMessageBox(&boxText, nullptr, nullptr);
    stayed = IsWindow(dlg) && IsWindowVisible(dlg);
    GetWindowRect(dlg, &dlgRect);
    GetWindowRect(GetDlgItem(dlg, cmb2), &drives);
    SetDlgItemText(dlg, edt1, "fax1.tif");
    SendMessage(dlg, WM_COMMAND, IDOK, 0);
  });
  EXPECT_TRUE(GetOpenFileName(&ofn));
  PelquinSetMessageBoxAnswer(0);
  EXPECT_EQ(typed, "nothere.tif");
  EXPECT_TRUE(stayed);
  EXPECT_NE(boxText.find("File not found"), std::string::npos) << boxText;
  EXPECT_LT(drives.bottom, dlgRect.bottom);
  EXPECT_EQ(std::string(file), dir + "/fax1.tif");
}

}  // namespace
