// The main program: start-up, the first run, the splash window, the single
// instance, the frame's view flags and place, and the commands that start
// programs and libraries.  Tests about processes start the real kxmain.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "deskrail.h"
#include "kxcmmn1.h"
#include "kxdbf1.h"
#include "linecontroller.h"
#include "kxstp1.h"
#include "mainapp.h"
#include "mainframe.h"
#include "pqmessages.h"
#include "testenv.h"
#include "winpump.h"
#include "../../../mainapp/rc/resource.h"

namespace fs = std::filesystem;

namespace {

// ---- Child programs ----------------------------------------------------------------
std::vector<pid_t>& Children() {
  // A function-local static, so Spawn, WaitExit and TearDown share one list. It holds children
  // that were started but not yet reaped; whatever is still in it at the end of a test is killed
  // by TearDown.
  static std::vector<pid_t> c;
  return c;
}

// argv[0] must be the full path of the program, because execv does not search PATH; the child also
// sees it as its own name. When fork fails the result is -1 and nothing is recorded, so callers
// check for a pid above zero.
pid_t Spawn(const std::vector<std::string>& argv) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> args;
    // execv takes pointers to non-const char but leaves the strings alone, so the cast changes
    // nothing. The pointers stay good because argv lives until the process image is replaced.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached when execv failed. _exit skips the exit handlers and the flushing of buffers copied
    // from the test program, which would otherwise run a second time here. The parent sees exit
    // code 127, so a test that expects 0 fails.
    _exit(127);
  }
  if (pid > 0) Children().push_back(pid);
  return pid;
}

// Waits for a condition while this program answers its messages.
bool WaitFor(const std::function<bool()>& done, int seconds = 60) {
  // A hundred turns of 10 ms make about one second, so the default of 60 gives 6000 turns; pumping
  // and the condition add to that. Messages are pumped before the look at the condition, so the
  // effect of one that has just arrived is seen in the same turn.
  for (int i = 0; i < seconds * 100; ++i) {
    testenv::PumpMessages();
    if (done()) return true;
    usleep(10000);
  }
  // One last look, for a condition that came true during the final sleep. With seconds = 0 the
  // loop does not run and this is the whole check.
  return done();
}

// The exit code of a child, -1 when it did not end in time or was killed.
int WaitExit(pid_t pid, const std::function<void()>& meanwhile = {}) {
  int code = -1;
  bool ended = WaitFor([&] {
    // Runs before waitpid, so it is called at least once even for a child that ended at once, and
    // while the pid still belongs to that child: a process that is not reaped keeps its number.
    if (meanwhile) meanwhile();
    int status = 0;
    // WNOHANG returns 0 while the child runs, which keeps the wait going without blocking the
    // message pump. An error (-1) is treated the same way and ends as a timeout.
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r != pid) return false;
    // The exit status has a meaning only for a child that ended by itself; one ended by a signal
    // gives -1, the same as a timeout.
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
  });
  // A reaped pid may be given to a new process, so it must leave the list before TearDown sends
  // SIGKILL to what is there. After a timeout the pid stays, and TearDown ends the child.
  if (ended) std::erase(Children(), pid);
  return ended ? code : -1;
}

std::string Kxmain() { return testenv::BinDir() + "/kxmain"; }

// Takes a plain number so that tests can use items by number as well as by constant. The cast
// picks the GETPROFILE overload: short and long texts are numbered separately, so short item 12
// and long item 12 are different settings. The buffer starts empty, so a call that writes nothing
// reads as "".
std::string ShortItem(int item) {
  CQSETUPPROFILE p;
  char buf[300] = "";
  p.GETPROFILE((ESETUPSHORTSTRITEMS)item, buf, sizeof buf);
  return buf;
}

// The counterpart of ShortItem for the long texts. A number passed to the wrong one of the two
// reads another setting without an error.
std::string LongItem(int item) {
  CQSETUPPROFILE p;
  char buf[300] = "";
  p.GETPROFILE((ESETUPLONGSTRITEMS)item, buf, sizeof buf);
  return buf;
}

// ---- A window standing in for another program's relay window --------------------------
struct Received {
  // What StandInProc saw of one message. The text is a copy, because the pointer in lParam need
  // not be good after the message has been answered.
  UINT message;
  WPARAM wParam;
  std::string text;
};
// Shared by the window procedure, which has no object to keep it in, and the tests. SetUp empties
// it, so counts such as "three messages" start from zero in each test.
std::vector<Received>& Inbox() {
  static std::vector<Received> r;
  return r;
}

// Messages from 1000 to 16999 are recorded and answered with 0. The others, such as those of
// window creation and WM_CLOSE, go to DefWindowProc, so the window can be made and closed in the
// normal way.
LRESULT CALLBACK StandInProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m >= 1000 && m < 17000) {
    Received r{m, w, ""};
    // lParam is read as a text for this message alone; in another one it may be a plain number,
    // and following it as a pointer would crash.
    if (m == WM_PQ_OPENFOLDER && l) r.text = reinterpret_cast<const char*>(l);
    Inbox().push_back(r);
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}

// The title is the part that counts, since the programs look for each other with FindWindow by
// title. The caller destroys the window; one left over would be found by the next test that starts
// a program of that name.
HWND StandInWindow(const char* title) {
  static bool registered = false;
  // Registering the same class name a second time fails, so this is done once for the whole test
  // program.
  if (!registered) {
    WNDCLASS wc{};
    wc.lpfnWndProc = StandInProc;
    wc.lpszClassName = "AppTestStandIn";
    RegisterClass(&wc);
    registered = true;
  }
  // Made without WS_VISIBLE: the window stays hidden, yet FindWindow finds it and messages reach
  // it.
  return CreateWindow("AppTestStandIn", title, WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// ---- The application in this test program ------------------------------------------------
class MainProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // The place tests compare with fixed edges, for instance right <= 1024 and a splash at left =
    // (1024 - 320) / 2 = 352, so the size must be set before a window is made.
    PelquinSetScreenSize(1024, 768);
    Inbox().clear();
    // Not the first run, and no wizard to wait for, unless a test asks.
    profile.SETPROFILE((ESETUPNUMITEMS)0, 0);
    profile.SETPROFILE((ESETUPSHORTSTRITEMS)21, "NOSUCHWIZARD.DLL");
    // The last message box a test before this one showed is not this test's.
    PelquinSetMessageBoxAnswer(IDOK);
    ::MessageBox(nullptr, "", "", MB_OK);
    // Takes the prepared IDOK back, so the test body does not begin with an answer it did not ask
    // for.
    PelquinSetMessageBoxAnswer(0);
  }
  // The order matters: children go first, then the main window, then the messages its destruction
  // left, then ExitInstance, and the object last. A test that made no application, or deleted it
  // and set the pointer to null, skips the middle part.
  void TearDown() override {
    for (pid_t pid : Children()) {
      // SIGKILL cannot be caught, so the blocking waitpid that follows is sure to return and no
      // child lives on into the next test.
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    Children().clear();
    if (app) {
      // Several tests close the main window themselves; both the object and its handle are looked
      // at so that it is not destroyed twice.
      if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd) app->m_pMainWnd->DestroyWindow();
      testenv::PumpMessages();
      app->ExitInstance();
      delete app;
    }
    // A test that set the tick clock by hand leaves it running for the next,
    // whose timeouts wait on it.
    PelquinUseRealClock();
  }
  // Start-up as the program runs it; not the first run unless asked.
  BOOL Start(bool firstRun = false) {
    // Overrides the 0 that SetUp stored. It is written before the application object exists, so
    // start-up finds it at whichever step it is read. For the same reason a test sets its own
    // items before calling Start.
    profile.SETPROFILE((ESETUPNUMITEMS)0, firstRun ? 1 : 0);
    app = new CMainApp;
    // Does what WinMain would do before InitInstance: it hands over the instance and the show
    // command. Run is not called, so tests pump messages and call OnIdle themselves.
    AfxWinInit(AfxGetInstanceHandle(), nullptr, "", SW_SHOWNORMAL);
    BOOL ok = app->InitInstance();
    testenv::PumpMessages();
    return ok;
  }
  CMainFrame* Frame() { return PqMainFrame(); }

  // Works on stored settings that outlive the application object and are shared with other
  // processes: ViewFlagsSurviveARestart reads through it what a separate kxmain wrote.
  CQSETUPPROFILE profile;
  // Owned by the fixture and deleted in TearDown. A test that deletes it earlier must set it to
  // null.
  CMainApp* app = nullptr;
};

TEST_F(MainProgram, MainWindowHasToolbarStatusBarAndTheGeneralPane) {
  ASSERT_TRUE(Start());
  CMainFrame* frame = Frame();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->IsWindowVisible());
  EXPECT_TRUE(frame->toolBar.m_hWnd && frame->toolBar.IsWindowVisible());
  EXPECT_TRUE(frame->statusBar.m_hWnd && frame->statusBar.IsWindowVisible());
  // The cast gives null for a view of another class, so the next check covers both "no view" and
  // "wrong view".
  auto* general = dynamic_cast<CDeskrailView*>(frame->GetActiveView());
  ASSERT_NE(general, nullptr);
  EXPECT_EQ(general->GetFormId(), 400u);
  EXPECT_EQ(app->panes[0], general);
  // The other panes exist from the start but are hidden; the view commands have just to show one
  // and hide another.
  for (int i = 1; i < 6; ++i) {
    ASSERT_NE(app->panes[i], nullptr) << i;
    EXPECT_FALSE(app->panes[i]->IsWindowVisible()) << i;
  }
  CString title;
  frame->GetWindowText(title);
  EXPECT_STREQ(title, "Pelquin");
  // The frame holds its parts: at least as wide as the form and tall enough for all.
  CRect r, pane;
  frame->GetWindowRect(r);
  general->GetWindowRect(pane);
  EXPECT_GE(r.Width(), 350);
  // 41 is the height the frame loses when the tool bar is hidden, as the view command test
  // measures. A form 200 pixels high therefore needs a frame of at least 241.
  EXPECT_GE(r.Height(), pane.Height() + 41);
  EXPECT_TRUE(r.left >= 0 && r.right <= 1024 && r.top >= 0 && r.bottom <= 768);

  // PELQUIN_HOME must be set in the environment, because a std::string cannot be made from a null
  // pointer. The image is left there to be looked at; the test itself checks just that it is not
  // empty.
  std::string png = std::string(std::getenv("PELQUIN_HOME")) + "/kxmain-main-window.png";
  ASSERT_TRUE(PelquinSaveWindowImage(frame->m_hWnd, png.c_str()));
  EXPECT_GT(fs::file_size(png), 0u);
  std::printf("main window image: %s\n", png.c_str());
}

TEST_F(MainProgram, PanesSwitchAndTheTitleFollows) {
  ASSERT_TRUE(Start());
  CMainFrame* frame = Frame();
  // General comes last on purpose: coming back from another pane must drop the suffix and leave
  // the plain "Pelquin".
  struct Case {
    UINT command;
    int pane;
    const char* title;
  } cases[] = {
      {ID_VIEW_SENDFAX, 1, "Pelquin - Send Fax"},   {ID_VIEW_RECEIVEFAX, 2, "Pelquin - Receive Fax"},
      {ID_VIEW_HOST, 3, "Pelquin - Host"},          {ID_VIEW_TRANSFER, 4, "Pelquin - File Transfer"},
      {ID_VIEW_GENERAL, 0, "Pelquin"},
  };
  for (const auto& c : cases) {
    // SendMessage returns after the command has been handled, so the pane and the title can be
    // read without pumping.
    frame->SendMessage(WM_COMMAND, c.command, 0);
    EXPECT_EQ(app->currentPane, c.pane) << c.title;
    EXPECT_EQ(frame->GetActiveView(), app->panes[c.pane]) << c.title;
    EXPECT_TRUE(app->panes[c.pane]->IsWindowVisible()) << c.title;
    CString title;
    frame->GetWindowText(title);
    EXPECT_STREQ(title, c.title);
  }
  // The File Transfer command returns to the transfer pane shown last.
  ASSERT_NE(app->ShowPane(PANE_BATCH), nullptr);
  // In the loop above the same command led to pane 4. With the batch pane shown since then, and
  // General in between, it must now lead to PANE_BATCH.
  app->ShowPane(PANE_GENERAL);
  frame->SendMessage(WM_COMMAND, ID_VIEW_TRANSFER, 0);
  EXPECT_EQ(app->currentPane, PANE_BATCH);
  // Panes run from 0 to 5; 6 and -1 are the first numbers outside on either side and must give
  // null, not an access beyond the array.
  EXPECT_EQ(app->ShowPane(6), nullptr);
  EXPECT_EQ(app->ShowPane(-1), nullptr);
}

// Every control of the shown pane lies inside the frame, above the bars.
TEST_F(MainProgram, EachPaneIsShownWhole) {
  ASSERT_TRUE(Start());
  CMainFrame* frame = Frame();
  for (int pane = PANE_GENERAL; pane <= PANE_BATCH; ++pane) {
    ASSERT_NE(app->ShowPane(pane), nullptr) << pane;
    CRect bars;
    frame->GetMonitorBar()->GetWindowRect(bars);
    CRect status;
    frame->GetStatusBar()->GetWindowRect(status);
    // Screen coordinates grow downwards, so the smaller top belongs to the upper bar. With bars at
    // 300 and 320, no control may reach below 300.
    const LONG limit = std::min(bars.top, status.top);
    int controls = 0;
    // Walks the direct children of the form in sibling order. GetWindowRect gives screen
    // coordinates for controls and bars alike, so they compare without conversion.
    for (HWND child = ::GetWindow(app->panes[pane]->m_hWnd, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
      RECT r;
      ::GetWindowRect(child, &r);
      EXPECT_LE(r.bottom, limit) << "pane " << pane << " control " << ::GetDlgCtrlID(child);
      ++controls;
    }
    // Without the count, a pane whose controls were not created would pass, as the loop would have
    // nothing to check.
    EXPECT_GT(controls, 0) << pane;
  }
}

// ---- Single instance ---------------------------------------------------------------------
TEST_F(MainProgram, SecondStartActivatesTheFirstAndEndsWithoutAWindow) {
  ASSERT_TRUE(Start());
  HWND main = app->m_pMainWnd->m_hWnd;
  ::ShowWindow(main, SW_MINIMIZE);
  ASSERT_TRUE(::IsIconic(main));
  // A real second process. The test program plays the first instance, and WaitExit pumps its
  // messages so that it can answer the newcomer.
  pid_t second = Spawn({Kxmain()});
  ASSERT_GT(second, 0);
  bool foreignWindow = false;
  // The windows are looked for while the second program runs, because they would vanish with it
  // and a look afterwards would find nothing. The process check tells its windows from those of
  // this program, which have the same titles.
  int code = WaitExit(second, [&] {
    for (const char* title : {"Pelquin", PQ_MAIN_RELAY_TITLE, "Pelquin Splash Window"})
      if (HWND w = ::FindWindow(nullptr, title); w && PelquinWindowProcess(w) == second) foreignWindow = true;
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(foreignWindow);
  EXPECT_FALSE(::IsIconic(main));  // restored by WM_PQ_ACTIVATE
}

// From the first moment: a main program still in its first-run set-up has
// no relay window yet, and a second start still ends at once.
TEST_F(MainProgram, ASecondStartDuringTheFirstRunSetUpEnds) {
  // SetUp stored "not the first run" and a wizard that does not exist. Both are reversed before
  // the spawn, because the new process reads the stored settings by itself.
  profile.SETPROFILE((ESETUPNUMITEMS)0, 1);
  profile.SETPROFILE((ESETUPSHORTSTRITEMS)21, "KXWIZ1.DLL");
  pid_t first = Spawn({Kxmain()});
  ASSERT_GT(first, 0);
  auto wizardOf = [](pid_t pid) {
    HWND w = ::FindWindow(nullptr, "Pelquin Setup");
    return w && PelquinWindowProcess(w) == pid;
  };
  ASSERT_TRUE(WaitFor([&] { return wizardOf(first); })) << "the first start shows its wizard";
  // Proves that the first start is in the early state meant here: its wizard is up and there is no
  // relay window by which the second start could find it.
  ASSERT_EQ(::FindWindow(nullptr, PQ_MAIN_RELAY_TITLE), nullptr);
  pid_t second = Spawn({Kxmain()});
  ASSERT_GT(second, 0);
  bool secondWizard = false;
  // Once true, secondWizard stays true, so a wizard that shows for a single turn and goes again
  // still fails the test.
  EXPECT_EQ(WaitExit(second, [&] { secondWizard = secondWizard || wizardOf(second); }), 0);
  EXPECT_FALSE(secondWizard);
  // The first program is still in its wizard and does not end here; TearDown kills it.
  EXPECT_TRUE(wizardOf(first));
}

// ---- First run and the splash window -----------------------------------------------------
struct DeviceCase {
  // The text to split, in the form "device,driver,port"; the other fields are the parts expected
  // from it.
  const char* entry;
  const char* device;
  const char* driver;
  const char* port;
};

class DeviceEntry : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceEntry, SplitsIntoDeviceDriverAndPort) {
  // Filled with "x" so that a part missing from the entry must be overwritten with an empty text:
  // "Generic" has to clear driver and port, not leave them.
  std::string device = "x", driver = "x", port = "x";
  SplitDeviceEntry(GetParam().entry, &device, &driver, &port);
  EXPECT_EQ(device, GetParam().device);
  EXPECT_EQ(driver, GetParam().driver);
  EXPECT_EQ(port, GetParam().port);
}

// The port takes everything after the second comma, so "Fax,FAXDRV,COM2:,extra" gives
// "COM2:,extra", while commas alone give three empty texts. The cases are named by index because
// test names may hold letters and digits but not the spaces and commas of the entries.
INSTANTIATE_TEST_SUITE_P(
    Entries, DeviceEntry,
    ::testing::Values(DeviceCase{"HP LaserJet,HPPCL,LPT1:", "HP LaserJet", "HPPCL", "LPT1:"},
                      DeviceCase{"Fax,FAXDRV,COM2:,extra", "Fax", "FAXDRV", "COM2:,extra"},
                      DeviceCase{"", "", "", ""}, DeviceCase{"Generic", "Generic", "", ""},
                      DeviceCase{"Generic,TTY", "Generic", "TTY", ""}, DeviceCase{",,,", "", "", ""}),
    [](const ::testing::TestParamInfo<DeviceCase>& info) { return "Entry" + std::to_string(info.index); });

TEST_F(MainProgram, FirstRunWritesAssociationsPrinterAndLocationAndClearsTheFlag) {
  ASSERT_EQ(profile.GETPROFILE((ESETUPNUMITEMS)0, EDEFAULT_FACTORY), 1u);  // factory default: first run to do
  ::WriteProfileString("windows", "device", "HP LaserJet,HPPCL,LPT1:");
  std::string log = testenv::MakeTempDir("wizard") + "/log.txt";
  // Set before Start, because the test library is loaded and run during start-up. It writes a line
  // for each call it receives.
  setenv("PQ_SENDLIB_LOG", log.c_str(), 1);
  profile.SETPROFILE((ESETUPSHORTSTRITEMS)21, (testenv::BinDir() + "/libmainappsendtest.so").c_str());
  ASSERT_TRUE(Start(true));
  // Comparing the whole file checks order and number at once: one load, then init, one run and
  // deinit.
  EXPECT_EQ(testenv::ReadFile(log), "load\nwizard init\nwizard 0\nwizard deinit\n");
  EXPECT_EQ(app->splash, nullptr);
  EXPECT_EQ(profile.GETPROFILE((ESETUPNUMITEMS)0), 0u);

  // The expected commands are built from the stored program paths, so the test does not depend on
  // where the suite is installed. %1 is where the shell puts the file that was opened.
  std::string viewer = LongItem(ELONG_VIEWERPROGRAM) + " %1";
  std::string term = LongItem(ELONG_TERMPROGRAM) + " %1";
  struct {
    const char* key;
    std::string command;
  } associations[] = {{".pqx", viewer}, {".jvx", viewer}, {".rec", viewer}, {".pqc", term}};
  for (const auto& a : associations) {
    char value[300] = "";
    // RegQueryValue takes the buffer size in this variable and overwrites it with the length of
    // the value, so it is set again for each key.
    LONG size = sizeof value;
    std::string key = std::string(a.key) + "\\shell\\open\\command";
    ASSERT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, key.c_str(), value, &size), 0) << a.key;
    EXPECT_EQ(std::string(value), a.command) << a.key;
  }

  EXPECT_EQ(LongItem(ELONG_RXPRINTERDRIVER), "HPPCL");
  EXPECT_EQ(LongItem(ELONG_RXPRINTER), "HP LaserJet");
  EXPECT_EQ(ShortItem(ESHORT_RXPRINTERPORT), "LPT1:");
  // The same three parts must also arrive in a second set of items. With the entry "HP
  // LaserJet,HPPCL,LPT1:" both sets hold the driver HPPCL, the printer HP LaserJet and the port
  // LPT1:.
  EXPECT_EQ(LongItem(39), "HPPCL");
  EXPECT_EQ(LongItem(40), "HP LaserJet");
  EXPECT_EQ(ShortItem(82), "LPT1:");

  std::string location = LongItem(ELONG_LOCATIONPATH);
  ASSERT_FALSE(location.empty());
  EXPECT_TRUE(fs::exists(location)) << location;
}

TEST_F(MainProgram, FirstRunWithoutADefaultPrinterStoresEmptyTexts) {
  // Old texts are stored first, so an empty result shows that the first run overwrote them and did
  // not just skip the step.
  profile.SETPROFILE(ELONG_RXPRINTER, "old");
  profile.SETPROFILE(ESHORT_RXPRINTERPORT, "old");
  ::WriteProfileString("windows", "device", "");
  ASSERT_TRUE(Start(true));
  EXPECT_EQ(LongItem(ELONG_RXPRINTERDRIVER), "");
  EXPECT_EQ(LongItem(ELONG_RXPRINTER), "");
  EXPECT_EQ(ShortItem(ESHORT_RXPRINTERPORT), "");
  EXPECT_EQ(profile.GETPROFILE((ESETUPNUMITEMS)0), 0u);
}

// Each pane's form size is what a dialog made from its template measures.
TEST_F(MainProgram, PaneFormSizesAreThoseOfTheirTemplates) {
  ASSERT_TRUE(Start());
  // Template numbers in the order of the pane index; 400 is the form of pane 0.
  const UINT forms[6] = {400, 404, 402, 403, 1539, 1540};
  for (int i = 0; i < 6; ++i) {
    HWND probe = CreateDialog(AfxGetResourceHandle(), MAKEINTRESOURCE(forms[i]), Frame()->m_hWnd, nullptr);
    // A template from which no dialog can be made here is passed over, so its size is not
    // compared.
    if (!probe) continue;
    RECT r;
    ::GetWindowRect(probe, &r);
    ::DestroyWindow(probe);
    // Templates are measured in dialog units, which depend on the font. A window made from the
    // template gives the size in pixels, and the application must arrive at the same one.
    const CSize size = app->GetPaneFormSize(i);
    EXPECT_EQ(size.cx, r.right - r.left) << i;
    EXPECT_EQ(size.cy, r.bottom - r.top) << i;
  }
}

TEST_F(MainProgram, SplashWindowGoesAfter2500MsOfTheTickClock) {
  // Set before Start, so the splash takes 100000 as its beginning. From here on time moves just
  // when the test advances it.
  PelquinSetTickCount(100000);
  ASSERT_TRUE(Start());
  ASSERT_NE(app->splash, nullptr);
  EXPECT_NE(::FindWindow(nullptr, "Pelquin Splash Window"), nullptr);
  PelquinAdvanceTicks(2500);
  // At 102500 exactly 2500 ms have passed and the splash stays: the limit has to be exceeded,
  // which happens at 102501. TRUE from OnIdle asks for another idle call, so the check comes round
  // again without a new message.
  EXPECT_TRUE(app->OnIdle(0));
  EXPECT_NE(app->splash, nullptr);
  PelquinAdvanceTicks(1);
  app->OnIdle(0);
  EXPECT_EQ(app->splash, nullptr);
  EXPECT_EQ(::FindWindow(nullptr, "Pelquin Splash Window"), nullptr);
}

TEST_F(MainProgram, AKeyPressRemovesTheSplashAtOnce) {
  PelquinSetTickCount(100000);
  ASSERT_TRUE(Start());
  ASSERT_NE(app->splash, nullptr);
  MSG m{};
  m.hwnd = app->m_pMainWnd->m_hWnd;
  // Moving the mouse must leave the splash alone. The clock stands still in this test, so the
  // later removal can come from the key press and not from the timeout.
  m.message = WM_MOUSEMOVE;
  app->PreTranslateMessage(&m);
  EXPECT_NE(app->splash, nullptr);
  m.message = WM_KEYDOWN;
  app->PreTranslateMessage(&m);
  EXPECT_EQ(app->splash, nullptr);
}

TEST_F(MainProgram, SplashShowsThePictureFileOfTheSuiteFolder) {
  std::string picture = JOINPATH(LongItem(ELONG_HOMEDIR).c_str(), "splash.bmp");
  // A 4 x 2 picture of 24 bits.
  std::string bmp = std::string("BM") + std::string(12, '\0');
  // Writes the lowest byte first, as the bitmap format wants it: 78 becomes 4E 00 00 00.
  auto put32 = [](std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = char((v >> (8 * i)) & 0xFF);
  };
  // 14 bytes of file header and 40 of info header make 54. A row is 4 pixels of 3 bytes, 12 in
  // all, already a multiple of four and so without padding; two rows make 24. The file has 78
  // bytes, which is the size written at offset 2.
  bmp.resize(54 + 24, '\0');
  put32(bmp, 2, 78);
  // Where the pixels begin, followed by the length of the info header, the width and the height.
  // The number of planes (1) and the bits per pixel (24) are two-byte fields whose high byte stays
  // zero.
  put32(bmp, 10, 54);
  put32(bmp, 14, 40);
  put32(bmp, 18, 4);
  put32(bmp, 22, 2);
  bmp[26] = 1;
  bmp[28] = 24;
  testenv::WriteFile(picture, bmp);
  PelquinSetTickCount(100000);
  ASSERT_TRUE(Start());
  ASSERT_NE(app->splash, nullptr);
  EXPECT_EQ(app->splash->pictureWidth, 4);
  EXPECT_EQ(app->splash->pictureHeight, 2);
}

TEST_F(MainProgram, SplashPictureIsInstalledAndTheWindowHasItsSize) {
  std::string picture = JOINPATH(LongItem(ELONG_HOMEDIR).c_str(), "splash.bmp");
  // Another test may have left its own picture there. Without the file, start-up has to supply
  // one; a file that was already missing is no error.
  std::remove(picture.c_str());
  PelquinSetTickCount(100000);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(fs::exists(picture));
  std::string bmp = testenv::ReadFile(picture);
  ASSERT_GT(bmp.size(), 54u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  ASSERT_NE(app->splash, nullptr);
  EXPECT_EQ(app->splash->pictureWidth, 320);
  EXPECT_EQ(app->splash->pictureHeight, 180);
  RECT r;
  ::GetWindowRect(app->splash->m_hWnd, &r);
  EXPECT_EQ(r.right - r.left, 320);
  EXPECT_EQ(r.left, (1024 - 320) / 2);
  // Unreadable, the file gives way to the program's own picture: never a window without a size.
  testenv::WriteFile(picture, "not a picture");
  // The application's splash goes before a second one with the same title is made by hand, which
  // tests reading the broken file without a whole new start.
  app->RemoveSplash();
  CSplashWnd other;
  ASSERT_TRUE(other.Create(nullptr, "Pelquin Splash Window", WS_POPUP, CFrameWnd::rectDefault,
                           CWnd::FromHandle(::GetDesktopWindow()), 0));
  ::GetWindowRect(other.m_hWnd, &r);
  EXPECT_EQ(r.right - r.left, 320);
  EXPECT_EQ(r.bottom - r.top, 180);
}

// Without a port or a modem the line says so, in the status and when a fax
// is to be received by hand, instead of "Modem is in use".
TEST_F(MainProgram, APortWithoutAModemIsSaidSo) {
  PelquinUseRealClock();  // the line waits for the modem's answer on the clock
  // The port setting outlives this test, so it is put back at the end for those that follow.
  const std::string keep = LongItem(ELONG_COMMPORT);
  // A pseudo-terminal nobody answers on: a port with no modem behind it.
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  // The other end of a pseudo-terminal can be opened after grantpt and unlockpt. The master has to
  // stay open until the last case is done, or the port would be hung up, not silent.
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string silent = ptsname(master);
  struct Case {
    std::string port;
    std::string said;
  } cases[] = {{"/nonexistent/ttyS9", "cannot be opened"}, {silent, "No modem answers on " + silent}};
  // Each port gets a full start and end of the application, so that it is met by a line set up
  // from nothing.
  for (const Case& c : cases) {
    profile.SETPROFILE(ELONG_COMMPORT, c.port.c_str());
    ASSERT_TRUE(Start());
    char status[256] = "";
    ::GetDlgItemText(app->panes[0]->m_hWnd, 1017, status, sizeof status);
    EXPECT_NE(std::string(status).find(c.said), std::string::npos) << status;
    PelquinSetMessageBoxAnswer(IDOK);
    Frame()->OnManualReceive();
    PelquinSetMessageBoxAnswer(0);
    std::string text;
    PelquinLastMessageBox(&text, nullptr, nullptr);
    EXPECT_NE(text.find(c.said), std::string::npos) << text;
    EXPECT_EQ(text.find("in use"), std::string::npos) << text;
    // The same order as in TearDown, done here because Start makes a new object on the next turn.
    // The null pointer keeps TearDown from deleting the last one again.
    app->m_pMainWnd->DestroyWindow();
    testenv::PumpMessages();
    app->ExitInstance();
    delete app;
    app = nullptr;
  }
  profile.SETPROFILE(ELONG_COMMPORT, keep.c_str());
  // The next test finds no box of this one as the last shown.
  PelquinSetMessageBoxAnswer(IDOK);
  ::MessageBox(nullptr, "", "", MB_OK);
  PelquinSetMessageBoxAnswer(0);
  close(master);
}

// ---- Lines ------------------------------------------------------------------------------------
class LineCount : public MainProgram, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(LineCount, ItemIsTakenAsOneToFour) {
  profile.SETPROFILE((ESETUPNUMITEMS)135, GetParam().first);
  ASSERT_TRUE(Start());
  // Numbers outside the range are moved to its nearest end: 0 becomes 1 and 6 becomes 4, while 1,
  // 3 and 4 stay.
  EXPECT_EQ(app->lineCount, GetParam().second);
  EXPECT_EQ(app->currentLine, 0);
  // No line is in use just after the start, so the first one is handed out.
  EXPECT_EQ(app->AcquireFreeLine(), 0);
}

INSTANTIATE_TEST_SUITE_P(Items, LineCount,
                         ::testing::Values(std::pair{0, 1}, std::pair{1, 1}, std::pair{3, 3}, std::pair{4, 4},
                                           std::pair{6, 4}),
                         [](const auto& info) { return "Item" + std::to_string(info.param.first); });

// ---- View flags and place -------------------------------------------------------------------
TEST(ViewFlags, SomeNumbersKeepTheDefaultsForTheRest) {
  // Numbers that are given replace the defaults from the left and the rest keep theirs: "1 0"
  // changes the first two, and "junk" changes none. In these cases compactView is 1 where the
  // ninth or the eleventh flag is 1.
  struct Case {
    const char* stored;
    const char* read;
    int compact;
  } cases[] = {
      {"", "0 1 1 1 1 1 0 0 0 0 0", 0},
      {"1 0", "1 0 1 1 1 1 0 0 0 0 0", 0},
      {"0 1 1 1 1 1 0 0 1", "0 1 1 1 1 1 0 0 1 0 0", 1},
      {"0 1 1 0 1 1 0 0 0 0 1", "0 1 1 0 1 1 0 0 0 0 1", 1},
      {"junk", "0 1 1 1 1 1 0 0 0 0 0", 0},
  };
  for (const auto& c : cases) {
    CQSETUPPROFILE().SETPROFILE((ESETUPSHORTSTRITEMS)46, c.stored);
    // The constructor reads the stored flags, so the item is written before it. No window is made,
    // which is why the object is deleted directly.
    CMainFrame* frame = new CMainFrame;
    EXPECT_STREQ(frame->FormatViewFlags(), c.read) << c.stored;
    EXPECT_EQ(frame->compactView, c.compact) << c.stored;
    delete frame;
    EXPECT_EQ(ShortItem(46), c.read) << c.stored;  // written back as read
  }
}

TEST_F(MainProgram, ViewFlagsSurviveARestart) {
  // Two separate processes, one after the other, so the flags can pass from run to run by the
  // stored settings alone.
  for (int run = 0; run < 2; ++run) {
    pid_t pid = Spawn({Kxmain()});
    ASSERT_GT(pid, 0);
    HWND frame = nullptr, relay = nullptr;
    // Both windows are waited for, as the commands go to the frame and the request to close goes
    // to the relay window.
    ASSERT_TRUE(WaitFor([&] {
      frame = ::FindWindow(nullptr, "Pelquin");
      relay = ::FindWindow(nullptr, PQ_MAIN_RELAY_TITLE);
      return frame && relay;
    }));
    ::SendMessage(frame, WM_COMMAND, ID_VIEW_ALWAYSONTOP, 0);
    if (run == 0) ::SendMessage(frame, WM_COMMAND, ID_VIEW_PQSTATUSBAR, 0);
    ::PostMessage(relay, WM_PQ_MAINNOTIFY, 39, 0);
    // The toggles were sent and are done by now; the request to close was posted, so this program
    // does not wait inside the call. Code 0 shows a normal end, in which the flags are stored.
    ASSERT_EQ(WaitExit(pid), 0);
    // The second run read the flags the first stored: toggling Always On
    // Top again turns it off, the status bar stays off.
    EXPECT_EQ(ShortItem(46), run == 0 ? "1 1 1 1 0 1 0 0 0 0 0" : "0 1 1 1 0 1 0 0 0 0 0");
    int left = -1, top = -1;
    EXPECT_EQ(std::sscanf(ShortItem(47).c_str(), "%d %d", &left, &top), 2);
  }
}

TEST_F(MainProgram, SavedPlaceOffTheScreenIsBroughtBack) {
  struct Case {
    const char* saved;
    bool exact;
    // Compared just when exact is set. "-300 -200" comes back to 0 0, but where "5000 4000" ends
    // depends on the size of the frame, so for it being inside the screen is enough.
    int left, top;
  } cases[] = {{"100 120", true, 100, 120}, {"5000 4000", false, 0, 0}, {"-300 -200", true, 0, 0}, {"", true, 0, 0}};
  for (const auto& c : cases) {
    profile.SETPROFILE((ESETUPSHORTSTRITEMS)47, c.saved);
    CMainFrame* frame = new CMainFrame;
    ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW, nullptr, nullptr));
    frame->Layout(0);
    CRect r;
    frame->GetWindowRect(r);
    if (c.exact) {
      EXPECT_EQ(r.left, c.left) << c.saved;
      EXPECT_EQ(r.top, c.top) << c.saved;
    }
    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= 1024 && r.bottom <= 768) << c.saved;
    // Destroying the window also deletes the frame object, as is usual for MFC frames, so there is
    // no delete here and the place was read before. It also stores the place.
    frame->DestroyWindow();
    char expect[40];
    // The corrected place is what gets stored: after "-300 -200" the item reads "0 0".
    std::snprintf(expect, sizeof expect, "%d %d", (int)r.left, (int)r.top);
    EXPECT_EQ(ShortItem(47), expect) << c.saved;
  }
}

TEST_F(MainProgram, CompactFlagsChangeTheFrameHeight) {
  // With the bars and the pane switched off, the height comes from the window's own parts and can
  // be worked out from the system metrics.
  profile.SETPROFILE((ESETUPSHORTSTRITEMS)46, "0 1 0 0 0 0 0 0 0 0 0");
  ASSERT_TRUE(Start());
  CMainFrame* frame = Frame();
  int b = GetSystemMetrics(SM_CYBORDER), c = GetSystemMetrics(SM_CYCAPTION), m = GetSystemMetrics(SM_CYMENU);
  struct Case {
    WORD mini, micro;
    // With a border of 1 and a caption and menu of 20 each, the four heights are 42, 21, 12 and
    // 32. The halved caption is rounded down, so 19 counts as 9.
    int height;
  } cases[] = {{0, 0, 2 * b + c + m}, {1, 0, b + c}, {0, 1, b + c / 2 + 1}, {1, 1, b + c + c / 2 + 1}};
  for (const auto& k : cases) {
    frame->miniView = k.mini;
    frame->microView = k.micro;
    frame->Layout(0);
    CRect r;
    frame->GetWindowRect(r);
    EXPECT_EQ(r.Height(), k.height) << k.mini << k.micro;
  }
}

// ---- Commands that start programs ----------------------------------------------------------------
class Commands : public MainProgram {
 protected:
  void SetUp() override {
    // The base comes first: it empties the inbox and resets the settings that the lines below add
    // to.
    MainProgram::SetUp();
    dir = testenv::MakeTempDir("programs");
    record = dir + "/record.txt";
    // Programs started by the frame inherit the environment, so they learn from this variable
    // where to write.
    setenv("PQ_RECORD_FILE", record.c_str(), 1);
    std::string recorder = testenv::BinDir() + "/mainapp_app_recorder";
    // All the links lead to one recorder program, which writes the name it was started by and then
    // its arguments, separated by "|". A line "kxlog|/fInBox" thus shows both which program was
    // chosen and what it was given.
    for (auto [item, name] : std::vector<std::pair<int, const char*>>{
             {10, "kxlog"}, {11, "kxview"}, {12, "pqterm"}, {16, "kxphone"}, {17, "kxmenu"}}) {
      std::string link = dir + "/" + name;
      fs::create_symlink(recorder, link);
      profile.SETPROFILE((ESETUPLONGSTRITEMS)item, link.c_str());
    }
  }
  // The lines the started programs wrote, once there are `count`.
  std::vector<std::string> Lines(size_t count) {
    std::vector<std::string> lines;
    // The result of the wait is not used: after a timeout the list is shorter than asked for, and
    // the callers check its size. It can also be longer, which reveals a program started by
    // mistake.
    WaitFor([&] {
      // The file is read from its beginning on each turn, so lines found earlier must go or they
      // would be counted twice.
      lines.clear();
      std::string text = testenv::ReadFile(record);
      size_t at = 0, nl;
      // Text without a line end is left out, because its writer may not have finished:
      // "kxlog\nkxph" counts as one line.
      while ((nl = text.find('\n', at)) != std::string::npos) {
        lines.push_back(text.substr(at, nl - at));
        at = nl + 1;
      }
      return lines.size() >= count;
    });
    return lines;
  }
  // Called before each command so that the next Lines call sees the new program alone. Removing a
  // file that does not exist is not an error.
  void Clear() { fs::remove(record); }
  std::string dir, record;
};

TEST_F(Commands, EachCommandStartsItsProgramWithItsArguments) {
  ASSERT_TRUE(Start());
  CMainFrame* frame = Frame();
  EXPECT_TRUE(frame->logPresent && frame->viewerPresent && frame->terminalPresent && frame->phoneBookPresent &&
              frame->menuPresent);
  struct Case {
    UINT message;
    WPARAM wParam;
    const char* line;
  } cases[] = {
      {WM_COMMAND, ID_INBOX, "kxlog|/fInBox"},
      {WM_COMMAND, ID_OUTBOX, "kxlog|/fOutBox"},
      {WM_COMMAND, ID_LOG, "kxlog"},
      {WM_COMMAND, ID_PHONEBOOK, "kxphone"},
      {WM_COMMAND, ID_TERMINAL, "pqterm"},
      {WM_COMMAND, ID_FAXVIEWER, "kxview"},
      {WM_COMMAND, ID_COVERPAGE, "kxview|COVERPAGE"},
      {WM_COMMAND, ID_PQMENU, "kxmenu|/PQ"},
      {WM_PQ_MAINCOMMAND, 3, "kxview"},
      {WM_PQ_MAINCOMMAND, 4, "kxlog|/fInBox"},
      {WM_PQ_MAINCOMMAND, 5, "kxlog|/fOutBox"},
      {WM_PQ_MAINCOMMAND, 6, "kxlog"},
      {WM_PQ_MAINCOMMAND, 7, "kxphone"},
      {WM_PQ_MAINCOMMAND, 8, "pqterm"},
  };
  for (const auto& c : cases) {
    Clear();
    EXPECT_EQ(frame->SendMessage(c.message, c.wParam, 0), 0);
    std::vector<std::string> lines = Lines(1);
    ASSERT_EQ(lines.size(), 1u) << c.line;
    EXPECT_EQ(lines[0], c.line);
  }
}

TEST_F(Commands, NewEntriesPassTheirWordsAsSeparateArguments) {
  ASSERT_TRUE(Start());
  struct Case {
    int choice;
    const char* line;
  } cases[] = {{1, "kxview|COVERPAGE|NEW"}, {2, "kxview|COVERPAGE|HEADER|NEW"}, {3, "kxphone|NEW|PHONEBOOK"}};
  // The words must arrive one by one. A single argument "COVERPAGE NEW" would be recorded with a
  // space in place of the "|" and fail the comparison.
  for (const auto& c : cases) {
    Clear();
    Frame()->ActOnNewChoice(c.choice);
    std::vector<std::string> lines = Lines(1);
    ASSERT_EQ(lines.size(), 1u) << c.line;
    EXPECT_EQ(lines[0], c.line);
  }
}

// A new script or text file is a new empty file in the home folder, opened
// in the user's editor ($VISUAL here: no desktop); without an editor the
// user is told and no file is left behind.
TEST_F(Commands, NewTextAndScriptFilesOpenInTheUsersEditor) {
  ASSERT_TRUE(Start());
  const std::string home = testenv::MakeTempDir("home");
  const std::string editor = dir + "/myeditor";
  fs::create_symlink(testenv::BinDir() + "/mainapp_app_recorder", editor);
  // A variable that is not set differs from one that is empty, so the flag keeps the two apart for
  // the restoring loop at the end.
  struct Saved {
    const char* name;
    std::string value;
    bool set;
  } saved[] = {{"HOME", "", false}, {"VISUAL", "", false}, {"EDITOR", "", false}, {"DISPLAY", "", false},
               {"WAYLAND_DISPLAY", "", false}};
  for (Saved& v : saved)
    if (const char* e = getenv(v.name)) v.value = e, v.set = true;
  setenv("HOME", home.c_str(), 1);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("EDITOR");
  // The value holds an option besides the program. It has to be split, so that "--wait" and the
  // file name arrive as two arguments.
  setenv("VISUAL", (editor + " --wait").c_str(), 1);
  Clear();
  Frame()->ActOnNewChoice(5);
  EXPECT_EQ(Lines(1), (std::vector<std::string>{"myeditor|--wait|" + home + "/Untitled.txt"}));
  Clear();
  Frame()->ActOnNewChoice(4);
  EXPECT_EQ(Lines(1), (std::vector<std::string>{"myeditor|--wait|" + home + "/Untitled.srp"}));
  Clear();
  Frame()->ActOnNewChoice(5);
  // Untitled.txt exists since the first choice, so the new file gets the number 2 and the old one
  // is not overwritten.
  EXPECT_EQ(Lines(1), (std::vector<std::string>{"myeditor|--wait|" + home + "/Untitled 2.txt"}));

  unsetenv("VISUAL");
  PelquinSetMessageBoxAnswer(IDOK);
  Frame()->ActOnNewChoice(5);
  std::string text;
  PelquinLastMessageBox(&text, nullptr, nullptr);
  EXPECT_EQ(text, "Unable to execute");
  // Untitled 3.txt is the name that would have been next; it must not be left behind when no
  // editor could be started.
  EXPECT_FALSE(fs::exists(home + "/Untitled 3.txt"));
  PelquinSetMessageBoxAnswer(0);
  // This loop is reached even when a check failed, because EXPECT does not leave the test as
  // ASSERT would after the variables were changed.
  for (const Saved& v : saved) {
    if (v.set)
      setenv(v.name, v.value.c_str(), 1);
    else
      unsetenv(v.name);
  }
}

TEST_F(Commands, RunningLogManagerIsAskedToComeForward) {
  ASSERT_TRUE(Start());
  // With a window of this title present, the frame must take the log manager as running and send
  // messages to it in place of starting kxlog.
  HWND log = StandInWindow(PQ_LOG_TITLE);
  ASSERT_NE(log, nullptr);
  Frame()->SendMessage(WM_COMMAND, ID_LOG, 0);
  Frame()->SendMessage(WM_COMMAND, ID_INBOX, 0);
  Frame()->SendMessage(WM_COMMAND, ID_OUTBOX, 0);
  testenv::PumpMessages();
  ASSERT_EQ(Inbox().size(), 3u);
  EXPECT_EQ(Inbox()[0].message, (UINT)WM_PQ_ACTIVATE);
  EXPECT_EQ(Inbox()[1].message, (UINT)WM_PQ_OPENFOLDER);
  EXPECT_EQ(Inbox()[1].wParam, 1u);
  EXPECT_EQ(Inbox()[1].text, "InBox");
  EXPECT_EQ(Inbox()[2].text, "OutBox");
  // Nothing was started for them: the next program is the only one.
  Frame()->SendMessage(WM_COMMAND, ID_PHONEBOOK, 0);
  // Had one of the three commands started kxlog as well, its line would be in the same file. The
  // phone book has no window here, so it is started as a program.
  std::vector<std::string> lines = Lines(1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "kxphone");
  ::DestroyWindow(log);
}

TEST_F(Commands, MainCommandWhileBusyOrUnknownDoesNothing) {
  ASSERT_TRUE(Start());
  HWND log = StandInWindow(PQ_LOG_TITLE);
  CMainFrame* frame = Frame();
  // Set by hand, as if a command were still being carried out; the frame has to drop the new one
  // and still answer 0.
  frame->commandBusy = 1;
  EXPECT_EQ(frame->SendMessage(WM_PQ_MAINCOMMAND, 6, 0), 0);
  frame->commandBusy = 0;
  EXPECT_TRUE(Inbox().empty());
  for (WPARAM code : {0u, 11u, 12u, 14u, 999u}) EXPECT_EQ(frame->SendMessage(WM_PQ_MAINCOMMAND, code, 0), 0);
  EXPECT_TRUE(Inbox().empty());
  // The same command now gets through, so the silence before came from the busy flag and not from
  // a command that does nothing. The flag must be free again afterwards.
  EXPECT_EQ(frame->SendMessage(WM_PQ_MAINCOMMAND, 6, 0), 0);
  ASSERT_EQ(Inbox().size(), 1u);
  EXPECT_EQ(frame->commandBusy, 0);
  ::DestroyWindow(log);
}

// ---- Libraries for one command -----------------------------------------------------------------
class SendLibrary : public MainProgram {
 protected:
  void SetUp() override {
    MainProgram::SetUp();
    log = testenv::MakeTempDir("sendlib") + "/log.txt";
    setenv("PQ_SENDLIB_LOG", log.c_str(), 1);
    profile.SETPROFILE((ESETUPSHORTSTRITEMS)18, (testenv::BinDir() + "/libmainappsendtest.so").c_str());
  }
  std::string log;
};

TEST_F(SendLibrary, SendFaxRunsTheDialogAndFreesTheLibrary) {
  ASSERT_TRUE(Start());
  Frame()->SendMessage(WM_COMMAND, ID_SENDFAX, 0);
  // The whole log is compared: the library is loaded, set up, used once and closed down, in this
  // order.
  EXPECT_EQ(testenv::ReadFile(log), "load\ninit\nsend\ndeinit\n");
  EXPECT_EQ(GetModuleHandle("mainappsendtest"), nullptr);
  EXPECT_EQ(Frame()->dialogBusy, 0);
  // Removed so that the second command's log is compared from an empty file.
  fs::remove(log);
  Frame()->SendMessage(WM_COMMAND, ID_RAPIDSEND, 0);
  EXPECT_EQ(testenv::ReadFile(log), "load\ninit\nrapid 1\ndeinit\n");
}

TEST_F(SendLibrary, RefusedWhileADialogIsOpenLeavesNothingLoaded) {
  ASSERT_TRUE(Start());
  // Set by hand, as if another dialog were open. The empty log then shows that the refusal comes
  // before the library is even loaded.
  Frame()->dialogBusy = 1;
  Frame()->SendMessage(WM_COMMAND, ID_SENDFAX, 0);
  Frame()->SendMessage(WM_COMMAND, ID_RAPIDSEND, 0);
  EXPECT_EQ(testenv::ReadFile(log), "");
  EXPECT_EQ(GetModuleHandle("mainappsendtest"), nullptr);
  // A refused command must not clear the flag, because it belongs to the dialog that is still
  // open.
  EXPECT_EQ(Frame()->dialogBusy, 1);
}

TEST_F(MainProgram, MissingLibrariesAndProgramsAreSkippedSilently) {
  for (int item : {10, 11, 12, 15, 16, 17}) profile.SETPROFILE((ESETUPLONGSTRITEMS)item, "/nonexistent/program");
  for (int item : {12, 13, 18, 19, 21, 23}) profile.SETPROFILE((ESETUPSHORTSTRITEMS)item, "NOSUCHLIB.DLL");
  ASSERT_TRUE(Start(true));  // the wizard library is missing too
  CMainFrame* frame = Frame();
  EXPECT_FALSE(frame->logPresent || frame->viewerPresent || frame->terminalPresent || frame->phoneBookPresent ||
               frame->scriptPresent || frame->menuPresent);
  UINT commands[] = {ID_SENDFAX,       ID_RAPIDSEND,        ID_SETUP_PORT,        ID_SETUP_LOCATION,
                     ID_SETUP_HOTKEYS, ID_SETUP_TRANSFER,   ID_SETUP_MODEM,       ID_SETUP_SENDFAX,
                     ID_SETUP_RECEIVEFAX, ID_SETUP_HOST,    ID_SETUP_REMOTEACCESS, ID_SETUP_PREFERENCES,
                     ID_SETUP_MOBILE,  ID_INBOX,            ID_OUTBOX,            ID_LOG,
                     ID_PHONEBOOK,     ID_TERMINAL,         ID_FAXVIEWER,         ID_COVERPAGE,
                     ID_PQMENU,        ID_HOST};
  // An empty box first: the last box a test before showed is not this one's.
  PelquinSetMessageBoxAnswer(IDOK);
  MessageBox(nullptr, "", "", MB_OK);
  // Each command runs with its library or program missing. The last box still being the empty one
  // shows that no message was put up.
  for (UINT id : commands) {
    PelquinSetMessageBoxAnswer(IDOK);
    frame->SendMessage(WM_COMMAND, id, 0);
    std::string text;
    PelquinLastMessageBox(&text, nullptr, nullptr);
    EXPECT_EQ(text, "") << id;
  }
  PelquinSetMessageBoxAnswer(0);
  EXPECT_EQ(frame->RunSetupEntry("DoPrefSetupDlgModal"), 1);
  EXPECT_EQ(RunWizard(0), 2);
}

// ---- Closing -------------------------------------------------------------------------------------
TEST_F(MainProgram, ClosingTellsThePhoneBookAndStoresThePlace) {
  ASSERT_TRUE(Start());
  HWND book = StandInWindow(PQ_PHONEBOOK_TITLE);
  CMainFrame* frame = Frame();
  // Moved to a known place first, so the stored text can be compared exactly: "40 50".
  frame->MoveWindow(40, 50, 350, 200);
  frame->SendMessage(WM_CLOSE, 0, 0);
  testenv::PumpMessages();
  // Exactly one message, so the phone book is told once that the main program is closing.
  ASSERT_EQ(Inbox().size(), 1u);
  EXPECT_EQ(Inbox()[0].message, (UINT)WM_PQ_MAINCLOSED);
  EXPECT_EQ(ShortItem(47), "40 50");
  EXPECT_EQ(::FindWindow(nullptr, PQ_MAIN_RELAY_TITLE), nullptr);
  ::DestroyWindow(book);
}

// ---- The OutBox check ------------------------------------------------------------------------
// A fax due now in the OutBox; the fax engine is the recorder, so each send
// job that starts leaves a line "kxfax".
class OutBoxCheck : public Commands {
 protected:
  void SetUp() override {
    Commands::SetUp();
    std::string engine = dir + "/kxfax";
    fs::create_symlink(testenv::BinDir() + "/mainapp_app_recorder", engine);
    profile.SETPROFILE((ESETUPNUMITEMS)164, 1);
    profile.SETPROFILE((ESETUPLONGSTRITEMS)13, engine.c_str());
    // The folders must be there before the table in them is opened, and the fax is stored before
    // Start, so the application finds it waiting.
    PelquinEnsureFolders();
    char path[MAX_PATH];
    ASSERT_NE(MAKEDBFPATH(2, path), nullptr);
    LOGDBF table(path, 3);
    ASSERT_EQ(table.OPEN(), 1);
    LOGRECORDFRAME f;
    f.Clear();
    f.SetRecordNumber(-1);
    f.SetFolder("OutBox");
    f.SetName("due now");
    f.SetSchedule(LOGSCHED_IMMEDIATE);
    ASSERT_EQ(table.CREATERECORD(&f), 1);
  }
};

TEST_F(OutBoxCheck, RelayNoticeRunsTheCheckAtOnce) {
  // A period of 0 keeps the timer out of this test, so a send job can come from the notice alone.
  profile.SETPROFILE((ESETUPNUMITEMS)1, 0);
  ASSERT_TRUE(Start());
  HWND relay = ::FindWindow(nullptr, PQ_MAIN_RELAY_TITLE);
  ASSERT_NE(relay, nullptr);
  EXPECT_EQ(::SendMessage(relay, WM_PQ_MAINNOTIFY, 1001, 0), 0);
  std::vector<std::string> lines = Lines(1);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "kxfax");
}

TEST_F(OutBoxCheck, AJobStoredForNowIsSentWithoutWaitingForTheTimer) {
  profile.SETPROFILE((ESETUPNUMITEMS)1, 0);
  std::string log = testenv::MakeTempDir("sendlib") + "/log.txt";
  setenv("PQ_SENDLIB_LOG", log.c_str(), 1);
  profile.SETPROFILE((ESETUPSHORTSTRITEMS)18, (testenv::BinDir() + "/libmainappsendtest.so").c_str());
  ASSERT_TRUE(Start());
  // The command runs the test library as the send dialog. When it returns, the frame has to look
  // at the OutBox by itself, as the timer is off.
  Frame()->SendMessage(WM_COMMAND, ID_SENDFAX, 0);
  std::vector<std::string> lines = Lines(1);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "kxfax");
}

TEST_F(OutBoxCheck, TimerRunsTheCheckWithThePeriodOfItemOne) {
  profile.SETPROFILE((ESETUPNUMITEMS)1, 60000);
  PelquinSetTickCount(1000);
  ASSERT_TRUE(Start());
  app->RemoveSplash();
  // One full period on the hand-set clock. The wait in Lines still works, because it sleeps in
  // real time and pumps the messages by which the timer takes effect.
  PelquinAdvanceTicks(60000);
  std::vector<std::string> lines = Lines(1);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "kxfax");
}

// ---- View elements and update handlers ----------------------------------------------------------
class StateUI : public CCmdUI {
 public:
  // Keeps what an update handler decides and touches no menu or button. -1 means that the handler
  // did not call the method, which differs from "off" (0).
  void Enable(BOOL on) override { enabled = on; }
  void SetCheck(int check) override { checked = check; }
  int enabled = -1, checked = -1;
};

StateUI UpdateOf(CMainFrame* frame, UINT id) {
  StateUI ui;
  ui.m_nID = id;
  // FALSE asks the framework not to disable a command without a handler, so its absence shows as
  // -1 and not as 0.
  ui.DoUpdate(frame, FALSE);
  return ui;
}

TEST_F(MainProgram, ViewCommandsToggleTheirElementsAndTheFrameFollows) {
  ASSERT_TRUE(Start());
  CMainFrame* frame = Frame();
  auto height = [&] {
    CRect r;
    frame->GetWindowRect(r);
    return r.Height();
  };
  // Laid out once before measuring, so the heights compared later all come from the same layout
  // step.
  frame->Layout(0);
  int full = height();
  struct Case {
    UINT command;
    CWnd* part;
    int shrink;  // 0: just hidden
  } cases[] = {{ID_VIEW_PQTOOLBAR, &frame->toolBar, 41},
               {ID_VIEW_PQSTATUSBAR, &frame->statusBar, 0},
               {ID_VIEW_MODEMMONITOR, &frame->monitorBar, 0},
               {ID_VIEW_STATUSWINDOW, frame->GetActiveView(), 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(UpdateOf(frame, c.command).checked, 1) << c.command;
    frame->SendMessage(WM_COMMAND, c.command, 0);
    EXPECT_FALSE(c.part->IsWindowVisible()) << c.command;
    EXPECT_EQ(UpdateOf(frame, c.command).checked, 0) << c.command;
    EXPECT_LT(height(), full) << c.command;
    // Only the tool bar has a fixed height to check exactly; for the other parts it is enough that
    // the frame got smaller.
    if (c.shrink) {
      EXPECT_EQ(height(), full - c.shrink) << c.command;
    }
    frame->SendMessage(WM_COMMAND, c.command, 0);
    EXPECT_TRUE(c.part->IsWindowVisible()) << c.command;
    // A bar measured again after it was hidden may differ by a pixel.
    EXPECT_NEAR(height(), full, 1) << c.command;
  }
  // Small buttons: 14 pixels less, and the tips come on.
  frame->SendMessage(WM_COMMAND, ID_VIEW_LARGEBUTTONS, 0);
  EXPECT_EQ(frame->largeButtons, 0);
  EXPECT_TRUE(frame->toolBar.GetShowTips());
  EXPECT_NEAR(height(), full - 14, 1);
  frame->SendMessage(WM_COMMAND, ID_VIEW_ALWAYSONTOP, 0);
  EXPECT_TRUE(::GetWindowLong(frame->m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(UpdateOf(frame, ID_VIEW_ALWAYSONTOP).checked, 1);
  // Without the status window the pane commands are off.
  EXPECT_EQ(UpdateOf(frame, ID_VIEW_SENDFAX).enabled, 1);
  frame->SendMessage(WM_COMMAND, ID_VIEW_STATUSWINDOW, 0);
  EXPECT_EQ(UpdateOf(frame, ID_VIEW_SENDFAX).enabled, 0);
  EXPECT_EQ(UpdateOf(frame, ID_VIEW_GENERAL).enabled, 0);
}

TEST_F(Commands, ProgramCommandsAreEnabledByTheirProgramFiles) {
  // Replaces the link made in SetUp with a path where there is no file, so the terminal command
  // has to be off while those with a program stay on.
  profile.SETPROFILE((ESETUPLONGSTRITEMS)12, "/nonexistent/pqterm");
  profile.SETPROFILE((ESETUPLONGSTRITEMS)15, "/nonexistent/kxscript");
  ASSERT_TRUE(Start());
  CMainFrame* frame = Frame();
  struct Case {
    UINT id;
    int enabled;
  } cases[] = {{ID_INBOX, 1},    {ID_OUTBOX, 1},  {ID_LOG, 1},    {ID_PHONEBOOK, 1}, {ID_FAXVIEWER, 1},
               {ID_COVERPAGE, 1}, {ID_PQMENU, 1}, {ID_TERMINAL, 0}, {ID_HOST, 0}};
  for (const auto& c : cases) EXPECT_EQ(UpdateOf(frame, c.id).enabled, c.enabled) << c.id;
  EXPECT_EQ(UpdateOf(frame, ID_PQMENU).checked, 0);
  HWND menu = StandInWindow("PelquinMenu");
  // The check mark follows the presence of a window with this title, not whether this program
  // started the menu.
  EXPECT_EQ(UpdateOf(frame, ID_PQMENU).checked, 1);
  // While the menu program runs, its command closes it.
  frame->SendMessage(WM_COMMAND, ID_PQMENU, 0);
  testenv::PumpMessages();
  EXPECT_FALSE(::IsWindow(menu));
}

TEST_F(MainProgram, ClosingWhileTheHostRunsAsksAndNoKeepsBoth) {
  ASSERT_TRUE(Start());
  CLineController* line = app->GetCurrentLine();
  ASSERT_NE(line, nullptr);
  // Set by hand: no host library is loaded, but closing must ask as if one were.
  line->hostLoaded = 1;
  PelquinSetMessageBoxAnswer(IDNO);
  Frame()->SendMessage(WM_CLOSE, 0, 0);
  std::string text, caption;
  PelquinLastMessageBox(&text, &caption, nullptr);
  EXPECT_EQ(text, "Host is currently running. Do you want to quit?");
  EXPECT_EQ(caption, "Warning");
  ASSERT_NE(Frame(), nullptr);
  EXPECT_TRUE(::IsWindow(Frame()->m_hWnd));
  EXPECT_EQ(line->hostLoaded, 1);
  // Cleared before TearDown, which would otherwise end the application with a host marked as
  // loaded that was never there.
  line->hostLoaded = 0;
}

TEST_F(MainProgram, EveryLineIsMadeAndLineZeroIsSetUp) {
  profile.SETPROFILE((ESETUPNUMITEMS)135, 3);
  ASSERT_TRUE(Start());
  for (int i = 0; i < 3; ++i) EXPECT_NE(app->GetLine(i), nullptr) << i;
  // With three lines the indexes run from 0 to 2; the next one gives null.
  EXPECT_EQ(app->GetLine(3), nullptr);
  EXPECT_EQ(app->GetCurrentLine(), app->GetLine(0));
  EXPECT_NE(app->GetLine(0)->SetupBlockHandle(), nullptr);
  // The line uses the frame's scheduler itself, not one of its own.
  EXPECT_EQ(app->GetLine(0)->scheduler, Frame()->GetScheduler());
}

TEST_F(MainProgram, HelpKeyOnTheMainWindowShowsTheContentsOnce) {
  ASSERT_TRUE(Start());
  CMainFrame* frame = Frame();
  frame->SetActiveWindow();
  ASSERT_EQ(::GetActiveWindow(), frame->m_hWnd);
  // The count is compared by its difference, because earlier tests in the same program may have
  // opened help too.
  UINT before = PelquinHelpCount();
  frame->SendMessage(WM_COMMAND, ID_HELP, 0);
  MSG m;
  // Nothing was posted back to the frame.
  EXPECT_FALSE(PeekMessage(&m, frame->m_hWnd, WM_COMMAND, WM_COMMAND, PM_NOREMOVE));
  EXPECT_EQ(PelquinHelpCount(), before + 1);
}

TEST_F(MainProgram, RelayWindowBringsTheMainWindowBackAndClosesIt) {
  ASSERT_TRUE(Start());
  HWND relay = ::FindWindow(nullptr, PQ_MAIN_RELAY_TITLE);
  ASSERT_NE(relay, nullptr);
  HWND main = app->m_pMainWnd->m_hWnd;
  ::ShowWindow(main, SW_MINIMIZE);
  EXPECT_EQ(::SendMessage(relay, WM_PQ_ACTIVATE, 0, 0), 0);
  EXPECT_FALSE(::IsIconic(main));
  // 39 is the code that closes the program; its neighbours 38 and 40 are tried to show that the
  // window stays open for them.
  for (WPARAM other : {0u, 38u, 40u, 1003u}) EXPECT_EQ(::SendMessage(relay, WM_PQ_MAINNOTIFY, other, 0), 0);
  EXPECT_TRUE(::IsWindow(main));
  // Voice mode dials nothing; a number that cannot be dialled is refused quietly.
  profile.SETPROFILE(ENUM_VOICEMODE, 1);
  EXPECT_EQ(::SendMessage(relay, WM_PQ_DIALNUMBER, 0, (LPARAM) "5551234"), 0);
  profile.SETPROFILE(ENUM_VOICEMODE, 0);
  // A null in place of the number text must be answered with 0 like the others, without being
  // read.
  EXPECT_EQ(::SendMessage(relay, WM_PQ_DIALNUMBER, 0, 0), 0);
  EXPECT_EQ(::SendMessage(relay, WM_PQ_MAINNOTIFY, 39, 0), 0);
  // Closing may leave messages behind, so they are handled before the window is looked for.
  testenv::PumpMessages();
  EXPECT_FALSE(::IsWindow(main));
}

TEST_F(MainProgram, MainCommandThirteenClosesTheProgram) {
  ASSERT_TRUE(Start());
  HWND main = app->m_pMainWnd->m_hWnd;
  EXPECT_EQ(::SendMessage(main, WM_PQ_MAINCOMMAND, 13, 0), 0);
  testenv::PumpMessages();
  EXPECT_FALSE(::IsWindow(main));
  EXPECT_EQ(::FindWindow(nullptr, PQ_MAIN_RELAY_TITLE), nullptr);
}

TEST_F(MainProgram, StartedMinimisedIsPlacedAtItsFirstRestore) {
  profile.SETPROFILE((ESETUPSHORTSTRITEMS)47, "120 90");
  // Start is not used because it passes SW_SHOWNORMAL. The object still goes into the fixture's
  // pointer, so TearDown ends it as usual.
  app = new CMainApp;
  AfxWinInit(AfxGetInstanceHandle(), nullptr, "", SW_SHOWMINIMIZED);
  ASSERT_TRUE(app->InitInstance());
  EXPECT_EQ(app->startedMinimised, 1);
  // The saved place cannot be applied to an icon, so it waits for this first restore, which also
  // clears the flag.
  app->m_pMainWnd->ShowWindow(SW_RESTORE);
  testenv::PumpMessages();
  EXPECT_EQ(app->startedMinimised, 0);
  CRect r;
  app->m_pMainWnd->GetWindowRect(r);
  EXPECT_EQ(r.left, 120);
  EXPECT_EQ(r.top, 90);
}

TEST_F(MainProgram, HotkeyLibraryStaysLoadedUntilExit) {
  profile.SETPROFILE((ESETUPSHORTSTRITEMS)13, "KXHOTK1.DLL");
  ASSERT_TRUE(Start());
  // Whether the library exists depends on the build. Skipping leaves the test body, but TearDown
  // still runs and ends the application.
  if (!fs::exists(testenv::BinDir() + "/libkxhotk1.so")) GTEST_SKIP() << "no hotkey library built";
  ASSERT_NE(app->hotkeyLibrary, nullptr);
  EXPECT_NE(GetModuleHandle("kxhotk1"), nullptr);
  app->m_pMainWnd->DestroyWindow();
  // TearDown calls ExitInstance once more on the same object, so it has to bear a second call
  // after the library has been freed.
  app->ExitInstance();
  EXPECT_EQ(app->hotkeyLibrary, nullptr);
  EXPECT_EQ(GetModuleHandle("kxhotk1"), nullptr);
}

}  // namespace
