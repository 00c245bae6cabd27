// The GLSL of the renderer, written without a version line in the subset shared by GLSL 3.30 core and
// GLSL ES 3.00 (explicit locations, `in`/`out`, one declared output); Shader adds the prelude.
#pragma once

namespace engine::sdl::shaders {

// Lit meshes: one directional light plus ambient, vertex colour times the material colour, the whole
// lit colour scaled by the material's brightness. Lit per vertex: the models are smooth low-poly
// shapes, and a software renderer shades far faster with one interpolated colour per pixel.
inline constexpr const char* LIT_VERTEX = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
uniform vec4 uColor;
uniform float uBrightness;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
out vec4 vColor;
void main() {
    vec3 n = normalize(uNormalMatrix * aNormal);
    float diffuse = max(dot(n, -uLightDirection), 0.0);
    vec4 base = aColor * uColor;
    vec3 lit = base.rgb * (uAmbient + uLightColor * diffuse) * uBrightness;
    vColor = vec4(min(lit, vec3(1.0)), base.a);
    gl_Position = uViewProjection * uModel * vec4(aPosition, 1.0);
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
out vec4 vColor;
out float vRound;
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
in vec4 vColor;
in float vRound;
layout(location = 0) out vec4 fragColor;
void main() {
    float r = length(vCorner) * 2.0;
    float disc = 1.0 - smoothstep(0.6, 1.0, r);
    float a = vColor.a * mix(1.0, disc, vRound);
    if (a <= 0.0) {
        discard;
    }
    fragColor = vec4(vColor.rgb, a);
}
)";

// Overlay: a pixel rectangle, a texture (white for plain rectangles) tinted by a colour.
inline constexpr const char* OVERLAY_VERTEX = R"(
layout(location = 0) in vec2 aCorner;
uniform vec4 uRect;
uniform vec2 uScreen;
out vec2 vUv;
out vec2 vPixel;
void main() {
    vUv = aCorner;
    vec2 pixel = uRect.xy + aCorner * uRect.zw;
    vPixel = pixel;
    gl_Position = vec4(pixel.x / uScreen.x * 2.0 - 1.0, 1.0 - pixel.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// Three fragment programs, each only as costly as its items need: a software renderer pays for every
// instruction on every pixel, and the overlay covers much of the screen.
inline constexpr const char* OVERLAY_FLAT_FRAGMENT = R"(
uniform vec4 uColor;
layout(location = 0) out vec4 fragColor;
void main() {
    fragColor = uColor;
}
)";

inline constexpr const char* OVERLAY_ROUNDED_FRAGMENT = R"(
in vec2 vPixel;
uniform vec4 uColor;
uniform vec4 uShape;
uniform float uRadius;
layout(location = 0) out vec4 fragColor;
void main() {
    // Distance outside the rounded rectangle `uShape` (which the drawn quad may be a band of), in
    // pixels; one pixel of smoothing at the edge.
    vec2 halfSize = uShape.zw * 0.5;
    vec2 q = abs(vPixel - uShape.xy - halfSize) - (halfSize - vec2(uRadius));
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - uRadius;
    fragColor = vec4(uColor.rgb, uColor.a * clamp(0.5 - d, 0.0, 1.0));
}
)";

inline constexpr const char* OVERLAY_TEXTURED_FRAGMENT = R"(
in vec2 vUv;
uniform sampler2D uTexture;
uniform vec4 uColor;
layout(location = 0) out vec4 fragColor;
void main() {
    fragColor = texture(uTexture, vUv) * uColor;
}
)";

}  // namespace engine::sdl::shaders
