// AudioSource: plays clips from its object. One main clip (music, a loop) that Play() restarts,
// and any number of one-shots on top (PlayOneShot) that leave the main clip alone. Stops
// everything it plays when disabled or destroyed. Volumes are 0 to 1, scaled by the master volume.
#pragma once

#include <memory>
#include <vector>

#include "engine/AudioClip.h"
#include "engine/AudioDevice.h"
#include "engine/Behaviour.h"
#include "engine/FreshOnCopy.h"

namespace engine {

class AudioSource : public BehaviourOf<AudioSource> {
  public:
    bool loop = false;
    bool playOnAwake = false;  // Play() whenever it becomes active-and-enabled
    // Copies take the clip and settings, not what is sounding.

    const std::shared_ptr<const AudioClip>& Clip() const { return clip_; }
    // Changing the clip stops the main clip if it was playing; setting the same clip does nothing.
    void SetClip(std::shared_ptr<const AudioClip> clip);
    float Volume() const { return volume_; }
    // Applies at once to the main clip if it is sounding.
    void SetVolume(float volume);

    // (Re)starts the main clip from its beginning; nothing without a clip.
    void Play();
    // Plays `clip` once on top of whatever is sounding, at Volume() × `volumeScale`.
    void PlayOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale = 1.0f);
    // Stops the main clip and every one-shot.
    void Stop();
    // True while the main clip is sounding.
    bool IsPlaying() const;

    void OnEnable() override;
    void OnDisable() override;

  private:
    AudioDevice* Device() const;

    std::shared_ptr<const AudioClip> clip_;
    float volume_ = 1.0f;
    struct Voices {
        VoiceId main = 0;
        std::vector<VoiceId> oneShots;
        std::vector<std::shared_ptr<const AudioClip>> oneShotClips;  // kept alive while sounding
    };
    FreshOnCopy<Voices> voices_;
};

}  // namespace engine
