/*
 * Turns received bytes into VT100 screen actions and keystrokes into VT100 codes. ReceiveChar
 * gathers an escape sequence in seq_ and passes a finished one to DispatchEscape; other bytes go
 * to Control or Print, which hand much of the work to CTermEmulator. Rows have two numberings:
 * row_ counts from the start of the buffer, while the margins and the saved cursor row count from
 * top_. ansiMode_ picks the ANSI or VT52 form for received sequences and sent keys alike.
 */
#include "kxtset1.h"
#include "termconn.h"
#include "termdisplay.h"
#include "termemu.h"

#include <algorithm>
#include <cstring>

namespace {
// Line-drawing characters 95..126 as code page 437 glyphs.
constexpr uint8_t kLineDrawing[32] = {0x20, 0x04, 0xB1, 0x48, 0x46, 0x43, 0x4C, 0xF8, 0xF1, 0x4E, 0x56,
                                      0xD9, 0xBF, 0xDA, 0xC0, 0xC5, 0xC4, 0xC4, 0xC4, 0xC4, 0x5F, 0xC3,
                                      0xB4, 0xC1, 0xC2, 0xB3, 0xF3, 0xF2, 0xE3, 0xD8, 0x9C, 0xFA};
bool IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
}  // namespace

CVT100Emulator::CVT100Emulator() {
  vtParams_ = true;
  deferWrap_ = true;
}

int CVT100Emulator::Create(HWND view, HFONT font, CQTERMSETTINGS* settings, GFSERIAL* port, int rows, int cols,
                           int minRows, int minCols, int reconfigure) {
  const int r = CAnsiEmulator::Create(view, font, settings, port, rows, cols, minRows, minCols, reconfigure);
  if (r) {
    autoWrap_ = Config(termcfg::LineWrapAt);
    newlineMode_ = Config(termcfg::CRLFInAt);
  }
  return r;
}

// Shifts the rows between the margins by one and blanks the row that falls free. marginBottom_ may
// lie past the screen (a reset stores 1000), so it is cut to the last row. With top_ 100 and
// margins 2 and 5, up copies 103 to 102, 104 to 103, 105 to 104 and clears 105.
void CVT100Emulator::ScrollRegion(bool up) {
  const int first = top_ + marginTop_, last = top_ + std::min(marginBottom_, scrRows_ - 1);
  if (first >= last) return;
  const size_t width = size_t(bufCols_) * kCellBytes;
  if (up) {
    for (int r = first; r < last; ++r) std::memcpy(Cell(r, 0), Cell(r + 1, 0), width);
    std::memset(Cell(last, 0), 0, width);
  } else {
    // This copy must start at the bottom; from the top, the first row would end up repeated
    // through the whole region.
    for (int r = last; r > first; --r) std::memcpy(Cell(r, 0), Cell(r - 1, 0), width);
    std::memset(Cell(first, 0), 0, width);
  }
  Invalidate(first, 0, last, bufCols_ - 1, true);
}

// A line feed scrolls the region at its bottom margin; with the whole
// screen as the region the screen moves on into the scroll-back.
void CVT100Emulator::LineFeed() {
  const int row = row_ - top_;
  if (FullRegion()) {
    CTermEmulator::LineFeed();
  } else if (row == std::min(marginBottom_, scrRows_ - 1)) {
    ScrollRegion(true);
    Place(row_, col_);
  } else if (row < scrRows_ - 1) {
    Place(row_ + 1, col_);
  }
}

// Counterpart of LineFeed: at the top margin the region moves down and its last row is lost. On
// screen row 0 above the region nothing happens.
void CVT100Emulator::ReverseIndex() {
  const int row = row_ - top_;
  if (row == marginTop_) ScrollRegion(false);
  else if (row > 0) Place(row_ - 1, col_);
}

void CVT100Emulator::Control(int ch) {
  switch (ch) {
    case 5:  // the answer-back text is empty
      break;
    case 7:
      CTermEmulator::ReceiveChar(7);
      break;
    case 8:
      // The VT100's backspace only moves, and not past the left edge.
      if (col_ > 0) Place(row_, col_ - 1);
      else Place(row_, 0);
      break;
    case 9:
      Tab();
      break;
    case 10:
    case 11:
    case 12:
      if (newlineMode_) Place(row_, 0);
      LineFeed();
      break;
    case 13:
      CTermEmulator::ReceiveChar(13);
      break;
    case 14:
      activeSet_ = 1;
      break;
    case 15:
      activeSet_ = 0;
      break;
    default:
      break;
  }
}

void CVT100Emulator::Print(int ch) {
  if (ch == 127) return;  // DEL is ignored on the screen
  const uint8_t set = activeSet_ ? g1_ : g0_;
  // Code 95 reads table entry 0 and 126 entry 31, so 'q' (113) reads entry 18.
  if (set == 1 && ansiMode_ && ch >= 95 && ch <= 126) {
    // Glyphs above 0x7F need their high bit, so the stripping option is off for this one character
    // and then gets its former value back.
    const int strip = Config(termcfg::StripHighBitAt);
    SetConfig(termcfg::StripHighBitAt, 0);
    CTermEmulator::ReceiveChar(kLineDrawing[ch - 95]);
    SetConfig(termcfg::StripHighBitAt, strip);
    return;
  }
  CTermEmulator::ReceiveChar(ch);
}

// Keeps its state in inSequence_ and seqLen_, so a sequence may be spread over many calls. The
// order of the tests matters: ESC, CAN and SUB come before the other controls, and controls before
// sequence bytes.
void CVT100Emulator::ReceiveChar(int ch) {
  ch &= 0xFF;
  if (ch == 0) return;
  if (ch == 27) {
    inSequence_ = 1;
    seqLen_ = 0;
    seq_[0] = 0;
    return;
  }
  if (ch == 24 || ch == 26) {
    inSequence_ = 0;
    return;
  }
  // Controls act at once even inside a sequence, which then carries on: in ESC [ 5 CR A the
  // carriage return is performed and the cursor still moves up.
  if (ch < 32) {
    Control(ch);
    return;
  }
  if (!inSequence_) {
    Print(ch);
    return;
  }
  if (seqLen_ == 0) {
    if (!ansiMode_) {
      // VT52 sequences are complete after one character. Y turns collecting back on because a row
      // byte and a column byte follow.
      inSequence_ = 0;
      switch (ch) {
        case '<': ansiMode_ = 1; break;
        case 'A': CursorUp(1); break;
        case 'B': CursorDown(1); break;
        case 'C': CursorRight(1); break;
        case 'D': CursorLeft(1); break;
        case 'H': CursorHome(); break;
        case 'I': ScrollViewForward(1); break;
        case 'J': EraseToEndOfScreen(); break;
        case 'K': EraseToEndOfLine(); break;
        case 'Y':
          inSequence_ = 1;
          seq_[seqLen_++] = 'Y';
          seq_[seqLen_] = 0;
          break;
        case 'Z': SendText("\x1b/Z"); break;
        default: break;
      }
      return;
    }
    if (ch == '#' || ch == '(' || ch == ')' || ch == '[') {
      seq_[seqLen_++] = char(ch);
      seq_[seqLen_] = 0;
      return;
    }
    inSequence_ = 0;
    switch (ch) {
      case '7':
        // The row is stored relative to top_, so it stays a screen row when the screen moves on
        // into the scroll-back. Colours go above the 16 attribute bits: attributes 4 with colours
        // 0x1F become 0x1F0004.
        savedRow_ = row_ - top_;
        savedCol_ = col_;
        savedAttributes_ = GetAttributes() | (colors_ << 16);
        break;
      case '8':
        MoveCursorTo(savedRow_, savedCol_);
        SetAttributes(savedAttributes_ & 0xFFFF);
        if (savedAttributes_ >> 16) colors_ = uint8_t(savedAttributes_ >> 16);
        break;
      case '=': keypadMode_ = 1; break;
      case '>': keypadMode_ = 0; break;
      case 'D': LineFeed(); break;  // index: down, scrolling at the bottom
      case 'E':
        Place(row_, 0);
        LineFeed();
        break;
      case 'H': SetTabStop(); break;
      case 'M':
        ReverseIndex();
        break;
      case 'c':
        // Reset: modes, sets, tabs and the screen.
        ansiMode_ = 1;
        activeSet_ = 0;
        g0_ = g1_ = 0;
        keypadMode_ = 0;
        originMode_ = 0;
        marginTop_ = 0;
        marginBottom_ = 1000;
        ResetTabStops();
        SetAttributes(0);
        SetColors(Config(termcfg::TextColorOutAt), Config(termcfg::BackGroundColorAt));
        ClearScreen();
        break;
      default: break;
    }
    return;
  }
  // Stopping here puts the closing zero at index 255 at the latest. The overlong sequence is
  // dropped, and printable bytes after this one show as text.
  if (seqLen_ >= 255) {
    inSequence_ = 0;
    seqLen_ = 0;
    seq_[0] = 0;
    return;
  }
  seq_[seqLen_++] = char(ch);
  seq_[seqLen_] = 0;
  if (!ansiMode_) {
    if (seqLen_ == 3 && seq_[0] == 'Y') {
      inSequence_ = 0;
      // Both bytes carry an offset of 32: ESC Y % * gives 37 - 32 = 5 and 42 - 32 = 10. Bytes
      // under 32 were taken as controls earlier, so neither result is negative.
      MoveCursorTo(int(uint8_t(seq_[1])) - 32, int(uint8_t(seq_[2])) - 32);
    }
    return;
  }
  if (seqLen_ == 2 && (seq_[0] == '(' || seq_[0] == ')')) {
    uint8_t& g = seq_[0] == '(' ? g0_ : g1_;
    if (ch == '0' || ch == '2') g = 1;
    else if (ch == '1' || ch == 'A' || ch == 'B') g = 0;
    inSequence_ = 0;
    return;
  }
  // After [ the digits, semicolons and ? lie below 0x40 and are collected until a byte from 0x40
  // to 0x7E ends the sequence. After # the very next byte ends it.
  const bool final = seq_[0] == '[' ? (ch >= 0x40 && ch <= 0x7E) : (seqLen_ == 2 || IsLetter(ch));
  if (final) {
    inSequence_ = 0;
    DispatchEscape(ch);
  }
}

// Applies the same on or off to each mode in the list. A ? in seq_[1] selects the private numbers;
// without it 20 is the one mode handled.
void CVT100Emulator::SetModes(bool on) {
  const bool privateMode = seqLen_ > 1 && seq_[1] == '?';
  const int count = ParamCount();
  for (int n = 0; n < count; ++n) {
    const int v = Param(n, -1);
    if (privateMode) {
      switch (v) {
        case 1: cursorKeyMode_ = on; break;
        case 2:
          if (!on) ansiMode_ = 0;
          break;
        case 3:
          // The column mode change clears the screen; the width stays.
          marginTop_ = 0;
          marginBottom_ = 1000;
          for (int r = top_; r < top_ + scrRows_; ++r) ClearCells(r, 0, bufCols_ - 1);
          CursorHome();
          break;
        case 6:
          originMode_ = on;
          MoveCursorTo(on ? marginTop_ : 0, 0);
          break;
        case 7:
          autoWrap_ = on;
          SetConfig(termcfg::LineWrapAt, on);
          break;
        default: break;
      }
    } else if (v == 20) {
      newlineMode_ = on;
      SetConfig(termcfg::CRLFInAt, on);
    }
  }
}

int CVT100Emulator::DispatchEscape(int final) {
  if (seq_[0] == '#') {
    if (final == '8') {
      // Fills the screen with E and ends at home.
      const int keep = attributes_;
      for (int r = top_; r < top_ + scrRows_; ++r)
        for (int c = 0; c < scrCols_; ++c) {
          uint8_t* p = Cell(r, c);
          p[0] = 'E';
          p[1] = 0;
          p[2] = colors_;
          p[3] = uint8_t(keep);
          p[4] = uint8_t(keep >> 8);
        }
      Invalidate(top_, 0, top_ + scrRows_ - 1, scrCols_ - 1, false);
      CursorHome();
    }
    return 1;
  }
  // A missing or zero count moves by 1.
  const int p = std::max(Param(0, 1), 1);
  switch (final) {
    case 'A': {
      // Moves stop at the margin they start inside of, else at the screen edge.
      const int row = row_ - top_;
      // With the top margin at 4, up 10 from row 6 stops at 4, but from row 2 it stops at 0.
      const int limit = row >= marginTop_ ? marginTop_ : 0;
      Place(top_ + std::max(row - p, limit), col_);
      return 1;
    }
    case 'B': {
      const int row = row_ - top_;
      const int bottom = std::min(marginBottom_, scrRows_ - 1);
      const int limit = row <= bottom ? bottom : scrRows_ - 1;
      Place(top_ + std::min(row + p, limit), col_);
      return 1;
    }
    case 'C': Place(row_, std::min(col_ + p, scrCols_ - 1)); return 1;
    case 'D': Place(row_, std::max(col_ - p, 0)); return 1;
    case 'H':
    case 'f': {
      // Parameters count from 1, the screen from 0. In origin mode with margins 4 and 10, ESC [ 3
      // ; 10 H gives row 2 + 4 = 6 and column 9.
      int r = std::max(Param(0, 1), 1) - 1, c = std::clamp(Param(1, 1), 1, scrCols_) - 1;
      if (originMode_) r = std::min(r + marginTop_, std::min(marginBottom_, scrRows_ - 1));
      MoveCursorTo(std::min(r, scrRows_ - 1), c);
      return 1;
    }
    case 'J':
      switch (Param(0, 0)) {
        case 0: EraseToEndOfScreen(); break;
        case 1: EraseFromStartOfScreen(); break;
        case 2:
          for (int r = top_; r < top_ + scrRows_; ++r) ClearCells(r, 0, bufCols_ - 1);
          break;
        default: break;
      }
      return 1;
    case 'K':
      switch (Param(0, 0)) {
        case 0: EraseToEndOfLine(); break;
        case 1: EraseFromStartOfLine(); break;
        case 2: ClearCells(row_, 0, bufCols_ - 1); break;
        default: break;
      }
      return 1;
    case 'c':
      if (Param(0, 0) == 0) SendText("\x1b[?1;0c");
      return 1;
    case 'g':
      if (Param(0, 0) == 0) ClearTabStop();
      else if (Param(0, 0) == 3) ResetTabStops();
      return 1;
    case 'h':
    case 'l':
      SetModes(final == 'h');
      return 1;
    case 'n':
      if (Param(0, 0) == 5) SendText("\x1b[0n");
      else if (Param(0, 0) == 6) Report(row_, col_);
      return 1;
    case 'r': {
      // A missing bottom means the last row. ESC [ 5 ; 20 r stores 4 and 19 on a 24-row screen;
      // when top is not above bottom the old margins stay.
      const int t = std::max(Param(0, 1), 1), b = std::min(std::max(Param(1, scrRows_), 1), scrRows_);
      if (t < b) {
        marginTop_ = t - 1;
        marginBottom_ = b - 1;
      }
      MoveCursorTo(originMode_ ? marginTop_ : 0, 0);
      return 1;
    }
    case 'x':
    case 'q':
    case 'y':
      return 1;
    default:
      return CAnsiEmulator::DispatchEscape(final);
  }
}

void CVT100Emulator::OnKeyDown(UINT vk, UINT repeat, UINT flags) {
  const bool pad = (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) || vk == VK_MULTIPLY || vk == VK_ADD ||
                   vk == VK_SUBTRACT || vk == VK_DECIMAL || vk == VK_SEPARATOR ||
                   (vk == VK_RETURN && (flags & 0x0100));
  if (pad) {
    // In numeric mode nothing is sent here; the key's character arrives through OnChar.
    if (!keypadMode_) return;
    char out[4] = {0x1b, ansiMode_ ? 'O' : '?', 0, 0};
    // Numpad 5 gives 'p' + 5 = 'u', sent as ESC O u, or ESC ? u in VT52 mode.
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) out[2] = char('p' + (vk - VK_NUMPAD0));
    else if (vk == VK_MULTIPLY) {
      if (ansiMode_) out[2] = 'P';
      else {
        out[1] = 'P';
        out[2] = 0;
      }
    } else if (vk == VK_ADD) out[2] = 'l';
    else if (vk == VK_SUBTRACT) out[2] = 'm';
    else if (vk == VK_DECIMAL) out[2] = 'n';
    else if (vk == VK_RETURN) out[2] = 'M';
    if (vk != VK_SEPARATOR) SendKeys(out);
    // Makes OnChar drop the character Windows produces for this key, which the host would
    // otherwise receive on top of the sequence.
    keyHandled_ = 1;
    return;
  }
  CAnsiEmulator::OnKeyDown(vk, repeat, flags);
}

// F1 to F4 send ESC O P to ESC O S; VT52 mode leaves out the O, so F2 is ESC Q.
void CVT100Emulator::OnFunctionKey(UINT vk, int, int) {
  if (vk < VK_F1 || vk > VK_F1 + 3) return;
  char out[4] = {0x1b, 'O', char('P' + (vk - VK_F1)), 0};
  if (!ansiMode_) {
    out[1] = out[2];
    out[2] = 0;
  }
  SendKeys(out);
}

void CVT100Emulator::OnChar(UINT ch, UINT, UINT) {
  if (keyHandled_) {
    keyHandled_ = 0;
    return;
  }
  SendChar(int(ch & 0xFF));
}
