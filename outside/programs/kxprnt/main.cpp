// The print program: prints a text file on the default printer, one line a
// printed row, as the terminal prints its screen.
//   kxprnt FILE
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "termprint.h"
#include "windows.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argc > 0 ? argv[0] : "kxprnt");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "kxprnt: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream s;
  s << in.rdbuf();
  const std::string text = s.str();
  const std::vector<std::string> lines = SplitTextLines(text.data(), text.size());
  if (lines.empty()) return 0;
  HDC dc = OpenTermPrinter("", nullptr);
  if (!dc) {
    std::fprintf(stderr, "kxprnt: no printer\n");
    return 1;
  }
  size_t columns = 80;
  for (const std::string& l : lines) columns = std::max(columns, l.size());
  const TermPrintResult r = PrintTextLines(dc, nullptr, lines, int(std::min<size_t>(columns, 132)));
  DeleteDC(dc);
  return r.pages > 0 ? 0 : 1;
}
