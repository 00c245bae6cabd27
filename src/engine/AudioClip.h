// A sound: interleaved signed 16-bit PCM samples with their rate and channel count, and a name.
// Clips are immutable once made and shared (std::shared_ptr<const AudioClip>) by the sources
// that play them; backends may cache a converted copy keyed by the clip's address.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    int channels = 1;  // 1 mono, 2 stereo (interleaved left, right)
    std::vector<std::int16_t> samples;

    // Length in seconds; 0 for an empty or malformed clip.
    float Length() const {
        return sampleRate > 0 && channels > 0
                   ? static_cast<float>(samples.size() / static_cast<std::size_t>(channels)) / sampleRate
                   : 0.0f;
    }
};

}  // namespace engine
