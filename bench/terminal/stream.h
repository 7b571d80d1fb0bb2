// The byte stream the terminal benchmark feeds: what hosts send a terminal
// (coloured listings, full-screen forms drawn with cursor positioning and
// erasing, tab-separated tables, line-drawing boxes and the VT100 test
// program's screens), about 4 MB, made the same way at every run.
#pragma once

#include <cstdio>
#include <string>

inline std::string TerminalBenchStream(size_t target = 4u << 20) {
  std::string out;
  char buf[256];
  unsigned seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  static const char* const kWords[] = {"drwxr-xr-x", "root", "4096", "Jan", "main.c", "README", "Makefile",
                                       "-rw-r--r--", "include", "lib", "build.log", "src", "a.out", "tests"};
  while (out.size() < target) {
    // A coloured directory listing.
    for (int line = 0; line < 40; ++line) {
      for (int w = 0; w < 6; ++w) {
        const int colour = 30 + int(next() % 8);
        std::snprintf(buf, sizeof buf, "\x1b[%d;%dm%s\x1b[0m ", int(next() % 2), colour, kWords[next() % 14]);
        out += buf;
      }
      out += "\r\n";
    }
    // A form: positioned fields, erased lines and the screen cleared.
    out += "\x1b[H\x1b[2J";
    for (int row = 1; row <= 24; ++row) {
      std::snprintf(buf, sizeof buf, "\x1b[%d;%dHField %02d:\x1b[K\x1b[7m%-20s\x1b[m", row, 1 + int(next() % 20), row,
                    kWords[next() % 14]);
      out += buf;
    }
    out += "\x1b[12;1H\x1b[J\x1b[1K\x1b[24;1H";
    // A table with tabs.
    for (int line = 0; line < 30; ++line) {
      std::snprintf(buf, sizeof buf, "%u\t%u\t%s\t%u\r\n", next(), next() % 100, kWords[next() % 14], next());
      out += buf;
    }
    // A line-drawing box and the alignment screen.
    out += "\x1b(0\x1b[5;10Hlqqqqqqqqqqqqqqqqqqqk\x1b[6;10Hx                   x\x1b[7;10H"
           "mqqqqqqqqqqqqqqqqqqqj\x1b(B";
    out += "\x1b#8\x1b[9;10H\x1b[1J\x1b[18;60H\x1b[0J\x1b[1K\x1b[H";
    for (int i = 0; i < 24; ++i) out += "\x1b" "D*\b";
    out += "\x1b[2J\x1b[H";
  }
  return out;
}
