// Read-back and PNG writing with SDL2_image.
#include "engine/sdl/Capture.h"

#include <cstring>

#include <SDL.h>
#include <SDL_image.h>

#include "engine/sdl/GlCheck.h"

namespace engine::sdl {

// Moves pixels from the GL framebuffer into memory and from there into a PNG file. ReadFramebuffer
// turns GL's bottom-up rows over, so Pixels holds tightly packed RGBA bytes from the top row down,
// which is the layout that SavePng describes to SDL and that At indexes without a bounds check.
glm::u8vec4 Pixels::At(int x, int y) const {
    const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

Pixels ReadFramebuffer(glm::ivec2 size) {
    Pixels p{size.x, size.y, std::vector<uint8_t>(size_t(size.x) * size_t(size.y) * 4)};
    std::vector<uint8_t> bottomUp(p.rgba.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    CheckGl("read pixels");
    const size_t row = size_t(size.x) * 4;
    for (int y = 0; y < size.y; ++y) {
        // With a height of 4, y = 0 copies GL's row 3 and y = 3 copies its row 0.
        std::memcpy(&p.rgba[size_t(y) * row], &bottomUp[size_t(size.y - 1 - y) * row], row);
    }
    return p;
}

std::optional<std::string> SavePng(const Pixels& pixels, const std::filesystem::path& path) {
    // The surface borrows the vector's memory, so `pixels` must outlive it; freeing it leaves the
    // bytes alone.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(pixels.rgba.data()), pixels.width,
                                           pixels.height, 32, pixels.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) {
        return std::string("cannot wrap the pixels: ") + SDL_GetError();
    }
    const int result = IMG_SavePNG(surface, path.c_str());
    SDL_FreeSurface(surface);
    if (result != 0) {
        return "cannot write " + path.string() + ": " + IMG_GetError();
    }
    return std::nullopt;
}

}  // namespace engine::sdl
