/*
 * Runs fax jobs one at a time for the line window. Request copies the job's block and posts
 * WM_RUNJOB, so the requester has its answer before RunJob starts to send or receive. A job takes
 * the serial port over from the line, dials or answers through modem_, moves framed pages and
 * reports by events. Pump handles messages meanwhile, so a cancel or shut-down can arrive in
 * mid-job; it sets a flag that the loops test. At the end the port goes back and the state is
 * cleared before the last event, which may bring the next job.
 */
#include "faxengine.h"

#include "faxline.h"
#include "imagelib/faxfile.h"
#include "kxcmmn1.h"
#include "kxcomm2.h"
#include "kxstp1.h"
#include "kxxfer1.h"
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
#include <random>

namespace faxengine {

namespace {

constexpr UINT WM_RUNJOB = WM_USER + 100;
constexpr const char* kClassName = "KxFaxEngine";
// Bytes written to the port in one go, so that requests (a cancel) are seen
// between pieces.
constexpr size_t kWritePiece = 1024;
// A line that stays silent this long in the middle of a receive has lost its
// far end even when the modem says nothing.
constexpr DWORD kSilenceMs = 60000;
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

}  // namespace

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
  for (const auto& p : pages) n += p.size();
  return n;
}

// On false, doc may hold some of its pages and must not be sent.
bool LoadDocument(const std::string& path, bool fine, Document& doc) {
  doc.path = path;
  doc.pages.clear();
  std::vector<xfer::BitPage> bitmaps;
  bool isFax = false;
  if (xfer::DocumentPages(path, fine, bitmaps, &isFax) != xfer::XFER_OK) return false;
  if (!isFax) {
    for (const auto& page : bitmaps) doc.pages.push_back(xfer::EncodePage(page));
    return !doc.pages.empty();
  }
  // A fax file goes out as it stands, at the resolution it was made in.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const int count = imagelib::TiffPageCount(fd);
  bool ok = count > 0;
  for (int i = 0; ok && i < count; ++i) {
    std::vector<uint8_t> data;
    // One page that is empty or cannot be read fails the whole document, so no fax goes out with
    // pages missing.
    ok = imagelib::FaxPageData(fd, 0, i, data, nullptr) > 0;
    if (ok) doc.pages.push_back(std::move(data));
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

void Engine::ReportEvent(UINT msg, int resolution) {
  auto* p = static_cast<uint8_t*>(GlobalLock(report_));
  if (!p) return;
  std::memset(p, 0, kConnectReportSize);
  // Without the page protocol the far end's station id is not known.
  le::Put16(p, lineblk::ReportResolutionAt, uint16_t(resolution ? 1 : 0));
  // The speed comes from the modem's connect text, so this has to run while modem_ still exists.
  le::Put16(p, lineblk::ReportSpeedAt, uint16_t(faxline::SpeedCode(modem_ ? modem_->GetConnectText() : "")));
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
  // The engine knows the call is up even where the port cannot see the
  // carrier: DTR low ends it, then the modem's own hang-up command.
  port_->DTR(0);
  // The modem needs time to notice the low DTR, and after DTR rises a moment before it takes the
  // hang-up command. Both port_ and modem_ must still be open, so this comes before GiveBackPort.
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

void Engine::RunSend() {
  const UINT msg = WM_PQ_SENDFAXEVENT;
  Event(msg, EV_SETUP, 0);
  const bool fine = le::Get16(job_block_, lineblk::JobResolutionAt) != 0;

  // The documents, in the list box the line filled, in sending order.
  std::vector<Document> docs;
  // The documents are all loaded before the port is taken, so an unreadable one costs no call.
  // Without a list box the count is 0, which ends the job the same way.
  HWND list = HandleWord(job_block_, lineblk::JobListBoxAt);
  const LRESULT count = list ? SendMessage(list, LB_GETCOUNT, 0, 0) : 0;
  // Accepts 1 to 999 documents; the negative error value of LB_GETCOUNT fails here too.
  bool readable = count > 0 && count < 1000;
  for (LRESULT i = 0; readable && i < count; ++i) {
    const LRESULT len = SendMessage(list, LB_GETTEXTLEN, WPARAM(i), 0);
    if (len <= 0 || len >= 1024) {
      readable = false;
      break;
    }
    // LB_GETTEXTLEN does not count the closing zero, hence the extra byte.
    std::vector<char> text(size_t(len) + 1, 0);
    SendMessage(list, LB_GETTEXT, WPARAM(i), (LPARAM)text.data());
    Document doc;
    readable = LoadDocument(text.data(), fine, doc);
    docs.push_back(std::move(doc));
  }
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
  } else {
    // A cancel may have come in while the port was being taken; it is tested here so that no call
    // is placed.
    const int dialed = Stopped() ? MCR_CANCELLED : modem_->DialEx(number, 0, kFlags);
    if (dialed == MCR_CONNECT) {
      ReportEvent(msg, fine ? 1 : 0);
      result = SendPages(docs);
      HangUp();
    } else {
      result = DialResult(dialed);
      if (dialed == MCR_CANCELLED) modem_->HangUp();
    }
  }
  // A cancel replaces an error result, but a fax that went through before the cancel took hold
  // stays a success.
  if (cancel_ && result != 0) result = RESULT_CANCELED;
  EndEvents(msg, result);
}

int Engine::SendPages(std::vector<Document>& docs) {
  const UINT msg = WM_PQ_SENDFAXEVENT;
  // Pages are counted over the whole job, bytes for each document. With documents of 2 and 3
  // pages, total is 5, the second starts with 2 sent, and its first page is reported as page 3.
  int total = 0;
  for (const auto& d : docs) total += int(d.pages.size());
  int sent = 0;
  for (const Document& doc : docs) {
    const uint32_t bytes = uint32_t(std::min<size_t>(doc.Bytes(), 0xFFFFFFFFu));
    uint32_t done = 0;
    StatusEvent(msg, EV_DOCUMENT, bytes, 0, doc.path, total, sent);
    for (const auto& page : doc.pages) {
      StatusEvent(msg, EV_PAGE, bytes, done, doc.path, total, sent + 1);
      const std::string frame = faxline::FramePage(page);
      for (size_t at = 0; at < frame.size();) {
        if (!Pump()) return RESULT_CANCELED;
        const unsigned n = unsigned(std::min(kWritePiece, frame.size() - at));
        unsigned taken = 0;
        port_->PUTBUFFER(frame.data() + at, n, &taken);
        if (port_->GETCOMMERROR() != 0) return RESULT_NOCONNECTION;
        // The port may take less than was offered, or nothing; only what it took is passed over,
        // and the rest is offered again after the next Pump.
        at += taken;
      }
      // Counts the page's own bytes without the frame marks and doubled DLEs, so that done ends at
      // the document's size.
      done += uint32_t(page.size());
      ++sent;
      StatusEvent(msg, EV_PROGRESS, bytes, done, doc.path, total, sent);
      Event(msg, EV_PAGESENT, 0);
    }
  }
  return 0;
}

void Engine::RunReceive() {
  const UINT msg = WM_PQ_RECVFAXEVENT;
  Event(msg, EV_SETUP, 0);
  if (!TakePort()) {
    EndEvents(msg, RESULT_PORT);
    return;
  }
  Event(msg, EV_ANSWER, 0);
  // Without MCF_WAITREPLY the answer command and the wait for the connection are separate steps,
  // so the wait can use the time limit of item 150.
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
  // With automatic answering the modem's connect line tells a fax call from
  // a data call.
  std::string connect = modem_->GetConnectText();
  while (!connect.empty() && (connect.back() == '\r' || connect.back() == '\n')) connect.pop_back();
  std::string upper = connect;
  for (char& c : upper) c = char(toupper((unsigned char)c));
  // For call type 4, "CONNECT 14400" is taken as a data call and "connect fax" as a fax, since the
  // text is compared in capitals. With other types each connected call is received as a fax.
  if (callType_ == 4 && upper.find("FAX") == std::string::npos) {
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
    // There is no HangUp and no EV_END on this path. The state is cleared before the event so that
    // the engine is free when the line takes the call over.
    Finish();
    Event(msg, EV_DATACALL, (LPARAM)(uintptr_t)connection_);
    return;
  }

  ReportEvent(msg, 0);
  std::vector<std::vector<uint8_t>> pages;
  int result = ReceivePages(pages);
  HangUp();
  // Only a receive that ended well but empty becomes RESULT_NOPAGES; an error keeps its own code.
  if (result == 0 && pages.empty()) result = RESULT_NOPAGES;
  if (!pages.empty()) {
    // What came in is kept even when the call ended badly.
    const std::string folder = JOINPATH(LongItem(0).c_str(), LongItem(2).c_str());
    const std::string path = NewFaxFile(folder);
    if (path.empty() || !xfer::WriteFaxFileData(path, pages, false)) {
      // NewFaxFile has already created the empty file, so it is removed when the pages cannot be
      // written.
      if (!path.empty()) unlink(path.c_str());
      // Takes the place of an earlier result, such as a lost connection.
      result = RESULT_WRITE;
    } else {
      StatusEvent(msg, EV_DOCUMENT, 0, 0, path, int(pages.size()), int(pages.size()));
    }
  }
  EndEvents(msg, result);
}

// Each page goes to the caller's list as soon as it is complete, so pages that came in before a
// cancel or a lost line are still saved.
int Engine::ReceivePages(std::vector<std::vector<uint8_t>>& pages) {
  const UINT msg = WM_PQ_RECVFAXEVENT;
  const std::string noCarrier = ShortItem(118).empty() ? "NO CARRIER" : ShortItem(118);
  faxline::PageReader reader;
  DWORD lastData = GetTickCount();
  for (;;) {
    if (!Pump()) return RESULT_CANCELED;
    char buf[4096];
    const unsigned n = port_->GETBUFFER(buf, sizeof buf);
    if (n > 0) {
      lastData = GetTickCount();
      reader.Feed(buf, n);
      // Pages are taken before lines because one read can hold the end of the last page and the
      // carrier message; returning on the line first would lose that page.
      for (auto& page : reader.TakePages()) {
        pages.push_back(std::move(page));
        StatusEvent(msg, EV_PAGE, 0, 0, "", int(pages.size()), int(pages.size()));
      }
      for (const std::string& line : reader.TakeLines())
        if (line.find(noCarrier) != std::string::npos) return 0;
    } else if (port_->GETCOMMERROR() != 0) {
      return RESULT_NOCONNECTION;
    } else if (GetTickCount() - lastData >= kSilenceMs) {
      // The unsigned difference of the tick counts stays right when the counter wraps. After the
      // silence, complete pages make the receive a success; without one it counts as no
      // connection.
      return pages.empty() ? RESULT_NOCONNECTION : 0;
    }
  }
}

}  // namespace faxengine
