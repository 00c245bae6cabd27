// The frame's drawing passes and the batches behind them.
#include "engine/sdl/Renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/sdl/ShaderSources.h"
#include "engine/sdl/TextFit.h"
#include "engine/sdl/TextLayout.h"

namespace engine::sdl {

namespace {

constexpr uint64_t KEEP_FRAMES = 120;  // a cached image or text unused this long is freed

bool IsTransparent(const MeshDraw& d) {
    return d.transparent || d.color.a < 0.999f;
}

void FloatAttribute(GLuint index, GLint size, GLsizei stride, size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
}

// Writes a frame's data into the buffer bound to `target`, keeping its storage from frame to frame
// (grown when too small): new storage every frame costs the software renderer an allocation and page
// faults on this thread.
template <typename T>
void Stream(GLenum target, GLsizeiptr& capacity, const std::vector<T>& data) {
    const auto bytes = GLsizeiptr(data.size() * sizeof(T));
    if (bytes > capacity) {
        capacity = std::max(bytes, capacity * 2);
        glBufferData(target, capacity, nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(target, 0, bytes, data.data());
}

}  // namespace

Renderer::Renderer(GlslDialect dialect, std::filesystem::path imageDirectory)
    : lit(shaders::LIT_VERTEX, shaders::LIT_FRAGMENT, dialect),
      particles(shaders::PARTICLE_VERTEX, shaders::PARTICLE_FRAGMENT, dialect),
      overlayFlat(shaders::OVERLAY_VERTEX, shaders::OVERLAY_FLAT_FRAGMENT, dialect),
      overlayTextured(shaders::OVERLAY_VERTEX, shaders::OVERLAY_TEXTURED_FRAGMENT, dialect),
      overlayRounded(shaders::OVERLAY_VERTEX, shaders::OVERLAY_ROUNDED_FRAGMENT, dialect),
      overlayText(shaders::OVERLAY_VERTEX, shaders::OVERLAY_TEXT_FRAGMENT, dialect),
      imageFiles(std::move(imageDirectory)) {
    const uint32_t whitePixel = 0xFFFFFFFFu;
    white = Texture(1, 1, &whitePixel, 4);

    glGenVertexArrays(1, &litVao);
    glGenBuffers(1, &litVbo);
    glGenBuffers(1, &litEbo);
    glBindVertexArray(litVao);
    glBindBuffer(GL_ARRAY_BUFFER, litVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, litEbo);
    FloatAttribute(0, 3, sizeof(LitVertex), offsetof(LitVertex, position));
    FloatAttribute(1, 3, sizeof(LitVertex), offsetof(LitVertex, normal));
    FloatAttribute(2, 4, sizeof(LitVertex), offsetof(LitVertex, color));

    for (auto [vao, vbo] :
         {std::pair{&overlayVao, &overlayVbo}, std::pair{&worldCanvasVao, &worldCanvasVbo}}) {
        glGenVertexArrays(1, vao);
        glGenBuffers(1, vbo);
        glBindVertexArray(*vao);
        glBindBuffer(GL_ARRAY_BUFFER, *vbo);
        FloatAttribute(0, 2, sizeof(OverlayVertex), offsetof(OverlayVertex, pixel));
        FloatAttribute(1, 2, sizeof(OverlayVertex), offsetof(OverlayVertex, uv));
        FloatAttribute(2, 4, sizeof(OverlayVertex), offsetof(OverlayVertex, color));
        FloatAttribute(3, 4, sizeof(OverlayVertex), offsetof(OverlayVertex, shape));
        FloatAttribute(4, 1, sizeof(OverlayVertex), offsetof(OverlayVertex, radius));
        FloatAttribute(5, 3, sizeof(OverlayVertex), offsetof(OverlayVertex, position));
    }

    glGenVertexArrays(1, &particleVao);
    glGenBuffers(1, &particleVbo);
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
    FloatAttribute(0, 4, sizeof(ParticlePoint), offsetof(ParticlePoint, position));
    FloatAttribute(1, 4, sizeof(ParticlePoint), offsetof(ParticlePoint, color));
    FloatAttribute(2, 1, sizeof(ParticlePoint), offsetof(ParticlePoint, round));
    glBindVertexArray(0);

    for (const Shader* program : {&overlayTextured, &overlayRounded, &overlayText}) {
        program->Use();
        glUniform1i(program->Uniform("uTexture"), 0);
    }
    // Particles size their points in the vertex shader (always so in OpenGL ES, which has no switch).
#ifdef GL_PROGRAM_POINT_SIZE
    if (dialect == GlslDialect::Core330) {
        glEnable(GL_PROGRAM_POINT_SIZE);
    }
#endif
    GLfloat pointSizes[2] = {1.0f, 1.0f};
    glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, pointSizes);
    maxPointSize = std::max(1.0f, pointSizes[1]);
    CheckGl("renderer set-up");
}

Renderer::~Renderer() {
    glDeleteVertexArrays(1, &litVao);
    glDeleteBuffers(1, &litVbo);
    glDeleteBuffers(1, &litEbo);
    glDeleteVertexArrays(1, &overlayVao);
    glDeleteBuffers(1, &overlayVbo);
    glDeleteVertexArrays(1, &worldCanvasVao);
    glDeleteBuffers(1, &worldCanvasVbo);
    glDeleteVertexArrays(1, &particleVao);
    glDeleteBuffers(1, &particleVbo);
}

void Renderer::Draw(const DrawList& list, glm::ivec2 drawableSize) {
    ++frame;
    drawCalls = 0;
    litVertices.clear();
    litIndices.clear();
    particlePoints.clear();
    glViewport(0, 0, drawableSize.x, drawableSize.y);
    glClearColor(list.clearColor.r, list.clearColor.g, list.clearColor.b, list.clearColor.a);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Colour blends over; alpha accumulates coverage so a captured frame stays opaque.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // The overlay's quads first: the scene leaves out what their opaque parts will cover.
    overlayQuads.Clear();
    AddItems(list.overlay);
    CollectOccluders(drawableSize);
    DrawMeshes(list);
    // Hands the meshes to the software renderer's drawing threads now, so they draw them while this
    // thread prepares the particles and the overlay (without it they wait for the whole frame).
    glFlush();
    DrawWorldCanvases(list);
    DrawParticles(list, drawableSize.y);
    DrawOverlay(drawableSize);
    hiddenTextsReady = PrepareHiddenTexts(list);
    texts.EndFrame(KEEP_FRAMES);
    std::erase_if(images, [&](const auto& e) { return e.second.lastUsed + KEEP_FRAMES < frame; });
    CheckGl("frame");
}

TextKey Renderer::KeyOf(const OverlayItem& item) {
    const int wrap = item.wrap ? std::max(1, int(std::floor(item.rect.width))) : 0;
    if (item.fit) {
        const FittedLine fitted = FitLine(fonts, item.text, item.fontSize, item.minFontSize, item.bold,
                                          int(std::floor(item.rect.width)));
        return {fitted.text, fitted.size, wrap, item.horizontal, item.bold};
    }
    return {item.text, item.fontSize, wrap, item.horizontal, item.bold};
}

bool Renderer::PrepareHiddenTexts(const DrawList& list) {
    // Rendering a text costs up to some milliseconds: a few each frame, within a budget, after the
    // frame's own drawing has been handed over.
    constexpr auto BUDGET = std::chrono::microseconds(1500);
    const auto start = std::chrono::steady_clock::now();
    bool all = true;
    for (const OverlayItem& item : list.hiddenTexts) {
        const TextKey key = KeyOf(item);
        if (texts.Has(key) || std::chrono::steady_clock::now() - start < BUDGET) {
            texts.Get(key);  // kept while it may be shown, rendered if new
        } else {
            all = false;
        }
    }
    return all;
}

void Renderer::PrepareAhead(const DrawList& list) {
    if (!hiddenTextsReady) {
        hiddenTextsReady = PrepareHiddenTexts(list);
    }
}

void Renderer::AppendMesh(const MeshDraw& d, glm::vec4 viewer, const glm::mat4& viewProjection) {
    const uint32_t base = static_cast<uint32_t>(litVertices.size());
    const glm::mat3 normals = glm::transpose(glm::inverse(glm::mat3(d.model)));
    // Brightness scales the lit colour; lighting is linear in the colour, so it scales it before.
    const glm::vec4 tint(glm::vec3(d.color) * d.brightness, d.color.a);
    for (const Vertex& v : d.mesh->vertices) {
        litVertices.push_back(
            {glm::vec3(d.model * glm::vec4(v.position, 1.0f)), normals * v.normal, v.color * tint});
    }
    if (!occluders.empty()) {
        // A mesh wholly behind a panel of the overlay is not drawn at all.
        glm::vec2 min(std::numeric_limits<float>::max()), max(std::numeric_limits<float>::lowest());
        bool inFront = true;
        for (size_t i = base; i < litVertices.size() && inFront; ++i) {
            const glm::vec4 clip = viewProjection * glm::vec4(litVertices[i].position, 1.0f);
            inFront = clip.w > 1e-4f;
            const glm::vec2 pixel = ScreenPixel(clip);
            min = glm::min(min, pixel);
            max = glm::max(max, pixel);
        }
        if (inFront && Occluded(min - 1.0f, max + 1.0f)) {
            litVertices.resize(base);
            return;
        }
    }
    // A mirroring model matrix turns the triangles inside out: wind them back.
    const bool mirrored = glm::determinant(glm::mat3(d.model)) < 0.0f;
    const std::vector<uint32_t>& idx = d.mesh->indices;
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        const uint32_t a = base + idx[i];
        const uint32_t b = base + idx[mirrored ? i + 2 : i + 1];
        const uint32_t c = base + idx[mirrored ? i + 1 : i + 2];
        // Triangles facing away are left out here, as the GL would cull them: the software renderer
        // would shade their vertices and set them up on this thread before culling.
        const glm::vec3& pa = litVertices[a].position;
        const glm::vec3 outward = glm::cross(litVertices[b].position - pa, litVertices[c].position - pa);
        const glm::vec3 towardsEye = viewer.w != 0.0f ? glm::vec3(viewer) - pa : glm::vec3(viewer);
        if (glm::dot(outward, towardsEye) <= 0.0f) {
            continue;
        }
        litIndices.push_back(a);
        litIndices.push_back(b);
        litIndices.push_back(c);
    }
}

void Renderer::DrawMeshes(const DrawList& list) {
    std::vector<const MeshDraw*> opaque;
    std::vector<const MeshDraw*> transparent;
    for (const MeshDraw& d : list.meshes) {
        if (d.mesh != nullptr && !d.mesh->indices.empty()) {
            (IsTransparent(d) ? transparent : opaque).push_back(&d);
        }
    }
    if (opaque.empty() && transparent.empty()) {
        return;
    }
    // Depth of each object's origin, larger towards the viewer (a right-handed view looks down -z, a
    // left-handed one down +z).
    const float towardsViewer = list.leftHanded ? -1.0f : 1.0f;
    const auto depth = [&](const MeshDraw* d) { return towardsViewer * (list.view * d->model[3]).z; };
    // Opaque nearest first, so hidden fragments fail the depth test before they are shaded;
    // transparent farthest first, so they blend over what is behind them.
    std::sort(opaque.begin(), opaque.end(),
              [&](const MeshDraw* a, const MeshDraw* b) { return depth(a) > depth(b); });
    std::stable_sort(transparent.begin(), transparent.end(),
                     [&](const MeshDraw* a, const MeshDraw* b) { return depth(a) < depth(b); });
    // The camera's position, or for an orthographic camera the direction towards it.
    const glm::mat4 cameraToWorld = glm::inverse(list.view);
    const glm::vec4 viewer =
        list.projection[3][3] == 1.0f
            ? glm::vec4(glm::vec3(cameraToWorld[2]) * (list.leftHanded ? -1.0f : 1.0f), 0.0f)
            : glm::vec4(glm::vec3(cameraToWorld[3]), 1.0f);
    const glm::mat4 viewProjection = list.projection * list.view;
    for (const MeshDraw* d : opaque) {
        AppendMesh(*d, viewer, viewProjection);
    }
    const size_t opaqueIndices = litIndices.size();
    for (const MeshDraw* d : transparent) {
        AppendMesh(*d, viewer, viewProjection);
    }

    lit.Use();
    glUniformMatrix4fv(lit.Uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform3fv(lit.Uniform("uLightDirection"), 1, glm::value_ptr(glm::normalize(list.light.direction)));
    glUniform3fv(lit.Uniform("uLightColor"), 1, glm::value_ptr(list.light.color));
    glUniform3fv(lit.Uniform("uAmbient"), 1, glm::value_ptr(list.light.ambient));
    glBindVertexArray(litVao);
    glBindBuffer(GL_ARRAY_BUFFER, litVbo);
    Stream(GL_ARRAY_BUFFER, litVboCapacity, litVertices);
    Stream(GL_ELEMENT_ARRAY_BUFFER, litEboCapacity, litIndices);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Meshes wind outward by the right-hand rule; seen through a left-handed camera that is clockwise.
    glFrontFace(list.leftHanded ? GL_CW : GL_CCW);
    if (opaqueIndices > 0) {
        glDisable(GL_BLEND);
        // The nearest half goes to the drawing threads at once: they draw it while this thread sets
        // up the rest.
        const size_t half = opaqueIndices / 6 * 3;
        DrawLitRange(0, half);
        glFlush();
        DrawLitRange(half, opaqueIndices);
    }
    if (litIndices.size() > opaqueIndices) {
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        DrawLitRange(opaqueIndices, litIndices.size());
        glDepthMask(GL_TRUE);
    }
    glFrontFace(GL_CCW);
    CheckGl("meshes");
}

void Renderer::DrawLitRange(size_t first, size_t end) {
    if (end > first) {
        glDrawElements(GL_TRIANGLES, GLsizei(end - first), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(first * sizeof(uint32_t)));
        ++drawCalls;
    }
}

void Renderer::DrawParticles(const DrawList& list, int viewportHeight) {
    if (list.particles.empty()) {
        return;
    }
    // Farthest first; the view's third row points towards the viewer in a right-handed view. The
    // distances are worked out once, not in every comparison.
    const glm::vec3 forward =
        glm::vec3(list.view[0][2], list.view[1][2], list.view[2][2]) * (list.leftHanded ? -1.0f : 1.0f);
    particleOrder.clear();
    for (const ParticleDraw& p : list.particles) {
        particleOrder.emplace_back(glm::dot(p.position, forward), &p);
    }
    std::sort(particleOrder.begin(), particleOrder.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    const glm::mat4 viewProjection = list.projection * list.view;
    // The projection's vertical scale maps a unit at distance 1 to that part of half the viewport.
    const float pixelsPerUnit = list.projection[1][1] * float(viewportHeight) * 0.5f;
    for (const auto& [distance, p] : particleOrder) {
        if (!occluders.empty()) {
            // The square the vertex shader makes of it, as the overlay sees the screen.
            const glm::vec4 clip = viewProjection * glm::vec4(p->position, 1.0f);
            if (clip.w > 1e-4f) {
                const float half =
                    std::clamp(p->size * pixelsPerUnit / clip.w, 1.0f, maxPointSize) * 0.5f + 1.0f;
                const glm::vec2 centre = ScreenPixel(clip);
                if (Occluded(centre - half, centre + half)) {
                    continue;
                }
            }
        }
        particlePoints.push_back({p->position, p->size, p->color, p->round ? 1.0f : 0.0f});
    }
    if (particlePoints.empty()) {
        return;
    }
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    particles.Use();
    glUniformMatrix4fv(particles.Uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform1f(particles.Uniform("uPixelsPerUnit"), pixelsPerUnit);
    glUniform1f(particles.Uniform("uMaxPointSize"), maxPointSize);
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
    Stream(GL_ARRAY_BUFFER, particleVboCapacity, particlePoints);
    glDrawArrays(GL_POINTS, 0, GLsizei(particlePoints.size()));
    ++drawCalls;
    glDepthMask(GL_TRUE);
    CheckGl("particles");
}

void Renderer::AddQuad(const PixelRect& rect, glm::vec4 color, float radius, GLuint texture, glm::vec4 uv) {
    if (color.a <= 0.0f || rect.width <= 0.0f || rect.height <= 0.0f) {
        return;
    }
    radius = std::clamp(radius, 0.0f, std::min(rect.width, rect.height) * 0.5f);
    if (radius <= 0.0f || rect.height <= 2.0f * radius + 2.0f) {
        AddCorners(rect, rect, color, radius, texture, uv);
        return;
    }
    // Only the bands holding the corners pay for the rounding; the middle is plain. The three bands do
    // not overlap, so the two rounded ones go first and can share a run.
    const float band = std::ceil(radius) + 1.0f;
    const float v0 = uv.y;
    const float v1 = uv.w;
    const auto v = [&](float y) { return v0 + (v1 - v0) * (y - rect.y) / rect.height; };
    const PixelRect top{rect.x, rect.y, rect.width, band};
    const PixelRect middle{rect.x, rect.y + band, rect.width, rect.height - 2.0f * band};
    const PixelRect bottom{rect.x, rect.y + rect.height - band, rect.width, band};
    AddCorners(top, rect, color, radius, texture, {uv.x, v(top.y), uv.z, v(top.y + top.height)});
    AddCorners(bottom, rect, color, radius, texture, {uv.x, v(bottom.y), uv.z, v(bottom.y + bottom.height)});
    AddCorners(middle, rect, color, 0.0f, texture, {uv.x, v(middle.y), uv.z, v(middle.y + middle.height)});
}

void Renderer::AddCorners(const PixelRect& r, const PixelRect& shape, glm::vec4 color, float radius,
                          GLuint texture, glm::vec4 uv, bool singleChannel) {
    const OverlayStyle style = singleChannel   ? OverlayStyle::Text
                               : radius > 0.0f ? OverlayStyle::Rounded
                               : texture != 0  ? OverlayStyle::Textured
                                               : OverlayStyle::Flat;
    if (style == OverlayStyle::Rounded && texture == 0) {
        texture = white.Id();
    }
    adding->quads.push_back({KindOf(style, texture), adding->group, r.x, r.y, r.x + r.width, r.y + r.height});
    const glm::vec4 s(shape.x, shape.y, shape.width, shape.height);
    const float x1 = r.x + r.width;
    const float y1 = r.y + r.height;
    const OverlayVertex corners[4] = {
        {{r.x, r.y}, {uv.x, uv.y}, color, s, radius, {r.x, r.y, 0.0f}},
        {{x1, r.y}, {uv.z, uv.y}, color, s, radius, {x1, r.y, 0.0f}},
        {{x1, y1}, {uv.z, uv.w}, color, s, radius, {x1, y1, 0.0f}},
        {{r.x, y1}, {uv.x, uv.w}, color, s, radius, {r.x, y1, 0.0f}},
    };
    for (int i : {0, 1, 2, 0, 2, 3}) {
        adding->vertices.push_back(corners[i]);
    }
}

void Renderer::Quads::Clear() {
    vertices.clear();
    quads.clear();
    runs.clear();
    group = 0;
}

void Renderer::BatchQuads(Quads& pass) {
    overlayBatch.Build(pass.quads);
    batchedVertices.clear();
    for (uint32_t q : overlayBatch.Order()) {
        batchedVertices.insert(batchedVertices.end(), pass.vertices.begin() + q * 6,
                               pass.vertices.begin() + q * 6 + 6);
    }
    pass.vertices.swap(batchedVertices);
    pass.runs.clear();
    for (const BatchRun& run : overlayBatch.Runs()) {
        pass.runs.push_back(
            {StyleOf(run.kind), TextureOf(run.kind), GLint(run.first * 6), GLsizei(run.count * 6)});
    }
}

const Shader& Renderer::OverlayProgram(OverlayStyle style) const {
    switch (style) {
        case OverlayStyle::Textured:
            return overlayTextured;
        case OverlayStyle::Rounded:
            return overlayRounded;
        case OverlayStyle::Text:
            return overlayText;
        default:
            return overlayFlat;
    }
}

GLuint Renderer::ImageTexture(const ImageData& image) {
    auto [it, added] = images.try_emplace(&image);
    GpuImage& g = it->second;
    g.lastUsed = frame;
    if (added || g.revision != image.revision || g.texture.Width() != image.width ||
        g.texture.Height() != image.height) {
        if (added) {
            g.texture = Texture(image.width, image.height, image.rgba.data(), image.width * 4);
        } else {
            g.texture.Update(image.width, image.height, image.rgba.data(), image.width * 4);
        }
        g.revision = image.revision;
    }
    return g.texture.Id();
}

void Renderer::AddItems(const std::vector<OverlayItem>& items) {
    for (const OverlayItem& item : items) {
        const float alpha = std::clamp(item.alpha, 0.0f, 1.0f);
        glm::vec4 color = item.color;
        color.a *= alpha;
        switch (item.kind) {
            case OverlayItem::Kind::Rect:
                AddQuad(item.rect, color, item.cornerRadius);
                break;
            case OverlayItem::Kind::Image: {
                const ImageData* image = item.image.empty() ? nullptr : imageFiles.Get(item.image);
                const bool textured = image != nullptr && image->width > 0 && image->height > 0 &&
                                      image->rgba.size() >= size_t(image->width) * size_t(image->height) * 4;
                AddQuad(item.rect, color, item.cornerRadius, textured ? ImageTexture(*image) : 0,
                        {0, 0, 1, 1});
                break;
            }
            case OverlayItem::Kind::Bar: {
                AddQuad(item.rect, color, item.cornerRadius);
                PixelRect filled = item.rect;
                filled.width *= std::clamp(item.fill, 0.0f, 1.0f);
                glm::vec4 fillColor = item.fillColor;
                fillColor.a *= alpha;
                AddQuad(filled, fillColor, item.cornerRadius);
                break;
            }
            case OverlayItem::Kind::Text: {
                if ((item.text.empty() && !item.caret) || color.a <= 0.0f) {
                    break;
                }
                const TextKey key = KeyOf(item);
                const TextSprite& t = texts.Get(key);
                if (item.caret) {
                    AddCaret(item, key.text, key.size, key.wrapWidth, t, color);
                }
                if (t.width == 0) {
                    break;
                }
                PixelRect at{item.rect.x, item.rect.y, float(t.width), float(t.height)};
                if (item.horizontal == HorizontalAlign::Center) {
                    at.x += (item.rect.width - at.width) / 2.0f;
                } else if (item.horizontal == HorizontalAlign::Right) {
                    at.x += item.rect.width - at.width;
                }
                if (item.vertical == VerticalAlign::Middle) {
                    at.y += (item.rect.height - at.height) / 2.0f;
                } else if (item.vertical == VerticalAlign::Bottom) {
                    at.y += item.rect.height - at.height;
                }
                // Whole pixels keep the glyphs sharp: the atlas is sampled texel for pixel.
                at.x = std::round(at.x);
                at.y = std::round(at.y);
                const glm::vec4 uv(float(t.x) / float(t.textureWidth), float(t.y) / float(t.textureHeight),
                                   float(t.x + t.width) / float(t.textureWidth),
                                   float(t.y + t.height) / float(t.textureHeight));
                AddCorners(at, at, color, 0.0f, t.texture, uv, true);
                break;
            }
        }
    }
}

void Renderer::AddCaret(const OverlayItem& item, const std::string& shown, int size, int wrap,
                        const TextSprite& sprite, glm::vec4 color) {
    // Placed as the text block is (aligned in the item's rectangle), after its last line.
    const auto measure = [&](std::string_view s) { return fonts.LineWidth(s, size, item.bold); };
    const std::vector<std::string> lines =
        shown.empty() ? std::vector<std::string>{""} : BreakLines(shown, wrap, measure);
    const float lineHeight = float(fonts.LineHeight(size, item.bold));
    const float blockWidth = float(sprite.width);
    const float blockHeight = sprite.width == 0 ? lineHeight : float(sprite.height);
    const float last = float(measure(lines.back()));
    float x = item.rect.x;
    if (item.horizontal == HorizontalAlign::Center) {
        x += (item.rect.width - blockWidth) / 2.0f + (blockWidth + last) / 2.0f;
    } else if (item.horizontal == HorizontalAlign::Right) {
        x += item.rect.width;
    } else {
        x += last;
    }
    float y = item.rect.y;
    if (item.vertical == VerticalAlign::Middle) {
        y += (item.rect.height - blockHeight) / 2.0f;
    } else if (item.vertical == VerticalAlign::Bottom) {
        y += item.rect.height - blockHeight;
    }
    y += float(fonts.LineSkip(size, item.bold)) * float(lines.size() - 1);
    const float width = std::max(2.0f, std::round(float(size) / 14.0f));
    AddQuad({std::round(x + 1.0f), std::round(y + lineHeight * 0.1f), width, std::round(lineHeight * 0.8f)},
            color, 0.0f);
}

void Renderer::DrawWorldCanvases(const DrawList& list) {
    canvasQuads.Clear();
    adding = &canvasQuads;
    for (const WorldCanvasDraw& canvas : list.worldCanvases) {
        const size_t first = canvasQuads.vertices.size();
        // Each canvas in a plane of its own: their quads are ordered on screen by depth, not by pixels.
        ++canvasQuads.group;
        AddItems(canvas.items);
        for (size_t i = first; i < canvasQuads.vertices.size(); ++i) {
            canvasQuads.vertices[i].position =
                glm::vec3(canvas.toWorld * glm::vec4(canvasQuads.vertices[i].position, 1.0f));
        }
    }
    adding = &overlayQuads;
    if (canvasQuads.vertices.empty()) {
        return;
    }
    // Painted in order over the meshes they are in front of, so the layers of one canvas (all in one
    // plane) never fight over depth; afterwards the canvases' depth is written for what follows.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    const glm::mat4 viewProjection = list.projection * list.view;
    DrawRuns(canvasQuads, viewProjection, worldCanvasVao, worldCanvasVbo, worldCanvasVboCapacity);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_TRUE);
    overlayFlat.Use();
    glUniformMatrix4fv(overlayFlat.Uniform("uToClip"), 1, GL_FALSE, glm::value_ptr(viewProjection));
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(canvasQuads.vertices.size()));
    ++drawCalls;
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBindVertexArray(0);
    CheckGl("world canvases");
}

void Renderer::DrawOverlay(glm::ivec2 size) {
    if (overlayQuads.vertices.empty()) {
        return;
    }
    glDisable(GL_DEPTH_TEST);
    // Pixels from the top left to clip space.
    DrawRuns(overlayQuads, glm::ortho(0.0f, float(size.x), float(size.y), 0.0f, -1.0f, 1.0f), overlayVao,
             overlayVbo, overlayVboCapacity);
    glBindVertexArray(0);
    CheckGl("overlay");
}

void Renderer::CollectOccluders(glm::ivec2 size) {
    occluders.clear();
    screenSize = glm::vec2(size);
    for (size_t q = 0; q < overlayQuads.quads.size(); ++q) {
        const BatchQuad& r = overlayQuads.quads[q];
        // Only a flat quad of full alpha hides exactly what is under it; and only a big one is worth
        // a test for every mesh and particle.
        if (StyleOf(r.kind) == OverlayStyle::Flat && overlayQuads.vertices[q * 6].color.a >= 1.0f &&
            (r.x1 - r.x0) * (r.y1 - r.y0) >= MIN_OCCLUDER_PIXELS) {
            occluders.push_back(r);
        }
    }
}

bool Renderer::Occluded(glm::vec2 min, glm::vec2 max) const {
    for (const BatchQuad& r : occluders) {
        if (min.x >= r.x0 && max.x <= r.x1 && min.y >= r.y0 && max.y <= r.y1) {
            return true;
        }
    }
    return false;
}

void Renderer::DrawRuns(Quads& pass, const glm::mat4& toClip, GLuint vao, GLuint vbo, GLsizeiptr& capacity) {
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    for (const Shader* program : {&overlayFlat, &overlayTextured, &overlayRounded, &overlayText}) {
        program->Use();
        glUniformMatrix4fv(program->Uniform("uToClip"), 1, GL_FALSE, glm::value_ptr(toClip));
    }
    BatchQuads(pass);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    Stream(GL_ARRAY_BUFFER, capacity, pass.vertices);
    const Shader* current = nullptr;
    for (const OverlayRun& run : pass.runs) {
        const Shader& program = OverlayProgram(run.style);
        if (&program != current) {
            program.Use();
            current = &program;
        }
        if (run.style != OverlayStyle::Flat) {
            glBindTexture(GL_TEXTURE_2D, run.texture);
        }
        glDrawArrays(GL_TRIANGLES, run.first, run.count);
        ++drawCalls;
    }
}

}  // namespace engine::sdl
