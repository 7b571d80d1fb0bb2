// The line's serial port against the modem simulator: set-up, rings and the
// answer, caller identification, data calls, port sharing, dialling for
// other programs and the release of the port.
#include <cstring>
#include <functional>

#include "kxcmmn1.h"
#include "kxcomm2.h"
#include "line_fixture.h"
#include "modemcall.h"
#include "pqmessages.h"
#include "testenv.h"

namespace {

using modemsim::Result;

// The line answered a call by itself (its auto-answer light went on).
bool Answered(CLineController& line) {
  // The monitor pointer is null once the port has been released, so the answer is then false
  // rather than a crash. The light stays on after a call; a test that takes several calls on one
  // port must turn it off before the next one.
  return line.monitor && line.monitor->GetLight(KXLIGHT_AUTOANSWER) == KXLIGHT_ON;
}

// What the engine was asked to receive with (the call type), or -1.
int ReceiveCallType(const FakeProgram& engine) {
  // Request 7 asks the engine to receive, and its block begins with the call type as a 16-bit
  // value. The -1 covers both a request that was not sent and a recorded block shorter than two
  // bytes.
  const auto* r = engine.Find(7);
  return r && r->block.size() >= 2 ? le::Get16(r->block.data(), 0) : -1;
}

TEST_F(LinePortTest, PortIsSetUpFromTheDefaultConnectionFile) {
  char home[260];
  CQSETUPPROFILE().GETPROFILE(ELONG_HOMEDIR, home, sizeof home);
  // The file has to be in the home folder before OpenPort, because the port takes its speed and
  // framing from it while it is being set up.
  testenv::WriteFile(std::string(home) + "/default.pqc", "[Settings]\nBaudRate=2400\nParity=Even\nBits=7\nStopBits=2\n");
  OpenPort();
  EXPECT_EQ(line->port->BAUDRATE(), 2400);
  EXPECT_EQ(line->port->PARITY(), 'E');
  EXPECT_EQ(line->port->DATALENGTH(), 7);
  EXPECT_EQ(line->port->STOPBITS(), 2);
  std::remove((std::string(home) + "/default.pqc").c_str());
  // With the file removed, the same name yields the built-in settings: 19200 baud, no parity, 8
  // data bits, 1 stop bit.
  const PqcSettings d = ReadConnectionFile("DEFAULT.PQC");
  EXPECT_EQ(d.baudRate, 19200);
  EXPECT_EQ(d.parity, 'N');
  EXPECT_EQ(d.dataBits, 8);
  EXPECT_EQ(d.stopBits, 1);
  // Another file by its name; values the line cannot run at take the defaults.
  testenv::WriteFile(std::string(home) + "/OTHER.PQC", "[Settings]\nBaudRate=fast\nParity=Odd\nBits=12\nStopBits=9\n");
  // The name is accepted with a leading backslash. Values are judged one by one: "fast", 12 and 9
  // fall back to 19200, 8 and 1, while the valid Parity=Odd in the same file is kept.
  const PqcSettings o = ReadConnectionFile("\\OTHER.PQC");
  EXPECT_EQ(o.baudRate, 19200);
  EXPECT_EQ(o.parity, 'O');
  EXPECT_EQ(o.dataBits, 8);
  EXPECT_EQ(o.stopBits, 1);
}

TEST_F(LinePortTest, ThirdRingAnswersAsFax) {
  // Item 151 is the number of rings before the line answers.
  SetNum(151, 3);
  OpenPort();
  // Waiting for the count after each ring proves that both were counted and that neither started
  // the answer, before the third one is sent.
  for (int ring = 1; ring <= 2; ++ring) {
    sim->Send(Result("RING"));
    ASSERT_TRUE(WaitFor([&] { return line->ringCount == ring; })) << ring;
  }
  EXPECT_TRUE(engine->got.empty());
  sim->Send(Result("RING"));
  ASSERT_TRUE(WaitFor([&] { return engine->Find(7) != nullptr; }));
  EXPECT_EQ(ReceiveCallType(*engine), CT_FAX);
  EXPECT_EQ(line->ringCount, 0);
  EXPECT_EQ(line->busy, 1);
}

TEST_F(LinePortTest, APauseOfTwentySecondsStartsTheCountAgain) {
  SetNum(151, 3);
  OpenPort();
  // The tick clock is set by hand before the first ring, so the pauses between rings are simulated
  // and the test doesn't wait for them.
  PelquinSetTickCount(1000000);
  sim->Send(Result("RING"));
  ASSERT_TRUE(WaitFor([&] { return line->ringCount == 1; }));
  PelquinAdvanceTicks(19000);
  sim->Send(Result("RING"));
  ASSERT_TRUE(WaitFor([&] { return line->ringCount == 2; }));
  // The 19000 ms pause above kept the count going to 2. A pause of 20001 ms passes the limit, and
  // the count drops to 0 with no further ring; the next ring is then number 1 again.
  PelquinAdvanceTicks(20001);
  ASSERT_TRUE(WaitFor([&] { return line->ringCount == 0; }));
  sim->Send(Result("RING"));
  ASSERT_TRUE(WaitFor([&] { return line->ringCount == 1; }));
  EXPECT_TRUE(engine->got.empty());
}

TEST_F(LinePortTest, RingsBelowOneAnswerOnlyARing) {
  SetNum(151, 0);
  OpenPort();
  sim->Send(Result("OK"));
  sim->Send("stray bytes\r\n");
  // Both counts at zero mean the port has received and read the stray bytes, so the checks below
  // judge handled input and not input still on its way.
  ASSERT_TRUE(WaitFor([&] { return line->port->RXCOUNT() == 0 && line->port->UNREADCOUNT() == 0; }));
  // The condition can't come true, so this simply runs messages for 300 ms and gives a wrong
  // answer time to show itself.
  WaitFor([] { return false; }, 300);
  EXPECT_TRUE(engine->got.empty());
  EXPECT_FALSE(Answered(*line));
  // A ring is answered.
  sim->Send(Result("RING"));
  ASSERT_TRUE(WaitFor([&] { return engine->Find(7) != nullptr; }));
  // The order counts as well as the set: the engine gets requests 9 and 4 before it is asked to
  // receive with 7.
  EXPECT_EQ(engine->Codes(), (std::vector<WPARAM>{9, 4, 7}));
}

TEST_F(LinePortTest, AnswerModeDecidesWhatTakesTheCall) {
  struct Case {
    const char* mode;
    bool fax;
  } cases[] = {{"Voice", false}, {"Never", false}, {"Auto", true}};
  for (const auto& c : cases) {
    SetShort(107, c.mode);
    OpenPort();
    sim->Send(Result("RING"));
    ASSERT_TRUE(WaitFor([&] { return Answered(*line); })) << c.mode;
    // Voice and Never should bring no receive request, so 200 ms is just a chance for a wrong one
    // to appear. Auto gets the full time because the request is expected.
    WaitFor([&] { return engine->Find(7) != nullptr; }, c.fax ? 5000 : 200);
    EXPECT_EQ(engine->Find(7) != nullptr, c.fax) << c.mode;
    if (c.fax) {
      EXPECT_EQ(ReceiveCallType(*engine), CT_AUTO);
    }
    ASSERT_EQ(line->ReleasePort(), 1);
    line.reset();
    // The engine window outlives the controller, so its records are cleared here; a request left
    // from one mode would be taken for the next mode's.
    engine->got.clear();
  }
}

// The identification comes between the first and the second ring, or (as
// most modems send it) before the first ring; either way the data call is
// handed over with the caller in its block.
TEST_F(LinePortTest, CallerIdentificationReachesTheConnectionBlock) {
  SetNum(138, 1);
  SetNum(151, 2);
  SetShort(107, "Data");
  FakeProgram script(PQ_SCRIPT_TITLE);
  script.blocks = {{8, kConnectBlockSize}};
  OpenPort();
  auto handedOver = [&](const char* name, const char* number, int callerId) {
    ASSERT_TRUE(WaitFor([&] { return script.Find(8) != nullptr; }));
    const auto* handed = script.Find(8);
    EXPECT_EQ(le::Get16(handed->block.data(), lineblk::ConnCallerIdAt), callerId);
    EXPECT_EQ(le::GetText(handed->block.data(), lineblk::ConnCallerNameAt, lineblk::ConnCallerNameSize), name);
    EXPECT_EQ(le::GetText(handed->block.data(), lineblk::ConnCallerNumberAt, lineblk::ConnCallerNumberSize),
              number);
    script.got.clear();
  };
  struct Case {
    const char* when;
    std::vector<std::string> sent;  // each taken by the line before the next
    const char* name;
    const char* number;
  } cases[] = {
      {"after the first ring", {Result("RING") + "\r\nNAME = JOHN SMITH\r\nNMBR = 5550199\r\n" + Result("RING")},
       "JOHN SMITH", "5550199"},
      {"before the first ring",
       {"\r\nDATE = 0103\r\nTIME = 1200\r\nNMBR = 5550123\r\nNAME = ANN LEE\r\n", Result("RING"), Result("RING")},
       "ANN LEE", "5550123"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    for (const std::string& bytes : c.sent) {
      sim->Send(bytes);
      ASSERT_TRUE(WaitFor([&] { return sim->Unread() == 0; }));
    }
    handedOver(c.name, c.number, 4);
  }

  // The next call brings no identification: nothing of the last caller stays.
  SetNum(138, 0);
  SetNum(151, 1);
  sim->Send(Result("RING"));
  handedOver("", "", 0);
}

TEST_F(LinePortTest, DataCallWithoutATakerIsHungUp) {
  SetShort(107, "Data");
  struct Case {
    bool terminal;
    LRESULT answer;
    bool hungUp;
  } cases[] = {{false, 0, true}, {true, 0, true}, {true, 1, false}};
  OpenPort();
  for (const auto& c : cases) {
    std::unique_ptr<FakeProgram> terminal;
    if (c.terminal) {
      terminal = std::make_unique<FakeProgram>(PQ_TERMINAL_TITLE);
      terminal->answers[5] = c.answer;
    }
    // The simulator's list of lines grows over all cases. Searching from this index keeps an ATZ
    // or ATH0 of an earlier case, or of the port's first set-up, out of the checks on the list.
    const size_t before = sim->Lines().size();
    // The light is still on from the previous case, and Answered would be true before this call
    // had been taken.
    line->monitor->SetLight(KXLIGHT_AUTOANSWER, KXLIGHT_OFF);
    sim->Send(Result("RING"));
    ASSERT_TRUE(WaitFor([&] { return Answered(*line); }));
    if (c.hungUp) {
      EXPECT_TRUE(sim->WaitForReceived("ATH0"));
      // The port is set up again for the next call.
      EXPECT_TRUE(WaitFor([&] {
        const auto lines = sim->Lines();
        for (size_t i = before; i < lines.size(); ++i)
          if (lines[i] == "ATZ") return true;
        return false;
      }));
    } else {
      WaitFor([] { return false; }, 300);
      const auto lines = sim->Lines();
      for (size_t i = before; i < lines.size(); ++i) EXPECT_NE(lines[i], "ATH0");
      ASSERT_NE(terminal->Find(5), nullptr);
    }
    if (terminal) {
      EXPECT_NE(terminal->Find(5), nullptr);
    }
  }
}

// The engine answered and found a data call that nobody takes: the port it
// gives back carries a live call.  No set-up string goes into the call; the
// call is left with the escape sequence, then hung up, then the port is set
// up - on a pseudo-terminal, which shows no carrier.
TEST_F(LinePortTest, ALiveCallHandedBackByTheEngineIsEscapedBeforeTheHangUp) {
  SetShort(107, "Auto");
  sim->SetGuardMs(200);
  OpenPort();
  ASSERT_EQ(line->StartReceiveJob(CT_AUTO), LINE_OK);
  sim->ForceConnected();
  // A pseudo-terminal shows no carrier, whatever the modem does.
  KxcommSetModelledCarrier(sim->SlavePath().c_str(), false);
  const size_t before = sim->Lines().size();
  const UINT share = RegisterWindowMessage(PQ_SHARE_PORT_MESSAGE);
  uint8_t block[kShareBlockSize] = {};
  EXPECT_EQ(line->SendMessage(share, 2, LPARAM(block)), 0);
  line->OnReceiveFaxEvent(7, LPARAM(Block(std::vector<uint8_t>(kConnectBlockSize, 0))));
  ASSERT_TRUE(sim->WaitForReceived("ATH0"));
  EXPECT_EQ(sim->Escapes(), 1);
  // ATH0 came in command mode, after the escape, and the set-up after it.
  EXPECT_TRUE(WaitFor([&] { return sim->Lines().size() >= before + 2; }));
  const auto lines = sim->Lines();
  ASSERT_GE(lines.size(), before + 2);
  EXPECT_EQ(lines[before], "ATH0");
  EXPECT_EQ(lines[before + 1], "ATZ");
  EXPECT_EQ(line->busy, 0);
}

TEST_F(LinePortTest, DataCallRefusedByTheScriptProgramIsHungUp) {
  SetShort(107, "Data");
  FakeProgram script(PQ_SCRIPT_TITLE);
  // An answer of 1 from the script program to request 8 refuses the call, the reverse of the
  // terminal, where 1 to request 5 accepts it.
  script.answers[8] = 1;
  OpenPort();
  const size_t before = sim->Lines().size();
  sim->Send(Result("RING"));
  ASSERT_TRUE(WaitFor([&] { return script.Find(8) != nullptr; }));
  EXPECT_TRUE(WaitFor([&] {
    const auto lines = sim->Lines();
    for (size_t i = before; i < lines.size(); ++i)
      if (lines[i] == "ATH0") return true;
    return false;
  }));
}

TEST_F(LinePortTest, HostLineItemsNeverWrittenKeepTheLineUp) {
  SetNum(144, 1);
  // Zeros stand for items that were not written. With the host switched on they would otherwise be
  // used as line settings; the port is expected at 19200, 8 and 1 instead.
  for (int item : {179, 180, 181}) SetNum(item, 0);
  SetShort(148, "ATZ");
  OpenPort();
  EXPECT_EQ(line->port->BAUDRATE(), 19200);
  EXPECT_EQ(line->port->DATALENGTH(), 8);
  EXPECT_EQ(line->port->STOPBITS(), 1);
}

TEST_F(LinePortTest, HostOnDataCallsLoadsTheHostFirst) {
  SetShort(107, "Data");
  SetNum(144, 1);
  SetNum(179, 38400);
  SetNum(180, 8);
  SetNum(181, 1);
  SetShort(149, "None");
  SetShort(150, "Hardware");
  SetShort(148, "ATZ");
  SetLong(15, "/nonexistent/kxscript");
  OpenPort();
  // The host's line settings, since every data call goes to the host.
  EXPECT_EQ(line->port->BAUDRATE(), 38400);
  sim->Send(Result("RING"));
  // The script program cannot start here: the call is hung up.
  EXPECT_TRUE(WaitFor([&] { return sim->Received().find("ATH0") != std::string::npos; }));
  // The host object exists even though its script program could not be started, and the status
  // text set while loading is still on the pane.
  ASSERT_NE(line->host, nullptr);
  EXPECT_EQ(Text(3, 1017), "Loading Host...");
}

TEST_F(LinePortTest, SharingMessageGivesAndTakesThePort) {
  OpenPort();
  // The number of this message is assigned at run time from its text, so programs that register
  // the same text get the same number.
  const UINT share = RegisterWindowMessage(PQ_SHARE_PORT_MESSAGE);
  uint8_t block[kShareBlockSize] = {};
  EXPECT_EQ(line->SendMessage(share, 1, LPARAM(block)), 2);
  EXPECT_EQ(line->SendMessage(share, 5, LPARAM(block)), 2);
  // A pseudo-terminal has no carrier signal, so it is modelled for the device path. Request 5
  // reports it: 2 without a carrier, 1 with one.
  KxcommSetModelledCarrier(sim->SlavePath().c_str(), true);
  EXPECT_EQ(line->SendMessage(share, 5, LPARAM(block)), 1);
  KxcommSetModelledCarrier(sim->SlavePath().c_str(), false);
  // Request 3 lends the port out and marks it as stolen; request 4 takes it back and returns the
  // panes to "Idle". The "busy" text is set in between so that this reset can be seen.
  EXPECT_EQ(line->SendMessage(share, 3, LPARAM(block)), 2);
  EXPECT_EQ(line->port->ISPORTSTOLEN(), 1);
  panes[1]->SetStatus("busy");
  EXPECT_EQ(line->SendMessage(share, 4, LPARAM(block)), 0);
  EXPECT_EQ(line->port->ISPORTSTOLEN(), 0);
  EXPECT_EQ(Text(1, 1017), "Idle");
  EXPECT_EQ(Text(0, 1017), "Idle");
  // Given back with request 2: the device is taken again and set up.
  EXPECT_EQ(line->SendMessage(share, 3, LPARAM(block)), 2);
  const size_t before = sim->Lines().size();
  EXPECT_EQ(line->SendMessage(share, 2, LPARAM(block)), 0);
  EXPECT_EQ(line->port->ISPORTSTOLEN(), 0);
  EXPECT_TRUE(WaitFor([&] { return sim->Lines().size() > before && sim->Lines().back() == "ATZ"; }));
}

TEST_F(LinePortTest, ReleasedPortIsUsedByNoHandler) {
  OpenPort();
  FakeProgram script(PQ_SCRIPT_TITLE);
  ASSERT_EQ(line->LoadHost(), 0);
  ASSERT_NE(line->host, nullptr);
  EXPECT_EQ(line->host->port, line->port);
  ASSERT_EQ(line->ReleasePort(), 1);
  // The host holds its own copies of the port and modem handler pointers. They must be cleared
  // together with the line's, or the host would go on using deleted objects.
  EXPECT_EQ(line->host->port, nullptr);
  EXPECT_EQ(line->host->modemHandler, nullptr);
  EXPECT_EQ(line->port, nullptr);
  EXPECT_EQ(line->monitor, nullptr);
  EXPECT_EQ(line->modemHandler, nullptr);
  EXPECT_EQ(line->portAvailable, 0);
  const UINT share = RegisterWindowMessage(PQ_SHARE_PORT_MESSAGE);
  uint8_t block[kShareBlockSize] = {};
  le::Put16(block, lineblk::ShareReasonAt, 5);
  // Requests and events that normally work on the port are run against null pointers here; the
  // test passes if they return without touching it.
  for (WPARAM w : {1, 2, 3, 4, 5, 6}) line->SendMessage(share, w, LPARAM(block));
  line->SendMessage(WM_COMMNOTIFY, 0, CN_EVENT);
  line->AnswerCall();
  line->HandOverDataCall(1);
  line->SetUpPort();
  line->OnSendFaxEvent(3, 0);
  line->OnReceiveFaxEvent(29, 0);
  line->OnHostEvent(29, 0);
  line->UnloadHost();
  EXPECT_EQ(line->DialNumber("5551234"), -1);
  sim->Send(Result("RING"));
  WaitFor([] { return false; }, 200);
  EXPECT_EQ(line->ringCount, 0);
  // Releasing a line that has no port reports success again, so a second call does no harm.
  EXPECT_EQ(line->ReleasePort(), 1);
}

TEST_F(LinePortTest, DialForAnotherProgramOnlyOnAnIdleLine) {
  // The speaker "On", volume "Medium" and detection "All" on the factory commands.
  sim->Expect("ATM2L2X4DT5551234", {Result("NO CARRIER")});
  OpenPort();
  line->busy = 1;
  EXPECT_EQ(line->DialNumber("5551234"), -1);
  line->busy = 0;
  line->hostLoaded = 1;
  EXPECT_EQ(line->DialNumber("5551234"), -1);
  line->hostLoaded = 0;
  EXPECT_EQ(line->DialNumber("555;ATH"), -1);
  EXPECT_EQ(line->DialNumber(std::string(300, '5').c_str()), -1);
  EXPECT_FALSE(sim->WaitForReceived("ATD", 100));
  EXPECT_EQ(line->DialNumber("5551234"), MCR_NOCARRIER);
  EXPECT_TRUE(sim->WaitForReceived("5551234"));
  line->port->CLOSE();
  EXPECT_EQ(line->DialNumber("5551234"), -1);
  line->port->REOPEN();
}

}  // namespace

namespace {

// A window whose posted message runs a test's action (here: what the
// frame's close would do while a modem wait runs the program's messages).
std::function<void()> g_action;
LRESULT CALLBACK ActionProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER + 1 && g_action) {
    g_action();
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(LinePortTest, PortIsNotReleasedWhileAModemCommandWaits) {
  OpenPort();
  WNDCLASS wc = {};
  wc.lpfnWndProc = ActionProc;
  wc.hInstance = AfxGetInstanceHandle();
  wc.lpszClassName = "LineTestAction";
  RegisterClass(&wc);
  HWND actor = CreateWindow("LineTestAction", nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, AfxGetInstanceHandle(), nullptr);
  // Starting at -1 separates an action that did not run at all from a release that was refused,
  // which gives 0.
  int released = -1;
  g_action = [&] { released = line->ReleasePort(); };
  // The modem does not answer the set-up command, so its wait runs on.
  sim->SetDefaultReply("");
  PostMessage(actor, WM_USER + 1, 0, 0);
  // The message posted above waits in the queue until this call waits for the modem and runs
  // messages. ReleasePort is thus entered from inside SetUpPort, and it must refuse, or SetUpPort
  // would return into a deleted port.
  line->SetUpPort();
  EXPECT_EQ(released, 0);
  EXPECT_NE(line->port, nullptr);
  EXPECT_NE(line->modemHandler, nullptr);
  // The action refers to a local variable and to the fixture, so it must not outlive this test.
  g_action = nullptr;
  DestroyWindow(actor);
  EXPECT_EQ(line->ReleasePort(), 1);
}

}  // namespace
