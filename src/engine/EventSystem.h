// The input dispatcher: turns pointer events into handler calls on the objects under the pointer.
//
// A press hits interface elements first (overlay canvases by sort order, topmost element first), and only
// when none is hit, 3D objects through the main camera's ray against their colliders (nearest first).
// Handlers are found on the hit object or its nearest parent that has them (PointerHandlers.h).
// A drag begins when the pressed pointer has moved more than DragThreshold() pixels; begin-drag, drag
// (on every later move) and end-drag (on release) then go to the drag handler object found at the
// press. A release without a drag clicks the press handler object if the release is still over it.
// While disabled, no event reaches any handler, and a press or drag under way is dropped silently.
#pragma once

#include <optional>

#include <glm/glm.hpp>

#include "engine/Input.h"
#include "engine/PointerHandlers.h"
#include "engine/Ref.h"

namespace engine {

class Engine;
class SceneObject;

class EventSystem {
  public:
    explicit EventSystem(Engine& engine) : engine_(engine) {}

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    float DragThreshold() const { return dragThreshold_; }
    void SetDragThreshold(float pixels) { dragThreshold_ = pixels; }

    struct Hit {
        SceneObject* object = nullptr;
        bool ui = false;
        glm::vec3 worldPosition{0.0f};
        float distance = 0.0f;
    };
    // What a press at `screenPosition` would hit, interface first; none when nothing.
    std::optional<Hit> Raycast(glm::vec2 screenPosition) const;
    // The topmost interface element accepting hits at the point, or null.
    SceneObject* RaycastUi(glm::vec2 screenPosition) const;

    // The object holding keyboard focus (a text input), or null.
    SceneObject* Selected() const { return selected_.Get(); }
    void SetSelected(SceneObject* object);

    // Engine: dispatches one input event (called in the input step).
    void Process(const InputEvent& event);

  private:
    void PointerDown(glm::vec2 position);
    void PointerMove(glm::vec2 position);
    void PointerUp(glm::vec2 position);
    void Reset();

    Engine& engine_;
    bool enabled_ = true;
    float dragThreshold_ = 10.0f;
    bool pressed_ = false;
    PointerEventData data_;
    Ref<SceneObject> press_;
    Ref<SceneObject> drag_;
    Ref<SceneObject> hit_;
    Ref<SceneObject> selected_;
};

}  // namespace engine
