// Order of behaviour calls, and deferral of tree changes made during a pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Task.h"
#include "engine/Tween.h"

namespace engine {
namespace {

using Log = std::vector<std::string>;

// Writes "tag.Call" to a shared log for each lifecycle call, so one list shows the order across
// several behaviours. The hooks run after their own entry is written, so whatever a hook sets off
// appears behind the call that caused it.
class Recorder : public BehaviourOf<Recorder> {
  public:
    Recorder(Log* log, std::string tag) : log(log), tag(std::move(tag)) {}
    // Not owned. OnDisable and OnDestroy write here too, so the log has to be declared before the
    // engine.
    Log* log;
    std::string tag;
    // Empty unless a test sets it. The recorder is passed in so that the hook can reach its object
    // or start routines on it.
    std::function<void(Recorder&)> onUpdate;
    std::function<void(Recorder&)> onStart;

    void Awake() override { log->push_back(tag + ".Awake"); }
    void OnEnable() override { log->push_back(tag + ".OnEnable"); }
    void Start() override {
        log->push_back(tag + ".Start");
        if (onStart)
            onStart(*this);
    }
    void Update() override {
        log->push_back(tag + ".Update");
        if (onUpdate)
            onUpdate(*this);
    }
    void OnDisable() override { log->push_back(tag + ".OnDisable"); }
    void OnDestroy() override { log->push_back(tag + ".OnDestroy"); }
};

TEST(BehaviourLifecycleTest, FullLifeInOrder) {
    Log log;  // outlives the engine, whose teardown still records
    Engine engine;
    SceneObject& o = engine.CreateObject("o");
    auto* r = o.AddBehaviour<Recorder>(&log, "a");
    EXPECT_EQ(log, (Log{"a.Awake", "a.OnEnable"})) << "Awake and OnEnable run inside AddBehaviour";

    engine.Step(0.1f);
    engine.Step(0.1f);
    r->SetEnabled(false);
    engine.Step(0.1f);  // no update while disabled
    r->SetEnabled(true);
    // Off and on again with no step between: both calls still reach the log, so the pair does not
    // cancel out.
    o.SetActive(false);
    o.SetActive(true);
    o.Destroy();
    engine.Step(0.1f);  // not updated again, destroyed at the end of the frame
    // The third step adds nothing, which leaves two updates. Enabling again repeats OnEnable but
    // neither Awake nor Start, and destroying an enabled behaviour disables it first.
    EXPECT_EQ(log, (Log{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.Update", "a.OnDisable",
                        "a.OnEnable", "a.OnDisable", "a.OnEnable", "a.OnDisable", "a.OnDestroy"}));
}

TEST(BehaviourLifecycleTest, InactiveObjectDefersAwakeAndParentsComeFirst) {
    Log log;  // outlives the engine, whose teardown still records
    Engine engine;
    SceneObject& root = engine.CreateObject("root");
    // Switched off before anything is added, so no Awake runs inside AddBehaviour. The child was
    // never switched off itself; it is inactive through its parent.
    root.SetActive(false);
    SceneObject& child = root.CreateChild("child");
    // Added in the order root1, child, root2, but expected as root1, root2, child: the tree
    // decides the order, not the time of adding.
    root.AddBehaviour<Recorder>(&log, "root1");
    child.AddBehaviour<Recorder>(&log, "child");
    root.AddBehaviour<Recorder>(&log, "root2");
    EXPECT_TRUE(log.empty());

    root.SetActive(true);
    engine.Step(0.1f);
    // Awake and OnEnable run as a pair for each behaviour, while all starts are done before the
    // first update.
    EXPECT_EQ(log, (Log{"root1.Awake", "root1.OnEnable", "root2.Awake", "root2.OnEnable", "child.Awake",
                        "child.OnEnable", "root1.Start", "root2.Start", "child.Start", "root1.Update",
                        "root2.Update", "child.Update"}));
}

TEST(BehaviourLifecycleTest, DisabledBehaviourIsAwokenButStartsOnlyWhenEnabled) {
    Log log;  // outlives the engine, whose teardown still records
    Engine engine;
    SceneObject& o = engine.CreateObject("o");
    // The object is inactive first so that the behaviour can be disabled before its Awake has had
    // a chance to run.
    o.SetActive(false);
    auto* r = o.AddBehaviour<Recorder>(&log, "a");
    r->SetEnabled(false);
    o.SetActive(true);
    engine.Step(0.1f);
    // Becoming active wakes even a disabled behaviour; OnEnable and Start wait for SetEnabled.
    EXPECT_EQ(log, (Log{"a.Awake"}));
    r->SetEnabled(true);
    engine.Step(0.1f);
    EXPECT_EQ(log, (Log{"a.Awake", "a.OnEnable", "a.Start", "a.Update"}));
}

TEST(BehaviourLifecycleTest, ChangesDuringAPassAreDeferred) {
    Log log;  // outlives the engine, whose teardown still records
    Engine engine;
    SceneObject& o = engine.CreateObject("o");
    SceneObject& victimObject = engine.CreateObject("victim");
    // The spawner's object is created first and so updates first, which leaves the victim's update
    // still to come when it is destroyed.
    auto* spawner = o.AddBehaviour<Recorder>(&log, "spawner");
    auto* victim = victimObject.AddBehaviour<Recorder>(&log, "victim");
    // The spawner updates again in the second step, when the victim is already gone; the flag
    // keeps the hook from using that pointer and from adding a second child.
    bool spawned = false;
    spawner->onUpdate = [&](Recorder& self) {
        if (spawned)
            return;
        spawned = true;
        self.Object().CreateChild("new").AddBehaviour<Recorder>(&log, "new");
        victim->Object().Destroy();  // later in this pass: not updated any more
    };
    engine.Step(0.1f);
    // The new child wakes at once, inside the pass, but neither starts nor updates in this frame.
    // The victim has started, gets no update, and is taken down only after the pass.
    EXPECT_EQ(log, (Log{"spawner.Awake", "spawner.OnEnable", "victim.Awake", "victim.OnEnable",
                        "spawner.Start", "victim.Start", "spawner.Update", "new.Awake", "new.OnEnable",
                        "victim.OnDisable", "victim.OnDestroy"}));
    log.clear();
    engine.Step(0.1f);
    // The newcomer's Start comes even before the spawner's update, as starts precede all updates
    // of a frame.
    EXPECT_EQ(log, (Log{"new.Start", "spawner.Update", "new.Update"}));
}

// What the first behaviour's Start destroys, later in the same starts step, never starts.
TEST(BehaviourLifecycleTest, ABehaviourDestroyedEarlierInTheStartsStepDoesNotStart) {
    struct Case {
        const char* name;
        std::function<void(Recorder& victim)> destroy;
    };
    // Three ways to the same end: directly, through the owning object, and through an ancestor,
    // where the victim's own object is not the one destroyed.
    const Case cases[] = {
        {"the behaviour", [](Recorder& victim) { victim.Destroy(); }},
        {"its object", [](Recorder& victim) { victim.Object().Destroy(); }},
        {"its parent", [](Recorder& victim) { victim.Object().Parent()->Destroy(); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Log log;
        Engine engine;
        // Created before the victim, so its Start runs first, while the victim's is still due in
        // the same step.
        auto* killer = engine.CreateObject("killer").AddBehaviour<Recorder>(&log, "killer");
        SceneObject& parent = engine.CreateObject("parent");
        auto* victim = parent.CreateChild("victim").AddBehaviour<Recorder>(&log, "victim");
        killer->onStart = [&](Recorder&) { k.destroy(*victim); };
        engine.Step(0.1f);
        EXPECT_EQ(std::count(log.begin(), log.end(), "victim.Start"), 0);
        // The victim was awoken when added, so it is owed exactly one OnDestroy although it never
        // started.
        EXPECT_EQ(std::count(log.begin(), log.end(), "victim.OnDestroy"), 1);
    }
}

TEST(BehaviourLifecycleTest, OnDestroyRunsOnlyForAwokenBehaviours) {
    Log log;  // outlives the engine, whose teardown still records
    Engine engine;
    SceneObject& o = engine.CreateObject("o");
    o.SetActive(false);
    o.AddBehaviour<Recorder>(&log, "never");
    o.Destroy();
    engine.Step(0.1f);
    // Not even OnDisable is logged: a behaviour that was never awoken leaves without a call.
    EXPECT_TRUE(log.empty());
}

TEST(BehaviourLifecycleTest, FindsBehavioursByTypeAndInterface) {
    // Marker is no behaviour itself; only Marked joins the two, so a search for Marker has to look
    // through the interface.
    class Marker {
      public:
        virtual ~Marker() = default;
    };
    class Marked : public BehaviourOf<Marked>, public Marker {};
    Log log;  // outlives the engine, whose teardown still records
    Engine engine;
    SceneObject& o = engine.CreateObject("o");
    auto* r = o.AddBehaviour<Recorder>(&log, "r");
    auto* m1 = o.AddBehaviour<Marked>();
    auto* m2 = o.AddBehaviour<Marked>();
    EXPECT_EQ(o.GetBehaviour<Recorder>(), r);
    // Both are found, in the order they were added, and the recorder is left out.
    EXPECT_EQ(o.GetBehaviours<Marker>(), (std::vector<Marker*>{m1, m2}));
    EXPECT_EQ(engine.FindBehaviour<Marked>(), m1);
}

TEST(BehaviourLifecycleTest, FrameClockScalesGameTimeOnly) {
    Engine engine;
    engine.Clock().SetRealTimeSource([] { return 42.0; });
    // Each step of 0.2 s becomes 0.1 s of game time, so two steps give 0.2 s; the unscaled delta
    // stays 0.2 and the real time stays what its source says.
    engine.Clock().SetTimeScale(0.5f);
    engine.Step(0.2f);
    engine.Step(0.2f);
    EXPECT_NEAR(engine.Clock().Time(), 0.2, 1e-6);
    EXPECT_FLOAT_EQ(engine.Clock().DeltaTime(), 0.1f);
    EXPECT_FLOAT_EQ(engine.Clock().UnscaledDeltaTime(), 0.2f);
    EXPECT_EQ(engine.Clock().FrameCount(), 2u);
    EXPECT_EQ(engine.Clock().RealtimeSinceStartup(), 42.0);
}

// The slot is a template parameter so that each slot gives a type of its own: systems are looked
// up by type, and the test needs three of them side by side.
template <SystemSlot S>
class SlotRecorder : public FrameSystem {
  public:
    explicit SlotRecorder(Engine&) {}
    Log* log = nullptr;
    SystemSlot Slot() const override { return S; }
    void Tick(float) override {
        // The log is attached only after the system exists, so a tick without one is ignored.
        if (log)
            log->push_back(S == SystemSlot::Animation   ? "animation"
                           : S == SystemSlot::Particles ? "particles"
                                                        : "audio");
    }
};

// The wait moves the entry out of the frame that started the routine and into the next, the one
// being recorded.
Routine RecordRoutine(Log& log) {
    co_await NextFrame{};
    log.push_back("routine");
}

Task<> RecordTask(Log& log) {
    // Even a delay of zero suspends: the entry comes in the next frame's task step, not during
    // Start.
    co_await Delay{std::chrono::milliseconds(0)};
    log.push_back("task");
}

TEST(FrameOrderTest, OneFrameRunsItsStepsInTheDocumentedOrder) {
    Log log;
    Engine engine;
    // Registered out of slot order: the slot decides.
    engine.GetSystem<SlotRecorder<SystemSlot::Audio>>().log = &log;
    engine.GetSystem<SlotRecorder<SystemSlot::Particles>>().log = &log;
    engine.GetSystem<SlotRecorder<SystemSlot::Animation>>().log = &log;
    EXPECT_EQ(&engine.GetSystem<SlotRecorder<SystemSlot::Audio>>(),
              engine.FindSystem<SlotRecorder<SystemSlot::Audio>>());

    SceneObject& o = engine.CreateObject("o");
    auto* r = o.AddBehaviour<Recorder>(&log, "b");
    r->onStart = [&](Recorder& self) {
        self.StartRoutine(RecordRoutine(log));
        (void)RecordTask(log);
        // The tween lasts 0.15 s, so it is unfinished after the first step of 0.1 s and completes
        // in the second, at 0.2 s.
        DoMove(self.Object(), {1, 0, 0}, 0.15f).OnComplete([&] { log.push_back("tween"); });
    };
    // Destroys its own object at the start of the recorded frame. That OnDisable and OnDestroy
    // still come last, behind the systems, shows that destruction waits for the end of the frame.
    r->onUpdate = [&](Recorder& self) {
        if (engine.Clock().FrameCount() == 2)
            self.Object().Destroy();
    };
    engine.Step(0.1f);
    // Drops the waking, starting and first frame, so that only the second frame is compared.
    log.clear();
    engine.Step(0.1f);
    EXPECT_EQ(log, (Log{"b.Update", "routine", "task", "tween", "animation", "particles", "audio",
                        "b.OnDisable", "b.OnDestroy"}));
}

}  // namespace
}  // namespace engine
