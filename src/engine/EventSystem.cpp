// Pointer dispatch: hit testing (interface first, then colliders) and handler delivery.
#include "engine/EventSystem.h"

#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/Collider.h"
#include "engine/Engine.h"
#include "engine/Graphic.h"
#include "engine/OpacityGroup.h"
#include "engine/RectTransform.h"

namespace engine {

namespace {

// Active-and-enabled behaviours of `object` implementing H.
template <class H>
std::vector<H*> HandlersOn(SceneObject* object) {
    std::vector<H*> out;
    if (!object)
        return out;
    // H is a handler interface, so the enabled and destroyed states are reached by casting across
    // to Behaviour; an implementer that is no Behaviour is skipped.
    for (H* h : object->GetBehaviours<H>())
        if (auto* b = dynamic_cast<Behaviour*>(h); b && b->IsActiveAndEnabled() && !b->IsPendingDestroy())
            out.push_back(h);
    return out;
}

// The hit object or its nearest parent with an active handler of H.
template <class H>
SceneObject* HandlerObject(SceneObject* hit) {
    // Climbs from the hit towards the root. An object whose handlers are all disabled counts as
    // having none, so the search goes on to its parent.
    for (SceneObject* o = hit; o; o = o->Parent())
        if (!HandlersOn<H>(o).empty())
            return o;
    return nullptr;
}

// One of the three drag interfaces is enough, so an object that handles only the end of a drag
// still captures it.
SceneObject* DragObject(SceneObject* hit) {
    for (SceneObject* o = hit; o; o = o->Parent())
        if (!HandlersOn<IBeginDragHandler>(o).empty() || !HandlersOn<IDragHandler>(o).empty() ||
            !HandlersOn<IEndDragHandler>(o).empty())
            return o;
    return nullptr;
}

template <class H, class F>
void Send(SceneObject* object, F&& call) {
    // The handlers are gathered before the first call, so each is tested again just before its
    // own: an earlier one may have disabled it. A null object gives an empty list and nothing is
    // sent.
    for (H* h : HandlersOn<H>(object)) {
        auto* b = dynamic_cast<Behaviour*>(h);
        if (b && b->IsActiveAndEnabled())
            call(*h);
    }
}

}  // namespace

void EventSystem::SetEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    // The gesture is forgotten without a pointer-up or end-drag call. Handlers may do this in the
    // middle of a dispatch, which is why PointerMove tests enabled_ again after begin-drag.
    if (!enabled)
        Reset();
}

// Clears the gesture only; the selection and the enabled state outlive it.
void EventSystem::Reset() {
    pressed_ = false;
    data_ = PointerEventData{};
    press_ = nullptr;
    drag_ = nullptr;
    hit_ = nullptr;
}

SceneObject* EventSystem::RaycastUi(glm::vec2 screenPosition) const {
    auto canvases = Canvas::All(engine_);
    // Both lists are walked from the back, where the topmost canvas and element are. An element
    // that refuses the hit does not block: the search continues with what lies beneath it.
    for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
        if ((*c)->renderMode != Canvas::RenderMode::ScreenSpaceOverlay)
            continue;
        auto graphics = (*c)->HitList();
        for (auto g = graphics.rbegin(); g != graphics.rend(); ++g) {
            Graphic* graphic = *g;
            RectTransform* rect = graphic->Rect();
            if (!graphic->raycastTarget || !rect)
                continue;
            if (rect->ScreenRect().Contains(screenPosition) &&
                OpacityGroup::AllowsRaycasts(graphic->Object()))
                return &graphic->Object();
        }
    }
    return nullptr;
}

// An interface hit ends the search, so interface elements shield the 3D scene behind them. Without
// a main camera only the interface can be hit.
std::optional<EventSystem::Hit> EventSystem::Raycast(glm::vec2 screenPosition) const {
    if (SceneObject* ui = RaycastUi(screenPosition))
        return Hit{ui, true, glm::vec3(0.0f), 0.0f};
    Camera* camera = engine_.MainCamera();
    if (!camera)
        return std::nullopt;
    Ray ray = camera->ScreenPointToRay(screenPosition);
    auto hit = RaycastScene(engine_, ray, camera->farClipPlane);
    if (!hit)
        return std::nullopt;
    return Hit{hit->object, false, hit->point, hit->distance};
}

void EventSystem::SetSelected(SceneObject* object) {
    SceneObject* old = selected_.Get();
    if (old == object)
        return;
    // Changed before the old object is told, so OnDeselect already sees the new selection, and a
    // nested call with the same object returns at once.
    selected_ = object;
    if (old)
        for (IDeselectHandler* h : old->GetBehaviours<IDeselectHandler>())
            h->OnDeselect();
}

void EventSystem::Process(const InputEvent& event) {
    if (!enabled_)
        return;
    switch (event.type) {
        case InputEvent::Type::PointerDown:
            PointerDown(event.position);
            break;
        case InputEvent::Type::PointerMove:
            PointerMove(event.position);
            break;
        case InputEvent::Type::PointerUp:
            PointerUp(event.position);
            break;
        // Other event types have no handlers here; Step has already applied them to Input.
        default:
            break;
    }
}

void EventSystem::PointerDown(glm::vec2 position) {
    // Drops whatever an earlier press left behind, for example one whose release never arrived.
    Reset();
    pressed_ = true;
    data_.position = data_.pressPosition = position;
    auto hit = Raycast(position);
    SceneObject* hitObject = hit ? hit->object : nullptr;
    // A press on nothing, or on something outside the selected object, takes the selection away;
    // pressing within it keeps the focus.
    if (SceneObject* sel = selected_.Get(); sel && (!hitObject || !hitObject->IsChildOf(sel)))
        SetSelected(nullptr);
    if (!hitObject)
        return;
    hit_ = hitObject;
    data_.hitObject = hitObject;
    data_.hitWorldPosition = hit->worldPosition;
    // Click and drag targets are found separately and may differ: for a button inside a draggable
    // list, press_ is the button and drag_ the list. Both are fixed here for the whole gesture,
    // before any handler can change the scene.
    press_ = HandlerObject<IPointerClickHandler>(hitObject);
    drag_ = DragObject(hitObject);
    data_.pointerPress = press_.Get();
    Send<IPointerDownHandler>(HandlerObject<IPointerDownHandler>(hitObject),
                              [this](IPointerDownHandler& h) { h.OnPointerDown(data_); });
}

void EventSystem::PointerMove(glm::vec2 position) {
    // Relative to the previous event, not to the press, so the first drag call carries just the
    // last movement rather than the whole way across the threshold.
    data_.delta = position - data_.position;
    data_.position = position;
    if (!pressed_)
        return;
    SceneObject* drag = drag_.Get();
    if (!drag)
        return;
    if (!data_.dragging) {
        // Distance is taken from the press point and must exceed the threshold. With 10 pixels and
        // a press at (100, 100), a move to (106, 108) is exactly 10 away and starts nothing; (107,
        // 108) is about 10.6 away and does. That same move then also delivers the first OnDrag.
        if (glm::length(position - data_.pressPosition) <= dragThreshold_)
            return;
        data_.dragging = true;
        data_.pointerDrag = drag;
        Send<IBeginDragHandler>(drag, [this](IBeginDragHandler& h) { h.OnBeginDrag(data_); });
        if (!enabled_ || !drag_)
            return;  // a handler switched input off or the object went away
    }
    Send<IDragHandler>(drag, [this](IDragHandler& h) { h.OnDrag(data_); });
}

void EventSystem::PointerUp(glm::vec2 position) {
    data_.delta = position - data_.position;
    data_.position = position;
    if (!pressed_)
        return;
    // Cleared before any handler runs, so the press already counts as over during the calls below.
    pressed_ = false;
    // Goes to the handler found from the object hit at the press, wherever the pointer is now. If
    // the handler disables input, Reset empties the references and neither end-drag nor click
    // follows.
    Send<IPointerUpHandler>(HandlerObject<IPointerUpHandler>(hit_.Get()),
                            [this](IPointerUpHandler& h) { h.OnPointerUp(data_); });
    // A gesture that became a drag never clicks, even if the drag object has since gone.
    if (data_.dragging) {
        if (SceneObject* drag = drag_.Get())
            Send<IEndDragHandler>(drag, [this](IEndDragHandler& h) { h.OnEndDrag(data_); });
    } else if (SceneObject* press = press_.Get()) {
        // The pointer may have moved or the scene changed, so the hit is tested afresh. Comparing
        // handler objects rather than hits lets a press on a button's label and a release on its
        // background still click the button.
        auto hit = Raycast(position);
        if (hit && HandlerObject<IPointerClickHandler>(hit->object) == press)
            Send<IPointerClickHandler>(press, [this](IPointerClickHandler& h) { h.OnPointerClick(data_); });
    }
    Reset();
}

}  // namespace engine
