// Icon files: the input is the file's bytes, read as ExtractIcon reads a
// file (.ico, a module's ".pqrc" section, an old Windows executable, a
// picture); every icon it counts is decoded.
#include <QImage>

#include <algorithm>
#include <cstdint>

#include "gdi/iconfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelquin::gdi;
  MemoryIconSource src(data, size);
  IconFileKind kind = IconFileKind::Unknown;
  const int count = CountIcons(src, &kind);
  if (count < 0) __builtin_trap();
  for (int i = 0; i < std::min(count, 8); ++i) {
    QImage img;
    if (ReadIconImage(src, i, &img, &kind) && (img.width() > 256 || img.height() > 256)) __builtin_trap();
  }
  QImage img;
  if (ReadIconImage(src, count, &img, &kind)) __builtin_trap();  // one past the last
  return 0;
}
