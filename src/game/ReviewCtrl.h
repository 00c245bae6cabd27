// ReviewCtrl: the review screen. It shows a match's board at a position, plays a move out as the
// game does (the unit glides or attacks) when the player steps forward, jumps when the step bar is
// dragged, shows the computer's verdict for each position as the analysis (off the frames, one
// position at a time, the one on the screen first) finds it, marks the turning moves on the bar, and
// at such a move rings the move the search preferred.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "engine/Behaviour.h"
#include "engine/Task.h"
#include "game/BoardShow.h"
#include "game/Review.h"
#include "rules/GameState.h"
#include "rules/MatchCode.h"

namespace engine {
class SceneObject;
}

namespace game {

class GridGroupCtrl;
class OverlayCanasCtrl;
class PlayerGroupCtrl;

class ReviewCtrl : public engine::BehaviourOf<ReviewCtrl> {
  public:
    // Paths below the review group (the object this behaviour is on).
    static constexpr const char* STEP_TEXT = "Top/Step";
    static constexpr const char* VERDICT_TEXT = "Top/Verdict";
    static constexpr const char* NOTE_TEXT = "Top/Note";
    static constexpr const char* BAR = "Bottom/Bar";          // engine::Slider, 0 .. the number of moves
    static constexpr const char* MARKS = "Bottom/Bar/Marks";  // one child per turning move
    static constexpr const char* PREVIOUS = "Bottom/Previous";
    static constexpr const char* NEXT = "Bottom/Next";
    static constexpr const char* SHOW_BEST = "Bottom/ShowBest";
    static constexpr const char* COPY = "Bottom/Copy";
    static constexpr const char* CLOSE = "Bottom/Close";
    static constexpr const char* SWIPE = "Swipe";  // ReviewSwipe: the area over the board

    // --- Set in the scene ---
    OverlayCanasCtrl* overlayCanvasCtrl = nullptr;
    GridGroupCtrl* gridGroupCtrl = nullptr;
    PlayerGroupCtrl* playerGroupCtrl = nullptr;
    // Called after the review is left by its Back button.
    std::function<void()> onClose;
    // Puts a text where the player can paste it; none: the Copy button is hidden.
    std::function<void(const std::string&)> copyText;

    // Shows the review of a checked match at its first position, over the board, alone on the overlay.
    void Open(rules::MatchRecord match);
    // Leaves the review (the board keeps the match's last position), then onClose.
    void OnClose();
    bool IsOpen() const { return review.has_value(); }

    // Shows position p at once (0: the start, the number of moves: the end).
    void StepTo(size_t p);
    // Plays the next move out on the board; nothing while a move plays or at the end.
    void OnNext();
    void OnPrevious();
    // At a turning move: back to the position before it, with the move the search preferred ringed.
    void OnShowBest();
    // The match's code to copyText.
    void OnCopy();

    // --- Queries ---
    const Review* Current() const { return review ? &*review : nullptr; }
    size_t Position() const { return position; }
    bool Playing() const { return playing; }
    // The match's code; none when it could not be made.
    const std::optional<std::string>& Code() const { return code; }

    // Starts the search of the next position when none runs.
    void Update() override;

  private:
    engine::Task<> Analyse(size_t p, uint64_t opened);
    engine::Task<> PlayStep(size_t step, uint64_t opened);
    BoardShow& Board();
    // The board at position p, at once.
    void ShowPosition(size_t p);
    // The texts, the bar, its marks and the buttons for the position shown.
    void Refresh();
    void RefreshMarks();

    std::optional<Review> review;
    std::optional<std::string> code;
    rules::GameState shown{{}, rules::Player::TEAM::PLAYER};  // the units the views show
    size_t position = 0;
    bool playing = false;
    bool analysing = false;
    bool bestShown = false;
    uint64_t opened = 0;  // counts Open and OnClose: a search or a move of an earlier review is dropped
    size_t marksShown = SIZE_MAX;
    BoardShow board;
    std::stop_source stop;
};

}  // namespace game
