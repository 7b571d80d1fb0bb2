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
// Where the caller's name starts in a connect block; the field is 80 bytes long.
constexpr size_t kCallerName = 110;

class ScriptTest : public progtest::ProgramTest {
 protected:
  void SetUp() override { StartProgram("kxscript", PQ_SCRIPT_TITLE); }
  LRESULT Command(int command, LPARAM lParam = 0) { return SendMessage(window, WM_PQ_SCRIPTCMD, command, lParam); }
  // Only the caller is filled in. The description and time are zero here, so values found in the
  // HEV_MODEM block were put there by the program.
  HGLOBAL Connection(const char* caller) {
    std::vector<uint8_t> b(kConnectBlockSize, 0);
    le::SetText(b.data(), kCallerName, 80, caller);
    return KeepBlock(b);
  }
  // A failed ASSERT leaves only this helper, not the test that called it.
  void LoadHost() {
    ASSERT_EQ(0, Command(CMD_EVENTWINDOW, LPARAM(uintptr_t(line->Window()) & 0xFFFF)));
    ASSERT_EQ(0, Command(CMD_RESETHOST));
    ASSERT_EQ(0, Command(CMD_STARTHOST));
    std::vector<uint8_t> path(kHostPathSize, 0);
    le::SetText(path.data(), 0, kHostPathSize, "/scripts/HOST.SRP");
    // The path block lives until the test ends, so it is still valid when the posted command is
    // handled.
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

TEST_F(ScriptTest, RingCallIsAnsweredReportedAndHungUpOnCommand) {
  sim->Expect("ATA", {Result("CONNECT 2400")}, Action::Connect);
  PostMessage(window, WM_PQ_SCRIPTCMD, CMD_RINGCALL, LPARAM(Connection("ACME Ltd")));
  ASSERT_TRUE(WaitEvent(HEV_CALLER));
  EXPECT_EQ((std::vector<int>{HEV_ANSWERING, HEV_MODEM, HEV_CALLER}), line->Events(kHost));
  const progtest::Recorded* modem = line->Last(kHost, HEV_MODEM);
  ASSERT_EQ(kConnectBlockSize, modem->block.size());
  EXPECT_EQ("CONNECT 2400", le::GetText(modem->block.data(), lineblk::ConnDescriptionAt, lineblk::ConnDescriptionSize));
  // The name given with the command has to come back in the event's block.
  EXPECT_EQ("ACME Ltd", le::GetText(modem->block.data(), kCallerName, 80));
  EXPECT_NE(0u, le::Get32(modem->block.data(), lineblk::ConnTimeAt));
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
  // The carrier is up before the command arrives, as when another program has already answered.
  sim->ForceConnected();
  PostMessage(window, WM_PQ_SCRIPTCMD, CMD_ENGINECALL, LPARAM(Connection("Caller")));
  ASSERT_TRUE(WaitEvent(HEV_CALLER));
  EXPECT_FALSE(line->Has(kHost, HEV_ANSWERING));
  sim->DropCarrier();
  ASSERT_TRUE(WaitEvent(HEV_LOGGEDOFF));
  // LoadHost already logged one HEV_WAITING, so WaitEvent would return at once; the newest event
  // has to be looked at instead.
  ASSERT_TRUE(progtest::WaitFor([&] { return line->Events(kHost).back() == HEV_WAITING; }));
  EXPECT_EQ((std::vector<int>{3, 4}), line->PortRequests());
  for (const std::string& l : sim->Lines()) EXPECT_NE("ATA", l);
}

TEST_F(ScriptTest, AnswerWithoutAConnectionGivesThePortBack) {
  // No Connect action, so the carrier stays down. The port is still borrowed before answering and
  // must be returned.
  sim->Expect("ATA", {Result("NO CARRIER")});
  PostMessage(window, WM_PQ_SCRIPTCMD, CMD_RINGCALL, LPARAM(Connection("")));
  ASSERT_TRUE(WaitEvent(HEV_NOTLOADED));
  EXPECT_FALSE(line->Has(kHost, HEV_MODEM));
  EXPECT_EQ((std::vector<int>{3, 4}), line->PortRequests());
}

TEST_F(ScriptTest, CommandsWithoutTheirBlockAndTransferCancel) {
  EXPECT_NE(0, Command(CMD_RINGCALL, 0));
  EXPECT_NE(0, Command(CMD_ENGINECALL, 0x7777));
  EXPECT_EQ(0, Command(CMD_CHAT, LPARAM(uintptr_t(window) & 0xFFFF)));
  EXPECT_EQ(0, Command(CMD_CANCELXFER));
  // A cancel is reported even though no transfer is running.
  EXPECT_EQ((std::vector<int>{1}), line->Events(WM_PQ_XFEREVENT));
  EXPECT_TRUE(line->Events(kHost).empty());
  EXPECT_TRUE(line->PortRequests().empty());
}

TEST_F(ScriptTest, StopEndsTheProgram) {
  LoadHost();
  PostMessage(window, WM_PQ_SCRIPTCMD, CMD_STOP, 0);
  EXPECT_EQ(0, program.WaitExit());
}

}  // namespace
