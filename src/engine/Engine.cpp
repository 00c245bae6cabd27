// The engine: scene creation and copying, the frame loop, services and shutdown.
#include "engine/Engine.h"

#include <algorithm>
#include <iterator>
#include <thread>

#include "core/Expects.h"
#include "engine/Backend.h"
#include "engine/Camera.h"
#include "engine/Light.h"
#include "engine/RoutineScheduler.h"
#include "engine/TaskScheduler.h"
#include "engine/ThreadPool.h"
#include "engine/Tween.h"

namespace engine {

namespace {
// Live engines of this thread, the current one last. An engine being stepped is pushed again for the
// frame, so several engines can share a thread and be destroyed in any order.
thread_local std::vector<Engine*> currentEngines;
}  // namespace

// Runs the scene: it owns the root objects, steps them through the fixed phases of a frame, and
// tears them down with their calls. Each phase that calls behaviours first collects the active
// ones into a list and rechecks them one by one, because a call may disable or destroy others.
// Destruction is queued during the frame and carried out in its last phase. A per-thread stack of
// engines tells code which engine it is running in.
Engine* Engine::Current() {
    return currentEngines.empty() ? nullptr : currentEngines.back();
}

Engine::CurrentScope::CurrentScope(Engine& engine) : engine_(&engine) {
    currentEngines.push_back(engine_);
}

Engine::CurrentScope::~CurrentScope() {
    // Its own entry: an engine made inside the scope stays, one destroyed inside it is gone already.
    const auto it = std::find(currentEngines.rbegin(), currentEngines.rend(), engine_);
    if (it != currentEngines.rend())
        currentEngines.erase(std::next(it).base());
}

Engine::Engine(unsigned workerThreads)
    : eventSystem_(*this),
      workers_(std::make_unique<ThreadPool>(workerThreads)),
      routines_(std::make_unique<RoutineScheduler>(*this)),
      tasks_(std::make_unique<TaskScheduler>(*this)),
      tweener_(std::make_unique<Tweener>()) {
    currentEngines.push_back(this);
}

Engine::~Engine() {
    currentEngines.push_back(this);  // the scene's last calls find this engine, whichever was current
    workers_->Shutdown();            // joins: no job can post a resumption from now on
    // Stopped before the scene goes, so that no routine or task resumes while objects are being
    // torn down.
    routines_->Shutdown();
    tasks_->Shutdown();
    // Tear the scene down with its calls, roots in reverse order of creation.
    while (!roots_.empty()) {
        std::unique_ptr<SceneObject> root = std::move(roots_.back());
        // Off the list before its calls run, so lookups from OnDestroy no longer find this root;
        // the local pointer keeps it alive until the calls are done. A root created by those calls
        // is picked up by the loop.
        roots_.pop_back();
        DestroySubtreeCalls(*root);
    }
    // Once more, for what the teardown calls may have started.
    routines_->Shutdown();
    tasks_->Shutdown();
    // These are plain pointers into the services, so they go before their owners do.
    systems_.clear();
    // Newest first, so a service can still rely on those added before it while it is destroyed.
    for (auto it = serviceOrder_.rbegin(); it != serviceOrder_.rend(); ++it)
        services_.erase(*it);
    // Removes every entry, both the constructor's and the one pushed above.
    std::erase(currentEngines, this);
}

// --- Scene ---

SceneObject& Engine::CreateObject(std::string name, SceneObject* parent) {
    EXPECTS(parent == nullptr || !parent->IsPendingDestroy(),
            "nothing is created under an object being destroyed");
    auto obj = std::make_unique<SceneObject>(*this, std::move(name));
    // Taken before the pointer is moved; the object itself stays where it is on the heap.
    SceneObject& ref = *obj;
    ref.parent_ = parent;
    (parent ? parent->children_ : roots_).push_back(std::move(obj));
    return ref;
}

// Works in three steps: copy the whole subtree silently, attach it to the tree, then let the
// copies remap their pointers before activation. No behaviour is thus activated while it still
// points into the original.
SceneObject& Engine::Instantiate(const SceneObject& original, SceneObject* parent) {
    EXPECTS(parent == nullptr || !parent->IsPendingDestroy(),
            "nothing is copied under an object being destroyed");
    CloneMap map;
    std::vector<Behaviour*> copies;

    // Copies objects (with their active flags) and behaviours without any call, then wires them.
    struct Builder {
        Engine& engine;
        CloneMap& map;
        std::vector<Behaviour*>& copies;
        std::unique_ptr<SceneObject> Copy(const SceneObject& o) {
            auto c = std::make_unique<SceneObject>(engine, o.name_);
            c->localPosition_ = o.localPosition_;
            c->localRotation_ = o.localRotation_;
            c->localScale_ = o.localScale_;
            c->active_ = o.active_;
            // Every copied object and behaviour is recorded, so that OnCloned can translate a
            // pointer to any of them. Those being destroyed are skipped and have no entry.
            map.AddObject(&o, c.get());
            for (const auto& b : o.behaviours_) {
                if (b->pendingDestroy_)
                    continue;
                std::unique_ptr<Behaviour> nb = b->Clone();
                nb->object_ = c.get();
                map.AddBehaviour(b.get(), nb.get());
                copies.push_back(nb.get());
                c->behaviours_.push_back(std::move(nb));
            }
            for (const auto& child : o.children_) {
                if (child->pendingDestroy_)
                    continue;
                auto cc = Copy(*child);
                cc->parent_ = c.get();
                c->children_.push_back(std::move(cc));
            }
            return c;
        }
    };
    Builder builder{*this, map, copies};
    std::unique_ptr<SceneObject> root = builder.Copy(original);
    root->name_ = original.name_ + "(Copy)";
    if (!parent) {
        // A copy without a parent takes the original's world placement: an original at x = 1 under
        // an unrotated, unscaled parent at x = 5 gives a root at x = 6. Under a given parent the
        // local values are kept as they are, relative to that parent.
        root->localPosition_ = original.Position();
        root->localRotation_ = original.Rotation();
        root->localScale_ = original.LossyScale();
    }
    root->parent_ = parent;
    SceneObject& ref = *root;
    (parent ? parent->children_ : roots_).push_back(std::move(root));

    // Behaviours may hold pointers into the original subtree; CloneMap maps them (see Behaviour.h).
    for (Behaviour* b : copies)
        b->OnCloned(map);
    // Must follow the OnCloned calls above, so that whatever activation sets off finds pointers
    // into the copy.
    ref.RefreshActivation();
    return ref;
}

SceneObject* Engine::GetRoot(size_t index) const {
    return index < roots_.size() ? roots_[index].get() : nullptr;
}

std::vector<SceneObject*> Engine::Roots() const {
    std::vector<SceneObject*> out;
    for (const auto& r : roots_)
        out.push_back(r.get());
    return out;
}

SceneObject* Engine::Find(std::string_view path) const {
    size_t slash = path.find('/');
    // For "A/B/C" this is "A", and the root of that name searches for "B/C". The first root with a
    // matching name decides the result. Without a slash the whole path is the name.
    std::string_view first = path.substr(0, slash);
    for (const auto& r : roots_)
        if (r->Name() == first)
            return slash == std::string_view::npos ? r.get() : r->Find(path.substr(slash + 1));
    return nullptr;
}

namespace {
// Depth first, an object before its children; inactive objects are found too.
SceneObject* FindByName(SceneObject& o, std::string_view name) {
    if (o.Name() == name)
        return &o;
    for (size_t i = 0; i < o.ChildCount(); ++i)
        if (SceneObject* f = FindByName(*o.GetChild(i), name))
            return f;
    return nullptr;
}
}  // namespace

SceneObject* Engine::FindObject(std::string_view name) const {
    for (const auto& r : roots_)
        if (SceneObject* f = FindByName(*r, name))
            return f;
    return nullptr;
}

Light* Engine::MainLight() const {
    for (Light* l : FindBehaviours<Light>())
        if (l->IsActiveAndEnabled() && !l->Object().IsPendingDestroy())
            return l;
    return nullptr;
}

Camera* Engine::MainCamera() const {
    // The first match in search order wins when several cameras are marked as main.
    for (Camera* c : FindBehaviours<Camera>())
        if (c->isMain && c->IsActiveAndEnabled() && !c->Object().IsPendingDestroy())
            return c;
    return nullptr;
}

// --- Frame loop ---

void Engine::CollectBehaviours(std::vector<Behaviour*>& out) const {
    std::vector<const SceneObject*> stack;
    // Pushed in reverse so that they pop in order: roots A and B, with A1 and A2 under A, come out
    // as A, A1, A2, B.
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it)
        stack.push_back(it->get());
    while (!stack.empty()) {
        const SceneObject* o = stack.back();
        stack.pop_back();
        // Skips the whole subtree, as its children are never pushed. Disabled behaviours of active
        // objects are still collected, and the callers filter them.
        if (!o->active_ || o->pendingDestroy_)
            continue;
        for (const auto& b : o->behaviours_)
            out.push_back(b.get());
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it)
            stack.push_back(it->get());
    }
}

void Engine::RunStarts() {
    std::vector<Behaviour*> list;
    CollectBehaviours(list);
    for (Behaviour* b : list)
        if (!b->started_ && !b->pendingDestroy_ && b->enabledState_ && !b->object_->pendingDestroy_) {
            // Set before the call, so Start runs once at most. A behaviour added during this pass
            // is not in the list; it starts next frame and gets no update until then.
            b->started_ = true;
            b->Start();
        }
}

void Engine::RunUpdates() {
    std::vector<Behaviour*> list;
    CollectBehaviours(list);
    for (Behaviour* b : list)
        if (b->started_ && !b->pendingDestroy_ && b->enabledState_ && !b->object_->pendingDestroy_)
            b->Update();
}

void Engine::RunLateUpdates() {
    std::vector<Behaviour*> list;
    CollectBehaviours(list);
    for (Behaviour* b : list)
        if (b->started_ && !b->pendingDestroy_ && b->enabledState_ && !b->object_->pendingDestroy_)
            b->LateUpdate();
}

void Engine::RunSystems(float dt) {
    for (SystemSlot slot : {SystemSlot::Animation, SystemSlot::Particles, SystemSlot::Audio}) {
        // A copy, since a Tick may add a service and so grow the list. It is taken anew for each
        // slot, so a system added during Animation can already tick in Particles.
        auto snapshot = systems_;
        for (FrameSystem* s : snapshot)
            if (s->Slot() == slot)
                s->Tick(dt);
    }
}

void Engine::QueueDestroy(SceneObject& object) {
    destroyQueue_.emplace_back(&object);
}
void Engine::QueueDestroy(Behaviour& behaviour) {
    behaviourDestroyQueue_.emplace_back(&behaviour);
}

// Each flag is cleared before its call, so retiring twice repeats nothing. OnDisable comes before
// OnDestroy, and a behaviour that never awoke gets no OnDestroy.
void Engine::RetireBehaviour(Behaviour& b) {
    if (b.enabledState_) {
        b.enabledState_ = false;
        b.OnDisable();
    }
    if (b.awoken_) {
        b.awoken_ = false;
        b.OnDestroy();
    }
}

void Engine::DestroySubtreeCalls(SceneObject& object) {
    // Marked first, so that CreateObject refuses new children here while the calls run.
    object.pendingDestroy_ = true;
    // Indexed, with the size read anew each time, because a call may add to the list and
    // invalidate iterators.
    for (size_t i = 0; i < object.behaviours_.size(); ++i)
        RetireBehaviour(*object.behaviours_[i]);
    for (size_t i = 0; i < object.children_.size(); ++i)
        DestroySubtreeCalls(*object.children_[i]);
}

void Engine::RunDestruction() {
    // Calls made here may destroy more; loop until nothing is left.
    while (!destroyQueue_.empty() || !behaviourDestroyQueue_.empty()) {
        // The batch is moved out, so calls made below queue into an empty list that the outer loop
        // picks up next.
        auto behaviours = std::move(behaviourDestroyQueue_);
        behaviourDestroyQueue_.clear();
        for (auto& ref : behaviours) {
            Behaviour* b = ref.Get();
            // Already gone, for instance when it was queued twice.
            if (!b)
                continue;
            RetireBehaviour(*b);
            auto& list = b->object_->behaviours_;
            std::erase_if(list, [b](const auto& p) { return p.get() == b; });
        }
        auto objects = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& ref : objects) {
            if (SceneObject* o = ref.Get())
                DestroySubtreeCalls(*o);
        }
        // A second pass, so that during the calls above all objects of the batch still exist. The
        // reference is read again because erasing a parent also frees a queued child.
        for (auto& ref : objects) {
            SceneObject* o = ref.Get();
            if (!o)
                continue;
            auto& list = o->parent_ ? o->parent_->children_ : roots_;
            std::erase_if(list, [o](const auto& p) { return p.get() == o; });
        }
    }
}

void Engine::Step(float unscaledDelta) {
    // A frame inside a frame would run the updates, routines and destruction of the outer one again
    // with half of them done; a frame on another thread would race the scene.
    INVARIANT(phase_ == FramePhase::Idle,
              "a frame never runs inside another (from a behaviour, routine or task)");
    INVARIANT(OnMainThread(), "frames run on the thread that made the engine");
    const CurrentScope current(*this);
    clock_.Advance(unscaledDelta);
    phase_ = FramePhase::Input;
    // Each event is applied and handled before the next, so a press and a release within one frame
    // are both seen with the input state of their moment.
    for (const InputEvent& e : input_.BeginFrame()) {
        input_.Apply(e);
        eventSystem_.Process(e);
    }
    phase_ = FramePhase::Starts;
    // After input, so behaviours created by an event handler can start and update in this same
    // frame.
    RunStarts();
    phase_ = FramePhase::Updates;
    RunUpdates();
    phase_ = FramePhase::Routines;
    routines_->Tick();
    phase_ = FramePhase::Tasks;
    tasks_->Tick();
    phase_ = FramePhase::Tweens;
    tweener_->Tick(clock_.DeltaTime());
    phase_ = FramePhase::Systems;
    RunSystems(clock_.DeltaTime());
    phase_ = FramePhase::LateUpdates;
    // After routines, tasks, tweens and systems, so late updates see what those moved this frame.
    RunLateUpdates();
    phase_ = FramePhase::Destruction;
    // Last, so objects destroyed during the frame stay valid for the phases before it.
    RunDestruction();
    phase_ = FramePhase::Idle;
}

bool Engine::RunFrame(Backend& backend, float unscaledDelta) {
    // The scene does not advance at all when the backend declines the frame.
    if (!backend.BeginFrame(*this))
        return false;
    Step(unscaledDelta);
    if (backend.Draw(*this)) {
        backend.Present();
        ++framesDrawn_;
    }
    // Moved out first, so a capture requested while these run waits for the next frame.
    auto captures = std::move(pendingCaptures_);
    pendingCaptures_.clear();
    for (const std::string& path : captures)
        backend.Capture(path);
    return !quit_;
}

bool Engine::WaitForWorkers(std::chrono::milliseconds timeout) {
    return workers_->WaitIdle(timeout);
}

void Engine::AddService(std::type_index type, std::unique_ptr<EngineService> service) {
    if (auto* system = dynamic_cast<FrameSystem*>(service.get()))
        systems_.push_back(system);
    // Remembers the order of adding, which the destructor walks backwards.
    serviceOrder_.push_back(type);
    services_.emplace(type, std::move(service));
}

}  // namespace engine
