// The frames programs of a session exchange over their sockets: a 48-byte
// header of little-endian fields at fixed offsets, then the data.
#pragma once

#include "win/bytes.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace pelquin::user::wire {

constexpr uint32_t kMagic = 0x314D5150;  // "PQM1"
constexpr size_t kHeader = 48;
// Field offsets.
constexpr size_t kOffMagic = 0, kOffLength = 4, kOffType = 8, kOffKind = 9, kOffSeq = 12, kOffHwnd = 16,
                 kOffMsg = 20, kOffWParam = 24, kOffLParam = 32, kOffPid = 40, kOffDataLen = 44;
static_assert(kOffDataLen + 4 == kHeader, "header fields fill the header");

enum Type : uint8_t { kPost = 1, kSend = 2, kReply = 3 };
// How lParam travels.
enum Kind : uint8_t { kValue = 0, kGlobal = 1, kText = 2, kBlock = 3, kTextOut = 4, kListTextOut = 5 };

inline void Put32(std::string& b, size_t off, uint32_t v) { le::Put32(b.data(), off, v); }
inline void Put64(std::string& b, size_t off, uint64_t v) { le::Put64(b.data(), off, v); }
inline uint32_t Get32(const std::string& b, size_t off) { return le::Get32(b.data(), off); }
inline uint64_t Get64(const std::string& b, size_t off) { return le::Get64(b.data(), off); }

struct Frame {
  uint8_t type = 0;
  uint8_t kind = 0;
  uint32_t seq = 0;
  uint32_t hwnd = 0;
  uint32_t msg = 0;
  uint64_t wParam = 0;
  int64_t lParam = 0;  // the value, or the result in a reply
  uint32_t pid = 0;
  std::string data;
};

inline std::string Encode(const Frame& f) {
  std::string b(kHeader, '\0');
  Put32(b, kOffMagic, kMagic);
  Put32(b, kOffLength, (uint32_t)(kHeader + f.data.size()));
  b[kOffType] = (char)f.type;
  b[kOffKind] = (char)f.kind;
  Put32(b, kOffSeq, f.seq);
  Put32(b, kOffHwnd, f.hwnd);
  Put32(b, kOffMsg, f.msg);
  Put64(b, kOffWParam, f.wParam);
  Put64(b, kOffLParam, (uint64_t)f.lParam);
  Put32(b, kOffPid, f.pid);
  Put32(b, kOffDataLen, (uint32_t)f.data.size());
  b += f.data;
  return b;
}

enum class Parse { kNeedMore, kFrame, kBad };

// Takes one frame off the front of buf.  A frame whose fields disagree, or
// that is larger than maxData allows, is bad: the stream cannot be trusted
// past it.
inline Parse Decode(std::string& buf, Frame* f, size_t maxData) {
  if (buf.size() < kHeader) {
    // Reject a wrong start early, before waiting for a whole header.
    if (buf.size() >= 4 && Get32(buf, kOffMagic) != kMagic) return Parse::kBad;
    return Parse::kNeedMore;
  }
  if (Get32(buf, kOffMagic) != kMagic) return Parse::kBad;
  uint32_t length = Get32(buf, kOffLength);
  uint32_t dataLen = Get32(buf, kOffDataLen);
  if (dataLen > maxData || length != kHeader + dataLen) return Parse::kBad;
  uint8_t type = (uint8_t)buf[kOffType];
  if (type < kPost || type > kReply || (uint8_t)buf[kOffKind] > kListTextOut) return Parse::kBad;
  if (buf.size() < length) return Parse::kNeedMore;
  f->type = type;
  f->kind = (uint8_t)buf[kOffKind];
  f->seq = Get32(buf, kOffSeq);
  f->hwnd = Get32(buf, kOffHwnd);
  f->msg = Get32(buf, kOffMsg);
  f->wParam = Get64(buf, kOffWParam);
  f->lParam = (int64_t)Get64(buf, kOffLParam);
  f->pid = Get32(buf, kOffPid);
  f->data = buf.substr(kHeader, dataLen);
  buf.erase(0, length);
  return Parse::kFrame;
}

}  // namespace pelquin::user::wire
