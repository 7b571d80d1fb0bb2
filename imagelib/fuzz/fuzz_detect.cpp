// Content detection from the first bytes, directly and through a file.
#include "imagelib/faxfile.h"
#include "memfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t head = size < 10 ? size : 10;
  // Empty up to 522 bytes of input, one byte at 523, otherwise two.
  const std::span<const uint8_t> at522 =
      size > 522 ? std::span<const uint8_t>(data + 522, size - 522 < 2 ? size - 522 : 2) : std::span<const uint8_t>();
  const int direct = imagelib::DetectContentType(std::span<const uint8_t>(data, head), at522);
  MemoryFile f(data, size);
  // GetFileType must come to the same answer from the file as the direct call from the same bytes;
  // a difference stops the run.
  if (f.fd() >= 0 && imagelib::GetFileType(f.fd()) != direct) __builtin_trap();
  imagelib::IsTaggedTiff(std::span<const uint8_t>(data, size < 16 ? size : 16));
  return 0;
}
