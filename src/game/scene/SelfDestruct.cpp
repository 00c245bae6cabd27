// SelfDestruct: counts game time while active.
#include "game/scene/SelfDestruct.h"

#include "engine/Engine.h"
#include "engine/SceneObject.h"

namespace game::scene {

void SelfDestruct::Update() {
    elapsed_ += GetEngine().Clock().DeltaTime();
    if (elapsed_ >= seconds) {
        Object().Destroy();
    }
}

}  // namespace game::scene
