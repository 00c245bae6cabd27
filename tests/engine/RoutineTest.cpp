// Frame-stepped routines: when each wait resumes, stopping, and owner destruction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/RoutineScheduler.h"

namespace engine {
namespace {

// Adds nothing of its own; the tests need some behaviour to call StartRoutine on and to own the
// routines.
class Host : public BehaviourOf<Host> {};

// The members are initialised from top to bottom: object needs engine, and host needs object. Keep
// that order, as well as the place of log.
struct Fixture : ::testing::Test {
    std::vector<std::string> log;  // outlives the engine, whose teardown frees routine frames
    Engine engine;
    SceneObject& object = engine.CreateObject("host");
    Host* host = object.AddBehaviour<Host>();
    // Frames of 0.1 s; returns the frame count after stepping.
    void StepFrames(int n) {
        for (int i = 0; i < n; ++i)
            engine.Step(0.1f);
    }
    // Joins an event to the current frame number, as in "tick@10", so one comparison of the log
    // checks both the order and the timing. The number is 0 before the first Step.
    std::string FrameTag(const char* what) {
        return std::string(what) + "@" + std::to_string(engine.Clock().FrameCount());
    }
};

using RoutineTest = Fixture;

Routine Waits(RoutineTest& t) {
    t.log.push_back(t.FrameTag("begin"));
    co_await WaitForSeconds{0.3f};
    t.log.push_back(t.FrameTag("seconds"));
    co_await NextFrame{};
    t.log.push_back(t.FrameTag("next"));
    // The counter lives in the coroutine frame, so the lambda's reference to it stays valid while
    // the routine is suspended. The predicate is true on its third call only. With the wait
    // starting in frame 4 and the expected end in frame 7, the polls fall in frames 5, 6 and 7,
    // and none happens in the frame where the wait begins.
    int polls = 0;
    co_await WaitUntil{[&] { return ++polls == 3; }};
    t.log.push_back(t.FrameTag("until"));
}

TEST_F(RoutineTest, WaitsResumeInLaterFramesOfTheRoutinesStep) {
    RoutineHandle h = host->StartRoutine(Waits(*this));
    EXPECT_EQ(log, (std::vector<std::string>{"begin@0"})) << "the first step runs inside StartRoutine";
    EXPECT_TRUE(h.IsRunning());
    StepFrames(8);
    // 0.3 s of 0.1 s frames: frame 3; the next frame: 4; the third poll: frame 7.
    EXPECT_EQ(log, (std::vector<std::string>{"begin@0", "seconds@3", "next@4", "until@7"}));
    EXPECT_FALSE(h.IsRunning());
}

Routine Tick(RoutineTest& t, float seconds) {
    co_await WaitForSeconds{seconds};
    t.log.push_back(t.FrameTag("tick"));
}

TEST_F(RoutineTest, WaitForSecondsFollowsTheTimeScale) {
    engine.Clock().SetTimeScale(0.5f);
    host->StartRoutine(Tick(*this, 0.5f));  // 0.05 s of game time per frame: 10 frames
    StepFrames(12);
    EXPECT_EQ(log, (std::vector<std::string>{"tick@10"}));
}

TEST_F(RoutineTest, ZeroWaitStillYieldsAFrame) {
    // One step first, so the routine starts at frame count 1. The zero wait must still suspend it:
    // the log is empty after StartRoutine, and the tick comes in frame 2.
    engine.Step(0.1f);
    host->StartRoutine(Tick(*this, 0.0f));
    EXPECT_TRUE(log.empty());
    engine.Step(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"tick@2"}));
}

// Writes to the log when the coroutine frame that holds it is destroyed, which makes the freeing
// of a suspended routine visible.
struct Guarded {
    std::vector<std::string>* log;
    ~Guarded() { log->push_back("frame freed"); }
};

// The loop has no exit, so g is destroyed only when the suspended frame is destroyed from outside.
Routine Forever(RoutineTest& t) {
    Guarded g{&t.log};
    while (true) {
        co_await NextFrame{};
        t.log.push_back("resumed");
    }
}

TEST_F(RoutineTest, StoppedRoutineNeverResumes) {
    RoutineHandle h = host->StartRoutine(Forever(*this));
    StepFrames(2);
    // The log shows that the frame is freed once and after two resumes. It does not tell whether
    // Stop frees it or a later step does.
    h.Stop();
    StepFrames(3);
    EXPECT_EQ(log, (std::vector<std::string>{"resumed", "resumed", "frame freed"}));
    EXPECT_FALSE(h.IsRunning());
    h.Stop();  // stopping twice is harmless
}

Routine StopsItself(RoutineTest& t, RoutineHandle* self) {
    // The body runs up to this wait inside StartRoutine, before its result has been assigned to
    // the caller's handle. self may therefore be used only after this line.
    co_await NextFrame{};
    t.log.push_back("stopping");
    // The routine is executing here, so its frame cannot be freed on the spot. It runs on to the
    // next co_await and is not resumed from there.
    self->Stop();
    co_await NextFrame{};
    t.log.push_back("must not run");
}

TEST_F(RoutineTest, RoutineCanStopItself) {
    // Declared ahead of the call because the routine receives its address; it must stay alive for
    // as long as the routine may use it.
    RoutineHandle h;
    h = host->StartRoutine(StopsItself(*this, &h));
    StepFrames(3);
    EXPECT_EQ(log, (std::vector<std::string>{"stopping"}));
}

TEST_F(RoutineTest, DestroyedOwnerStopsItsRoutines) {
    host->StartRoutine(Forever(*this));
    engine.Step(0.1f);
    object.Destroy();  // destroyed at the end of this frame, after its routine ran once more
    StepFrames(3);
    EXPECT_EQ(log, (std::vector<std::string>{"resumed", "resumed", "frame freed"}));
}

Routine Inner(RoutineTest& t) {
    t.log.push_back(t.FrameTag("inner start"));
    co_await WaitForSeconds{0.2f};
    t.log.push_back(t.FrameTag("inner end"));
}

// Awaiting starts Inner at once, in frame 0. When Inner ends in frame 2, Outer carries on in that
// same frame, with no extra frame lost between them.
Routine Outer(RoutineTest& t) {
    co_await Inner(t);
    t.log.push_back(t.FrameTag("outer after"));
}

TEST_F(RoutineTest, AwaitingARoutineResumesWhenItEnds) {
    RoutineHandle h = host->StartRoutine(Outer(*this));
    StepFrames(3);
    EXPECT_EQ(log, (std::vector<std::string>{"inner start@0", "inner end@2", "outer after@2"}));
    EXPECT_FALSE(h.IsRunning());
}

TEST_F(RoutineTest, StoppingTheOuterRoutineStopsTheInnerOne) {
    RoutineHandle h = host->StartRoutine(Outer(*this));
    // Inner is suspended in its 0.2 s wait at this point. Both the missing "inner end" and the
    // running count of 0 show that it does not live on by itself in the scheduler.
    h.Stop();
    StepFrames(3);
    EXPECT_EQ(log, (std::vector<std::string>{"inner start@0"}));
    EXPECT_EQ(engine.Routines().RunningCount(), 0u);
}

}  // namespace
}  // namespace engine
