// The script program as the line controller drives it: host loading, data
// calls handed over at the ring count or by the fax engine, hang-up on
// command and by the far end, and the port lent and given back.
#include "modemsim.h"
#include "pqmessages.h"
#include "programs_fixture.h"
#include "scriptprog.h"
#include "testenv.h"
#include "win/bytes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace script;
using modemsim::Action;
using modemsim::Result;

constexpr UINT kHost = WM_PQ_HOSTEVENT;
// Offset of the caller's name in the connection block, a text field of 80 bytes. Connection()
// writes it there and the ring test reads it back from the same place in the block the program
// reports.
constexpr size_t kCallerName = 110;

class ScriptTest : public progtest::ProgramTest {
 protected:
  void SetUp() override { StartProgram("kxscript", PQ_SCRIPT_TITLE); }
  // Sent, so the program's own return value comes back: the tests expect 0 for a command that was
  // accepted and nonzero for one refused, while the query commands answer 0 or 1.
  LRESULT Command(int command, LPARAM lParam = 0) { return SendMessage(window, WM_PQ_SCRIPTCMD, command, lParam); }
  HGLOBAL Connection(const char* caller) {
    // The rest of the block stays zero, so a field found nonzero in the reported block, such as
    // the connect time, must have been filled in by the program.
    std::vector<uint8_t> b(kConnectBlockSize, 0);
    le::SetText(b.data(), kCallerName, 80, caller);
    return KeepBlock(b);
  }
  // Brings the program to the state where a host script is loaded and waits for calls. Tests that
  // skip this step see HEV_NOTLOADED at the end of a call instead of a return to HEV_WAITING.
  void LoadHost() {
    // Window handles travel in these commands as their low 16 bits, hence the mask.
    ASSERT_EQ(0, Command(CMD_EVENTWINDOW, LPARAM(uintptr_t(line->Window()) & 0xFFFF)));
    ASSERT_EQ(0, Command(CMD_RESETHOST));
    ASSERT_EQ(0, Command(CMD_STARTHOST));
    std::vector<uint8_t> path(kHostPathSize, 0);
    le::SetText(path.data(), 0, kHostPathSize, "/scripts/HOST.SRP");
    // Posted, so nothing is known of the outcome when the call returns; the wait for HEV_WAITING
    // below is what shows that loading has finished.
    PostMessage(window, WM_PQ_SCRIPTCMD, CMD_RUNSCRIPT, LPARAM(KeepBlock(path)));
    ASSERT_TRUE(progtest::WaitFor([&] { return line->Has(kHost, HEV_WAITING); }));
  }
  bool WaitEvent(int event) { return progtest::WaitFor([&] { return line->Has(kHost, event); }); }
};

TEST_F(ScriptTest, HostLoadsAndSaysSo) {
  EXPECT_EQ(0, Command(CMD_HOSTMODE));
  LoadHost();
  EXPECT_EQ((std::vector<int>{HEV_LOADED, HEV_WAITING}), line->Events(kHost));
  EXPECT_EQ(1, Command(CMD_HOSTMODE));
  EXPECT_TRUE(line->PortRequests().empty());
}

// No host is loaded here, so the call ends with HEV_LOGGEDOFF followed by HEV_NOTLOADED.
TEST_F(ScriptTest, RingCallIsAnsweredReportedAndHungUpOnCommand) {
  // The modem's reply has to be in place before the command is posted, since the program may dial
  // into it at any moment after that.
  sim->Expect("ATA", {Result("CONNECT 2400")}, Action::Connect);
  PostMessage(window, WM_PQ_SCRIPTCMD, CMD_RINGCALL, LPARAM(Connection("ACME Ltd")));
  ASSERT_TRUE(WaitEvent(HEV_CALLER));
  EXPECT_EQ((std::vector<int>{HEV_ANSWERING, HEV_MODEM, HEV_CALLER}), line->Events(kHost));
  const progtest::Recorded* modem = line->Last(kHost, HEV_MODEM);
  ASSERT_EQ(kConnectBlockSize, modem->block.size());
  EXPECT_EQ("CONNECT 2400", le::GetText(modem->block.data(), lineblk::ConnDescriptionAt, lineblk::ConnDescriptionSize));
  EXPECT_EQ("ACME Ltd", le::GetText(modem->block.data(), kCallerName, 80));
  EXPECT_NE(0u, le::Get32(modem->block.data(), lineblk::ConnTimeAt));
  // While the call stands there is one port request, 3. The 4 joins it only after the hang-up,
  // which the last check of this test looks for.
  EXPECT_EQ((std::vector<int>{3}), line->PortRequests());
  EXPECT_TRUE(sim->Carrier());

  PostMessage(window, WM_PQ_SCRIPTCMD, CMD_HANGUP, 0);
  ASSERT_TRUE(WaitEvent(HEV_NOTLOADED));
  EXPECT_TRUE(sim->WaitForCarrier(false));
  EXPECT_EQ((std::vector<int>{HEV_ANSWERING, HEV_MODEM, HEV_CALLER, HEV_LOGGEDOFF, HEV_NOTLOADED}),
            line->Events(kHost));
  EXPECT_EQ((std::vector<int>{3, 4}), line->PortRequests());
}

TEST_F(ScriptTest, EngineCallIsTakenAsItStandsUntilTheFarEndHangsUp) {
  LoadHost();
  // The carrier is up before the command arrives, as when the fax engine has already answered. The
  // program must then neither report HEV_ANSWERING nor send ATA.
  sim->ForceConnected();
  PostMessage(window, WM_PQ_SCRIPTCMD, CMD_ENGINECALL, LPARAM(Connection("Caller")));
  ASSERT_TRUE(WaitEvent(HEV_CALLER));
  EXPECT_FALSE(line->Has(kHost, HEV_ANSWERING));
  sim->DropCarrier();
  ASSERT_TRUE(WaitEvent(HEV_LOGGEDOFF));
  // LoadHost already left a HEV_WAITING in the record, so asking whether one exists would succeed
  // at once. Looking at the last event waits for the new one that follows the log-off.
  ASSERT_TRUE(progtest::WaitFor([&] { return line->Events(kHost).back() == HEV_WAITING; }));
  EXPECT_EQ((std::vector<int>{3, 4}), line->PortRequests());
  for (const std::string& l : sim->Lines()) EXPECT_NE("ATA", l);
}

TEST_F(ScriptTest, AnswerWithoutAConnectionGivesThePortBack) {
  sim->Expect("ATA", {Result("NO CARRIER")});
  PostMessage(window, WM_PQ_SCRIPTCMD, CMD_RINGCALL, LPARAM(Connection("")));
  ASSERT_TRUE(WaitEvent(HEV_NOTLOADED));
  // HEV_MODEM belongs to a connection that was made; a failed answer goes without it, yet the port
  // is still asked for and returned.
  EXPECT_FALSE(line->Has(kHost, HEV_MODEM));
  EXPECT_EQ((std::vector<int>{3, 4}), line->PortRequests());
}

TEST_F(ScriptTest, CommandsWithoutTheirBlockAndTransferCancel) {
  EXPECT_NE(0, Command(CMD_RINGCALL, 0));
  // A value that is no handle of a block, as opposed to the zero above; both must be refused
  // without an event or a port request.
  EXPECT_NE(0, Command(CMD_ENGINECALL, 0x7777));
  EXPECT_EQ(0, Command(CMD_CHAT, LPARAM(uintptr_t(window) & 0xFFFF)));
  EXPECT_EQ(0, Command(CMD_CANCELXFER));
  EXPECT_EQ((std::vector<int>{1}), line->Events(WM_PQ_XFEREVENT));
  EXPECT_TRUE(line->Events(kHost).empty());
  EXPECT_TRUE(line->PortRequests().empty());
}

TEST_F(ScriptTest, StopEndsTheProgram) {
  LoadHost();
  PostMessage(window, WM_PQ_SCRIPTCMD, CMD_STOP, 0);
  EXPECT_EQ(0, program.WaitExit());
}

// The statements of a script as the terminal's Learn Script writes it.
TEST(ScriptText, StatementsAndTheirEscapes) {
  std::vector<Statement> st;
  std::string error;
  ASSERT_TRUE(ParseScript("\r\nFUNCTION main()\r\n\r\n    SetBaudRate(19200)\r\n    SetParity(\"N\")\r\n"
                          "    WaitForString(\"LOGIN:\", 12)\r\n    HostOut(\"al\\qice, \\x5c\\xff41\\r\\n\")\r\n"
                          "    WaitForSecs(2)\r\n\r\nENDFUNCTION\r\nafter the end\r\n",
                          &st, &error))
      << error;
  // Five calls give three statements: the baud rate and parity lines are accepted but leave
  // nothing behind, and the text after ENDFUNCTION is not read as a statement.
  ASSERT_EQ(3u, st.size());
  EXPECT_EQ(Statement::WAIT, st[0].kind);
  // Seconds in the script become milliseconds: 12 gives 12000, and WaitForSecs(2) below gives
  // 2000.
  EXPECT_EQ(12000u, st[0].ms);
  EXPECT_EQ(Statement::SEND, st[1].kind);
  // \q is a quotation mark and \x5c a backslash. \xff41 takes all four hex digits and keeps the
  // low byte, 0x41, which is the letter A.
  EXPECT_EQ("al\"ice, \\A\r\n", st[1].text);
  EXPECT_EQ(2000u, st[2].ms);
  // In order: a call before FUNCTION, a string left open, an unknown call, an unknown escape, a
  // string where a number belongs, and an empty script. Line numbers count from 1.
  struct {
    const char* text;
    const char* error;
  } bad[] = {
      {"HostOut(\"x\")\n", "line 1"},
      {"FUNCTION main()\nHostOut(\"open\n", "line 2"},
      {"FUNCTION main()\nRunProgram(\"rm\")\n", "line 2"},
      {"FUNCTION main()\nHostOut(\"\\z\")\n", "line 2"},
      {"FUNCTION main()\nWaitForSecs(\"5\")\n", "line 2"},
      {"", "no FUNCTION"},
  };
  for (const auto& b : bad) {
    EXPECT_FALSE(ParseScript(b.text, &st, &error)) << b.text;
    // Position 0 means that the message must begin with the expected text, not merely contain it.
    EXPECT_EQ(0u, error.find(b.error)) << error;
  }
  EXPECT_FALSE(LoadScript("/nonexistent/x.srp", &st, &error));
}

// A stand-in for the terminal's view: the texts it is asked to send and
// the word that a script ended.
std::vector<std::string> g_sent;
// Globals, because a window procedure has no access to the test object. They outlast a test, so
// SetUp resets them.
int g_scriptsDone = 0;
LRESULT CALLBACK ViewStandIn(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PQ_TERMCMD && w == 3) {
    // Copies the text into a string of its own, so g_sent does not depend on the sender's buffer
    // after this call returns.
    g_sent.push_back(reinterpret_cast<const char*>(l));
    return 1;
  }
  if (m == WM_PQ_SCRIPTDONE) ++g_scriptsDone;
  return DefWindowProc(h, m, w, l);
}

// The same program in terminal mode, where texts go to a view window instead of the modem and the
// end of a script is told to that window.
class TerminalScript : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    WNDCLASS wc{};
    wc.lpfnWndProc = ViewStandIn;
    wc.lpszClassName = "ScriptViewStandIn";
    // The result is not checked: in a process that has already run one of these tests the class
    // name is registered, and CreateWindow needs just the name.
    RegisterClass(&wc);
    view = CreateWindow("ScriptViewStandIn", "", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    g_sent.clear();
    g_scriptsDone = 0;
    // As the terminal's frame starts a script program.
    ASSERT_EQ(0, Command(CMD_TERMINAL));
    ASSERT_EQ(0, Command(CMD_VIEWWINDOW, LPARAM(uintptr_t(view) & 0xFFFF)));
    ASSERT_EQ(0, Command(CMD_STARTHOST));
  }
  void TearDown() override {
    DestroyWindow(view);
    ScriptTest::TearDown();
  }
  // Writes the given statements to a script file of its own and returns a block holding its path.
  // Each statement must end in \r\n, because ENDFUNCTION is appended directly behind it.
  HGLOBAL Path(const std::string& script) {
    const std::string path = testenv::MakeTempDir("kxscript") + "/run.srp";
    testenv::WriteFile(path, "FUNCTION main()\r\n" + script + "ENDFUNCTION\r\n");
    std::vector<uint8_t> b(kHostPathSize, 0);
    le::SetText(b.data(), 0, kHostPathSize, path.c_str());
    return KeepBlock(b);
  }
  HWND view = nullptr;
};

TEST_F(TerminalScript, ScriptsSendTheirTextsThroughTheViewOneAtATime) {
  EXPECT_EQ(0, Command(CMD_HOSTMODE));  // the line is not told of a host
  EXPECT_EQ(0, Command(CMD_SCRIPTRUNNING));
  ASSERT_EQ(0, Command(CMD_RUNSCRIPT, LPARAM(Path("  HostOut(\"alice\\r\")\r\n  HostOut(\"ls\\r\")\r\n"))));
  ASSERT_TRUE(progtest::WaitFor([] { return g_scriptsDone == 1; }));
  EXPECT_EQ((std::vector<std::string>{"alice\r", "ls\r"}), g_sent);
  EXPECT_EQ(0, Command(CMD_SCRIPTRUNNING));

  // One that waits runs until it is stopped, and a second is refused meanwhile.
  g_sent.clear();
  // Ten minutes keep this script in its wait for the rest of the test, so the checks below find it
  // running and "late" must not appear.
  ASSERT_EQ(0, Command(CMD_RUNSCRIPT, LPARAM(Path("  WaitForSecs(600)\r\n  HostOut(\"late\")\r\n"))));
  EXPECT_EQ(1, Command(CMD_SCRIPTRUNNING));
  EXPECT_NE(0, Command(CMD_RUNSCRIPT, LPARAM(Path("  HostOut(\"second\")\r\n"))));
  EXPECT_EQ(1, Command(CMD_SCRIPTRUNNING));
  PostMessage(window, WM_PQ_SCRIPTCMD, CMD_STOP, 0);
  // The count was not cleared along with g_sent, so the stopped script brings it from 1 to 2. The
  // refused one is not expected to add to it.
  ASSERT_TRUE(progtest::WaitFor([] { return g_scriptsDone == 2; }));
  EXPECT_TRUE(g_sent.empty());
  EXPECT_EQ(0, program.WaitExit());
}

TEST_F(TerminalScript, AScriptThatCannotBeReadEndsAtOnce) {
  std::vector<uint8_t> b(kHostPathSize, 0);
  le::SetText(b.data(), 0, kHostPathSize, "/nonexistent/none.srp");
  // Accepted although the file does not exist: the failure shows as an immediate end, not in the
  // return value. A script with an unknown call behaves the same way, unlike the bad handle at the
  // end.
  ASSERT_EQ(0, Command(CMD_RUNSCRIPT, LPARAM(KeepBlock(b))));
  ASSERT_TRUE(progtest::WaitFor([] { return g_scriptsDone == 1; }));
  EXPECT_EQ(0, Command(CMD_RUNSCRIPT, LPARAM(Path("  RunProgram(\"rm\")\r\n"))));
  ASSERT_TRUE(progtest::WaitFor([] { return g_scriptsDone == 2; }));
  EXPECT_TRUE(g_sent.empty());
  // A handle that is no block of a path is refused.
  EXPECT_NE(0, Command(CMD_RUNSCRIPT, 0x7777));
}

}  // namespace
