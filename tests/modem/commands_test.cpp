// Command lines, response waits and matching.
#include <chrono>
#include <cstring>

#include <poll.h>

#include "modem_fixture.h"
#include "windows.h"

using modemsim::Result;

namespace {

// Cancels the wait when it runs longer than a bound, so a broken wait ends
// the test instead of hanging it.
std::function<void()> Guard(TestHandler* h, int ms = 10000) {
  // The bound is on the steady clock, not on GetTickCount, so a test that moves the tick count
  // leaves it alone.
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // The end is fixed when Guard is called, so each test sets a new guard shortly before the waits
  // it should bound. The handler is held as a plain pointer and has to outlive the closure.
  return [h, end] {
    // Runs from the handler's idle steps. A wait that is cut off here comes back with another
    // result than the one the test expects, and so the test fails.
    if (std::chrono::steady_clock::now() > end) h->Cancel();
  };
}

TEST_F(ModemTest, CommandLineGetsOkErrorOrNothing) {
  Attach();
  struct Case {
    const char* reply;  // null: the modem stays silent
    unsigned long timeout;
    int expected;
  } cases[] = {
      {"OK", 5000, MCR_OK},
      {"ERROR", 5000, MCR_ERROR},
      {nullptr, 150, MCR_TIMEOUT},
  };
  int n = 0;
  for (const Case& c : cases) {
    // For the silent case nothing is scripted, and the wait has to run out. Its timeout is only
    // 150 ms because the test sits through all of it.
    if (c.reply) sim->Expect("ATZ", {Result(c.reply)});
    EXPECT_EQ(modem->SendCommandLine(MCF_DEFAULT, c.timeout, "ATZ"), c.expected) << (c.reply ? c.reply : "none");
    // Lines pile up in the simulator over the cases, so the n-th case waits for n lines. The
    // assertion also keeps back() from being called on an empty list.
    ASSERT_TRUE(sim->WaitForLines(++n));
    EXPECT_EQ(sim->Lines().back(), "ATZ");
  }
}

TEST_F(ModemTest, WithoutWaitReplyTheWrittenLineIsSuccess) {
  Attach();
  // No reply is scripted: a call that waited for one would not come back with MCR_OK.
  EXPECT_EQ(modem->SendCommandLine(MCF_DEFAULT & ~MCF_WAITREPLY, 5000, "ATM0"), MCR_OK);
  EXPECT_TRUE(sim->WaitForReceived("ATM0\r"));
  // Without MCF_APPENDCR the text is not ended as a line, so the raw bytes are checked instead of
  // the lines. They include the first command: ATM0, its carriage return, then ATX.
  EXPECT_EQ(modem->SendCommandLine(MCF_DEFAULT & ~(MCF_WAITREPLY | MCF_APPENDCR), 5000, "ATX"), MCR_OK);
  EXPECT_TRUE(sim->WaitForReceived("ATM0\rATX"));
}

TEST_F(ModemTest, LongCommandListsAreSplitAtTheLimit) {
  sim->SetDefaultReply(Result("OK"));
  struct Case {
    unsigned long limit;
    int expected;
    std::vector<std::string> lines;
  } cases[] = {
      // 3 + M2 L2 X4 = 9; S11=150 would make 16.
      {12, MCR_OK, {"ATM2L2X4", "ATS11=150"}},
      {16, MCR_OK, {"ATM2L2X4S11=150"}},
      // The first text alone is too long: the prefix goes alone, the text
      // never (no line outgrows the limit).
      {8, MCR_ERROR, {"AT"}},
      {0, MCR_OK, {"ATM2L2X4S11=150"}},  // no limit stored: the buffer's
  };
  size_t seen = 0;
  for (const Case& c : cases) {
    // The limit has to be in the profile before Attach makes the handler that works with it.
    SetNum(155, c.limit);
    Attach();
    // Limit 8 sends item 135 first, because S11=150 with AT and the carriage return takes 2 + 7 +
    // 1 = 10. With limit 12 the first three items take 9 and fit, a fourth would make 16, and so
    // it starts a line of its own with 10.
    int first = c.limit == 8 ? 135 : 101;
    int r = first == 135 ? modem->SendItemCommands(MCF_DEFAULT, 5000, 135, 101, MC_ENDLIST)
                         : modem->SendItemCommands(MCF_DEFAULT, 5000, 101, 102, 105, 135, MC_ENDLIST);
    EXPECT_EQ(r, c.expected) << "limit " << c.limit;
    // The simulator keeps the lines of all cases; seen is where those of this case begin.
    ASSERT_TRUE(sim->WaitForLines(seen + c.lines.size()));
    std::vector<std::string> lines = sim->Lines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + long(seen), lines.end()), c.lines) << "limit " << c.limit;
    seen = lines.size();
  }
}

TEST_F(ModemTest, NoLineOutgrowsTheBuffer) {
  // The stored limit is larger than the line buffer, so here the buffer has to set the bound.
  // Three texts of 50 and a carriage return make 151 and go out together, while a fourth would
  // make 201 and starts the next line.
  SetNum(155, 1000);
  Attach();
  sim->SetDefaultReply(Result("OK"));
  // MCF_PREFIX is off in this test, so each text brings its own AT.
  std::string t(50, 'S');
  t[0] = 'A';
  t[1] = 'T';
  EXPECT_EQ(modem->SendStringCommands(MCF_DEFAULT & ~MCF_PREFIX, 5000, t.c_str(), t.c_str(), t.c_str(), t.c_str(),
                                      t.c_str(), (const char*)nullptr),
            MCR_OK);
  ASSERT_TRUE(sim->WaitForLines(2));
  std::vector<std::string> lines = sim->Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], t + t + t);
  EXPECT_EQ(lines[1], t + t);
}

// The stored AT is recognised in either case and sent once: ATH0 does not become ATATH0, and ath1
// goes out as ATh1, with the case of the rest kept. An empty item still sends the bare prefix.
TEST_F(ModemTest, PrefixIsTakenOffOnlyWhereTheTextBeginsWithIt) {
  struct Case {
    const char* stored;
    const char* sent;
  } cases[] = {{"ATH0", "ATH0"}, {"H0", "ATH0"}, {"ath1", "ATh1"}, {"", "AT"}};
  sim->SetDefaultReply(Result("OK"));
  size_t n = 0;
  for (const Case& c : cases) {
    SetShort(114, c.stored);
    Attach();
    EXPECT_TRUE(modem->SendCommandItem(114)) << c.stored;
    ASSERT_TRUE(sim->WaitForLines(++n));
    EXPECT_EQ(sim->Lines().back(), c.sent) << c.stored;
  }
}

TEST_F(ModemTest, InitialisationStringsCarryTheirOwnPrefix) {
  // The stored text has its AT already, and the line expected below has just that one: nothing is
  // put in front of it.
  SetLong(58, "AT&F^MX");
  Attach();
  sim->SetDefaultReply(Result("OK"));
  EXPECT_TRUE(modem->SendLongCommandItem(58));
  ASSERT_TRUE(sim->WaitForLines(1));
  // Caret codes go out as they stand.
  EXPECT_EQ(sim->Lines()[0], "AT&F^MX");
}

TEST_F(ModemTest, ResponseSplitOverTwoReadsStillMatches) {
  Attach();
  // The gate holds back the second half until ReleaseSplit, so the O and the K cannot arrive in
  // one read and the match position has to last from one read to the next.
  sim->Expect("ATI", {"\r\nO", "K\r\n"}, modemsim::Action::None, /*gated=*/true);
  // The second half goes only after the handler has read the first.
  modem->onChar = [&] {
    // Compares the whole echo, so it is true for one character only, the O. It depends on
    // MCF_ECHORX in the call below: without the echo the second half would never be released.
    if (modem->echoed == "\r\nO") sim->ReleaseSplit();
  };
  modem->onIdle = Guard(modem.get());
  EXPECT_EQ(modem->SendCommandLine(MCF_DEFAULT | MCF_ECHORX, 10000, "ATI"), MCR_OK);
  // Only four characters are compared, since the match is complete at the K and the closing line
  // end need not have been echoed by then.
  EXPECT_EQ(modem->echoed.substr(0, 4), "\r\nOK");
}

TEST_F(ModemTest, WhatFollowsAResponseIsKeptForTheNextRead) {
  Attach();
  // Both results go out as one reply, so a single read may bring in the RING together with the OK.
  // The wait ends at OK, and the rest has to be there for the ring check that follows.
  sim->Expect("ATZ", {Result("OK") + Result("RING")});
  EXPECT_EQ(modem->SendCommandLine(MCF_DEFAULT, 5000, "ATZ"), MCR_OK);
  EXPECT_TRUE(RingFromPort());
  EXPECT_EQ(modem->GetCallFlags(), CF_RING);
}

TEST_F(ModemTest, EchoedBytesGivenBackAreNotEchoedTwice) {
  Attach();
  sim->Expect("ATZ", {Result("OK") + "xyz"});
  EXPECT_EQ(modem->SendCommandLine(MCF_DEFAULT | MCF_ECHORX, 5000, "ATZ"), MCR_OK);
  char buf[64];
  std::string rest;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Bytes left from the reply's line end may come before xyz, so the loop collects until the text
  // turns up, for five seconds at most.
  while (rest.find("xyz") == std::string::npos && std::chrono::steady_clock::now() < end) {
    int n = modem->ReadChars(MCF_BULKREAD | MCF_ECHORX, buf);
    rest.append(buf, size_t(n));
    if (!n) {
      pollfd p{port->DESCRIPTOR(), POLLIN, 0};
      // Sleeps until the port has input, for up to 10 ms, instead of spinning on empty reads.
      poll(&p, 1, 10);
    }
  }
  EXPECT_NE(rest.find("xyz"), std::string::npos);
  // The wait may have read and echoed xyz before giving it back, and the reads above echo as well.
  // Any byte echoed by both would stand here twice.
  EXPECT_EQ(modem->echoed, Result("OK") + "xyz");
}

TEST_F(ModemTest, EmptyResponseTextMatchesNothingAndEndsNothing) {
  // Length 0 is the end mark of a match table, so an empty text stored that way would hide the
  // entries after it. The reply below must still be recognised as ERROR.
  SetShort(116, "");
  Attach();
  sim->Expect("ATZ", {Result("ERROR")});
  EXPECT_EQ(modem->SendCommandLine(MCF_DEFAULT, 5000, "ATZ"), MCR_ERROR);
}

TEST_F(ModemTest, TickCountWrapDoesNotEndAWaitEarly) {
  // This is 256 ticks before the wrap, so a wait of 3000 ends at 2744 after it. A plain comparison
  // of the current count with that deadline would find the time already past and give a timeout at
  // once.
  PelquinSetTickCount(0xFFFFFF00u);
  Attach();
  modem->onIdle = Guard(modem.get());
  sim->Expect("ATZ", {Result("OK")});
  EXPECT_EQ(modem->SendCommandLine(MCF_DEFAULT, 3000, "ATZ"), MCR_OK);
}

TEST_F(ModemTest, CancelEndsAWaitWith14) {
  Attach();
  // The first idle step cancels. The wait is set to a minute, so a prompt end can come only from
  // the cancel.
  modem->onIdle = [&] { modem->Cancel(); };
  EXPECT_EQ(modem->WaitForResponses(MCF_DEFAULT, 60000, 116, MC_ENDLIST), MCR_CANCELLED);
  // The ended wait has taken the cancel back; left standing, it would end the next wait too.
  EXPECT_EQ(modem->IsCancelled(), 0);
  // The hook would otherwise cancel the second wait as well.
  modem->onIdle = nullptr;
  sim->Expect("ATZ", {Result("OK")});
  EXPECT_EQ(modem->SendCommandLine(MCF_DEFAULT, 5000, "ATZ"), MCR_OK) << "the next wait starts afresh";
}

TEST_F(ModemTest, PolledWaitGoesOnOnlyForTheSameTexts) {
  Attach();
  // Polled, then continued: the same table and deadline.
  EXPECT_EQ(modem->WaitForResponses(MCF_POLL, 5000, 116, 119, MC_ENDLIST), MCR_POLLED);
  // Sent only after the poll has returned, so it is the continued wait that finds it. Its result 1
  // is the place of item 119 in the list.
  sim->Send(Result("ERROR"));
  modem->onIdle = Guard(modem.get());
  EXPECT_EQ(modem->WaitForResponses(0, 5000, 116, 119, MC_ENDLIST), 1);

  // A poll left behind hands neither its table nor its result to a wait
  // for other texts.
  EXPECT_EQ(modem->WaitForResponses(MCF_POLL, 5000, 116, MC_ENDLIST), MCR_POLLED);
  sim->Send(Result("OK"));
  // The table left by the poll has item 116, which OK matches, and would give 0. A wait for item
  // 119 alone finds nothing and uses up its 300 ms.
  EXPECT_EQ(modem->WaitForResponses(0, 300, 119, MC_ENDLIST), MCR_TIMEOUT);
}

TEST_F(ModemTest, PolledWaitOfOneHandlerIsNotContinuedByAnother) {
  Attach();
  // A second handler on the same port, asking for the same two texts: only the handler itself
  // tells the two waits apart.
  TestHandler other(port.get(), nullptr);
  other.onIdle = Guard(&other);
  EXPECT_EQ(modem->WaitForResponses(MCF_POLL, 60000, 116, 119, MC_ENDLIST), MCR_POLLED);
  sim->Send(Result("ERROR"));
  EXPECT_EQ(other.WaitForResponses(0, 5000, 116, 119, MC_ENDLIST), 1);
}

TEST_F(ModemTest, ReadLineEndsWhereTheFlagsSay) {
  Attach();
  struct Case {
    unsigned long flags;
    const char* sent;
    const char* line;
  } cases[] = {
      {MCF_EOL_CRLF, "AB\nCD\r\n", "AB\nCD\r\n"},  // a lone line feed is an ordinary character
      {MCF_EOL_CR, "EF\rGH", "EF\r"},
      {MCF_EOL_LF, "GHIJ\n", "GHIJ\n"},
  };
  for (const Case& c : cases) {
    // The second case leaves GH behind its carriage return. Without the flush the third would read
    // GHGHIJ instead of GHIJ.
    port->RXFLUSH(0);
    sim->Send(c.sent);
    char line[81];
    modem->onIdle = Guard(modem.get());
    // The terminator stays in the returned line. The guard ends a broken read after 10 seconds,
    // well before the timeout of a minute.
    EXPECT_EQ(modem->ReadLine(c.flags, 60000, line, sizeof line), MCR_OK) << c.sent;
    EXPECT_STREQ(line, c.line);
  }
}

// A response line longer than the handler keeps (60 characters) is read to
// its end: the call is connected at once, and the line after it is a line
// of its own.
TEST_F(ModemTest, ALongResponseLineIsReadToItsEnd) {
  Attach();
  const std::string connect = "CONNECT 115200/ARQ/V34/LAPM/V42BIS/TX:33600/RX:31200/SREJ/HDLC";
  ASSERT_GT(connect.size(), 60u);
  sim->Send(Result(connect) + "NEXT\r\n");
  char line[81];
  modem->onIdle = Guard(modem.get());
  EXPECT_EQ(modem->ReadLine(MCF_EOL_CRLF, 60000, line, sizeof line), MCR_OK);  // the empty line first
  EXPECT_EQ(modem->ReadLine(MCF_EOL_CRLF, 60000, line, sizeof line), MCR_OK);
  // The array has room for 80 characters and a zero, yet 60 come back: the handler's own bound
  // counts here, not the caller's.
  EXPECT_EQ(std::string(line), connect.substr(0, 60));
  // The cut-off part of the long line has to be read and dropped, or it would come back here in
  // place of NEXT.
  EXPECT_EQ(modem->ReadLine(MCF_EOL_CRLF, 60000, line, sizeof line), MCR_OK);
  EXPECT_STREQ(line, "NEXT\r\n");

  port->RXFLUSH(0);
  sim->Send(Result(connect));
  const DWORD start = GetTickCount();
  EXPECT_EQ(modem->WaitForConnect(MCF_DEFAULT & ~MCF_POLL, 60000, false), MCR_CONNECT);
  // Half the timeout tells a wait that saw the line end from one that sat until its deadline. The
  // unsigned difference stays right when the tick count wraps.
  EXPECT_LT(GetTickCount() - start, 30000u) << "the wait ran out instead of reading the line";
  EXPECT_EQ(std::string(modem->GetConnectText()).substr(0, 20), connect.substr(0, 20));
}

TEST_F(ModemTest, RingCheckOfLinesNeedsARingText) {
  struct Case {
    const char* ringText;
    const char* line;
    int rings;
  } cases[] = {{"RING", "RING", 1}, {"RING^M", "RING", 1}, {"^M", "HELLO", 0}, {"", "HELLO", 0}, {"RING", "HELLO", 0}};
  for (const Case& c : cases) {
    // With its caret code taken off, ^M leaves no text at all, just like the empty item. Found in
    // every line, such a text would make HELLO a ring.
    SetShort(159, c.ringText);
    Attach();
    sim->Send(std::string(c.line) + "\r\n");
    char line[81];
    modem->onIdle = Guard(modem.get());
    EXPECT_EQ(modem->ReadLine(MCF_EOL_CRLF | MCF_RINGCHECK, 60000, line, sizeof line), MCR_OK);
    // Each Attach makes a new handler whose count starts at 0, so this is the count for one line.
    EXPECT_EQ(modem->rings, c.rings) << "ring text \"" << c.ringText << "\"";
  }
}

// A ring the modem sends while a wait runs is no answer to it: the wait
// ends on its own answer, and the ring is handled after it by the
// program's ring check (the port has it again, the window is told).
TEST_F(ModemTest, ARingInsideAWaitIsHandledAfterIt) {
  // The ring notice is a posted WM_COMMNOTIFY, so the test needs a window whose queue it can look
  // into.
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "ModemRingNotice";
  RegisterClass(&wc);
  HWND window = CreateWindow("ModemRingNotice", "", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  struct Case {
    const char* name;
    const char* before;  // what the modem sends before the wait's answer
    bool dial;           // the dial's wait (lines) or a command's (bytes)
    bool ring;           // a ring is handled after the wait
  } cases[] = {
      {"command wait", "\r\nRING\r\n", false, true},
      {"dial wait", "\r\nRING\r\n", true, true},
      {"distinctive ring", "\r\nRING B\r\n", false, true},
      {"progress text", "\r\nRINGING\r\n", true, false},
      {"no ring", "\r\nHELLO\r\n", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the distinctive ring case has a B in its text. The item is set before the handler is
    // made, as with the other profile values.
    SetNum(139, std::strchr(c.before, 'B') ? 1 : 0);  // distinctive rings on
    // Made here and not through Attach, because this handler has to know the window.
    modem = std::make_unique<TestHandler>(port.get(), window);
    port->RXFLUSH(0);
    MSG drop;
    // Takes out notices left from the case before, which would otherwise count for this one.
    while (PeekMessage(&drop, window, WM_COMMNOTIFY, WM_COMMNOTIFY, PM_REMOVE)) {
    }
    int ringsInWait = -1;
    // Keeps the highest ring count seen at an idle step. It stays at -1 when the answer was there
    // before the handler had to idle, which is why the check below allows anything up to 0.
    modem->onIdle = [&] { ringsInWait = std::max(ringsInWait, modem->rings); };
    if (c.dial) {
      sim->Send(std::string(c.before) + Result("CONNECT 19200"));
      EXPECT_EQ(modem->WaitForConnect((MCF_DEFAULT | MCF_RINGCHECK) & ~MCF_POLL, 10000, false), MCR_CONNECT);
    } else {
      sim->Expect("ATZ", {std::string(c.before) + Result("OK")});
      EXPECT_EQ(modem->SendCommandLine((MCF_DEFAULT | MCF_RINGCHECK) & ~MCF_POLL, 10000, "ATZ"), MCR_OK);
    }
    EXPECT_LE(ringsInWait, 0) << "the ring was handled inside the wait";
    // The hook refers to a local of this round, while the handler lives on into the next.
    modem->onIdle = nullptr;
    MSG notice;
    EXPECT_EQ(PeekMessage(&notice, window, WM_COMMNOTIFY, WM_COMMNOTIFY, PM_REMOVE) != 0, c.ring);
    // The ring's bytes have to be readable from the port again for this to find them. RINGING must
    // not count, although it begins with RING.
    EXPECT_EQ(modem->CheckRing(MCF_BULKREAD, nullptr), c.ring);
    // Once: the ring is not held for the next wait too.
    sim->Expect("ATZ", {Result("OK")});
    EXPECT_EQ(modem->SendCommandLine(MCF_DEFAULT & ~MCF_POLL, 10000, "ATZ"), MCR_OK);
    EXPECT_FALSE(PeekMessage(&notice, window, WM_COMMNOTIFY, WM_COMMNOTIFY, PM_REMOVE));
  }
  SetNum(139, 0);
  DestroyWindow(window);
}

// ---- matching without a port ----------------------------------------------------

MODEMMATCHENTRY Entry(const char* text) {
  // Zeroed first: the match position starts at 0, and the last byte of the text, which strncpy
  // never writes, stays a terminator.
  MODEMMATCHENTRY e{};
  strncpy(e.text, text, sizeof e.text - 1);
  // An empty text gets MC_NOTEXT because length 0 would end the table at this entry.
  e.length = *text ? (uint16_t)strlen(text) : (uint16_t)MC_NOTEXT;
  return e;
}

TEST(MatchResponse, TableOfInputs) {
  CModemCallHandler h;
  struct Case {
    unsigned long flags;
    std::vector<const char*> reads;  // each one call
    int expected;                    // result of the last call
  } cases[] = {
      {0, {"OK"}, 0},
      {0, {"\r\nERROR\r\n"}, 1},
      {0, {"OOK"}, MCR_NOMATCH},  // the second O is not tried again as a first character
      {0, {"O", "K"}, 0},         // split over two reads
      {0, {"ER", "R", "OR"}, 1},
      {MCF_SKIPBLANKS, {"O K"}, 0},
      {0, {"O K"}, MCR_NOMATCH},
      {0, {""}, MCR_NOMATCH},
  };
  for (const Case& c : cases) {
    // Made once for each case, so the positions carry over from one read to the next. The zeroed
    // third entry ends the table.
    MODEMMATCHENTRY table[3] = {Entry("OK"), Entry("ERROR"), {}};
    int r = MCR_NOMATCH;
    // Only the last result is kept. For OOK the first O moves the entry OK to position 1, the
    // second is not the K and sets it back to 0, and the K then is no first character.
    for (const char* read : c.reads) r = h.MatchResponse(c.flags, read, (int)strlen(read), table);
    EXPECT_EQ(r, c.expected) << c.reads[0];
  }
}

TEST(MatchResponse, EmptyAndDamagedEntriesMatchNothing) {
  CModemCallHandler h;
  MODEMMATCHENTRY table[4] = {Entry(""), Entry("OK"), Entry("BUSY"), {}};
  table[2].length = 200;  // more than the text can hold
  // The result is the place in the table, with the empty entry counted, so OK gives 1. The damaged
  // BUSY is passed over without ending the table, although its text comes first in the input.
  EXPECT_EQ(h.MatchResponse(0, "BUSY OK", 7, table), 1);
}

// The matcher against a walk of every entry for every byte: the same result
// and the same positions left behind, over random reads of a small alphabet
// into tables with shared first letters, repeated letters, damaged entries
// and positions left from before.
TEST(MatchResponse, AgreesWithAWalkOfEveryEntry) {
  auto walk = [](unsigned long flags, const std::string& text, MODEMMATCHENTRY* table) {
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      // A skipped blank touches no position, so O K still completes OK.
      if ((flags & MCF_SKIPBLANKS) && c == ' ') continue;
      for (int e = 0; table[e].length != 0; ++e) {
        MODEMMATCHENTRY& en = table[e];
        if (en.length >= sizeof en.text) continue;
        if (en.position >= en.length) en.position = 0;
        if (c == en.text[en.position]) {
          if (++en.position == en.length) {
            en.position = 0;
            // Entries after this one do not see the byte, and the rest of the text is not looked
            // at. With NO CARRIER ahead of NO, the text NO leaves it at position 2; behind NO it
            // stays at 1. The matcher has to leave the same positions.
            return e;
          }
        } else {
          // The byte that broke the match is not tried again as a first character.
          en.position = 0;
        }
      }
    }
    return int(MCR_NOMATCH);
  };
  CModemCallHandler h;
  const char* texts[] = {"OK", "OOK", "NO CARRIER", "NO", "KO", "O", "OKOK", "", "CONNECT", "N O"};
  // A fixed seed gives the same rounds in every run. The shift drops the low bits, which in a
  // generator of this kind repeat after short periods.
  uint32_t seed = 99;
  auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int round = 0; round < 400; ++round) {
    // At most ten of the twelve entries are filled, so a zero length always ends the table.
    MODEMMATCHENTRY a[12] = {}, b[12] = {};
    const int n = 1 + int(next() % 10);
    for (int e = 0; e < n; ++e) {
      a[e] = Entry(texts[next() % 10]);
      if (next() % 9 == 0) a[e].length = 40;                       // damaged
      // Positions go up to 11, beyond the end of the longest text, NO CARRIER with its 10
      // characters.
      if (next() % 4 == 0) a[e].position = uint16_t(next() % 12);  // left part-way (or past the end)
    }
    // Both start from the same bytes. From here the matcher works on a and the walk on b.
    std::memcpy(b, a, sizeof a);
    const unsigned long flags = next() % 2 ? MCF_SKIPBLANKS : 0;
    // Six reads use the same tables, so a difference in one position can also show in later
    // results.
    for (int read = 0; read < 6; ++read) {
      std::string text;
      for (unsigned k = next() % 12; k > 0; --k) text += "OKNC ER"[next() % 7];
      const int want = walk(flags, text, b);
      EXPECT_EQ(h.MatchResponse(flags, text.data(), int(text.size()), a), want) << text;
      for (int e = 0; e < n; ++e) EXPECT_EQ(a[e].position, b[e].position) << text << " entry " << e;
    }
  }
}

TEST(CaretCodes, Translation) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"AT^M", "AT\r"}, {"^M^J", "\r\n"}, {"abc^", "abc^"}, {"^m", "\r"}, {"^@x", "^@x"}, {"^1", "^1"}, {"", ""},
  };
  for (const Case& c : cases) {
    char out[32];
    // A caret with a letter of either case becomes the control character of that letter: M is the
    // 13th, so ^M gives 13, a carriage return. A caret at the end, or before a sign that is no
    // letter, stays as it is.
    CModemCallHandler::TranslateCaretCodes(out, c.in);
    EXPECT_STREQ(out, c.out) << c.in;
  }
}

TEST(NoPort, EveryOperationAnswersAnError) {
  // Made without a port. Each call has to come back with the failure value of its own kind: a
  // result code, false or a count of 0.
  CModemCallHandler h;
  char number[256] = "5551234";
  char buf[80];
  EXPECT_EQ(h.SendCommandLine(MCF_DEFAULT, 100, "ATZ"), MCR_ERROR);
  EXPECT_EQ(h.SendItemCommands(MCF_DEFAULT, 100, 115, MC_ENDLIST), MCR_ERROR);
  EXPECT_EQ(h.WaitForResponses(MCF_DEFAULT, 100, 116, MC_ENDLIST), MCR_ERROR);
  EXPECT_EQ(h.WaitForStrings(MCF_DEFAULT, 100, "OK", (const char*)nullptr), MCR_ERROR);
  EXPECT_EQ(h.WaitForConnect(MCF_DEFAULT, 100, true), MCR_ERROR);
  EXPECT_EQ(h.ReadLine(MCF_DEFAULT, 100, buf, sizeof buf), MCR_ERROR);
  EXPECT_EQ(h.ReadChars(MCF_DEFAULT, buf), 0);
  EXPECT_EQ(h.CollectReply(MCF_DEFAULT, 100, buf, sizeof buf, 116, MC_ENDLIST), 0);
  EXPECT_EQ(h.Dial(number, '0'), MCR_ERROR);
  EXPECT_EQ(h.Answer(), MCR_ERROR);
  EXPECT_FALSE(h.HangUp());
  EXPECT_FALSE(h.ResetModem());
  EXPECT_FALSE(h.CheckRing(0, nullptr));
  EXPECT_EQ(h.WaitForCallerId(MCF_DEFAULT, 100), 0);
  EXPECT_EQ(h.SendString("AT", -2, 0), 0u);
  // These two give no result; the test is that they return.
  h.SendChar('A', 0);
  h.Delay(10);
}

}  // namespace

namespace {

TEST_F(ModemTest, QueryModemFindsTheTestStringsInTheReply) {
  Attach();
  struct Case {
    const char* reply;
    unsigned found;
  } cases[] = {
      {"MODEM 1234 V.34", 0x1},
      {"modem v.90 v.34", 0x3},  // upper-cased with MCF_UPPERCASE
      {"OTHER", 0x0},
  };
  for (const Case& c : cases) {
    sim->Expect("ATI3", {Result(c.reply) + Result("OK")});
    // A value no case expects, so the call has to write the result even when it finds nothing.
    unsigned found = 99;
    modem->onIdle = Guard(modem.get());
    // Each search text has a bit in the order given: V.34 is 1 and v.90 is 2, so a reply with both
    // gives 3. Finding none is no error, and the result is still MCR_OK.
    EXPECT_EQ(modem->QueryModem(MCF_DEFAULT | MCF_UPPERCASE, &found, "ATI3", 5000, "V.34", "v.90",
                                (const char*)nullptr),
              MCR_OK);
    EXPECT_EQ(found, c.found) << c.reply;
  }
}

TEST_F(ModemTest, WaitForStringsWatchesTextsGivenDirectly) {
  Attach();
  // Sent before the wait begins, so the wait has to find what the port already holds.
  sim->Send("\r\n+FCON\r\n");
  modem->onIdle = Guard(modem.get());
  // The ^M in the text stands for the carriage return that ends the line. The result 1 is the
  // text's place in the list.
  EXPECT_EQ(modem->WaitForStrings(MCF_DEFAULT, 5000, "OK", "+FCON^M", (const char*)nullptr), 1);
}

}  // namespace
