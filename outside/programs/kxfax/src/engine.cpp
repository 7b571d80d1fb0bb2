#include "faxengine.h"

#include "class1.h"
#include "faxtiff.h"
#include "imagelib/faxfile.h"
#include "kxcmmn1.h"
#include "kxcomm2.h"
#include "kxstp1.h"
#include "kxxfer1.h"
#include <spandsp.h>
#include "modemcall.h"
#include "pqmessages.h"
#include "win/bytes.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <random>

namespace faxengine {

namespace {

constexpr UINT WM_RUNJOB = WM_USER + 100;
constexpr const char* kClassName = "KxFaxEngine";
// Bytes written to the port in one go, so that requests (a cancel) are seen
// between pieces.
constexpr size_t kWritePiece = 1024;
// Bounds on a received fax.
constexpr size_t kMaxReceivedPages = 1000;
// Bit 0 of the setup word at offset 20: error correction where the modem
// and the far end can.
constexpr uint16_t kSetupEcm = 0x1;
// The wait for a connection when numeric item 150 holds none.
constexpr DWORD kDefaultConnectMs = 60000;
// Modem flags of the engine: the line controller has applied the dialing
// location to the number already.
constexpr unsigned long kFlags = MCF_DEFAULT & ~MCF_LOCATION;

// Lets the static WindowProc find the object; the constructor sets it and the destructor clears
// it, so only one Engine can exist at a time. Messages that arrive before window_ is set get
// default handling.
Engine* g_engine = nullptr;

std::string LongItem(int item) {
  CQSETUPPROFILE profile;
  char buf[MAX_PATH] = "";
  profile.GETPROFILE(static_cast<ESETUPLONGSTRITEMS>(item), buf, sizeof buf);
  return buf;
}

std::string ShortItem(int item) {
  CQSETUPPROFILE profile;
  char buf[64] = "";
  profile.GETPROFILE(static_cast<ESETUPSHORTSTRITEMS>(item), buf, sizeof buf);
  return buf;
}

unsigned long NumItem(int item) {
  CQSETUPPROFILE profile;
  return profile.GETPROFILE(static_cast<ESETUPNUMITEMS>(item));
}

// Window handles travel in the blocks as 16-bit words and are widened without a sign.
HWND HandleWord(const uint8_t* block, size_t at) { return (HWND)(uintptr_t)le::Get16(block, at); }

// The block is movable: it has to be locked for its address, and events carry the handle, not a
// pointer.
HGLOBAL NewBlock(size_t size) { return GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DWORD(size)); }

// A new file in the folder, made empty so that no other job takes the name.
std::string NewFaxFile(const std::string& folder) {
  static std::mt19937 rng(uint32_t(std::random_device{}()) ^ uint32_t(getpid()));
  for (int attempt = 0; attempt < 200; ++attempt) {
    char name[16];
    std::snprintf(name, sizeof name, "RX%06X.PQX", unsigned(rng() & 0xFFFFFF));
    const std::string path = JOINPATH(folder.c_str(), name);
    // O_EXCL makes the test for an existing name and the creation one step, so two jobs cannot
    // both get the same name.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      close(fd);
      return path;
    }
    // Only a name already taken is worth another try; a missing folder, for example, would fail
    // with any name. The caller then gets an empty path.
    if (errno != EEXIST) break;
  }
  return "";
}

// A file of the call's own in the temporary folder; removed with the object.
struct TempFile {
  std::string path;
  explicit TempFile(const char* stem) {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/" + stem + "XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    const int fd = mkstemp(buf.data());
    if (fd >= 0) {
      close(fd);
      path = buf.data();
    }
  }
  ~TempFile() {
    if (!path.empty()) unlink(path.c_str());
  }
};

uint32_t SteadyMs() {
  return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

// The speed code of the connection report for a bit rate.
int SpeedCodeOf(int bitRate) {
  switch (bitRate) {
    case 2400: return 0;
    case 4800: return 1;
    case 7200: return 2;
    case 12000: return 4;
    case 14400: return 5;
    default: return 3;
  }
}

}  // namespace

// The modem port as the fax session's line: writes and reads that keep the
// engine's messages running, so that a cancel reaches the call.
class PortLine : public class1::Line {
 public:
  PortLine(Engine& engine, GFSERIAL& port) : engine_(engine), port_(port) {}
  bool Write(const char* data, size_t size) override {
    for (size_t at = 0; at < size;) {
      if (port_.GETCOMMERROR() != 0) return false;
      unsigned taken = 0;
      port_.PUTBUFFER(data + at, unsigned(std::min(kWritePiece, size - at)), &taken);
      at += taken;
      if (taken == 0) {
        engine_.PumpFor(5);
        if (engine_.Quitting()) return false;
      }
    }
    return true;
  }
  int Read(char* buffer, size_t size, int waitMs) override {
    unsigned n = port_.GETBUFFER(buffer, unsigned(size));
    if (n == 0 && waitMs > 0) {
      engine_.PumpFor(waitMs);
      n = port_.GETBUFFER(buffer, unsigned(size));
    }
    if (n == 0 && port_.GETCOMMERROR() != 0) return -1;
    return int(n);
  }
  bool Stopped() override { return engine_.Cancelled(); }
  uint32_t NowMs() override { return SteadyMs(); }

 private:
  Engine& engine_;
  GFSERIAL& port_;
};

int SendResult(const class1::Outcome& o, int pages) {
  if (o.cancelled) return RESULT_CANCELED;
  if (o.pagesConfirmed >= pages && pages > 0) return 0;
  if (o.refused) return RESULT_REFUSED;
  if (!o.farFrames) return RESULT_NOTFAX;
  switch (o.completion) {
    case T30_ERR_FILEERROR: case T30_ERR_NOPAGE: case T30_ERR_BADTIFF: case T30_ERR_BADPAGE: case T30_ERR_BADTAG:
    case T30_ERR_BADTIFFHDR:
      return RESULT_DOCUMENTS;
    case T30_ERR_INCOMPATIBLE: case T30_ERR_RX_INCAPABLE: case T30_ERR_CANNOT_TRAIN: case T30_ERR_TX_BADDCS:
    case T30_ERR_NORESSUPPORT: case T30_ERR_NOSIZESUPPORT:
      return RESULT_NEGOTIATION;
    default:
      return RESULT_HANGUP;
  }
}

int DialResult(int modemResult) {
  switch (modemResult) {
    case MCR_BUSY: return RESULT_BUSY;
    case MCR_NOANSWER: return RESULT_NOANSWER;
    case MCR_NODIALTONE: return RESULT_NODIALTONE;
    case MCR_CANCELLED: return RESULT_CANCELED;
    default: return RESULT_NOCONNECTION;
  }
}

size_t Document::Bytes() const {
  size_t n = 0;
  for (const auto& p : pages) n += p.data.size();
  return n;
}

bool LoadDocument(const std::string& path, bool fine, Document& doc) {
  doc.path = path;
  doc.pages.clear();
  std::vector<xfer::BitPage> bitmaps;
  bool isFax = false;
  if (xfer::DocumentPages(path, fine, bitmaps, &isFax) != xfer::XFER_OK) return false;
  if (!isFax) {
    for (const auto& page : bitmaps) doc.pages.push_back({xfer::EncodePage(page), page.height, fine});
    return !doc.pages.empty();
  }
  // A fax file goes out as it stands, at the resolution it was made in.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const int count = imagelib::TiffPageCount(fd);
  bool ok = count > 0;
  for (int i = 0; ok && i < count; ++i) {
    faxtiff::CodedPage page;
    page.rows = imagelib::FaxPageData(fd, 0, i, page.data, &page.fine);
    ok = page.rows > 0;
    if (ok) doc.pages.push_back(std::move(page));
  }
  close(fd);
  return ok;
}

Engine::Engine() { g_engine = this; }

Engine::~Engine() {
  ClosePort();
  for (HGLOBAL h : {status_, report_, connection_})
    if (h) GlobalFree(h);
  if (window_) DestroyWindow(window_);
  g_engine = nullptr;
}

// The three blocks are made once and reused for the events of each job. If one is missing, Create
// fails and the destructor frees the rest.
bool Engine::Create() {
  window_ = PqCreateProgramWindow(kClassName, WindowProc, PQ_FAXENGINE_TITLE, &shareMessage_);
  status_ = NewBlock(kFaxStatusSize);
  report_ = NewBlock(kConnectReportSize);
  connection_ = NewBlock(kConnectBlockSize);
  return window_ && status_ && report_ && connection_;
}

LRESULT CALLBACK Engine::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (g_engine && hwnd == g_engine->window_) {
    if (msg == WM_PQ_FAXENGINE) return g_engine->Request(wParam, lParam);
    if (msg == WM_RUNJOB) {
      g_engine->RunJob();
      return 0;
    }
    if (msg == WM_COMMNOTIFY) return 0;  // the engine reads the port itself
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// For most requests 0 means accepted and 1 refused; for FAXREQ_BUSY 1 means that a job is pending
// or running.
LRESULT Engine::Request(WPARAM request, LPARAM lParam) {
  switch (int(request)) {
    case FAXREQ_BUSY:
      return Busy() ? 1 : 0;
    case FAXREQ_SETUP:
      // Settings change only between jobs.
      if (Busy() || !PqCopyBlock(lParam, setup_, kSetupBlockSize)) return 1;
      line_ = HandleWord(setup_, lineblk::SetupWindowAt);
      return 0;
    case FAXREQ_SEND:
      // line_ comes from the setup block, so a send or receive is refused until a setup has been
      // accepted.
      if (Busy() || !line_ || !PqCopyBlock(lParam, job_block_, kJobBlockSize)) return 1;
      // The engine counts as busy from here, not from when the posted message is handled, so a
      // second request in between is refused.
      job_ = Job::Send;
      cancel_ = false;
      PostMessage(window_, WM_RUNJOB, 0, 0);
      return 0;
    case FAXREQ_RECEIVE: {
      uint8_t block[kReceiveBlockSize];
      if (Busy() || !line_ || !PqCopyBlock(lParam, block, kReceiveBlockSize)) return 1;
      callType_ = le::Get16(block, lineblk::ReceiveCallTypeAt);
      job_ = Job::Receive;
      cancel_ = false;
      PostMessage(window_, WM_RUNJOB, 0, 0);
      return 0;
    }
    case FAXREQ_CANCEL:
      // FAXREQ_CANCEL stops only a send and FAXREQ_HANGUP only a receive. Before the port is taken
      // modem_ is still null; cancel_ alone then keeps the job from dialing.
      if (job_ == Job::Send) {
        cancel_ = true;
        if (modem_) modem_->Cancel();
      }
      return 0;
    case FAXREQ_HANGUP:
      if (job_ == Job::Receive) {
        cancel_ = true;
        if (modem_) modem_->Cancel();
      }
      return 0;
    case FAXREQ_DROP:
      // A job that has not begun to run is dropped; one on the line runs on.
      if (job_ != Job::None && !running_) job_ = Job::None;
      return 0;
    case FAXREQ_SHUTDOWN:
      quit_ = true;
      if (modem_) modem_->Cancel();
      // A running job ends first (its loop sees the flag) and then quits.
      if (!running_) PostQuitMessage(0);
      return 0;
    default:
      return 0;
  }
}

void Engine::PumpFor(int ms) {
  if (!PelquinPumpMessages()) quit_ = true;
  if (port_ && port_->DESCRIPTOR() >= 0 && port_->RXCOUNT() == 0) {
    pollfd p{port_->DESCRIPTOR(), POLLIN, 0};
    poll(&p, 1, ms);
  }
}

// Handles waiting messages and then rests for at most 10 ms, or not at all when received bytes are
// waiting. That keeps the loops that call it from spinning, also while the port takes no more
// output. False means that the job must stop.
bool Engine::Pump() {
  if (!PelquinPumpMessages()) quit_ = true;
  if (port_ && port_->DESCRIPTOR() >= 0 && port_->RXCOUNT() == 0) {
    pollfd p{port_->DESCRIPTOR(), POLLIN, 0};
    poll(&p, 1, 10);
  } else if (!port_) {
    usleep(10000);
  }
  return !Stopped();
}

LRESULT Engine::Event(UINT msg, int event, LPARAM lParam) {
  // At shut-down the main program is going away: nothing more is reported.
  if (quit_ || !line_) return 0;
  // SendMessage returns only after the line has handled the event, which is why the same block can
  // be refilled for the next one.
  return SendMessage(line_, msg, WPARAM(event), lParam);
}

void Engine::StatusEvent(UINT msg, int event, uint32_t total, uint32_t done, const std::string& path, int pages,
                         int page) {
  auto* p = static_cast<uint8_t*>(GlobalLock(status_));
  if (!p) return;
  std::memset(p, 0, kFaxStatusSize);
  le::Put32(p, lineblk::StatTotalAt, total);
  le::Put32(p, lineblk::StatDoneAt, done);
  le::SetText(p, lineblk::StatPathAt, lineblk::StatPathSize, path.c_str());
  le::Put16(p, lineblk::StatPagesAt, uint16_t(pages));
  le::Put16(p, lineblk::StatPageAt, uint16_t(page));
  // Unlocked before the event goes out, as the receiver gets only the handle and locks the block
  // itself.
  GlobalUnlock(status_);
  Event(msg, event, (LPARAM)(uintptr_t)status_);
}

void Engine::ReportEvent(UINT msg, int resolution, const std::string& station, int bitRate) {
  auto* p = static_cast<uint8_t*>(GlobalLock(report_));
  if (!p) return;
  std::memset(p, 0, kConnectReportSize);
  le::SetText(p, lineblk::ReportStationAt, lineblk::ReportStationSize, station.c_str());
  le::Put16(p, lineblk::ReportResolutionAt, uint16_t(resolution ? 1 : 0));
  le::Put16(p, lineblk::ReportSpeedAt, uint16_t(SpeedCodeOf(bitRate)));
  GlobalUnlock(report_);
  Event(msg, EV_CONNECTED, (LPARAM)(uintptr_t)report_);
}

// Closes a job on each path except a data call. The port goes back before EV_END so that the line
// has it again by the time it hears of the end.
void Engine::EndEvents(UINT msg, int result) {
  Event(msg, EV_DURATION, 0);
  Event(msg, EV_RESULT, LPARAM(uint16_t(result)));
  GiveBackPort();
  Finish();
  Event(msg, EV_END, 0);
}

void Engine::Finish() {
  // The line may start the next job while it handles the last event.
  ClosePort();
  running_ = false;
  job_ = Job::None;
}

void Engine::HangUp() {
  // Page data or a frame that reached a modem already back in command mode
  // (the far end hung up meanwhile) ends as a line of its own, not as the
  // start of the hang-up command.
  port_->PUTSTRING("\r", -1);
  // The engine knows the call is up even where the port cannot see the
  // carrier: DTR low ends it, then the modem's own hang-up command.
  port_->DTR(0);
  port_->DELAY(500);
  port_->DTR(1);
  port_->DELAY(200);
  modem_->HangUp();
}

// The line is asked to let go of the port before it is opened here. When opening fails, EndEvents
// still gives the port back.
bool Engine::TakePort() {
  PqSharePort(line_, shareMessage_, PQ_SHARE_TAKE_PORT);
  return OpenModemPort(LongItem(55).c_str(), window_, 11, port_, modem_);
}

// modem_ works over port_, so it goes first.
void Engine::ClosePort() {
  modem_.reset();
  port_.reset();
}

void Engine::GiveBackPort() {
  // Closed before the line is told, or the line would find the port still in use.
  ClosePort();
  if (!quit_) PqSharePort(line_, shareMessage_, PQ_SHARE_GIVE_BACK_PORT);
}

void Engine::RunJob() {
  // Pump can deliver WM_RUNJOB while a job is running; running_ keeps a second job from starting
  // inside the first.
  if (job_ == Job::None || running_) return;
  running_ = true;
  if (job_ == Job::Send) RunSend();
  else RunReceive();
  // After EndEvents the job is already finished, and the line may have asked for a new one while
  // handling EV_END. Calling Finish again would wipe that one out.
  if (running_) Finish();
  // A shut-down during the job only set quit_, so the quit message for the main loop is posted
  // here.
  if (quit_) PostQuitMessage(0);
}

class1::Settings Engine::CallSettings(bool calling) {
  class1::Settings set;
  set.calling = calling;
  set.localId = ShortItem(71);
  if (calling) set.header = ShortItem(42);
  // The speeds of the setup block bound the modem's own; a profile that
  // names none leaves the modem's.
  const int first = le::Get16(setup_, lineblk::SetupSpeed1At), second = le::Get16(setup_, lineblk::SetupSpeed2At);
  const int top = first == 0 && second == 0 ? 14400 : int(std::max(FAXBAUDSTOUINT(first), FAXBAUDSTOUINT(second)));
  set.modems = class1::ModemsUpTo(top) & modems_;
  if (!set.modems) set.modems = class1::ModemsUpTo(2400);
  // Error correction where it is asked for (and the far end can): its
  // frames go as page data, framed here, so any Class 1 modem carries them.
  set.ecm = (le::Get16(setup_, lineblk::SetupWord163At) & kSetupEcm) != 0;
  return set;
}

std::string Engine::Query(const char* command) {
  port_->PUTSTRING(command, -2);
  std::string answer;
  const DWORD start = GetTickCount();
  while (answer.find("OK") == std::string::npos && answer.find("ERROR") == std::string::npos &&
         GetTickCount() - start < 3000 && answer.size() < 512) {
    char buf[128];
    const unsigned n = port_->GETBUFFER(buf, sizeof buf);
    if (n) answer.append(buf, n);
    else PumpFor(10);
  }
  return answer;
}

bool Engine::StartClass1() {
  // The engine speaks Class 1: the modem modulates, the engine runs T.30.
  if (le::Get16(setup_, lineblk::SetupFaxClassAt) != 1) return false;
  modem_->SendCommandLine(kFlags, 3000, "AT+FCLASS=1");
  // What the modem can send page data with.
  modems_ = class1::ModemsFromCapabilities(Query("AT+FTM=?"));
  return true;
}

void Engine::RunSend() {
  const UINT msg = WM_PQ_SENDFAXEVENT;
  Event(msg, EV_SETUP, 0);
  const bool fine = le::Get16(job_block_, lineblk::JobResolutionAt) != 0;

  // The documents, in the list box the line filled, in sending order.
  std::vector<Document> docs;
  HWND list = HandleWord(job_block_, lineblk::JobListBoxAt);
  const LRESULT count = list ? SendMessage(list, LB_GETCOUNT, 0, 0) : 0;
  bool readable = count > 0 && count < 1000;
  for (LRESULT i = 0; readable && i < count; ++i) {
    const LRESULT len = SendMessage(list, LB_GETTEXTLEN, WPARAM(i), 0);
    if (len <= 0 || len >= 1024) {
      readable = false;
      break;
    }
    std::vector<char> text(size_t(len) + 1, 0);
    SendMessage(list, LB_GETTEXT, WPARAM(i), (LPARAM)text.data());
    Document doc;
    readable = LoadDocument(text.data(), fine, doc);
    docs.push_back(std::move(doc));
  }
  std::vector<faxtiff::CodedPage> pages;
  for (const Document& d : docs) pages.insert(pages.end(), d.pages.begin(), d.pages.end());
  TempFile tiff("kxfax-send-");
  if (readable) readable = !tiff.path.empty() && faxtiff::WritePages(tiff.path, pages);
  if (!readable) {
    EndEvents(msg, RESULT_DOCUMENTS);
    return;
  }
  if (!TakePort()) {
    EndEvents(msg, RESULT_PORT);
    return;
  }

  Event(msg, EV_DIAL, 0);
  char number[256] = "";
  lstrcpyn(number, le::GetText(job_block_, lineblk::JobNumberAt, lineblk::JobNumberSize).c_str(), sizeof number);
  int result = 0;
  if (!number[0] || !CModemCallHandler::IsDialableNumber(number)) {
    result = RESULT_NOCONNECTION;
  } else if (!StartClass1()) {
    result = RESULT_CLASS;
  } else {
    const int dialed = Stopped() ? MCR_CANCELLED : modem_->DialEx(number, 0, kFlags);
    if (dialed == MCR_CONNECT) {
      result = SendCall(docs, int(pages.size()), tiff.path);
      HangUp();
    } else {
      result = DialResult(dialed);
      modem_->HangUp();
    }
  }
  if (cancel_ && result != 0) result = RESULT_CANCELED;
  EndEvents(msg, result);
}

int Engine::SendCall(const std::vector<Document>& docs, int total, const std::string& tiff) {
  const UINT msg = WM_PQ_SENDFAXEVENT;
  class1::Settings set = CallSettings(true);
  set.sendFile = tiff;
  PortLine line(*this, *port_);
  class1::Session session(line, set);
  // Which document a page (from 0) is in, and how many pages come before it.
  auto docOf = [&](int page, int* before) {
    int seen = 0;
    for (size_t d = 0; d < docs.size(); ++d) {
      if (page < seen + int(docs[d].pages.size())) {
        *before = seen;
        return d;
      }
      seen += int(docs[d].pages.size());
    }
    *before = seen;
    return docs.size() - 1;
  };
  auto pageStarts = [&](int page) {
    int before = 0;
    const Document& doc = docs[docOf(page, &before)];
    const uint32_t bytes = uint32_t(std::min<size_t>(doc.Bytes(), 0xFFFFFFFFu));
    uint32_t done = 0;
    for (int i = before; i < page; ++i) done += uint32_t(doc.pages[size_t(i - before)].data.size());
    if (page == before) StatusEvent(msg, EV_DOCUMENT, bytes, 0, doc.path, total, page);
    StatusEvent(msg, EV_PAGE, bytes, done, doc.path, total, page + 1);
  };
  bool connected = false;
  session.onNegotiated = [&](const std::string& id, int bitRate) {
    if (connected) return;
    connected = true;
    ReportEvent(msg, docs.front().pages.front().fine ? 1 : 0, id, bitRate);
    pageStarts(0);
  };
  session.onPage = [&](int sent) {
    int before = 0;
    const Document& doc = docs[docOf(sent - 1, &before)];
    const uint32_t bytes = uint32_t(std::min<size_t>(doc.Bytes(), 0xFFFFFFFFu));
    uint32_t done = 0;
    for (int i = before; i < sent; ++i) done += uint32_t(doc.pages[size_t(i - before)].data.size());
    StatusEvent(msg, EV_PROGRESS, bytes, done, doc.path, total, sent);
    Event(msg, EV_PAGESENT, 0);
    if (sent < total) pageStarts(sent);
  };
  const class1::Outcome out = session.Run();
  return SendResult(out, total);
}

void Engine::RunReceive() {
  const UINT msg = WM_PQ_RECVFAXEVENT;
  Event(msg, EV_SETUP, 0);
  if (!TakePort()) {
    EndEvents(msg, RESULT_PORT);
    return;
  }
  Event(msg, EV_ANSWER, 0);
  if (!StartClass1()) {
    modem_->HangUp();
    EndEvents(msg, RESULT_CLASS);
    return;
  }
  int answered = modem_->AnswerEx(kFlags & ~MCF_WAITREPLY);
  if (answered == MCR_OK) {
    DWORD wait = DWORD(NumItem(150));
    if (wait == 0) wait = kDefaultConnectMs;
    answered = Stopped() ? MCR_CANCELLED : modem_->WaitForConnect(kFlags, wait, false);
  }
  if (answered != MCR_CONNECT) {
    modem_->HangUp();
    EndEvents(msg, answered == MCR_CANCELLED ? RESULT_CANCELED : RESULT_NOCONNECTION);
    return;
  }
  // With automatic answering the modem's connect line tells a fax call
  // from a data call: a fax modem answers a fax with a bare CONNECT (or
  // one that says FAX), a data modem with the rate of the connection.
  std::string connect = modem_->GetConnectText();
  while (!connect.empty() && (connect.back() == '\r' || connect.back() == '\n')) connect.pop_back();
  std::string upper = connect;
  for (char& c : upper) c = char(toupper((unsigned char)c));
  const bool dataCall = upper.find("FAX") == std::string::npos &&
                        (upper.find_first_of("0123456789") != std::string::npos || upper.find("DATA") != std::string::npos);
  if (callType_ == 4 && dataCall) {
    auto* p = static_cast<uint8_t*>(GlobalLock(connection_));
    if (p) {
      std::memset(p, 0, kConnectBlockSize);
      le::Put32(p, lineblk::ConnTimeAt, uint32_t(PelquinTime()));
      le::SetText(p, lineblk::ConnDescriptionAt, lineblk::ConnDescriptionSize, connect.c_str());
      GlobalUnlock(connection_);
    }
    // The call stays up: the port goes back first, then the line hands the
    // call on.
    GiveBackPort();
    Finish();
    Event(msg, EV_DATACALL, (LPARAM)(uintptr_t)connection_);
    return;
  }

  TempFile tiff("kxfax-recv-");
  int result = tiff.path.empty() ? RESULT_WRITE : 0;
  std::vector<faxtiff::ReadPage> pages;
  if (result == 0) {
    class1::Settings set = CallSettings(false);
    set.receiveFile = tiff.path;
    PortLine line(*this, *port_);
    class1::Session session(line, set);
    bool connected = false;
    session.onNegotiated = [&](const std::string& id, int bitRate) {
      if (connected) return;
      connected = true;
      ReportEvent(msg, 0, id, bitRate);
    };
    session.onPage = [&](int received) { StatusEvent(msg, EV_PAGE, 0, 0, "", received, received); };
    const class1::Outcome out = session.Run();
    HangUp();
    if (out.cancelled) result = RESULT_CANCELED;
    else if (out.completion != T30_ERR_OK) result = out.pagesReceived > 0 ? RESULT_HANGUP : RESULT_NOPAGES;
    if (out.pagesReceived > 0 && !faxtiff::ReadPages(tiff.path, pages, kMaxReceivedPages)) result = RESULT_WRITE;
  } else {
    HangUp();
  }
  if (result == 0 && pages.empty()) result = RESULT_NOPAGES;
  if (!pages.empty()) {
    // What came in is kept even when the call ended badly, at the
    // resolution it came in.
    std::vector<std::vector<uint8_t>> coded;
    for (const auto& p : pages) coded.push_back(xfer::EncodePage(p.bits));
    const std::string folder = JOINPATH(LongItem(0).c_str(), LongItem(2).c_str());
    const std::string path = NewFaxFile(folder);
    if (path.empty() || !xfer::WriteFaxFileData(path, coded, pages.front().fine)) {
      if (!path.empty()) unlink(path.c_str());
      result = RESULT_WRITE;
    } else {
      StatusEvent(msg, EV_DOCUMENT, 0, 0, path, int(pages.size()), int(pages.size()));
    }
  }
  EndEvents(msg, result);
}

}  // namespace faxengine
