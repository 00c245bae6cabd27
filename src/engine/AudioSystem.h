// The engine's sound output: the audio device in use and the master volume. One per engine
// (engine.GetSystem<AudioSystem>()); it starts with a SilentAudioDevice, and a backend that can
// sound installs its own with SetDevice. Advances the device in the frame's audio slot. A short
// vibration, where the platform has one (a phone), goes with the sound: off when it is muted.
#pragma once

#include <functional>
#include <memory>

#include "engine/AudioDevice.h"
#include "engine/FrameSystem.h"

namespace engine {

class AudioSystem : public FrameSystem {
  public:
    explicit AudioSystem(Engine& engine);

    AudioDevice& Device() { return *device_; }
    // Replaces the device (voices on the old one end); the master volume carries over.
    void SetDevice(std::unique_ptr<AudioDevice> device);

    float MasterVolume() const { return masterVolume_; }
    // 0 (silent) to 1; values outside are clamped. Muting this way never stops playback.
    void SetMasterVolume(float volume);

    // Buzzes the device for `milliseconds` through the vibrator the host installed, unless the sound
    // is off (master volume 0) or there is none.
    void Vibrate(int milliseconds);
    void SetVibrator(std::function<void(int milliseconds)> vibrator) { vibrator_ = std::move(vibrator); }

    SystemSlot Slot() const override { return SystemSlot::Audio; }
    void Tick(float dt) override;

  private:
    Engine& engine_;
    std::unique_ptr<AudioDevice> device_;
    float masterVolume_ = 1.0f;
    std::function<void(int)> vibrator_;
};

}  // namespace engine
