// SDL2_mixer set-up, clip conversion to the device's format, and voices on mixer channels. The master
// level is applied by us to every channel, so music and effects follow it alike.
#include "engine/sdl/SdlAudioDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <SDL.h>
#include <SDL_mixer.h>
#include <spdlog/spdlog.h>

namespace engine::sdl {

namespace {

// Turns clips into chunks in the device's own format and plays each one as a numbered voice on a
// mixer channel. Play gets its chunk from a cache keyed by clip address, starts it on a free
// channel and records id, volume and clip in voices_ under that channel's index. Later calls find
// the channel again through ChannelOf, which also notices voices that have ended. When no device
// opened, Play returns 0 and the lookups find nothing.
int Level(float volume) {
    return int(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

bool OpenDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        spdlog::info("no audio driver: {}", SDL_GetError());
        return false;
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        spdlog::info("no audio device: {}", Mix_GetError());
        // Undoes the successful init, so that a second attempt starts the subsystem afresh and
        // picks its driver again.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

// The clip's identity beyond its address: a freed clip's address may be reused by another.
uint64_t Fingerprint(const AudioClip& clip) {
    uint64_t h = 14695981039346656037ull;
    const auto mix = [&](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    mix(clip.samples.size());
    mix(uint64_t(clip.sampleRate));
    mix(uint64_t(clip.channels));
    for (char c : clip.name) {
        mix(uint64_t(uint8_t(c)));
    }
    // Reads samples at even steps, so the cost stays small for long clips: 100000 samples give a
    // step of 6250 and 16 reads. Below 16 samples the division gives 0, and the minimum of 1 keeps
    // the loop advancing.
    for (size_t i = 0; i < clip.samples.size(); i += std::max<size_t>(1, clip.samples.size() / 16)) {
        mix(uint64_t(uint16_t(clip.samples[i])));
    }
    return h;
}

}  // namespace

SdlAudioDevice::SdlAudioDevice() {
    open_ = OpenDevice();
    if (!open_) {
        // A machine without sound (CI, a server) still runs the game, on the dummy driver.
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        open_ = OpenDevice();
    }
    if (!open_) {
        spdlog::warn("sound is off: no audio device could be opened");
        return;
    }
    // The device may have opened with other values than those requested, and Chunk converts to
    // what is reported here.
    Mix_QuerySpec(&frequency_, &format_, &channels_);
    Mix_AllocateChannels(CHANNELS);
    spdlog::info("audio on the {} driver, {} Hz, {} channels", SDL_GetCurrentAudioDriver(), frequency_,
                 channels_);
}

SdlAudioDevice::~SdlAudioDevice() {
    if (!open_) {
        return;
    }
    // Playback stops before the chunks go, and the mixer closes only after the last chunk is
    // freed.
    Mix_HaltChannel(-1);
    for (auto& [clip, c] : cache_) {
        FreeChunk(c);
    }
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioDevice::FreeChunk(Converted& c) {
    if (c.chunk != nullptr) {
        for (int ch = 0; ch < CHANNELS; ++ch) {
            // The mixer reads the samples straight from c.bytes, so no channel may still play this
            // chunk when the caller replaces or drops them. Clearing the entry makes the voice's
            // id unknown from then on.
            if (Mix_GetChunk(ch) == c.chunk) {
                Mix_HaltChannel(ch);
                voices_[size_t(ch)] = {};
            }
        }
        Mix_FreeChunk(c.chunk);
        c.chunk = nullptr;
    }
}

Mix_Chunk* SdlAudioDevice::Chunk(const AudioClip& clip) {
    if (clip.samples.empty() || clip.sampleRate <= 0 || clip.channels < 1 || clip.channels > 2) {
        return nullptr;
    }
    const uint64_t fingerprint = Fingerprint(clip);
    Converted& c = cache_[&clip];
    if (c.chunk != nullptr && c.fingerprint == fingerprint) {
        return c.chunk;
    }
    // The old chunk points into c.bytes, so it must go before assign overwrites them. Voices still
    // playing the outdated conversion stop here.
    FreeChunk(c);
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, Uint8(clip.channels), clip.sampleRate, format_,
                          Uint8(channels_), frequency_) < 0) {
        spdlog::warn("cannot convert clip {}: {}", clip.name, SDL_GetError());
        cache_.erase(&clip);
        return nullptr;
    }
    const size_t inBytes = clip.samples.size() * sizeof(int16_t);
    // Conversion happens in place, so the buffer must hold its largest stage. 1000 mono samples at
    // 22050 Hz are 2000 bytes, but about 8000 as 16-bit stereo at 44100 Hz.
    c.bytes.assign(inBytes * size_t(std::max(cvt.len_mult, 1)), 0);
    std::memcpy(c.bytes.data(), clip.samples.data(), inBytes);
    cvt.buf = c.bytes.data();
    cvt.len = int(inBytes);
    if (cvt.needed != 0 && SDL_ConvertAudio(&cvt) != 0) {
        spdlog::warn("cannot convert clip {}: {}", clip.name, SDL_GetError());
        cache_.erase(&clip);
        return nullptr;
    }
    c.bytes.resize(size_t(cvt.needed != 0 ? cvt.len_cvt : cvt.len));
    c.chunk = Mix_QuickLoad_RAW(c.bytes.data(), Uint32(c.bytes.size()));  // does not copy: we keep the bytes
    c.fingerprint = fingerprint;
    return c.chunk;
}

int SdlAudioDevice::ChannelOf(VoiceId voice) const {
    // Voice 0 marks an unused entry, so looking it up would match the first idle channel.
    if (!open_ || voice == 0) {
        return -1;
    }
    for (int ch = 0; ch < CHANNELS; ++ch) {
        if (voices_[size_t(ch)].voice == voice) {
            // A one-shot that ran out leaves its entry behind, so the mixer has the last word.
            return Mix_Playing(ch) != 0 ? ch : -1;
        }
    }
    return -1;
}

VoiceId SdlAudioDevice::Play(const AudioClip& clip, float volume, bool loop) {
    if (!open_) {
        return 0;
    }
    Mix_Chunk* chunk = Chunk(clip);
    if (chunk == nullptr) {
        return 0;
    }
    const int ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (ch < 0 || ch >= CHANNELS) {
        spdlog::debug("no free channel for clip {}", clip.name);
        return 0;
    }
    // A channel keeps the level of its previous voice, so it is set for each new one. Volume 0.5
    // at master 0.5 gives 0.25 × 128 = 32.
    Mix_Volume(ch, Level(volume * master_));
    // Stores the voice's own volume without the master, so SetMasterVolume can recompute the level
    // without accumulating earlier changes.
    voices_[size_t(ch)] = {nextVoice_, volume, &clip};
    return nextVoice_++;
}

void SdlAudioDevice::Stop(VoiceId voice) {
    const int ch = ChannelOf(voice);
    if (ch >= 0) {
        Mix_HaltChannel(ch);
        voices_[size_t(ch)] = {};
    }
}

bool SdlAudioDevice::IsPlaying(VoiceId voice) const {
    return ChannelOf(voice) >= 0;
}

void SdlAudioDevice::SetVolume(VoiceId voice, float volume) {
    const int ch = ChannelOf(voice);
    if (ch >= 0) {
        voices_[size_t(ch)].volume = volume;
        Mix_Volume(ch, Level(volume * master_));
    }
}

void SdlAudioDevice::SetMasterVolume(float volume) {
    // Kept even without a device, so MasterVolume still reports what was set.
    master_ = std::clamp(volume, 0.0f, 1.0f);
    if (!open_) {
        return;
    }
    // Muting only lowers the levels: every voice keeps playing, so the music goes on where it was.
    for (int ch = 0; ch < CHANNELS; ++ch) {
        if (voices_[size_t(ch)].voice != 0) {
            Mix_Volume(ch, Level(voices_[size_t(ch)].volume * master_));
        }
    }
}

int SdlAudioDevice::MixerLevel(VoiceId voice) const {
    const int ch = ChannelOf(voice);
    // A volume of -1 asks the mixer for the level without changing it.
    return ch >= 0 ? Mix_Volume(ch, -1) : -1;
}

const AudioClip* SdlAudioDevice::ClipOf(VoiceId voice) const {
    const int ch = ChannelOf(voice);
    return ch >= 0 ? voices_[size_t(ch)].clip : nullptr;
}

}  // namespace engine::sdl
