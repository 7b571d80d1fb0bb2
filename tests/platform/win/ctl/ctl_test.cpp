// Standard controls and dialogs: a dialog from the resource script run
// modally, controls driven by messages, and a subclassed edit.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ctl_test.h"
#include "dlg/template_writer.h"
#include "testenv.h"
#include "windows.h"

namespace {

// What the test puts into the dialog and what it reads back at OK.
struct Order {
  // How the round ends. OrderProc reads it in WM_INITDIALOG and posts the matching messages, so it
  // must be set before the dialog is created.
  enum How { Click, EnterInEdit, EscapeInEdit, CloseBox, Destroy } how = Click;
  std::string name;
  int copies = 0;
  BOOL copiesOk = FALSE;
  UINT urgent = 0;
  // -1 means no read-back took place. A real choice is a zero-based list index, so the preset
  // second entry comes back as 1.
  int kind = -1;
  UINT fax = 0, mail = 0;
  int initCalls = 0;
  int filterCalls = 0;
};

// The order of the dialog now running, which lives on the test's stack. OrderProc uses it without
// a null test while it initializes and at OK, so it is set before a dialog is made and cleared
// only when that dialog is gone.
Order* g_order = nullptr;

// Counts only the calls that come from a dialog's modal loop, then passes every call on so that
// other hooks in the chain still run.
LRESULT CALLBACK CountFilter(int code, WPARAM wp, LPARAM lp) {
  if (code == MSGF_DIALOGBOX && g_order) g_order->filterCalls++;
  return CallNextHookEx(nullptr, code, wp, lp);
}

// The dialog drives itself: WM_INITDIALOG fills the controls and queues the input that will close
// it, and the OK branch copies the controls into the order. TRUE means handled here; FALSE leaves
// the message to the dialog's default handling, which is how WM_CLOSE turns into an IDCANCEL
// command.
BOOL CALLBACK OrderProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  Order* o = g_order;
  switch (msg) {
    case WM_INITDIALOG: {
      o->initCalls++;
      // The creation parameter of DialogBoxParam and CreateDialogParam arrives as lParam; every
      // test that gets this far passes 42.
      EXPECT_EQ(lp, 42);
      SetDlgItemText(dlg, IDC_NAME, "Ada");
      SetDlgItemInt(dlg, IDC_COPIES, 3, FALSE);
      for (const char* k : {"Normal", "Fine", "Photo"}) SendDlgItemMessage(dlg, IDC_KIND, CB_ADDSTRING, 0, (LPARAM)k);
      SendDlgItemMessage(dlg, IDC_KIND, CB_SETCURSEL, 1, 0);
      // Checks Fax and clears the other buttons of the range, so the rounds without clicks read
      // back Fax checked and Mail unchecked.
      CheckRadioButton(dlg, IDC_FAX, IDC_MAIL, IDC_FAX);
      // Pressing by message: the click and the keys go through the queue.
      HWND edit = GetDlgItem(dlg, IDC_NAME);
      // Everything is posted, not sent: the messages wait until the dialog is set up and its loop
      // runs. Sent from here, the OK click would end the dialog inside its own initialization.
      switch (o->how) {
        case Order::Click:
          PostMessage(GetDlgItem(dlg, IDC_URGENT), BM_CLICK, 0, 0);
          PostMessage(GetDlgItem(dlg, IDC_MAIL), BM_CLICK, 0, 0);
          // OK goes last. The queue keeps its order, so the Urgent and Mail clicks have changed
          // their buttons before the OK branch reads them.
          PostMessage(GetDlgItem(dlg, IDOK), BM_CLICK, 0, 0);
          break;
        case Order::EnterInEdit:
          // The key goes to the edit, not to a button. The dialog's keyboard handling must turn
          // Enter into the default button's IDOK, and Escape in the next case into IDCANCEL.
          PostMessage(edit, WM_KEYDOWN, VK_RETURN, 1);
          break;
        case Order::EscapeInEdit:
          PostMessage(edit, WM_KEYDOWN, VK_ESCAPE, 1);
          break;
        case Order::CloseBox:
          PostMessage(dlg, WM_CLOSE, 0, 0);
          break;
        case Order::Destroy:
          PostMessage(dlg, WM_USER + 5, 0, 0);
          break;
      }
      // TRUE lets the dialog manager place the first focus itself.
      return TRUE;
    }
    case WM_USER + 5:
      // Destroyed without EndDialog: the modal loop must notice and return.
      DestroyWindow(dlg);
      return TRUE;
    case WM_COMMAND:
      // wParam is compared whole because it carries the bare control id here; the notification
      // code travels in the high word of lParam, where ParentProc also reads it.
      if (wp == IDOK) {
        char buf[64];
        GetDlgItemText(dlg, IDC_NAME, buf, sizeof buf);
        o->name = buf;
        // The call also writes copiesOk, which tells a real number from the 0 given for unreadable
        // text.
        o->copies = int(GetDlgItemInt(dlg, IDC_COPIES, &o->copiesOk, FALSE));
        o->urgent = IsDlgButtonChecked(dlg, IDC_URGENT);
        o->kind = int(SendDlgItemMessage(dlg, IDC_KIND, CB_GETCURSEL, 0, 0));
        o->fax = IsDlgButtonChecked(dlg, IDC_FAX);
        o->mail = IsDlgButtonChecked(dlg, IDC_MAIL);
        EndDialog(dlg, IDOK);
        return TRUE;
      }
      if (wp == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      // Other notifications end up here, such as those of the edits and the combo box.
      return FALSE;
    default:
      return FALSE;
  }
}

// A plain parent window that records the notifications it gets.
std::vector<std::pair<int, int>> g_notes;  // control id, code

// Notes each WM_COMMAND before the default procedure sees it. The list grows until a test clears
// it, so tests clear it just before the part they check.
LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND) g_notes.emplace_back(int(wp), int(HIWORD(lp)));
  return DefWindowProc(hwnd, msg, wp, lp);
}

// Makes and shows a parent whose window class is registered once per process. The caller destroys
// the window, and its children go with it.
HWND MakeParent(DWORD style = WS_OVERLAPPEDWINDOW) {
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc{};
    wc.lpfnWndProc = ParentProc;
    // A class brush may be a system colour index plus one; the added one keeps index 0 apart from
    // "no brush".
    wc.hbrBackground = (HBRUSH)(uintptr_t)(COLOR_WINDOW + 1);
    wc.lpszClassName = "CtlTestParent";
    RegisterClass(&wc);
    registered = true;
  }
  // The control classes must exist before Child can create an EDIT, BUTTON or other control by
  // name.
  PelquinRegisterControlClasses();
  HWND h = CreateWindow("CtlTestParent", "Parent", style, 0, 0, 300, 200, nullptr, nullptr,
                        PelquinCurrentInstance(), nullptr);
  ShowWindow(h, SW_SHOW);
  return h;
}

// Each child sits at (5,5) in its parent, so siblings overlap; this does no harm to tests that
// send messages straight to a control. For a child window the menu argument carries the control
// id.
HWND Child(HWND parent, const char* cls, const char* text, DWORD style, int id, int w = 120, int h = 60) {
  return CreateWindow(cls, text, WS_CHILD | WS_VISIBLE | style, 5, 5, w, h, parent, (HMENU)(uintptr_t)id,
                      PelquinCurrentInstance(), nullptr);
}

std::string Text(HWND h) {
  char buf[256];
  GetWindowText(h, buf, sizeof buf);
  return buf;
}

void Pump() {
  // Several rounds, so that messages posted while one round is handled get their turn in a later
  // one.
  for (int i = 0; i < 5; ++i) PelquinPumpMessages();
}

// The subclass of the edit test: keeps digits from the edit.
WNDPROC g_editProc = nullptr;
// Every character code that reaches the subclass, noted before the digit check, so swallowed
// digits are listed too.
std::vector<unsigned> g_seen;
// Returning 0 without calling the edit's own procedure swallows a digit. Everything else must go
// on through g_editProc, or the edit would neither paint nor store text.
LRESULT CALLBACK NoDigits(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CHAR) {
    g_seen.push_back(unsigned(wp));
    if (wp >= '0' && wp <= '9') return 0;
  }
  return CallWindowProc(g_editProc, hwnd, msg, wp, lp);
}

}  // namespace

TEST(Dialogs, ResourceDialogRunsModallyAndReadsBack) {
  // One row for each way out. The button states are compared only where readBack is true, so the
  // zeros in the cancelled rows are fillers.
  struct {
    Order::How how;
    int result;
    bool readBack;
    UINT urgent, fax, mail;
  } cases[] = {
      {Order::Click, IDOK, true, BST_CHECKED, BST_UNCHECKED, BST_CHECKED},
      {Order::EnterInEdit, IDOK, true, BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED},
      {Order::EscapeInEdit, IDCANCEL, false, 0, 0, 0},
      {Order::CloseBox, IDCANCEL, false, 0, 0, 0},
      {Order::Destroy, -1, false, 0, 0, 0},
  };
  HWND owner = MakeParent();
  for (auto& c : cases) {
    // A fresh order each round: the counts start at zero, and an empty name afterwards proves that
    // the OK branch did not run.
    Order o;
    o.how = c.how;
    g_order = &o;
    HHOOK hook = SetWindowsHookEx(WH_MSGFILTER, CountFilter, nullptr, nullptr);
    // Returns only when the dialog has ended, with the value given to EndDialog, or -1 when the
    // window went away without it.
    int r = DialogBoxParam(PelquinCurrentInstance(), MAKEINTRESOURCE(IDD_ORDER), owner, OrderProc, 42);
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(r, c.result) << int(c.how);
    EXPECT_EQ(o.initCalls, 1);
    EXPECT_GT(o.filterCalls, 0) << "the modal loop calls the message filter";
    EXPECT_TRUE(IsWindowEnabled(owner)) << "the owner is enabled again";
    if (c.readBack) {
      EXPECT_EQ(o.name, "Ada");
      EXPECT_EQ(o.copies, 3);
      EXPECT_TRUE(o.copiesOk);
      EXPECT_EQ(o.kind, 1);
      EXPECT_EQ(o.urgent, c.urgent) << int(c.how);
      EXPECT_EQ(o.fax, c.fax) << int(c.how);
      EXPECT_EQ(o.mail, c.mail) << int(c.how);
    } else {
      EXPECT_EQ(o.name, "");
    }
  }
  g_order = nullptr;
  // No dialog with this id can be loaded, so the call fails with -1 before OrderProc gets a
  // WM_INITDIALOG, which would need g_order.
  EXPECT_EQ(DialogBox(PelquinCurrentInstance(), MAKEINTRESOURCE(999), owner, OrderProc), -1);
  DestroyWindow(owner);
}

TEST(Dialogs, ModelessDialogUnitsAndItemInts) {
  HWND owner = MakeParent();
  Order o;
  // This queues a WM_CLOSE, but the test never pumps messages, so the dialog stays open until
  // DestroyWindow.
  o.how = Order::CloseBox;
  g_order = &o;
  HWND dlg = CreateDialogParam(PelquinCurrentInstance(), MAKEINTRESOURCE(IDD_ORDER), owner, OrderProc, 42);
  ASSERT_NE(dlg, nullptr);
  char cls[32];
  GetClassName(dlg, cls, sizeof cls);
  EXPECT_STREQ(cls, "#32770");
  EXPECT_EQ(Text(dlg), "Order");
  // Four horizontal units are one average character width and eight vertical units one character
  // height, so the mapped rectangle shows the font's base size in pixels.
  RECT r{0, 0, 4, 8};
  MapDialogRect(dlg, &r);
  EXPECT_GT(r.right, 3);
  EXPECT_GT(r.bottom, 8);
  EXPECT_EQ(LOWORD(SendMessage(dlg, DM_GETDEFID, 0, 0)), IDOK);
  EXPECT_EQ(HIWORD(SendMessage(dlg, DM_GETDEFID, 0, 0)), DC_HASDEFID);
  // The rows cover surrounding blanks, signs, trailing junk and range. 115200 needs more than 16
  // bits, 4294967296 is one above the largest unsigned value, and -5 read as signed comes back as
  // the UINT with the same bits.
  struct {
    const char* text;
    BOOL isSigned;
    BOOL ok;
    UINT value;
  } ints[] = {
      {"12", FALSE, TRUE, 12}, {" 7 ", FALSE, TRUE, 7},    {"-5", TRUE, TRUE, UINT(-5)}, {"-5", FALSE, FALSE, 0},
      {"12x", FALSE, FALSE, 0}, {"", FALSE, FALSE, 0},     {"115200", FALSE, TRUE, 115200}, {"99999999999", TRUE, FALSE, 0},
      {"4294967296", FALSE, FALSE, 0}, {"--1", TRUE, FALSE, 0},
  };
  for (auto& k : ints) {
    SetDlgItemText(dlg, IDC_COPIES, k.text);
    // Starts as the opposite of the expected flag, so a call that never writes it fails the check.
    BOOL ok = !k.ok;
    EXPECT_EQ(GetDlgItemInt(dlg, IDC_COPIES, &ok, k.isSigned), k.value) << k.text;
    EXPECT_EQ(ok, k.ok) << k.text;
  }
  // The tab order runs through the tab stops.
  HWND name = GetDlgItem(dlg, IDC_NAME);
  // FALSE searches forward and TRUE backward; going one step each way must lead back to the name
  // edit.
  HWND next = GetNextDlgTabItem(dlg, name, FALSE);
  EXPECT_EQ(GetDlgCtrlID(next), IDC_URGENT);
  EXPECT_EQ(GetNextDlgTabItem(dlg, next, TRUE), name);
  DestroyWindow(dlg);
  g_order = nullptr;
  DestroyWindow(owner);
}

// Dialog units come from each dialog's own font, whichever dialogs were made
// before it: forms of one font share what was measured, others measure anew.
TEST(Dialogs, DialogUnitsFollowEachDialogsFont) {
  struct {
    int points;
    const char* face;
  } fonts[] = {{8, "MS Sans Serif"}, {16, "MS Sans Serif"}, {8, "MS Sans Serif"},
               {12, "Courier New"},  {16, "MS Sans Serif"}, {12, "Courier New"}};
  for (const auto& f : fonts) {
    // What the font measures: a quarter of the alphabet's average, the height.
    HDC screen = PelquinScreenDC();
    const int px = (f.points * GetDeviceCaps(screen, LOGPIXELSY) + 36) / 72;
    HFONT font = CreateFont(-px, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, f.face);
    HGDIOBJ old = SelectObject(screen, font);
    TEXTMETRIC tm{};
    GetTextMetrics(screen, &tm);
    SIZE sz{};
    GetTextExtentPoint(screen, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &sz);
    SelectObject(screen, old);
    DeleteObject(font);
    DeleteDC(screen);
    pelquin::dlg::TemplateWriter t(WS_POPUP | WS_CAPTION, 1, 0, 0, 100, 50, "Units", f.points, f.face);
    t.Item(4, 4, 40, 10, 0xFFFF, SS_LEFT, t.kStatic, "Label");
    HWND dlg = PelquinCreateDialogIndirect(nullptr, t.bytes().data(), DWORD(t.bytes().size()), nullptr, nullptr, 0);
    ASSERT_NE(dlg, nullptr);
    RECT r{0, 0, 4, 8};
    MapDialogRect(dlg, &r);
    EXPECT_EQ(r.right, std::max(1, int((sz.cx / 26 + 1) / 2))) << f.face << " " << f.points;
    EXPECT_EQ(r.bottom, std::max(1, int(tm.tmHeight))) << f.face << " " << f.points;
    DestroyWindow(dlg);
  }
}

// A dialog's items stand in template order, the first in front (Tab and
// groups follow it); a child made afterwards still goes in front of them.
TEST(Dialogs, ItemsStandInTemplateOrder) {
  using W = pelquin::dlg::TemplateWriter;
  struct Item {
    int id;
    DWORD style;
    BYTE cls;
  };
  struct {
    const char* name;
    DWORD style;
    std::vector<Item> items;
  } cases[] = {
      {"one item", WS_POPUP | WS_CAPTION, {{10, SS_LEFT, W::kStatic}}},
      {"mixed classes",
       WS_POPUP | WS_CAPTION,
       {{10, SS_LEFT, W::kStatic},
        {11, ES_AUTOHSCROLL | WS_TABSTOP, W::kEdit},
        {12, BS_AUTOCHECKBOX | WS_TABSTOP, W::kButton},
        {13, LBS_NOTIFY | WS_VSCROLL, W::kListBox},
        {14, CBS_DROPDOWNLIST | WS_TABSTOP, W::kComboBox},
        {IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, W::kButton},
        {IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, W::kButton}}},
      {"shown at once, ids descending",
       WS_POPUP | WS_CAPTION | WS_VISIBLE,
       {{30, BS_GROUPBOX, W::kButton},
        {29, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, W::kButton},
        {28, BS_AUTORADIOBUTTON, W::kButton},
        {27, SS_LEFT, W::kStatic},
        {26, ES_AUTOHSCROLL | WS_TABSTOP, W::kEdit}}},
  };
  for (const auto& c : cases) {
    W t(c.style, int(c.items.size()), 0, 0, 160, 120, "Order");
    int y = 2;
    for (const Item& it : c.items) {
      // Every item covers the same spot, so which one is in front matters.
      t.Item(2, y, 150, 14, it.id, it.style, it.cls, "x");
      y += 1;
    }
    HWND dlg = PelquinCreateDialogIndirect(nullptr, t.bytes().data(), DWORD(t.bytes().size()), nullptr, nullptr, 0);
    ASSERT_NE(dlg, nullptr) << c.name;
    std::vector<int> want, got;
    for (const Item& it : c.items) want.push_back(it.id);
    for (HWND k = GetWindow(dlg, GW_CHILD); k; k = GetWindow(k, GW_HWNDNEXT)) got.push_back(GetDlgCtrlID(k));
    EXPECT_EQ(got, want) << c.name;
    std::vector<int> back;
    for (HWND k = GetWindow(GetWindow(dlg, GW_CHILD), GW_HWNDLAST); k; k = GetWindow(k, GW_HWNDPREV))
      back.push_back(GetDlgCtrlID(k));
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(back, want) << c.name;
    RECT first{};
    GetWindowRect(GetDlgItem(dlg, c.items.front().id), &first);
    POINT inside{first.left + 5, first.bottom - 2};
    ScreenToClient(dlg, &inside);
    EXPECT_EQ(ChildWindowFromPoint(dlg, inside), GetDlgItem(dlg, c.items.front().id)) << c.name;
    HWND later = CreateWindowEx(0, "STATIC", "later", WS_CHILD, 0, 0, 10, 10, dlg, (HMENU)99, nullptr, nullptr);
    ASSERT_NE(later, nullptr) << c.name;
    EXPECT_EQ(GetWindow(dlg, GW_CHILD), later) << c.name;
    DestroyWindow(dlg);
  }
}

TEST(Controls, SubclassedEditSeesCharactersFirstAndShowsOnlyWhatPasses) {
  HWND parent = MakeParent(WS_POPUP);
  HWND edit = Child(parent, "EDIT", "", WS_BORDER | ES_AUTOHSCROLL, 7, 200, 24);
  ASSERT_NE(edit, nullptr);
  // NoDigits forwards through g_editProc, so the returned procedure must be stored before the edit
  // gets its next message.
  g_editProc = SubclassWindow(edit, NoDigits);
  ASSERT_NE(g_editProc, nullptr);
  g_seen.clear();
  SetFocus(edit);
  // Typed as keys through the queue (TranslateMessage makes WM_CHAR), and sent.
  for (char ch : std::string("a1b")) PostMessage(edit, WM_CHAR, (WPARAM)(unsigned char)ch, 1);
  // Sent messages bypass the queue. Without this pump '2' and 'c' would arrive before the posted
  // "a1b", and the order checked below would differ.
  Pump();
  SendMessage(edit, WM_CHAR, '2', 1);
  SendMessage(edit, WM_CHAR, 'c', 1);
  EXPECT_EQ(g_seen, (std::vector<unsigned>{'a', '1', 'b', '2', 'c'}));
  EXPECT_EQ(Text(edit), "abc");
  EXPECT_EQ(SendMessage(edit, WM_GETTEXTLENGTH, 0, 0), 3);
  // Backspace through the same path.
  SendMessage(edit, WM_CHAR, '\b', 1);
  EXPECT_EQ(Text(edit), "ab");
  // The window saved as a PNG shows the text that passed.
  Pump();
  std::string png = testenv::MakeTempDir("edit") + "/edit.png";
  ASSERT_TRUE(PelquinSaveWindowImage(parent, png.c_str()));
  QImage img(QString::fromStdString(png));
  ASSERT_FALSE(img.isNull());
  // The edit at (5,5) 200x24 shows dark text pixels; the parent beside it none.
  auto dark = [&](int x0, int x1) {
    // Counts dark pixels in rows 8 to 25. The edit covers rows 5 to 28, so its top and bottom
    // borders stay out of the count.
    int n = 0;
    for (int y = 8; y < 26; ++y)
      for (int x = x0; x < x1; ++x) n += qGray(img.pixel(x, y)) < 100;
    return n;
  };
  // Column 8 lies three pixels inside the edit's left edge, past the border, so the dark pixels
  // are text. The second range starts at 210, beyond the edit's right edge at 205.
  EXPECT_GT(dark(8, 60), 5);
  EXPECT_EQ(dark(210, 290), 0);
  // The edit gets its own procedure back before it is destroyed, so its last messages no longer
  // pass through NoDigits.
  SubclassWindow(edit, g_editProc);
  DestroyWindow(parent);
}

TEST(Controls, AnEditableComboTellsItsOwnerOfTypingAndOfFocus) {
  HWND parent = MakeParent();
  HWND combo = Child(parent, "COMBOBOX", "", CBS_DROPDOWN, 9, 120, 80);
  HWND other = Child(parent, "BUTTON", "x", BS_PUSHBUTTON, 10, 40, 20);
  g_notes.clear();
  SetFocus(combo);
  SendMessage(combo, WM_CHAR, 'A', 1);
  SetFocus(other);
  std::vector<int> codes;
  for (auto& n : g_notes)
    if (n.first == 9) codes.push_back(n.second);
  // Focus, the typed text (update, change), then the box is left.
  EXPECT_EQ(codes, (std::vector<int>{CBN_SETFOCUS, CBN_EDITUPDATE, CBN_EDITCHANGE, CBN_KILLFOCUS}));
  EXPECT_EQ(Text(combo), "A");
  DestroyWindow(parent);
}

TEST(Controls, EditLimitsReadOnlySelectionAndNotifications) {
  HWND parent = MakeParent();
  HWND edit = Child(parent, "EDIT", "start", WS_BORDER, 8, 200, 24);
  EXPECT_EQ(Text(edit), "start");
  g_notes.clear();
  SendMessage(edit, EM_LIMITTEXT, 7, 0);
  // Start and end of the selection are packed into lParam, low word first. Equal values select
  // nothing and put the caret there, here after "start".
  SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(5, 5));
  // "start" has 5 characters and the limit is 7, so '1' and '2' fit, while '3' is refused and
  // brings EN_MAXTEXT.
  for (char ch : std::string("12345")) SendMessage(edit, WM_CHAR, (WPARAM)ch, 1);
  EXPECT_EQ(Text(edit), "start12");  // the limit holds
  bool sawChange = false, sawMax = false;
  for (auto& n : g_notes) {
    sawChange |= n.first == 8 && n.second == EN_CHANGE;
    sawMax |= n.first == 8 && n.second == EN_MAXTEXT;
  }
  EXPECT_TRUE(sawChange);
  EXPECT_TRUE(sawMax);
  EXPECT_TRUE(SendMessage(edit, EM_GETMODIFY, 0, 0));
  // The limit holds what is typed, not what a program sets.
  SetWindowText(edit, "a longer text");
  EXPECT_EQ(Text(edit), "a longer text");
  // The caret goes to the end of the 13 characters. The text is already over the limit of 7, so
  // the typed 'x' is refused.
  SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(13, 13));
  SendMessage(edit, WM_CHAR, 'x', 1);
  EXPECT_EQ(Text(edit), "a longer text");
  SetWindowText(edit, "start12");
  SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 5));
  DWORD sel = DWORD(SendMessage(edit, EM_GETSEL, 0, 0));
  EXPECT_EQ(LOWORD(sel), 0);
  EXPECT_EQ(HIWORD(sel), 5);
  // Replaces the selected characters 0 to 5, "start", and leaves "12" behind it: "go12".
  SendMessage(edit, EM_REPLACESEL, 0, (LPARAM)"go");
  EXPECT_EQ(Text(edit), "go12");
  SendMessage(edit, EM_SETREADONLY, TRUE, 0);
  SendMessage(edit, WM_CHAR, 'x', 1);
  EXPECT_EQ(Text(edit), "go12");
  // Multi-line text gives its lines to the program with CR LF.
  HWND multi = Child(parent, "EDIT", "", ES_MULTILINE | WS_VSCROLL, 9, 200, 80);
  SetWindowText(multi, "one\r\ntwo");
  EXPECT_EQ(Text(multi), "one\r\ntwo");
  EXPECT_EQ(SendMessage(multi, EM_GETLINECOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessage(multi, EM_LINEINDEX, 1, 0), 4);
  DestroyWindow(parent);
}

TEST(Controls, ButtonsListsCombosAndScrollBars) {
  HWND parent = MakeParent();
  g_notes.clear();
  HWND check = Child(parent, "BUTTON", "Check", BS_AUTOCHECKBOX, 20);
  HWND tri = Child(parent, "BUTTON", "Three", BS_AUTO3STATE, 21);
  HWND push = Child(parent, "BUTTON", "Push", BS_PUSHBUTTON, 22);
  struct {
    HWND h;
    int clicks;
    UINT state;
  } buttons[] = {{check, 1, BST_CHECKED}, {check, 1, BST_UNCHECKED}, {tri, 2, BST_INDETERMINATE}, {push, 1, 0}};
  // The rows build on each other: the second one clicks the same check box again and clears it.
  // Two clicks take the three-state button from unchecked through checked to indeterminate, and a
  // push button keeps no check state.
  for (auto& b : buttons) {
    for (int i = 0; i < b.clicks; ++i) SendMessage(b.h, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessage(b.h, BM_GETCHECK, 0, 0), LRESULT(b.state));
  }
  int clicked = 0;
  for (auto& n : g_notes) clicked += n.second == BN_CLICKED;
  // One note for each click of the table: 1 + 1 + 2 + 1.
  EXPECT_EQ(clicked, 5);

  HWND list = Child(parent, "LISTBOX", "", LBS_SORT | LBS_NOTIFY, 30);
  for (const char* s : {"pear", "Apple", "fig"}) SendMessage(list, LB_ADDSTRING, 0, (LPARAM)s);
  char buf[32];
  const char* order[] = {"Apple", "fig", "pear"};
  ASSERT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 3);
  for (int i = 0; i < 3; ++i) {
    // The result is the text's length without the closing null.
    EXPECT_EQ(SendMessage(list, LB_GETTEXT, i, (LPARAM)buf), LRESULT(std::strlen(order[i])));
    EXPECT_STREQ(buf, order[i]);
  }
  SendMessage(list, LB_SETITEMDATA, 1, 0xBEEF);
  EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 1, 0), 0xBEEF);
  // A start index of -1 searches from the top. The match is by prefix and ignores case, so "PE"
  // finds "pear"; the exact search below wants the whole string, so "fi" does not find "fig".
  EXPECT_EQ(SendMessage(list, LB_FINDSTRING, (WPARAM)-1, (LPARAM)"PE"), 2);
  EXPECT_EQ(SendMessage(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)"fi"), LB_ERR);
  EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 2, 0), 2);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessage(list, LB_GETTEXT, 7, (LPARAM)buf), LB_ERR);
  // Deleting returns the number of items left, not the index removed.
  EXPECT_EQ(SendMessage(list, LB_DELETESTRING, 0, 0), 2);

  HWND combo = Child(parent, "COMBOBOX", "", CBS_DROPDOWNLIST, 40);
  for (const char* s : {"one", "two"}) SendMessage(combo, CB_ADDSTRING, 0, (LPARAM)s);
  // Adding strings chooses none of them.
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(SendMessage(combo, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)"tw"), 1);
  EXPECT_EQ(Text(combo), "two");

  HWND bar = Child(parent, "SCROLLBAR", "", SBS_VERT, 50, 16, 100);
  SetScrollRange(bar, SB_CTL, 10, 20, FALSE);
  // The call returns the previous position. It is 10 because setting the range had already moved
  // the position up to the new minimum.
  EXPECT_EQ(SetScrollPos(bar, SB_CTL, 50, FALSE), 10);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 20);  // held within the range
  int lo = 0, hi = 0;
  GetScrollRange(bar, SB_CTL, &lo, &hi);
  EXPECT_EQ(lo, 10);
  EXPECT_EQ(hi, 20);
  DestroyWindow(parent);
}

TEST(Dialogs, MessageBoxAnswersForTheTest) {
  // The answer is set beforehand, so MessageBox returns it with no user present; the box's text,
  // caption and type can be read back afterwards.
  PelquinSetMessageBoxAnswer(IDNO);
  EXPECT_EQ(MessageBox(nullptr, "Delete it?", "Pelquin", MB_YESNO | MB_ICONQUESTION), IDNO);
  std::string text, caption;
  UINT type = 0;
  PelquinLastMessageBox(&text, &caption, &type);
  EXPECT_EQ(text, "Delete it?");
  EXPECT_EQ(caption, "Pelquin");
  EXPECT_EQ(type, UINT(MB_YESNO | MB_ICONQUESTION));
}

namespace {

struct FileScript {
  std::string name;  // typed into the name box
  bool cancelAfter = false;
  // Stays -1 if the hook never ran, which no real count can equal.
  int listed = -1;   // files the list showed
};
FileScript* g_file = nullptr;

// Plays the user: it counts the listed files, types the name and presses OK. OK is posted so that
// it runs after initialization. A refused OK leaves the dialog open, so those cases queue a Cancel
// behind it, without which the call would not return.
UINT FileHook(HWND dlg, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_INITDIALOG) {
    g_file->listed = int(SendDlgItemMessage(dlg, lst1, LB_GETCOUNT, 0, 0));
    SetDlgItemText(dlg, edt1, g_file->name.c_str());
    PostMessage(dlg, WM_COMMAND, IDOK, 0);
    if (g_file->cancelAfter) PostMessage(dlg, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

TEST(CommonDialogs, FileDialogsFilterCheckAndReturnTheName) {
  std::string dir = testenv::MakeTempDir("files");
  for (const char* f : {"a.txt", "B.TXT", "c.doc"}) testenv::WriteFile(dir + "/" + f, "x");
  testenv::MakeTempDir("files/sub");
  // Pairs of label and pattern, each string ended by a null. The literal's own closing null adds
  // the empty string that ends the list. The filter index counts from 1, so 1 picks "*.txt".
  const char filter[] = "Text files\0*.txt\0All files\0*.*\0";
  // In turn: an existing file is opened, a missing one is refused, an overwrite is declined, an
  // overwrite is accepted, and a name without an extension gets the default one.
  struct {
    bool save;
    const char* typed;
    DWORD flags;
    int answer;  // message box answer, 0 none expected
    bool cancelAfter;
    BOOL result;
    const char* boxText;
    const char* file;
  } cases[] = {
      {false, "a.txt", OFN_FILEMUSTEXIST, 0, false, TRUE, nullptr, "a.txt"},
      {false, "nothere.txt", OFN_FILEMUSTEXIST, IDOK, true, FALSE, "File not found", nullptr},
      {true, "a.txt", OFN_OVERWRITEPROMPT, IDNO, true, FALSE, "already exists", nullptr},
      {true, "a.txt", OFN_OVERWRITEPROMPT, IDYES, false, TRUE, "already exists", "a.txt"},
      {true, "newname", 0, 0, false, TRUE, nullptr, "newname.txt"},
  };
  for (auto& c : cases) {
    FileScript script{c.typed, c.cancelAfter, -1};
    g_file = &script;
    char file[MAX_PATH] = "";
    char title[64] = "";
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    ofn.lpstrInitialDir = dir.c_str();
    ofn.lpstrDefExt = "txt";
    ofn.Flags = c.flags | OFN_ENABLEHOOK | OFN_HIDEREADONLY;
    ofn.lpfnHook = FileHook;
    PelquinSetMessageBoxAnswer(c.answer);
    PelquinSetMessageBoxAnswer(c.answer);
    std::string before;
    PelquinLastMessageBox(&before, nullptr, nullptr);
    BOOL r = c.save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn);
    PelquinSetMessageBoxAnswer(0);
    EXPECT_EQ(r, c.result) << c.typed;
    // Of the three files written above, "a.txt" and "B.TXT" match and "c.doc" does not.
    EXPECT_EQ(script.listed, 2) << "the *.txt filter ignores case";
    if (c.boxText) {
      std::string text;
      PelquinLastMessageBox(&text, nullptr, nullptr);
      EXPECT_NE(text.find(c.boxText), std::string::npos) << text;
    }
    if (c.file) {
      EXPECT_EQ(std::string(file), dir + "/" + c.file);
      EXPECT_STREQ(title, c.file);
      // nFileOffset is the index in the full path at which the bare name starts.
      EXPECT_EQ(std::string(file + ofn.nFileOffset), c.file);
    }
  }
  // A buffer too small for the name: refused, with the size needed.
  FileScript script{"a.txt", false, -1};
  g_file = &script;
  char small[8] = "";
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFile = small;
  ofn.nMaxFile = sizeof small;
  ofn.lpstrInitialDir = dir.c_str();
  ofn.Flags = OFN_ENABLEHOOK;
  ofn.lpfnHook = FileHook;
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), DWORD(FNERR_BUFFERTOOSMALL));
  // The needed size comes back in the first two bytes of the buffer, low byte first. It is the
  // folder's length plus 7: a slash, the five characters of "a.txt" and the closing null.
  EXPECT_EQ(BYTE(small[0]) | BYTE(small[1]) << 8, int(dir.size() + 7));
  // Any size but the structure's real one is refused, and the error code must change from the one
  // left by the previous call.
  ofn.lStructSize = 3;
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_STRUCTSIZE));
  g_file = nullptr;
}

TEST(CommonDialogs, PrintDlgAnsweredByTheTestGivesAPrinterDC) {
  std::string pdf = testenv::MakeTempDir("pd") + "/out.pdf";
  PRINTDLG pd{};
  pd.lStructSize = sizeof pd;
  pd.Flags = PD_RETURNDC;
  // The prepared answer names the device, here a PDF file, and PrintDlg takes it in place of a
  // user's choice.
  PelquinSetPrintDlgAnswer(("PDF:" + pdf).c_str());
  ASSERT_TRUE(PrintDlg(&pd));
  ASSERT_NE(pd.hDC, nullptr);
  EXPECT_EQ(GetDeviceCaps(pd.hDC, TECHNOLOGY), DT_RASPRINTER);
  EXPECT_EQ(PelquinDevNamesDevice(pd.hDevNames), "PDF:" + pdf);
  EXPECT_EQ(pd.nCopies, 1);
  // The device context and the device names block belong to the caller after a successful
  // PrintDlg, so both are released here.
  DeleteDC(pd.hDC);
  GlobalFree(pd.hDevNames);
  PelquinSetPrintDlgAnswer("");
  PRINTDLG none{};
  none.lStructSize = sizeof none;
  EXPECT_FALSE(PrintDlg(&none));
  EXPECT_EQ(PelquinDevNamesDevice(nullptr), "");
}

namespace {
std::vector<UINT> g_drawn;
int g_measured = 0;
// The owner's side of owner drawing: it gives each item a height of 10, fills each item's
// rectangle with red and notes the kind of control that asked.
LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_MEASUREITEM) {
    reinterpret_cast<MEASUREITEMSTRUCT*>(lp)->itemHeight = 10;
    ++g_measured;
    return TRUE;
  }
  if (msg == WM_DRAWITEM) {
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
    g_drawn.push_back(dis->CtlType);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dis->hDC, &dis->rcItem, red);
    DeleteObject(red);
    return TRUE;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}
}  // namespace

TEST(Controls, OwnerDrawnButtonIsDrawnByItsParent) {
  WNDCLASS wc{};
  wc.lpfnWndProc = OwnerProc;
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = "CtlOwnerParent";
  RegisterClass(&wc);
  PelquinRegisterControlClasses();
  HWND parent = CreateWindow("CtlOwnerParent", "", WS_POPUP, 0, 0, 100, 60, nullptr, nullptr,
                             PelquinCurrentInstance(), nullptr);
  HWND button = Child(parent, "BUTTON", "", BS_OWNERDRAW, 60, 40, 20);
  ShowWindow(parent, SW_SHOW);
  g_drawn.clear();
  UpdateWindow(parent);
  UpdateWindow(button);
  Pump();
  ASSERT_FALSE(g_drawn.empty());
  EXPECT_EQ(g_drawn[0], UINT(ODT_BUTTON));
  std::string png = testenv::MakeTempDir("owner") + "/owner.png";
  ASSERT_TRUE(PelquinSaveWindowImage(parent, png.c_str()));
  QImage img(QString::fromStdString(png));
  ASSERT_FALSE(img.isNull());
  // The mask drops the alpha byte, so only the colour is compared. The second point lies outside
  // the button and must show the parent's white background.
  EXPECT_EQ(img.pixel(10, 10) & 0xFFFFFF, 0xFF0000u);  // inside the button at (5,5)-(45,25)
  EXPECT_EQ(img.pixel(60, 40) & 0xFFFFFF, 0xFFFFFFu);
  DestroyWindow(parent);

  // An owner-drawn list box: measured once (fixed height), each item drawn.
  parent = CreateWindow("CtlOwnerParent", "", WS_POPUP, 0, 0, 100, 60, nullptr, nullptr, PelquinCurrentInstance(),
                        nullptr);
  HWND list = Child(parent, "LISTBOX", "", LBS_OWNERDRAWFIXED, 61, 60, 50);
  // Cleared after the list box exists, so the single measurement expected below has to come with
  // the adding of items.
  g_measured = 0;
  // Without a has-strings style an owner-drawn list keeps the LPARAM itself as item data and does
  // not read it as a text pointer, so plain numbers can be added.
  for (DWORD d : {11u, 22u, 33u}) SendMessage(list, LB_ADDSTRING, 0, (LPARAM)d);
  EXPECT_EQ(g_measured, 1);
  EXPECT_EQ(SendMessage(list, LB_GETITEMHEIGHT, 0, 0), 10);
  EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 1, 0), 22);
  ShowWindow(parent, SW_SHOW);
  g_drawn.clear();
  UpdateWindow(list);
  Pump();
  int items = 0;
  for (UINT t : g_drawn) items += t == ODT_LISTBOX;
  // Three items of height 10 need 30 of the box's 50 pixels, so all are visible and each is drawn
  // exactly once.
  EXPECT_EQ(items, 3);
  // An owner-drawn combo box: its chosen item is drawn by the owner.
  HWND combo = Child(parent, "COMBOBOX", "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, 62, 60, 60);
  for (DWORD d : {5u, 6u}) SendMessage(combo, CB_ADDSTRING, 0, (LPARAM)d);
  EXPECT_EQ(SendMessage(combo, CB_GETITEMDATA, 1, 0), 6);
  SendMessage(combo, CB_SETCURSEL, 1, 0);
  g_drawn.clear();
  UpdateWindow(combo);
  Pump();
  items = 0;
  for (UINT t : g_drawn) items += t == ODT_COMBOBOX;
  EXPECT_GE(items, 1);
  DestroyWindow(parent);
}

namespace {
// An owner of combo boxes: heights 10 + 4 * item (variable) or 12 (fixed);
// each item filled with red = its data, the selected one with blue.
std::vector<DRAWITEMSTRUCT> g_comboDrawn;
LRESULT CALLBACK ComboOwnerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_MEASUREITEM) {
    auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
    m->itemHeight = (GetWindowLong(GetDlgItem(hwnd, int(m->CtlID)), GWL_STYLE) & CBS_OWNERDRAWVARIABLE)
                        ? 10 + 4 * m->itemID
                        : 12;
    return TRUE;
  }
  if (msg == WM_DRAWITEM) {
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
    g_comboDrawn.push_back(*dis);
    HBRUSH b = CreateSolidBrush((dis->itemState & ODS_SELECTED) ? RGB(0, 0, 255) : RGB(dis->itemData, 0, 0));
    FillRect(dis->hDC, &dis->rcItem, b);
    DeleteObject(b);
    return TRUE;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}
}  // namespace

TEST(Controls, OwnerDrawnComboItemsAreTheOwnersDrawingsInTheOpenList) {
  WNDCLASS wc{};
  wc.lpfnWndProc = ComboOwnerProc;
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = "CtlComboOwner";
  RegisterClass(&wc);
  PelquinRegisterControlClasses();
  const std::string dir = testenv::MakeTempDir("dropdown");
  struct {
    DWORD style;
    std::vector<int> heights;
  } cases[] = {{CBS_OWNERDRAWFIXED, {12, 12, 12}}, {CBS_OWNERDRAWVARIABLE, {10, 14, 18}}};
  for (auto& t : cases) {
    HWND parent = CreateWindow("CtlComboOwner", "", WS_POPUP, 0, 0, 200, 160, nullptr, nullptr,
                               PelquinCurrentInstance(), nullptr);
    HWND combo = Child(parent, "COMBOBOX", "", CBS_DROPDOWNLIST | t.style | WS_VSCROLL, 70, 100, 120);
    for (DWORD d : {50u, 100u, 150u}) SendMessage(combo, CB_ADDSTRING, 0, (LPARAM)d);
    SendMessage(combo, CB_SETCURSEL, 1, 0);
    ShowWindow(parent, SW_SHOW);
    Pump();
    g_comboDrawn.clear();
    const std::string png = dir + "/list" + std::to_string(t.style) + ".png";
    ASSERT_TRUE(PelquinSaveDropDownImage(combo, png.c_str()));
    QImage img(QString::fromStdString(png));
    ASSERT_FALSE(img.isNull());
    // Closed, the list is drawn as it shows when open.
    EXPECT_EQ(img.height(), t.heights[0] + t.heights[1] + t.heights[2]) << t.style;
    int y = 0;
    const QRgb expected[3] = {qRgb(50, 0, 0), qRgb(0, 0, 255), qRgb(150, 0, 0)};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(img.pixel(5, y + t.heights[size_t(i)] / 2) & 0xFFFFFF, expected[i] & 0xFFFFFF) << t.style << " " << i;
      y += t.heights[size_t(i)];
    }
    ASSERT_EQ(g_comboDrawn.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      const DRAWITEMSTRUCT& d = g_comboDrawn[size_t(i)];
      EXPECT_EQ(d.CtlType, UINT(ODT_COMBOBOX));
      EXPECT_EQ(d.CtlID, 70u);
      EXPECT_EQ(d.hwndItem, combo);
      EXPECT_EQ(d.itemID, UINT(i));
      EXPECT_EQ(d.itemData, DWORD(50 * (i + 1)));
      EXPECT_EQ(d.rcItem.bottom - d.rcItem.top, t.heights[size_t(i)]);
      EXPECT_EQ((d.itemState & ODS_SELECTED) != 0, i == 1);
    }
    // On a display the open list itself asks the owner for its items.
    if (QGuiApplication::platformName() != "offscreen") {
      g_comboDrawn.clear();
      SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
      for (int i = 0; i < 200 && g_comboDrawn.size() < 3; ++i) Pump();
      EXPECT_GE(g_comboDrawn.size(), 3u);
      EXPECT_TRUE(PelquinSaveDropDownImage(combo, (dir + "/open" + std::to_string(t.style) + ".png").c_str()));
      SendMessage(combo, CB_SHOWDROPDOWN, FALSE, 0);
    }
    DestroyWindow(parent);
  }
}

TEST(Dialogs, KeyboardMovesFocusChoosesRadiosAndFollowsMnemonics) {
  Order o;
  o.how = Order::CloseBox;
  g_order = &o;
  HWND dlg = CreateDialogParam(PelquinCurrentInstance(), MAKEINTRESOURCE(IDD_ORDER), nullptr, OrderProc, 42);
  ASSERT_NE(dlg, nullptr);
  ShowWindow(dlg, SW_SHOW);
  HWND name = GetDlgItem(dlg, IDC_NAME), fax = GetDlgItem(dlg, IDC_FAX), mail = GetDlgItem(dlg, IDC_MAIL);
  // Hands a made-up message straight to IsDialogMessage, past the queue. TRUE means that the
  // dialog has dealt with it. For WM_SYSCHAR, bit 29 of lParam says that Alt is down; the low 1 is
  // the repeat count.
  auto key = [&](HWND to, UINT message, WPARAM wp) {
    MSG m{to, message, wp, message == WM_SYSCHAR ? LPARAM(0x20000001) : LPARAM(1), 0, {0, 0}};
    return IsDialogMessage(dlg, &m);
  };
  SetFocus(name);
  EXPECT_TRUE(key(name, WM_KEYDOWN, VK_TAB));
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDC_URGENT));
  SetFocus(fax);
  // An arrow key inside a radio group moves the focus and the check mark together, so Mail becomes
  // checked and Fax is cleared.
  EXPECT_TRUE(key(fax, WM_KEYDOWN, VK_DOWN));
  EXPECT_EQ(GetFocus(), mail);
  EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_MAIL), UINT(BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_FAX), UINT(BST_UNCHECKED));
  // Alt+U presses "&Urgent"; Alt+C goes to the edit after "&Copies:".
  EXPECT_TRUE(key(mail, WM_SYSCHAR, 'u'));
  EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_URGENT), UINT(BST_CHECKED));
  // The upper-case letter here and the lower-case one before it show that mnemonics ignore case. A
  // label cannot take the focus, so it goes to the control after it.
  EXPECT_TRUE(key(mail, WM_SYSCHAR, 'C'));
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDC_COPIES));
  // In an edit, plain characters are typing, not mnemonics.
  SetDlgItemText(dlg, IDC_NAME, "");
  SetFocus(name);
  EXPECT_TRUE(key(name, WM_CHAR, 'u'));
  // Alt+U checked Urgent earlier. Had this 'u' acted as a mnemonic, it would have toggled the box
  // off; instead the character is found in the edit's text.
  EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_URGENT), UINT(BST_CHECKED));
  char buf[16];
  GetDlgItemText(dlg, IDC_NAME, buf, sizeof buf);
  EXPECT_STREQ(buf, "u");
  DestroyWindow(dlg);
  g_order = nullptr;
}
