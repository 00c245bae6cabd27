// An owned GL 2D texture of RGBA pixels.
#pragma once

#include <cstdint>
#include <utility>

#include "engine/sdl/GlCheck.h"

namespace engine::sdl {

class Texture {
  public:
    Texture() = default;
    // Uploads `rgba` (rows from the top, `pitch` bytes apart). Linear filtering for images that are
    // scaled; nearest for those always drawn pixel for pixel (text), which is also much cheaper.
    Texture(int width, int height, const void* rgba, int pitch, bool linear = true);
    ~Texture() { glDeleteTextures(1, &id); }
    Texture(Texture&& other) noexcept { *this = std::move(other); }
    Texture& operator=(Texture&& other) noexcept {
        std::swap(id, other.id);
        std::swap(width, other.width);
        std::swap(height, other.height);
        return *this;
    }

    void Update(int newWidth, int newHeight, const void* rgba, int pitch);
    // A single-channel texture holding `alpha` (one byte per pixel, rows from the top) in its red
    // channel, drawn pixel for pixel: a quarter of the memory of RGBA, which a software renderer reads
    // on every pixel drawn. `alpha` may be null: the content is then undefined until written.
    static Texture Alpha(int width, int height, const uint8_t* alpha);
    // Writes a block of an Alpha texture.
    void WriteAlpha(int x, int y, int blockWidth, int blockHeight, const uint8_t* alpha);
    GLuint Id() const { return id; }
    int Width() const { return width; }
    int Height() const { return height; }

  private:
    GLuint id = 0;
    int width = 0;
    int height = 0;
};

}  // namespace engine::sdl
