// RIFF WAVE reading: every field is read at its offset within the bytes
// given, and every chunk size is checked against what is left.
#include "mmsystem/wave.h"

#include "win/bytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mmsystem {

namespace {

uint16_t Le16(const uint8_t* p) { return le::Get16(p); }
uint32_t Le32(const uint8_t* p) { return le::Get32(p); }
bool Is(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

constexpr size_t kRiffHeader = 12;
constexpr size_t kChunkHeader = 8;
constexpr size_t kPcmFormatSize = 16;
constexpr uint16_t kFormatPcm = 1;
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 192000;

WaveResult ReadFormat(const uint8_t* p, size_t size, WaveFormat& out) {
  if (size < kPcmFormatSize) return WAVE_BAD_FORMAT;
  const uint16_t tag = Le16(p);
  const uint16_t channels = Le16(p + 2);
  const uint32_t rate = Le32(p + 4);
  const uint32_t byteRate = Le32(p + 8);
  const uint16_t align = Le16(p + 12);
  const uint16_t bits = Le16(p + 14);
  if (tag != kFormatPcm) return WAVE_UNSUPPORTED;
  if (channels < 1 || channels > 2 || (bits != 8 && bits != 16)) return WAVE_UNSUPPORTED;
  if (rate < uint32_t(kMinRate) || rate > uint32_t(kMaxRate)) return WAVE_UNSUPPORTED;
  if (align != channels * bits / 8 || byteRate != rate * align) return WAVE_BAD_FORMAT;
  out.channels = channels;
  out.rate = int(rate);
  out.bits = bits;
  return WAVE_OK;
}

}  // namespace

WaveResult ParseWave(const uint8_t* bytes, size_t size, WaveFormat& out) {
  out = WaveFormat();
  if (!bytes || size < kRiffHeader) return WAVE_TOO_SHORT;
  if (size > kMaxWaveBytes) return WAVE_TOO_LARGE;
  if (!Is(bytes, "RIFF") || !Is(bytes + 8, "WAVE")) return WAVE_NOT_WAVE;
  // The RIFF size may claim more than there is; the chunks tell.
  const uint64_t end = std::min<uint64_t>(size, uint64_t(Le32(bytes + 4)) + kChunkHeader);
  bool haveFormat = false, haveData = false;
  uint64_t pos = kRiffHeader;
  while (pos + kChunkHeader <= end && !(haveFormat && haveData)) {
    const uint8_t* chunk = bytes + pos;
    const uint64_t body = pos + kChunkHeader;
    const uint64_t length = Le32(chunk + 4);
    const bool needed = Is(chunk, "fmt ") || Is(chunk, "data");
    if (length > end - body) {
      if (needed) return WAVE_TRUNCATED;
      break;  // a damaged chunk after the ones that matter is left alone
    }
    if (Is(chunk, "fmt ") && !haveFormat) {
      if (WaveResult r = ReadFormat(bytes + body, size_t(length), out); r != WAVE_OK) return r;
      haveFormat = true;
    } else if (Is(chunk, "data") && !haveData) {
      out.dataOffset = size_t(body);
      out.dataBytes = size_t(length);
      haveData = true;
    }
    pos = body + length + (length & 1);  // chunks are padded to even sizes
  }
  if (!haveFormat) return WAVE_NO_FORMAT;
  if (!haveData) return WAVE_NO_DATA;
  out.dataBytes -= out.dataBytes % out.FrameBytes();
  if (out.dataBytes == 0) return WAVE_NO_DATA;
  return WAVE_OK;
}

WaveResult ClipFromWave(const uint8_t* bytes, size_t size, Clip& out) {
  WaveFormat f;
  if (WaveResult r = ParseWave(bytes, size, f); r != WAVE_OK) return r;
  out.samples.assign(bytes + f.dataOffset, bytes + f.dataOffset + f.dataBytes);
  out.format = f;
  out.format.dataOffset = 0;
  return WAVE_OK;
}

Clip BeepTone(unsigned type) {
  // A higher tone for the milder message types.
  double hz = 750;
  switch (type & 0xF0) {
    case 0x10: hz = 440; break;   // hand
    case 0x20: hz = 660; break;   // question
    case 0x30: hz = 880; break;   // exclamation
    case 0x40: hz = 1100; break;  // asterisk
  }
  Clip c;
  c.format.channels = 1;
  c.format.rate = 22050;
  c.format.bits = 16;
  const int frames = c.format.rate * 15 / 100;
  const int fade = c.format.rate / 200;
  c.samples.resize(size_t(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    // Short fades at both ends keep the tone from clicking.
    const double env = std::min({1.0, double(i) / fade, double(frames - 1 - i) / fade});
    const auto v = int16_t(std::lround(9000.0 * env * std::sin(2 * M_PI * hz * i / c.format.rate)));
    c.samples[size_t(i) * 2] = uint8_t(uint16_t(v));
    c.samples[size_t(i) * 2 + 1] = uint8_t(uint16_t(v) >> 8);
  }
  c.format.dataBytes = c.samples.size();
  return c;
}

}  // namespace mmsystem
