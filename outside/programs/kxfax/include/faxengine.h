// The fax engine program: a hidden window titled "KXVQ-Fax" that takes the
// line controller's requests (WM_PQ_FAXENGINE), borrows the line's serial
// port, dials or answers with the modem commands of the setup profile, runs
// the fax call over the Class 1 modem (class1.h) and reports its progress
// to the line window with send and receive events.
#pragma once

#include "class1.h"
#include "faxtiff.h"
#include "pqblocks.h"
#include "windows.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GFSERIAL;
class CModemCallHandler;

namespace faxengine {

// Requests (wParam of WM_PQ_FAXENGINE): pqmessages.h.

// The blocks the line hands over and those the engine hands back (its own
// global blocks) are laid out in pqblocks.h.

// Events (wParam of the send and receive events).
enum : int {
  EV_SETUP = 3, EV_DIAL = 10, EV_ANSWER = 6, EV_DATACALL = 7, EV_CONNECTED = 12, EV_PROGRESS = 25,
  EV_DOCUMENT = 26, EV_END = 29, EV_PAGE = 32, EV_DURATION = 33, EV_RESULT = 34, EV_PAGESENT = 38,
};

// Job results the engine reports (0 = the fax went through).
enum : int {
  RESULT_DOCUMENTS = 1001,  // the documents cannot be read: no retry helps
  RESULT_NOCONNECTION = 6001,
  RESULT_BUSY = 6002,
  RESULT_NOANSWER = 6003,
  RESULT_NODIALTONE = 6004,
  RESULT_CANCELED = 6005,
  RESULT_NOPAGES = 6006,
  RESULT_PORT = 6007,
  RESULT_WRITE = 6008,
  RESULT_REFUSED = 6020,      // the far end refused a page (RTN, RTP, PIN)
  RESULT_HANGUP = 6021,       // the call broke off before every page was through
  RESULT_NOTFAX = 6022,       // what answered is no fax machine
  RESULT_NEGOTIATION = 6023,  // the two machines found no common way to send
  RESULT_CLASS = 6024,        // the modem setting names a fax class the engine does not speak
};

// The result of a send call from the session's outcome and the pages to go.
int SendResult(const class1::Outcome& outcome, int pages);

// The result of a failed dial for the modem's answer to it.
int DialResult(int modemResult);

// A document of a send job: its path and its pages as coded rows.
struct Document {
  std::string path;
  std::vector<faxtiff::CodedPage> pages;
  size_t Bytes() const;
};
// Reads a document from the "Fax List": a fax file as it stands, any
// other document the transfer library can read converted at the job's
// resolution.  False when it cannot be read.
bool LoadDocument(const std::string& path, bool fine, Document& doc);

class Engine {
 public:
  Engine();
  ~Engine();
  bool Create();
  HWND Window() const { return window_; }
  LRESULT Request(WPARAM request, LPARAM lParam);
  bool Busy() const { return job_ != Job::None; }
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  enum class Job { None, Send, Receive };
  void RunJob();
  void RunSend();
  void RunReceive();
  bool StartClass1();
  std::string Query(const char* command);
  class1::Settings CallSettings(bool calling);
  int SendCall(const std::vector<Document>& docs, int total, const std::string& tiff);
  bool TakePort();
  void GiveBackPort();
  void ClosePort();
  void Finish();
  void HangUp();
  LRESULT Event(UINT msg, int event, LPARAM lParam);
  void StatusEvent(UINT msg, int event, uint32_t total, uint32_t done, const std::string& path, int pages, int page);
  void ReportEvent(UINT msg, int resolution, const std::string& station, int bitRate);
  void EndEvents(UINT msg, int result);
  bool Stopped() const { return cancel_ || quit_; }
  bool Pump();

 public:
  // For the call's line: messages run for up to ms while the port is quiet.
  void PumpFor(int ms);
  bool Cancelled() const { return Stopped(); }
  bool Quitting() const { return quit_; }

 private:

  HWND window_ = nullptr;
  HWND line_ = nullptr;
  UINT shareMessage_ = 0;
  uint8_t setup_[kSetupBlockSize] = {};
  uint8_t job_block_[kJobBlockSize] = {};
  int callType_ = 0;
  Job job_ = Job::None;
  bool running_ = false;
  bool cancel_ = false;
  bool quit_ = false;
  std::unique_ptr<GFSERIAL> port_;
  std::unique_ptr<CModemCallHandler> modem_;
  HGLOBAL status_ = nullptr, report_ = nullptr, connection_ = nullptr;
  int modems_ = 0;  // the modulations the modem offers (T.30 modem flags)
};

}  // namespace faxengine
