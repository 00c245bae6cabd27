// The seam between audio sources and the platform's sound output. A backend implements it (the
// SDL backend with SDL2_mixer); SilentAudioDevice records instead of sounding. Main thread only.
//
// A voice is one playback of one clip. The device mixes every voice at
// voice volume × master volume and ends a non-looping voice when its clip has played through.
#pragma once

#include <cstdint>

#include "engine/AudioClip.h"

namespace engine {

using VoiceId = std::uint64_t;  // 0 is never a valid voice

class AudioDevice {
  public:
    virtual ~AudioDevice() = default;

    // Starts `clip` from its beginning; returns the new voice, or 0 when it cannot be played (no
    // free channel, empty clip). The clip outlives the voice (the source keeps it).
    virtual VoiceId Play(const AudioClip& clip, float volume, bool loop) = 0;
    // Stops a voice at once; unknown or finished voices are ignored.
    virtual void Stop(VoiceId voice) = 0;
    // True while the voice is sounding (a looping voice until stopped).
    virtual bool IsPlaying(VoiceId voice) const = 0;
    // Changes a sounding voice's own volume, 0 to 1.
    virtual void SetVolume(VoiceId voice, float volume) = 0;
    // Scales every voice, 0 (silent) to 1; applies at once to voices already sounding.
    virtual void SetMasterVolume(float volume) = 0;
    // Called once per frame with the real (unscaled) seconds elapsed, for devices that keep time
    // themselves; a hardware device may ignore it.
    virtual void Advance(float seconds) { (void)seconds; }
};

}  // namespace engine
