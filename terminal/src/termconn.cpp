#include "termconn.h"

#include "kxstp1.h"
#include "kxtset1.h"
#include "pqmessages.h"
#include "termemu.h"
#include "win/bytes.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace {
constexpr uint8_t kZmodemStart[6] = {0x2A, 0x2A, 0x18, 0x42, 0x30, 0x30};
constexpr size_t kRxSize = 1024;
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }
}  // namespace

CTermConnection::CTermConnection(CTermEmulator* emu, CQTERMSETTINGS* set) : emulator(emu), settings(set) {
  if (settings) {
    settings->Set16(termset::ConnectedAt, 0);
    settings->Set32(termset::ConnectTimeAt, 0);
    settings->Set32(termset::SecondsAt, 0);
    settings->Set16(termset::ZmodemSeenAt, 0);
    settings->Set16(termset::TermTypeAt, emulator ? emulator->GetTerminalType() : 0);
    settings->Set16(termset::LastResultAt, MCR_OK);
  }
  rxBuffer = new char[kRxSize + 1];
}

CTermConnection::~CTermConnection() {
  if (ringCount > 0 && ViewWindow()) KillTimer(ViewWindow(), kRingTimer);
  port = nullptr;
  if (learning) LearnControl(0, nullptr);
  delete[] rxBuffer;
}

HWND CTermConnection::ViewWindow() const { return emulator ? emulator->GetViewWindow() : nullptr; }

void CTermConnection::OnChar(char ch) {
  if (echo && emulator) {
    emulator->ReceiveChar(uint8_t(ch));
    emulator->UpdateNow();
  }
}

int CTermConnection::SetPort(GFSERIAL* p) {
  port = p;
  // A ring a modem wait held back is handed to the view's receive pump.
  if (p) Attach(p, ViewWindow());
  return 1;
}

const unsigned char* CTermConnection::UpdateStatus() {
  if (!settings) return nullptr;
  settings->Set16(termset::TermTypeAt, emulator ? emulator->GetTerminalType() : 0);
  if (port) {
    const int was = settings->Get16(termset::ConnectedAt);
    port->STATUS();
    const int now = port->CARRIER() ? 1 : 0;
    settings->Set16(termset::ConnectedAt, now);
    const long t = long(PelquinTime());
    if (now != was) {
      if (now) {
        settings->Set32(termset::ConnectTimeAt, t);
        settings->Set32(termset::SecondsAt, 0);
      } else {
        settings->Set32(termset::ConnectTimeAt, 0);
      }
      if (emulator) emulator->RequestCallLogRecord();
    }
    if (now) settings->Set32(termset::SecondsAt, t - settings->Get32(termset::ConnectTimeAt));
  }
  return settings->RECORD() + termset::StatusAt;
}

int CTermConnection::SetupPort(const unsigned char* block) {
  if (!port) return 100;
  if (settings && block) {
    if (block != settings->RECORD() + termset::StatusAt)
      std::memcpy(settings->RECORD() + termset::StatusAt, block, termset::StatusSize);
  }
  const unsigned char* s = settings ? settings->RECORD() : nullptr;
  if (!s) return 100;
  const long speed = le::GetI32(s, termset::SpeedAt);
  const char parity = s[termset::ParityAt] ? char(s[termset::ParityAt]) : 'N';
  port->SETUP(speed > 0 ? speed : 19200, parity, s[termset::DataBitsAt], s[termset::StopBitsAt]);
  switch (le::Get16(s, termset::FlowAt)) {
    case 0: return port->SETHANDSHAKE(0, 0);
    case 1: return port->SETHANDSHAKE(4, 11);
    case 2: return port->SETHANDSHAKE(1, 1);
    default: return 0;
  }
}

void CTermConnection::Put(const char* data, size_t n) {
  if (!n) return;
  if (sink_) {
    sink_(data, n);
    return;
  }
  if (!port) return;
  // What the port did not take goes out before the next bytes.
  unsent_.append(data, n);
  unsigned sent = 0;
  port->PUTBUFFER(unsent_.data(), unsigned(unsent_.size()), &sent);
  unsent_.erase(0, std::min<size_t>(sent, unsent_.size()));
  if (unsent_.size() > 65536) unsent_.erase(0, unsent_.size() - 65536);
}

void CTermConnection::SendByte(char ch) {
  if (online) Put(&ch, 1);
  if (learning) recorder.RecordTyped(uint8_t(ch));
}

void CTermConnection::SendText(char* text, bool record) {
  if ((!port && !sink_) || !text) return;
  char work[512];
  char in[256];
  const size_t n = strnlen(text, sizeof in - 1);
  std::memcpy(in, text, n);
  in[n] = 0;
  TranslateCaretCodes(work, in);
  work[255] = 0;
  const bool crlf = emulator && emulator->GetConfiguration() && emulator->GetConfiguration()->Get(termcfg::CRLFOutAt);
  if (!crlf) {
    char* d = work;
    for (const char* s = work; *s; ++s)
      if (*s != '\n') *d++ = *s;
    *d = 0;
  }
  const size_t len = std::strlen(work);
  if (online) Put(work, len);
  if (learning && record)
    for (size_t i = 0; i < len; ++i) recorder.RecordTyped(uint8_t(work[i]));
  if (len <= n) std::memcpy(text, work, len + 1);
}

int CTermConnection::LearnControl(int mode, const char* fileName) {
  if (mode == 1 && !learning) {
    if (recorder.StartRecording(fileName, port, settings) == 0) learning = 1;
  } else if (mode == 0 && learning) {
    recorder.StopRecording();
    learning = 0;
  }
  if (learning && !recorder.Recording()) learning = 0;  // a write failed
  return learning;
}

void CTermConnection::MatchZmodem(uint8_t b) {
  if (b == kZmodemStart[zmodemPos]) {
    zmodemMatching = 1;
    if (++zmodemPos == 6) {
      if (settings) settings->Set16(termset::ZmodemSeenAt, 1);
      zmodemMatching = 0;
      zmodemPos = 0;
    }
  } else {
    zmodemMatching = 0;
    // A mismatching byte may itself begin the sequence.
    zmodemPos = b == kZmodemStart[0] ? 1 : 0;
    zmodemMatching = zmodemPos;
  }
}

void CTermConnection::CountRing() {
  CQSETUPPROFILE p;
  const int needed = int(p.GETPROFILE(ENUM_ANSWERRINGS));
  if (CheckRing(0x90, nullptr)) {
    if (ringCount > 0) {
      if (ViewWindow()) KillTimer(ViewWindow(), kRingTimer);
      ++ringCount;
      if (ViewWindow()) SetTimer(ViewWindow(), kRingTimer, 20000, nullptr);
    } else if (port && port->PASSRING() == 1) {
      ringCount = 1;
      if (ViewWindow()) SetTimer(ViewWindow(), kRingTimer, 20000, nullptr);
    }
  }
  if (ringCount >= needed) {
    ringCount = 0;
    if (ViewWindow()) KillTimer(ViewWindow(), kRingTimer);
    OnRing();
  }
}

LRESULT CTermConnection::ReceivePump(WPARAM, LPARAM lParam) {
  if (LOWORD(lParam) != CN_EVENT || !port) return 0;
  // A notice queued before a modem wait or the logon steps took the port
  // over must not take their bytes.
  if (port->NOTIFYMODE() != 1) return 0;
  port->RESETCOMMNOTIFY();
  for (;;) {
    unsigned pass = 0;
    const unsigned n = port->RXCOUNT();
    if (n > 0) {
      UpdateStatus();
      const bool connected = settings && settings->Get16(termset::ConnectedAt);
      if (connected || n < 2) {
        const unsigned got = port->GETBUFFER(rxBuffer, unsigned(kRxSize));
        for (unsigned i = 0; i < got; ++i) {
          if (learning) recorder.RecordReceived(uint8_t(rxBuffer[i]));
          MatchZmodem(uint8_t(rxBuffer[i]));
        }
        rxBuffer[got] = 0;
        if (emulator) {
          emulator->ReceiveBytes(rxBuffer, got);
          emulator->UpdateNow();
        }
        pass = got;
      } else {
        CountRing();
        pass = n;
      }
    }
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    if (!pass || !port) break;
  }
  return 0;
}

void CTermConnection::ResetRingCount() {
  ringCount = 0;
  if (ViewWindow()) KillTimer(ViewWindow(), kRingTimer);
}

int CTermConnection::InitModem() {
  CQSETUPPROFILE p;
  char command[260] = "";
  if (p.GETPROFILE(ENUM_MOBILEMODE)) p.GETPROFILE(ELONG_MOBILEINIT, command, sizeof command);
  else p.GETPROFILE(static_cast<ESETUPLONGSTRITEMS>(58), command, sizeof command);
  // No initialisation set up: nothing to send and wait for.
  const int r = command[0] ? SendStringCommands(0x90F5, 3000, command, nullptr) : MCR_OK;
  if (settings) {
    settings->Set16(termset::LastResultAt, r);
    char init[termset::InitSize];
    std::memcpy(init, settings->RECORD() + termset::InitAt, termset::InitSize);
    init[termset::InitSize - 1] = 0;
    if (init[0]) SendText(init, false);
  }
  return r;
}

int CTermConnection::DialNumber(char* number, int logon, char dialMethod) {
  if (settings) settings->Set16(termset::LastResultAt, MCR_OK);
  if (dialWindow) {
    PostMessage(dialWindow, WM_PQ_TERMCMD, 10, 0);
    if (logon && settings)
      PostMessage(dialWindow, WM_PQ_TERMCMD, 11, LPARAM(settings->RECORD() + termset::NameAt));
  }
  if (settings)
    SetConnectSetup(settings->Get16(termset::V42bisAt), settings->Get16(termset::ProtocolTypeAt),
                    settings->Get16(termset::Mnp5At), settings->Get16(termset::InactivityAt));
  CQSETUPPROFILE p;
  echo = int(p.GETPROFILE(static_cast<ESETUPNUMITEMS>(182)));
  const int r = DialEx(number, dialMethod, 0x19077);
  echo = 1;
  if (r == MCR_CONNECT && logon) {
    if (port) port->COMMNOTIFY(0, 0, -1, -1);
    if (dialWindow) PostMessage(dialWindow, WM_PQ_TERMCMD, 10, 2);
    RunLogonSteps();
    if (port) port->COMMNOTIFY(1, 0, -1, -1);
  }
  if (settings) settings->Set16(termset::LastResultAt, r);
  return r;
}

void CTermConnection::OnRing() {
  const int f = GetCallFlags();
  if (dialWindow) PostMessage(dialWindow, WM_PQ_TERMCMD, 10, 1);
  const int t = GetAnswerMode(f);
  if (t == CT_DATA || t == CT_AUTO) {
    HWND script = FindWindow(nullptr, PQ_SCRIPT_TITLE);
    if (script) PostMessage(script, WM_PQ_SCRIPTCMD, 8, 0);
    else AnswerIncoming();
  }
}

int CTermConnection::AnswerIncoming() { return AnswerEx(0x9077); }
bool CTermConnection::HangUpLine() { return HangUpEx(0x9077, 3000); }

// A real break needs the port's own call; this port has none, so the
// request answers failure rather than pretending.
int CTermConnection::SendBreak() { return 0; }

int CTermConnection::WaitForText(const char* text, int seconds) {
  if (!text || !*text || seconds <= 0) return 1;
  const size_t len = std::strlen(text);
  const long deadline = long(PelquinTime()) + seconds;
  size_t i = 0;
  if (port) port->STATUS();
  const bool hadCarrier = port && port->CARRIER();
  for (;;) {
    if (long(PelquinTime()) >= deadline || IsCancelled()) return 0;
    if (hadCarrier) {
      port->STATUS();
      if (!port->CARRIER()) return 0;  // the carrier went
    }
    char b;
    if (port && port->GETBUFFER(&b, 1) == 1) {
      OnChar(b);
      if (Lower(b) == Lower(text[i])) {
        if (++i == len) return 1;
      } else {
        // The byte that broke the match may begin it again.
        i = Lower(b) == Lower(text[0]) ? 1 : 0;
        if (i == len) return 1;
      }
      continue;
    }
    Idle(MCF_PUMP);
  }
}

int CTermConnection::RunLogonSteps() {
  if (!settings) return 1;
  int result = 1;
  for (size_t i = 0; i < termset::StepCount && result; ++i) {
    const size_t at = termset::StepsAt + i * termset::StepSize;
    const int action = settings->Get16(at);
    char text[termset::StepTextSize + 1];
    std::memcpy(text, settings->RECORD() + at + termset::StepTextAt, termset::StepTextSize);
    text[termset::StepTextSize] = 0;
    const int seconds = le::Get16(settings->RECORD(), at + termset::StepSecondsAt);
    switch (action) {
      case 1:
      case 2: {
        const size_t field = action == 1 ? termset::UserAt : termset::PasswordAt;
        const size_t size = action == 1 ? termset::UserSize : termset::PasswordSize;
        char value[termset::PasswordSize + 1];
        std::memcpy(value, settings->RECORD() + field, size);
        value[size - 1] = 0;
        if (value[0]) {
          SendText(value, false);
          char cr[] = "\r";
          SendText(cr, false);
        } else {
          result = 0;
        }
        std::memset(value, 0, sizeof value);
        break;
      }
      case 3:
        if (text[0]) SendText(text, false);
        break;
      case 4:
        result = WaitForText(text, seconds);
        break;
      case 5:
        if (seconds) {
          const long deadline = long(PelquinTime()) + seconds;
          while (long(PelquinTime()) < deadline && !IsCancelled()) Idle(MCF_PUMP);
        }
        break;
      default:
        break;
    }
    if (IsCancelled()) result = 0;
  }
  return result;
}
