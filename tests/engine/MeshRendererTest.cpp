// MeshRenderer and Material: copies share the mesh but own their material.
#include "engine/MeshRenderer.h"

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/SceneObject.h"

namespace engine {
namespace {

// Instantiates a copy of an object with a mesh renderer, changes the copy's material, and checks
// that the original keeps its values while both still use one mesh.
TEST(MeshRenderer, CopiesShareTheMeshButNotTheMaterial) {
    Engine engine;
    SceneObject& original = engine.CreateObject("Model");
    auto mesh = std::make_shared<const Mesh>();
    Material material;
    material.SetFloat(Material::BRIGHTNESS, 1.0f);
    auto* renderer = original.AddBehaviour<MeshRenderer>(mesh, material);

    auto* copied = engine.Instantiate(original).GetBehaviour<MeshRenderer>();
    ASSERT_NE(copied, nullptr);
    // Compares pointers: the mesh is const, so sharing it cannot let one object alter the other.
    EXPECT_EQ(copied->mesh, mesh);
    copied->material.SetFloat(Material::BRIGHTNESS, 2.0f);
    copied->material.color.a = 0.5f;
    EXPECT_EQ(renderer->material.GetFloat(Material::BRIGHTNESS), 1.0f);
    EXPECT_EQ(renderer->material.color.a, 1.0f);
    EXPECT_EQ(copied->material.GetFloat(Material::BRIGHTNESS), 2.0f);
    EXPECT_FALSE(copied->material.HasFloat("_Glow"));
    // A name that was not set gives an empty optional, not zero.
    EXPECT_EQ(copied->material.GetFloat("_Glow"), std::nullopt);
}

}  // namespace
}  // namespace engine
