// The frame's drawing passes and the GPU caches behind them.
#include "engine/sdl/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <glm/gtc/type_ptr.hpp>

#include "engine/sdl/ShaderSources.h"

namespace engine::sdl {

namespace {

constexpr uint64_t KEEP_FRAMES = 120;  // a cached mesh or image unused this long is freed

uint64_t Mix(uint64_t hash, const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    }
    return hash;
}

// A cheap identity of a mesh's content: counts and a few sampled vertices and indices, so a new mesh
// that happens to reuse a freed one's address is uploaded again.
uint64_t Fingerprint(const Mesh& mesh) {
    uint64_t h = 14695981039346656037ull;
    const size_t counts[] = {mesh.vertices.size(), mesh.indices.size()};
    h = Mix(h, counts, sizeof counts);
    for (size_t i : {size_t(0), mesh.vertices.size() / 2, mesh.vertices.size() - 1}) {
        if (i < mesh.vertices.size()) {
            h = Mix(h, &mesh.vertices[i], sizeof(Vertex));
        }
    }
    for (size_t i : {size_t(0), mesh.indices.size() / 2, mesh.indices.size() - 1}) {
        if (i < mesh.indices.size()) {
            h = Mix(h, &mesh.indices[i], sizeof(uint32_t));
        }
    }
    return h;
}

struct ParticleInstance {
    glm::vec3 position;
    float size;
    glm::vec4 color;
    float round;
};

bool IsTransparent(const MeshDraw& d) {
    return d.transparent || d.color.a < 0.999f;
}

}  // namespace

Renderer::OverlayProgram::OverlayProgram(const char* fragment, GlslDialect dialect)
    : shader(shaders::OVERLAY_VERTEX, fragment, dialect),
      screen(shader.Uniform("uScreen")),
      rect(shader.Uniform("uRect")),
      color(shader.Uniform("uColor")),
      radius(shader.Uniform("uRadius")),
      shape(shader.Uniform("uShape")) {
    shader.Use();
    glUniform1i(shader.Uniform("uTexture"), 0);
}

Renderer::Renderer(GlslDialect dialect)
    : lit(shaders::LIT_VERTEX, shaders::LIT_FRAGMENT, dialect),
      particles(shaders::PARTICLE_VERTEX, shaders::PARTICLE_FRAGMENT, dialect),
      flat(shaders::OVERLAY_FLAT_FRAGMENT, dialect),
      rounded(shaders::OVERLAY_ROUNDED_FRAGMENT, dialect),
      textured(shaders::OVERLAY_TEXTURED_FRAGMENT, dialect) {
    const uint32_t whitePixel = 0xFFFFFFFFu;
    white = Texture(1, 1, &whitePixel, 4);

    const float corners01[] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
    glGenVertexArrays(1, &quadVao);
    glGenBuffers(1, &quadVbo);
    glBindVertexArray(quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners01, corners01, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);

    const float centred[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
    glGenVertexArrays(1, &particleVao);
    glGenBuffers(1, &particleCorners);
    glGenBuffers(1, &particleInstances);
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, particleCorners);
    glBufferData(GL_ARRAY_BUFFER, sizeof centred, centred, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, particleInstances);
    const GLsizei stride = sizeof(ParticleInstance);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ParticleInstance, color)));
    glVertexAttribDivisor(2, 1);
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ParticleInstance, round)));
    glVertexAttribDivisor(3, 1);
    glBindVertexArray(0);
    CheckGl("renderer set-up");
}

Renderer::~Renderer() {
    for (auto& [key, m] : meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
    }
    glDeleteVertexArrays(1, &quadVao);
    glDeleteBuffers(1, &quadVbo);
    glDeleteVertexArrays(1, &particleVao);
    glDeleteBuffers(1, &particleCorners);
    glDeleteBuffers(1, &particleInstances);
}

Renderer::GpuMesh& Renderer::Upload(const Mesh& mesh) {
    const uint64_t fingerprint = Fingerprint(mesh);
    auto [it, added] = meshes.try_emplace(&mesh);
    GpuMesh& g = it->second;
    g.lastUsed = frame;
    if (!added && g.fingerprint == fingerprint) {
        return g;
    }
    if (added) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ebo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
        const GLsizei stride = sizeof(Vertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(Vertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(Vertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(Vertex, color)));
    } else {
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    }
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.vertices.size() * sizeof(Vertex)), mesh.vertices.data(),
                 GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.indices.size() * sizeof(uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    g.count = GLsizei(mesh.indices.size());
    g.fingerprint = fingerprint;
    ++meshUploads;
    CheckGl("mesh upload");
    return g;
}

void Renderer::Draw(const DrawList& list, glm::ivec2 drawableSize) {
    ++frame;
    glViewport(0, 0, drawableSize.x, drawableSize.y);
    glClearColor(list.clearColor.r, list.clearColor.g, list.clearColor.b, list.clearColor.a);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Colour blends over; alpha accumulates coverage so a captured frame stays opaque.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    DrawMeshes(list);
    DrawParticles(list);
    DrawOverlay(list, drawableSize);
    texts.EndFrame(KEEP_FRAMES);
    Forget();
    CheckGl("frame");
}

void Renderer::DrawMeshes(const DrawList& list) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    lit.Use();
    const glm::mat4 viewProjection = list.projection * list.view;
    glUniformMatrix4fv(lit.Uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform3fv(lit.Uniform("uLightDirection"), 1, glm::value_ptr(glm::normalize(list.light.direction)));
    glUniform3fv(lit.Uniform("uLightColor"), 1, glm::value_ptr(list.light.color));
    glUniform3fv(lit.Uniform("uAmbient"), 1, glm::value_ptr(list.light.ambient));
    const GLint model = lit.Uniform("uModel");
    const GLint normalMatrix = lit.Uniform("uNormalMatrix");
    const GLint color = lit.Uniform("uColor");
    const GLint brightness = lit.Uniform("uBrightness");

    std::vector<const MeshDraw*> transparent;
    const auto draw = [&](const MeshDraw& d) {
        const GpuMesh& g = Upload(*d.mesh);
        const glm::mat3 normals = glm::transpose(glm::inverse(glm::mat3(d.model)));
        glUniformMatrix4fv(model, 1, GL_FALSE, glm::value_ptr(d.model));
        glUniformMatrix3fv(normalMatrix, 1, GL_FALSE, glm::value_ptr(normals));
        glUniform4fv(color, 1, glm::value_ptr(d.color));
        glUniform1f(brightness, d.brightness);
        // A mirroring model matrix turns the winding over once more.
        const bool clockwise = list.leftHanded != (glm::determinant(glm::mat3(d.model)) < 0.0f);
        glFrontFace(clockwise ? GL_CW : GL_CCW);
        glBindVertexArray(g.vao);
        glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
    };
    std::vector<const MeshDraw*> opaque;
    for (const MeshDraw& d : list.meshes) {
        if (d.mesh == nullptr || d.mesh->indices.empty()) {
            continue;
        }
        (IsTransparent(d) ? transparent : opaque).push_back(&d);
    }
    // Opaque nearest first, so hidden fragments fail the depth test before they are shaded.
    const float towardsViewer = list.leftHanded ? -1.0f : 1.0f;
    const auto depth = [&](const MeshDraw* d) { return towardsViewer * (list.view * d->model[3]).z; };
    std::sort(opaque.begin(), opaque.end(),
              [&](const MeshDraw* a, const MeshDraw* b) { return depth(a) > depth(b); });
    for (const MeshDraw* d : opaque) {
        draw(*d);
    }
    // Transparent farthest first, by the depth of each object's origin in view space (which looks down
    // -z in a right-handed view, +z in a left-handed one).
    std::stable_sort(transparent.begin(), transparent.end(),
                     [&](const MeshDraw* a, const MeshDraw* b) { return depth(a) < depth(b); });
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    for (const MeshDraw* d : transparent) {
        draw(*d);
    }
    glFrontFace(GL_CCW);
    glDepthMask(GL_TRUE);
    CheckGl("meshes");
}

void Renderer::DrawParticles(const DrawList& list) {
    if (list.particles.empty()) {
        return;
    }
    std::vector<ParticleInstance> instances;
    instances.reserve(list.particles.size());
    for (const ParticleDraw& p : list.particles) {
        instances.push_back({p.position, p.size, p.color, p.round ? 1.0f : 0.0f});
    }
    const glm::vec3 forward =
        glm::vec3(list.view[0][2], list.view[1][2], list.view[2][2]) * (list.leftHanded ? -1.0f : 1.0f);
    std::sort(instances.begin(), instances.end(), [&](const ParticleInstance& a, const ParticleInstance& b) {
        return glm::dot(a.position, forward) < glm::dot(b.position, forward);
    });
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    particles.Use();
    const glm::mat4 viewProjection = list.projection * list.view;
    glUniformMatrix4fv(particles.Uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform3f(particles.Uniform("uCameraRight"), list.view[0][0], list.view[1][0], list.view[2][0]);
    glUniform3f(particles.Uniform("uCameraUp"), list.view[0][1], list.view[1][1], list.view[2][1]);
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, particleInstances);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instances.size() * sizeof(ParticleInstance)), instances.data(),
                 GL_STREAM_DRAW);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, GLsizei(instances.size()));
    glDepthMask(GL_TRUE);
    CheckGl("particles");
}

void Renderer::DrawQuad(const PixelRect& rect, GLuint texture, glm::vec4 color, float radius) {
    if (color.a <= 0.0f || rect.width <= 0.0f || rect.height <= 0.0f) {
        return;
    }
    radius = std::min(radius, std::min(rect.width, rect.height) * 0.5f);
    const auto draw = [&](const OverlayProgram& program, const PixelRect& part) {
        if (current != &program) {
            current = &program;
            program.shader.Use();
            glUniform2f(program.screen, screenSize.x, screenSize.y);
        }
        glUniform4f(program.rect, part.x, part.y, part.width, part.height);
        glUniform4fv(program.color, 1, glm::value_ptr(color));
        if (&program == &rounded) {
            glUniform1f(program.radius, radius);
            glUniform4f(program.shape, rect.x, rect.y, rect.width, rect.height);
        }
        glDrawArrays(GL_TRIANGLES, 0, 6);
    };
    if (texture != white.Id()) {
        glBindTexture(GL_TEXTURE_2D, texture);
        draw(textured, rect);
    } else if (radius <= 0.0f) {
        draw(flat, rect);
    } else if (rect.height <= 2.0f * radius + 2.0f) {
        draw(rounded, rect);
    } else {
        // Only the bands holding the corners pay for the rounding; the middle is flat.
        const float band = std::ceil(radius) + 1.0f;
        draw(rounded, {rect.x, rect.y, rect.width, band});
        draw(flat, {rect.x, rect.y + band, rect.width, rect.height - 2.0f * band});
        draw(rounded, {rect.x, rect.y + rect.height - band, rect.width, band});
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

void Renderer::DrawOverlay(const DrawList& list, glm::ivec2 size) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    screenSize = glm::vec2(size);
    current = nullptr;
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(quadVao);
    for (const OverlayItem& item : list.overlay) {
        const float alpha = std::clamp(item.alpha, 0.0f, 1.0f);
        glm::vec4 color = item.color;
        color.a *= alpha;
        switch (item.kind) {
            case OverlayItem::Kind::Rect:
                DrawQuad(item.rect, white.Id(), color, item.cornerRadius);
                break;
            case OverlayItem::Kind::Image: {
                const bool textured =
                    item.image != nullptr && item.image->width > 0 && item.image->height > 0 &&
                    item.image->rgba.size() >= size_t(item.image->width * item.image->height * 4);
                DrawQuad(item.rect, textured ? ImageTexture(*item.image) : white.Id(), color,
                         item.cornerRadius);
                break;
            }
            case OverlayItem::Kind::Bar: {
                DrawQuad(item.rect, white.Id(), color, item.cornerRadius);
                PixelRect filled = item.rect;
                filled.width *= std::clamp(item.fill, 0.0f, 1.0f);
                glm::vec4 fillColor = item.fillColor;
                fillColor.a *= alpha;
                DrawQuad(filled, white.Id(), fillColor, item.cornerRadius);
                break;
            }
            case OverlayItem::Kind::Text: {
                if (item.text.empty() || color.a <= 0.0f) {
                    break;
                }
                const int wrap = item.wrap ? std::max(1, int(std::floor(item.rect.width))) : 0;
                const Texture& t = texts.Get({item.text, item.fontSize, wrap, item.horizontal, item.bold});
                PixelRect at{item.rect.x, item.rect.y, float(t.Width()), float(t.Height())};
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
                // Whole pixels keep the glyphs sharp.
                at.x = std::round(at.x);
                at.y = std::round(at.y);
                DrawQuad(at, t.Id(), color);
                break;
            }
        }
    }
    glBindVertexArray(0);
    CheckGl("overlay");
}

void Renderer::Forget() {
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (it->second.lastUsed + KEEP_FRAMES < frame) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ebo);
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
    std::erase_if(images, [&](const auto& e) { return e.second.lastUsed + KEEP_FRAMES < frame; });
}

}  // namespace engine::sdl
