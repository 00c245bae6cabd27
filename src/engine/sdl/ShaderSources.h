// The GLSL of the renderer, written without a version line in the subset shared by GLSL 3.30 core and
// GLSL ES 3.00 (explicit locations, `in`/`out`, one declared output); Shader adds the prelude.
#pragma once

namespace engine::sdl::shaders {

// Lit meshes, all of a frame in one batch already in world space: one directional light plus
// ambient on the vertex colour (the material's colour and brightness are folded into it). Lit per
// vertex: the models are smooth low-poly shapes, and a software renderer shades far faster with one
// interpolated colour per pixel.
inline constexpr const char* LIT_VERTEX = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
out vec4 vColor;
void main() {
    float diffuse = max(dot(normalize(aNormal), -uLightDirection), 0.0);
    vec3 lit = aColor.rgb * (uAmbient + uLightColor * diffuse);
    vColor = vec4(min(lit, vec3(1.0)), aColor.a);
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

inline constexpr const char* LIT_FRAGMENT = R"(
in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main() {
    fragColor = vColor;
}
)";

// Particles: point sprites, squares that always face the camera, sized in world units and shrinking
// with distance as a quad would; a soft disc or a flat square. One point is one primitive for a
// software renderer, where a quad is two triangles that both shade the blocks along its diagonal.
inline constexpr const char* PARTICLE_VERTEX = R"(
layout(location = 0) in vec4 aCentre;  // xyz, size
layout(location = 1) in vec4 aColor;
layout(location = 2) in float aRound;
uniform mat4 uViewProjection;
uniform float uPixelsPerUnit;  // a world unit in pixels, one unit in front of the camera
uniform float uMaxPointSize;
flat out vec4 vColor;
flat out float vRound;
void main() {
    vColor = aColor;
    vRound = aRound;
    gl_Position = uViewProjection * vec4(aCentre.xyz, 1.0);
    gl_PointSize = clamp(aCentre.w * uPixelsPerUnit / max(gl_Position.w, 1e-4), 1.0, uMaxPointSize);
}
)";

inline constexpr const char* PARTICLE_FRAGMENT = R"(
flat in vec4 vColor;
flat in float vRound;
layout(location = 0) out vec4 fragColor;
void main() {
    // A soft disc: full inside, fading out over the rim (squared radius: no square root).
    vec2 corner = gl_PointCoord - vec2(0.5);
    float r2 = dot(corner, corner) * 4.0;
    float disc = clamp((1.0 - r2) * 2.5, 0.0, 1.0);
    float a = vColor.a * mix(1.0, disc, vRound);
    if (a <= 0.0) {
        discard;
    }
    fragColor = vec4(vColor.rgb, a);
}
)";

// Overlay and canvases in the scene: the quads of a frame in painting order, in pixels from the top
// left of their canvas, in runs that share a program. `aPosition` is where a corner goes: the screen
// pixel itself for the overlay, or the world point for a canvas in the scene; `uToClip` takes it to
// clip space. A software renderer runs every line of a shader for every pixel, both sides of an `if`
// included, so each kind of quad gets a program with only the work it needs: flat colour (most of a
// panel), colour times a texture (text and images), and rounded corners (the corner bands only).
inline constexpr const char* OVERLAY_VERTEX = R"(
layout(location = 0) in vec2 aPixel;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
layout(location = 4) in float aRadius;
layout(location = 5) in vec3 aPosition;
uniform mat4 uToClip;
out vec2 vPixel;
out vec2 vUv;
flat out vec4 vColor;  // the same over a quad: flat, so nothing is interpolated per pixel
flat out vec4 vShape;
flat out float vRadius;
void main() {
    vPixel = aPixel;
    vUv = aUv;
    vColor = aColor;
    vShape = aShape;
    vRadius = aRadius;
    gl_Position = uToClip * vec4(aPosition, 1.0);
}
)";

inline constexpr const char* OVERLAY_FLAT_FRAGMENT = R"(
flat in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main() {
    fragColor = vColor;
}
)";

inline constexpr const char* OVERLAY_TEXTURED_FRAGMENT = R"(
in vec2 vUv;
flat in vec4 vColor;
uniform sampler2D uTexture;
layout(location = 0) out vec4 fragColor;
void main() {
    fragColor = vColor * texture(uTexture, vUv);
}
)";

// Texts: coverage in the red channel of a single-channel texture, drawn in the quad's colour. Read as
// `.r` because WebGL 2 has no texture swizzle to make such a texture white with that alpha.
inline constexpr const char* OVERLAY_TEXT_FRAGMENT = R"(
in vec2 vUv;
flat in vec4 vColor;
uniform sampler2D uTexture;
layout(location = 0) out vec4 fragColor;
void main() {
    fragColor = vec4(vColor.rgb, vColor.a * texture(uTexture, vUv).r);
}
)";

// Rounded quads always sample (a white texel when untextured): they cover only corner bands.
inline constexpr const char* OVERLAY_ROUNDED_FRAGMENT = R"(
in vec2 vPixel;
in vec2 vUv;
flat in vec4 vColor;
flat in vec4 vShape;
flat in float vRadius;
uniform sampler2D uTexture;
layout(location = 0) out vec4 fragColor;
void main() {
    vec4 c = vColor * texture(uTexture, vUv);
    // Distance outside the rounded rectangle, in pixels; one pixel of smoothing at the edge.
    vec2 halfSize = vShape.zw * 0.5;
    vec2 q = abs(vPixel - vShape.xy - halfSize) - (halfSize - vec2(vRadius));
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vRadius;
    c.a *= clamp(0.5 - d, 0.0, 1.0);
    fragColor = c;
}
)";

}  // namespace engine::sdl::shaders
