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

// Particles: instanced quads turned to face the camera; a soft disc or a flat square.
inline constexpr const char* PARTICLE_VERTEX = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCentre;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aRound;
uniform mat4 uViewProjection;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;
out vec2 vCorner;
flat out vec4 vColor;
flat out float vRound;
void main() {
    vCorner = aCorner;
    vColor = aColor;
    vRound = aRound;
    vec3 world = aCentre.xyz + (uCameraRight * aCorner.x + uCameraUp * aCorner.y) * aCentre.w;
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

inline constexpr const char* PARTICLE_FRAGMENT = R"(
in vec2 vCorner;
flat in vec4 vColor;
flat in float vRound;
layout(location = 0) out vec4 fragColor;
void main() {
    // A soft disc: full inside, fading out over the rim (squared radius: no square root).
    float r2 = dot(vCorner, vCorner) * 4.0;
    float disc = clamp((1.0 - r2) * 2.5, 0.0, 1.0);
    float a = vColor.a * mix(1.0, disc, vRound);
    if (a <= 0.0) {
        discard;
    }
    fragColor = vec4(vColor.rgb, a);
}
)";

// Overlay: all quads of a frame in one batch, in pixels from the top left. Each vertex says whether
// to sample the texture (the text atlas or an image) and the rounded rectangle it belongs to (radius
// 0: square, no rounding work).
inline constexpr const char* OVERLAY_VERTEX = R"(
layout(location = 0) in vec2 aPixel;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
layout(location = 4) in vec2 aStyle;
uniform vec2 uScreen;
out vec2 vPixel;
out vec2 vUv;
flat out vec4 vColor;  // the same over a quad: flat, so nothing is interpolated per pixel
flat out vec4 vShape;
flat out vec2 vStyle;
void main() {
    vPixel = aPixel;
    vUv = aUv;
    vColor = aColor;
    vShape = aShape;
    vStyle = aStyle;
    gl_Position = vec4(aPixel.x / uScreen.x * 2.0 - 1.0, 1.0 - aPixel.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

inline constexpr const char* OVERLAY_FRAGMENT = R"(
in vec2 vPixel;
in vec2 vUv;
flat in vec4 vColor;
flat in vec4 vShape;
flat in vec2 vStyle;
uniform sampler2D uTexture;
layout(location = 0) out vec4 fragColor;
void main() {
    vec4 c = vColor;
    if (vStyle.y > 0.5) {
        c *= texture(uTexture, vUv);
    }
    if (vStyle.x > 0.0) {
        // Distance outside the rounded rectangle, in pixels; one pixel of smoothing at the edge.
        vec2 halfSize = vShape.zw * 0.5;
        vec2 q = abs(vPixel - vShape.xy - halfSize) - (halfSize - vec2(vStyle.x));
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vStyle.x;
        c.a *= clamp(0.5 - d, 0.0, 1.0);
    }
    fragColor = c;
}
)";

}  // namespace engine::sdl::shaders
