// The command bar: actions read from the profile and the connection, the
// buttons' places and texts, the keys that run them, and what each kind of
// action does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "internal/surface.h"
#include "pqmessages.h"
#include "termprogram.h"
#include "../../terminal/rc/cmdbarres.h"
#include "../../terminal/rc/resource.h"

namespace {

using setupitems::SetLong;
using termtest::Suite;

class CommandBar : public termtest::TermProgram {
 protected:
  void SetUp() override {
    TermProgram::SetUp();
    // Toolbar, status bar and command bar shown.
    setupitems::SetShort(48, "0 0 1 1 0 1");
    setupitems::SetShort(51, "WORK.PQC");  // the connection opened at start
    for (int i = 0; i < 10; ++i) SetLong(23 + i, "");
    PelquinSetMessageBoxAnswer(0);
  }
  void TearDown() override {
    PelquinSetMessageBoxAnswer(0);
    TermProgram::TearDown();
  }
  // A connection file of the suite folder with its own keys.
  static void Connection(const char* file, const char* name, const std::vector<CQCOMMANDKEY>& keys) {
    CQTERMSETTINGS s(JOINPATH(Suite().c_str(), file).c_str());
    s.LOAD(1);
    s.SetText(termset::NameAt, termset::NameSize, name);
    s.Set16(termset::AutoDialAt, 0);
    for (size_t i = 0; i < keys.size(); ++i) s.keys[i] = keys[i];
    ASSERT_EQ(s.SAVE(0), 1);
  }
  CMainFrame* Frame() { return app->Frame(); }
  std::string ButtonText(int id) {
    char text[64] = "";
    ::GetDlgItemText(Frame()->commandBar.m_hWnd, id, text, sizeof text);
    return text;
  }
  // The next command posted to the frame (taken off the queue), 0 for none.
  UINT PostedCommand() {
    MSG m;
    return PeekMessage(&m, Frame()->m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE) ? UINT(LOWORD(m.wParam)) : 0;
  }
  // A key pressed with modifiers and let go, through the program's
  // accelerators as its message loop runs them.
  void Press(Qt::Key key, Qt::KeyboardModifiers mods, const char* text) {
    View()->SetFocus();
    QWidget* w = pelquin::WindowWidget(::GetFocus());
    ASSERT_TRUE(w);
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &down);
    PumpKeys();
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &up);
    PumpKeys();
  }
  void PumpKeys() {
    MSG m;
    while (PeekMessage(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
      if (app->PreTranslateMessage(&m)) continue;
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
};

TEST_F(CommandBar, ActionsComeFromTheProfileAndTheOpenConnection) {
  // As Command Key Setup writes them: "label,kind,parameter,text".
  SetLong(23, "Mail,1,1,x");
  SetLong(24, "Say,2,0,hello, world");
  SetLong(25, "Half,3");
  SetLong(26, "Run,4,0,/bin/prog a.txt\r\n");
  Connection("WORK.PQC", "Work", {{"Other", 5, 0, "OTHER.PQC Other"}, {"Hi", 2, 0, "hi there"}});
  ASSERT_TRUE(Start(""));
  struct Case {
    int bank, index;
    const char* label;
    int kind, parameter;
    const char* text;
  } cases[] = {
      {0, 0, "Mail", 1, 1, "x"}, {0, 1, "Say", 2, 0, "hello, world"}, {0, 2, "Half", 3, 0, ""},
      {0, 3, "Run", 4, 0, "/bin/prog a.txt"}, {0, 4, "", 0, 0, ""}, {1, 0, "Other", 5, 0, "OTHER.PQC Other"},
      {1, 1, "Hi", 2, 0, "hi there"}, {1, 2, "", 0, 0, ""},
  };
  for (const Case& c : cases) {
    const CQCOMMANDKEY& a = Frame()->actions[c.bank][c.index];
    EXPECT_EQ(a.label, c.label) << c.bank << c.index;
    EXPECT_EQ(a.kind, c.kind) << c.bank << c.index;
    EXPECT_EQ(a.command, c.parameter) << c.bank << c.index;
    EXPECT_EQ(a.text, c.text) << c.bank << c.index;
  }
  // Command Key Setup changed the items: read again when the bar is refreshed.
  SetLong(23, "Clear,1,5,");
  Frame()->RefreshConnectionBar();
  EXPECT_EQ(Frame()->actions[0][0].label, "Clear");
  EXPECT_EQ(Frame()->actions[0][0].command, 5);
}

TEST_F(CommandBar, ButtonsAreLaidOutForTheWidthAndLabelsCutByTheirMeasuredWidth) {
  SetLong(23, "Mail,1,1,x");
  SetLong(24, "(none),0,0,");
  SetLong(26, "#hash,2,0,x");  // sorts before "(none)", shows all the same
  SetLong(27, "A label far too long for its button,2,0,x");
  Connection("WORK.PQC", "Work", {{"Shifted", 2, 0, "x"}});
  ASSERT_TRUE(Start(""));
  CMainFrame* frame = Frame();
  ASSERT_TRUE(frame->commandBar.m_hWnd);
  frame->LayoutCommandBar(600);
  EXPECT_EQ(frame->buttonTextWidth, 55);
  auto place = [&](int id) {
    CRect r;
    ::GetWindowRect(::GetDlgItem(frame->commandBar.m_hWnd, id), &r);
    frame->commandBar.ScreenToClient(&r);
    return r;
  };
  EXPECT_EQ(place(ID_ACTION_SWITCHBANK), CRect(2, 3, 30, 25));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(place(ID_ACTION_BUTTON0 + i), CRect(32 + 57 * i, 3, 87 + 57 * i, 25)) << i;

  frame->DrawCommandBar();
  EXPECT_EQ(ButtonText(ID_ACTION_SWITCHBANK), "Alt");
  EXPECT_EQ(ButtonText(ID_ACTION_BUTTON0), "1-Mail");
  EXPECT_EQ(ButtonText(ID_ACTION_BUTTON0 + 1), "2");  // "(none)"
  EXPECT_EQ(ButtonText(ID_ACTION_BUTTON0 + 2), "3");  // empty
  EXPECT_EQ(ButtonText(ID_ACTION_BUTTON0 + 3), "4-#hash");
  EXPECT_EQ(ButtonText(ID_ACTION_BUTTON0 + 9), "0");
  // The long label: the longest start that fits the bar font's 55 pixels.
  const std::string full = "5-A label far too long for its button", cut = ButtonText(ID_ACTION_BUTTON0 + 4);
  CClientDC dc(&frame->commandBar);
  auto width = [&](CFont* font, const std::string& s) {
    CFont* old = dc.SelectObject(font);
    int w = 0;
    for (unsigned char ch : s) {
      int one = 0;
      ::GetCharWidth(dc.m_hDC, ch, ch, &one);
      w += one;
    }
    dc.SelectObject(old);
    return w;
  };
  ASSERT_LT(cut.size(), full.size());
  EXPECT_EQ(full.substr(0, cut.size()), cut);
  EXPECT_LE(width(&frame->barFont, cut), 55);
  EXPECT_GT(width(&frame->barFont, full.substr(0, cut.size() + 1)), 55);
  // Another font: the labels are measured in it, not with the widths
  // the first one gave.
  CFont big;
  ASSERT_TRUE(big.CreateFont(-22, 0, 0, 0, 400, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif"));
  frame->commandBar.UseFont(&big);
  frame->DrawCommandBar();
  const std::string bigCut = ButtonText(ID_ACTION_BUTTON0 + 4);
  EXPECT_LT(bigCut.size(), cut.size());
  EXPECT_EQ(full.substr(0, bigCut.size()), bigCut);
  EXPECT_LE(width(&big, bigCut), 55);
  EXPECT_GT(width(&big, full.substr(0, bigCut.size() + 1)), 55);
  frame->commandBar.UseFont(&frame->barFont);
  frame->DrawCommandBar();
  EXPECT_EQ(ButtonText(ID_ACTION_BUTTON0 + 4), cut);

  // The bank button shows the connection's bank.
  frame->SendMessage(WM_COMMAND, ID_ACTION_SWITCHBANK, 0);
  EXPECT_EQ(frame->currentBank, 1);
  EXPECT_EQ(ButtonText(ID_ACTION_SWITCHBANK), "Alt-S");
  EXPECT_EQ(ButtonText(ID_ACTION_BUTTON0), "1-Shifted");
  frame->SendMessage(WM_COMMAND, ID_ACTION_SWITCHBANK, 0);
  EXPECT_EQ(frame->currentBank, 0);

  // The whole window: toolbar on top, then the view, the command bar and
  // the status bar at the bottom, the bar as wide as the window.
  frame->SetWindowPos(nullptr, 0, 0, 700, 560, SWP_NOZORDER | SWP_NOMOVE);
  testenv::PumpMessages();
  CRect client, view, bar, status;
  frame->GetClientRect(&client);
  auto inFrame = [&](CWnd* w, CRect* r) {
    w->GetWindowRect(r);
    frame->ScreenToClient(r);
  };
  inFrame(View(), &view);
  inFrame(&frame->commandBar, &bar);
  inFrame(&frame->statusBar, &status);
  EXPECT_EQ(bar.Height(), CTermCommandBar::kHeight);
  EXPECT_EQ(bar.Width(), client.Width());
  EXPECT_GE(bar.top, view.bottom);
  EXPECT_LE(bar.bottom, status.top);
  EXPECT_EQ(place(ID_ACTION_BUTTON0 + 9).right, client.Width() / 20 + (client.Width() - client.Width() / 20) / 10 * 10);
  const std::string png = std::string(std::getenv("PELQUIN_HOME")) + "/pqterm-commandbar.png";
  ASSERT_TRUE(PelquinSaveWindowImage(frame->m_hWnd, png.c_str()));
  std::printf("terminal window image: %s\n", png.c_str());
}

// A fresh suite folder shows no bars; View, Command Bar brings this one,
// laid out and labelled, and takes it away again.
TEST_F(CommandBar, TheViewMenuShowsTheBarLaidOutAndLabelled) {
  setupitems::SetShort(48, "");
  SetLong(23, "Mail,1,1,x");
  ASSERT_TRUE(Start(""));
  CMainFrame* frame = Frame();
  EXPECT_FALSE(frame->commandBar.IsWindowVisible());
  frame->SendMessage(WM_COMMAND, ID_VIEW_COMMANDBAR, 0);
  EXPECT_TRUE(frame->commandBar.IsWindowVisible());
  EXPECT_EQ(ButtonText(ID_ACTION_BUTTON0), "1-Mail");
  CRect client;
  frame->GetClientRect(&client);
  EXPECT_EQ(frame->buttonTextWidth, (client.Width() - client.Width() / 20) / 10 - 2);
  frame->SendMessage(WM_COMMAND, ID_VIEW_COMMANDBAR, 0);
  EXPECT_FALSE(frame->commandBar.IsWindowVisible());
  EXPECT_EQ(frame->viewFlags[5], 0);
}

TEST_F(CommandBar, KeysAndButtonsRunTheirBank) {
  SetLong(23, "Mail,1,1,x");
  Connection("WORK.PQC", "Work",
             {{"a", 1, 5, ""}, {"b", 1, 0, ""}, {"c", 1, 0, ""}, {"Clear", 1, 5, ""}, {"e", 1, 0, ""}});
  ASSERT_TRUE(Start(""));
  testenv::PumpMessages();
  while (PostedCommand()) {
  }
  Press(Qt::Key_1, Qt::AltModifier, "1");
  EXPECT_EQ(PostedCommand(), UINT(ID_FILE_PRINTTEXT));
  // Alt+Shift+4 runs the connection's fourth action, and Alt+Ctrl+4 still does.
  Press(Qt::Key_Dollar, Qt::AltModifier | Qt::ShiftModifier, "$");
  EXPECT_EQ(PostedCommand(), UINT(ID_SCREEN_CLEAR));
  Press(Qt::Key_4, Qt::AltModifier | Qt::ControlModifier, "4");
  EXPECT_EQ(PostedCommand(), UINT(ID_SCREEN_CLEAR));
  // The buttons run the bank shown.
  Frame()->SendMessage(WM_COMMAND, ID_ACTION_BUTTON0, 0);
  EXPECT_EQ(PostedCommand(), UINT(ID_FILE_PRINTTEXT));
  Frame()->currentBank = 1;
  Frame()->SendMessage(WM_COMMAND, ID_ACTION_BUTTON0, 0);
  EXPECT_EQ(PostedCommand(), UINT(ID_SCREEN_CLEAR));

  // Every digit with Alt and Alt+Shift.
  HACCEL table = LoadAccelerators(AfxGetResourceHandle(), MAKEINTRESOURCE(IDR_TERMFRAME));
  ACCEL entries[32];
  const int n = PelquinAcceleratorEntries(table, entries, 32);
  auto command = [&](int key, int flags) {
    for (int i = 0; i < n; ++i)
      if (entries[i].key == key && entries[i].fVirt == (FVIRTKEY | flags)) return int(entries[i].cmd);
    return 0;
  };
  for (int i = 0; i < 10; ++i) {
    const int key = '0' + (i + 1) % 10;
    EXPECT_EQ(command(key, FALT), 500 + i) << i;
    EXPECT_EQ(command(key, FALT | FSHIFT), 600 + i) << i;
  }
  EXPECT_EQ(command('4', FALT | FCONTROL), 603);
}

TEST_F(CommandBar, EachKindOfActionDoesItsWork) {
  const std::string out = testenv::MakeTempDir("cmdbar") + "/argv";
  setenv("KXCMMN1_PROBE_OUT", out.c_str(), 1);
  const std::string probe = testenv::BinDir() + "/kxcmmn1_argv_probe";
  SetLong(23, "Exit,1,4,");
  SetLong(24, "Bad,4,0,nosuchprog a.txt");
  SetLong(25, ("Probe,4,0," + probe + " \"two words\" $HOME ;ls").c_str());
  SetLong(26, "Open,5,0,OTHER.PQC Other");
  SetLong(27, "Say,2,0,hello there");
  Connection("WORK.PQC", "Work", {{"Prog", 4, 0, probe + " from-connection"}});
  Connection("OTHER.PQC", "Other", {{"Theirs", 2, 0, "x"}});
  ASSERT_TRUE(Start(""));
  CMainFrame* frame = Frame();
  testenv::PumpMessages();
  while (PostedCommand()) {
  }

  // Menu index 4 closes the terminal.
  frame->ExecuteAction(0, 0);
  EXPECT_EQ(PostedCommand(), UINT(ID_APP_EXIT));
  EXPECT_TRUE(frame->IsWindowEnabled());
  EXPECT_EQ(frame->busy, 0);

  // A program that is not there: its name in the caption, the reason said.
  PelquinSetMessageBoxAnswer(IDOK);
  frame->ExecuteAction(0, 1);
  std::string text, caption;
  PelquinLastMessageBox(&text, &caption, nullptr);
  EXPECT_EQ(caption, "Error Loading nosuchprog");
  EXPECT_EQ(text, "File was not found");

  // The program gets its arguments as written, no shell between.
  frame->ExecuteAction(0, 2);
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(out); }));
  EXPECT_EQ(testenv::ReadFile(out), std::string("two words\0$HOME\0;ls\0", 20));
  std::remove(out.c_str());

  // The connection's program asks first: No starts nothing, Yes starts it.
  PelquinSetMessageBoxAnswer(IDNO);
  frame->ExecuteAction(1, 0);
  PelquinLastMessageBox(&text, nullptr, nullptr);
  EXPECT_NE(text.find(probe + " from-connection"), std::string::npos);
  PelquinSetMessageBoxAnswer(IDYES);
  frame->ExecuteAction(1, 0);
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(out); }));
  EXPECT_EQ(testenv::ReadFile(out), std::string("from-connection\0", 16));
  std::remove(out.c_str());
  PelquinSetMessageBoxAnswer(0);

  // Text goes to the connection.
  frame->ExecuteAction(0, 4);
  EXPECT_TRUE(sim->WaitForReceived("hello there"));

  // While the frame is busy nothing runs.
  frame->busy = 1;
  frame->ExecuteAction(0, 0);
  EXPECT_EQ(PostedCommand(), 0u);
  frame->busy = 0;

  // A connection action opens that file; its own keys become bank 1.
  frame->ExecuteAction(0, 3);
  EXPECT_EQ(View()->GetSettings()->Name(), "Other");
  EXPECT_EQ(frame->actions[1][0].label, "Theirs");
  EXPECT_TRUE(frame->IsWindowEnabled());
  unsetenv("KXCMMN1_PROBE_OUT");

  // The posted Exit closes the terminal.
  const HWND window = frame->m_hWnd;
  frame->ExecuteAction(0, 0);
  EXPECT_TRUE(WaitFor([&] { return !::IsWindow(window); }));
}

// A script action with no script program running: the real one is started,
// told it serves this terminal and its view, and sends the script's text
// through the terminal; a second script waits for the first.
TEST_F(CommandBar, AScriptActionRunsThroughTheScriptProgram) {
  SetLong(15, (testenv::BinDir() + "/kxscript").c_str());
  const std::string dir = testenv::MakeTempDir("cmdbarscript");
  const std::string first = dir + "/first.srp", second = dir + "/second.srp";
  testenv::WriteFile(first, "FUNCTION main()\r\n    HostOut(\"hello from script\\r\")\r\n    WaitForSecs(600)\r\nENDFUNCTION\r\n");
  testenv::WriteFile(second, "FUNCTION main()\r\n    HostOut(\"second\\r\")\r\nENDFUNCTION\r\n");
  SetLong(23, ("Script,3,0," + first).c_str());
  ASSERT_TRUE(Start(""));
  ASSERT_EQ(FindWindow(nullptr, PQ_SCRIPT_TITLE), nullptr);
  Frame()->ExecuteAction(0, 0);
  HWND script = FindWindow(nullptr, PQ_SCRIPT_TITLE);
  ASSERT_NE(script, nullptr);
  // Pumped here: the script program's request waits for this program.
  EXPECT_TRUE(WaitFor([&] { return sim->Received().find("hello from script\r") != std::string::npos; }, 20));
  EXPECT_EQ(SendMessage(script, WM_PQ_SCRIPTCMD, 6, 0), 1);
  // Still running: asked, No keeps it and starts nothing.
  PelquinSetMessageBoxAnswer(IDNO);
  Frame()->RunScript(second.c_str());
  std::string text;
  PelquinLastMessageBox(&text, nullptr, nullptr);
  EXPECT_EQ(text, "Script is still running ...\n\nQuit?");
  EXPECT_EQ(SendMessage(script, WM_PQ_SCRIPTCMD, 6, 0), 1);
  // Yes stops it (the program ends), and still no new script.
  PelquinSetMessageBoxAnswer(IDYES);
  Frame()->RunScript(second.c_str());
  EXPECT_TRUE(WaitFor([] { return FindWindow(nullptr, PQ_SCRIPT_TITLE) == nullptr; }, 20));
  EXPECT_EQ(sim->Received().find("second"), std::string::npos);

  // Now the second one runs, in a new script program.
  Frame()->RunScript(second.c_str());
  EXPECT_TRUE(WaitFor([&] { return sim->Received().find("second\r") != std::string::npos; }, 20));
  script = FindWindow(nullptr, PQ_SCRIPT_TITLE);
  ASSERT_NE(script, nullptr);
  EXPECT_TRUE(WaitFor([&] { return SendMessage(script, WM_PQ_SCRIPTCMD, 6, 0) == 0; }, 20));
  PostMessage(script, WM_PQ_SCRIPTCMD, 4, 0);
  EXPECT_TRUE(WaitFor([] { return FindWindow(nullptr, PQ_SCRIPT_TITLE) == nullptr; }, 20));
}

}  // namespace
