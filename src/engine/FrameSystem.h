// Per-engine services, and the per-frame systems ticked in their named slot of the frame.
#pragma once

namespace engine {

class Engine;

// Where a system runs in the frame: after tweens, in this order, before destruction.
enum class SystemSlot { Animation, Particles, Audio };

// A service created once per engine by Engine::GetSystem<T>() (T must be constructible from Engine&)
// and destroyed with it, after the scene has been torn down (OnDestroy calls may still use it).
class EngineService {
  public:
    virtual ~EngineService() = default;
};

// A service that the frame loop ticks once per frame in its slot (registration order within a slot).
class FrameSystem : public EngineService {
  public:
    virtual SystemSlot Slot() const = 0;
    // `dt` is the frame's scaled delta time.
    virtual void Tick(float dt) = 0;
};

}  // namespace engine
