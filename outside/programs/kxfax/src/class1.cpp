#include "class1.h"

#include <spandsp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace class1 {

namespace {

constexpr char kDle = 0x10, kEtx = 0x03, kSub = 0x1A;
// An ordinary command's answer.
constexpr int kCommandMs = 5000;
// A transmission's CONNECT, and a frame's answer once it is written.
constexpr int kConnectMs = 10000;
// The wait for a carrier: the T.30 timers end it long before this.
constexpr int kCarrierMs = 60000;
// The gap in received data after which the carrier is taken as lost.
constexpr int kDataGapMs = 10000;
// The wait for the T.30 engine's next frame while the carrier is on.
constexpr int kFrameGapMs = 4000;
// A control frame is far smaller; more is noise.
constexpr size_t kMaxFrame = 512;
// Errors in a row after which the modem has lost the call.
constexpr int kMaxErrors = 3;
constexpr size_t kWritePiece = 1024;
constexpr int kSamplesPerMs = 8;

// The modem takes and gives page data with each byte's first bit on the
// line in its lowest place.
void PutByte(t30_state_t* t30, uint8_t b) {
  for (int i = 0; i < 8; ++i) t30_non_ecm_put_bit(t30, (b >> i) & 1);
}

Session* Self(void* user) { return static_cast<Session*>(user); }
void RxType(void* user, int type, int bitRate, int shortTrain, int hdlc) { Self(user)->SetRxType(type, bitRate, shortTrain, hdlc); }
void TxType(void* user, int type, int bitRate, int shortTrain, int hdlc) { Self(user)->SetTxType(type, bitRate, shortTrain, hdlc); }
void Hdlc(void* user, const uint8_t* msg, int len) { Self(user)->SendHdlc(msg, len); }
int PhaseBHandler(t30_state_t*, void* user, int) {
  Self(user)->PhaseB();
  return T30_ERR_OK;
}
int PhaseDHandler(t30_state_t*, void* user, int result) {
  Self(user)->PhaseD(result);
  return T30_ERR_OK;
}
void PhaseEHandler(t30_state_t*, void* user, int completion) { Self(user)->PhaseE(completion); }

struct Modulation {
  int type, bitRate, longCode, shortCode;
};
constexpr Modulation kModulations[] = {
    {T30_MODEM_V27TER, 2400, 24, 24},  {T30_MODEM_V27TER, 4800, 48, 48}, {T30_MODEM_V29, 7200, 72, 72},
    {T30_MODEM_V29, 9600, 96, 96},     {T30_MODEM_V17, 7200, 73, 74},    {T30_MODEM_V17, 9600, 97, 98},
    {T30_MODEM_V17, 12000, 121, 122},  {T30_MODEM_V17, 14400, 145, 146},
};

}  // namespace

int ModemsFromCapabilities(const std::string& reply) {
  int modems = 0;
  const char* p = reply.c_str();
  while (*p) {
    if (*p < '0' || *p > '9') {
      ++p;
      continue;
    }
    char* end = nullptr;
    const long code = std::strtol(p, &end, 10);
    p = end;
    for (const Modulation& m : kModulations) {
      if (code != m.longCode && code != m.shortCode) continue;
      if (m.type == T30_MODEM_V27TER) modems |= T30_SUPPORT_V27TER;
      if (m.type == T30_MODEM_V29) modems |= T30_SUPPORT_V29;
      if (m.type == T30_MODEM_V17) modems |= T30_SUPPORT_V17;
    }
  }
  return modems ? modems : int(T30_SUPPORT_V27TER);
}

int ModemsUpTo(int maxBitRate) {
  int modems = T30_SUPPORT_V27TER;
  if (maxBitRate >= 7200) modems |= T30_SUPPORT_V29;
  if (maxBitRate >= 12000) modems |= T30_SUPPORT_V17;
  return modems;
}

int ModulationCode(int modemType, int bitRate, bool shortTrain) {
  for (const Modulation& m : kModulations)
    if (m.type == modemType && m.bitRate == bitRate) return shortTrain ? m.shortCode : m.longCode;
  return 0;
}

Session::Session(Line& line, const Settings& settings) : line_(line), settings_(settings) {
  t30_ = t30_init(nullptr, settings_.calling, RxType, this, TxType, this, Hdlc, this);
  if (!t30_) return;
  if (std::getenv("KXFAX_T30_LOG")) {
    span_log_set_level(t30_get_logging_state(t30_), int(SPAN_LOG_FLOW) | int(SPAN_LOG_SHOW_TAG));
    span_log_set_tag(t30_get_logging_state(t30_), "KXFAX");
  }
  t30_set_tx_ident(t30_, settings_.localId.substr(0, 20).c_str());
  if (!settings_.header.empty()) t30_set_tx_page_header_info(t30_, settings_.header.substr(0, 50).c_str());
  t30_set_supported_modems(t30_, settings_.modems);
  t30_set_ecm_capability(t30_, settings_.ecm);
  int compressions = int(T30_SUPPORT_T4_1D_COMPRESSION) | int(T30_SUPPORT_T4_2D_COMPRESSION);
  if (settings_.ecm) compressions |= T30_SUPPORT_T6_COMPRESSION;
  t30_set_supported_compressions(t30_, compressions);
  t30_set_supported_resolutions(t30_, int(T30_SUPPORT_STANDARD_RESOLUTION) |
                                          (settings_.fine ? int(T30_SUPPORT_FINE_RESOLUTION) : 0));
  if (!settings_.sendFile.empty()) t30_set_tx_file(t30_, settings_.sendFile.c_str(), -1, -1);
  if (!settings_.receiveFile.empty()) t30_set_rx_file(t30_, settings_.receiveFile.c_str(), -1);
  t30_set_phase_b_handler(t30_, PhaseBHandler, this);
  t30_set_phase_d_handler(t30_, PhaseDHandler, this);
  t30_set_phase_e_handler(t30_, PhaseEHandler, this);
}

Session::~Session() {
  if (t30_) t30_free(t30_);
}

void Session::SetRxType(int type, int bitRate, int shortTrain, int hdlc) {
  rx_ = Request{type, bitRate, shortTrain, hdlc != 0, ++rxSeq_};
}

void Session::SetTxType(int type, int bitRate, int shortTrain, int hdlc) {
  // Frames the engine queued before it named the modulation go with it.
  tx_ = Request{type, bitRate, shortTrain, hdlc != 0, tx_.seq + 1};
}

void Session::SendHdlc(const uint8_t* msg, int len) {
  if (!msg || len <= 0) framesEnded_ = true;
  else frames_.emplace_back(msg, msg + len);
}

void Session::PhaseB() {
  t30_stats_t st;
  t30_get_transfer_statistics(t30_, &st);
  const char* id = t30_get_rx_ident(t30_);
  outcome_.remoteId = id ? id : "";
  outcome_.bitRate = st.bit_rate;
  if (onNegotiated) onNegotiated(outcome_.remoteId, st.bit_rate);
}

void Session::PhaseD(int result) {
  if (settings_.calling || !settings_.sendFile.empty()) {
    // The far end's answer to a page.
    if (result == T30_MCF) ++outcome_.pagesConfirmed;
    else if (result == T30_RTN || result == T30_RTP || result == T30_PIN || result == T30_PIP) outcome_.refused = true;
    if (result == T30_MCF && onPage) onPage(outcome_.pagesConfirmed);
  } else {
    t30_stats_t st;
    t30_get_transfer_statistics(t30_, &st);
    outcome_.pagesReceived = st.pages_rx;
    if (onPage) onPage(st.pages_rx);
  }
}

void Session::PhaseE(int completion) {
  t30_stats_t st;
  t30_get_transfer_statistics(t30_, &st);
  outcome_.completion = completion;
  outcome_.pagesReceived = st.pages_rx;
  outcome_.bitRate = st.bit_rate;
  outcome_.ecm = st.error_correcting_mode != 0;
  outcome_.yResolution = st.y_resolution;
  const char* id = t30_get_rx_ident(t30_);
  if (id && *id) outcome_.remoteId = id;
  ended_ = true;
}

void Session::StepComplete() { t30_front_end_status(t30_, T30_FRONT_END_SEND_STEP_COMPLETE); }

void Session::Pump(int waitMs) {
  char buf[4096];
  const int n = line_.Read(buf, sizeof buf, waitMs);
  if (n > 0) in_.append(buf, size_t(n));
  else if (n < 0 && !outcome_.callLost) Lost();
  const uint32_t now = line_.NowMs();
  const uint32_t elapsed = now - lastTick_;
  lastTick_ = now;
  if (elapsed > 0 && !ended_) t30_timer_update(t30_, int(std::min<uint32_t>(elapsed, 1000)) * kSamplesPerMs);
}

int Session::ReadByte(int waitMs) {
  const uint32_t start = line_.NowMs();
  while (in_.empty()) {
    if (outcome_.callLost || line_.Stopped() || int(line_.NowMs() - start) >= waitMs) return -1;
    Pump(10);
  }
  const uint8_t c = uint8_t(in_[0]);
  in_.erase(0, 1);
  return c;
}

Session::Reply Session::AwaitResult(int timeoutMs, bool abortOnRequest) {
  const uint32_t start = line_.NowMs();
  const unsigned txSeq = tx_.seq, rxSeq = rx_.seq;
  for (;;) {
    // Result lines stand between CR LF pairs; anything else (the end of
    // data the modem still had) is passed over.
    size_t eol;
    while ((eol = in_.find_first_of("\r\n")) != std::string::npos) {
      std::string text = in_.substr(0, eol);
      const bool pair = in_[eol] == '\r' && eol + 1 < in_.size() && in_[eol + 1] == '\n';
      in_.erase(0, eol + (pair ? 2 : 1));
      if (text == "OK") return Reply::Ok;
      if (text.rfind("CONNECT", 0) == 0) return Reply::Connect;
      if (text == "NO CARRIER") return Reply::NoCarrier;
      if (text == "ERROR") return Reply::Error;
      if (text == "+FCERROR" || text == "+F4") return Reply::FcError;
      if (text == "BUSY" || text == "NO ANSWER" || text == "NO DIALTONE") return Reply::Other;
      if (!text.empty() && text.size() < 200) lastLines_.push_back(text);
    }
    if (outcome_.callLost) return Reply::Lost;
    if (abortOnRequest && (tx_.seq != txSeq || rx_.seq != rxSeq || ended_ || line_.Stopped())) {
      Abort();
      return Reply::Aborted;
    }
    if (int(line_.NowMs() - start) >= timeoutMs) return Reply::Timeout;
    Pump(10);
  }
}

Session::Reply Session::Command(const std::string& command, int timeoutMs, bool abortOnRequest) {
  in_.clear();
  lastLines_.clear();
  const std::string line = command + "\r";
  if (!line_.Write(line.data(), line.size())) {
    Lost();
    return Reply::Lost;
  }
  const Reply r = AwaitResult(timeoutMs, abortOnRequest);
  if (r == Reply::Error) {
    if (++errors_ >= kMaxErrors) Lost();
  } else if (r == Reply::Ok || r == Reply::Connect) {
    errors_ = 0;
  } else if (r == Reply::Timeout) {
    // A modem that stays silent this long has gone.
    Lost();
  }
  return r;
}

void Session::Abort() {
  // Any character ends a reception; the modem answers OK (or NO CARRIER).
  line_.Write("\x18", 1);
  AwaitResult(kCommandMs, false);
}

void Session::Lost() {
  if (outcome_.callLost) return;
  outcome_.callLost = true;
  if (!ended_) t30_terminate(t30_);
  ended_ = true;
}

void Session::Transmit() {
  txDone_ = tx_.seq;
  const Request r = tx_;
  switch (r.type) {
    case T30_MODEM_PAUSE:
      // The silence T.30 wants before a transmission, made by the modem.
      if (r.shortTrain > 0) Command("AT+FTS=" + std::to_string(std::min(r.shortTrain / 10, 255)), kCommandMs, false);
      if (!ended_ && !TxChanged()) StepComplete();
      break;
    case T30_MODEM_CED:
      // The modem made the tone itself when it answered.
      StepComplete();
      break;
    case T30_MODEM_CNG:
      // The modem calls with its own tone; T.30 waits for the answer.
      break;
    case T30_MODEM_V21:
      TransmitFrames(3);
      break;
    case T30_MODEM_V27TER:
    case T30_MODEM_V29:
    case T30_MODEM_V17: {
      const int code = ModulationCode(r.type, r.bitRate, r.shortTrain != 0);
      if (r.hdlc) TransmitFrames(code);
      else TransmitData(code);
      break;
    }
    default:
      break;
  }
}

void Session::TransmitFrames(int code) {
  if (code != 3) {
    TransmitFramedData(code);
    return;
  }
  const unsigned seq = tx_.seq;
  if (connectedTx_ && code == 3) {
    connectedTx_ = false;
  } else {
    connectedTx_ = false;
    // T.30's pause between one station's signal and the other's.
    Command("AT+FTS=8", kCommandMs, false);
    const Reply r = Command("AT+FTH=" + std::to_string(code), kConnectMs, false);
    if (r != Reply::Connect) {
      // A modem that will not send has lost the call: T.30 would wait for
      // the end of a transmission that never began.
      Lost();
      return;
    }
  }
  bool carrier = true;
  uint32_t waitFrom = line_.NowMs();
  while (!ended_ && tx_.seq == seq) {
    if (!frames_.empty()) {
      std::vector<uint8_t> frame = std::move(frames_.front());
      frames_.pop_front();
      std::string out;
      for (uint8_t b : frame) {
        if (b == uint8_t(kDle)) out += kDle;
        out += char(b);
      }
      out += kDle;
      out += kEtx;
      if (!line_.Write(out.data(), out.size())) {
        Lost();
        return;
      }
      const bool final = frame.size() >= 2 && (frame[1] & 0x10);
      const Reply r = AwaitResult(kConnectMs, false);
      if (final || r != Reply::Connect) carrier = false;
      if (r == Reply::Timeout || r == Reply::NoCarrier) {
        // The modem lost the line under its own carrier.
        Lost();
        return;
      }
      waitFrom = line_.NowMs();
      StepComplete();
    } else if (framesEnded_) {
      framesEnded_ = false;
      if (carrier) {
        // Frames ended without a final one: the carrier goes off.
        line_.Write("\x10\x03", 2);
        AwaitResult(kConnectMs, false);
        carrier = false;
      }
      StepComplete();
      return;
    } else if (int(line_.NowMs() - waitFrom) > kFrameGapMs) {
      break;
    } else {
      Pump(5);
    }
  }
  if (carrier && !outcome_.callLost) {
    line_.Write("\x10\x03", 2);
    AwaitResult(kConnectMs, false);
  }
}

void Session::TransmitData(int code) {
  const unsigned seq = tx_.seq;
  Command("AT+FTS=8", kCommandMs, false);
  const Reply r = Command("AT+FTM=" + std::to_string(code), kConnectMs, false);
  if (r != Reply::Connect) {
    Lost();
    return;
  }
  // The training check's zeros or the page's rows, as fast as the modem
  // takes them (the port holds the rest back).
  std::string out;
  size_t total = 0;
  bool ok = true;
  for (bool more = true; more;) {
    int b = 0, n = 0;
    for (; n < 8; ++n) {
      const int bit = t30_non_ecm_get_bit(t30_);
      if (bit < 0) {
        more = false;
        break;
      }
      b |= (bit & 1) << n;
    }
    if (n == 0) break;
    const char c = char(b);
    if (c == kDle) out += kDle;
    out += c;
    if (out.size() >= kWritePiece) {
      total += out.size();
      ok = line_.Write(out.data(), out.size());
      out.clear();
      if (!ok || line_.Stopped()) break;
    }
  }
  out += kDle;
  out += kEtx;
  total += out.size();
  if (ok) ok = line_.Write(out.data(), out.size());
  if (!ok) {
    Lost();
    return;
  }
  // The modem answers once the last bit has gone out at the line's speed.
  const int bitRate = std::max(tx_.bitRate, 2400);
  const int ms = int(std::min<size_t>(total * 8 * 1000 / size_t(bitRate), 3600000)) + kConnectMs;
  const Reply done = AwaitResult(ms, false);
  if (done == Reply::Timeout || done == Reply::NoCarrier) {
    Lost();
    return;
  }
  if (!ended_ && tx_.seq == seq) StepComplete();
}

// Error correction's frames at the page speed: most Class 1 modems frame
// HDLC at V.21 only, so the engine frames them itself (flags, bit stuffing,
// the check sequence) and the modem carries the bits as page data.
void Session::TransmitFramedData(int code) {
  const unsigned seq = tx_.seq;
  Command("AT+FTS=8", kCommandMs, false);
  if (Command("AT+FTM=" + std::to_string(code), kConnectMs, false) != Reply::Connect) {
    Lost();
    return;
  }
  hdlc_tx_state_t* hdlc = hdlc_tx_init(nullptr, false, 2, false, [](void* user) {
    static_cast<Session*>(user)->framedUnderflow_ = true;
  }, this);
  // 200 ms of flags before the first frame.
  hdlc_tx_flags(hdlc, std::max(tx_.bitRate, 2400) / (8 * 5));
  std::string out;
  size_t total = 0;
  bool ok = true;
  // The bits up to the end of what the framer holds (flags when idle).
  auto drain = [&](size_t most) {
    framedUnderflow_ = false;
    for (size_t n = 0; !framedUnderflow_ && n < most; ++n) {
      int b = 0;
      for (int i = 0; i < 8; ++i) b |= (hdlc_tx_get_bit(hdlc) & 1) << i;
      if (char(b) == kDle) out += kDle;
      out += char(b);
    }
    if (out.size() >= kWritePiece) {
      total += out.size();
      ok = ok && line_.Write(out.data(), out.size());
      out.clear();
    }
  };
  drain(kMaxFrame * 4);
  uint32_t waitFrom = line_.NowMs();
  while (ok && !ended_ && tx_.seq == seq) {
    if (!frames_.empty()) {
      const std::vector<uint8_t> frame = std::move(frames_.front());
      frames_.pop_front();
      hdlc_tx_frame(hdlc, frame.data(), frame.size());
      drain(kMaxFrame * 4);
      waitFrom = line_.NowMs();
      StepComplete();
    } else if (framesEnded_) {
      framesEnded_ = false;
      break;
    } else if (int(line_.NowMs() - waitFrom) > kFrameGapMs) {
      break;
    } else {
      // Flags keep the carrier while the engine makes the next frame.
      drain(1);
      Pump(0);
    }
  }
  hdlc_tx_flags(hdlc, 2);
  drain(4);
  hdlc_tx_free(hdlc);
  out += kDle;
  out += kEtx;
  total += out.size();
  if (!ok || !line_.Write(out.data(), out.size())) {
    Lost();
    return;
  }
  const int ms = int(std::min<size_t>(total * 8 * 1000 / size_t(std::max(tx_.bitRate, 2400)), 3600000)) + kConnectMs;
  const Reply done = AwaitResult(ms, false);
  if (done == Reply::Timeout || done == Reply::NoCarrier) {
    Lost();
    return;
  }
  if (!ended_ && tx_.seq == seq) StepComplete();
}

bool Session::ReceiveFramedData(int code) {
  const Reply r = Command("AT+FRM=" + std::to_string(code), kCarrierMs, true);
  if (r == Reply::FcError) return ReceiveFrames(3);
  if (r != Reply::Connect) {
    if (r == Reply::NoCarrier || r == Reply::Error) Pump(20);
    return false;
  }
  hdlc_rx_state_t* hdlc = hdlc_rx_init(nullptr, false, true, 5, t30_hdlc_accept, t30_);
  hdlc_rx_set_max_frame_len(hdlc, kMaxFrame);
  t30_hdlc_accept(t30_, nullptr, SIG_STATUS_CARRIER_UP, true);
  bool dle = false;
  for (;;) {
    const int c = ReadByte(kDataGapMs);
    if (c < 0) {
      if (!outcome_.callLost) Abort();
      break;
    }
    int bytes[2] = {c, -1};
    if (dle) {
      dle = false;
      if (c == kEtx) {
        AwaitResult(kCommandMs, false);
        break;
      }
      if (c == kSub) bytes[1] = kDle;
      else if (c != kDle) continue;
      bytes[0] = kDle;
    } else if (c == kDle) {
      dle = true;
      continue;
    }
    for (int b : bytes)
      if (b >= 0)
        for (int i = 0; i < 8; ++i) hdlc_rx_put_bit(hdlc, (b >> i) & 1);
  }
  hdlc_rx_free(hdlc);
  t30_hdlc_accept(t30_, nullptr, SIG_STATUS_CARRIER_DOWN, true);
  return true;
}

void Session::Receive() {
  const Request r = rx_;
  if (r.type == T30_MODEM_V21) ReceiveFrames(3);
  else if (r.type == T30_MODEM_V27TER || r.type == T30_MODEM_V29 || r.type == T30_MODEM_V17) {
    const int code = ModulationCode(r.type, r.bitRate, r.shortTrain != 0);
    if (r.hdlc) ReceiveFrames(code);
    else ReceiveData(code);
  } else {
    Pump(10);
  }
}

bool Session::ReceiveFrames(int code) {
  if (code != 3) return ReceiveFramedData(code);
  if (connectedRx_ && code == 3) {
    connectedRx_ = false;
  } else {
    connectedRx_ = false;
    const Reply r = Command("AT+FRH=" + std::to_string(code), kCarrierMs, true);
    if (r != Reply::Connect) {
      // No carrier yet: the request stands and is made again, until the
      // T.30 timers decide otherwise.
      if (r == Reply::NoCarrier || r == Reply::Error || r == Reply::FcError) Pump(20);
      return false;
    }
  }
  t30_hdlc_accept(t30_, nullptr, SIG_STATUS_CARRIER_UP, true);
  t30_hdlc_accept(t30_, nullptr, SIG_STATUS_FRAMING_OK, true);
  std::vector<uint8_t> frame;
  bool dle = false, complete = false;
  while (!complete) {
    const int c = ReadByte(kDataGapMs);
    if (c < 0) {
      if (!outcome_.callLost) Abort();
      return false;
    }
    if (frame.empty() && !dle && (c == '\r' || c == '\n')) continue;  // the end of the CONNECT line
    if (dle) {
      dle = false;
      if (c == kEtx) complete = true;
      else if (c == kDle) frame.push_back(uint8_t(kDle));
      else if (c == kSub) frame.insert(frame.end(), 2, uint8_t(kDle));
    } else if (c == kDle) {
      dle = true;
    } else {
      frame.push_back(uint8_t(c));
    }
    if (frame.size() > kMaxFrame) {
      Abort();
      return false;
    }
  }
  const Reply r = AwaitResult(kCommandMs, false);
  const bool good = r == Reply::Ok && frame.size() >= 5;
  if (std::getenv("KXFAX_T30_LOG")) {
    std::fprintf(stderr, "frame reply %d:", int(r));
    for (uint8_t b : frame) std::fprintf(stderr, " %02x", b);
    std::fprintf(stderr, "\n");
  }
  // The modem hands over the frame check sequence too.
  const int len = frame.size() >= 2 ? int(frame.size()) - 2 : 0;
  if (good) outcome_.farFrames = true;
  if (len > 0) t30_hdlc_accept(t30_, frame.data(), len, good);
  const bool final = frame.size() >= 2 && (frame[1] & 0x10);
  if (final || r != Reply::Ok) t30_hdlc_accept(t30_, nullptr, SIG_STATUS_CARRIER_DOWN, true);
  return good;
}

bool Session::ReceiveData(int code) {
  const Reply r = Command("AT+FRM=" + std::to_string(code), kCarrierMs, true);
  if (r == Reply::FcError) {
    // The far end sends control frames instead: take them.
    ReceiveFrames(3);
    return false;
  }
  if (r != Reply::Connect) {
    if (r == Reply::NoCarrier || r == Reply::Error) Pump(20);
    return false;
  }
  t30_non_ecm_put_bit(t30_, SIG_STATUS_TRAINING_SUCCEEDED);
  bool dle = false;
  for (;;) {
    const int c = ReadByte(kDataGapMs);
    if (c < 0) {
      if (!outcome_.callLost) Abort();
      break;
    }
    if (dle) {
      dle = false;
      if (c == kEtx) {
        AwaitResult(kCommandMs, false);
        break;
      }
      if (c == kDle) PutByte(t30_, uint8_t(kDle));
      else if (c == kSub) {
        PutByte(t30_, uint8_t(kDle));
        PutByte(t30_, uint8_t(kDle));
      }
    } else if (c == kDle) {
      dle = true;
    } else {
      PutByte(t30_, uint8_t(c));
    }
  }
  t30_non_ecm_put_bit(t30_, SIG_STATUS_CARRIER_DOWN);
  return true;
}

Outcome Session::Run() {
  if (!t30_) {
    outcome_.completion = T30_ERR_UNEXPECTED;
    return outcome_;
  }
  connectedTx_ = !settings_.calling;
  connectedRx_ = settings_.calling;
  lastTick_ = line_.NowMs();
  while (!ended_) {
    if (line_.Stopped()) {
      outcome_.cancelled = true;
      Abort();
      t30_terminate(t30_);
      ended_ = true;
      break;
    }
    if (TxChanged()) {
      Transmit();
      continue;
    }
    if (rx_.type != T30_MODEM_NONE) {
      const unsigned seq = rx_.seq;
      Receive();
      if (rx_.seq == seq && !TxChanged()) Pump(0);
      continue;
    }
    Pump(10);
  }
  return outcome_;
}

}  // namespace class1
