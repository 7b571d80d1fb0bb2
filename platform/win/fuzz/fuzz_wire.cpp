// The session's frames: any byte stream decodes into frames, a need for
// more, or a refusal; every frame taken encodes back to the bytes it came
// from, and nothing is taken past a refusal.
#include "user/wire.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace wire = pelquin::user::wire;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string buf(reinterpret_cast<const char*>(data), size);
  for (;;) {
    const std::string before = buf;
    wire::Frame f;
    wire::Parse p = wire::Decode(buf, &f, 1 << 16);
    if (p != wire::Parse::kFrame) {
      if (buf != before) __builtin_trap();  // nothing is taken without a frame
      break;
    }
    const std::string again = wire::Encode(f);
    if (before.compare(0, again.size(), again) != 0 || before.size() - again.size() != buf.size()) __builtin_trap();
  }
  return 0;
}
