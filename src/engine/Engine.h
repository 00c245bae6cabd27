// The engine: owns the scene, the clock, input, routines, tasks, tweens and per-frame systems, and
// runs the frame loop.
//
// One frame (Step), in this order:
//   1. input        queued pointer/key/text events update Input and are dispatched by the EventSystem
//   2. starts       Start() of behaviours not started yet (see Behaviour.h)
//   3. updates      Update() of active-and-enabled behaviours
//   4. routines     frame-stepped routines whose wait is over
//   5. tasks        tasks whose Delay is over, or whose worker job has finished, resume
//   6. tweens       running tweens advance; finished ones complete and call back
//   7. systems      SystemSlot::Animation, then Particles, then Audio
//   8. destruction  objects and behaviours destroyed during the frame get OnDisable/OnDestroy and go
// RunFrame adds: backend.BeginFrame (polls events) before 1, then backend.Draw, Present (unless the
// backend found nothing changed on screen and drew nothing), and the screen captures requested during
// the frame after 8.
// Everything here is main-thread only, except the thread pool's jobs.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/EventSystem.h"
#include "engine/FrameClock.h"
#include "engine/FrameSystem.h"
#include "engine/Input.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"

namespace engine {

class Backend;
class Camera;
class Light;
class RoutineScheduler;
class TaskScheduler;
class ThreadPool;
class Tweener;

class Engine {
  public:
    // `workerThreads` 0 picks a small number from the hardware.
    explicit Engine(unsigned workerThreads = 0);
    // Stops the workers, destroys pending routines and tasks, then the scene (OnDisable/OnDestroy), as
    // the current engine.
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine being stepped on this thread, else the one most recently constructed and still alive;
    // tasks and the game's static helpers use it to find their engine. Null when none.
    static Engine* Current();
    // Makes `engine` the current one on this thread until the scope ends (Step does so for its frame),
    // for a host that drives one of several engines outside their frames.
    class CurrentScope {
      public:
        explicit CurrentScope(Engine& engine);
        ~CurrentScope();
        CurrentScope(const CurrentScope&) = delete;
        CurrentScope& operator=(const CurrentScope&) = delete;

      private:
        Engine* engine_;
    };

    // --- Scene ---
    // A new active object under `parent`, or a new root when null.
    SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
    // Copies `original` with its whole subtree and behaviours (fields kept, see Behaviour.h). The copy
    // is named after the original with the suffix "(Copy)" and keeps its active flag. Without a parent
    // it becomes a root placed where the original is in the world; with one it goes under `parent`
    // keeping the original's local placement. Calls: OnCloned on every copied behaviour, then
    // Awake/OnEnable in tree order for those active in hierarchy.
    SceneObject& Instantiate(const SceneObject& original, SceneObject* parent = nullptr);
    size_t RootCount() const { return roots_.size(); }
    SceneObject* GetRoot(size_t index) const;
    std::vector<SceneObject*> Roots() const;
    // '/'-separated path whose first name is a root's ("Canvas/TitleMenu/Difficulty"); null if missing.
    SceneObject* Find(std::string_view path) const;
    // First object named `name` anywhere in the scene (depth-first over the roots), inactive included.
    SceneObject* FindObject(std::string_view name) const;
    // First behaviour of type T on an object active in hierarchy, in tree order.
    template <class T>
    T* FindBehaviour() const {
        for (const auto& r : roots_)
            if (auto* t = r->GetBehaviourInChildren<T>())
                return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindBehaviours(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const auto& r : roots_)
            for (T* t : r->GetBehavioursInChildren<T>(includeInactive))
                out.push_back(t);
        return out;
    }
    // The first active-and-enabled camera marked main, in tree order; null when none.
    Camera* MainCamera() const;
    // The first active-and-enabled light in tree order, which backends light the scene with; null
    // when none (they use a default).
    Light* MainLight() const;

    // --- Frame loop ---
    // Runs one frame of `unscaledDelta` seconds without a backend (tests and the headless backend).
    void Step(float unscaledDelta);
    // One full frame with a backend; false when the backend reports that the program should end, or
    // Quit() was called. A game's hosts call it through their GameHost (Step, Run); engine-only hosts
    // pace it with RunPaced (engine/PacedLoop.h).
    bool RunFrame(Backend& backend, float unscaledDelta);
    // Asks the loop to end after this frame (RunFrame returns false from then on).
    void Quit() { quit_ = true; }
    // Forgets an earlier Quit, for a host that runs the loop again.
    void ClearQuit() { quit_ = false; }
    // Frames RunFrame had the backend draw and present; frames that changed nothing on screen are not
    // drawn (see Backend::Draw), though they are stepped and counted by the clock.
    uint64_t FramesDrawn() const { return framesDrawn_; }
    bool QuitRequested() const { return quit_; }
    // The step of the current frame being run; FramePhase::Idle outside Step.
    enum class FramePhase {
        Idle,
        Input,
        Starts,
        Updates,
        Routines,
        Tasks,
        Tweens,
        Systems,
        LateUpdates,
        Destruction
    };
    FramePhase Phase() const { return phase_; }
    // True on the thread that made the engine: the one its frames, routines and tasks run on.
    bool OnMainThread() const { return std::this_thread::get_id() == mainThread_; }

    // --- Services ---
    FrameClock& Clock() { return clock_; }
    const FrameClock& Clock() const { return clock_; }
    Input& GetInput() { return input_; }
    const Input& GetInput() const { return input_; }
    EventSystem& GetEventSystem() { return eventSystem_; }
    Screen& GetScreen() { return screen_; }
    const Screen& GetScreen() const { return screen_; }
    Tweener& Tweens() { return *tweener_; }
    RoutineScheduler& Routines() { return *routines_; }
    TaskScheduler& Tasks() { return *tasks_; }
    ThreadPool& Workers() { return *workers_; }
    // Blocks until no worker job is queued or running (their results resume in the next Step's tasks
    // step); false on time-out.
    bool WaitForWorkers(std::chrono::milliseconds timeout);

    // The engine's one instance of service T, created on first use from this engine. FrameSystems are
    // ticked in their slot from then on.
    template <class T>
    T& GetSystem() {
        auto it = services_.find(std::type_index(typeid(T)));
        if (it != services_.end())
            return static_cast<T&>(*it->second);
        auto owned = std::make_unique<T>(*this);
        T& ref = *owned;
        AddService(std::type_index(typeid(T)), std::move(owned));
        return ref;
    }
    template <class T>
    T* FindSystem() const {
        auto it = services_.find(std::type_index(typeid(T)));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    // --- Screen capture ---
    // Asks for a PNG of this frame, written by the backend after the frame is drawn.
    void RequestCapture(std::string path) { pendingCaptures_.push_back(std::move(path)); }
    const std::vector<std::string>& PendingCaptures() const { return pendingCaptures_; }

  private:
    friend class SceneObject;
    friend class Behaviour;

    void AddService(std::type_index type, std::unique_ptr<EngineService> service);
    void RunStarts();
    void RunUpdates();
    void RunLateUpdates();
    void RunSystems(float dt);
    void RunDestruction();
    void QueueDestroy(SceneObject& object);
    void QueueDestroy(Behaviour& behaviour);
    void CollectBehaviours(std::vector<Behaviour*>& out) const;
    // OnDisable (if enabled) then OnDestroy (if awoken), each at most once.
    void RetireBehaviour(Behaviour& behaviour);
    void DestroySubtreeCalls(SceneObject& object);

    FrameClock clock_;
    Input input_;
    EventSystem eventSystem_;
    Screen screen_;
    std::unique_ptr<ThreadPool> workers_;
    std::unique_ptr<RoutineScheduler> routines_;
    std::unique_ptr<TaskScheduler> tasks_;
    std::unique_ptr<Tweener> tweener_;
    std::vector<std::unique_ptr<SceneObject>> roots_;
    std::vector<Ref<SceneObject>> destroyQueue_;
    std::vector<Ref<Behaviour>> behaviourDestroyQueue_;
    std::unordered_map<std::type_index, std::unique_ptr<EngineService>> services_;
    std::vector<std::type_index> serviceOrder_;
    std::vector<FrameSystem*> systems_;
    std::vector<std::string> pendingCaptures_;
    FramePhase phase_ = FramePhase::Idle;
    std::thread::id mainThread_ = std::this_thread::get_id();
    bool quit_ = false;
    uint64_t framesDrawn_ = 0;
};

}  // namespace engine
