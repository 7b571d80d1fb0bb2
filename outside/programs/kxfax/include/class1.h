// A fax call over a Class 1 fax modem: the T.30 procedure runs here (on the
// T.30 state machine of the DSP library) and the modem only modulates, on
// the host's commands: +FTH/+FRH for HDLC control frames, +FTM/+FRM for page
// data (and for error correction's frames, which the session frames itself),
// +FTS silences, every DLE of the data doubled and DLE ETX ending it.
// The session starts once the modem has said CONNECT to the dial (it then
// receives the answering machine's frames) or to the answer (it then sends
// frames).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

struct t30_state_s;

namespace class1 {

// The line to the modem.
class Line {
 public:
  virtual ~Line() = default;
  // Writes all the bytes; false when the line is gone.
  virtual bool Write(const char* data, size_t size) = 0;
  // What arrived within waitMs, up to size bytes: the count, 0 for none, -1
  // when the line is gone.
  virtual int Read(char* buffer, size_t size, int waitMs) = 0;
  // The job was cancelled or the program is closing.
  virtual bool Stopped() = 0;
  // Milliseconds of a steady clock.
  virtual uint32_t NowMs() = 0;
};

// The modulations a modem offers, from its answer to AT+FTM=? ("24,48,72,
// 73,74,96,97,98,121,122,145,146"), as T.30 modem flags; V.27ter (the least
// any fax modem does) when the answer names none.
int ModemsFromCapabilities(const std::string& reply);
// The modem flags for the speeds up to maxBitRate.
int ModemsUpTo(int maxBitRate);
// The Class 1 modulation code for a T.30 modem type and bit rate (0 for a
// combination Class 1 has no code for).
int ModulationCode(int modemType, int bitRate, bool shortTrain);

struct Settings {
  bool calling = true;
  std::string localId;      // the station id sent to the far end
  std::string header;       // the page header line; empty for none
  int modems = 0;           // T.30 modem flags the call may use
  bool ecm = false;
  bool fine = true;         // receive: whether fine pages are taken
  std::string sendFile;     // TIFF of the pages to send
  std::string receiveFile;  // TIFF the received pages go into
};

struct Outcome {
  int completion = -1;     // the T.30 completion code (0 = all well)
  int pagesConfirmed = 0;  // pages the far end answered with MCF
  int pagesReceived = 0;
  bool refused = false;    // the far end answered a page with RTN, RTP or PIN
  bool callLost = false;   // the modem lost the call
  bool farFrames = false;  // any control frame came from the far end
  bool cancelled = false;
  int bitRate = 0;
  bool ecm = false;
  int yResolution = 0;     // pixels per metre of the last page
  std::string remoteId;
};

class Session {
 public:
  Session(Line& line, const Settings& settings);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  // Runs the call to its end (or until the line is stopped).
  Outcome Run();
  // Called after each page: pages done so far.
  std::function<void(int pages)> onPage;
  // The far end's station id, as soon as it is known.
  std::function<void(const std::string& id, int bitRate)> onNegotiated;

  // Requests of the T.30 engine (called from inside it).
  void SetRxType(int type, int bitRate, int shortTrain, int hdlc);
  void SetTxType(int type, int bitRate, int shortTrain, int hdlc);
  void SendHdlc(const uint8_t* msg, int len);
  void PhaseB();
  void PhaseD(int result);
  void PhaseE(int completion);

 private:
  struct Request {
    int type = 0;
    int bitRate = 0;
    int shortTrain = 0;
    bool hdlc = false;
    unsigned seq = 0;
  };
  enum class Reply { None, Ok, Connect, NoCarrier, Error, FcError, Other, Timeout, Lost, Aborted };

  void Pump(int waitMs);
  Reply Command(const std::string& command, int timeoutMs, bool abortOnRequest);
  Reply AwaitResult(int timeoutMs, bool abortOnRequest);
  bool TxChanged() const { return tx_.seq != txDone_; }
  void Transmit();
  void TransmitFrames(int code);
  void TransmitData(int code);
  void Receive();
  bool ReceiveFrames(int code);
  bool ReceiveData(int code);
  void TransmitFramedData(int code);
  bool ReceiveFramedData(int code);
  void Abort();
  void Lost();
  void StepComplete();
  int ReadByte(int waitMs);

  Line& line_;
  Settings settings_;
  t30_state_s* t30_ = nullptr;
  Request tx_, rx_;
  unsigned txDone_ = 0, rxSeq_ = 0;
  std::deque<std::vector<uint8_t>> frames_;
  bool framesEnded_ = false;
  bool ended_ = false;
  bool connectedTx_ = false;  // the answer's CONNECT: the modem already sends HDLC
  bool connectedRx_ = false;  // the dial's CONNECT: the modem already receives HDLC
  uint32_t lastTick_ = 0;
  std::string in_;  // bytes read and not used yet
  std::vector<std::string> lastLines_;  // the lines of the last command's answer
  Outcome outcome_;
  int errors_ = 0;
  bool framedUnderflow_ = false;
};

}  // namespace class1
