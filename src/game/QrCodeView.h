// QrCodeView: a QR code drawn with the overlay's own rectangles, so that a phone's camera can take a
// friend's link off the screen.
#pragma once

#include <string>

namespace engine {
class SceneObject;
}

namespace game {

// Replaces what `square` (a square interface element) shows with `text` as a QR code: a white field
// with the quiet zone the standard asks for, and a dark rectangle per run of dark modules in a row.
// Returns false (and shows nothing) when the text does not fit in a QR code.
bool DrawQrCode(engine::SceneObject& square, const std::string& text);

}  // namespace game
