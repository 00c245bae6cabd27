// Small helpers the scene builders share: parts drawn with a mesh, empty pivots, colours, rotations.
#pragma once

#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/Mesh.h"
#include "engine/SceneObject.h"

namespace game::scene {

// Local Euler angles in degrees, as the animation clips use them.
glm::quat Euler(glm::vec3 degrees);
// An 8-bit colour as 0..1 floats.
glm::vec4 Rgb(int r, int g, int b, int a = 255);

// A new child drawn with `mesh`, placed by local position, Euler degrees and scale. With `brightness`
// its material carries "_Brightness" at `brightnessValue` (the unit models: 2, their lit look).
engine::SceneObject& AddPart(engine::SceneObject& parent, std::string name, engine::Mesh mesh,
                             glm::vec3 position, glm::vec3 eulerDegrees = glm::vec3{0.0f},
                             glm::vec3 scale = glm::vec3{1.0f}, bool brightness = false,
                             float brightnessValue = 2.0f);
// A new empty child: a joint the animation clips turn.
engine::SceneObject& AddPivot(engine::SceneObject& parent, std::string name, glm::vec3 position,
                              glm::vec3 eulerDegrees = glm::vec3{0.0f});
// A flat ring in the XZ plane facing up, between the two radii.
engine::Mesh Ring(float innerRadius, float outerRadius, int segments, glm::vec4 color);
// A flat five-pointed star in the XY plane, drawn from both sides and lit as a face turned up.
engine::Mesh Star(float outerRadius, float innerRadius, float thickness, glm::vec4 color);

}  // namespace game::scene
