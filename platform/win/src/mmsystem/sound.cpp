// sndPlaySound and MessageBeep over ALSA.  One sound plays at a time: a new
// one stops the one before.  Asynchronous sounds play on a thread of their
// own, so the caller's message loop runs on; the device is opened before the
// call returns, so a missing device is a FALSE answer, not a silent thread.
#include "win/mmsystem.h"

#include "mmsystem/wave.h"
#include "win/kernel.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

using mmsystem::Clip;

// ALSA reports its errors on stderr; a sound that cannot be played is
// answered with FALSE only.
void Silent(const char*, int, const char*, int, const char*, ...) {}

// The device sounds go to, read where the sound is asked for.
std::string DeviceName() {
  const char* env = std::getenv("PELQUIN_AUDIO_DEVICE");
  return env && *env ? env : "default";
}

snd_pcm_t* OpenDevice(const mmsystem::WaveFormat& f, const std::string& device) {
  static std::once_flag quiet;
  std::call_once(quiet, [] { snd_lib_error_set_handler(Silent); });
  snd_pcm_t* pcm = nullptr;
  // Opened without blocking, so a device held by another program fails at
  // once instead of waiting; playing then blocks as it should.
  if (snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return nullptr;
  const snd_pcm_format_t format = f.bits == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
  if (snd_pcm_nonblock(pcm, 0) < 0 ||
      snd_pcm_set_params(pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, unsigned(f.channels), unsigned(f.rate), 1,
                         200000) < 0) {
    snd_pcm_close(pcm);
    return nullptr;
  }
  return pcm;
}

// Writes the clip (again and again when looping) until it ends or `stop` is
// set; closes the device.  True when every frame was written.
bool Play(snd_pcm_t* pcm, const Clip& clip, const std::atomic<bool>& stop, bool loop) {
  const size_t frameBytes = clip.format.FrameBytes();
  const snd_pcm_uframes_t total = clip.samples.size() / frameBytes;
  const snd_pcm_uframes_t piece = std::max<snd_pcm_uframes_t>(1, snd_pcm_uframes_t(clip.format.rate) / 50);
  bool ok = true;
  do {
    snd_pcm_uframes_t done = 0;
    while (done < total && !stop) {
      const snd_pcm_uframes_t n = std::min(piece, total - done);
      snd_pcm_sframes_t w = snd_pcm_writei(pcm, clip.samples.data() + done * frameBytes, n);
      if (w < 0) w = snd_pcm_recover(pcm, int(w), 1) < 0 ? w : 0;
      if (w < 0) {
        ok = false;
        break;
      }
      done += snd_pcm_uframes_t(w);
    }
  } while (ok && loop && !stop);
  if (stop || !ok) snd_pcm_drop(pcm);
  else snd_pcm_drain(pcm);
  snd_pcm_close(pcm);
  return ok;
}

struct Player {
  std::mutex m;
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> stop;
  std::shared_ptr<std::atomic<bool>> playing;

  // Stops the current sound and waits for its thread.  The lock is let go
  // while waiting, so another call may have started a sound meanwhile; that
  // one is stopped too before the caller goes on.
  void StopLocked(std::unique_lock<std::mutex>& lk) {
    do {
      if (stop) *stop = true;
      if (!thread.joinable()) break;
      std::thread t = std::move(thread);
      lk.unlock();
      t.join();
      lk.lock();
    } while (thread.joinable());
  }
  ~Player() {
    std::unique_lock<std::mutex> lk(m);
    StopLocked(lk);
  }
};

Player& ThePlayer() {
  static Player p;
  return p;
}

bool ReadWaveFile(const char* path, Clip& clip) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) <= mmsystem::kMaxWaveBytes;
  std::vector<uint8_t> bytes;
  if (ok) {
    bytes.resize(size_t(st.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
      if (n <= 0) break;
      got += size_t(n);
    }
    bytes.resize(got);  // a file that shrank meanwhile is parsed as it is
  }
  close(fd);
  return ok && mmsystem::ClipFromWave(bytes.data(), bytes.size(), clip) == mmsystem::WAVE_OK;
}

// A waveform file's image in the caller's memory: its RIFF header tells its
// size, which is all there is to bound it by.
bool ReadWaveMemory(const void* p, Clip& clip) {
  const auto* b = static_cast<const uint8_t*>(p);
  if (std::memcmp(b, "RIFF", 4) != 0) return false;
  const uint64_t size = uint64_t(uint32_t(b[4]) | (uint32_t(b[5]) << 8) | (uint32_t(b[6]) << 16) |
                                 (uint32_t(b[7]) << 24)) + 8;
  if (size > mmsystem::kMaxWaveBytes) return false;
  return mmsystem::ClipFromWave(b, size_t(size), clip) == mmsystem::WAVE_OK;
}

// A name of WIN.INI's [sounds] section stands for its file ("file,description").
std::string SoundFile(const char* name) {
  char entry[300] = {};
  if (GetProfileString("sounds", name, "", entry, sizeof entry) <= 0) return name;
  std::string file = entry;
  const size_t comma = file.find(',');
  if (comma != std::string::npos) file.erase(comma);
  return file.empty() ? std::string(name) : file;
}

Clip DefaultSound() {
  Clip clip;
  char entry[300] = {};
  if (GetProfileString("sounds", "SystemDefault", "", entry, sizeof entry) > 0) {
    std::string file = entry;
    const size_t comma = file.find(',');
    if (comma != std::string::npos) file.erase(comma);
    if (ReadWaveFile(file.c_str(), clip)) return clip;
  }
  return mmsystem::BeepTone(0);
}

// A sound nobody waits on (a beep) opens the device on its own thread too:
// opening the sound system's configuration costs the caller milliseconds.
bool Start(std::shared_ptr<const Clip> clip, bool async, bool loop, bool noStop, bool unanswered = false) {
  Player& p = ThePlayer();
  std::unique_lock<std::mutex> lk(p.m);
  if (noStop && p.playing && *p.playing) return false;
  p.StopLocked(lk);
  const bool openLater = async && unanswered;
  const std::string device = DeviceName();
  snd_pcm_t* pcm = openLater ? nullptr : OpenDevice(clip->format, device);
  if (!pcm && !openLater) return false;
  auto stop = std::make_shared<std::atomic<bool>>(false);
  auto playing = std::make_shared<std::atomic<bool>>(true);
  p.stop = stop;
  p.playing = playing;
  if (async) {
    p.thread = std::thread([pcm, clip, stop, playing, loop, device]() mutable {
      if (!pcm) pcm = OpenDevice(clip->format, device);
      if (pcm) Play(pcm, *clip, *stop, loop);
      *playing = false;
    });
    return true;
  }
  lk.unlock();
  const bool ok = Play(pcm, *clip, *stop, false);
  *playing = false;
  return ok;
}

}  // namespace

BOOL sndPlaySound(LPCSTR sound, UINT flags) {
  try {
    if (!sound) {
      Player& p = ThePlayer();
      std::unique_lock<std::mutex> lk(p.m);
      p.StopLocked(lk);
      return TRUE;
    }
    auto clip = std::make_shared<Clip>();
    const bool read = (flags & SND_MEMORY) ? ReadWaveMemory(sound, *clip) : ReadWaveFile(SoundFile(sound).c_str(), *clip);
    const bool async = flags & SND_ASYNC;
    if (!read) {
      // The default sound stands in, but the answer stays that this sound
      // was not played.
      if (!(flags & SND_NODEFAULT)) Start(std::make_shared<Clip>(DefaultSound()), async, false, flags & SND_NOSTOP);
      return FALSE;
    }
    return Start(std::move(clip), async, async && (flags & SND_LOOP), flags & SND_NOSTOP) ? TRUE : FALSE;
  } catch (...) {
    return FALSE;  // out of memory or no thread: no sound
  }
}

void MessageBeep(UINT type) {
  try {
    Start(std::make_shared<Clip>(mmsystem::BeepTone(type)), true, false, false, true);
  } catch (...) {
  }
}
