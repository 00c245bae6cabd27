// Sound output with SDL2_mixer: one looping music track on a reserved channel and one-shot effects on
// the others, all under a master volume. Without a sound device it runs on SDL's dummy driver, and if
// even that fails it stays silent: playing never fails.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <vector>

#include "engine/sdl/Sound.h"

struct Mix_Chunk;

namespace engine::sdl {

class SdlAudio {
  public:
    SdlAudio();
    ~SdlAudio();
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // False when no device, not even the dummy one, could be opened; then everything is a no-op.
    bool Available() const { return open; }

    // Plays `music` in a loop from its beginning, replacing what played before. The sound must stay
    // alive while it is played (the device reads its converted copy, cached per sound).
    void PlayMusic(const Sound& music, float volume = 1.0f);
    void StopMusic();
    // The music now looping, or none.
    const Sound* Music() const;

    // Plays `effect` once over the music; effects beyond the free channels are dropped.
    void PlayEffect(const Sound& effect, float volume = 1.0f);

    // 0 silences everything (the music keeps its place), 1 is full level.
    void SetMasterVolume(float volume);
    float MasterVolume() const { return master; }
    // The mixer's level of the music channel, 0 to 128, with the master level applied.
    int MusicLevel() const;

    // Releases cached conversions of a sound that is about to be destroyed.
    void Forget(const Sound& sound);

  private:
    struct Converted {
        std::vector<uint8_t> bytes;
        Mix_Chunk* chunk = nullptr;
    };
    Mix_Chunk* Chunk(const Sound& sound);
    void ApplyMusicLevel();

    bool open = false;
    int frequency = 0;
    uint16_t format = 0;
    int channels = 0;
    float master = 1.0f;
    float musicVolume = 1.0f;
    const Sound* music = nullptr;
    std::array<float, 16> effectVolumes{};  // per mixer channel, before the master level
    std::map<const Sound*, Converted> cache;
};

}  // namespace engine::sdl
