// Texture upload.
#include "engine/sdl/Texture.h"

namespace engine::sdl {

// Creates GL textures and fills them, either as RGBA or as a single channel. This constructor sets
// up the name and sampling and leaves storage and pixels to Update, which can later give the same
// texture another size. Alpha allocates its storage itself, and WriteAlpha then replaces blocks
// within it.
Texture::Texture(int width, int height, const void* rgba, int pitch, bool linear) {
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    Update(width, height, rgba, pitch);
}

Texture Texture::Alpha(int width, int height, const uint8_t* alpha) {
    Texture t;
    t.width = width;
    t.height = height;
    glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    // No mipmaps are uploaded, so the minifying filter must be one that needs none; GL's default
    // would leave the texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Rows are tight: with the default alignment of 4, a row 5 bytes wide would be read as 8.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, alpha);
    CheckGl("alpha texture upload");
    return t;
}

void Texture::WriteAlpha(int x, int y, int blockWidth, int blockHeight, const uint8_t* alpha) {
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, blockWidth, blockHeight, GL_RED, GL_UNSIGNED_BYTE, alpha);
    CheckGl("alpha texture write");
}

void Texture::Update(int newWidth, int newHeight, const void* rgba, int pitch) {
    width = newWidth;
    height = newHeight;
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL counts row length in pixels, so a pitch of 64 bytes becomes 16.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch / 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // This state is shared by later uploads, and the alpha ones rely on rows as long as their
    // width.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    CheckGl("texture upload");
}

}  // namespace engine::sdl
