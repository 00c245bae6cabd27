// A directional light: the scene is lit along its object's Forward() (+Z), with a colour for the lit
// side and an ambient term for every face. Backends find it through Engine::MainLight, as they find
// the main camera.
#pragma once

#include <glm/glm.hpp>

#include "engine/Behaviour.h"

namespace engine {

class Light : public BehaviourOf<Light> {
  public:
    glm::vec3 color{0.8f};
    glm::vec3 ambient{0.3f};
};

}  // namespace engine
