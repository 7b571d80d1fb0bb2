// The serial port over a real pseudo-terminal, with the modem simulator at
// the other end.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <poll.h>
#include <termios.h>

#include "testenv.h"

#include "kxcomm2.h"
#include "modemsim.h"

namespace {

// Bounded wait until the port holds at least n bytes.
bool WaitForRx(GFSERIAL& port, unsigned n, int timeoutMs = 5000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (port.RXCOUNT() < n) {
    if (std::chrono::steady_clock::now() > end) return false;
    // Sleeps until data arrives, but for 10 ms at most, so the loop keeps checking the time limit.
    // Success is judged by RXCOUNT and not by the result of poll.
    pollfd p{port.DESCRIPTOR(), POLLIN, 0};
    poll(&p, 1, 10);
  }
  return true;
}

// Takes a COM name or a device path. The null is the window for notices, so these ports post none.
// A failed open still returns a port; the caller learns of it from GETCOMMERROR.
std::unique_ptr<GFSERIAL> OpenPort(const std::string& name) {
  return std::make_unique<GFSERIAL>(1, name.c_str(), nullptr, 11, 12, 0x4000, 0x4000, 0, 0);
}

TEST(SerialPortNames, ComNamesFollowWinIniPorts) {
  modemsim::ModemSim sim;
  ASSERT_TRUE(WriteProfileString("ports", "COM3", sim.SlavePath().c_str()));
  // This entry holds line settings and not a device path, so COM2 must keep its default,
  // /dev/ttyS1.
  ASSERT_TRUE(WriteProfileString("ports", "COM2", "9600,n,8,1"));
  struct Case {
    const char* name;
    std::string device;  // empty: no device
  } cases[] = {
      {"COM3", sim.SlavePath()},  {"com3:", sim.SlavePath()}, {"COM2", "/dev/ttyS1"},
      {"COM1", "/dev/ttyS0"},     {"COM5", ""},               {"LPT1", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    auto port = OpenPort(c.name);
    std::string dev = port->DEVICEPATH();
    // Only the last part of the path is compared, from its final slash on: "/dev/ttyS1" is looked
    // for as "/ttyS1".
    if (c.device.empty())
      EXPECT_EQ(dev, "") << c.name;
    else
      EXPECT_NE(dev.find(c.device.substr(c.device.rfind('/'))), std::string::npos) << c.name << " -> " << dev;
  }
  auto good = OpenPort("COM3");
  EXPECT_EQ(good->GETCOMMERROR(), 0);
}

TEST(SerialPortNames, WhatIsNoTtyCannotBeOpened) {
  std::string file = testenv::MakeTempDir("notatty") + "/file";
  testenv::WriteFile(file, "x");
  // An ordinary file, a path that does not exist and a name that is no COM port must all end in
  // the same error.
  for (const std::string& name : {file, std::string("/nonexistent/tty"), std::string("LPT1")}) {
    auto port = OpenPort(name);
    EXPECT_EQ(port->GETCOMMERROR(), KXCOMM_ERR_OPEN) << name;
    EXPECT_EQ(port->GETCOMMERROR(), KXCOMM_ERR_OPEN) << "a second call still fails: " << name;
    // A port without a device takes no bytes and holds none, so callers get counts of 0.
    EXPECT_EQ(port->PUTSTRING("AT", -2), 0u);
    EXPECT_EQ(port->RXCOUNT(), 0u);
  }
}

class SerialPort : public ::testing::Test {
 protected:
  void SetUp() override {
    port = OpenPort(sim.SlavePath());
    ASSERT_EQ(port->GETCOMMERROR(), 0);
  }
  // Asks the terminal itself through the port's descriptor, so the tests see what was really
  // applied and not what the port remembers.
  termios Settings() {
    termios t{};
    tcgetattr(port->DESCRIPTOR(), &t);
    return t;
  }
  // Members are destroyed in reverse order, so the port closes before the simulator at its other
  // end goes. Keep this order.
  modemsim::ModemSim sim;
  std::unique_ptr<GFSERIAL> port;
};

TEST_F(SerialPort, SetupTakesTheNearestTermiosCanDo) {
  // 7200 and 14400 lie exactly halfway between two speeds and take the higher one. Data bits are
  // held to 5 through 8, so 4 becomes 5 and 9 becomes 8; a stop value of 3 becomes 2, and an
  // unknown parity becomes 'N'.
  struct Case {
    long speed;
    char parity;
    int bits, stop;
    long actual;
    char appliedParity;
    int appliedBits, appliedStop;
  } cases[] = {
      {19200, 'N', 8, 1, 19200, 'N', 8, 1},
      {2400, 'E', 7, 1, 2400, 'E', 7, 1},
      {9600, 'o', 8, 2, 9600, 'O', 8, 2},
      {7200, 'N', 8, 1, 9600, 'N', 8, 1},      // between 4800 and 9600
      {14400, 'N', 8, 1, 19200, 'N', 8, 1},    // between 9600 and 19200
      {115200, 'M', 4, 3, 115200, 'M', 5, 2},  // 4 data bits, 1.5 stop bits
      {300, 'x', 9, 1, 300, 'N', 8, 1},        // unknown parity, too many bits
  };
  for (const Case& c : cases) {
    // An adjusted setting is no error: SETUP still gives 0. BAUDRATE keeps the speed asked for,
    // while ACTUALBAUDRATE tells the one in use.
    EXPECT_EQ(port->SETUP(c.speed, c.parity, c.bits, c.stop), 0) << c.speed;
    EXPECT_EQ(port->BAUDRATE(), c.speed);
    EXPECT_EQ(port->ACTUALBAUDRATE(), c.actual) << c.speed;
    EXPECT_EQ(port->PARITY(), c.appliedParity) << c.speed;
    EXPECT_EQ(port->DATALENGTH(), c.appliedBits) << c.speed;
    EXPECT_EQ(port->STOPBITS(), c.appliedStop) << c.speed;
    // The pseudo-terminal keeps the speed and the stop bits (its framing
    // is fixed at 8 bits without parity).
    termios t = Settings();
    // Termios speeds are constants and not plain numbers, so the number is mapped before
    // comparing.
    speed_t expected = c.actual == 9600 ? B9600 : c.actual == 19200 ? B19200 : c.actual == 2400 ? B2400
                     : c.actual == 300 ? B300 : B115200;
    EXPECT_EQ(cfgetospeed(&t), expected) << c.speed;
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.appliedStop == 2) << c.speed;
  }
}

TEST_F(SerialPort, HandshakeModes) {
  struct Case {
    int mode, detail;
    const char* text;
    bool rtscts, xon;
  } cases[] = {
      {0, 0, nullptr, false, false},
      {4, 11, nullptr, true, false},
      {1, 1, nullptr, false, true},
      {0, 0, "Hardware (RTS/CTS)", true, false},
      {0, 0, "Software (XON/XOFF)", false, true},
      {0, 0, "None", false, false},
  };
  // The cases share one port, so each also shows that the flags of the one before are cleared:
  // "None" must switch off the XON/XOFF set just before it.
  for (const Case& c : cases) {
    if (c.text)
      port->SETHANDSHAKE(c.text);
    else
      port->SETHANDSHAKE(c.mode, c.detail);
    termios t = Settings();
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.rtscts) << c.mode << (c.text ? c.text : "");
    EXPECT_EQ((t.c_iflag & IXON) != 0, c.xon) << c.mode << (c.text ? c.text : "");
  }
}

TEST_F(SerialPort, WritesAndReads) {
  // A length of -2 sends the whole string and a carriage return, so "ATZ" counts 4. With -1 the
  // string goes as it is, so "AT&F" is 4 as well, and a positive length sends that many
  // characters.
  EXPECT_EQ(port->PUTSTRING("ATZ", -2), 4u);
  EXPECT_EQ(port->PUTSTRING("AT&F", -1), 4u);
  EXPECT_EQ(port->PUTSTRING("ABCDEF", 3), 3u);
  unsigned sent = 0;
  // PUTBUFFER reports success as 0 and gives the count through the pointer, unlike PUTSTRING,
  // which returns the count.
  EXPECT_EQ(port->PUTBUFFER("\r", 1, &sent), 0);
  EXPECT_EQ(sent, 1u);
  EXPECT_EQ(port->WRITECHAR('!'), 1);
  // One comparison covers all five writes, so their order and the single added carriage return are
  // checked together.
  ASSERT_TRUE(sim.WaitForReceived("ATZ\rAT&FABC\r!"));

  sim.Send("hello world");
  ASSERT_TRUE(WaitForRx(*port, 11));
  char buf[32] = {};
  EXPECT_EQ(port->GETBUFFER(buf, 5), 5u);
  EXPECT_EQ(std::string(buf, 5), "hello");
  // What a reader gives back comes first again.
  port->UNREAD("lo", 2);
  // Of 11 bytes 5 were read, which leaves the 6 of " world"; the 2 given back make 8.
  EXPECT_EQ(port->RXCOUNT(), 8u);
  char c = 0;
  EXPECT_EQ(port->READCHAR(&c), 1);
  EXPECT_EQ(c, 'l');
  // Asking for 32 bytes gives just the 7 there are, without waiting for more.
  EXPECT_EQ(port->GETBUFFER(buf, sizeof buf), 7u);
  EXPECT_EQ(std::string(buf, 7), "o world");
  EXPECT_EQ(port->READCHAR(&c), 0);

  sim.Send("stale");
  ASSERT_TRUE(WaitForRx(*port, 5));
  // A flush has to drop bytes given back as well as those that arrived from the line.
  port->UNREAD("x", 1);
  port->RXFLUSH(0);
  EXPECT_EQ(port->RXCOUNT(), 0u);
}

TEST_F(SerialPort, DtrLowIsSeenAtTheOtherEndAndDropsTheCarrier) {
  // Each CARRIER check in this test follows a STATUS call, so it tells the state of the line at
  // that point.
  port->STATUS();
  EXPECT_EQ(port->CARRIER(), 0);
  sim.ForceConnected();
  port->STATUS();
  EXPECT_EQ(port->CARRIER(), 1);
  port->DTR(0);
  ASSERT_TRUE(sim.WaitForCarrier(false));
  EXPECT_EQ(sim.DtrDrops(), 1);
  port->STATUS();
  EXPECT_EQ(port->CARRIER(), 0);
  port->DTR(1);
  // DTR back: the line runs at its speed again.
  termios t = Settings();
  // SETUP was not called in this test, so 19200 is the speed the port took when it was opened.
  EXPECT_EQ(cfgetospeed(&t), (speed_t)B19200);
  EXPECT_TRUE(WaitForRx(*port, 1));  // the modem's NO CARRIER
}

TEST_F(SerialPort, MonitorFollowsTheLines) {
  CQMODEMMONITOR monitor(nullptr, nullptr);
  std::vector<std::pair<int, int>> changes;
  monitor.SetListener([&](int light, int state) { changes.push_back({light, state}); });
  // Attaching brings the lamps up to date at once: DTR already shows on, without any change on the
  // line.
  port->ATTACHMODEMMONITOR(&monitor);
  EXPECT_EQ(monitor.GetLight(KXLIGHT_DTR), KXLIGHT_ON);
  EXPECT_EQ(monitor.GetLight(KXLIGHT_CD), KXLIGHT_OFF);
  sim.ForceConnected();
  // The carrier change reaches the monitor when the port is next given idle time.
  port->ONIDLE();
  EXPECT_EQ(monitor.GetLight(KXLIGHT_CD), KXLIGHT_ON);
  port->PUTSTRING("data", -1);
  // Sending makes the TX lamp blink until the next ONIDLE, which turns it off.
  EXPECT_EQ(monitor.GetLight(KXLIGHT_TX), KXLIGHT_BLINK);
  port->ONIDLE();
  EXPECT_EQ(monitor.GetLight(KXLIGHT_TX), KXLIGHT_OFF);
  // Attaching and sending may have left notices of their own; only the three calls below are to be
  // counted.
  changes.clear();
  monitor.SETOFFHOOK(KXLIGHT_ON);
  monitor.SETOFFHOOK(KXLIGHT_ON);  // no change, no notice
  monitor.SETFAX(7);               // out of range reads as off, which it already is
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], std::make_pair((int)KXLIGHT_OFFHOOK, KXLIGHT_ON));
  const short pos[20] = {5, 84, 100};
  monitor.SETLIGHTPOS(1, pos, 8);
  EXPECT_EQ(monitor.LIGHTCOUNT(), 8);
  EXPECT_EQ(monitor.LIGHTPOSITIONS()[1], 84);
}

TEST_F(SerialPort, AMonitorLeavesThePortWhenItGoes) {
  auto first = std::make_unique<CQMODEMMONITOR>(nullptr, nullptr);
  port->ATTACHMODEMMONITOR(first.get());
  first.reset();  // the port must not feed a deleted monitor
  port->PUTSTRING("x", -1);
  port->ONIDLE();

  // A port feeds one monitor at a time, so attaching another takes the first one's place.
  CQMODEMMONITOR second(nullptr, nullptr), third(nullptr, nullptr);
  port->ATTACHMODEMMONITOR(&second);
  port->ATTACHMODEMMONITOR(&third);  // replaces the second
  port->PUTSTRING("y", -1);
  EXPECT_EQ(third.GetLight(KXLIGHT_TX), KXLIGHT_BLINK);
  EXPECT_EQ(second.GetLight(KXLIGHT_TX), KXLIGHT_OFF);
  // Turns the TX lamp off, so that the blinking checked at the end can only come from the last
  // write.
  port->ONIDLE();
  {
    // A monitor that was replaced detaches nothing when it goes.
    auto replaced = std::make_unique<CQMODEMMONITOR>(nullptr, nullptr);
    port->ATTACHMODEMMONITOR(replaced.get());
    port->ATTACHMODEMMONITOR(&third);
  }
  port->PUTSTRING("z", -1);
  EXPECT_EQ(third.GetLight(KXLIGHT_TX), KXLIGHT_BLINK);
  // The port is a fixture member and would otherwise outlive the monitors of this test; the reset
  // forces the opposite order.
  port.reset();  // the port goes first: the monitor forgets it
}

TEST_F(SerialPort, SharingGivesTheDeviceAwayAndBack) {
  EXPECT_EQ(port->ISPORTSTOLEN(), 0);
  EXPECT_EQ(port->SAFETODESTROY(), 1);
  // Settings other than the opening ones, so that the check after REOPEN can tell restored
  // settings from fresh ones.
  ASSERT_EQ(port->SETUP(2400, 'E', 7, 1), 0);
  EXPECT_EQ(port->CLOSE(), 0);
  EXPECT_EQ(port->ISPORTSTOLEN(), 1);
  EXPECT_EQ(port->DESCRIPTOR(), -1);
  // While the device is given away a write takes nothing, and the error is KXCOMM_ERR_CLOSED and
  // not the one for a failed open.
  EXPECT_EQ(port->PUTSTRING("AT", -2), 0u);
  EXPECT_EQ(port->GETCOMMERROR(), KXCOMM_ERR_CLOSED);
  EXPECT_EQ(port->REOPEN(), 0);
  EXPECT_EQ(port->ISPORTSTOLEN(), 0);
  termios t = Settings();
  EXPECT_EQ(cfgetospeed(&t), (speed_t)B2400) << "settings survive the hand-over";
  EXPECT_EQ(port->PUTSTRING("AT", -2), 3u);
  EXPECT_TRUE(sim.WaitForReceived("AT\r"));

  // A wait holds the port, and so does a started data connection.
  port->COMMNOTIFY(2, 0, -1, -1);
  EXPECT_EQ(port->SAFETODESTROY(), 0);
  port->COMMNOTIFY(3, 0, -1, -1);
  EXPECT_EQ(port->SAFETODESTROY(), 1);
  KXCOMMCONNECTSETUPSTRUCT setup = {0, 0, 0, 1};
  EXPECT_EQ(port->OPENCONNECTION(0, nullptr, &setup), 0);
  // Once the connection has started, the port may not be destroyed until CLOSECONNECTION.
  port->STARTCONNECTION();
  EXPECT_EQ(port->SAFETODESTROY(), 0);
  port->CLOSECONNECTION();
  EXPECT_EQ(port->SAFETODESTROY(), 1);
}

// Mode 2 remembers the mode in force and mode 3 goes back to it. Waits are not counted: in 1, 2,
// 2, 3, 3 the second 2 does not replace the remembered 1, the first 3 already returns to 1 and the
// next changes nothing. After mode 0 a wait ends in 0.
TEST_F(SerialPort, NotificationModesNestAroundWaits) {
  struct Step {
    int mode, expected;
  } steps[] = {{1, 1}, {2, 2}, {2, 2}, {3, 1}, {3, 1}, {0, 0}, {2, 2}, {3, 0}};
  for (const Step& s : steps) {
    port->COMMNOTIFY(s.mode, 0, -1, -1);
    EXPECT_EQ(port->NOTIFYMODE(), s.expected) << "after mode " << s.mode;
  }
}

}  // namespace

namespace {

// The window procedure can only report to the tests through globals: the number of notices and the
// parameters of the last one.
int g_notices;
WPARAM g_noticeWParam;
LPARAM g_noticeLParam;

LRESULT CALLBACK NoticeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMNOTIFY) {
    ++g_notices;
    g_noticeWParam = wParam;
    g_noticeLParam = lParam;
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Serves messages until a notice came or the time ran out.
bool PumpUntilNotice(int timeoutMs = 5000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Only notices handled from here on count, so an earlier one cannot satisfy a later wait.
  int before = g_notices;
  // The timer wakes the wait for messages, so the time limit holds.
  UINT timer = SetTimer(nullptr, 0, 10, nullptr);
  while (g_notices == before && std::chrono::steady_clock::now() < end) {
    MSG msg;
    if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
      DispatchMessage(&msg);
    else
      WaitMessage();
  }
  // A timer left behind would keep posting messages to this thread after the wait.
  KillTimer(nullptr, timer);
  return g_notices > before;
}

TEST(SerialNotices, ArrivingDataPostsCommNotifyWhileNotificationsAreOn) {
  WNDCLASS wc{};
  wc.lpfnWndProc = NoticeProc;
  wc.lpszClassName = "SerialNoticeTest";
  RegisterClass(&wc);
  HWND hwnd = CreateWindow("SerialNoticeTest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  modemsim::ModemSim sim;
  GFSERIAL port(1, sim.SlavePath().c_str(), hwnd, 11, 12, 0x4000, 0x4000, 0, 0);
  ASSERT_EQ(port.GETCOMMERROR(), 0);
  g_notices = 0;
  // Mode 1 switches the notices on before the simulator sends anything.
  port.COMMNOTIFY(1, 0, -1, -1);
  sim.Send("\r\nRING\r\n");
  ASSERT_TRUE(PumpUntilNotice());
  // The notice carries the descriptor, so the receiver can tell which port it came from.
  EXPECT_EQ(g_noticeWParam, (WPARAM)port.DESCRIPTOR());
  EXPECT_EQ(g_noticeLParam & CN_EVENT, CN_EVENT);
  // Unread data gives no second notice until the port is re-armed.
  sim.Send("more");
  // A missing notice can only be shown by waiting, so a short limit of 200 ms is used.
  EXPECT_FALSE(PumpUntilNotice(200));
  char buf[64];
  // Reading out the old data and then resetting re-arms the port for the next arrival.
  port.GETBUFFER(buf, sizeof buf);
  port.RESETCOMMNOTIFY();
  sim.Send("\r\nRING\r\n");
  EXPECT_TRUE(PumpUntilNotice()) << "every arrival while notifications are on";
  // Notices are switched off before their window goes; the port itself lives until the end of the
  // test.
  port.COMMNOTIFY(0, 0, -1, -1);
  DestroyWindow(hwnd);
}

}  // namespace
