// The engine's contracts: what would spread a fault through the scene or the frame stops the program in
// checked builds, with its reason.
#include <gtest/gtest.h>

#include <thread>

#include "engine/Behaviour.h"
#include "engine/Engine.h"
#include "engine/Task.h"

namespace engine {
namespace {

#if TICTACTICS_CHECKS

class StepsInItsUpdate : public BehaviourOf<StepsInItsUpdate> {
  public:
    void Update() override { GetEngine().Step(0.016f); }
};

TEST(EngineContractsDeathTest, AFrameNeverRunsInsideAnother) {
    EXPECT_DEATH(
        {
            Engine engine(1);
            engine.CreateObject("a").AddBehaviour<StepsInItsUpdate>();
            engine.Step(0.016f);
        },
        "invariant broken: a frame never runs inside another");
}

TEST(EngineContractsDeathTest, FramesRunOnTheThreadThatMadeTheEngine) {
    EXPECT_DEATH(
        {
            Engine engine(1);
            std::thread([&] { engine.Step(0.016f); }).join();
        },
        "invariant broken: frames run on the thread that made the engine");
}

class Plain : public BehaviourOf<Plain> {};

// Each of these would leave something behind that the object's destruction at the end of the frame
// does not expect: a behaviour awoken and enabled on its way out, a child under a parent going away.
TEST(EngineContractsDeathTest, NothingIsAddedToAnObjectBeingDestroyed) {
    struct Case {
        const char* name;
        void (*add)(Engine&, SceneObject& doomed);
        const char* reason;
    };
    const Case cases[] = {
        {"behaviour", [](Engine&, SceneObject& doomed) { doomed.AddBehaviour<Plain>(); },
         "no behaviour is added to an object being destroyed"},
        {"child", [](Engine& e, SceneObject& doomed) { e.CreateObject("child", &doomed); },
         "nothing is created under an object being destroyed"},
        {"copy", [](Engine& e, SceneObject& doomed) { e.Instantiate(e.CreateObject("original"), &doomed); },
         "nothing is copied under an object being destroyed"},
        {"moved", [](Engine& e, SceneObject& doomed) { e.CreateObject("other").SetParent(&doomed); },
         "nothing is moved under an object being destroyed"},
    };
    for (const auto& c : cases) {
        EXPECT_DEATH(
            {
                Engine engine(1);
                SceneObject& doomed = engine.CreateObject("doomed");
                doomed.Destroy();
                c.add(engine, doomed);
            },
            c.reason)
            << c.name;
    }
    // Until it is destroyed, the same object takes all of them; afterwards its parent's place is free.
    Engine engine(1);
    SceneObject& kept = engine.CreateObject("kept");
    kept.AddBehaviour<Plain>();
    engine.CreateObject("child", &kept);
    SceneObject& doomed = engine.CreateObject("doomed", &kept);
    doomed.Destroy();
    engine.Step(0.016f);
    EXPECT_EQ(kept.ChildCount(), 1u);
}

// A coroutine handed to another thread by an awaiter of its own, as a careless one could.
struct ResumeOnAnotherThread {
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> h) const {
        std::thread([h] { h.resume(); }).detach();
    }
    void await_resume() const {}
};

Task<> HopsToAnotherThread() {
    co_await ResumeOnAnotherThread{};
}

TEST(EngineContractsDeathTest, TasksRunOnTheMainThreadOnly) {
    EXPECT_DEATH(
        {
            Engine engine(1);
            auto task = HopsToAnotherThread();
            std::this_thread::sleep_for(std::chrono::seconds(5));
        },
        "invariant broken: a task runs on the main thread only");
}

#endif

}  // namespace
}  // namespace engine
