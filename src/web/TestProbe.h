// The state the browser tests read from the page ("?probe=1"): where the controls and the next good
// drag are on the screen, the screen state, the record. It only reads: the tests act through the
// browser's own touch input, as a person would.
#pragma once

namespace game {
class GameHost;
}

namespace web {

// Makes `tictactics_probe()` answer for this game (which must outlive the page).
void EnableTestProbe(game::GameHost& host);
// The host ran worker jobs (the computer's search) on the page's thread for `milliseconds`: the
// probe reports the longest, the longest time the page could not draw.
void RecordWorkerRun(double milliseconds);
// One frame's work on the page's thread (the engine's step and the GL calls, not the browser's
// drawing, which runs elsewhere): the probe reports the median of the last 120.
void RecordFrameWork(double milliseconds);

}  // namespace web
