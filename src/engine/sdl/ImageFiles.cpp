// Image loading: any format SDL2_image reads, converted to RGBA rows from the top.
#include "engine/sdl/ImageFiles.h"

#include <cstring>

#include <SDL.h>
#include <SDL_image.h>
#include <spdlog/spdlog.h>

namespace engine::sdl {

// Loads an image on first request and answers later ones from memory, keyed by the name exactly as
// given. Failures are remembered too, so a bad file is neither read nor logged again. Returned
// pointers stay valid while this object lives, since entries are never removed and a map doesn't
// move them.
const ImageData* ImageFiles::Get(const std::string& name) {
    if (auto it = loaded.find(name); it != loaded.end()) {
        return &it->second;
    }
    if (failed.contains(name)) {
        return nullptr;
    }
    const std::filesystem::path path =
        std::filesystem::path(name).is_absolute() ? std::filesystem::path(name) : directory / name;
    SDL_Surface* raw = IMG_Load(path.c_str());
    SDL_Surface* rgba = raw != nullptr ? SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
    // Accepts null, so a failed load needs no separate branch.
    SDL_FreeSurface(raw);
    if (rgba == nullptr) {
        spdlog::warn("image {} not loaded: {}", path.string(), IMG_GetError());
        failed[name] = true;
        return nullptr;
    }
    ImageData data{rgba->w, rgba->h, std::vector<uint8_t>(size_t(rgba->w) * size_t(rgba->h) * 4), 1};
    for (int y = 0; y < rgba->h; ++y) {
        // SDL may pad its rows, so they are copied one by one into the tightly packed vector.
        std::memcpy(&data.rgba[size_t(y) * size_t(rgba->w) * 4],
                    static_cast<uint8_t*>(rgba->pixels) + y * rgba->pitch, size_t(rgba->w) * 4);
    }
    SDL_FreeSurface(rgba);
    return &loaded.emplace(name, std::move(data)).first->second;
}

}  // namespace engine::sdl
