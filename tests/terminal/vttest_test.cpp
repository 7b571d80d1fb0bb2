// The VT100 emulator with the VT100 test program as the host of a data
// call: the test program runs on a pseudo-terminal of its own, its output
// reaches the modem simulator's far end and the emulator's answers go back.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "kxcmmn1.h"
#include "kxcomm2.h"
#include "kxstp1.h"
#include "kxtset1.h"
#include "modemsim.h"
#include "setupitems.h"
#include "termdisplay.h"
#include "termemu.h"
#include "testenv.h"

namespace {

// Each test drives two threads. The relay thread copies the test program's output into the
// simulator and hands what the simulator received back to the program. The test thread types keys,
// lets the emulator take in line data inside Shows(), and reads the cells as text. The usual cycle
// is to note hostBytes, type, wait in Shows(), then check rows.
class VtHostTest : public ::testing::Test {
 protected:
  // A skip or failed ASSERT here keeps the test body from running, but GoogleTest still calls
  // TearDown(), which therefore has to cope with members that were never set.
  void SetUp() override {
    if (!testenv::HaveTool("vttest")) GTEST_SKIP() << "vttest is not installed";
    PelquinUseRealClock();
    setupitems::SetPlainModemStrings();
    CQSETUPPROFILE p;
    char home[260] = "";
    p.GETPROFILE(ELONG_HOMEDIR, home, sizeof home);
    testenv::WriteFile(JOINPATH(home, "TERMCFG.INI"), "[Config]\nConfig0=VT\n[VT]\nType=2\nRows=24\nCols=80\n");
    settings.SetText(termset::ConfigAt, termset::ConfigSize, "VT");
    sim = std::make_unique<modemsim::ModemSim>();
    // The port opens the simulator's slave path, so the simulator has to exist first and must
    // outlive the port.
    port = std::make_unique<GFSERIAL>(1, sim->SlavePath().c_str(), nullptr, 11, 12, 0x4000, 0x4000, 0, 0);
    ASSERT_EQ(port->GETCOMMERROR(), 0);
    port->COMMNOTIFY(1, 0, -1, -1);
    sim->ForceConnected();
    emu = MakeEmulator(2);
    // A window to paint in, for the screens a test looks at.
    WNDCLASS wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      auto* self = reinterpret_cast<VtHostTest*>(GetWindowLongPtr(h, GWLP_USERDATA));
      // WM_PAINT can arrive before the user data is set or after emu is reset. Both cases fall
      // through to DefWindowProc.
      if (m == WM_PAINT && self && self->emu) {
        self->emu->OnPaint();
        return 0;
      }
      return DefWindowProc(h, m, w, l);
    };
    wc.lpszClassName = "VtHostScreen";
    RegisterClass(&wc);
    window = CreateWindow("VtHostScreen", "vttest", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 660, 500, nullptr, nullptr,
                          nullptr, nullptr);
    SetWindowLongPtr(window, GWLP_USERDATA, LONG_PTR(this));
    ASSERT_EQ(emu->Create(window, nullptr, &settings, port.get(), 25, 80, 25, 80, 0), 1);
    // The window holds the screen's rows and columns, as the terminal's frame keeps it.
    if (CTermDisplay* d = emu->GetDisplay()) {
      RECT outer, inner;
      GetWindowRect(window, &outer);
      GetClientRect(window, &inner);
      // The frame's thickness is outer size minus client size, and adding it makes the client area
      // exactly 80 by 24 cells. With 8-pixel cells, an outer width of 660 and a client width of
      // 644, the new width is 640 + 660 - 644 = 656, leaving 640 inside. SWP_NOMOVE makes the two
      // zeros for the position irrelevant.
      SetWindowPos(window, nullptr, 0, 0, 80 * d->CellWidth() + (outer.right - outer.left) - inner.right,
                   24 * d->CellHeight() + (outer.bottom - outer.top) - inner.bottom, SWP_NOMOVE | SWP_NOZORDER);
    }
    ASSERT_EQ(emu->ScreenRows(), 24);

    // The pseudo-terminal gets the same 24 by 80 as the emulator's screen, because the tests
    // compare text at absolute rows and columns.
    struct winsize ws = {};
    ws.ws_row = 24;
    ws.ws_col = 80;
    // The fork comes before the relay thread starts, and after the emulator is ready to take the
    // program's first output.
    pid = forkpty(&master, nullptr, nullptr, &ws);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      setenv("TERM", "vt100", 1);
      execlp("vttest", "vttest", static_cast<char*>(nullptr));
      // Reached when execlp fails. _exit ends the child at once, so it doesn't run the test
      // process's exit handlers or carry on as a second test runner.
      _exit(127);
    }
    relay = std::thread([this] { Relay(); });
  }
  void TearDown() override {
    // The flag is set before the join, or the relay would keep looping. Its poll waits at most 5
    // ms, so it notices soon. It has to end before master is closed and sim destroyed, since it
    // uses both.
    stop = true;
    if (relay.joinable()) relay.join();
    // The check matters because pid is -1 when no child was started, and kill(-1) would signal
    // every process it is permitted to. waitpid then collects the child so no zombie stays behind.
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (master >= 0) close(master);
    // The emulator was given the window and the port in Create(), so it goes before either of
    // them.
    emu.reset();
    if (window) DestroyWindow(window);
    port.reset();
    sim.reset();
  }
  // The window as the user sees it now, saved for a look (not kept).
  void SavePicture(const std::string& name) {
    // Invalidating and then updating forces a WM_PAINT now, so the image shows the current cells.
    // A picture that can't be saved doesn't fail the test.
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    const char* folder = std::getenv("PELQUIN_PICTURES");
    const std::string png = std::string(folder ? folder : std::getenv("PELQUIN_HOME")) + "/vttest-" + name + ".png";
    if (PelquinSaveWindowImage(window, png.c_str())) std::printf("vttest screen: %s\n", png.c_str());
  }
  // Host output to the line; what the terminal sent to the host.
  void Relay() {
    // Starting at the current size skips what the simulator received before the relay began, so
    // the test program gets just the bytes that follow.
    size_t forwarded = sim->Received().size();
    char buf[4096];
    while (!stop) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 5) > 0) {
        const ssize_t n = read(master, buf, sizeof buf);
        if (n > 0) {
          sim->Send(std::string(buf, size_t(n)));
          // Counted after Send(), so a test that sees hostBytes grow knows those bytes have
          // already been handed to the simulator.
          hostBytes += size_t(n);
        }
        else if (n < 0 && errno != EINTR && errno != EAGAIN) break;
      }
      const std::string got = sim->Received();
      if (got.size() > forwarded) {
        const std::string out = got.substr(forwarded);
        forwarded = got.size();
        if (write(master, out.data(), out.size()) < 0) break;
      }
    }
  }
  // Row 1 is the line at ScreenTop(). A zero cell becomes a space, so the string is ScreenCols()
  // long and column c sits at index c - 1.
  std::string Row(int r) const {  // 1-based
    std::string s;
    for (int c = 0; c < emu->ScreenCols(); ++c) {
      const uint8_t ch = emu->Cell(emu->ScreenTop() + r - 1, c)[0];
      s += char(ch ? ch : ' ');
    }
    return s;
  }
  std::string Screen() const {
    std::string s;
    // The bar marks the right edge in failure messages. It also separates the rows, so a search in
    // Screen() can't match text that runs from one row into the next.
    for (int r = 1; r <= emu->ScreenRows(); ++r) s += Row(r) + "|\n";
    return s;
  }
  // Text at (row, col), both from 1.
  bool At(int row, int col, const std::string& text) const { return Row(row).compare(col - 1, text.size(), text) == 0; }
  // Feeds waiting line data to the emulator, on the test's own thread, until done() holds or the
  // time runs out. After a match it goes on for 20 rounds of 10 ms, about 200 ms, without testing
  // done() again.
  bool Shows(const std::function<bool()>& done, int seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      emu->OnCommNotify(0, CN_EVENT, 0);
      if (done()) {
        // What is still on its way belongs to the same screen.
        for (int i = 0; i < 20; ++i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
          emu->OnCommNotify(0, CN_EVENT, 0);
        }
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  void Type(const std::string& keys) {
    // The cast through uint8_t keeps bytes above 127 positive: 0xE9 in a signed char would
    // otherwise reach OnChar as 0xFFFFFFE9.
    for (char c : keys) emu->OnChar(UINT(uint8_t(c)), 1, 0);
  }
  int CursorRow() const { return emu->CursorRow() - emu->ScreenTop() + 1; }
  int CursorCol() const { return emu->CursorCol() + 1; }
  // Both the heading and the prompt near the bottom are required, so a half-drawn menu doesn't
  // count.
  bool MenuShown() { return Shows([this] { return At(5, 10, "Choose test type:") && Row(21).find("Enter choice") != std::string::npos; }); }

  CQTERMSETTINGS settings;
  std::unique_ptr<modemsim::ModemSim> sim;
  std::unique_ptr<GFSERIAL> port;
  std::unique_ptr<CTermEmulator> emu;
  HWND window = nullptr;
  int master = -1;
  pid_t pid = -1;
  std::thread relay;
  // stop and hostBytes are atomic because the relay and test threads share them without a lock.
  std::atomic<bool> stop{false};
  std::atomic<size_t> hostBytes{0};
};

TEST_F(VtHostTest, MenuCursorMovementsAndReports) {
  ASSERT_TRUE(MenuShown()) << Screen();
  EXPECT_TRUE(At(3, 10, "VT100 test program, version")) << Screen();
  EXPECT_TRUE(At(7, 11, "0. Exit")) << Screen();
  EXPECT_TRUE(At(19, 11, "12. Modify test-parameters")) << Screen();
  EXPECT_EQ(CursorRow(), 21);
  EXPECT_EQ(CursorCol(), 41);

  Type("1\r");
  ASSERT_TRUE(Shows([this] { return Row(11).find("The screen should be cleared,") != std::string::npos; })) << Screen();
  EXPECT_EQ(Row(1), std::string(80, '*')) << Screen();
  EXPECT_EQ(Row(24), std::string(80, '*')) << Screen();
  for (int r = 2; r < 24; ++r) {
    EXPECT_EQ(Row(r)[0], '*') << r;
    EXPECT_EQ(Row(r)[79], '*') << r;
  }
  // Index 1 with length 78 covers columns 2 to 79, the part inside the asterisks. Likewise index
  // 10 with length 60 below covers columns 11 to 70.
  EXPECT_EQ(Row(2).substr(1, 78), std::string(78, '+')) << Screen();
  EXPECT_EQ(Row(23).substr(1, 78), std::string(78, '+')) << Screen();
  EXPECT_EQ(Row(9).substr(10, 60), std::string(60, 'E')) << Screen();
  EXPECT_EQ(Row(16).substr(10, 60), std::string(60, 'E')) << Screen();
  for (int r = 10; r < 16; ++r) {
    EXPECT_EQ(Row(r)[10], 'E') << r;
    EXPECT_EQ(Row(r)[69], 'E') << r;
  }
  EXPECT_TRUE(At(11, 13, "The screen should be cleared,")) << Screen();
  EXPECT_EQ(CursorRow(), 14);
  EXPECT_EQ(CursorCol(), 68);

  // The same frame at 132 columns, and the autowrap screens (with
  // margins): whatever they show, the test goes on through them.
  // Return, then the host's next screen (it answers with new output).
  auto next = [&](const std::string& text) {
    // Sampled before typing, so the wait needs output newer than the key. Two screens in a row can
    // hold the same text, as the two autowrap ones do, and the old screen would otherwise satisfy
    // the search at once.
    const size_t before = hostBytes;
    Type("\r");
    return Shows([&] {
      return hostBytes > before && sim->Unread() == 0 && Screen().find(text) != std::string::npos;
    });
  };
  ASSERT_TRUE(next("Push <RETURN>"));
  ASSERT_TRUE(next("Test of autowrap")) << Screen();
  EXPECT_TRUE(At(3, 1, "I") && At(3, 80, "i") && At(20, 1, "Z") && At(20, 80, "z")) << Screen();
  SavePicture("autowrap");
  ASSERT_TRUE(next("Test of autowrap")) << Screen();  // the same at 132 columns
  ASSERT_TRUE(next("control characters inside ESC sequences")) << Screen();
  for (int r = 4; r <= 7; ++r) EXPECT_TRUE(At(r, 1, "A B C D E F G H I ")) << Screen();
  ASSERT_TRUE(next("leading zeros")) << Screen();
  EXPECT_TRUE(At(4, 1, "This is a correct sentence")) << Screen();
  ASSERT_TRUE(next("Choose test type:")) << Screen();

  // Terminal reports: the emulator's answers reach the host.
  auto choose = [&](const std::string& keys, const std::string& text) {
    const size_t before = hostBytes;
    Type(keys);
    return Shows([&] {
      return hostBytes > before && sim->Unread() == 0 && Screen().find(text) != std::string::npos;
    });
  };
  ASSERT_TRUE(choose("6\r", "Device Status Report (DSR)")) << Screen();
  ASSERT_TRUE(choose("3\r", "report cursor position")) << Screen();
  // The awaited title can appear before the reports have been exchanged, so this waits for the
  // closing prompt before the results are read.
  ASSERT_TRUE(Shows([this] { return Screen().find("Push <RETURN>") != std::string::npos; })) << Screen();
  // The host prints the answer it received and its verdict, so these lines prove the whole round
  // trip from emulator to program and back.
  EXPECT_NE(Screen().find("<27> [ 0 n  -- means \"TERMINAL OK\""), std::string::npos) << Screen();
  EXPECT_NE(Screen().find("R  -- OK"), std::string::npos) << Screen();
  ASSERT_TRUE(choose("\r", "Primary Device Attributes")) << Screen();
  ASSERT_TRUE(choose("4\r", "Push <RETURN>")) << Screen();
  EXPECT_NE(Screen().find("No options (vanilla VT100)"), std::string::npos) << Screen();
}

// The screen features with scrolling regions and origin mode, as the
// window shows them.
TEST_F(VtHostTest, ScrollRegionAndOriginModeScreens) {
  ASSERT_TRUE(MenuShown()) << Screen();
  // Also waits for the prompt, so the screen is complete and the program is ready for the next
  // key.
  auto step = [&](const std::string& keys, const std::string& text) {
    const size_t before = hostBytes;
    Type(keys);
    return Shows([&] {
      return hostBytes > before && sim->Unread() == 0 && Screen().find(text) != std::string::npos &&
             Screen().find("Push <RETURN>") != std::string::npos;
    });
  };
  // Return through the screens between until one shows `text`.
  auto until = [&](const std::string& text) {
    for (int i = 0; i < 10; ++i) {
      if (!step("\r", "")) return false;
      if (Screen().find(text) != std::string::npos) return true;
    }
    return false;
  };
  ASSERT_TRUE(step("2\r", "WRAP AROUND")) << Screen();
  SavePicture("wraparound");
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(Row(r), std::string(80, '*')) << Screen();
  ASSERT_TRUE(until("Soft scroll")) << Screen();
  SavePicture("softscroll");
  // Scrolled inside rows 12 and 13 only.
  EXPECT_TRUE(At(12, 1, "Push <RETURN>")) << Screen();
  EXPECT_TRUE(At(13, 1, "Soft scroll down region [12..13] size 2 Line 29")) << Screen();
  EXPECT_EQ(Row(14), std::string(80, ' ')) << Screen();
  ASSERT_TRUE(until("Jump scroll")) << Screen();
  SavePicture("jumpscroll");
  ASSERT_TRUE(until("Origin mode test")) << Screen();
  SavePicture("origin-relative");
  // Inside a region of the whole screen with origin mode on, the last row is the screen's.
  EXPECT_NE(Row(23).find("This line should be the one above the bottom of the screen."), std::string::npos)
      << Screen();
  EXPECT_NE(Row(24).find("Origin mode test. This line should be at the bottom of the screen."), std::string::npos)
      << Screen();
  // The same words stand on the previous screen, so it is the new host output that tells the two
  // apart.
  ASSERT_TRUE(step("\r", "Origin mode test")) << Screen();
  SavePicture("origin-absolute");
  EXPECT_NE(Row(24).find("This line should be at the bottom of the screen."), std::string::npos) << Screen();
}

}  // namespace
