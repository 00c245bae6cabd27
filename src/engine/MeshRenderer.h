// MeshRenderer: draws a shared, immutable Mesh at its object's world transform with its own
// Material. Drawn while enabled and its object is active in hierarchy. Copies share the mesh and
// get their own copy of the material, so changing one renderer's material changes no other.
#pragma once

#include <memory>

#include "engine/Behaviour.h"
#include "engine/Material.h"
#include "engine/Mesh.h"

namespace engine {

class MeshRenderer : public BehaviourOf<MeshRenderer> {
  public:
    MeshRenderer() = default;
    explicit MeshRenderer(std::shared_ptr<const Mesh> mesh, Material material = {})
        : mesh(std::move(mesh)), material(std::move(material)) {}

    std::shared_ptr<const Mesh> mesh;  // null draws nothing
    Material material;                 // this renderer's own instance
};

}  // namespace engine
