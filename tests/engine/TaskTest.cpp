// Tasks: game-time delays, worker jobs resuming on the main thread, cancellation, ownership.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Engine.h"
#include "engine/Task.h"

namespace engine {
namespace {

using namespace std::chrono_literals;

// The engine member is the last one made, so it is the current engine that the awaited delays and
// worker jobs find without being handed one. Coroutines below take the fixture by reference and
// use it after their waits, so it has to outlive them.
struct TaskTest : ::testing::Test {
    std::vector<std::string> log;  // outlives the engine
    Engine engine;
    void Frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i)
            engine.Step(dt);
    }
    // Steps frames until `task` is done, letting the workers finish in between.
    template <class T>
    void RunUntilDone(Task<T>& task) {
        // The cap makes a task that never ends fail the caller's IsDone check instead of hanging
        // the run. A hundred frames of 0.016 s are 1.6 s of game time, enough for the 500 ms
        // delay, which needs 32 of them.
        for (int i = 0; i < 100 && !task.IsDone(); ++i) {
            engine.WaitForWorkers(2000ms);
            engine.Step(0.016f);
        }
    }
};

Task<int> DelayedValue(TaskTest& t) {
    t.log.push_back("start@" + std::to_string(t.engine.Clock().FrameCount()));
    co_await Delay{500ms};
    t.log.push_back("after@" + std::to_string(t.engine.Clock().FrameCount()));
    co_return 42;
}

TEST_F(TaskTest, DelayWaitsGameTimeAndResumesInTheFrameLoop) {
    Task<int> task = DelayedValue(*this);
    EXPECT_EQ(log, (std::vector<std::string>{"start@0"})) << "a task runs at once up to its first wait";
    // Four frames of 0.1 s make 0.4 s, short of the 500 ms delay; the fifth reaches it, hence
    // "after@5".
    Frames(4);
    EXPECT_FALSE(task.IsDone());
    Frames(1);
    ASSERT_TRUE(task.IsDone());
    EXPECT_EQ(task.Result(), 42);
    EXPECT_EQ(log.back(), "after@5");
}

// The pointer is written only after the job's result has come back, so its target must stay alive
// across the wait.
Task<std::thread::id> WorkerThenMain(TaskTest& t, std::thread::id* workerThread) {
    *workerThread = co_await RunOnWorker([] { return std::this_thread::get_id(); });
    t.log.push_back("resumed");
    co_return std::this_thread::get_id();
}

TEST_F(TaskTest, RunOnWorkerRunsOffThreadAndResumesOnTheMainThread) {
    std::thread::id worker;
    Task<std::thread::id> task = WorkerThenMain(*this, &worker);
    // The job is over after this call, but no frame has been stepped, so the coroutine must still
    // be suspended and the log empty.
    engine.WaitForWorkers(2000ms);
    EXPECT_TRUE(log.empty()) << "the result waits for the frame loop";
    RunUntilDone(task);
    ASSERT_TRUE(task.IsDone());
    EXPECT_NE(worker, std::this_thread::get_id());
    EXPECT_EQ(task.Result(), std::this_thread::get_id());
}

// The token is taken by value so that the coroutine keeps its own copy while it is suspended.
Task<bool> CancellableWait(std::stop_token stop) {
    co_return co_await Delay{10000ms, stop};
}

TEST_F(TaskTest, StopTokenEndsADelayEarly) {
    std::stop_source source;
    Task<bool> task = CancellableWait(source.get_token());
    // Only 0.2 s of the 10 s have passed here, so the task ending one frame after the stop request
    // cannot be the delay running out.
    Frames(2);
    EXPECT_FALSE(task.IsDone());
    source.request_stop();
    Frames(1);
    ASSERT_TRUE(task.IsDone());
    EXPECT_FALSE(task.Result()) << "a cancelled delay reports false";

    // With a token that is stopped beforehand the wait ends at once: the task is done without a
    // single frame.
    std::stop_source already;
    already.request_stop();
    Task<bool> immediate = CancellableWait(already.get_token());
    EXPECT_TRUE(immediate.IsDone());
    EXPECT_FALSE(immediate.Result());
}

Task<int> Fails() {
    // The lambda needs its written return type, because a body that only throws would be deduced
    // as void.
    co_await RunOnWorker([]() -> int { throw std::runtime_error("search failed"); });
    co_return 0;
}

// The exception crosses two awaits: from the worker job into Fails, whose task ends with it, and
// from that task into the co_await here, where an ordinary catch takes it.
Task<std::string> CatchesFailure() {
    try {
        co_await Fails();
    } catch (const std::runtime_error& e) {
        co_return e.what();
    }
    co_return "no exception";
}

TEST_F(TaskTest, WorkerExceptionReachesTheAwaiter) {
    Task<std::string> task = CatchesFailure();
    RunUntilDone(task);
    ASSERT_TRUE(task.IsDone());
    EXPECT_EQ(task.Result(), "search failed");
}

// Passes through both kinds of waiting, a delay and then a worker job, so a dropped task has to
// survive two suspensions.
Task<> FireAndForget(TaskTest& t) {
    co_await Delay{100ms};
    int v = co_await RunOnWorker([] { return 5; });
    t.log.push_back("done " + std::to_string(v));
}

TEST_F(TaskTest, DroppedTaskRunsToItsEnd) {
    { (void)FireAndForget(*this); }
    // The task handle is gone, so the log entry is the only sign that the work ended. The frame
    // limit keeps a lost task from looping forever.
    for (int i = 0; i < 20 && log.empty(); ++i) {
        engine.Step(0.1f);
        engine.WaitForWorkers(2000ms);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"done 5"}));
}

class Owner : public BehaviourOf<Owner> {
  public:
    std::vector<std::string>* log = nullptr;
    // The code after the wait reads a member through this, so resuming it once the behaviour is
    // destroyed would touch a dead object. The task has to end with its owner.
    Task<> Wait() {
        co_await Delay{200ms};
        log->push_back("owner resumed");
    }
};

TEST_F(TaskTest, TaskOfADestroyedBehaviourNeverResumes) {
    SceneObject& o = engine.CreateObject("o");
    auto* owner = o.AddBehaviour<Owner>();
    owner->log = &log;
    (void)owner->Wait();
    o.Destroy();
    // Five frames are 0.5 s, well past the 200 ms delay. The pending count then shows that the
    // wait was removed and not merely left unresumed.
    Frames(5);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(engine.Tasks().PendingCount(), 0u);
}

// Starts a worker job in its update and waits for the job to finish before the frame's tasks step.
class EagerAsker : public BehaviourOf<EagerAsker> {
  public:
    std::vector<std::string>* log = nullptr;
    bool asked = false;
    Task<> Ask() {
        const int v = co_await RunOnWorker([] { return 7; });
        log->push_back("answer " + std::to_string(v) + "@" +
                       std::to_string(Engine::Current()->Clock().FrameCount()));
    }
    void Update() override {
        if (asked)
            return;
        // Set before asking, so that later updates start no second job and the log holds one
        // question and one answer.
        asked = true;
        log->push_back("asked@" + std::to_string(Engine::Current()->Clock().FrameCount()));
        (void)Ask();
        Engine::Current()->WaitForWorkers(std::chrono::milliseconds(2000));
    }
};

// However fast the worker, its result lands in a later frame than the one that asked, so how many frames
// a task spans never depends on thread timing.
TEST_F(TaskTest, AWorkerResultNeverResumesInTheFrameThatAskedForIt) {
    auto* asker = engine.CreateObject("asker").AddBehaviour<EagerAsker>();
    asker->log = &log;
    Frames(1);
    ASSERT_EQ(log.size(), 1u) << "the job finished during the frame, yet its task must wait for the next one";
    Frames(1);
    ASSERT_EQ(log.size(), 2u);
    // Cuts the frame number out of "asked@N"; the answer must carry another one. The prefix
    // "answer 7@" checked below is nine characters long.
    const std::string askedFrame = log[0].substr(log[0].find('@') + 1);
    EXPECT_NE(log[1], "answer 7@" + askedFrame);
    EXPECT_EQ(log[1].substr(0, 9), "answer 7@");
}

TEST_F(TaskTest, NestedAwaitPassesValuesThrough) {
    // The lambda captures nothing and takes the fixture as a parameter. Captures would live in the
    // lambda object and not in the coroutine's frame, so they would tie the task to that object's
    // lifetime.
    auto outer = [](TaskTest& t) -> Task<int> {
        int a = co_await DelayedValue(t);
        int b = co_await RunOnWorker([a] { return a + 1; });
        co_return b;
    };
    Task<int> task = outer(*this);
    RunUntilDone(task);
    ASSERT_TRUE(task.IsDone());
    EXPECT_EQ(task.Result(), 43);
}

Task<> WaitsWithoutEngine() {
    co_await Delay{100ms};
}

TEST(TaskWithoutEngineTest, WaitingWithoutAnEngineFailsClearly) {
    ASSERT_EQ(Engine::Current(), nullptr);
    // The call itself does not throw. The body runs at once, the failed wait ends it, and the
    // exception is kept in the finished task until Result is asked for.
    Task<> task = WaitsWithoutEngine();
    ASSERT_TRUE(task.IsDone());
    EXPECT_THROW(task.Result(), std::logic_error);
}

// Notes the current engine when it is updated.
struct CurrentProbe : BehaviourOf<CurrentProbe> {
    Engine** seen = nullptr;
    void Update() override { *seen = Engine::Current(); }
};

TEST(CurrentEngineTest, TheSteppedEngineIsCurrentAndEnginesMayEndInAnyOrder) {
    // Held by pointer so that the engines can end in the order they were made; plain locals would
    // end in reverse.
    auto first = std::make_unique<Engine>(1);
    auto second = std::make_unique<Engine>(1);
    EXPECT_EQ(Engine::Current(), second.get());  // the last one made
    Engine* seen = nullptr;
    first->CreateObject("Probe").AddBehaviour<CurrentProbe>()->seen = &seen;
    first->Step(0.1f);
    EXPECT_EQ(seen, first.get());
    // Stepping makes an engine current only for the length of the step; afterwards the previous
    // one is back.
    EXPECT_EQ(Engine::Current(), second.get());
    {
        // Declared before the inner engine, so it ends after it: first the inner engine goes, then
        // the scope puts the second engine back.
        const Engine::CurrentScope scope(*first);
        EXPECT_EQ(Engine::Current(), first.get());
        Engine inner(1);  // made and gone inside the scope
        EXPECT_EQ(Engine::Current(), &inner);
    }
    EXPECT_EQ(Engine::Current(), second.get());
    first.reset();  // not the last one made: the other stays current
    EXPECT_EQ(Engine::Current(), second.get());
    second.reset();
    EXPECT_EQ(Engine::Current(), nullptr);
}

}  // namespace
}  // namespace engine
