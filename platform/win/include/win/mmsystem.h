// MMSYSTEM: playing waveform sounds.  Sounds go to the default audio output
// through ALSA, or to the ALSA device that PELQUIN_AUDIO_DEVICE names ("null"
// discards them, for machines without sound hardware).  Without a device the
// calls fail quietly: FALSE, no message, no wait.
#pragma once

#include "win/types.h"

#define SND_SYNC 0x0000       // return when the sound has ended
#define SND_ASYNC 0x0001      // return at once; the sound plays on
#define SND_NODEFAULT 0x0002  // a sound that cannot be played is not replaced by the default sound
#define SND_MEMORY 0x0004     // the argument points to a waveform file's bytes in memory
#define SND_LOOP 0x0008       // with SND_ASYNC: repeat until the next sndPlaySound
#define SND_NOSTOP 0x0010     // fail instead of stopping a sound that is playing

// Plays a waveform (RIFF WAVE, PCM of 8 or 16 bits, mono or stereo): a name
// of the [sounds] section of WIN.INI, else a file name; a null name stops the
// sound that is playing.  TRUE when the sound was played (or started, with
// SND_ASYNC).  A sound that cannot be played answers FALSE; without
// SND_NODEFAULT the default sound plays in its place.  SND_LOOP without
// SND_ASYNC plays once.
BOOL sndPlaySound(LPCSTR sound, UINT flags);

// A short tone for the message-box type (0, MB_ICONHAND, MB_ICONQUESTION,
// MB_ICONEXCLAMATION, MB_ICONASTERISK), played asynchronously.
void MessageBeep(UINT type);
