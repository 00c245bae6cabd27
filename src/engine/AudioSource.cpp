// AudioSource: voices on the engine's audio device.
#include "engine/AudioSource.h"

#include <algorithm>

#include "engine/AudioSystem.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"

namespace engine {

// Plays sounds for one object through the engine's AudioDevice, keeping voice ids in voices_. One
// main voice plays clip_ and is replaced by each Play, while PlayOneShot adds overlapping voices
// beside it. An id of 0 means no main voice; a nonzero id may belong to a voice that has already
// finished. Disabling the source stops them all.
AudioDevice* AudioSource::Device() const {
    return &GetEngine().GetSystem<AudioSystem>().Device();
}

void AudioSource::SetClip(std::shared_ptr<const AudioClip> clip) {
    if (clip == clip_) {
        return;
    }
    // The old voice must stop before clip_ is replaced, since the device relies on the source to
    // keep a playing clip alive.
    if (voices_->main != 0) {
        Device()->Stop(voices_->main);
        voices_->main = 0;
    }
    clip_ = std::move(clip);
}

// Only the main voice follows the change; one-shots keep the volume they started with.
void AudioSource::SetVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    if (voices_->main != 0) {
        Device()->SetVolume(voices_->main, volume_);
    }
}

void AudioSource::Play() {
    AudioDevice* device = Device();
    if (voices_->main != 0) {
        device->Stop(voices_->main);
        voices_->main = 0;
    }
    if (clip_) {
        voices_->main = device->Play(*clip_, volume_, loop);
    }
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale) {
    if (!clip) {
        return;
    }
    AudioDevice* device = Device();
    // Forget one-shots that have finished, so the lists stay short.
    auto& v = voices_.value;
    // Walks backwards so that erasing an entry does not shift those still to be checked. Both
    // lists are erased at the same index to keep each id paired with its clip.
    for (std::size_t i = v.oneShots.size(); i-- > 0;) {
        if (!device->IsPlaying(v.oneShots[i])) {
            v.oneShots.erase(v.oneShots.begin() + static_cast<std::ptrdiff_t>(i));
            v.oneShotClips.erase(v.oneShotClips.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // A volume of 0.5 with a scale of 3 is clamped to 1. The clip is stored with its id so that it
    // outlives the voice.
    if (const VoiceId id = device->Play(*clip, std::clamp(volume_ * volumeScale, 0.0f, 1.0f), false);
        id != 0) {
        v.oneShots.push_back(id);
        v.oneShotClips.push_back(std::move(clip));
    }
}

void AudioSource::Stop() {
    auto& v = voices_.value;
    if (auto* system = GetEngine().FindSystem<AudioSystem>()) {
        AudioDevice& device = system->Device();
        if (v.main != 0) {
            device.Stop(v.main);
        }
        for (VoiceId id : v.oneShots) {
            device.Stop(id);
        }
    }
    // Releases the one-shot clips only after their voices were stopped, and clears the ids even
    // when there is no audio system. clip_ stays, so Play can start it again.
    v = Voices{};
}

bool AudioSource::IsPlaying() const {
    return voices_->main != 0 && Device()->IsPlaying(voices_->main);
}

void AudioSource::OnEnable() {
    if (playOnAwake) {
        Play();
    }
}

void AudioSource::OnDisable() {
    Stop();
}

}  // namespace engine
