// Builders of the primitive meshes: every shape has outward normals, and every triangle a, b, c has
// (b - a) x (c - a) pointing outward (counter-clockwise seen from outside by the right-hand rule; the
// renderer picks its front faces to match the engine's left-handed camera), so back-face culling and
// lighting work the same for all of them.
#include "engine/Mesh.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

namespace engine {

namespace {

uint32_t AddVertex(Mesh& mesh, glm::vec3 position, glm::vec3 normal, glm::vec4 color) {
    mesh.vertices.push_back({position, normal, color});
    return static_cast<uint32_t>(mesh.vertices.size() - 1);
}

void AddTriangle(Mesh& mesh, uint32_t a, uint32_t b, uint32_t c) {
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
}

// Two triangles over a, b, c, d given counter-clockwise.
void AddQuad(Mesh& mesh, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    AddTriangle(mesh, a, b, c);
    AddTriangle(mesh, a, c, d);
}

// cos and sin of a latitude, exact at the poles so that their rows collapse to one point.
glm::vec2 Latitude(float phi) {
    glm::vec2 cs(std::cos(phi), std::sin(phi));
    if (std::abs(cs.x) < 1e-6f) {
        cs = {0.0f, cs.y < 0.0f ? -1.0f : 1.0f};
    }
    return cs;
}

glm::vec3 Ring(float angle, float radius, float y) {
    return {radius * std::cos(angle), y, -radius * std::sin(angle)};
}

// A flat disc at height `y` facing up (+Y) or down.
void AddCap(Mesh& mesh, float radius, float y, int segments, bool up, glm::vec4 color) {
    const glm::vec3 normal(0.0f, up ? 1.0f : -1.0f, 0.0f);
    const uint32_t centre = AddVertex(mesh, {0.0f, y, 0.0f}, normal, color);
    const uint32_t first = static_cast<uint32_t>(mesh.vertices.size());
    for (int i = 0; i < segments; ++i) {
        AddVertex(mesh, Ring(glm::two_pi<float>() * float(i) / float(segments), radius, y), normal, color);
    }
    for (int i = 0; i < segments; ++i) {
        const uint32_t a = first + uint32_t(i);
        const uint32_t b = first + uint32_t((i + 1) % segments);
        // The ring runs counter-clockwise seen from above.
        if (up) {
            AddTriangle(mesh, centre, a, b);
        } else {
            AddTriangle(mesh, centre, b, a);
        }
    }
}

// A grid of (rows + 1) x (segments + 1) vertices around the Y axis: row r at `profile(r)`
// = {radius, y, normal's radial part, normal's y part}. The seam column is doubled so that
// each row closes without sharing an index across it.
template <typename Profile>
void AddLathe(Mesh& mesh, int segments, int rows, glm::vec4 color, Profile profile) {
    const uint32_t first = static_cast<uint32_t>(mesh.vertices.size());
    for (int r = 0; r <= rows; ++r) {
        const glm::vec4 p = profile(r);
        for (int s = 0; s <= segments; ++s) {
            const float angle = glm::two_pi<float>() * float(s) / float(segments);
            const glm::vec3 radial = Ring(angle, 1.0f, 0.0f);
            const glm::vec3 normal = glm::normalize(radial * p.z + glm::vec3(0.0f, p.w, 0.0f));
            AddVertex(mesh, radial * p.x + glm::vec3(0.0f, p.y, 0.0f), normal, color);
        }
    }
    const uint32_t stride = uint32_t(segments) + 1;
    for (int r = 0; r < rows; ++r) {
        for (int s = 0; s < segments; ++s) {
            const uint32_t lower = first + uint32_t(r) * stride + uint32_t(s);
            const uint32_t upper = lower + stride;
            // Rows go from bottom to top, columns counter-clockwise seen from above.
            AddQuad(mesh, lower, lower + 1, upper + 1, upper);
        }
    }
    // Degenerate triangles at the poles (radius 0) are harmless but useless: drop them.
    std::vector<uint32_t> kept;
    kept.reserve(mesh.indices.size());
    for (size_t i = 0; i < mesh.indices.size(); i += 3) {
        const glm::vec3& a = mesh.vertices[mesh.indices[i]].position;
        const glm::vec3& b = mesh.vertices[mesh.indices[i + 1]].position;
        const glm::vec3& c = mesh.vertices[mesh.indices[i + 2]].position;
        if (glm::length(glm::cross(b - a, c - a)) > 0.0f) {
            kept.insert(kept.end(), mesh.indices.begin() + long(i), mesh.indices.begin() + long(i) + 3);
        }
    }
    mesh.indices = std::move(kept);
}

}  // namespace

void Mesh::Append(const Mesh& other, const glm::mat4& transform) {
    const uint32_t offset = static_cast<uint32_t>(vertices.size());
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(transform)));
    // A mirroring transform turns triangles inside out: swap their winding back.
    const bool mirrored = glm::determinant(glm::mat3(transform)) < 0.0f;
    vertices.reserve(vertices.size() + other.vertices.size());
    for (const Vertex& v : other.vertices) {
        vertices.push_back({glm::vec3(transform * glm::vec4(v.position, 1.0f)),
                            glm::normalize(normalMatrix * v.normal), v.color});
    }
    indices.reserve(indices.size() + other.indices.size());
    for (size_t i = 0; i + 2 < other.indices.size(); i += 3) {
        const uint32_t a = other.indices[i] + offset;
        const uint32_t b = other.indices[i + 1] + offset;
        const uint32_t c = other.indices[i + 2] + offset;
        if (mirrored) {
            indices.insert(indices.end(), {a, c, b});
        } else {
            indices.insert(indices.end(), {a, b, c});
        }
    }
}

Mesh Mesh::Box(glm::vec3 size, glm::vec4 color) {
    Mesh mesh;
    const glm::vec3 h = size * 0.5f;
    // Each face: its normal and two in-plane axes u, v with u x v = normal (counter-clockwise).
    const struct {
        glm::vec3 n, u, v;
    } faces[] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    for (const auto& f : faces) {
        const glm::vec3 c = f.n * h;
        const glm::vec3 u = f.u * h;
        const glm::vec3 v = f.v * h;
        const uint32_t a = AddVertex(mesh, c - u - v, f.n, color);
        const uint32_t b = AddVertex(mesh, c + u - v, f.n, color);
        const uint32_t d = AddVertex(mesh, c + u + v, f.n, color);
        const uint32_t e = AddVertex(mesh, c - u + v, f.n, color);
        AddQuad(mesh, a, b, d, e);
    }
    return mesh;
}

Mesh Mesh::Sphere(float radius, int segments, int rings, glm::vec4 color) {
    Mesh mesh;
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    AddLathe(mesh, segments, rings, color, [&](int r) {
        // From the south pole (r = 0) to the north pole.
        const glm::vec2 cs = Latitude(glm::pi<float>() * (float(r) / float(rings) - 0.5f));
        return glm::vec4(radius * cs.x, radius * cs.y, cs.x, cs.y);
    });
    return mesh;
}

Mesh Mesh::Cylinder(float radius, float height, int segments, glm::vec4 color) {
    Mesh mesh;
    segments = std::max(segments, 3);
    const float h = height * 0.5f;
    AddLathe(mesh, segments, 1, color, [&](int r) { return glm::vec4(radius, r == 0 ? -h : h, 1.0f, 0.0f); });
    AddCap(mesh, radius, h, segments, true, color);
    AddCap(mesh, radius, -h, segments, false, color);
    return mesh;
}

Mesh Mesh::Cone(float radius, float height, int segments, glm::vec4 color) {
    Mesh mesh;
    segments = std::max(segments, 3);
    const float h = height * 0.5f;
    // The side's normal leans up by the slope of the cone; at the apex the radius is 0 but the normal
    // keeps the slope, so each segment's top vertex lights its own triangle correctly.
    const glm::vec2 slope = glm::normalize(glm::vec2(height, radius));
    AddLathe(mesh, segments, 1, color,
             [&](int r) { return glm::vec4(r == 0 ? radius : 0.0f, r == 0 ? -h : h, slope.x, slope.y); });
    AddCap(mesh, radius, -h, segments, false, color);
    return mesh;
}

Mesh Mesh::Capsule(float radius, float height, int segments, int rings, glm::vec4 color) {
    // `height` is the whole length, caps included; a capsule never gets shorter than its sphere.
    Mesh mesh;
    segments = std::max(segments, 3);
    rings = std::max(rings, 1);  // rows per hemisphere
    const float half = std::max(height * 0.5f - radius, 0.0f);
    AddLathe(mesh, segments, 2 * rings + 1, color, [&](int r) {
        // Rows 0..rings: the lower hemisphere; rings+1..2*rings+1: the upper one.
        const bool upper = r > rings;
        const int k = upper ? r - 1 : r;
        const glm::vec2 cs = Latitude(glm::half_pi<float>() * (float(k) / float(rings) - 1.0f));
        return glm::vec4(radius * cs.x, radius * cs.y + (upper ? half : -half), cs.x, cs.y);
    });
    return mesh;
}

Mesh Mesh::Quad(glm::vec2 size, glm::vec4 color) {
    Mesh mesh;
    const glm::vec2 h = size * 0.5f;
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    const uint32_t a = AddVertex(mesh, {-h.x, 0.0f, -h.y}, up, color);
    const uint32_t b = AddVertex(mesh, {-h.x, 0.0f, h.y}, up, color);
    const uint32_t c = AddVertex(mesh, {h.x, 0.0f, h.y}, up, color);
    const uint32_t d = AddVertex(mesh, {h.x, 0.0f, -h.y}, up, color);
    AddQuad(mesh, a, b, c, d);
    return mesh;
}

}  // namespace engine
