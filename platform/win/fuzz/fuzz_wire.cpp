// The session's frames: any byte stream decodes into frames, a need for
// more, or a refusal; every frame taken is as long as it said and encodes
// to a frame that decodes the same, and nothing is taken without a frame.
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
    std::string again = wire::Encode(f);
    if (before.size() - again.size() != buf.size()) __builtin_trap();
    wire::Frame g;
    if (wire::Decode(again, &g, 1 << 16) != wire::Parse::kFrame || !again.empty() || g.type != f.type ||
        g.kind != f.kind || g.seq != f.seq || g.hwnd != f.hwnd || g.msg != f.msg || g.wParam != f.wParam ||
        g.lParam != f.lParam || g.pid != f.pid || g.data != f.data)
      __builtin_trap();
  }
  return 0;
}
