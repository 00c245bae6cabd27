// Scene objects: hierarchy, transforms, activation calls and deferred destruction.
#include "engine/SceneObject.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "core/Expects.h"
#include "engine/Engine.h"

namespace engine {

// Runs the scene tree, where a node is owned by a unique_ptr in its parent's children_ or in
// engine_->roots_, and parent_ is a plain pointer back up. Only local transforms are stored; world
// values are worked out by walking up the parents on every call, so moving a parent needs no
// update below it. Changes of activity or parent end in RefreshActivation, which compares the
// behaviours' awoken_ and enabledState_ flags with the present state and makes the calls still
// due. Destroy only marks and queues.
SceneObject::SceneObject(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

SceneObject* SceneObject::GetChild(size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
}

std::vector<SceneObject*> SceneObject::Children() const {
    std::vector<SceneObject*> out;
    out.reserve(children_.size());
    for (const auto& c : children_)
        out.push_back(c.get());
    return out;
}

size_t SceneObject::SiblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : engine_->roots_;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this)
            return i;
    return 0;
}

SceneObject* SceneObject::Root() {
    SceneObject* o = this;
    while (o->parent_)
        o = o->parent_;
    return o;
}

SceneObject* SceneObject::FindChild(std::string_view name) const {
    for (const auto& c : children_)
        if (c->name_ == name)
            return c.get();
    return nullptr;
}

// Each pass cuts one name off the front: "A/B" looks up "A", then "B", whose missing slash empties
// the path and ends the loop. Empty parts stay on the current object, so "A//B" and "/A/B" find
// the same object as "A/B".
SceneObject* SceneObject::Find(std::string_view path) const {
    const SceneObject* o = this;
    while (!path.empty() && o) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        o = part.empty() ? o : o->FindChild(part);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<SceneObject*>(o);
}

bool SceneObject::IsChildOf(const SceneObject* ancestor) const {
    for (const SceneObject* o = this; o; o = o->parent_)
        if (o == ancestor)
            return true;
    return false;
}

bool SceneObject::SetParent(SceneObject* parent, bool worldPositionStays) {
    if (parent == parent_)
        return true;
    // IsChildOf counts the object itself, so this also refuses `parent == this`. A cycle would
    // make every walk up parent_ endless.
    if (parent && parent->IsChildOf(this))
        return false;
    EXPECTS(parent == nullptr || !parent->pendingDestroy_ || pendingDestroy_,
            "nothing is moved under an object being destroyed");
    // World values depend on the parent_ chain, so they must be read before the object is
    // relinked.
    glm::vec3 worldPos = Position();
    glm::quat worldRot = Rotation();
    glm::vec3 worldScale = LossyScale();

    auto& from = parent_ ? parent_->children_ : engine_->roots_;
    auto it = std::find_if(from.begin(), from.end(), [this](const auto& p) { return p.get() == this; });
    // Ownership is taken out of the old list first; erasing the slot while it still held the
    // pointer would delete this object.
    std::unique_ptr<SceneObject> self = std::move(*it);
    from.erase(it);
    auto& to = parent ? parent->children_ : engine_->roots_;
    to.push_back(std::move(self));
    parent_ = parent;

    if (worldPositionStays) {
        // These setters convert through parent_, so they must run after it points to the new
        // parent.
        SetPosition(worldPos);
        SetRotation(worldRot);
        glm::vec3 parentScale = parent_ ? parent_->LossyScale() : glm::vec3(1.0f);
        // World scale 6 under a parent of scale 3 is stored as 2. An axis the parent flattens to 0
        // gets 0 instead of a division by zero.
        localScale_ = glm::vec3(parentScale.x != 0.0f ? worldScale.x / parentScale.x : 0.0f,
                                parentScale.y != 0.0f ? worldScale.y / parentScale.y : 0.0f,
                                parentScale.z != 0.0f ? worldScale.z / parentScale.z : 0.0f);
    }
    // The new parents may differ in activity: moving from an active to an inactive parent runs
    // OnDisable here, and the reverse runs Awake or OnEnable.
    RefreshActivation();
    return true;
}

void SceneObject::SetAsLastSibling() {
    auto& list = parent_ ? parent_->children_ : engine_->roots_;
    auto it = std::find_if(list.begin(), list.end(), [this](const auto& p) { return p.get() == this; });
    // Rotating by one keeps the order of the others: moving B in A B C D gives A C D B.
    std::rotate(it, it + 1, list.end());
}

SceneObject& SceneObject::CreateChild(std::string name) {
    return engine_->CreateObject(std::move(name), this);
}

// --- Transform ---

glm::mat4 SceneObject::LocalMatrix() const {
    // Builds translation * rotation * scale, so a point is scaled first, then rotated, then moved.
    glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition_);
    m *= glm::mat4_cast(localRotation_);
    return glm::scale(m, localScale_);
}

glm::mat4 SceneObject::LocalToWorld() const {
    return parent_ ? parent_->LocalToWorld() * LocalMatrix() : LocalMatrix();
}

glm::mat4 SceneObject::WorldToLocal() const {
    return glm::inverse(LocalToWorld());
}

glm::vec3 SceneObject::Position() const {
    return parent_ ? glm::vec3(parent_->LocalToWorld() * glm::vec4(localPosition_, 1.0f)) : localPosition_;
}

glm::quat SceneObject::Rotation() const {
    return parent_ ? parent_->Rotation() * localRotation_ : localRotation_;
}

glm::vec3 SceneObject::LossyScale() const {
    return parent_ ? parent_->LossyScale() * localScale_ : localScale_;
}

void SceneObject::SetPosition(glm::vec3 worldPosition) {
    localPosition_ =
        parent_ ? glm::vec3(parent_->WorldToLocal() * glm::vec4(worldPosition, 1.0f)) : worldPosition;
}

void SceneObject::SetRotation(glm::quat worldRotation) {
    // Solves world = parent * local for the local part. Normalizing keeps the stored quaternion at
    // unit length despite rounding.
    localRotation_ =
        glm::normalize(parent_ ? glm::inverse(parent_->Rotation()) * worldRotation : worldRotation);
}

glm::vec3 SceneObject::Forward() const {
    return Rotation() * glm::vec3(0.0f, 0.0f, 1.0f);
}
glm::vec3 SceneObject::Up() const {
    return Rotation() * glm::vec3(0.0f, 1.0f, 0.0f);
}
glm::vec3 SceneObject::Right() const {
    return Rotation() * glm::vec3(1.0f, 0.0f, 0.0f);
}

glm::vec3 SceneObject::TransformPoint(glm::vec3 local) const {
    return glm::vec3(LocalToWorld() * glm::vec4(local, 1.0f));
}

glm::vec3 SceneObject::InverseTransformPoint(glm::vec3 world) const {
    return glm::vec3(WorldToLocal() * glm::vec4(world, 1.0f));
}

// --- Activity ---

bool SceneObject::ActiveInHierarchy() const {
    for (const SceneObject* o = this; o; o = o->parent_)
        if (!o->active_)
            return false;
    return true;
}

// Under an inactive parent this changes only the flag; the calls follow once the whole chain is
// active.
void SceneObject::SetActive(bool active) {
    if (active_ == active)
        return;
    active_ = active;
    RefreshActivation();
}

void SceneObject::RefreshActivation() {
    const bool activeNow = ActiveInHierarchy();
    // Index loops: a call may add behaviours or children, which are then visited too.
    for (size_t i = 0; i < behaviours_.size(); ++i) {
        // The raw pointer stays valid if a call adds behaviours, since growing the vector moves
        // the unique_ptrs and not the behaviours.
        Behaviour* b = behaviours_[i].get();
        if (activeNow) {
            if (!b->awoken_) {
                // Set before the call, so that a nested RefreshActivation, started from inside
                // Awake, doesn't run Awake twice.
                b->awoken_ = true;
                b->Awake();
            }
            // Activity is asked again because Awake may have deactivated the object, which makes
            // activeNow out of date.
            if (b->enabled_ && !b->enabledState_ && !b->pendingDestroy_ && ActiveInHierarchy()) {
                b->enabledState_ = true;
                b->OnEnable();
            }
        } else if (b->enabledState_) {
            b->enabledState_ = false;
            b->OnDisable();
        }
    }
    // Children switched off themselves are skipped: their subtree is inactive whatever happens
    // above it.
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i]->active_)
            children_[i]->RefreshActivation();
}

// --- Behaviours ---

Behaviour* SceneObject::AttachBehaviour(std::unique_ptr<Behaviour> behaviour) {
    // It would get Awake and OnEnable, then go with the object at the end of the frame.
    EXPECTS(!pendingDestroy_, "no behaviour is added to an object being destroyed");
    Behaviour* b = behaviour.get();
    // Set before Awake, so the behaviour already knows its object there. On an inactive object no
    // call is made now; RefreshActivation makes them later.
    b->object_ = this;
    behaviours_.push_back(std::move(behaviour));
    if (ActiveInHierarchy()) {
        b->awoken_ = true;
        b->Awake();
        // Awake may already have led to OnEnable, for instance by switching the object off and on
        // again; enabledState_ then prevents a second call.
        if (b->enabled_ && !b->enabledState_ && !b->pendingDestroy_ && ActiveInHierarchy()) {
            b->enabledState_ = true;
            b->OnEnable();
        }
    }
    return b;
}

Behaviour* SceneObject::GetBehaviourAt(size_t index) const {
    return index < behaviours_.size() ? behaviours_[index].get() : nullptr;
}

// --- Destruction ---

void SceneObject::Destroy() {
    if (pendingDestroy_)
        return;
    // Only the top of the subtree is queued, so the calls run parents first.
    std::vector<SceneObject*> stack{this};
    // Marks the whole subtree at once, so descendants report IsPendingDestroy right away and a
    // later Destroy on one of them queues nothing.
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        o->pendingDestroy_ = true;
        for (auto& c : o->children_)
            stack.push_back(c.get());
    }
    engine_->QueueDestroy(*this);
}

}  // namespace engine
