#pragma once
// The shader that paints a brush stroke again on the GPU copy of a paint texture, drawn in
// texel space over the stroke's rectangles. Each texel looks up its surface point (object space)
// in a float texture and takes the stroke's colour by its distance from the stroke: all of it
// well inside the radius, half at the radius, none a little beyond.

namespace Kelvara::GlShaders {

inline constexpr const char* kStrokeVertex = R"(#version 300 es
layout(location = 0) in vec2 aTexel;  // texel corners
uniform vec2 uSize;                   // the texture's, in texels
void main() {
    gl_Position = vec4(aTexel / uSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* kStrokeFragment = R"(#version 300 es
precision highp float;
precision highp sampler2D;
uniform sampler2D uPoints;  // xyz: the texel's surface point (or its neighbour's); w: 0 none
uniform vec3 uScale;        // the object's: distances are taken in scaled object space
uniform vec2 uFade;         // where the colour starts to fade, and where it is gone
uniform vec3 uColor;
uniform bool uCapsule;      // the segment from uStart along uDirection, uLength long
uniform vec3 uStart;
uniform vec3 uDirection;
uniform float uLength;
uniform int uCount;         // else the spheres around uCentres
uniform vec3 uCentres[32];
out vec4 fragColor;
void main() {
    vec4 point = texelFetch(uPoints, ivec2(gl_FragCoord.xy), 0);
    if (point.w == 0.0) discard;
    vec3 q = point.xyz * uScale;
    float d2;
    if (uCapsule) {
        vec3 d = q - uStart;
        vec3 e = d - uDirection * clamp(dot(d, uDirection), 0.0, uLength);
        d2 = dot(e, e);
    } else {
        d2 = 3.4e38;
        for (int i = 0; i < 32; ++i) {
            if (i >= uCount) break;
            vec3 e = q - uCentres[i];
            d2 = min(d2, dot(e, e));
        }
    }
    float d = sqrt(d2);
    if (d >= uFade.y) discard;
    fragColor = vec4(uColor, 1.0 - smoothstep(uFade.x, uFade.y, d));
}
)";

}  // namespace Kelvara::GlShaders
