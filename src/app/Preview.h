// tictactics --preview: the title menu, then the board with all twelve units in their hand rows playing
// their animations, the move and attack highlights, an attack, and the four effects, in a loop.
#pragma once

#include <filesystem>
#include <optional>

namespace app {

struct PreviewOptions {
    // With a folder: one PNG per step is written there and the program ends after one round.
    std::optional<std::filesystem::path> screenshots;
    std::filesystem::path assets;  // the folder holding "locales/"
};

// Runs the preview in a window; the exit code of the program.
int RunPreview(const PreviewOptions& options);

}  // namespace app
