// Little-endian (and, for file formats that use it, big-endian) fields of
// records and blocks, read and written at fixed offsets of a byte buffer.
// Records that cross a program or file boundary go through these, never
// through a compiler's struct layout.  The caller checks the bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace le {

inline uint16_t Get16(const void* buf, size_t at = 0) {
  const auto* p = static_cast<const uint8_t*>(buf) + at;
  return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t Get32(const void* buf, size_t at = 0) {
  const auto* p = static_cast<const uint8_t*>(buf) + at;
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t Get64(const void* buf, size_t at = 0) {
  return uint64_t(Get32(buf, at)) | (uint64_t(Get32(buf, at + 4)) << 32);
}
inline int16_t GetI16(const void* buf, size_t at = 0) { return int16_t(Get16(buf, at)); }
inline int32_t GetI32(const void* buf, size_t at = 0) { return int32_t(Get32(buf, at)); }

inline void Put16(void* buf, size_t at, uint16_t v) {
  auto* p = static_cast<uint8_t*>(buf) + at;
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void Put32(void* buf, size_t at, uint32_t v) {
  auto* p = static_cast<uint8_t*>(buf) + at;
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
inline void Put64(void* buf, size_t at, uint64_t v) {
  Put32(buf, at, uint32_t(v));
  Put32(buf, at + 4, uint32_t(v >> 32));
}
inline void Put16(void* buf, uint16_t v) { Put16(buf, 0, v); }
inline void Put32(void* buf, uint32_t v) { Put32(buf, 0, v); }

inline uint16_t GetBE16(const void* buf, size_t at = 0) {
  const auto* p = static_cast<const uint8_t*>(buf) + at;
  return uint16_t((p[0] << 8) | p[1]);
}
inline uint32_t GetBE32(const void* buf, size_t at = 0) {
  const auto* p = static_cast<const uint8_t*>(buf) + at;
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// A text field of `size` bytes: read up to its first zero or its end.
inline std::string GetText(const void* buf, size_t at, size_t size) {
  const char* p = static_cast<const char*>(buf) + at;
  size_t n = 0;
  while (n < size && p[n]) ++n;
  return std::string(p, n);
}
// Writes at most size - 1 characters and zero-fills the rest of the field;
// answers whether the whole text fitted.
inline bool SetText(void* buf, size_t at, size_t size, const char* text) {
  if (size == 0) return !text || !*text;
  char* p = static_cast<char*>(buf) + at;
  size_t n = text ? std::strlen(text) : 0;
  bool fits = n < size;
  if (!fits) n = size - 1;
  std::memset(p, 0, size);
  if (n) std::memcpy(p, text, n);
  return fits;
}

}  // namespace le
