// Draws a DrawList with OpenGL: opaque meshes, transparent meshes back to front, particles as
// camera-facing quads, then the overlay in order. Keeps GPU copies of meshes, images and texts
// between frames and drops those no longer drawn.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include <glm/glm.hpp>

#include "engine/sdl/DrawList.h"
#include "engine/sdl/Fonts.h"
#include "engine/sdl/Shader.h"
#include "engine/sdl/TextCache.h"
#include "engine/sdl/Texture.h"

namespace engine::sdl {

class Renderer {
  public:
    // Needs the window's context current; throws std::runtime_error if shaders or fonts fail.
    explicit Renderer(GlslDialect dialect = GlslDialect::Core330);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws the frame into the current framebuffer of `drawableSize` pixels.
    void Draw(const DrawList& list, glm::ivec2 drawableSize);

    const TextCache& Texts() const { return texts; }
    size_t MeshUploads() const { return meshUploads; }

  private:
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ebo = 0;
        GLsizei count = 0;
        uint64_t fingerprint = 0;
        uint64_t lastUsed = 0;
    };
    struct GpuImage {
        Texture texture;
        uint64_t revision = 0;
        uint64_t lastUsed = 0;
    };

    GpuMesh& Upload(const Mesh& mesh);
    void DrawMeshes(const DrawList& list);
    void DrawParticles(const DrawList& list);
    void DrawOverlay(const DrawList& list, glm::ivec2 size);
    void DrawQuad(const PixelRect& rect, GLuint texture, glm::vec4 color, float radius = 0.0f);
    glm::vec2 screenSize{1.0f};
    GLuint ImageTexture(const ImageData& image);
    void Forget();

    // The overlay's programs and their uniforms' locations, looked up once.
    struct OverlayProgram {
        Shader shader;
        GLint screen, rect, color, radius, shape;
        explicit OverlayProgram(const char* fragment, GlslDialect dialect);
    };
    Shader lit, particles;
    OverlayProgram flat, rounded, textured;
    const OverlayProgram* current = nullptr;  // the overlay program in use
    Fonts fonts;
    TextCache texts{fonts};
    Texture white;
    GLuint quadVao = 0, quadVbo = 0;  // unit quad corners for the overlay
    GLuint particleVao = 0, particleCorners = 0, particleInstances = 0;
    std::map<const Mesh*, GpuMesh> meshes;
    std::map<const ImageData*, GpuImage> images;
    uint64_t frame = 0;
    size_t meshUploads = 0;
};

}  // namespace engine::sdl
