// Typewriter: code point boundaries are found once per text, so each frame only cuts a prefix.
#include "engine/Typewriter.h"

#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/Text.h"

namespace engine {
namespace {

// Length of the UTF-8 sequence at `i`, or 1 when it is not a well-formed one.
std::size_t SequenceLength(const std::string& s, std::size_t i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the length: 0xC3 gives 2, 0xE2 gives 3. A stray continuation
    // byte such as 0x80 gives 0.
    const std::size_t n = lead < 0x80           ? 1
                          : (lead >> 5) == 0x6  ? 2
                          : (lead >> 4) == 0xE  ? 3
                          : (lead >> 3) == 0x1E ? 4
                                                : 0;
    // Covers a sequence cut off by the end of the string too; its bytes then count one by one.
    if (n == 0 || i + n > s.size()) {
        return 1;
    }
    for (std::size_t k = 1; k < n; ++k) {
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
            return 1;
        }
    }
    return n;
}

}  // namespace

Text* Typewriter::Target() const {
    return Object().GetBehaviour<Text>();
}

void Typewriter::SetText(std::string text) {
    Run& r = run_.value;
    r = Run{};
    r.text = std::move(text);
    for (std::size_t i = 0; i < r.text.size(); i += SequenceLength(r.text, i)) {
        // For "aé", which takes 1 + 2 bytes, ends becomes {1, 3}.
        r.ends.push_back(i + SequenceLength(r.text, i));
    }
    r.pending = true;
    if (!Target()) {
        spdlog::warn("typewriter on \"{}\": no text element to show on", Object().Name());
    }
    Show(0);
}

void Typewriter::ShowAll() {
    Show(run_->ends.size());
}

// count must not exceed ends.size(). The count is kept even without a Text element, so the reveal
// still completes.
void Typewriter::Show(std::size_t count) {
    Run& r = run_.value;
    r.visible = count;
    if (Text* target = Target()) {
        target->SetText(count == 0 ? std::string() : r.text.substr(0, r.ends[count - 1]));
    }
}

void Typewriter::Update() {
    Run& r = run_.value;
    if (!r.pending) {
        return;
    }
    if (r.visible < r.ends.size()) {
        if (charactersPerSecond <= 0.0f) {
            Show(r.ends.size());
        } else {
            r.progress += GetEngine().Clock().DeltaTime() * charactersPerSecond;
            // At 30 per second and 0.02 s frames, progress goes 0.6, 1.2: nothing shows in the
            // first frame, one code point in the second.
            const auto owed = static_cast<std::size_t>(std::floor(r.progress));
            if (owed > r.visible) {
                // A long frame can owe more code points than the text has.
                Show(std::min(owed, r.ends.size()));
            }
        }
    }
    if (r.visible == r.ends.size()) {
        // Cleared before the event, so a listener may call SetText and its new run stays pending.
        r.pending = false;
        onTextShowed.Invoke();
    }
}

}  // namespace engine
