/*
 * Holds the GLSL text for meshes and soft round quads, plus the vertex half of the UI. Mesh
 * vertices go to world space first, since the lighting needs that position, then to clip space;
 * quads arrive in world space already. The mesh fragment stage sums ambient, key and fill light
 * over linear albedo, then adds rim and highlight, compresses bright values and encodes to sRGB
 * last; unlit surfaces leave before all that. The UI stage maps pixels to clip space and hands its
 * parameters on flat to kUiFragment, so the output names and types of the two must match.
 * Attribute locations must agree with the vertex arrays.
 */
#pragma once
// The renderer's shaders, GLSL ES 3.00 only (the same text runs under WebGL2). Kept in code so
// start-up has no shader files to lose.

namespace Kelvara::GlShaders {

// ---- Lit meshes ---------------------------------------------------------------------------
inline constexpr const char* kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProjection;
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorldPos = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProjection * world;
}
)";

// Colours are authored in sRGB; lighting runs in linear light and the result is encoded back.
// Clay: a wrapped diffuse so the terminator is soft, a hemisphere ambient, a rim from behind.
inline constexpr const char* kMeshFragment = R"(#version 300 es
precision highp float;
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform bool uHasTexture;
uniform bool uUnlit;
uniform float uSmoothness;
uniform vec3 uCameraPos;
uniform vec3 uKeyDir;      // direction the key light travels
uniform vec3 uKeyColor;    // linear, intensity applied
uniform vec3 uFillDir;
uniform vec3 uFillColor;
uniform vec3 uSkyColor;
uniform vec3 uGroundColor;
uniform vec3 uRimColor;
out vec4 fragColor;

vec3 ToLinear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }
vec3 ToSrgb(vec3 c) { return pow(max(c, vec3(0.0)), vec3(1.0 / 2.2)); }

void main() {
    vec4 base = uColor * vColor;
    if (uHasTexture) base *= texture(uTexture, vUv);
    vec3 albedo = ToLinear(base.rgb);
    if (uUnlit) {
        fragColor = vec4(ToSrgb(albedo), base.a);
        return;
    }
    vec3 n = normalize(vNormal);
    vec3 v = normalize(uCameraPos - vWorldPos);
    if (dot(n, v) < -0.2) n = -n;  // inside faces of open meshes read as lit, not black
    vec3 l = -uKeyDir;
    float wrap = 0.35;
    float key = max((dot(n, l) + wrap) / (1.0 + wrap), 0.0);
    key = key * key * (3.0 - 2.0 * key) * 0.85 + key * 0.15;
    float fill = max((dot(n, -uFillDir) + 0.5) / 1.5, 0.0);
    vec3 ambient = mix(uGroundColor, uSkyColor, n.y * 0.5 + 0.5);
    float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0);
    vec3 light = ambient + uKeyColor * key + uFillColor * fill;
    vec3 color = albedo * light + uRimColor * rim * (0.35 + 0.65 * key);

    // Glossy features: a Blinn-Phong highlight whose size and strength follow smoothness.
    if (uSmoothness > 0.3) {
        vec3 h = normalize(l + v);
        float shininess = mix(16.0, 180.0, uSmoothness);
        float specular = pow(max(dot(n, h), 0.0), shininess) * (uSmoothness - 0.3) * 1.6;
        color += uKeyColor * specular;
    }
    // A gentle shoulder instead of a hard clip on bright colours.
    color = color / (1.0 + max(color - 0.85, 0.0));
    fragColor = vec4(ToSrgb(color), base.a);
}
)";

// ---- Blob shadows and particles: one quad shader --------------------------------------------
inline constexpr const char* kQuadVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aLocal;  // -1..1 across the quad
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vLocal;
out vec4 vColor;
void main() {
    vLocal = aLocal;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// Alpha depends only on the distance from the quad's centre, so a square quad shows as a disc; its
// corners, at about 1.41, are discarded. The fade runs from 1 - uSoftness to 1 and is then
// squared, which thins the outer part: with softness 1, a point at 0.5 gets 0.5 * 0.5 = 0.25, and
// with softness 0.1 the disc is solid up to 0.9. uSoftness must stay above 0, because smoothstep
// is undefined when its two edges meet. Being a uniform, it is shared by the quads of a draw call,
// while colour and opacity come per vertex.
inline constexpr const char* kQuadFragment = R"(#version 300 es
precision mediump float;
in vec2 vLocal;
in vec4 vColor;
uniform float uSoftness;  // 1: a gaussian-like blob, small: a crisp disc
out vec4 fragColor;
void main() {
    float r = length(vLocal);
    float a = 1.0 - smoothstep(1.0 - uSoftness, 1.0, r);
    a *= a;
    if (a <= 0.0) discard;
    fragColor = vec4(vColor.rgb, vColor.a * a);
}
)";

// ---- UI -----------------------------------------------------------------------------------
inline constexpr const char* kUiVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;  // screen pixels, origin bottom left
layout(location = 1) in vec2 aLocal;     // 0..1 across the quad
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec2 aSize;      // quad size in pixels
layout(location = 5) in vec4 aParams;    // kind, radius, thickness or softness, icon or boldness
layout(location = 6) in vec4 aFill;      // type, amount, origin, clockwise
uniform vec2 uScreen;
out vec2 vLocal;
out vec2 vUv;
out vec4 vColor;
flat out vec2 vSize;
flat out vec4 vParams;
flat out vec4 vFill;
void main() {
    vLocal = aLocal;
    vUv = aUv;
    vColor = aColor;
    vSize = aSize;
    vParams = aParams;
    vFill = aFill;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

}  // namespace Kelvara::GlShaders
