// Image files for interface images (engine::Image::texture), loaded once with SDL2_image and kept.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace engine::sdl {

// RGBA pixels, rows from the top; the renderer uploads an image once per `revision`.
struct ImageData {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    uint64_t revision = 0;
};

class ImageFiles {
  public:
    // Relative names are looked up under `directory`.
    explicit ImageFiles(std::filesystem::path directory = {}) : directory(std::move(directory)) {}

    // The pixels of the named file; null when it cannot be read (logged once per name).
    const ImageData* Get(const std::string& name);

  private:
    std::filesystem::path directory;
    std::map<std::string, ImageData, std::less<>> loaded;
    std::map<std::string, bool, std::less<>> failed;
};

}  // namespace engine::sdl
