// Screen capture: the drawn frame read back from GL and written as a PNG file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine::sdl {

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // rows from the top

    glm::u8vec4 At(int x, int y) const;
};

// Reads the current read framebuffer (the frame just drawn, before it is presented), flipped so
// that rows run from the top.
Pixels ReadFramebuffer(glm::ivec2 size);

// Writes the pixels as PNG; returns the error text on failure.
std::optional<std::string> SavePng(const Pixels& pixels, const std::filesystem::path& path);

}  // namespace engine::sdl
