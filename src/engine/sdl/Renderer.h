// Draws a DrawList with OpenGL in a handful of draw calls: all opaque meshes in one batch (nearest
// first, in two calls), the transparent ones in a second (farthest first), the particles as one set
// of point sprites (camera-facing squares), then the overlay in runs of quads that share a program,
// as few as its painting order allows. A software renderer pays dearly for each draw call, so meshes
// are put into world space on the CPU and texts share an atlas; and it draws on its own threads only
// what it has been handed, so the meshes are handed over (flushed) as soon as they are submitted. What
// lies wholly behind an opaque panel of the overlay is left out. Keeps image textures and text between
// frames and drops those no longer drawn.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/DrawList.h"
#include "engine/sdl/Fonts.h"
#include "engine/sdl/ImageFiles.h"
#include "engine/sdl/OverlayBatch.h"
#include "engine/sdl/Shader.h"
#include "engine/sdl/TextCache.h"
#include "engine/sdl/Texture.h"

namespace engine::sdl {

class Renderer {
  public:
    // Needs the window's context current; throws std::runtime_error if shaders or fonts fail. Image
    // names of the draw list are files below `imageDirectory` (or absolute paths).
    explicit Renderer(GlslDialect dialect = GlslDialect::Core330, std::filesystem::path imageDirectory = {});
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws the frame into the current framebuffer of `drawableSize` pixels.
    void Draw(const DrawList& list, glm::ivec2 drawableSize);
    // For a frame left out (it would show what the screen shows): goes on rendering the hidden texts
    // of `list` ahead, within the same budget, until all are ready. Draws nothing.
    void PrepareAhead(const DrawList& list);

    const TextCache& Texts() const { return texts; }
    // Draw calls issued for the last frame.
    int DrawCalls() const { return drawCalls; }
    // Triangles and particles the last frame handed to the GL (what faced away or lay wholly behind an
    // opaque panel of the overlay was left out).
    size_t Triangles() const { return litIndices.size() / 3; }
    size_t Particles() const { return particlePoints.size(); }

  private:
    struct LitVertex {
        glm::vec3 position;
        glm::vec3 normal;
        glm::vec4 color;
    };
    struct ParticlePoint {
        glm::vec3 position;
        float size;
        glm::vec4 color;
        float round;  // 1: a soft disc, 0: a flat square
    };
    struct OverlayVertex {
        glm::vec2 pixel;
        glm::vec2 uv;
        glm::vec4 color;
        glm::vec4 shape;     // the rounded rectangle: x, y, width, height
        float radius;        // its corner radius
        glm::vec3 position;  // the screen pixel, or for a canvas in the scene its world point
    };
    // Which overlay program draws a quad.
    enum class OverlayStyle { Flat, Textured, Rounded, Text };
    struct OverlayRun {
        OverlayStyle style = OverlayStyle::Flat;
        GLuint texture = 0;  // sampled by textured and rounded runs
        GLint first = 0;
        GLsizei count = 0;
    };
    // A quad's kind for batching: its program and the texture it samples (none for a flat one).
    static uint64_t KindOf(OverlayStyle style, GLuint texture) {
        return (uint64_t(style) << 32) | (style == OverlayStyle::Flat ? 0u : uint64_t(texture));
    }
    static OverlayStyle StyleOf(uint64_t kind) { return OverlayStyle(kind >> 32); }
    static GLuint TextureOf(uint64_t kind) { return GLuint(kind & 0xffffffffu); }
    // The quads of one pass (the overlay, or the canvases in the scene).
    struct Quads {
        std::vector<OverlayVertex> vertices;  // six a quad, in painting order until batched
        std::vector<BatchQuad> quads;         // each quad's kind, group and extent
        std::vector<OverlayRun> runs;
        int group = 0;  // of the quads being added
        void Clear();
    };
    struct GpuImage {
        Texture texture;
        uint64_t revision = 0;
        uint64_t lastUsed = 0;
    };

    void DrawMeshes(const DrawList& list);
    // Appends a mesh in world space, leaving out the triangles that face away from `viewer`: the
    // camera's position (w 1), or for an orthographic camera the direction towards it (w 0).
    void AppendMesh(const MeshDraw& d, glm::vec4 viewer, const glm::mat4& viewProjection);
    // Draws the lit batch's indices [first, end).
    void DrawLitRange(size_t first, size_t end);
    void DrawParticles(const DrawList& list, int viewportHeight);
    // The canvases placed in the scene, depth-tested against the meshes; then their depth, so that
    // particles behind them stay hidden.
    void DrawWorldCanvases(const DrawList& list);
    void DrawOverlay(glm::ivec2 size);
    // The texture key of a text item (a fitted one shrunk or cut to its width first).
    TextKey KeyOf(const OverlayItem& item);
    // Renders the hidden texts not yet rendered, as many as a small time budget allows, and keeps the
    // rendered ones, so that a panel fading in finds its texts ready.
    // True when every hidden text is ready.
    bool PrepareHiddenTexts(const DrawList& list);
    // Turns overlay items into quads of the current runs.
    void AddItems(const std::vector<OverlayItem>& items);
    // A text cursor after the last line of the text block `sprite` of `shown` (wrapped at `wrap`).
    void AddCaret(const OverlayItem& item, const std::string& shown, int size, int wrap,
                  const TextSprite& sprite, glm::vec4 color);
    // Puts the quads added into runs, their vertices reordered to match.
    void BatchQuads(Quads& pass);
    // The overlay's opaque flat quads, in the drawable's pixels: what lies wholly behind one of them
    // is left out of the frame (work a software renderer would do and then paint over).
    void CollectOccluders(glm::ivec2 size);
    // Whether the screen box from `min` to `max` lies wholly behind one occluder.
    bool Occluded(glm::vec2 min, glm::vec2 max) const;
    // A clip-space point's pixel in the drawable, from the top left.
    glm::vec2 ScreenPixel(glm::vec4 clip) const {
        return {(clip.x / clip.w * 0.5f + 0.5f) * screenSize.x,
                (0.5f - clip.y / clip.w * 0.5f) * screenSize.y};
    }
    // Draws the runs' quads with their corners taken to clip space by `toClip`, through `vao` and its
    // buffer `vbo` (one pair for each pass, so no buffer is rewritten while a draw may still read it).
    void DrawRuns(Quads& pass, const glm::mat4& toClip, GLuint vao, GLuint vbo, GLsizeiptr& capacity);
    // Adds a rectangle, textured by `uv` (texel-space x0, y0, x1, y1 divided by the texture's size) of
    // `texture` when that is not 0, rounded by `radius`.
    void AddQuad(const PixelRect& rect, glm::vec4 color, float radius, GLuint texture = 0,
                 glm::vec4 uv = glm::vec4(0.0f));
    // `singleChannel`: `texture` holds coverage in its red channel (a text), drawn in `color`.
    void AddCorners(const PixelRect& rect, const PixelRect& shape, glm::vec4 color, float radius,
                    GLuint texture, glm::vec4 uv, bool singleChannel = false);
    GLuint ImageTexture(const ImageData& image);

    const Shader& OverlayProgram(OverlayStyle style) const;

    Shader lit, particles, overlayFlat, overlayTextured, overlayRounded, overlayText;
    ImageFiles imageFiles;
    Fonts fonts;
    TextCache texts{fonts};
    Texture white;
    GLuint litVao = 0, litVbo = 0, litEbo = 0;
    GLuint overlayVao = 0, overlayVbo = 0;
    GLuint worldCanvasVao = 0, worldCanvasVbo = 0;
    GLuint particleVao = 0, particleVbo = 0;
    GLsizeiptr litVboCapacity = 0, litEboCapacity = 0, overlayVboCapacity = 0, worldCanvasVboCapacity = 0,
               particleVboCapacity = 0;
    float maxPointSize = 1.0f;  // the driver's largest point, in pixels
    std::vector<LitVertex> litVertices;
    std::vector<uint32_t> litIndices;
    std::vector<std::pair<float, const ParticleDraw*>> particleOrder;
    std::vector<ParticlePoint> particlePoints;
    Quads overlayQuads, canvasQuads;
    Quads* adding = &overlayQuads;  // where AddItems puts its quads
    OverlayBatch overlayBatch;
    std::vector<OverlayVertex> batchedVertices;
    static constexpr float MIN_OCCLUDER_PIXELS = 64.0f * 64.0f;
    std::vector<BatchQuad> occluders;
    glm::vec2 screenSize{0.0f};
    std::map<const ImageData*, GpuImage> images;
    uint64_t frame = 0;
    int drawCalls = 0;
    bool hiddenTextsReady = false;  // the last pass over the hidden texts found them all rendered
};

}  // namespace engine::sdl
