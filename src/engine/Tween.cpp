// Tweens: easing curves, the running set, and the helpers for positions, scales and opacities.
#include "engine/Tween.h"

#include <algorithm>
#include <memory>

#include "engine/Engine.h"
#include "engine/Graphic.h"
#include "engine/OpacityGroup.h"
#include "engine/SceneObject.h"

namespace engine {

// Moves values from their present state to a target over time by calling a setter with an eased
// fraction on each step. To reads the start value, wraps the setter in a TweenState and passes it
// to Start; Tick then advances the elapsed time and, once a tween has reached its end, runs its
// callbacks. The state is shared between the Tweener and the handles it gives out, so a handle can
// change or kill a running tween. The Do helpers build on To and tie each tween to the life token
// of its target.
float Evaluate(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2.0f - t);
        case Ease::InOutQuad:
            // Two parabolas that meet at the middle: 0.25 gives 0.125, 0.75 gives 0.875, and both
            // formulas give 0.5 at t = 0.5.
            return t < 0.5f ? 2.0f * t * t : -1.0f + (4.0f - 2.0f * t) * t;
        case Ease::OutCubic: {
            float u = t - 1.0f;
            return u * u * u + 1.0f;
        }
        case Ease::OutBack: {
            constexpr float c1 = 1.70158f, c3 = c1 + 1.0f;
            float u = t - 1.0f;
            return 1.0f + c3 * u * u * u + c1 * u * u;
        }
    }
    return t;
}

struct TweenState {
    std::function<void(float)> apply;  // eased progress 0..1 → target value
    float duration = 0.0f;
    float elapsed = 0.0f;
    Ease ease = Ease::OutQuad;
    std::weak_ptr<const void> alive;
    std::vector<std::function<void()>> onComplete;
    bool finished = false;  // reached the end (callbacks due or run)
    bool killed = false;
    bool callbacksRun = false;

    void RunCallbacks() {
        if (callbacksRun)
            return;
        // Set before the callbacks run, so a callback that kills its own tween does nothing and
        // one that calls OnComplete on it adds nothing; the callbacks run at most once.
        callbacksRun = true;
        auto callbacks = std::move(onComplete);
        for (auto& c : callbacks)
            if (c)
                c();
    }
};

bool TweenHandle::IsActive() const {
    return state_ && !state_->killed && !state_->finished && !state_->alive.expired();
}

// Without `complete` the value stays where it is and the callbacks are dropped, even those of a
// zero-length tween still waiting for the next step. With it, the end value is applied and the
// callbacks run inside this call, provided the target is still alive.
void TweenHandle::Kill(bool complete) {
    if (!state_ || state_->killed || state_->callbacksRun)
        return;
    if (complete && !state_->alive.expired()) {
        state_->apply(1.0f);
        state_->finished = true;
        state_->RunCallbacks();
    }
    state_->killed = true;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> callback) {
    if (state_ && !state_->callbacksRun)
        state_->onComplete.push_back(std::move(callback));
    return *this;
}

// Takes effect at the next step, without restarting: halfway through, a change from Linear to
// OutQuad moves the progress from 0.5 to 0.75.
TweenHandle& TweenHandle::SetEase(Ease ease) {
    if (state_)
        state_->ease = ease;
    return *this;
}

Tweener::Tweener() = default;
Tweener::~Tweener() = default;

namespace {
std::shared_ptr<TweenState> MakeState(float duration, std::weak_ptr<const void> alive) {
    auto s = std::make_shared<TweenState>();
    s->duration = duration;
    s->alive = std::move(alive);
    return s;
}
}  // namespace

TweenHandle Tweener::To(std::function<float()> get, std::function<void(float)> set, float to, float duration,
                        std::weak_ptr<const void> alive) {
    auto s = MakeState(duration, std::move(alive));
    // Read once, at creation; later changes made to the value elsewhere are overwritten by the
    // next step.
    const float from = get();
    // At the end `to` itself is set, so no rounding error from the interpolation remains. Going
    // from 2 to 10, p = 0.25 sets 4.
    s->apply = [set = std::move(set), from, to](float p) { set(p >= 1.0f ? to : from + (to - from) * p); };
    return Start(std::move(s));
}

TweenHandle Tweener::To(std::function<glm::vec3()> get, std::function<void(glm::vec3)> set, glm::vec3 to,
                        float duration, std::weak_ptr<const void> alive) {
    auto s = MakeState(duration, std::move(alive));
    const glm::vec3 from = get();
    s->apply = [set = std::move(set), from, to](float p) { set(p >= 1.0f ? to : from + (to - from) * p); };
    return Start(std::move(s));
}

TweenHandle Tweener::Start(std::shared_ptr<TweenState> s) {
    // A zero-length tween lands at once; its callbacks still run in the next tweens step.
    if (s->duration <= 0.0f) {
        s->apply(1.0f);
        s->finished = true;
        // Kept out of tweens_, so it is not advanced or counted as active; the wait for the next
        // step leaves the caller time to chain OnComplete on the returned handle.
        finishing_.push_back(s);
    } else {
        tweens_.push_back(s);
    }
    return TweenHandle(std::move(s));
}

void Tweener::Tick(float dt) {
    // Tweens made by callbacks during this step start advancing in the next one.
    auto finishing = std::move(finishing_);
    finishing_.clear();
    // A copy, because a setter may start a tween, and growing tweens_ would invalidate the
    // iteration.
    auto running = tweens_;
    for (auto& s : running) {
        // Checked for each tween in turn, since a setter run earlier in this loop may have killed
        // it or destroyed its target.
        if (s->killed || s->alive.expired())
            continue;
        s->elapsed += dt;
        // Time past the end is discarded: with a duration of 0.5 and steps of 0.3, t is 0.6 and
        // then 1.2, which lands on the end value.
        float t = s->duration > 0.0f ? s->elapsed / s->duration : 1.0f;
        if (t >= 1.0f) {
            s->apply(1.0f);
            s->finished = true;
            finishing.push_back(s);
        } else {
            s->apply(Evaluate(s->ease, t));
        }
    }
    std::erase_if(tweens_, [](const auto& s) { return s->killed || s->finished || s->alive.expired(); });
    // Callbacks come after all values are updated and ended tweens have left tweens_. An earlier
    // callback may kill a later tween or destroy its target, hence the second check.
    for (auto& s : finishing)
        if (!s->killed && !s->alive.expired())
            s->RunCallbacks();
}

void Tweener::KillTweensOf(const std::weak_ptr<const void>& alive, bool complete) {
    auto same = [&alive](const std::shared_ptr<TweenState>& s) {
        // Neither ordered before the other means both share one owner. This compares ownership
        // without locking, so it works for expired pointers too.
        return !s->alive.owner_before(alive) && !alive.owner_before(s->alive);
    };
    // Works on a copy, since completing a tween runs callbacks that may start new ones; those are
    // not killed here.
    auto all = tweens_;
    all.insert(all.end(), finishing_.begin(), finishing_.end());
    for (auto& s : all)
        if (same(s))
            TweenHandle(s).Kill(complete);
}

size_t Tweener::ActiveCount() const {
    return static_cast<size_t>(std::count_if(tweens_.begin(), tweens_.end(), [](const auto& s) {
        return !s->killed && !s->finished && !s->alive.expired();
    }));
}

// The lambdas hold a plain pointer, so the life token is what keeps the setter from being called
// once the object is gone. Two moves of one object both run, and the one started later writes last
// in each step.
TweenHandle DoMove(SceneObject& object, glm::vec3 worldTarget, float duration) {
    SceneObject* o = &object;
    return object.GetEngine().Tweens().To([o] { return o->Position(); },
                                          [o](glm::vec3 v) { o->SetPosition(v); }, worldTarget, duration,
                                          object.LifeToken());
}

TweenHandle DoLocalMove(SceneObject& object, glm::vec3 localTarget, float duration) {
    SceneObject* o = &object;
    return object.GetEngine().Tweens().To([o] { return o->LocalPosition(); },
                                          [o](glm::vec3 v) { o->SetLocalPosition(v); }, localTarget, duration,
                                          object.LifeToken());
}

TweenHandle DoScale(SceneObject& object, glm::vec3 localScaleTarget, float duration) {
    SceneObject* o = &object;
    return object.GetEngine().Tweens().To([o] { return o->LocalScale(); },
                                          [o](glm::vec3 v) { o->SetLocalScale(v); }, localScaleTarget,
                                          duration, object.LifeToken());
}

TweenHandle DoLocalRotate(SceneObject& object, glm::quat localRotationTarget, float duration) {
    SceneObject* o = &object;
    const glm::quat from = object.LocalRotation();
    // The progress is what is tweened; the rotation follows it on the arc from the start.
    auto progress = std::make_shared<float>(0.0f);
    return object.GetEngine().Tweens().To([progress] { return *progress; },
                                          [o, progress, from, localRotationTarget](float t) {
                                              *progress = t;
                                              // slerp takes the shorter way round: from 0 to 90
                                              // degrees, t = 0.5 gives 45.
                                              o->SetLocalRotation(glm::slerp(from, localRotationTarget, t));
                                          },
                                          1.0f, duration, object.LifeToken());
}

// Bound to the life token of the group, not of its object, so the tween ends with that behaviour.
TweenHandle DoFade(OpacityGroup& group, float alpha, float duration) {
    OpacityGroup* g = &group;
    return group.GetEngine().Tweens().To([g] { return g->alpha; }, [g](float v) { g->alpha = v; }, alpha,
                                         duration, group.LifeToken());
}

TweenHandle DoFade(Graphic& graphic, float alpha, float duration) {
    Graphic* g = &graphic;
    return graphic.GetEngine().Tweens().To([g] { return g->color.a; }, [g](float v) { g->color.a = v; },
                                           alpha, duration, graphic.LifeToken());
}

void DoKill(SceneObject& object, bool complete) {
    Tweener& t = object.GetEngine().Tweens();
    t.KillTweensOf(object.LifeToken(), complete);
    // Fades carry the token of their behaviour, so the object's own token would not match them.
    // The count is read again each round, as callbacks run by `complete` may change it. Children
    // are not visited.
    for (size_t i = 0; i < object.BehaviourCount(); ++i)
        t.KillTweensOf(object.GetBehaviourAt(i)->LifeToken(), complete);
}

}  // namespace engine
