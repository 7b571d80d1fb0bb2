// The terminal emulators on any bytes a host sends: the first byte picks
// the emulator, the second the screen size, the rest arrives in pieces of
// any size.  Every cell of the screen reads back from inside the buffer.
#include <cstddef>
#include <cstdint>

#include "kxtset1.h"
#include "termemu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int type = data[0] % 5;
  const int rows = 10 + data[1] % 41, cols = 20 + (data[1] * 7) % 113;
  CQTERMSETTINGS settings;
  auto emu = MakeEmulator(type);
  if (!emu) return 0;
  emu->SetSendSink([](const char*, size_t) {});
  if (!emu->Create(nullptr, nullptr, &settings, nullptr, rows, cols, 25, 80, 0)) return 0;
  emu->GetConfiguration()->Set(termcfg::RowsAt, rows);
  emu->GetConfiguration()->Set(termcfg::ColsAt, cols);
  size_t at = 2;
  while (at < size) {
    size_t piece = 1 + data[at++] % 64;
    if (piece > size - at) piece = size - at;
    emu->ReceiveBytes(reinterpret_cast<const char*>(data + at), piece);
    at += piece;
  }
  unsigned sum = 0;
  for (int r = 0; r < emu->ScreenRows(); ++r)
    for (int c = 0; c < emu->ScreenCols(); ++c) sum += emu->Cell(emu->ScreenTop() + r, c)[0];
  __asm__ __volatile__("" : : "r"(sum));  // the reads stay
  return 0;
}
