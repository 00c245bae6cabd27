// SDL2_mixer set-up and playback. The music is a chunk on channel 0 so that the master volume and
// the music's own volume are applied by us the same way as for effects.
#include "engine/sdl/SdlAudio.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <SDL.h>
#include <SDL_mixer.h>
#include <spdlog/spdlog.h>

namespace engine::sdl {

namespace {

// Plays mono float sounds through SDL2_mixer. The constructor opens a device and notes its real
// output format; Chunk converts a sound to that format on first use and caches the result under
// the sound's address. PlayMusic and PlayEffect start those chunks, and keep the requested volumes
// apart from the master so that SetMasterVolume can recompute the levels. Since the address is the
// key, Forget has to run before a sound is destroyed.
constexpr int MUSIC_CHANNEL = 0;
// With the music channel this makes 16, the size of effectVolumes, which is indexed by channel;
// the two must change together.
constexpr int EFFECT_CHANNELS = 15;

// Maps 0..1 to the mixer's 0..128, clamping first: 0.5 gives 64, and 1.7 gives 128.
int Level(float volume) {
    return int(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

bool OpenDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        spdlog::info("no audio driver ({}), trying the dummy one", SDL_GetError());
        return false;
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        spdlog::info("no audio device ({})", Mix_GetError());
        // Undoes the initialisation above. SDL picks its driver when the subsystem starts, so if
        // it stayed up a second attempt would not see the dummy driver hint.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

}  // namespace

SdlAudio::SdlAudio() {
    open = OpenDevice();
    if (!open) {
        // A machine without sound (CI, a server) still runs the game: silently, on the dummy driver.
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        open = OpenDevice();
    }
    if (!open) {
        spdlog::warn("sound is off: no audio device could be opened");
        return;
    }
    // The device may run at other values than those requested, so conversions aim at what is
    // reported here.
    Mix_QuerySpec(&frequency, &format, &channels);
    Mix_AllocateChannels(1 + EFFECT_CHANNELS);
    Mix_ReserveChannels(1);  // channel 0 is never taken by an effect
    spdlog::info("audio on {} at {} Hz, {} channels", SDL_GetCurrentAudioDriver(), frequency, channels);
}

SdlAudio::~SdlAudio() {
    if (!open) {
        return;
    }
    // Channels stop before the chunks they read are freed, and the chunks go before the mixer
    // closes.
    Mix_HaltChannel(-1);
    for (auto& [sound, c] : cache) {
        Mix_FreeChunk(c.chunk);
    }
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Returns the cached conversion or makes one. Null means an empty sound, a bad sample rate or a
// failed conversion; failures are not cached, so the next call tries again. Callers check `open`
// first, as the target format is known only then.
Mix_Chunk* SdlAudio::Chunk(const Sound& sound) {
    auto it = cache.find(&sound);
    if (it != cache.end()) {
        return it->second.chunk;
    }
    if (sound.samples.empty() || sound.sampleRate <= 0) {
        return nullptr;
    }
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_F32SYS, 1, sound.sampleRate, format, Uint8(channels), frequency) < 0) {
        spdlog::warn("cannot convert a sound: {}", SDL_GetError());
        return nullptr;
    }
    Converted c;
    const size_t inBytes = sound.samples.size() * sizeof(float);
    // SDL converts in place, so the buffer needs room for the largest intermediate size. 1000
    // samples are 4000 bytes; going from 22050 Hz mono to 44100 Hz 16-bit stereo they become about
    // 8000.
    c.bytes.resize(inBytes * size_t(std::max(cvt.len_mult, 1)));
    std::memcpy(c.bytes.data(), sound.samples.data(), inBytes);
    cvt.buf = c.bytes.data();
    cvt.len = int(inBytes);
    if (cvt.needed != 0 && SDL_ConvertAudio(&cvt) != 0) {
        spdlog::warn("cannot convert a sound: {}", SDL_GetError());
        return nullptr;
    }
    c.bytes.resize(size_t(cvt.needed != 0 ? cvt.len_cvt : cvt.len));
    // The chunk points into c.bytes without copying, so the final resize has to come first. Moving
    // the vector into the map keeps its buffer, and the pointer with it.
    c.chunk = Mix_QuickLoad_RAW(c.bytes.data(), Uint32(c.bytes.size()));
    return cache.emplace(&sound, std::move(c)).first->second.chunk;
}

void SdlAudio::PlayMusic(const Sound& sound, float volume) {
    if (!open) {
        return;
    }
    // The old track stops even if the new sound turns out to be unusable; Music() then returns
    // none.
    Mix_HaltChannel(MUSIC_CHANNEL);
    music = nullptr;
    Mix_Chunk* chunk = Chunk(sound);
    if (chunk == nullptr) {
        return;
    }
    musicVolume = volume;
    // Set before playback starts, so the track does not begin at the previous level.
    ApplyMusicLevel();
    if (Mix_PlayChannel(MUSIC_CHANNEL, chunk, -1) == MUSIC_CHANNEL) {
        music = &sound;
    } else {
        spdlog::warn("cannot play music: {}", Mix_GetError());
    }
}

void SdlAudio::StopMusic() {
    if (open) {
        Mix_HaltChannel(MUSIC_CHANNEL);
    }
    music = nullptr;
}

const Sound* SdlAudio::Music() const {
    return open && music != nullptr && Mix_Playing(MUSIC_CHANNEL) != 0 ? music : nullptr;
}

void SdlAudio::PlayEffect(const Sound& effect, float volume) {
    if (!open) {
        return;
    }
    Mix_Chunk* chunk = Chunk(effect);
    if (chunk == nullptr) {
        return;
    }
    const int channel = Mix_PlayChannel(-1, chunk, 0);
    if (channel > 0 && channel <= EFFECT_CHANNELS) {
        // Kept without the master so a later master change can rescale it. Volume 0.8 under master
        // 0.5 gives 0.4 * 128 = 51.2, so level 51.
        effectVolumes[size_t(channel)] = volume;
        Mix_Volume(channel, Level(volume * master));
    }
}

void SdlAudio::SetMasterVolume(float volume) {
    // Stored even without a device, so MasterVolume still reports what was set.
    master = std::clamp(volume, 0.0f, 1.0f);
    if (!open) {
        return;
    }
    ApplyMusicLevel();
    // Effects already sounding follow the new level too.
    for (int ch = 1; ch <= EFFECT_CHANNELS; ++ch) {
        if (Mix_Playing(ch) != 0) {
            Mix_Volume(ch, Level(effectVolumes[size_t(ch)] * master));
        }
    }
}

int SdlAudio::MusicLevel() const {
    // A volume of -1 only queries the level and changes nothing.
    return open ? Mix_Volume(MUSIC_CHANNEL, -1) : 0;
}

void SdlAudio::ApplyMusicLevel() {
    Mix_Volume(MUSIC_CHANNEL, Level(musicVolume * master));
}

void SdlAudio::Forget(const Sound& sound) {
    auto it = cache.find(&sound);
    if (it == cache.end()) {
        return;
    }
    if (open) {
        for (int ch = 0; ch <= EFFECT_CHANNELS; ++ch) {
            // Finds the channels by chunk, music included, since one sound may be playing on
            // several at once.
            if (Mix_GetChunk(ch) == it->second.chunk) {
                Mix_HaltChannel(ch);
            }
        }
    }
    if (music == &sound) {
        music = nullptr;
    }
    Mix_FreeChunk(it->second.chunk);
    // Erasing destroys the sample bytes, so it comes after the channels are halted and the chunk
    // is freed.
    cache.erase(it);
}

}  // namespace engine::sdl
