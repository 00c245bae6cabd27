// SilentAudioDevice: bookkeeping only.
#include "engine/SilentAudioDevice.h"

#include <algorithm>

namespace engine {

// Keeps a list of sounding voices and a separate history of plays, which stopping or ending a
// voice leaves untouched. Ids count up from 1, so 0 can mean that a clip without length started
// nothing.
VoiceId SilentAudioDevice::Play(const AudioClip& clip, float volume, bool loop) {
    const float length = clip.Length();
    if (length <= 0.0f) {
        return 0;
    }
    const VoiceId id = nextId_++;
    voices_.push_back({id, clip.name, volume, loop, 0.0f, length});
    history_.push_back({clip.name, loop, volume, volume * masterVolume_});
    return id;
}

void SilentAudioDevice::Stop(VoiceId voice) {
    std::erase_if(voices_, [&](const Voice& v) { return v.id == voice; });
}

bool SilentAudioDevice::IsPlaying(VoiceId voice) const {
    return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == voice; });
}

void SilentAudioDevice::SetVolume(VoiceId voice, float volume) {
    for (auto& v : voices_) {
        if (v.id == voice) {
            v.volume = volume;
        }
    }
}

void SilentAudioDevice::Advance(float seconds) {
    for (auto& v : voices_) {
        v.elapsed += seconds;
    }
    // Time moves only through Advance: a 2 s voice goes once its elapsed time reaches 2, a looping
    // one stays until Stop.
    std::erase_if(voices_, [](const Voice& v) { return !v.loop && v.elapsed >= v.length; });
}

}  // namespace engine
