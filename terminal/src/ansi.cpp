#include "kxtset1.h"
#include "termconn.h"
#include "termdisplay.h"
#include "termemu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
constexpr int kNormal[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kBright[8] = {14, 11, 9, 13, 8, 12, 10, 15};
bool IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
}  // namespace

CAnsiEmulator::CAnsiEmulator() {
  scrRows_ = 25;
  scrCols_ = 80;
}

int CAnsiEmulator::Create(HWND view, HFONT font, CQTERMSETTINGS* settings, GFSERIAL* port, int rows, int cols,
                          int minRows, int minCols, int reconfigure) {
  return CTermEmulator::Create(view, font, settings, port, rows, cols, minRows, minCols, reconfigure);
}

void CAnsiEmulator::ReceiveChar(int ch) {
  ch &= 0xFF;
  if (ch == 27) {
    inSequence_ = 1;
    seqLen_ = 0;
    seq_[0] = 0;
    return;
  }
  if (!inSequence_) {
    CTermEmulator::ReceiveChar(ch);
    return;
  }
  if (seqLen_ == 0 && ch != '[') {
    inSequence_ = 0;
    CTermEmulator::ReceiveChar(27);
    CTermEmulator::ReceiveChar(ch);
  }
  if (seqLen_ < 255) {
    seq_[seqLen_++] = char(ch);
    seq_[seqLen_] = 0;
    // A control sequence ends at any final character; a two-character
    // sequence at a letter.
    const bool final = seqLen_ >= 2 && seq_[0] == '[' ? (ch >= 0x40 && ch <= 0x7E) : IsLetter(ch);
    if (final) {
      inSequence_ = 0;
      DispatchEscape(ch);
    }
  } else {
    inSequence_ = 0;
    seqLen_ = 0;
    seq_[0] = 0;
  }
}

// Parameters are the tokens between ';' after the '['.  Read as this
// emulator reads them: at most two characters (a longer one is absent),
// and empty tokens left out; the VT100 reads any length and keeps empty
// tokens in their place.
int CAnsiEmulator::Param(int n, int def) const {
  const char* p = seq_[0] == '[' ? seq_ + 1 : seq_;
  const char* end = seq_ + std::max(seqLen_ - 1, 0);  // the final character is no parameter
  int index = 0;
  while (p < end) {
    const char* q = p;
    while (q < end && *q != ';') ++q;
    const long len = long(q - p);
    if (len > 0 || vtParams_) {
      if (index == n) {
        if (!vtParams_ && len > 2) return def;
        const char* d = p;
        while (d < q && (*d == '?' || *d == '>')) ++d;
        if (d == q) return def;
        if (*d < '0' || *d > '9') return vtParams_ ? def : 0;
        long v = 0;
        while (d < q && *d >= '0' && *d <= '9') {
          v = std::min(v * 10 + (*d - '0'), 100000L);
          ++d;
        }
        return int(v);
      }
      ++index;
    }
    p = q + 1;
  }
  return def;
}

int CAnsiEmulator::ParamCount() const {
  const char* p = seq_[0] == '[' ? seq_ + 1 : seq_;
  const char* end = seq_ + std::max(seqLen_ - 1, 0);
  int count = 0;
  while (p < end) {
    const char* q = p;
    while (q < end && *q != ';') ++q;
    if (q > p || vtParams_) ++count;
    p = q + 1;
  }
  return count;
}

void CAnsiEmulator::Report(int row, int col) {
  char reply[40];
  std::snprintf(reply, sizeof reply, "\x1b[%d;%dR", row - top_ + 1, col + 1);
  SendText(reply);
}

void CAnsiEmulator::Colours() {
  const int out = (resetFore_ >= 0 ? resetFore_ : Config(termcfg::TextColorOutAt)) & 15;
  const int back = Config(termcfg::BackGroundColorAt) & 15;
  if (std::strcmp(seq_, "[m") == 0) {
    SetColors(out, back);
    SetAttributes(0);
    return;
  }
  const int count = ParamCount();
  for (int n = 0; n < count; ++n) {
    // A parameter too long for this emulator to read ends the sequence.
    const int v = Param(n, vtParams_ ? 0 : -1);
    if (v < 0) return;
    int fore = colors_ & 15, bg = colors_ >> 4, attr = GetAttributes();
    switch (v) {
      case 0:
        attr = 0;
        fore = out;
        bg = back;
        break;
      case 1: attr |= TA_BOLD; break;
      case 4: attr |= TA_UNDERLINE; break;
      case 5:
      case 6: attr |= TA_BLINK; break;
      case 7: attr |= TA_REVERSE; break;
      case 8: attr |= TA_CONCEALED; break;
      default:
        if (v >= 30 && v <= 37) fore = (attr & TA_BOLD) ? kBright[v - 30] : kNormal[v - 30];
        if (v >= 40 && v <= 47) bg = kNormal[v - 40];
        break;
    }
    if (attr & TA_REVERSE) {
      // The exchange keeps both colours inside the palette.
      if (fore >= 8) {
        const int f = bg < 8 ? bg + 8 : bg;
        bg = fore - 8;
        fore = f;
      } else {
        std::swap(fore, bg);
      }
    }
    SetColors(fore, bg);
    SetAttributes(attr);
  }
}

int CAnsiEmulator::DispatchEscape(int final) {
  const int p = std::max(Param(0, 1), vtParams_ ? 1 : 0);
  const char first = seqLen_ > 1 ? seq_[1] : 0;
  switch (final) {
    case '@': InsertChars(); return 1;
    case 'A': CursorUp(p); return 1;
    case 'B': CursorDown(p); return 1;
    case 'C': CursorRight(p); return 1;
    case 'D': CursorLeft(p); return 1;
    case 'E':
      for (int i = 0; i < p; ++i) LineFeed();
      return 1;
    case 'F':
    case 'H':
    case 'f': {
      // A row too long to read drops the column too.
      const char* semi = std::strchr(seq_, ';');
      const int firstLen = int((semi ? semi : seq_ + seqLen_ - 1) - (seq_ + 1));
      int r = Param(0, 1), c = Param(1, 1);
      if (firstLen > 2) r = c = 1;
      MoveCursorTo(std::max(r, 1) - 1, std::max(c, 1) - 1);
      return 1;
    }
    case 'J':
      if (first == '1') EraseFromStartOfScreen();
      else if (first == '2') ClearScreen();
      else EraseToEndOfScreen();
      return 1;
    case 'K':
      if (first == '1') EraseFromStartOfLine();
      else if (first == '2') ClearCells(row_, 0, bufCols_ - 1);
      else EraseToEndOfLine();
      return 1;
    case 'L': InsertLines(); return 1;
    case 'M': DeleteLines(); return 1;
    case 'P': DeleteChar(); return 1;
    case 'S': ScrollViewBack(1); return 1;
    case 'T': ScrollViewForward(1); return 1;
    case 'U': ClearScreen(); return 1;
    case 'Z': BackTab(); return 1;
    case 'm': Colours(); return 1;
    case 'n':
      if (first == '6') Report(row_, col_);
      return 1;
    case 's':
      savedRow_ = row_ - top_;
      savedCol_ = col_;
      return 1;
    case 'u': MoveCursorTo(savedRow_, savedCol_); return 1;
    default: return 0;
  }
}

void CAnsiEmulator::OnKeyDown(UINT vk, UINT, UINT) {
  const char* send = nullptr;
  switch (vk) {
    case VK_PRIOR: send = "\x1b[I"; break;
    case VK_NEXT: send = "\x1b[G"; break;
    case VK_END: send = "\x1b[F"; break;
    case VK_HOME: send = "\x1b[H"; break;
    case VK_LEFT: send = "\x1b[D"; break;
    case VK_UP: send = "\x1b[A"; break;
    case VK_RIGHT: send = "\x1b[C"; break;
    case VK_DOWN: send = "\x1b[B"; break;
    case VK_INSERT: send = "\x1b[L"; break;
    case VK_DELETE:
      if (connection_) connection_->SendByte(127);
      return;
    default:
      if (vk >= VK_F1 && vk <= VK_F1 + 9) {
        static const char* const kF[10] = {"\x1b[M", "\x1b[N", "\x1b[O", "\x1b[P", "\x1b[Q",
                                           "\x1b[R", "\x1b[S", "\x1b[T", "\x1b[U", "\x1b[V"};
        send = kF[vk - VK_F1];
      }
      break;
  }
  if (send) SendKeys(send);
}

// ---- chat ----

int CChatEmulator::Create(HWND view, HFONT font, CQTERMSETTINGS* settings, GFSERIAL* port, int rows, int cols,
                          int minRows, int minCols, int reconfigure) {
  return CAnsiEmulator::Create(view, font, settings, port, rows, cols, minRows, minCols, reconfigure);
}

// Received text starts in the received colour, and a colour reset inside
// it goes back to that colour too.
void CChatEmulator::ReceiveString(const char* text) {
  if (!text) return;
  ReceiveBytes(text, std::strlen(text));
}

void CChatEmulator::ReceiveBytes(const char* data, size_t n) {
  const int in = Config(termcfg::TextColorInAt);
  SetColors(in, Config(termcfg::BackGroundColorAt));
  resetFore_ = in;
  CTermEmulator::ReceiveBytes(data, n);
  resetFore_ = -1;
}

void CChatEmulator::Local() {
  SetColors(Config(termcfg::TextColorOutAt), Config(termcfg::BackGroundColorAt));
}

void CChatEmulator::SendString(const char* text) {
  if (!text) return;
  char buf[258];
  const size_t n = strnlen(text, sizeof buf - 1);
  std::memcpy(buf, text, n);
  buf[n] = 0;
  if (connection_) connection_->SendText(buf);
  if (Config(termcfg::LocalEchoAt)) {
    Local();
    for (const char* p = buf; *p; ++p) ReceiveChar(uint8_t(*p));
  }
}

void CChatEmulator::OnChar(UINT ch, UINT, UINT) {
  if (connection_) connection_->SendByte(char(ch));
  if (Config(termcfg::LocalEchoAt)) {
    Local();
    ReceiveChar(int(ch & 0xFF));
  }
}
