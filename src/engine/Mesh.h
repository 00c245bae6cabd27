// Triangle meshes built by code: positions, normals and vertex colours, with builders for the
// primitive shapes the game's models are made of. Pure data: backends upload it as they see fit.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

struct Vertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    glm::vec4 color{1.0f};
};

struct Mesh {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;  // three per triangle, counter-clockwise seen from outside

    // Appends another mesh, moved by `transform` (normals follow its rotation part).
    void Append(const Mesh& other, const glm::mat4& transform = glm::mat4(1.0f));

    // Primitive shapes centred at the origin, each in one colour.
    static Mesh Box(glm::vec3 size, glm::vec4 color = glm::vec4(1.0f));
    static Mesh Sphere(float radius, int segments, int rings, glm::vec4 color = glm::vec4(1.0f));
    static Mesh Cylinder(float radius, float height, int segments, glm::vec4 color = glm::vec4(1.0f));
    static Mesh Cone(float radius, float height, int segments, glm::vec4 color = glm::vec4(1.0f));
    static Mesh Capsule(float radius, float height, int segments, int rings,
                        glm::vec4 color = glm::vec4(1.0f));
    // A quad in the XZ plane facing +Y (a floor tile); `size` is its extent in X and Z.
    static Mesh Quad(glm::vec2 size, glm::vec4 color = glm::vec4(1.0f));
};

}  // namespace engine
