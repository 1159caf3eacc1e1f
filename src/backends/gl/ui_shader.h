/*
 * Turns one quad into a shape, icon, picture or glyph, chosen by the kind number in vParams.x,
 * which must keep step with the values AddUiItem writes. Shapes are measured in pixels from the
 * quad's centre, negative inside, and the distance becomes coverage over about one pixel. Icons
 * are measured in units of half the quad's shorter side, then scaled back to pixels so their edges
 * get the same treatment. Pictures and glyphs sample the bound texture instead. Whatever the kind,
 * the result is multiplied by the fill mask and the vertex alpha, and nearly transparent pixels
 * are discarded.
 */
#pragma once
// The UI fragment shader: signed distances for every shape and icon, so buttons stay crisp at
// any scale and a soft shadow is one quad.

namespace Kelvara::GlShaders {

// Coverage is 0.5 - d clamped: half on the edge, full half a pixel inside. Corner radii are capped
// at half the shorter side, so 30 on a 100 by 40 rect becomes 20, a pill. An unknown icon returns
// 1000 and draws nothing. A radial fill measures the angle from its origin: origin 0 is the left,
// so clockwise with amount 0.25 covers left to top; a full amount returns early, so rounding
// cannot leave a gap. Boldness lowers the glyph threshold, 0.1 moving it from 0.5 to 0.4, which
// thickens strokes; the 0.01 floor keeps the smoothstep edges apart where the atlas is flat.
inline constexpr const char* kUiFragment = R"(#version 300 es
precision highp float;
in vec2 vLocal;
in vec2 vUv;
in vec4 vColor;
flat in vec2 vSize;
flat in vec4 vParams;
flat in vec4 vFill;
uniform sampler2D uTexture;
out vec4 fragColor;

const float PI = 3.14159265;

float sdRoundBox(vec2 p, vec2 b, float r) {
    vec2 q = abs(p) - b + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
float sdSegment(vec2 p, vec2 a, vec2 b, float r) {
    vec2 pa = p - a, ba = b - a;
    float h = clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0);
    return length(pa - ba * h) - r;
}
float sdPolygon6(vec2 p, vec2 v[6], int n) {
    float d = dot(p - v[0], p - v[0]);
    float s = 1.0;
    for (int i = 0, j = n - 1; i < n; j = i, i++) {
        vec2 e = v[j] - v[i];
        vec2 w = p - v[i];
        vec2 b = w - e * clamp(dot(w, e) / dot(e, e), 0.0, 1.0);
        d = min(d, dot(b, b));
        bvec3 c = bvec3(p.y >= v[i].y, p.y < v[j].y, e.x * w.y > e.y * w.x);
        if (all(c) || all(not(c))) s *= -1.0;
    }
    return s * sqrt(d);
}
float sdStar5(vec2 p, float r, float rf) {
    const vec2 k1 = vec2(0.809016994375, -0.587785252292);
    const vec2 k2 = vec2(-k1.x, k1.y);
    p.x = abs(p.x);
    p -= 2.0 * max(dot(k1, p), 0.0) * k1;
    p -= 2.0 * max(dot(k2, p), 0.0) * k2;
    p.x = abs(p.x);
    p.y -= r;
    vec2 ba = rf * vec2(-k1.y, k1.x) - vec2(0, 1);
    float h = clamp(dot(p, ba) / dot(ba, ba), 0.0, r);
    return length(p - ba * h) * sign(p.y * ba.x - p.x * ba.y);
}
// A ring arc around the origin between two angles (radians, counter-clockwise from +x).
float sdArc(vec2 p, float radius, float thickness, float from, float to) {
    float a = atan(p.y, p.x);
    if (a < from) a += 2.0 * PI;
    float ring = abs(length(p) - radius) - thickness;
    if (a >= from && a <= to) return ring;
    vec2 e0 = radius * vec2(cos(from), sin(from));
    vec2 e1 = radius * vec2(cos(to), sin(to));
    return min(length(p - e0), length(p - e1)) - thickness;
}
float sdCircularArrow(vec2 p) {
    float d = sdArc(p, 0.52, 0.11, 0.9, 2.0 * PI - 0.2);
    vec2 tip = 0.52 * vec2(cos(0.9), sin(0.9));
    vec2 v[6];
    v[0] = tip + vec2(-0.28, 0.05);
    v[1] = tip + vec2(0.22, 0.18);
    v[2] = tip + vec2(0.12, -0.34);
    return min(d, sdPolygon6(p, v, 3) - 0.03);
}

// Distance to the icon in icon units (-1..1 across the fitted square); shade darkens parts.
float IconDistance(int icon, vec2 p, out float shade) {
    shade = 1.0;
    vec2 v[6];
    if (icon == 1) {  // sound on: speaker and two waves
        v[0] = vec2(-0.72, -0.2); v[1] = vec2(-0.42, -0.2); v[2] = vec2(-0.05, -0.55);
        v[3] = vec2(-0.05, 0.55); v[4] = vec2(-0.42, 0.2); v[5] = vec2(-0.72, 0.2);
        float d = sdPolygon6(p, v, 6) - 0.04;
        d = min(d, sdArc(p - vec2(-0.1, 0.0), 0.38, 0.065, -0.8, 0.8));
        d = min(d, sdArc(p - vec2(-0.1, 0.0), 0.68, 0.065, -0.85, 0.85));
        return d;
    }
    if (icon == 2) {  // vibration: a phone between shake marks
        float d = abs(sdRoundBox(p, vec2(0.28, 0.5), 0.1)) - 0.065;
        d = min(d, sdSegment(p, vec2(-0.1, 0.36), vec2(0.1, 0.36), 0.04));
        for (float s = -1.0; s <= 1.0; s += 2.0) {
            d = min(d, sdSegment(p, vec2(0.5 * s, -0.22), vec2(0.5 * s, 0.22), 0.06));
            d = min(d, sdSegment(p, vec2(0.72 * s, -0.12), vec2(0.72 * s, 0.12), 0.06));
        }
        return d;
    }
    if (icon == 3) {  // cross
        return min(sdSegment(p, vec2(-0.55), vec2(0.55), 0.14),
                   sdSegment(p, vec2(-0.55, 0.55), vec2(0.55, -0.55), 0.14));
    }
    if (icon == 4 || icon == 8) {  // check; the step-done face is a bolder one
        float r = icon == 8 ? 0.17 : 0.13;
        return min(sdSegment(p, vec2(-0.58, 0.02), vec2(-0.18, -0.4), r),
                   sdSegment(p, vec2(-0.18, -0.4), vec2(0.6, 0.45), r));
    }
    if (icon == 5) {  // pointing hand, with a darker outline so it reads on white
        float d = sdRoundBox(p - vec2(0.05, -0.38), vec2(0.36, 0.32), 0.16);
        d = min(d, sdSegment(p, vec2(-0.16, -0.1), vec2(-0.16, 0.78), 0.13));
        d = min(d, sdSegment(p, vec2(0.06, -0.1), vec2(0.06, 0.14), 0.12));
        d = min(d, sdSegment(p, vec2(0.27, -0.12), vec2(0.27, 0.08), 0.11));
        d = min(d, sdSegment(p, vec2(-0.28, -0.35), vec2(-0.55, -0.05), 0.12));
        shade = d > -0.07 ? 0.55 : 1.0;
        return d;
    }
    if (icon == 6) {  // coin: a rim and a raised centre
        float r = length(p);
        float d = r - 0.9;
        shade = (r > 0.6 && r < 0.7) ? 0.78 : (p.x + p.y > 0.55 && r < 0.6 ? 1.12 : 1.0);
        return d;
    }
    if (icon == 7 || icon == 12) return sdCircularArrow(p);  // reset, restart
    if (icon == 9) {  // task clipboard
        float d = abs(sdRoundBox(p - vec2(0.0, -0.05), vec2(0.46, 0.6), 0.1)) - 0.07;
        d = min(d, sdRoundBox(p - vec2(0.0, 0.56), vec2(0.2, 0.1), 0.05));
        for (int i = 0; i < 3; ++i) {
            float y = 0.2 - float(i) * 0.26;
            d = min(d, sdSegment(p, vec2(-0.22, y), vec2(0.22, y), 0.055));
        }
        return d;
    }
    if (icon == 10) return sdStar5(p, 0.9, 0.45) - 0.04;  // star
    if (icon == 11) {  // play / next
        v[0] = vec2(-0.32, -0.55); v[1] = vec2(0.58, 0.0); v[2] = vec2(-0.32, 0.55);
        return sdPolygon6(p, v, 3) - 0.08;
    }
    if (icon == 13) {  // back arrow
        float d = sdSegment(p, vec2(-0.55, 0.0), vec2(0.55, 0.0), 0.11);
        d = min(d, sdSegment(p, vec2(-0.55, 0.0), vec2(-0.12, 0.43), 0.11));
        return min(d, sdSegment(p, vec2(-0.55, 0.0), vec2(-0.12, -0.43), 0.11));
    }
    return 1e3;
}

float FillMask(vec2 local) {
    int type = int(vFill.x + 0.5);
    float amount = vFill.y;
    int origin = int(vFill.z + 0.5);
    if (type == 1) {
        float x = origin == 1 ? 1.0 - local.x : local.x;  // origin Right fills leftwards
        return clamp((amount - x) * vSize.x + 0.5, 0.0, 1.0);
    }
    if (type == 2) {
        if (amount >= 1.0) return 1.0;
        vec2 q = local - 0.5;
        vec2 o = origin == 0 ? vec2(-1, 0) : origin == 1 ? vec2(1, 0)
               : origin == 2 ? vec2(0, 1) : vec2(0, -1);
        float ccw = atan(o.x * q.y - o.y * q.x, dot(o, q));
        float a = vFill.w > 0.5 ? -ccw : ccw;
        if (a < 0.0) a += 2.0 * PI;
        return a <= amount * 2.0 * PI ? 1.0 : 0.0;
    }
    return 1.0;
}

void main() {
    int kind = int(vParams.x + 0.5);
    vec2 p = (vLocal - 0.5) * vSize;
    float alpha = 1.0;
    vec3 rgb = vColor.rgb;
    if (kind == 0) {  // rounded rect
        float r = min(vParams.y, 0.5 * min(vSize.x, vSize.y));
        alpha = clamp(0.5 - sdRoundBox(p, 0.5 * vSize, r), 0.0, 1.0);
    } else if (kind == 1 || kind == 2) {  // circle, ring (ellipses in the quad)
        float halfSize = 0.5 * min(vSize.x, vSize.y);
        float len = length((vLocal - 0.5) * 2.0);
        float d = (len - 1.0) * halfSize;
        if (kind == 2) d = abs(d + 0.5 * vParams.z) - 0.5 * vParams.z;
        alpha = clamp(0.5 - d, 0.0, 1.0);
    } else if (kind == 3) {  // soft shadow
        float soft = max(vParams.z, 1.0);
        vec2 b = max(0.5 * vSize - soft, vec2(1.0));
        float d = sdRoundBox(p, b, min(vParams.y, min(b.x, b.y)));
        float t = clamp(d / soft + 0.5, 0.0, 1.0);
        alpha = 1.0 - t * t * (3.0 - 2.0 * t);
    } else if (kind == 4) {  // icon
        float halfSize = 0.5 * min(vSize.x, vSize.y);
        float shade;
        float d = IconDistance(int(vParams.w + 0.5), p / halfSize, shade) * halfSize;
        alpha = clamp(0.5 - d, 0.0, 1.0);
        rgb *= shade;
    } else if (kind == 5) {  // texture
        vec4 t = texture(uTexture, vUv);
        rgb *= t.rgb;
        alpha = t.a;
    } else {  // glyph: distance in the atlas alpha, 0.5 on the edge
        float sd = texture(uTexture, vUv).a;
        float edge = 0.5 - vParams.w;
        float w = max(fwidth(sd) * 0.7, 0.01);
        alpha = smoothstep(edge - w, edge + w, sd);
    }
    alpha *= FillMask(vLocal) * vColor.a;
    if (alpha <= 0.002) discard;
    fragColor = vec4(rgb, alpha);
}
)";

}  // namespace Kelvara::GlShaders
