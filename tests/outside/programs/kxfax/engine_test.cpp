// The fax engine as the line controller drives it: the program runs as a
// child of the test, the test is the line window, and the far end of the
// call is the fax machine simulator (a Class 1 modem with a fax machine on
// its line) or, for what happens before a call, the command-set modem
// simulator.
#include "faxengine.h"
#include "kxcmmn1.h"
#include "faxsim.h"
#include "faxtiff.h"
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
#include <cstring>
#include <memory>

namespace {

using namespace faxengine;
using modemsim::Action;
using modemsim::Result;
using progtest::SetLong;
using progtest::SetNum;

// Drives the engine through requests sent to its window and judges it by what it reports to the
// line window. A request carries a memory block and its reply says only whether it was accepted;
// the outcome of a job arrives later as events of the send or the receive message. So a test sends
// a setup block, starts a job, waits for the closing event and then reads the recorded events, the
// port requests and the far end's own account of the call. The far end is either the scripted
// modem that the base fixture starts or a fax machine that Machine() puts on the engine's port.
// Tests that run several jobs in one engine must look only at records added since the job began.
constexpr UINT kSend = WM_PQ_SENDFAXEVENT;
constexpr UINT kRecv = WM_PQ_RECVFAXEVENT;

class EngineTest : public progtest::ProgramTest {
 protected:
  // StartProgram comes first because it provides the modem simulator used on the next line. With
  // OK as the default reply, a test scripts only the commands whose answer matters to it.
  void SetUp() override {
    StartProgram("kxfax", PQ_FAXENGINE_TITLE);
    sim->SetDefaultReply(Result("OK"));
  }
  // The base kills the engine first, so the list box is destroyed when no job can still be using
  // it.
  void TearDown() override {
    ProgramTest::TearDown();
    if (list) DestroyWindow(list);
  }

  // The block starts as zeros, so a field that fill does not write reads as 0. It stays allocated
  // until the test ends, which lets a job use it after the request has returned.
  HGLOBAL Block(size_t size, const std::function<void(uint8_t*)>& fill) {
    std::vector<uint8_t> b(size, 0);
    fill(b.data());
    return KeepBlock(b);
  }
  // Returns the engine's reply, 0 when the settings were taken. The same speed goes into both
  // speed fields; with 0 the calls here reach 14400, so 0 sets no lower limit. The window handle
  // is stored in 16 bits.
  LRESULT SetupBlock(int faxClass = 1, int speed = 0, uint16_t setupWord = 0) {
    HGLOBAL h = Block(kSetupBlockSize, [&](uint8_t* b) {
      le::Put16(b, lineblk::SetupWindowAt, uint16_t((uintptr_t)line->Window()));
      le::Put16(b, lineblk::SetupFaxClassAt, uint16_t(faxClass));
      le::Put16(b, lineblk::SetupSpeed1At, uint16_t(speed));
      le::Put16(b, lineblk::SetupSpeed2At, uint16_t(speed));
      le::Put16(b, lineblk::SetupWord163At, setupWord);
    });
    return SendMessage(window, WM_PQ_FAXENGINE, FAXREQ_SETUP, (LPARAM)h);
  }
  // The block does not hold the paths but the handle of a list box that does, so the list box has
  // to outlive the job. Each call overwrites the list member; a test that sends again destroys the
  // old one first, after the earlier job has ended. The return value tells only that the job was
  // accepted.
  LRESULT SendJob(const std::vector<std::string>& docs, const char* number, int resolution = 0) {
    list = progtest::MakeFaxList(docs);
    HGLOBAL h = Block(kJobBlockSize, [&](uint8_t* b) {
      le::Put16(b, lineblk::JobListBoxAt, uint16_t((uintptr_t)list));
      le::SetText(b, lineblk::JobNumberAt, lineblk::JobNumberSize, number);
      le::Put16(b, lineblk::JobResolutionAt, uint16_t(resolution));
    });
    return SendMessage(window, WM_PQ_FAXENGINE, FAXREQ_SEND, (LPARAM)h);
  }
  // The call type chooses how the call is answered: the tests use 1 for a fax and 4 for an
  // automatic answer that may meet a data call.
  LRESULT ReceiveJob(int callType) {
    HGLOBAL h = Block(kReceiveBlockSize, [&](uint8_t* b) { le::Put16(b, lineblk::ReceiveCallTypeAt, uint16_t(callType)); });
    return SendMessage(window, WM_PQ_FAXENGINE, FAXREQ_RECEIVE, (LPARAM)h);
  }
  // Searches the whole log, so an event left by an earlier job satisfies it at once. Use it only
  // where the test runs one job.
  bool WaitEvent(UINT msg, int event) {
    return progtest::WaitFor([&] { return line->Has(msg, event); });
  }
  // The result is the low 16 bits of lParam, 0 to 65535, so -1 can only mean that no result event
  // has come.
  int ResultOf(UINT msg) {
    const progtest::Recorded* r = line->Last(msg, EV_RESULT);
    return r ? int(uint16_t(r->lParam)) : -1;
  }

  // The fax machine at the far end: the engine's port is its modem.
  faxsim::FaxSim& Machine(faxsim::Options o) {
    // A far end that is to receive needs somewhere to write; a test that names no file gets one in
    // a fresh folder.
    if (o.receiveFile.empty()) o.receiveFile = testenv::MakeTempDir("far") + "/received.tif";
    // This ends the previous machine, so a reference returned by an earlier call is no longer
    // valid.
    machine = std::make_unique<faxsim::FaxSim>(o);
    // The engine finds its modem through this setup item, so Machine() has to be called before the
    // job starts. It takes the port away from the scripted modem of the base fixture.
    SetLong(55, machine->SlavePath().c_str());
    return *machine;
  }

  // Owned by the test, not by the engine: TearDown destroys whichever list box is current.
  HWND list = nullptr;
  std::unique_ptr<faxsim::FaxSim> machine;
};

// Two text pages as the simulator sends them.
std::string SenderTiff(bool fine, std::vector<xfer::BitPage>* bits = nullptr) {
  std::string text;
  // Eighty lines are more than one page holds and give the two pages that the receive test counts.
  for (int i = 0; i < 80; ++i) text += "Incoming line " + std::to_string(i) + "\n";
  std::vector<xfer::BitPage> pages;
  EXPECT_EQ(0, xfer::TextPages(text, fine, pages));
  std::vector<faxtiff::CodedPage> coded;
  for (const auto& p : pages) coded.push_back({xfer::EncodePage(p), p.height, fine});
  const std::string path = testenv::MakeTempDir("sender") + "/pages.tif";
  EXPECT_TRUE(faxtiff::WritePages(path, coded));
  // The caller gets the uncoded pages so that it can compare them with what the engine files.
  if (bits) *bits = pages;
  return path;
}

TEST_F(EngineTest, SendsEveryPageOfEveryDocumentToAFaxMachine) {
  std::vector<std::string> coded;
  const std::string one = progtest::MakeFaxFile("one.pqx", 1, &coded);
  const std::string two = progtest::MakeFaxFile("two.pqx", 2, &coded);
  faxsim::FaxSim& far_ = Machine({});
  ASSERT_EQ(0, SendMessage(window, WM_PQ_FAXENGINE, FAXREQ_BUSY, 0));
  ASSERT_EQ(0, SetupBlock());
  // The job's resolution word is 1, yet the far end below must see 3850: the pages go at the
  // resolution of their files.
  ASSERT_EQ(0, SendJob({one, two}, "5551234", 1));
  ASSERT_TRUE(progtest::WaitFor([&] { return line->Has(kSend, EV_END); }, 120000));
  EXPECT_EQ(0, ResultOf(kSend));

  // The machine took the three pages, at the speed and resolution they had.
  ASSERT_TRUE(far_.WaitEnded());
  // The far end keeps its own time and may finish after the engine has reported the end, so its
  // result is read only once it has ended.
  const faxsim::Outcome got = far_.Result();
  EXPECT_EQ(0, got.completion) << got.Text();
  EXPECT_EQ(3, got.pages);
  EXPECT_EQ(14400, got.bitRate);
  EXPECT_EQ(3850, got.yResolution);  // the fax files are standard

  // The exact order for documents of one and two pages: three events up to the connection, then 1
  // + 3 for the first document, 1 + 2 * 3 for the second, and three to close, 17 in all. A page
  // that reported progress more than once would break this list.
  const std::vector<int> want = {EV_SETUP, EV_DIAL, EV_CONNECTED,
                                 EV_DOCUMENT, EV_PAGE, EV_PROGRESS, EV_PAGESENT,
                                 EV_DOCUMENT, EV_PAGE, EV_PROGRESS, EV_PAGESENT, EV_PAGE, EV_PROGRESS, EV_PAGESENT,
                                 EV_DURATION, EV_RESULT, EV_END};
  EXPECT_EQ(want, line->Events(kSend));
  const progtest::Recorded* report = line->Last(kSend, EV_CONNECTED);
  ASSERT_EQ(kConnectReportSize, report->block.size());
  EXPECT_EQ("FAXSIM 5551234", le::GetText(report->block.data(), lineblk::ReportStationAt, lineblk::ReportStationSize));
  // The speed is reported as a code, not in bit/s: 5 goes with the 14400 checked above, and 3 with
  // 9600 in the tests below.
  EXPECT_EQ(5, le::Get16(report->block.data(), lineblk::ReportSpeedAt));
  const progtest::Recorded* doc = line->Last(kSend, EV_DOCUMENT);
  EXPECT_EQ(two, le::GetText(doc->block.data(), lineblk::StatPathAt, lineblk::StatPathSize));
  // The count covers the whole job, 1 + 2 pages, and not just the second document, which has two.
  EXPECT_EQ(3, le::Get16(doc->block.data(), lineblk::StatPagesAt));
  EXPECT_EQ(1, le::Get16(doc->block.data(), lineblk::StatPageAt));  // pages sent before it
  const progtest::Recorded* progress = line->Last(kSend, EV_PROGRESS);
  // The last progress report must have reached its total.
  EXPECT_EQ(le::Get32(progress->block.data(), lineblk::StatTotalAt), le::Get32(progress->block.data(), lineblk::StatDoneAt));

  // The port is borrowed for the call and given back before the end.
  EXPECT_EQ((std::vector<int>{3, 4}), line->PortRequests());
  EXPECT_LT(line->IndexOf(line->ShareMessage(), 4), line->IndexOf(kSend, EV_END));
  EXPECT_EQ(0, SendMessage(window, WM_PQ_FAXENGINE, FAXREQ_BUSY, 0));
}

// Calls that end before every page is through: never a fax sent, always
// the result that says why, and only the pages the far end confirmed.
TEST_F(EngineTest, CallsThatFailEndWithTheirResult) {
  // The document has two pages, so a hangup after the first leaves one confirmed. In the other
  // cases no page is confirmed, even where pages were sent and then rejected.
  const struct {
    faxsim::Fault fault;
    int result;
    int confirmed;
  } cases[] = {
      {faxsim::Fault::HangUpAfterFirstPage, RESULT_HANGUP, 1},
      {faxsim::Fault::RejectPages, RESULT_REFUSED, 0},
      {faxsim::Fault::NoAnswer, RESULT_NOANSWER, 0},
      {faxsim::Fault::Busy, RESULT_BUSY, 0},
      {faxsim::Fault::DataModem, RESULT_NOCONNECTION, 0},
  };
  const std::string doc = progtest::MakeFaxFile("d.pqx", 2);
  ASSERT_EQ(0, SetupBlock());
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.fault));
    faxsim::Options o;
    o.fault = c.fault;
    Machine(o);
    // The log keeps the records of earlier turns, including their EV_END. Waiting from this
    // position on makes sure that it is this job that ended.
    const size_t before = line->All().size();
    // SendJob is about to overwrite the handle, and the job that used this list box is over.
    if (list) DestroyWindow(list);
    ASSERT_EQ(0, SendJob({doc}, "5551234"));
    ASSERT_TRUE(progtest::WaitFor([&] {
      // The log is fetched anew on each try because pumping messages adds records, which can move
      // the vector's storage and leave old iterators invalid.
      const auto& all = line->All();
      return std::any_of(all.begin() + long(before), all.end(),
                         [](const progtest::Recorded& r) { return r.msg == kSend && r.wParam == EV_END; });
    }, 180000));
    // The last result in the log belongs to this job, since the result is reported before EV_END.
    EXPECT_EQ(c.result, ResultOf(kSend));
    int sent = 0;
    const auto& all = line->All();
    // Each record adds 1 or 0, the value of the whole condition.
    for (size_t i = before; i < all.size(); ++i) sent += all[i].msg == kSend && all[i].wParam == EV_PAGESENT;
    EXPECT_EQ(c.confirmed, sent);
    // A setup or a job is refused while another runs, so the next turn must not begin until the
    // engine says it is idle.
    ASSERT_TRUE(progtest::WaitFor([&] { return SendMessage(window, WM_PQ_FAXENGINE, FAXREQ_BUSY, 0) == 0; }));
  }
}

// The setup asks for error correction (bit 0 of the word at offset 20) and
// bounds the speed: the fax goes corrected at 9600 where the far end can,
// and without correction where it cannot.
TEST_F(EngineTest, TheSetupAsksForErrorCorrectionAndBoundsTheSpeed) {
  const std::string doc = progtest::MakeFaxFile("d.pqx", 1);
  faxsim::Options o;
  o.ecm = true;
  faxsim::FaxSim& far_ = Machine(o);
  // The far end sets no limit of its own here, and the first test reached 14400 without a bound,
  // so the 9600 seen below comes from this setup. The last argument is the word whose bit 0 asks
  // for correction.
  ASSERT_EQ(0, SetupBlock(1, UINTTOFAXBAUDS(9600), 1));
  ASSERT_EQ(0, SendJob({doc}, "5551234"));
  ASSERT_TRUE(progtest::WaitFor([&] { return line->Has(kSend, EV_END); }, 120000));
  EXPECT_EQ(0, ResultOf(kSend));
  ASSERT_TRUE(far_.WaitEnded());
  EXPECT_TRUE(far_.Result().ecm) << far_.Result().Text();
  EXPECT_EQ(9600, far_.Result().bitRate);
  EXPECT_EQ(3, le::Get16(line->Last(kSend, EV_CONNECTED)->block.data(), lineblk::ReportSpeedAt));
}

TEST_F(EngineTest, AFaxClassTheEngineDoesNotSpeakEndsTheJobClearly) {
  const std::string doc = progtest::MakeFaxFile("d.pqx", 1);
  // Both the setup and the job are accepted with class 2. The class is judged when the job runs,
  // so the refusal arrives as a result event and not as the reply to a request.
  ASSERT_EQ(0, SetupBlock(2));
  ASSERT_EQ(0, SendJob({doc}, "5551234"));
  ASSERT_TRUE(WaitEvent(kSend, EV_END));
  EXPECT_EQ(RESULT_CLASS, ResultOf(kSend));
}

TEST_F(EngineTest, ReceivesAFaxFromAFaxMachineAndFilesIt) {
  // The engine asks for correction in both turns, but the far end offers it only in the fine one.
  // The outcome must follow the far end, which shows that both sides have to agree.
  for (bool fine : {false, true}) {
    SCOPED_TRACE(fine);
    std::vector<xfer::BitPage> sent;
    faxsim::Options o;
    o.ident = "SENDER 5557777";
    o.sendFile = SenderTiff(fine, &sent);
    // The limit is on the caller's side this time; it shows up below as speed code 3 in the
    // connection report.
    o.maxBitRate = 9600;
    o.ecm = fine;  // the fine fax comes corrected
    faxsim::FaxSim& far_ = Machine(o);
    const size_t before = line->All().size();
    ASSERT_EQ(0, SetupBlock(1, 0, 1));
    far_.Ring();
    ASSERT_EQ(0, ReceiveJob(1));
    ASSERT_TRUE(progtest::WaitFor([&] {
      const auto& all = line->All();
      return std::any_of(all.begin() + long(before), all.end(),
                         [](const progtest::Recorded& r) { return r.msg == kRecv && r.wParam == EV_END; });
    }, 120000));
    EXPECT_EQ(0, ResultOf(kRecv));
    ASSERT_TRUE(far_.WaitEnded());
    EXPECT_EQ(fine, far_.Result().ecm) << far_.Result().Text();
    const progtest::Recorded* report = line->Last(kRecv, EV_CONNECTED);
    ASSERT_NE(nullptr, report);
    EXPECT_EQ("SENDER 5557777", le::GetText(report->block.data(), lineblk::ReportStationAt, lineblk::ReportStationSize));
    EXPECT_EQ(3, le::Get16(report->block.data(), lineblk::ReportSpeedAt));
    const progtest::Recorded* doc = line->Last(kRecv, EV_DOCUMENT);
    ASSERT_NE(nullptr, doc);
    // The engine picks the name of the received file, so the test learns it from the document
    // event.
    const std::string path = le::GetText(doc->block.data(), lineblk::StatPathAt, lineblk::StatPathSize);
    EXPECT_EQ(2, le::Get16(doc->block.data(), lineblk::StatPagesAt));

    // A fax file of the suite, at the resolution it came in, with the pixels sent.
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0) << path;
    char tag[8];
    ASSERT_EQ(8, read(fd, tag, 8));
    // The tag is eight characters including the final blank and has no terminator, so it is
    // compared by length.
    EXPECT_EQ(0, std::memcmp(tag, "XJIIFAX ", 8));
    EXPECT_EQ(2, imagelib::TiffPageCount(fd));
    for (int p = 0; p < 2; ++p) {
      std::vector<uint8_t> data;
      // Starts as the opposite of the expected value, so the check below passes only if the call
      // really sets it.
      bool isFine = !fine;
      EXPECT_EQ(sent[size_t(p)].height, imagelib::FaxPageData(fd, 0, p, data, &isFine));
      EXPECT_EQ(fine, isFine);
      // The page is coded again from the original pixels and compared with the stored rows, so a
      // single changed pixel or a different coding shows.
      const auto want = xfer::EncodePage(sent[size_t(p)]);
      EXPECT_TRUE(want == data) << p;
    }
    close(fd);
    ASSERT_TRUE(progtest::WaitFor([&] { return SendMessage(window, WM_PQ_FAXENGINE, FAXREQ_BUSY, 0) == 0; }));
  }
}

TEST_F(EngineTest, AReceiveWithNoPageIsAFailedReceive) {
  // The caller hangs up before a page: nothing is filed.
  faxsim::Options o;
  // The path names no file, so the far machine connects with no page to send.
  o.sendFile = testenv::Root() + "/no-such.tif";
  faxsim::FaxSim& far_ = Machine(o);
  ASSERT_EQ(0, SetupBlock());
  far_.Ring();
  ASSERT_EQ(0, ReceiveJob(1));
  ASSERT_TRUE(progtest::WaitFor([&] { return line->Has(kRecv, EV_END); }, 120000));
  EXPECT_EQ(RESULT_NOPAGES, ResultOf(kRecv));
  // Without a page no document is announced, so the line is never given a path to a file.
  EXPECT_FALSE(line->Has(kRecv, EV_DOCUMENT));
}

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
    // The dial command is matched as a whole: the dial string of the modem profile with the number
    // directly behind it. The modem's reply is the only thing that changes between the turns.
    sim->Expect("ATM2L2X4DT5550000", {Result(c.reply)});
    // A failed dial is still followed by a hangup command, and the script answers it.
    sim->Expect("ATH0", {Result("OK")});
    const size_t before = line->All().size();
    if (list) DestroyWindow(list);
    ASSERT_EQ(0, SendJob({doc}, "5550000"));
    ASSERT_TRUE(progtest::WaitFor([&] {
      const auto& all = line->All();
      return std::any_of(all.begin() + long(before), all.end(),
                         [](const progtest::Recorded& r) { return r.msg == kSend && r.wParam == EV_END; });
    }));
    EXPECT_EQ(c.result, ResultOf(kSend));
  }
  // Checked after the loop so that it covers all four calls.
  EXPECT_FALSE(line->Has(kSend, EV_CONNECTED));
  EXPECT_TRUE(sim->FaxPagesReceived().empty());
}

TEST_F(EngineTest, DocumentsThatCannotBeReadEndTheJobWithoutTheLine) {
  ASSERT_EQ(0, SetupBlock());
  // The length is given because the text starts with a zero byte; without it the file would be
  // empty.
  const std::string junk = testenv::WriteFile(testenv::MakeTempDir("docs") + "/junk.bin", std::string("\0\1\2\3", 4));
  // One path does not exist and the other is no fax file. The job is accepted all the same, and
  // the failure comes as its result.
  ASSERT_EQ(0, SendJob({testenv::Root() + "/missing.pqx", junk}, "5551234"));
  ASSERT_TRUE(WaitEvent(kSend, EV_END));
  EXPECT_EQ(RESULT_DOCUMENTS, ResultOf(kSend));
  EXPECT_FALSE(line->Has(kSend, EV_DIAL));
  // The port was never taken; the line is told it is back all the same.
  EXPECT_EQ((std::vector<int>{4}), line->PortRequests());
  // The documents are read before the modem is touched, so not one command may have reached it.
  EXPECT_TRUE(sim->Lines().empty());
}

TEST_F(EngineTest, WhileAJobRunsTheEngineIsBusyAndACancelEndsIt) {
  const std::string doc = progtest::MakeFaxFile("d.pqx", 1);
  SetNum(150, 60000);
  // The command gets no reply at all, which holds the job in its dial for as long as the test
  // needs.
  sim->Expect("ATM2L2X4DT5551234", {});  // the far end never answers
  ASSERT_EQ(0, SetupBlock());
  ASSERT_EQ(0, SendJob({doc}, "5551234"));
  // Accepting the job does not mean that it has reached the modem. The checks below wait for the
  // dial command, so that they meet a job well under way.
  ASSERT_TRUE(progtest::WaitFor([&] { return sim->Lines().size() >= 1; }));
  EXPECT_EQ(1, SendMessage(window, WM_PQ_FAXENGINE, FAXREQ_BUSY, 0));
  // This hands in the running job's own block, which is valid, so the refusal can only be due to
  // the engine being busy.
  EXPECT_NE(0, SendMessage(window, WM_PQ_FAXENGINE, FAXREQ_SEND, (LPARAM)blocks.back()));
  EXPECT_NE(0, SetupBlock());  // settings stay as they are during a job
  // Posted, so the test does not wait for a reply and goes straight on to pump messages for the
  // events that the cancel causes.
  PostMessage(window, WM_PQ_FAXENGINE, FAXREQ_CANCEL, 0);
  ASSERT_TRUE(WaitEvent(kSend, EV_END));
  EXPECT_EQ(RESULT_CANCELED, ResultOf(kSend));
  EXPECT_EQ(0, SendMessage(window, WM_PQ_FAXENGINE, FAXREQ_BUSY, 0));
}

TEST_F(EngineTest, AutomaticAnswerThatMeetsADataCallHandsItBack) {
  // The action raises the carrier along with the reply, so the engine meets a connection made by a
  // data modem.
  sim->Expect("ATA", {Result("CONNECT 2400")}, Action::Connect);
  ASSERT_EQ(0, SetupBlock());
  ASSERT_EQ(0, ReceiveJob(4));
  ASSERT_TRUE(WaitEvent(kRecv, EV_DATACALL));
  const progtest::Recorded* call = line->Last(kRecv, EV_DATACALL);
  // This event carries the block of an established connection, not the report that a fax
  // connection sends.
  ASSERT_EQ(kConnectBlockSize, call->block.size());
  EXPECT_EQ("CONNECT 2400", le::GetText(call->block.data(), lineblk::ConnDescriptionAt, lineblk::ConnDescriptionSize));
  EXPECT_NE(0u, le::Get32(call->block.data(), lineblk::ConnTimeAt));
  // The port is back with the line before the line hands the call on, and
  // the call is still up for whoever takes it.
  EXPECT_LT(line->IndexOf(line->ShareMessage(), 4), line->IndexOf(kRecv, EV_DATACALL));
  EXPECT_TRUE(sim->Carrier());
  // Handing the call over closes the job in place of EV_END, so waiting for EV_END would fail
  // here. The engine becoming idle is the sign that it is done.
  EXPECT_FALSE(line->Has(kRecv, EV_END));
  EXPECT_TRUE(progtest::WaitFor([&] { return SendMessage(window, WM_PQ_FAXENGINE, FAXREQ_BUSY, 0) == 0; }));
}

TEST_F(EngineTest, HangupEndsAReceiveThatWaitsForTheConnection) {
  SetNum(150, 60000);
  sim->Expect("ATA", {});
  ASSERT_EQ(0, SetupBlock());
  ASSERT_EQ(0, ReceiveJob(1));
  ASSERT_TRUE(WaitEvent(kRecv, EV_ANSWER));
  // The answer event alone does not show that the command has gone out; the hangup should find the
  // engine waiting for the modem.
  ASSERT_TRUE(progtest::WaitFor([&] { return !sim->Lines().empty(); }));
  PostMessage(window, WM_PQ_FAXENGINE, FAXREQ_HANGUP, 0);
  ASSERT_TRUE(WaitEvent(kRecv, EV_END));
  // A hangup request gives the same result as a cancel, so the line cannot tell the two apart.
  EXPECT_EQ(RESULT_CANCELED, ResultOf(kRecv));
}

TEST_F(EngineTest, RequestsWithoutTheirBlocksAreRefused) {
  // The refusals go from no block, through a good job before any setup, to bad blocks after a good
  // setup. Each case has just one thing wrong.
  EXPECT_NE(0, SendMessage(window, WM_PQ_FAXENGINE, FAXREQ_SETUP, 0));
  // No setup block yet: no line to report to.
  const std::string doc = progtest::MakeFaxFile("d.pqx", 1);
  EXPECT_NE(0, SendJob({doc}, "5551234"));
  ASSERT_EQ(0, SetupBlock());
  EXPECT_NE(0, SendMessage(window, WM_PQ_FAXENGINE, FAXREQ_SEND, 0));
  // A number that is not the handle of a block.
  EXPECT_NE(0, SendMessage(window, WM_PQ_FAXENGINE, FAXREQ_RECEIVE, 0x7777));
  // A real block, but too short for the fields of a job; its size has to be checked before it is
  // read.
  HGLOBAL small = Block(8, [](uint8_t*) {});
  EXPECT_NE(0, SendMessage(window, WM_PQ_FAXENGINE, FAXREQ_SEND, (LPARAM)small));
  EXPECT_EQ(0, SendMessage(window, WM_PQ_FAXENGINE, FAXREQ_BUSY, 0));
  // A refusal is told by the reply alone: no event and no port request reaches the line.
  EXPECT_TRUE(line->All().empty());
}

TEST_F(EngineTest, ShutDownEndsTheProgram) {
  PostMessage(window, WM_PQ_FAXENGINE, FAXREQ_SHUTDOWN, 0);
  // A clean end is exit code 0; a program that had to be waited for in vain gives -1.
  EXPECT_EQ(0, program.WaitExit());
}

TEST_F(EngineTest, ShutDownDuringAJobHangsUpAndTellsTheLineNothingMore) {
  SetNum(150, 60000);
  sim->Expect("ATA", {});
  ASSERT_EQ(0, SetupBlock());
  ASSERT_EQ(0, ReceiveJob(1));
  // The answer command must be out before shutdown, otherwise there would be no call to hang up.
  ASSERT_TRUE(progtest::WaitFor([&] { return !sim->Lines().empty(); }));
  // Everything up to here belongs to the running job. The count must not grow afterwards, not even
  // by an end event, because the line window may already be closing.
  const size_t seen = line->All().size();
  // The main program posts this and goes on closing at once.
  PostMessage(window, WM_PQ_FAXENGINE, FAXREQ_SHUTDOWN, 0);
  EXPECT_EQ(0, program.WaitExit());
  EXPECT_EQ(seen, line->All().size());
  // The simulator may read the hangup command only after the program has ended, so the check waits
  // for it to become the last line.
  EXPECT_TRUE(progtest::WaitFor([&] { return sim->Lines().back() == "ATH0"; }));
}

// ---- The engine's tables ------------------------------------------------------------

TEST(EngineTables, DialResults) {
  // These values are what the line controller shows as the reason a call failed, so distinct dial
  // codes must keep distinct results where the line has one for them.
  EXPECT_EQ(RESULT_BUSY, DialResult(20));
  EXPECT_EQ(RESULT_NOANSWER, DialResult(21));
  EXPECT_EQ(RESULT_NODIALTONE, DialResult(19));
  EXPECT_EQ(RESULT_CANCELED, DialResult(14));
  // 12 and 17 both fall under the general result; nothing tells them apart after this point.
  EXPECT_EQ(RESULT_NOCONNECTION, DialResult(12));
  EXPECT_EQ(RESULT_NOCONNECTION, DialResult(17));
}

}  // namespace
