// AudioSystem: device ownership and the master volume.
#include "engine/AudioSystem.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/SilentAudioDevice.h"

namespace engine {

AudioSystem::AudioSystem(Engine& engine) : engine_(engine), device_(std::make_unique<SilentAudioDevice>()) {}

void AudioSystem::SetDevice(std::unique_ptr<AudioDevice> device) {
    device_ = device ? std::move(device) : std::make_unique<SilentAudioDevice>();
    device_->SetMasterVolume(masterVolume_);
}

void AudioSystem::SetMasterVolume(float volume) {
    masterVolume_ = std::clamp(volume, 0.0f, 1.0f);
    device_->SetMasterVolume(masterVolume_);
}

void AudioSystem::Vibrate(int milliseconds) {
    if (vibrator_ && masterVolume_ > 0.0f && milliseconds > 0) {
        vibrator_(milliseconds);
    }
}

// Sound runs in real time: a paused game (time scale 0) still lets its sounds finish.
void AudioSystem::Tick(float) {
    device_->Advance(engine_.Clock().UnscaledDeltaTime());
}

}  // namespace engine
