// Typewriter: reveals a text on the Text element of its object code point by code point, at a set
// speed in game time, and raises onTextShowed once the whole text is visible.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/FreshOnCopy.h"

namespace engine {

class Text;

class Typewriter : public BehaviourOf<Typewriter> {
  public:
    float charactersPerSecond = 30.0f;  // code points per second of game time; 0 or less: all at once
    // Raised once per SetText, in the update of the frame in which the last code point appears
    // (the first update after SetText for an empty text).
    Event<> onTextShowed;

    // Replaces whatever the element shows with nothing and starts revealing `text` (UTF-8; an
    // invalid byte counts as one code point). A text still being revealed is dropped, without event.
    void SetText(std::string text);
    // Shows the rest at once; the event follows in the next update if it had not been raised.
    void ShowAll();

    const std::string& FullText() const { return run_->text; }
    std::size_t CodePointCount() const { return run_->ends.size(); }
    std::size_t VisibleCount() const { return run_->visible; }
    bool IsComplete() const { return run_->visible == run_->ends.size(); }

    void Update() override;

  private:
    Text* Target() const;
    void Show(std::size_t count);

    struct Run {
        std::string text;
        std::vector<std::size_t> ends;  // byte offset just past each code point
        std::size_t visible = 0;
        float progress = 0.0f;  // code points owed so far, fractional
        bool pending = false;   // the event is still to be raised
    };
    FreshOnCopy<Run> run_;
};

}  // namespace engine
