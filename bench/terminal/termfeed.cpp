// Feeds a byte file to a terminal emulator and prints what it shows: the
// screen rows (code page 437 glyphs as UTF-8), the cursor (row, column from
// 1) and the bytes the emulator sent back, in C escapes.
//   termfeed TYPE ROWS COLUMNS FILE
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "kxtset1.h"
#include "termemu.h"

namespace {

// Code page 437, bytes 128..255, and the control-range glyphs 1..31.
const char16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
const char16_t kLow[32] = {0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
                           0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
                           0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

void Utf8(std::string& out, char16_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s TYPE ROWS COLUMNS FILE\n", argv[0]);
    return 2;
  }
  const int type = std::atoi(argv[1]), rows = std::atoi(argv[2]), cols = std::atoi(argv[3]);
  std::ifstream in(argv[4], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[4]);
    return 1;
  }
  std::stringstream s;
  s << in.rdbuf();
  const std::string bytes = s.str();

  CQTERMSETTINGS settings;
  auto emu = MakeEmulator(type);
  std::string sent;
  emu->SetSendSink([&sent](const char* d, size_t n) { sent.append(d, n); });
  if (!emu->Create(nullptr, nullptr, &settings, nullptr, rows, cols, 25, 80, 0)) return 1;
  emu->GetConfiguration()->Set(termcfg::RowsAt, rows);
  emu->GetConfiguration()->Set(termcfg::ColsAt, cols);
  emu->Create(nullptr, nullptr, &settings, nullptr, rows, cols, 25, 80, 1);
  emu->GetConfiguration()->Set(termcfg::RowsAt, rows);
  emu->GetConfiguration()->Set(termcfg::ColsAt, cols);
  emu->ReceiveBytes(bytes.data(), bytes.size());
  for (int r = 0; r < emu->ScreenRows(); ++r) {
    std::string line;
    for (int c = 0; c < emu->ScreenCols(); ++c) {
      const uint8_t ch = emu->Cell(emu->ScreenTop() + r, c)[0];
      if (ch == 0) line += ' ';
      else if (ch < 32) Utf8(line, kLow[ch]);
      else if (ch < 128) line += char(ch);
      else Utf8(line, kHigh[ch - 128]);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::printf("%s\n", line.c_str());
  }
  std::printf("cursor %d %d\n", emu->CursorRow() - emu->ScreenTop() + 1, emu->CursorCol() + 1);
  std::string escaped;
  char hex[8];
  for (unsigned char c : sent) {
    if (c >= 32 && c < 127 && c != '\\') escaped += char(c);
    else {
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      escaped += hex;
    }
  }
  std::printf("sent %s\n", escaped.c_str());
  return 0;
}
