// Typing on a phone: each text field the player can tap has a real, invisible HTML input lying over it,
// so a tap lands on the input, the browser focuses it and the phone opens its keyboard. What the input
// holds reaches the field through the browser's input and composition events (an IME's words, emoji,
// paste, Backspace), the field's limit stays the game's, and the edit ends when either side lets go.
#pragma once

namespace engine {
class Engine;
}

namespace web {

// Once per frame, before the engine's frame: places the inputs over the fields shown now, passes the
// focus both ways and hands the text typed since the last frame to the focused field.
void SyncTextInputs(engine::Engine& engine);

}  // namespace web
