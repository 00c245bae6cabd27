// A filled rectangle, optionally textured by a named image file.
#pragma once

#include <string>

#include "engine/Graphic.h"

namespace engine {

class Image : public BehaviourOf<Image, Graphic> {
  public:
    std::string texture;        // image file name for the backend; empty: flat colour
    float cornerRadius = 0.0f;  // canvas units; 0: square corners
};

}  // namespace engine
