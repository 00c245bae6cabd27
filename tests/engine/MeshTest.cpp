// Tests of the mesh builders: closed shapes, outward winding, normals, sizes and appending.
#include "engine/Mesh.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

namespace {

using engine::Mesh;

struct Bounds {
    glm::vec3 min{1e9f}, max{-1e9f};
};

Bounds BoundsOf(const Mesh& mesh) {
    Bounds b;
    for (const auto& v : mesh.vertices) {
        b.min = glm::min(b.min, v.position);
        b.max = glm::max(b.max, v.position);
    }
    return b;
}

void ExpectNear(glm::vec3 actual, glm::vec3 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

struct ShapeCase {
    const char* name;
    std::function<Mesh()> build;
    glm::vec3 halfExtent;
};

const glm::vec4 RED(1.0f, 0.0f, 0.0f, 1.0f);

std::vector<ShapeCase> Shapes() {
    return {
        {"box",
         [] {
             return Mesh::Box({2.0f, 1.0f, 4.0f}, RED);
         },
         {1.0f, 0.5f, 2.0f}},
        {"sphere", [] { return Mesh::Sphere(0.5f, 16, 8, RED); }, {0.5f, 0.5f, 0.5f}},
        {"cylinder", [] { return Mesh::Cylinder(0.5f, 2.0f, 12, RED); }, {0.5f, 1.0f, 0.5f}},
        {"cone", [] { return Mesh::Cone(1.0f, 3.0f, 12, RED); }, {1.0f, 1.5f, 1.0f}},
        {"capsule", [] { return Mesh::Capsule(0.5f, 3.0f, 12, 4, RED); }, {0.5f, 1.5f, 0.5f}},
        {"quad",
         [] {
             return Mesh::Quad({2.0f, 3.0f}, RED);
         },
         {1.0f, 0.0f, 1.5f}},
    };
}

// Each triangle, seen from outside, winds counter-clockwise: its face normal points away from the
// centre (all shapes are convex and centred) and agrees with the vertex normals; the sizes and colours
// are those asked for.
TEST(MeshTest, ShapesAreCentredOutwardAndCoherent) {
    for (const ShapeCase& c : Shapes()) {
        const Mesh mesh = c.build();
        ASSERT_FALSE(mesh.indices.empty()) << c.name;
        ASSERT_EQ(mesh.indices.size() % 3, 0u) << c.name;
        for (uint32_t i : mesh.indices) {
            ASSERT_LT(i, mesh.vertices.size()) << c.name;
        }
        const Bounds b = BoundsOf(mesh);
        ExpectNear(b.min, -c.halfExtent, std::string(c.name) + " min");
        ExpectNear(b.max, c.halfExtent, std::string(c.name) + " max");
        for (const auto& v : mesh.vertices) {
            EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f) << c.name;
            EXPECT_EQ(v.color, RED) << c.name;
        }
        for (size_t i = 0; i < mesh.indices.size(); i += 3) {
            const auto& a = mesh.vertices[mesh.indices[i]];
            const auto& b2 = mesh.vertices[mesh.indices[i + 1]];
            const auto& c2 = mesh.vertices[mesh.indices[i + 2]];
            const glm::vec3 face = glm::cross(b2.position - a.position, c2.position - a.position);
            ASSERT_GT(glm::length(face), 0.0f) << c.name << " degenerate triangle " << i / 3;
            const glm::vec3 centroid = (a.position + b2.position + c2.position) / 3.0f;
            if (c.halfExtent.y > 0.0f) {  // the flat quad has no inside
                EXPECT_GT(glm::dot(face, centroid), 0.0f)
                    << c.name << " triangle " << i / 3 << " faces inward";
            }
            for (const auto* v : {&a, &b2, &c2}) {
                EXPECT_GT(glm::dot(face, v->normal), 0.0f)
                    << c.name << " normal disagrees, triangle " << i / 3;
            }
        }
    }
}

// A sphere's and a capsule's vertices lie on their surfaces, with the normal pointing straight out.
TEST(MeshTest, RoundSurfacesHaveRadialNormals) {
    const Mesh sphere = Mesh::Sphere(2.0f, 10, 6);
    for (const auto& v : sphere.vertices) {
        EXPECT_NEAR(glm::length(v.position), 2.0f, 1e-4f);
        ExpectNear(v.normal, glm::normalize(v.position), "sphere normal");
    }
    const Mesh capsule = Mesh::Capsule(0.5f, 2.0f, 8, 3);
    for (const auto& v : capsule.vertices) {
        // Distance to the core segment from y = -0.5 to 0.5 is the radius.
        const glm::vec3 core(0.0f, glm::clamp(v.position.y, -0.5f, 0.5f), 0.0f);
        EXPECT_NEAR(glm::length(v.position - core), 0.5f, 1e-4f);
    }
}

// A capsule shorter than its diameter is a sphere, not something turned inside out.
TEST(MeshTest, ShortCapsuleIsASphere) {
    const Bounds b = BoundsOf(Mesh::Capsule(1.0f, 0.5f, 8, 3));
    ExpectNear(b.max, {1.0f, 1.0f, 1.0f}, "short capsule");
}

TEST(MeshTest, TooFewSegmentsStillMakeASolid) {
    const Mesh cylinder = Mesh::Cylinder(1.0f, 1.0f, 0);
    EXPECT_GE(cylinder.indices.size(), 3u * 3u * 2u);  // at least a triangular prism's side
}

TEST(MeshTest, AppendOffsetsIndicesAndTransformsVertices) {
    Mesh mesh = Mesh::Quad({1.0f, 1.0f});
    const size_t before = mesh.vertices.size();
    const Mesh box = Mesh::Box({1.0f, 1.0f, 1.0f}, RED);
    const glm::mat4 move = glm::rotate(glm::translate(glm::mat4(1.0f), {0.0f, 5.0f, 0.0f}),
                                       glm::half_pi<float>(), {0.0f, 0.0f, 1.0f});
    mesh.Append(box, move);
    ASSERT_EQ(mesh.vertices.size(), before + box.vertices.size());
    ASSERT_EQ(mesh.indices.size(), 6u + box.indices.size());
    for (size_t i = 0; i < box.indices.size(); ++i) {
        EXPECT_EQ(mesh.indices[6 + i], box.indices[i] + before);
    }
    // The box's +X face now faces +Y and sits around y = 5.
    for (size_t i = 0; i < box.vertices.size(); ++i) {
        const auto& src = box.vertices[i];
        const auto& dst = mesh.vertices[before + i];
        ExpectNear(dst.position, glm::vec3(move * glm::vec4(src.position, 1.0f)), "position");
        ExpectNear(dst.normal, glm::vec3(move * glm::vec4(src.normal, 0.0f)), "normal");
        EXPECT_EQ(dst.color, RED);
    }
}

// Non-uniform scale keeps normals perpendicular to the surface; a mirror keeps triangles outward.
TEST(MeshTest, AppendWithScaleAndMirrorKeepsShapeOutward) {
    const struct {
        const char* name;
        glm::vec3 scale;
    } cases[] = {{"stretched", {1.0f, 4.0f, 1.0f}}, {"mirrored", {-1.0f, 1.0f, 1.0f}}};
    for (const auto& c : cases) {
        Mesh mesh;
        mesh.Append(Mesh::Sphere(1.0f, 12, 6), glm::scale(glm::mat4(1.0f), c.scale));
        for (size_t i = 0; i < mesh.indices.size(); i += 3) {
            const auto& a = mesh.vertices[mesh.indices[i]];
            const auto& b = mesh.vertices[mesh.indices[i + 1]];
            const auto& d = mesh.vertices[mesh.indices[i + 2]];
            const glm::vec3 face = glm::cross(b.position - a.position, d.position - a.position);
            EXPECT_GT(glm::dot(face, a.position + b.position + d.position), 0.0f) << c.name;
            EXPECT_GT(glm::dot(glm::normalize(face), a.normal), 0.5f) << c.name;
        }
    }
}

}  // namespace
