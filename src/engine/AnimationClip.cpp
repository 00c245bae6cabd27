// AnimationClip: track sampling.
#include "engine/AnimationClip.h"

#include <algorithm>

namespace engine {

// Finds a keyframe track's value at a given time by clamping at both ends and interpolating
// between the two neighbouring keys.
glm::vec3 AnimationTrack::Sample(float time) const {
    if (keys.empty()) {
        return glm::vec3(0.0f);
    }
    if (time <= keys.front().time) {
        return keys.front().value;
    }
    if (time >= keys.back().time) {
        return keys.back().value;
    }
    // The checks above leave time strictly inside the keys, so next - 1 is valid. Keys at 0 s and
    // 2 s sampled at 0.5 s give w = 0.25.
    const auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                       [](float t, const Keyframe& k) { return t < k.time; });
    const auto prev = next - 1;
    const float span = next->time - prev->time;
    const float w = span > 0.0f ? (time - prev->time) / span : 1.0f;
    return glm::mix(prev->value, next->value, w);
}

}  // namespace engine
