// Procedural animation clips: keyframe tracks that move, rotate or scale named parts (child
// objects) of an animated object over time. Built by code; immutable and shared once made.
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

struct Keyframe {
    float time = 0.0f;  // seconds from the clip's start
    glm::vec3 value{0.0f};
};

struct AnimationTrack {
    enum class Property { Position, Rotation, Scale };

    // '/'-separated path of the part below the animated object ("Body/Head"); "" is the object
    // itself (then the clip fights any tween of the object: prefer a child).
    std::string path;
    // Position and Scale are local; Rotation is local Euler angles in degrees (X, Y, Z), turned
    // into a quaternion as glm::quat(glm::radians(value)).
    Property property = Property::Position;
    std::vector<Keyframe> keys;  // ascending time

    // The value at `time`: linear between the surrounding keys, the first or last key outside
    // them; zero with no keys.
    glm::vec3 Sample(float time) const;
};

struct AnimationClip {
    std::string name;
    float length = 1.0f;  // seconds; normalized time 1 = one play-through
    bool loop = true;     // a one-shot clip holds its last pose once played through
    std::vector<AnimationTrack> tracks;
};

}  // namespace engine
