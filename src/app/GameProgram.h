// The game itself, in a desktop window: the options a person or a demo run gives it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace app {

struct GameOptions {
    std::optional<std::filesystem::path> dataDir;  // where the save lives; none: the default folder
    std::optional<uint64_t> seed;                  // reproducible set-ups and opponent shuffles
    std::optional<std::string> lang;  // the language to start in ("en", "ja"); none: the system's
    int width = 540;                  // window size
    int height = 960;
    bool fitDisplay = true;  // shrink the window to the display's usable area (not when the size was given)
    std::optional<int> autoplayLevel;  // 0 to 3: the computer plays the person's side at this level
    int matches = 1;                   // with autoplay: results to reach before the program ends
    std::optional<std::filesystem::path> capture;  // with autoplay: PNG of the last frame
    bool online = false;                           // with autoplay: online matches through the relay
    std::optional<std::string> joinCode;           // with autoplay online: the friend's room to join first
    // JSON lines of every online match's start and end with the saved record (for fault tests).
    std::optional<std::filesystem::path> matchLog;
    // Test seam: "own:MS", "other:MS" or "attack:MS": the network goes away once for MS ms in that
    // phase of an online match (checked by the caller).
    std::optional<std::string> cutConnection;
    // "IPv4:port" of the relay server for online play (checked by the caller).
    std::string relay = "127.0.0.1:5055";
    // Window drawing: vertical sync (off: the loop paces itself to 60 frames a second), and the
    // multisampling samples chosen on the command line, kept in the save for the next starts.
    bool vsync = true;
    std::optional<std::string> msaa;  // "auto" (forget the choice) or 0..16
    bool drawEveryFrame = false;      // also the frames that would show what the screen shows already
    // A shared match's code: its review opens after start-up (a bad one is refused over the title).
    std::optional<std::string> review;
};

// Opens the window and runs the game until it is closed (or autoplay is done). The exit status.
int RunGame(const GameOptions& options);

}  // namespace app
