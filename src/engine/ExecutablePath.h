// Where the running program's file is, so that an installed program can find the data installed
// beside it.
#pragma once

#include <filesystem>
#include <optional>

namespace engine {

// The folder holding the running executable; none where the platform does not say (the web).
std::optional<std::filesystem::path> ExecutableDirectory();

}  // namespace engine
