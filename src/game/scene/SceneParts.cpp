// Scene helpers: parts with mesh renderers, pivots, and the few meshes the primitives do not cover.
#include "game/scene/SceneParts.h"

#include <memory>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/MeshRenderer.h"

namespace game::scene {

// Takes degrees and converts them, since glm's quaternion constructor expects radians. That
// constructor turns about X first, then Y, then Z, so {8, 90, 0} tilts by 8 before the yaw carries
// the tilt round.
glm::quat Euler(glm::vec3 degrees) {
    return glm::quat(glm::radians(degrees));
}

// Channels are 0 to 255 and are not clamped. The casts come before the division, so 60 becomes
// about 0.235 rather than an integer 0.
glm::vec4 Rgb(int r, int g, int b, int a) {
    return glm::vec4(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b),
                     static_cast<float>(a)) /
           255.0f;
}

// The returned part lets callers adjust its renderer afterwards, as the unit shadow does to become
// transparent.
engine::SceneObject& AddPart(engine::SceneObject& parent, std::string name, engine::Mesh mesh,
                             glm::vec3 position, glm::vec3 eulerDegrees, glm::vec3 scale, bool brightness,
                             float brightnessValue) {
    engine::SceneObject& part = parent.CreateChild(std::move(name));
    part.SetLocalPosition(position);
    part.SetLocalRotation(Euler(eulerDegrees));
    part.SetLocalScale(scale);
    engine::Material material;
    // With brightness false the property is not set at all, and brightnessValue is ignored.
    if (brightness) {
        material.SetFloat(engine::Material::BRIGHTNESS, brightnessValue);
    }
    // The mesh is moved into a shared pointer to const, so finish its geometry before calling
    // AddPart.
    part.AddBehaviour<engine::MeshRenderer>(std::make_shared<const engine::Mesh>(std::move(mesh)), material);
    return part;
}

// A pivot has no renderer. It gives the parts below it a common origin, so a clip can turn or
// scale them together by the pivot's name.
engine::SceneObject& AddPivot(engine::SceneObject& parent, std::string name, glm::vec3 position,
                              glm::vec3 eulerDegrees) {
    engine::SceneObject& pivot = parent.CreateChild(std::move(name));
    pivot.SetLocalPosition(position);
    pivot.SetLocalRotation(Euler(eulerDegrees));
    return pivot;
}

namespace {
uint32_t Push(engine::Mesh& mesh, glm::vec3 position, glm::vec3 normal, glm::vec4 color) {
    mesh.vertices.push_back(engine::Vertex{position, normal, color});
    // An index stays valid as the vector grows, where a reference could dangle after a
    // reallocation.
    return static_cast<uint32_t>(mesh.vertices.size() - 1);
}
void Triangle(engine::Mesh& mesh, uint32_t a, uint32_t b, uint32_t c) {
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
}
}  // namespace

// Builds a flat band in the XZ plane with four vertices of its own per segment, so 48 segments
// give 192 vertices and 96 triangles. Zero segments give an empty mesh.
engine::Mesh Ring(float innerRadius, float outerRadius, int segments, glm::vec4 color) {
    engine::Mesh mesh;
    const glm::vec3 up{0.0f, 1.0f, 0.0f};
    for (int i = 0; i < segments; ++i) {
        const float a0 = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(segments);
        const float a1 = glm::two_pi<float>() * static_cast<float>(i + 1) / static_cast<float>(segments);
        const glm::vec3 d0{std::cos(a0), 0.0f, std::sin(a0)};
        const glm::vec3 d1{std::cos(a1), 0.0f, std::sin(a1)};
        const uint32_t i0 = Push(mesh, d0 * innerRadius, up, color);
        const uint32_t o0 = Push(mesh, d0 * outerRadius, up, color);
        const uint32_t i1 = Push(mesh, d1 * innerRadius, up, color);
        const uint32_t o1 = Push(mesh, d1 * outerRadius, up, color);
        // Counter-clockwise seen from above (+Y), as the primitive builders wind them.
        Triangle(mesh, i0, i1, o0);
        Triangle(mesh, o0, i1, o1);
    }
    return mesh;
}

engine::Mesh Star(float outerRadius, float innerRadius, float thickness, glm::vec4 color) {
    engine::Mesh mesh;
    for (int side = 0; side < 2; ++side) {
        // Side 0 is the face towards -Z, side 1 the one towards +Z.
        const float z = side == 0 ? -thickness * 0.5f : thickness * 0.5f;
        // Lit as if facing up: a spinning marker then reads the same from every side.
        const glm::vec3 normal{0.0f, 1.0f, 0.0f};
        const uint32_t centre = Push(mesh, {0.0f, 0.0f, z}, normal, color);
        std::vector<uint32_t> rim;
        for (int i = 0; i < 10; ++i) {
            // Starts at 90 degrees, so a tip points along +Y, and steps by 36. Even steps are the
            // five tips, odd ones the notches between them.
            const float a = glm::half_pi<float>() + glm::pi<float>() * static_cast<float>(i) / 5.0f;
            const float r = i % 2 == 0 ? outerRadius : innerRadius;
            rim.push_back(Push(mesh, {r * std::cos(a), r * std::sin(a), z}, normal, color));
        }
        for (int i = 0; i < 10; ++i) {
            const uint32_t a = rim[static_cast<size_t>(i)];
            // The modulo closes the outline: corner 9 joins corner 0.
            const uint32_t b = rim[static_cast<size_t>((i + 1) % 10)];
            if (side == 0) {
                // The order is swapped on this side so that both faces wind counter-clockwise seen
                // from outside.
                Triangle(mesh, centre, b, a);
            } else {
                Triangle(mesh, centre, a, b);
            }
        }
    }
    return mesh;
}

}  // namespace game::scene
