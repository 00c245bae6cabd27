// Behaviours: the code attached to scene objects, called by the engine at fixed points of their life.
//
// Calls, for one behaviour:
//   Awake      once, when it is added to an object that is active in hierarchy, or else when its
//              object first becomes active in hierarchy. Also for each copy made by Instantiate.
//   OnEnable   right after Awake when enabled, and whenever it becomes active-and-enabled again
//              (SetEnabled(true), or its object becoming active in hierarchy).
//   Start      once, in the "pending starts" step of the first frame in which it is active-and-enabled
//              there (one added after that step, e.g. in an Update, starts in the next frame), before
//              its first Update.
//   Update     once per frame while active-and-enabled and started, in the updates step.
//   OnDisable  whenever it stops being active-and-enabled (SetEnabled(false), its object or a parent
//              deactivated, or before OnDestroy).
//   OnDestroy  once, when its object (or the behaviour itself) is destroyed at the end of the frame;
//              only for behaviours whose Awake ran.
// Order between behaviours: objects in tree order (roots in creation order, then depth-first, parents
// before children), and on one object in the order the behaviours were added. The same order holds
// for Awake/OnEnable when a subtree is activated or instantiated, and for OnDisable/OnDestroy.
// Changes during a pass are deferred: the starts and updates steps each walk a list taken when the
// step begins; a behaviour added during the step is started next frame, one disabled or destroyed
// during the step (or whose object is pending destruction) is skipped from then on, and destruction
// itself happens in the destruction step. Routines are stopped or not by their owner only (see Routine.h):
// deactivating an object does not stop its routines.
//
// Copies: Instantiate copies every behaviour through Clone() (copy construction by default via
// BehaviourOf<T>), so field values are kept. References to objects or behaviours inside the copied
// subtree can be redirected to their copies in OnCloned, which runs on every copy before any Awake.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/Routine.h"

namespace engine {

class Engine;
class SceneObject;

// Maps objects and behaviours of an instantiated original subtree to their copies.
class CloneMap {
  public:
    // The copy of `original` when it lies in the copied subtree, else `original` itself.
    SceneObject* Remap(SceneObject* original) const;
    template <class T>
    T* Remap(T* original) const {
        auto it = behaviours_.find(original);
        return it == behaviours_.end() ? original : static_cast<T*>(it->second);
    }
    void AddObject(const SceneObject* original, SceneObject* copy) { objects_[original] = copy; }
    void AddBehaviour(const void* original, void* copy) { behaviours_[original] = copy; }

  private:
    std::unordered_map<const SceneObject*, SceneObject*> objects_;
    std::unordered_map<const void*, void*> behaviours_;
};

class Behaviour {
  public:
    Behaviour() = default;
    virtual ~Behaviour() = default;
    // Copies the user-visible state only (the enabled flag); the copy is unattached and un-awoken.
    Behaviour(const Behaviour& other) : enabled_(other.enabled_) {}
    Behaviour& operator=(const Behaviour&) = delete;

    // A fresh copy of this behaviour with its field values, for Instantiate.
    virtual std::unique_ptr<Behaviour> Clone() const = 0;
    // Called on a copy after the whole subtree has been copied, before Awake.
    virtual void OnCloned(const CloneMap& map) { (void)map; }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    // After the frame's routines, tweens and animation: for what must follow where others ended up.
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    SceneObject& Object() const { return *object_; }
    Engine& GetEngine() const;
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled, and its object active in hierarchy.
    bool IsActiveAndEnabled() const;
    // Removes this behaviour from its object at the end of the frame.
    void Destroy();
    bool IsPendingDestroy() const { return pendingDestroy_; }
    std::weak_ptr<const void> LifeToken() const { return life_; }

    // Starts a routine owned by this behaviour; its first step runs inside this call. The routine is
    // resumed by the frame loop; it never resumes after Stop() or after this behaviour is destroyed.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle& handle) { handle.Stop(); }
    void StopAllRoutines();

  private:
    friend class SceneObject;
    friend class Engine;

    SceneObject* object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledState_ = false;  // OnEnable called and not yet matched by OnDisable
    bool pendingDestroy_ = false;
    std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
};

// Gives a behaviour its Clone() by copy construction: `class Spin : public BehaviourOf<Spin> {...}`.
// `Base` lets a behaviour derive from another behaviour: BehaviourOf<Derived, Parent>.
template <class Derived, class Base = Behaviour>
class BehaviourOf : public Base {
  public:
    using Base::Base;
    std::unique_ptr<Behaviour> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

}  // namespace engine
