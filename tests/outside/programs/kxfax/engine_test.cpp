// The fax engine as the line controller drives it: the program runs as a
// child of the test, the test is the line window, and the modem simulator
// is the far end of the call.
#include "faxengine.h"
#include "faxline.h"
#include "imagelib/faxfile.h"
#include "modemsim.h"
#include "pqmessages.h"
#include "programs_fixture.h"
#include "testenv.h"
#include "win/bytes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace {

using namespace faxengine;
using modemsim::Action;
using modemsim::Result;
using progtest::SetNum;

constexpr UINT kSend = WM_PQ_SENDFAXEVENT;
constexpr UINT kRecv = WM_PQ_RECVFAXEVENT;

class EngineTest : public progtest::ProgramTest {
 protected:
  void SetUp() override { StartProgram("kxfax", PQ_FAXENGINE_TITLE); }
  // The base goes first because it kills the program, so the engine cannot still be reading the
  // list box when it is destroyed. The list is null in tests that sent no job.
  void TearDown() override {
    ProgramTest::TearDown();
    if (list) DestroyWindow(list);
  }

  // Builds a zeroed block, lets fill set only the fields the test cares about, and leaves it to
  // KeepBlock to free it at the end. The handle therefore stays valid after the request returns,
  // while the engine may still be at work.
  HGLOBAL Block(size_t size, const std::function<void(uint8_t*)>& fill) {
    std::vector<uint8_t> b(size, 0);
    fill(b.data());
    return KeepBlock(b);
  }
  LRESULT SetupBlock() {
    // The setup block has 16 bits for the window, so only the low half of the handle travels.
    HGLOBAL h = Block(kSetupBlockSize, [&](uint8_t* b) { le::Put16(b, lineblk::SetupWindowAt, uint16_t((uintptr_t)line->Window())); });
    return SendMessage(window, WM_PQ_FAXENGINE, FAXREQ_SETUP, (LPARAM)h);
  }
  // Each call makes a new list box and forgets the one before, so a test that sends several jobs
  // destroys the old list first. The return value is the engine's answer to the request; the
  // outcome of the job is read with ResultOf.
  LRESULT SendJob(const std::vector<std::string>& docs, const char* number, int resolution = 0) {
    list = progtest::MakeFaxList(docs);
    HGLOBAL h = Block(kJobBlockSize, [&](uint8_t* b) {
      le::Put16(b, lineblk::JobListBoxAt, uint16_t((uintptr_t)list));
      le::SetText(b, lineblk::JobNumberAt, lineblk::JobNumberSize, number);
      le::Put16(b, lineblk::JobResolutionAt, uint16_t(resolution));
    });
    return SendMessage(window, WM_PQ_FAXENGINE, FAXREQ_SEND, (LPARAM)h);
  }
  // The tests use call types 1 and 4. With 4, a modem that reports a data connection ends in
  // EV_DATACALL instead of a receive.
  LRESULT ReceiveJob(int callType) {
    HGLOBAL h = Block(kReceiveBlockSize, [&](uint8_t* b) { le::Put16(b, lineblk::ReceiveCallTypeAt, uint16_t(callType)); });
    return SendMessage(window, WM_PQ_FAXENGINE, FAXREQ_RECEIVE, (LPARAM)h);
  }
  // Looks through the whole log, so an event of an earlier job satisfies it at once. A test with
  // several jobs has to count from its own mark, as FailedDialsReportTheirResult does.
  bool WaitEvent(UINT msg, int event) {
    return progtest::WaitFor([&] { return line->Has(msg, event); });
  }
  // The result is the low 16 bits of lParam, so -1 cannot be mistaken for a reported value; it
  // means no result came. With several jobs the latest one counts.
  int ResultOf(UINT msg) {
    const progtest::Recorded* r = line->Last(msg, EV_RESULT);
    return r ? int(uint16_t(r->lParam)) : -1;
  }

  HWND list = nullptr;
};

TEST_F(EngineTest, SendsEveryPageOfEveryDocumentAndReportsTheJob) {
  // Both calls add to this list: entry 0 is the page of one.pqx, entries 1 and 2 are the pages of
  // two.pqx.
  std::vector<std::string> coded;
  const std::string one = progtest::MakeFaxFile("one.pqx", 1, &coded);
  const std::string two = progtest::MakeFaxFile("two.pqx", 2, &coded);
  sim->Expect("ATM2L2X4DT5551234", {Result("CONNECT 14400")}, Action::Connect);
  ASSERT_EQ(0, SendMessage(window, WM_PQ_FAXENGINE, FAXREQ_BUSY, 0));
  ASSERT_EQ(0, SetupBlock());
  ASSERT_EQ(0, SendJob({one, two}, "5551234", 1));
  ASSERT_TRUE(WaitEvent(kSend, EV_END));

  // The far end got the three pages as the documents hold them.
  const auto pages = sim->FaxPagesReceived();
  ASSERT_EQ(3u, pages.size());
  EXPECT_EQ(coded[0], pages[0]);
  EXPECT_EQ(coded[2], pages[2]);
  EXPECT_FALSE(sim->Carrier());  // hung up

  // Each document is announced once, then each page gives EV_PAGE, EV_PROGRESS and EV_PAGESENT.
  // One and two pages make 3 + 4 + 7 + 3 = 17 events.
  const std::vector<int> want = {EV_SETUP, EV_DIAL, EV_CONNECTED,
                                 EV_DOCUMENT, EV_PAGE, EV_PROGRESS, EV_PAGESENT,
                                 EV_DOCUMENT, EV_PAGE, EV_PROGRESS, EV_PAGESENT, EV_PAGE, EV_PROGRESS, EV_PAGESENT,
                                 EV_DURATION, EV_RESULT, EV_END};
  EXPECT_EQ(want, line->Events(kSend));
  EXPECT_EQ(0, ResultOf(kSend));
  const progtest::Recorded* report = line->Last(kSend, EV_CONNECTED);
  ASSERT_EQ(kConnectReportSize, report->block.size());
  // Code 5 stands for the "CONNECT 14400" scripted above; the resolution 1 is the one given to
  // SendJob.
  EXPECT_EQ(5, le::Get16(report->block.data(), lineblk::ReportSpeedAt));
  EXPECT_EQ(1, le::Get16(report->block.data(), lineblk::ReportResolutionAt));
  const progtest::Recorded* doc = line->Last(kSend, EV_DOCUMENT);
  ASSERT_EQ(kFaxStatusSize, doc->block.size());
  EXPECT_EQ(two, le::GetText(doc->block.data(), lineblk::StatPathAt, lineblk::StatPathSize));
  // The page count is that of the whole job, 1 + 2 = 3, not the 2 pages of this document.
  EXPECT_EQ(3, le::Get16(doc->block.data(), lineblk::StatPagesAt));
  EXPECT_EQ(1, le::Get16(doc->block.data(), lineblk::StatPageAt));  // pages sent before it
  const progtest::Recorded* page = line->Last(kSend, EV_PAGE);
  // Page numbers run on across documents: the second page of two.pqx is page 3.
  EXPECT_EQ(3, le::Get16(page->block.data(), lineblk::StatPageAt));
  const progtest::Recorded* progress = line->Last(kSend, EV_PROGRESS);
  EXPECT_EQ(le::Get32(progress->block.data(), lineblk::StatTotalAt), le::Get32(progress->block.data(), lineblk::StatDoneAt));

  // The port is borrowed for the call and given back before the end.
  EXPECT_EQ((std::vector<int>{3, 4}), line->PortRequests());
  // IndexOf gives -1 for a missing record, which would pass a less-than check. The exact list of
  // port requests checked just before rules that out.
  EXPECT_LT(line->IndexOf(line->ShareMessage(), 3), line->IndexOf(kSend, EV_DIAL));
  EXPECT_LT(line->IndexOf(line->ShareMessage(), 4), line->IndexOf(kSend, EV_END));
  EXPECT_EQ(0, SendMessage(window, WM_PQ_FAXENGINE, FAXREQ_BUSY, 0));
}

// All four jobs go to the same engine, so this also shows that a failed dial leaves it ready to
// accept the next job.
TEST_F(EngineTest, FailedDialsReportTheirResult) {
  const struct {
    const char* reply;
    int result;
  } cases[] = {
      {"BUSY", RESULT_BUSY},
      {"NO ANSWER", RESULT_NOANSWER},
      {"NO DIALTONE", RESULT_NODIALTONE},
      {"NO CARRIER", RESULT_NOCONNECTION},
  };
  const std::string doc = progtest::MakeFaxFile("d.pqx", 1);
  ASSERT_EQ(0, SetupBlock());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    sim->Expect("ATM2L2X4DT5550000", {Result(c.reply)});
    sim->Expect("ATH0", {Result("OK")});
    // Marks where this job's records begin. Without it the EV_END of the previous case would end
    // the wait immediately.
    const size_t before = line->All().size();
    // The previous job has reported its end by now, so its list box is no longer needed.
    if (list) DestroyWindow(list);
    ASSERT_EQ(0, SendJob({doc}, "5550000"));
    ASSERT_TRUE(progtest::WaitFor([&] {
      const auto& all = line->All();
      return std::any_of(all.begin() + long(before), all.end(),
                         [](const progtest::Recorded& r) { return r.msg == kSend && r.wParam == EV_END; });
    }));
    EXPECT_EQ(c.result, ResultOf(kSend));
  }
  EXPECT_FALSE(line->Has(kSend, EV_CONNECTED));
  EXPECT_TRUE(sim->FaxPagesReceived().empty());
}

TEST_F(EngineTest, DocumentsThatCannotBeReadEndTheJobWithoutTheLine) {
  ASSERT_EQ(0, SetupBlock());
  // The explicit length 4 is needed because the text starts with a zero byte, which would
  // otherwise make it empty.
  const std::string junk = testenv::WriteFile(testenv::MakeTempDir("docs") + "/junk.bin", std::string("\0\1\2\3", 4));
  // The request itself is accepted; that neither document can be read shows only in the job's
  // result.
  ASSERT_EQ(0, SendJob({testenv::Root() + "/missing.pqx", junk}, "5551234"));
  ASSERT_TRUE(WaitEvent(kSend, EV_END));
  EXPECT_EQ(RESULT_DOCUMENTS, ResultOf(kSend));
  EXPECT_FALSE(line->Has(kSend, EV_DIAL));
  // The port was never taken; the line is told it is back all the same.
  EXPECT_EQ((std::vector<int>{4}), line->PortRequests());
  EXPECT_TRUE(sim->Lines().empty());
}

TEST_F(EngineTest, WhileAJobRunsTheEngineIsBusyAndACancelEndsIt) {
  const std::string doc = progtest::MakeFaxFile("d.pqx", 1);
  SetNum(150, 60000);
  sim->Expect("ATM2L2X4DT5551234", {});  // the far end never answers
  ASSERT_EQ(0, SetupBlock());
  ASSERT_EQ(0, SendJob({doc}, "5551234"));
  // Waits until the dial command has reached the modem, so the requests below meet a job that is
  // really under way.
  ASSERT_TRUE(progtest::WaitFor([&] { return sim->Lines().size() >= 1; }));
  EXPECT_EQ(1, SendMessage(window, WM_PQ_FAXENGINE, FAXREQ_BUSY, 0));
  // This is the very block the engine just accepted, so the refusal can only come from the running
  // job.
  EXPECT_NE(0, SendMessage(window, WM_PQ_FAXENGINE, FAXREQ_SEND, (LPARAM)blocks.back()));
  EXPECT_NE(0, SetupBlock());  // settings stay as they are during a job
  PostMessage(window, WM_PQ_FAXENGINE, FAXREQ_CANCEL, 0);
  ASSERT_TRUE(WaitEvent(kSend, EV_END));
  EXPECT_EQ(RESULT_CANCELED, ResultOf(kSend));
  EXPECT_EQ(0, SendMessage(window, WM_PQ_FAXENGINE, FAXREQ_BUSY, 0));
}

TEST_F(EngineTest, ReceivesPagesUntilTheCarrierDropsAndFilesThem) {
  std::vector<std::string> coded;
  progtest::MakeFaxFile("src.pqx", 2, &coded);
  // A page that holds DLE bytes of its own must come through whole.
  coded[1] += std::string("\x10\x10\x03\x10", 4) + std::string("\0\0\0\x80", 4);
  sim->Expect("ATA", {Result("CONNECT 9600")}, Action::Connect);
  // The handler runs once the event is logged, so the pages go out only after the engine has
  // reported the connection. The carrier drop right behind them is what ends the receive.
  line->onRecord = [&](const progtest::Recorded& r) {
    if (r.msg == kRecv && r.wParam == EV_CONNECTED) {
      sim->SendFaxPages(coded);
      sim->DropCarrier();
    }
  };
  ASSERT_EQ(0, SetupBlock());
  ASSERT_EQ(0, ReceiveJob(1));
  ASSERT_TRUE(WaitEvent(kRecv, EV_END));
  EXPECT_EQ(0, ResultOf(kRecv));
  // Unlike in a send, EV_DOCUMENT follows the pages: it comes once, names the file that was
  // written and gives its page count.
  const std::vector<int> want = {EV_SETUP, EV_ANSWER, EV_CONNECTED, EV_PAGE, EV_PAGE,
                                 EV_DOCUMENT, EV_DURATION, EV_RESULT, EV_END};
  EXPECT_EQ(want, line->Events(kRecv));
  const progtest::Recorded* doc = line->Last(kRecv, EV_DOCUMENT);
  const std::string path = le::GetText(doc->block.data(), lineblk::StatPathAt, lineblk::StatPathSize);
  EXPECT_EQ(2, le::Get16(doc->block.data(), lineblk::StatPagesAt));
  EXPECT_EQ(3, le::Get16(line->Last(kRecv, EV_CONNECTED)->block.data(), lineblk::ReportSpeedAt));

  // The file is a fax file the image library reads, holding the pages as sent.
  const int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0) << path;
  EXPECT_EQ(2, imagelib::TiffPageCount(fd));
  for (int p = 0; p < 2; ++p) {
    std::vector<uint8_t> data;
    EXPECT_GT(imagelib::FaxPageData(fd, 0, p, data, nullptr), 0);
    // Compares byte for byte, so a DLE left doubled or lost by the framing would show in the
    // second page.
    EXPECT_EQ(coded[size_t(p)], std::string(data.begin(), data.end())) << p;
  }
  close(fd);
  EXPECT_EQ((std::vector<int>{3, 4}), line->PortRequests());
}

TEST_F(EngineTest, CarrierLostBeforeAnyPageIsAFailedReceive) {
  // With the same call type 4, "CONNECT FAX" goes on as a fax, while "CONNECT 2400" in the next
  // test is handed back as a data call.
  sim->Expect("ATA", {Result("CONNECT FAX")}, Action::Connect);
  line->onRecord = [&](const progtest::Recorded& r) {
    if (r.msg == kRecv && r.wParam == EV_CONNECTED) sim->DropCarrier();
  };
  ASSERT_EQ(0, SetupBlock());
  ASSERT_EQ(0, ReceiveJob(4));
  ASSERT_TRUE(WaitEvent(kRecv, EV_END));
  // The call did connect, so the result is RESULT_NOPAGES rather than one of the dial failures,
  // and no document is announced.
  EXPECT_EQ(RESULT_NOPAGES, ResultOf(kRecv));
  EXPECT_FALSE(line->Has(kRecv, EV_DOCUMENT));
}

TEST_F(EngineTest, AutomaticAnswerThatMeetsADataCallHandsItBack) {
  sim->Expect("ATA", {Result("CONNECT 2400")}, Action::Connect);
  ASSERT_EQ(0, SetupBlock());
  ASSERT_EQ(0, ReceiveJob(4));
  ASSERT_TRUE(WaitEvent(kRecv, EV_DATACALL));
  const progtest::Recorded* call = line->Last(kRecv, EV_DATACALL);
  ASSERT_EQ(kConnectBlockSize, call->block.size());
  EXPECT_EQ("CONNECT 2400", le::GetText(call->block.data(), lineblk::ConnDescriptionAt, lineblk::ConnDescriptionSize));
  EXPECT_NE(0u, le::Get32(call->block.data(), lineblk::ConnTimeAt));
  // The port is back with the line before the line hands the call on, and
  // the call is still up for whoever takes it.
  EXPECT_LT(line->IndexOf(line->ShareMessage(), 4), line->IndexOf(kRecv, EV_DATACALL));
  EXPECT_TRUE(sim->Carrier());
  EXPECT_FALSE(line->Has(kRecv, EV_END));
  // Polled rather than asked once, since the event can arrive before the engine has finished
  // leaving the job.
  EXPECT_TRUE(progtest::WaitFor([&] { return SendMessage(window, WM_PQ_FAXENGINE, FAXREQ_BUSY, 0) == 0; }));
}

TEST_F(EngineTest, HangupEndsAReceiveThatWaitsForTheConnection) {
  SetNum(150, 60000);
  sim->Expect("ATA", {});
  ASSERT_EQ(0, SetupBlock());
  ASSERT_EQ(0, ReceiveJob(1));
  ASSERT_TRUE(WaitEvent(kRecv, EV_ANSWER));
  // EV_ANSWER alone does not prove that the modem has the command; this waits until it has arrived
  // there.
  ASSERT_TRUE(progtest::WaitFor([&] { return !sim->Lines().empty(); }));
  PostMessage(window, WM_PQ_FAXENGINE, FAXREQ_HANGUP, 0);
  ASSERT_TRUE(WaitEvent(kRecv, EV_END));
  EXPECT_EQ(RESULT_CANCELED, ResultOf(kRecv));
}

// The order matters: the first job is sent while no line window is known, and the later requests
// come after a good setup, so each of those is refused for its own block.
TEST_F(EngineTest, RequestsWithoutTheirBlocksAreRefused) {
  EXPECT_NE(0, SendMessage(window, WM_PQ_FAXENGINE, FAXREQ_SETUP, 0));
  // No setup block yet: no line to report to.
  const std::string doc = progtest::MakeFaxFile("d.pqx", 1);
  EXPECT_NE(0, SendJob({doc}, "5551234"));
  ASSERT_EQ(0, SetupBlock());
  EXPECT_NE(0, SendMessage(window, WM_PQ_FAXENGINE, FAXREQ_SEND, 0));
  // 0x7777 is a handle the test never got from KeepBlock.
  EXPECT_NE(0, SendMessage(window, WM_PQ_FAXENGINE, FAXREQ_RECEIVE, 0x7777));
  // A real block, but too short for a job, so its size has to be checked before its fields are
  // read.
  HGLOBAL small = Block(8, [](uint8_t*) {});
  EXPECT_NE(0, SendMessage(window, WM_PQ_FAXENGINE, FAXREQ_SEND, (LPARAM)small));
  EXPECT_EQ(0, SendMessage(window, WM_PQ_FAXENGINE, FAXREQ_BUSY, 0));
  // The refused requests report nothing, and neither does the accepted setup: events begin with a
  // job.
  EXPECT_TRUE(line->All().empty());
}

TEST_F(EngineTest, ShutDownEndsTheProgram) {
  PostMessage(window, WM_PQ_FAXENGINE, FAXREQ_SHUTDOWN, 0);
  EXPECT_EQ(0, program.WaitExit());
}

TEST_F(EngineTest, ShutDownDuringAJobHangsUpAndTellsTheLineNothingMore) {
  SetNum(150, 60000);
  sim->Expect("ATA", {});
  ASSERT_EQ(0, SetupBlock());
  ASSERT_EQ(0, ReceiveJob(1));
  ASSERT_TRUE(progtest::WaitFor([&] { return !sim->Lines().empty(); }));
  // From here on the log must not grow: no result, no end and no port request may follow the
  // shutdown.
  const size_t seen = line->All().size();
  // The main program posts this and goes on closing at once.
  PostMessage(window, WM_PQ_FAXENGINE, FAXREQ_SHUTDOWN, 0);
  EXPECT_EQ(0, program.WaitExit());
  EXPECT_EQ(seen, line->All().size());
  // Polled because the simulator may read the last command only after the program has ended.
  EXPECT_TRUE(progtest::WaitFor([&] { return sim->Lines().back() == "ATH0"; }));
}

// ---- The line framing and the engine's tables ------------------------------------

TEST(FaxLine, FramesComeBackWhateverPiecesTheyArriveIn) {
  // The page holds 10 03 and ends in 10 10, bytes a reader could take for framing. The length is
  // given because the first byte is zero.
  const std::string a = std::string("\x00\x10\x03\x10\x10", 5), b = "plain";
  std::string wire = "\r\nCONNECT\r\n" + faxline::FramePage((const uint8_t*)a.data(), a.size()) +
                     faxline::FramePage((const uint8_t*)b.data(), b.size()) + "\r\nNO CARRIER\r\n";
  // Pieces of one byte split every two-byte mark, 2 and 7 cut at other places, and the last size
  // feeds everything at once.
  for (size_t piece : {size_t(1), size_t(2), size_t(7), wire.size()}) {
    SCOPED_TRACE(piece);
    faxline::PageReader r;
    for (size_t at = 0; at < wire.size(); at += piece) r.Feed(wire.data() + at, std::min(piece, wire.size() - at));
    const auto pages = r.TakePages();
    ASSERT_EQ(2u, pages.size());
    EXPECT_EQ(a, std::string(pages[0].begin(), pages[0].end()));
    EXPECT_EQ(b, std::string(pages[1].begin(), pages[1].end()));
    // Lines come without their CR and LF, and the empty ones between them are not returned.
    EXPECT_EQ((std::vector<std::string>{"CONNECT", "NO CARRIER"}), r.TakeLines());
    EXPECT_FALSE(r.InPage());
  }
}

TEST(FaxLine, UnfinishedAndStrayFramingKeepsNothingFalse) {
  faxline::PageReader r;
  // A stray DLE before Z is dropped and the Z kept, giving "Ztext" at the CR. DLE STX then opens a
  // page that never closes, so "half" is not handed out and InPage stays true.
  const std::string wire = std::string("\x10Z") + "text\r" + std::string("\x10\x02half", 6);
  r.Feed(wire.data(), wire.size());
  EXPECT_TRUE(r.TakePages().empty());
  EXPECT_TRUE(r.InPage());
  EXPECT_EQ((std::vector<std::string>{"Ztext"}), r.TakeLines());
}

TEST(FaxLine, PagesBeyondTheBoundsAreDroppedNotKept) {
  faxline::PageReader r;
  const std::vector<uint8_t> big(faxline::kMaxPageBytes + 1, 0x55);
  // The good frame behind the oversized one shows that the reader finds its place again: 2 seen, 1
  // dropped, 1 kept.
  const std::string frame = faxline::FramePage(big) + faxline::FramePage((const uint8_t*)"ok", 2);
  r.Feed(frame.data(), frame.size());
  const auto pages = r.TakePages();
  ASSERT_EQ(1u, pages.size());
  EXPECT_EQ(2u, pages[0].size());
  EXPECT_EQ(1u, r.PagesDropped());
  EXPECT_EQ(2u, r.PagesSeen());

  faxline::PageReader many;
  const std::string one = faxline::FramePage((const uint8_t*)"p", 1);
  size_t kept = 0;
  // The limit counts pages over the reader's life, not those waiting. Although each is taken at
  // once, the last 5 are dropped.
  for (size_t i = 0; i < faxline::kMaxPages + 5; ++i) {
    many.Feed(one.data(), one.size());
    kept += many.TakePages().size();  // taken as they come, as the engine does
  }
  EXPECT_EQ(faxline::kMaxPages, kept);
  EXPECT_EQ(5u, many.PagesDropped());
}

// Code 3, that of 9600, is also the fallback for a missing number, an unlisted speed such as
// 19200, empty text and null.
TEST(FaxLine, SpeedCodesOfConnectLines) {
  const struct {
    const char* text;
    int code;
  } cases[] = {{"CONNECT 2400", 0}, {"CONNECT 4800", 1},  {"CONNECT 7200", 2}, {"CONNECT 9600", 3},
               {"CONNECT 12000", 4}, {"CONNECT 14400", 5}, {"CONNECT 28800", 6}, {"CONNECT", 3},
               {"CONNECT 19200", 3}, {"", 3}};
  for (const auto& c : cases) EXPECT_EQ(c.code, faxline::SpeedCode(c.text)) << c.text;
  EXPECT_EQ(3, faxline::SpeedCode(nullptr));
}

// Codes 12 and 17 share RESULT_NOCONNECTION; the other four each have a result of their own.
TEST(FaxLine, DialResults) {
  EXPECT_EQ(RESULT_BUSY, DialResult(20));
  EXPECT_EQ(RESULT_NOANSWER, DialResult(21));
  EXPECT_EQ(RESULT_NODIALTONE, DialResult(19));
  EXPECT_EQ(RESULT_CANCELED, DialResult(14));
  EXPECT_EQ(RESULT_NOCONNECTION, DialResult(12));
  EXPECT_EQ(RESULT_NOCONNECTION, DialResult(17));
}

}  // namespace
