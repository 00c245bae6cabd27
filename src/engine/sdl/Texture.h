// An owned GL 2D texture of RGBA pixels.
#pragma once

#include <cstdint>
#include <utility>

#include "engine/sdl/GlCheck.h"

namespace engine::sdl {

class Texture {
  public:
    Texture() = default;
    // Uploads `rgba` (rows from the top, `pitch` bytes apart) with linear filtering.
    Texture(int width, int height, const void* rgba, int pitch);
    ~Texture() { glDeleteTextures(1, &id); }
    Texture(Texture&& other) noexcept { *this = std::move(other); }
    Texture& operator=(Texture&& other) noexcept {
        std::swap(id, other.id);
        std::swap(width, other.width);
        std::swap(height, other.height);
        return *this;
    }

    void Update(int newWidth, int newHeight, const void* rgba, int pitch);
    GLuint Id() const { return id; }
    int Width() const { return width; }
    int Height() const { return height; }

  private:
    GLuint id = 0;
    int width = 0;
    int height = 0;
};

}  // namespace engine::sdl
