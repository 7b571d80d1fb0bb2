// Waveform files and the sounds the platform makes itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mmsystem {

// Files larger than this are not taken for sounds.
constexpr size_t kMaxWaveBytes = 64u << 20;

enum WaveResult : int {
  WAVE_OK = 0,
  WAVE_TOO_SHORT,    // shorter than a RIFF header
  WAVE_NOT_WAVE,     // no "RIFF" ... "WAVE"
  WAVE_NO_FORMAT,    // no "fmt " chunk
  WAVE_BAD_FORMAT,   // a format chunk that contradicts itself
  WAVE_UNSUPPORTED,  // not PCM of 8 or 16 bits in one or two channels
  WAVE_NO_DATA,      // no "data" chunk, or no whole frame in it
  WAVE_TRUNCATED,    // a chunk runs past the end of the file
  WAVE_TOO_LARGE,
};

struct WaveFormat {
  int channels = 0;
  int rate = 0;
  int bits = 0;
  size_t dataOffset = 0;  // of the samples in the file
  size_t dataBytes = 0;   // whole frames only
  size_t FrameBytes() const { return size_t(channels) * size_t(bits / 8); }
};

// Reads the chunks of a waveform file of `size` bytes; never reads outside
// them.
WaveResult ParseWave(const uint8_t* bytes, size_t size, WaveFormat& out);

// A sound ready to play: samples in the layout `format` gives (dataOffset 0).
struct Clip {
  WaveFormat format;
  std::vector<uint8_t> samples;
};
// The waveform file as a clip, or its error.
WaveResult ClipFromWave(const uint8_t* bytes, size_t size, Clip& out);
// The tone MessageBeep plays for a message-box type.
Clip BeepTone(unsigned type);

}  // namespace mmsystem
