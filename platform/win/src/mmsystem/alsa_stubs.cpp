// The sound library, loaded when the first sound plays (see
// internal/lazylib.h).  Without it no device opens, and sounds fail as they
// do on a machine without a sound card.
#include "internal/lazylib.h"

#include <alsa/asoundlib.h>

#include <cerrno>

namespace {
// Forwards a handful of ALSA calls under their own names, so that sound.cpp can call them as usual
// while the library itself is opened late. Alsa keeps whatever the first open answered for the
// rest of the run, so the library is asked for once. Each stub passes its arguments on when real
// is set and otherwise gives a fixed answer.
void* Alsa() {
  static void* const lib = pelquin::lazylib::Open("libasound.so.2");
  return lib;
}
}  // namespace

#pragma GCC visibility push(hidden)
extern "C" {

int snd_lib_error_set_handler(snd_lib_error_handler_t handler) {
  PELQUIN_LAZY(Alsa, snd_lib_error_set_handler);
  return real ? real(handler) : 0;
}

int snd_pcm_open(snd_pcm_t** pcm, const char* name, snd_pcm_stream_t stream, int mode) {
  PELQUIN_LAZY(Alsa, snd_pcm_open);
  // The negative answer makes OpenDevice return a null device, so no further call is made on pcm,
  // which stays unwritten here.
  return real ? real(pcm, name, stream, mode) : -ENOENT;
}

int snd_pcm_close(snd_pcm_t* pcm) {
  PELQUIN_LAZY(Alsa, snd_pcm_close);
  return real ? real(pcm) : -ENOSYS;
}

int snd_pcm_nonblock(snd_pcm_t* pcm, int nonblock) {
  PELQUIN_LAZY(Alsa, snd_pcm_nonblock);
  return real ? real(pcm, nonblock) : -ENOSYS;
}

int snd_pcm_set_params(snd_pcm_t* pcm, snd_pcm_format_t format, snd_pcm_access_t access, unsigned int channels,
                       unsigned int rate, int soft_resample, unsigned int latency) {
  PELQUIN_LAZY(Alsa, snd_pcm_set_params);
  return real ? real(pcm, format, access, channels, rate, soft_resample, latency) : -ENOSYS;
}

snd_pcm_sframes_t snd_pcm_writei(snd_pcm_t* pcm, const void* buffer, snd_pcm_uframes_t size) {
  PELQUIN_LAZY(Alsa, snd_pcm_writei);
  return real ? real(pcm, buffer, size) : -ENOSYS;
}

int snd_pcm_recover(snd_pcm_t* pcm, int err, int silent) {
  PELQUIN_LAZY(Alsa, snd_pcm_recover);
  // This must stay negative: Play takes 0 as recovered and would write the same piece again
  // without end.
  return real ? real(pcm, err, silent) : -ENOSYS;
}

int snd_pcm_drop(snd_pcm_t* pcm) {
  PELQUIN_LAZY(Alsa, snd_pcm_drop);
  return real ? real(pcm) : -ENOSYS;
}

int snd_pcm_drain(snd_pcm_t* pcm) {
  PELQUIN_LAZY(Alsa, snd_pcm_drain);
  return real ? real(pcm) : -ENOSYS;
}

}  // extern "C"
#pragma GCC visibility pop
