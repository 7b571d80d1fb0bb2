// Rings, answer mode, answering, dialling and hang-up.
#include <chrono>
#include <cstring>

#include "kxloc1.h"
#include "modem_fixture.h"
#include "testenv.h"
#include "windows.h"

using modemsim::Action;
using modemsim::Result;

namespace {

// Runs a modem call handler against a simulated modem on a serial port and checks the commands
// sent, the result codes returned and the call flags kept. A typical test changes numbered
// settings, calls Attach, scripts the simulator's reply, and then makes one blocking call. The
// reply is scripted first because the command goes out inside that call. Long waits get an idle
// hook that cancels them, so a hang ends as a wrong result. The last two tests use no modem and
// check text extraction and location files directly.
const char kSettings[] = "ATM2L2X4DT";  // speaker On, volume Medium, speed Normal, detection All, tone

// The deadline is fixed when Guard is called, not when waiting begins, so create it just before
// the blocking call. The closure keeps a raw pointer, so the handler must outlive it; loops that
// call Attach again therefore build a new guard each round.
std::function<void()> Guard(TestHandler* h, int ms = 15000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  return [h, end] {
    if (std::chrono::steady_clock::now() > end) h->Cancel();
  };
}

// Everything the port wrote, fenced by a marker the test writes itself.
std::string WrittenBefore(GFSERIAL& port, modemsim::ModemSim& sim) {
  // Bytes arrive in the order they were written, so once the marker is seen, everything the
  // handler sent earlier has arrived too. Without it, a check that nothing was sent could pass
  // merely because the bytes were still on their way.
  port.PUTSTRING("ATFENCE", -2);
  EXPECT_TRUE(sim.WaitForReceived("ATFENCE\r"));
  std::string all = sim.Received();
  // If the marker never came, find gives npos and the whole text is returned, after the
  // expectation above has already recorded the failure.
  return all.substr(0, all.find("ATFENCE\r"));
}

TEST_F(ModemTest, ProgramOpensItsOwnPortWithTheHandlerOrNeither) {
  std::unique_ptr<GFSERIAL> own;
  std::unique_ptr<CModemCallHandler> handler;
  // A failed open must leave both pointers null, so a caller never holds a port without its
  // handler or the reverse.
  EXPECT_FALSE(OpenModemPort("/nonexistent/tty", nullptr, 12, own, handler));
  EXPECT_EQ(nullptr, own);
  EXPECT_EQ(nullptr, handler);

  ASSERT_TRUE(OpenModemPort(sim->SlavePath().c_str(), nullptr, 12, own, handler));
  ASSERT_NE(nullptr, own);
  ASSERT_NE(nullptr, handler);
  sim->Expect("ATH0", {Result("OK")});
  EXPECT_TRUE(handler->HangUp());
  EXPECT_TRUE(sim->WaitForReceived("ATH0"));
}

TEST_F(ModemTest, DialSendsTheSettingsAndTheNumber) {
  Attach();
  // Settings and number share one command line here, ATM2L2X4DT5551234. Action::Connect goes with
  // the reply so that the carrier check at the end has something to see.
  sim->Expect(std::string(kSettings) + "5551234", {Result("CONNECT 9600")}, Action::Connect);
  char number[256] = "5551234";
  EXPECT_EQ(modem->Dial(number, '0'), MCR_CONNECT);
  EXPECT_STREQ(modem->GetConnectText(), "CONNECT 9600\r\n");
  EXPECT_TRUE(sim->Carrier());
}

TEST_F(ModemTest, DialAppliesTheLocationAndCallWaiting) {
  std::string dir = testenv::MakeTempDir("loc");
  // The location file gets an outside line prefix of "9," below. The cases then show when it is
  // dialled: method '0' with MCF_LOCATION set uses it, while method '1' or a cleared flag leaves
  // the number bare.
  std::string path = CREATELOCATION("Springfield", dir.c_str(), "212", 1);
  ASSERT_FALSE(path.empty());
  ASSERT_TRUE(WritePrivateProfileString("Location", "OutsideLine", "9,", path.c_str()));
  SetLong(22, path.c_str());
  struct Case {
    char method;
    bool callWaiting;
    // With MCF_COPYBACK the caller's buffer receives the number as dialled, "9,5551234"; without
    // it the buffer keeps "5551234". The call waiting code *70, goes ahead of the location prefix
    // and is not copied back in the case that uses it.
    unsigned long flags;
    std::string line, copied;
  } cases[] = {
      {'0', false, MCF_DEFAULT, std::string(kSettings) + "9,5551234", "5551234"},
      {'1', false, MCF_DEFAULT, std::string(kSettings) + "5551234", "5551234"},
      {'0', false, MCF_DEFAULT & ~MCF_LOCATION, std::string(kSettings) + "5551234", "5551234"},
      {'0', false, MCF_DEFAULT | MCF_COPYBACK, std::string(kSettings) + "9,5551234", "9,5551234"},
      {'0', true, MCF_DEFAULT, std::string(kSettings) + "*70,9,5551234", "5551234"},
  };
  for (const Case& c : cases) {
    SetNum(137, c.callWaiting ? 1 : 0);
    Attach();
    sim->Expect(c.line, {Result("CONNECT 2400")});
    // Filled anew each round, since the copy-back case changes it. The spare room in the array
    // leaves space for the added prefix.
    char number[256] = "5551234";
    modem->onIdle = Guard(modem.get());
    EXPECT_EQ(modem->DialEx(number, c.method, c.flags), MCR_CONNECT) << c.line;
    EXPECT_EQ(sim->Lines().back(), c.line);
    EXPECT_EQ(std::string(number), c.copied);
  }
}

// Nine replies map to eight codes, because VOICE and DELAYED both give MCR_OTHER. The speed after
// CONNECT does not stop it from being recognised.
TEST_F(ModemTest, DialGivesEachOfTheNineResults) {
  Attach();
  struct Case {
    const char* reply;
    int expected;
  } cases[] = {
      {"OK", MCR_OK},           {"CONNECT 14400", MCR_CONNECT}, {"NO CARRIER", MCR_NOCARRIER},
      {"ERROR", MCR_ERROR},     {"NO DIALTONE", MCR_NODIALTONE}, {"BUSY", MCR_BUSY},
      {"NO ANSWER", MCR_NOANSWER}, {"VOICE", MCR_OTHER},         {"DELAYED", MCR_OTHER},
  };
  for (const Case& c : cases) {
    sim->Expect(std::string(kSettings) + "5551234", {Result(c.reply)});
    char number[256] = "5551234";
    modem->onIdle = Guard(modem.get());
    EXPECT_EQ(modem->Dial(number, '0'), c.expected) << c.reply;
  }
}

// Settings, 40 digits and a carriage return would take 10 + 40 + 1 = 51 characters, over the limit
// of 40. The settings therefore go out alone, followed by the digits in two pieces.
TEST_F(ModemTest, LongNumberIsDialledInPieces) {
  Attach();
  std::string digits = "1234567890123456789012345678901234567890";
  // Limit 40, prefix and dial command of two each: 34 digits a piece.
  sim->Expect(std::string(kSettings) + ";", {Result("OK")});
  // Four characters of ATDT, 34 digits, the semicolon and the carriage return make exactly 40. The
  // semicolon brings the modem back to command state after dialling, so it answers OK and can take
  // the next piece.
  sim->Expect("ATDT" + digits.substr(0, 34) + ";", {Result("OK")});
  // The last six digits go without a semicolon, so the modem now waits for the other end and
  // reports the outcome of the call.
  sim->Expect("ATDT" + digits.substr(34), {Result("CONNECT 9600")});
  char number[256];
  strcpy(number, digits.c_str());
  modem->onIdle = Guard(modem.get());
  EXPECT_EQ(modem->Dial(number, '0'), MCR_CONNECT);
  std::vector<std::string> lines = sim->Lines();
  ASSERT_EQ(lines.size(), 3u);
  std::string dialled;
  for (size_t i = 1; i < lines.size(); ++i) {
    std::string l = lines[i].substr(4);
    if (!l.empty() && l.back() == ';') l.pop_back();
    dialled += l;
    // The carriage return is not part of the stored line but counts towards the limit, hence the
    // added one.
    EXPECT_LE(lines[i].size() + 1, 40u);
  }
  EXPECT_EQ(dialled, digits) << "every digit exactly once";
}

// At the usual ten pulses a second a 7 takes 0.7 s, so 34 of them need 23.8 s even without the
// pauses between digits. An OK arriving after 20 s must therefore still be accepted.
TEST_F(ModemTest, DialPieceWaitsAsLongAsItsDigitsTake) {
  SetShort(104, "Pulse");
  Attach();
  PelquinSetTickCount(1000);
  std::string digits(40, '7');
  sim->Expect("ATM2L2X4DP;", {Result("OK")});
  sim->Expect("ATDP" + digits.substr(0, 34) + ";", {});  // answered below, 20 s later
  sim->Expect("ATDP" + digits.substr(34), {Result("CONNECT 1200")});
  bool answered = false;
  auto guard = Guard(modem.get());
  modem->onIdle = [&] {
    guard();
    // Two lines received means the first digit piece is out and waiting for its answer. The flag
    // is needed because the idle hook runs repeatedly and must advance the clock and reply only
    // once.
    if (!answered && sim->Lines().size() == 2) {
      answered = true;
      // Moves the simulated tick count only. The guard measures real time with steady_clock, so
      // this jump does not use up its 15 seconds.
      PelquinAdvanceTicks(20000);  // 34 pulse digits take longer than that
      sim->Send(Result("OK"));
    }
  };
  char number[256];
  strcpy(number, digits.c_str());
  EXPECT_EQ(modem->Dial(number, '0'), MCR_CONNECT);
}

TEST_F(ModemTest, NumbersWithMoreThanDialCharactersAreRefused) {
  SetNum(156, 1);
  Attach();
  // A carriage return would end the command line early, and a semicolon would let the H0 after it
  // run as a command of its own. Letters are not all refused: the next test accepts P, T and W.
  const char* refused[] = {"", "555\r1234", "5551234;H0", "ATDT5551234", "555+1234", "555^M"};
  for (const char* n : refused) {
    char number[256];
    strcpy(number, n);
    EXPECT_EQ(modem->Dial(number, '0'), MCR_ERROR) << n;
    EXPECT_EQ(port->CONNECTIONSTATE(), 0) << "no connection opened for " << n;
  }
  // One marker after the loop covers every refused number at once.
  EXPECT_EQ(WrittenBefore(*port, *sim), "") << "nothing was sent";
}

TEST_F(ModemTest, DialCharactersAreAccepted) {
  Attach();
  // With the ten characters of settings and a carriage return these 26 make 37, under the limit of
  // 40, so the number goes out unsplit and unchanged, spaces and lower case included.
  const char n[] = "(212) 555-1234,,*#W@!PTwpt";
  sim->Expect(std::string(kSettings) + n, {Result("CONNECT")});
  char number[256];
  strcpy(number, n);
  modem->onIdle = Guard(modem.get());
  EXPECT_EQ(modem->Dial(number, '0'), MCR_CONNECT);
}

TEST_F(ModemTest, NoRoomForADigitFailsTheDial) {
  // AT, the dial command, the semicolon and the carriage return already take six characters. A
  // limit of 6 leaves room for no digits and 5 is one short even of that, so the dial must fail
  // before sending anything.
  for (unsigned long limit : {5ul, 6ul}) {
    SetNum(155, limit);
    Attach();
    char number[256] = "5551234";
    EXPECT_EQ(modem->Dial(number, '0'), MCR_ERROR) << limit;
  }
  EXPECT_EQ(WrittenBefore(*port, *sim), "");
}

TEST_F(ModemTest, CancelledDialAnswersCancelled) {
  Attach();
  std::string line = std::string(kSettings) + "5551234";
  sim->Expect(line, {}, Action::Dialing);
  bool cancelled = false;
  auto guard = Guard(modem.get());
  modem->onIdle = [&] {
    guard();
    // Cancels only after the dial line has reached the simulator, so the test covers stopping a
    // call in progress rather than one that never started.
    if (!cancelled && !sim->Lines().empty()) {
      cancelled = true;
      modem->Cancel();
    }
  };
  char number[256] = "5551234";
  EXPECT_EQ(modem->Dial(number, '0'), MCR_CANCELLED);
  // The dialling was stopped with a carriage return.
  EXPECT_TRUE(sim->WaitForReceived(line + "\r\r"));
}

// With no carrier there is nothing to drop, so neither DTR nor the escape sequence is used.
TEST_F(ModemTest, HangUpWithoutCarrierSendsOnlyTheCommand) {
  Attach();
  sim->Expect("ATH0", {Result("OK")});
  EXPECT_TRUE(modem->HangUp());
  EXPECT_EQ(WrittenBefore(*port, *sim), "ATH0\r");
  EXPECT_EQ(sim->DtrDrops(), 0);
}

TEST_F(ModemTest, HangUpDropsTheCarrierWithDtr) {
  Attach();
  sim->ForceConnected();
  sim->Expect("ATH0", {Result("OK")}, Action::HangUp);
  EXPECT_TRUE(modem->HangUp());
  EXPECT_EQ(sim->DtrDrops(), 1);
  EXPECT_EQ(sim->Escapes(), 0);
  EXPECT_EQ(WrittenBefore(*port, *sim), "ATH0\r") << "no escape sequence";
  EXPECT_FALSE(sim->Carrier());
}

// Here the carrier survives the DTR drop, so the handler falls back on +++ to get the modem out of
// data mode before ATH0. In the test above the drop was enough and no escape was sent.
TEST_F(ModemTest, HangUpUsesTheEscapeWhenDtrKeepsTheCarrier) {
  Attach();
  sim->SetDropOnDtr(false);
  sim->ForceConnected();
  sim->Expect("ATH0", {Result("OK")}, Action::HangUp);
  EXPECT_TRUE(modem->HangUp());
  EXPECT_EQ(sim->Escapes(), 1);
  EXPECT_EQ(WrittenBefore(*port, *sim), "+++ATH0\r");
  EXPECT_FALSE(sim->Carrier());
}

TEST_F(ModemTest, HangUpAnswersWhetherTheCommandGotOk) {
  Attach();
  sim->Expect("ATH0", {Result("ERROR")});
  EXPECT_FALSE(modem->HangUp());
}

TEST_F(ModemTest, AnswerWaitsForTheConnection) {
  struct Case {
    bool mobile;
    bool rpi;
    const char* command;
    const char* reply;
    int expected;
  } cases[] = {
      {false, false, "ATA", "CONNECT 2400", MCR_CONNECT},
      {false, true, "ATA", "CONNECT 2400", MCR_CONNECT},
      {true, false, "ATS0=1", "CONNECT 9600", MCR_CONNECT},
      {false, false, "ATA", "NO CARRIER", MCR_NOCARRIER},
      {false, true, "ATA", "NO CARRIER", MCR_NOCARRIER},
  };
  for (const Case& c : cases) {
    SetNum(2, c.mobile);
    SetNum(156, c.rpi);
    Attach();
    sim->Expect(c.command, {Result(c.reply)});
    modem->onIdle = Guard(modem.get());
    EXPECT_EQ(modem->Answer(), c.expected) << c.command << " " << c.reply;
    EXPECT_EQ(sim->Lines().back(), c.command);
    if (c.rpi) {
      // The data connection starts on CONNECT and closes on anything else.
      EXPECT_EQ(port->CONNECTIONSTATE(), c.expected == MCR_CONNECT ? 2 : 0);
      EXPECT_EQ(modem->GetConnectionStatus() >= 0, c.expected == MCR_CONNECT);
    }
    // Closes what a CONNECT case opened, so its connection state cannot carry over into the next
    // case.
    port->CLOSECONNECTION();
  }
}

// A lettered ring replaces the plain flag instead of adding to it: RING A gives CF_DISTINCTIVE and
// CF_RINGA without CF_RING. A bare RING stays CF_RING even with distinctive rings on.
TEST_F(ModemTest, RingsGiveTheirCallFlags) {
  struct Case {
    bool distinctive;
    const char* text;
    int flags;
  } cases[] = {
      {false, "RING", CF_RING},
      {true, "RING", CF_RING},
      {true, "RING A", CF_DISTINCTIVE | CF_RINGA},
      {true, "RING B", CF_DISTINCTIVE | CF_RINGB},
      {true, "RING C", CF_DISTINCTIVE | CF_RINGC},
      {true, "RING D", CF_DISTINCTIVE | CF_RINGD},
      {false, "RING A", CF_RING},  // distinctive rings off: the plain ring text it begins with
  };
  for (const Case& c : cases) {
    SetNum(139, c.distinctive);
    Attach();
    sim->Send(Result(c.text));
    EXPECT_TRUE(RingFromPort()) << c.text;
    EXPECT_EQ(modem->GetCallFlags(), c.flags) << c.text << (c.distinctive ? " on" : " off");
    // Discards bytes left over from this ring so that the next case starts with an empty receive
    // buffer.
    port->RXFLUSH(0);
  }
}

// Settings 160 and 161 hold the texts for rings A and B. With distinctive rings off, XRING still
// counts as a plain ring, because RING is found inside it and need not stand at the start.
TEST_F(ModemTest, DistinctiveTextsOfTheirOwn) {
  SetShort(160, "DRING1");
  SetShort(161, "XRING");
  struct Case {
    bool distinctive;
    const char* text;
    bool ring;
    int flags;
  } cases[] = {
      {true, "DRING1", true, CF_DISTINCTIVE | CF_RINGA},
      {true, "XRING", true, CF_DISTINCTIVE | CF_RINGB},
      {false, "XRING", true, CF_RING},
      {false, "HELLO", false, 0},
  };
  for (const Case& c : cases) {
    SetNum(139, c.distinctive);
    Attach();
    EXPECT_EQ(modem->CheckRing(0, (std::string(c.text) + "\r\n").c_str()), c.ring) << c.text;
    EXPECT_EQ(modem->GetCallFlags(), c.flags) << c.text;
  }
}

// All steps share one handler, since the point is what it remembers between calls. Flags from the
// previous ring stay in place until a new one is decided, so the undecided RING still reports ring
// A.
TEST_F(ModemTest, RingTextSplitOverReads) {
  SetNum(139, 1);
  Attach();
  struct Step {
    const char* text;
    bool ring;
    int flags;
  } steps[] = {
      {"\r\nRI", false, 0}, {"NG A\r\n", true, CF_DISTINCTIVE | CF_RINGA},
      {"RING", false, CF_DISTINCTIVE | CF_RINGA},  // might still become "RING B": undecided
      {"\r\n", true, CF_RING},
      {"RING B", true, CF_DISTINCTIVE | CF_RINGB},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(modem->CheckRing(0, s.text), s.ring) << s.text;
    EXPECT_EQ(modem->GetCallFlags(), s.flags) << s.text;
  }
}

TEST_F(ModemTest, EmptyRingTextStillLetsDistinctiveRingsCount) {
  SetShort(159, "");
  SetNum(139, 1);
  Attach();
  EXPECT_FALSE(modem->CheckRing(0, "HELLO\r\n"));
  EXPECT_TRUE(modem->CheckRing(0, "RING C\r\n"));
  EXPECT_EQ(modem->GetCallFlags(), CF_DISTINCTIVE | CF_RINGC);
}

// Words match whatever their case, and one that names no call type falls back to CT_AUTO.
TEST_F(ModemTest, AnswerModeForEachWord) {
  struct Case {
    const char* word;
    int type;
  } cases[] = {{"Fax", CT_FAX},     {"fAX", CT_FAX},       {"Auto", CT_AUTO}, {"Data", CT_DATA},
               {"VOICE", CT_VOICE}, {"never", CT_NEVER},   {"Other", CT_AUTO}, {"", CT_AUTO}};
  for (const Case& c : cases) {
    SetShort(107, c.word);
    Attach();
    EXPECT_EQ(modem->GetAnswerMode(CF_RING), c.type) << c.word;
    EXPECT_EQ(modem->GetAnswerMode(0), c.type) << c.word;
  }
}

// Settings 140 to 143 give the modes for rings A to D. The word in setting 107 decides for a plain
// ring, with or without caller identification, but caller identification alone gives CT_AUTO.
TEST_F(ModemTest, AnswerModeOfDistinctiveRings) {
  SetShort(107, "Data");
  SetNum(140, CT_FAX);
  SetNum(141, CT_DATA);
  SetNum(142, CT_VOICE);
  SetNum(143, 99);  // no call type: automatic
  Attach();
  struct Case {
    int flags, type;
  } cases[] = {
      {CF_DISTINCTIVE | CF_RINGA, CT_FAX}, {CF_DISTINCTIVE | CF_RINGB, CT_DATA}, {CF_DISTINCTIVE | CF_RINGC, CT_VOICE},
      {CF_DISTINCTIVE | CF_RINGD, CT_AUTO}, {CF_CALLERID, CT_AUTO},             {CF_RING | CF_CALLERID, CT_DATA},
  };
  for (const Case& c : cases) EXPECT_EQ(modem->GetAnswerMode(c.flags), c.type) << c.flags;
}

TEST_F(ModemTest, CallerIdentificationBetweenTheRings) {
  SetNum(138, 1);
  SetShort(153, "NAME=");
  SetShort(154, "NMBR=");
  Attach();
  // Both rings and the caller's data are sent in one go, so the handler must pick the fields out
  // of a continuous stream. Name and number come back without their tags or line ends.
  sim->Send(Result("RING") + "NAME=JOHN SMITH\r\nNMBR=5551234\r\n" + Result("RING"));
  modem->onIdle = Guard(modem.get());
  EXPECT_EQ(modem->WaitForCallerId(MCF_DEFAULT, 60000), 1);
  EXPECT_STREQ(modem->GetCallerName(), "JOHN SMITH");
  EXPECT_STREQ(modem->GetCallerNumber(), "5551234");
  EXPECT_EQ(modem->GetCallFlags(), CF_RING | CF_CALLERID);
}

TEST(CallerField, Extraction) {
  struct Case {
    const char* line;
    const char* tag;
    const char* field;
  } cases[] = {
      {"NAME=JOHN\r\n", "NAME=", "JOHN"},
      {"xx NMBR=123\n", "NMBR=", "123"},
      {"NAME=JOHN", "NMBR=", ""},
      {"NAME=JOHN", "", ""},
      {"T=0123456789012345678901234567890123456789012345678901234567890", "T=",
       "0123456789012345678901234567890123456789012345678"},
  };
  for (const Case& c : cases) {
    // Starts with other text so that a missing or empty tag is seen to clear the field. The 50
    // bytes hold 49 characters and the terminator, which is where the long value is cut.
    char field[50] = "junk";
    CModemCallHandler::ExtractCallerField(field, c.line, c.tag);
    EXPECT_STREQ(field, c.field) << c.line;
  }
}

}  // namespace

namespace {

TEST(Location, RecordAndRules) {
  std::string dir = testenv::MakeTempDir("location");
  std::string path = CREATELOCATION("Springfield", dir.c_str(), "212", 44);
  ASSERT_FALSE(path.empty());
  KXLOCATIONSTRUCT* loc = READLOCATIONSTRUCT(path.c_str());
  ASSERT_NE(loc, nullptr);
  EXPECT_STREQ(loc->Text(KXLOC_NAME), "Springfield");
  EXPECT_STREQ(loc->Text(KXLOC_AREACODE), "212");
  EXPECT_EQ(loc->CountryCode(), 44);
  // Here the second argument is the path of the existing file rather than a directory. The same
  // path comes back, and the name read next is still Springfield.
  EXPECT_EQ(std::string(CREATELOCATION("Elsewhere", path.c_str(), "1", 1)), path) << "an existing file is kept";
  EXPECT_STREQ(READLOCATIONSTRUCT(path.c_str())->Text(KXLOC_NAME), "Springfield");
  EXPECT_EQ(READLOCATIONSTRUCT((dir + "/missing.ini").c_str()), nullptr);
  EXPECT_EQ(READLOCATIONSTRUCT(""), nullptr);

  ASSERT_TRUE(WritePrivateProfileString("Location", "OutsideLine", "9,", path.c_str()));
  struct Case {
    std::string number;
    char method;
    std::string result;
    WORD word;
  } cases[] = {
      {"5551234", '0', "9,5551234", 0},
      {"5551234", 0, "9,5551234", 0},
      {"5551234", '1', "5551234", 0},
      {std::string(254, '5'), '0', std::string(254, '5'), 1},  // would not fit: left as it was
  };
  for (const Case& c : cases) {
    char number[256];
    strcpy(number, c.number.c_str());
    // Neither expected value is 77, so a call that never wrote the word would be noticed.
    WORD word = 77;
    ADDCUSTOMIZATIONTODIALSTR(number, 0, 0, c.method, &word, path.c_str());
    EXPECT_EQ(std::string(number), c.result);
    EXPECT_EQ(word, c.word);
  }
}

}  // namespace
