// What the web build asks of the page it runs in: the address's options, the relay of its origin, the
// save folder in the browser's persistent storage (IndexedDB), the safe area of the screen and the
// browser's console.
#pragma once

#include <optional>
#include <string>

#include <glm/glm.hpp>

namespace web {

// The value of `name` in the page address's query ("?lang=ja" gives "ja" for "lang"), or none.
std::optional<std::string> QueryParameter(const std::string& name);

// The relay server of online play: the WebSocket of the page's own origin ("ws://" or "wss://", the
// page's host and port, "/relay"). Only there: a link cannot send the game to another server.
std::string RelayAddress();

// Mounts the browser's persistent storage at `folder` and starts copying what it holds into it; the
// copy is done when SaveFolderState() is no longer Loading.
void MountSaveFolder(const std::string& folder);
enum class SaveFolderState { Loading, Ready, Unavailable };
SaveFolderState GetSaveFolderState();
// Copies the save folder to the browser's storage (after each save). Calls while a copy runs are
// folded into one more copy after it.
void PersistSaveFolder();
// True while a copy to the browser's storage is running or due.
bool SavePersisting();

// True when the browser draws WebGL in software (SwiftShader, llvmpipe), as on a phone whose GPU it
// does not trust: every sample then costs CPU time.
bool SoftwareWebGl();

// The canvas's size in CSS pixels.
glm::vec2 CanvasCssSize();
// The safe area's insets (left, right, top, bottom) in CSS pixels: the parts of the screen that a
// phone's notch, rounded corners or home bar cover.
glm::vec4 SafeAreaInsets();

// Buzzes the phone for `milliseconds` where the browser can (navigator.vibrate); nothing elsewhere.
void Vibrate(int milliseconds);

// Sends spdlog's messages to the browser's console at their level (errors as console errors).
void LogToBrowserConsole();

}  // namespace web
