// A node of the scene tree: name, parent and ordered children, transform, activity and behaviours.
//
// Coordinates: the world is left-handed, +X right, +Y up, +Z forward (a camera with identity rotation
// looks along +Z with +X to its right). Rotations are unit quaternions applied as q * v.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/Behaviour.h"
#include "engine/Ref.h"

namespace engine {

class Engine;

// Objects are made by Engine::CreateObject / Engine::Instantiate (or CreateChild), never directly, so
// that their behaviours receive their calls. A parent owns its children; the engine owns the roots.
// Destroy() is deferred to the end of the frame (see Behaviour.h for the order of calls).
class SceneObject {
  public:
    SceneObject(Engine& engine, std::string name);  // use Engine::CreateObject instead
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    Engine& GetEngine() const { return *engine_; }
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // --- Hierarchy ---
    SceneObject* Parent() const { return parent_; }
    size_t ChildCount() const { return children_.size(); }
    SceneObject* GetChild(size_t index) const;  // null when out of range
    std::vector<SceneObject*> Children() const;
    // Index among the parent's children (or among the engine's roots).
    size_t SiblingIndex() const;
    // The top of this object's tree (itself when it has no parent).
    SceneObject* Root();
    // First direct child named `name`, inactive ones included; null when none.
    SceneObject* FindChild(std::string_view name) const;
    // Follows a '/'-separated path of child names below this object ("Effects/SimpleQuadPoison");
    // an empty path gives this object; null when a step is missing.
    SceneObject* Find(std::string_view path) const;
    // True when `ancestor` is this object or one of its parents.
    bool IsChildOf(const SceneObject* ancestor) const;
    // Moves this object under `parent` (null: makes it a root), appended last. With
    // `worldPositionStays` the world position, rotation and scale are kept, else the local ones.
    // Moving an object under itself or one of its descendants is refused (returns false).
    bool SetParent(SceneObject* parent, bool worldPositionStays = true);
    // Moves this object to the end of its siblings (drawn last, on top, among interface elements).
    void SetAsLastSibling();
    // Creates a new active child (see Engine::CreateObject).
    SceneObject& CreateChild(std::string name);

    // --- Transform ---
    glm::vec3 LocalPosition() const { return localPosition_; }
    glm::quat LocalRotation() const { return localRotation_; }
    glm::vec3 LocalScale() const { return localScale_; }
    void SetLocalPosition(glm::vec3 p) { localPosition_ = p; }
    void SetLocalRotation(glm::quat q) { localRotation_ = glm::normalize(q); }
    void SetLocalScale(glm::vec3 s) { localScale_ = s; }
    glm::vec3 Position() const;    // world position
    glm::quat Rotation() const;    // world rotation
    glm::vec3 LossyScale() const;  // world scale, ignoring skew
    void SetPosition(glm::vec3 worldPosition);
    void SetRotation(glm::quat worldRotation);
    glm::mat4 LocalMatrix() const;
    glm::mat4 LocalToWorld() const;
    glm::mat4 WorldToLocal() const;
    glm::vec3 Forward() const;  // world +Z of this object
    glm::vec3 Up() const;
    glm::vec3 Right() const;
    glm::vec3 TransformPoint(glm::vec3 local) const;
    glm::vec3 InverseTransformPoint(glm::vec3 world) const;

    // --- Activity ---
    bool ActiveSelf() const { return active_; }
    // True when this object and all its parents are active.
    bool ActiveInHierarchy() const;
    // Activating may run Awake/OnEnable below it; deactivating runs OnDisable (see Behaviour.h).
    void SetActive(bool active);

    // --- Behaviours ---
    // Adds a behaviour built from `args`. Awake and OnEnable run inside this call when the object is
    // active in hierarchy, else when it first becomes so. To configure fields before Awake, build the
    // object inactive, set the fields, then activate it, or pass a ready unique_ptr.
    template <class T, class... Args>
    T* AddBehaviour(Args&&... args) {
        return static_cast<T*>(AttachBehaviour(std::make_unique<T>(std::forward<Args>(args)...)));
    }
    template <class T>
    T* AddBehaviour(std::unique_ptr<T> behaviour) {
        return static_cast<T*>(AttachBehaviour(std::move(behaviour)));
    }
    // First behaviour of type T (or derived from it, or implementing interface T) in the order they
    // were added; null when none. Behaviours pending destruction are still found until destroyed.
    template <class T>
    T* GetBehaviour() const {
        for (const auto& b : behaviours_)
            if (auto* t = dynamic_cast<T*>(b.get()))
                return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetBehaviours() const {
        std::vector<T*> out;
        for (const auto& b : behaviours_)
            if (auto* t = dynamic_cast<T*>(b.get()))
                out.push_back(t);
        return out;
    }
    // Depth-first (pre-order) over this object and its descendants; inactive ones only if asked.
    template <class T>
    T* GetBehaviourInChildren(bool includeInactive = false) const {
        auto all = GetBehavioursInChildren<T>(includeInactive);
        return all.empty() ? nullptr : all.front();
    }
    template <class T>
    std::vector<T*> GetBehavioursInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    // First behaviour of type T on this object or the nearest parent that has one.
    template <class T>
    T* GetBehaviourInParent() const {
        for (const SceneObject* o = this; o; o = o->parent_)
            if (auto* t = o->GetBehaviour<T>())
                return t;
        return nullptr;
    }
    size_t BehaviourCount() const { return behaviours_.size(); }
    Behaviour* GetBehaviourAt(size_t index) const;

    // --- Destruction ---
    // Marks this object and its subtree for destruction at the end of the frame.
    void Destroy();
    bool IsPendingDestroy() const { return pendingDestroy_; }
    std::weak_ptr<const void> LifeToken() const { return life_; }

  private:
    friend class Engine;
    friend class Behaviour;

    Behaviour* AttachBehaviour(std::unique_ptr<Behaviour> behaviour);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !ActiveInHierarchy())
            return;
        for (const auto& b : behaviours_)
            if (auto* t = dynamic_cast<T*>(b.get()))
                out.push_back(t);
        for (const auto& c : children_)
            c->CollectInChildren<T>(out, includeInactive);
    }
    // Runs Awake / OnEnable / OnDisable on this subtree after a change of activity.
    void RefreshActivation();

    Engine* engine_;
    std::string name_;
    SceneObject* parent_ = nullptr;
    std::vector<std::unique_ptr<SceneObject>> children_;
    std::vector<std::unique_ptr<Behaviour>> behaviours_;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    bool active_ = true;
    bool pendingDestroy_ = false;
    std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
};

}  // namespace engine
