/*
 * Compile-time GLSL text for seven vertex and fragment shader pairs: lit instanced meshes, a depth
 * pass, the sky, particles, decals, lines and the UI. Each vertex stage hands its results to its
 * partner by matching out and in names and types, so a varying has to be changed in both strings
 * at once. Attribute locations are fixed by the layout numbers, which the vertex array set-up has
 * to follow. The mesh, particle and decal programs each compute their own fog from the start and
 * end distances in uFog. Every string opens directly with its #version line, because GLSL ES 3.00
 * accepts nothing before it.
 */
#pragma once
// GLSL ES 3.00 sources of every renderer program. Colours arrive in display space and are
// squared into (roughly) linear space for lighting, then brought back with a square root,
// which keeps the sun's falloff soft without an sRGB framebuffer.
namespace engine::render::shaders {

// Instanced lit meshes: per-vertex position, normal, colour; per-instance model matrix,
// colour, emissive (rgb) with the unlit flag in w.
inline constexpr const char* kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iEmissive;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec4 vColor;
out vec4 vEmissive;
out vec3 vWorld;
void main() {
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec4 wp = m * vec4(aPos, 1.0);
  mat3 m3 = mat3(m);
  // Inverse transpose of a rotation times a scale, without an inverse.
  vec3 inv = vec3(1.0 / max(dot(m3[0], m3[0]), 1e-12), 1.0 / max(dot(m3[1], m3[1]), 1e-12),
                  1.0 / max(dot(m3[2], m3[2]), 1e-12));
  vNormal = m3 * (aNormal * inv);
  vColor = aColor * iColor;
  vEmissive = iEmissive;
  vWorld = wp.xyz;
  gl_Position = uViewProj * wp;
}
)";

// Colours are squared before lighting and square-rooted after it, so an unlit surface (emissive w
// above 0.5) without glow keeps its colour: 0.5 becomes 0.25 and then 0.5 again. Fog is mixed in
// after the root because uFogColor is a display colour. uSunDir has to be of unit length, as only
// the normal is normalised here. shadowAt uses its projected position directly as a texture
// coordinate, so uShadowMatrix must map into 0..1; outside that range the point counts as lit.
// Four half-texel taps are averaged, and the fade reaches full strength 1/12 of the map in from
// its edge.
inline constexpr const char* kMeshFragment = R"(#version 300 es
precision highp float;
precision highp sampler2DShadow;
in vec3 vNormal;
in vec4 vColor;
in vec4 vEmissive;
in vec3 vWorld;
uniform vec3 uSunDir;       // direction the light travels
uniform vec3 uSunColor;     // linear
uniform vec3 uAmbSky;       // linear
uniform vec3 uAmbGround;    // linear
uniform vec3 uFogColor;     // display
uniform vec2 uFog;          // start, end
uniform vec3 uCameraPos;
uniform sampler2DShadow uShadowMap;
uniform mat4 uShadowMatrix;
uniform float uShadowOn;
uniform float uShadowStrength;
uniform vec2 uShadowParams; // texel size in uv, normal offset in metres
out vec4 fragColor;

float shadowAt(vec3 n) {
  vec4 sc = uShadowMatrix * vec4(vWorld + n * uShadowParams.y, 1.0);
  vec3 p = sc.xyz / sc.w;
  if (p.x <= 0.0 || p.y <= 0.0 || p.x >= 1.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float t = uShadowParams.x;
  float s = texture(uShadowMap, vec3(p.xy + vec2(-0.5, -0.5) * t, p.z));
  s += texture(uShadowMap, vec3(p.xy + vec2(0.5, -0.5) * t, p.z));
  s += texture(uShadowMap, vec3(p.xy + vec2(-0.5, 0.5) * t, p.z));
  s += texture(uShadowMap, vec3(p.xy + vec2(0.5, 0.5) * t, p.z));
  // Fade the shadow out toward the edge of the map instead of cutting it.
  vec2 e = min(p.xy, 1.0 - p.xy);
  float fade = clamp(min(e.x, e.y) * 12.0, 0.0, 1.0);
  return mix(1.0, s * 0.25, fade);
}

void main() {
  vec3 base = vColor.rgb * vColor.rgb;
  vec3 col;
  if (vEmissive.a > 0.5) {
    col = base;
  } else {
    vec3 n = normalize(vNormal);
    float ndl = max(dot(n, -uSunDir), 0.0);
    float sh = 1.0;
    if (uShadowOn > 0.5 && ndl > 0.0) sh = mix(1.0, shadowAt(n), uShadowStrength);
    vec3 amb = mix(uAmbGround, uAmbSky, n.y * 0.5 + 0.5);
    col = base * (amb + uSunColor * (ndl * sh));
  }
  col += vEmissive.rgb * vEmissive.rgb;
  col = sqrt(col);
  float dist = length(vWorld - uCameraPos);
  float fog = clamp((dist - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
  col = mix(col, uFogColor, fog * fog * (3.0 - 2.0 * fog));
  fragColor = vec4(col, vColor.a);
}
)";

// Reads position and model matrix at the same locations as kMeshVertex, so vertex arrays laid out
// for the lit meshes fit this program too. The transform has to stay in step with that shader, or
// depth would no longer match the drawn shape.
inline constexpr const char* kDepthVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0)); }
)";

// The colour is a constant; the useful result is the depth, which the rasteriser writes because
// the shader leaves gl_FragDepth alone.
inline constexpr const char* kDepthFragment = R"(#version 300 es
precision mediump float;
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// Full-screen sky: a gradient from the horizon to the zenith, a ground tone below and a
// soft sun.
inline constexpr const char* kSkyVertex = R"(#version 300 es
out vec2 vNdc;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vNdc = p;
  gl_Position = vec4(p, 0.9999, 1.0);
}
)";

// kSkyVertex makes its corners from gl_VertexID: 0, 1 and 2 give (-1,-1), (3,-1) and (-1,3), one
// triangle that covers the screen without a vertex buffer. Here each pixel is unprojected onto the
// far plane, and the direction from the camera picks the colour. Both branches give uHorizon at h
// = 0, so no seam shows; the ground tone is complete at h = -1/6. The sun is a tight lobe (power
// 600) plus a wide glow (power 12), both scaled by uSunDisc.
inline constexpr const char* kSkyFragment = R"(#version 300 es
precision highp float;
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uCameraPos;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform float uSunDisc;
out vec4 fragColor;
void main() {
  vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - uCameraPos);
  float h = dir.y;
  vec3 col;
  if (h >= 0.0) {
    col = mix(uHorizon, uTop, pow(clamp(h, 0.0, 1.0), 0.55));
  } else {
    col = mix(uHorizon, uGround, clamp(-h * 6.0, 0.0, 1.0));
  }
  float s = max(dot(dir, -uSunDir), 0.0);
  col += uSunColor * (pow(s, 600.0) * 1.2 + pow(s, 12.0) * 0.18) * uSunDisc;
  fragColor = vec4(col, 1.0);
}
)";

// Camera-facing particles; streaks along the velocity when stretched.
inline constexpr const char* kParticleVertex = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iPosSize;
layout(location = 2) in vec4 iColor;
layout(location = 3) in vec4 iVelStretch;
layout(location = 4) in vec4 iParams;
uniform mat4 uView;
uniform mat4 uProj;
out vec2 vUv;
out vec4 vColor;
out float vSoft;
out float vDist;
void main() {
  vec3 vp = (uView * vec4(iPosSize.xyz, 1.0)).xyz;
  float size = iPosSize.w;
  vec2 off = aCorner * size * 0.5;
  if (iVelStretch.w > 0.0) {
    vec2 d = (mat3(uView) * iVelStretch.xyz).xy;
    float len = length(d);
    if (len > 1e-4) {
      d /= len;
      vec2 nrm = vec2(-d.y, d.x);
      off = d * aCorner.x * (size * 0.5 + len * iVelStretch.w) + nrm * aCorner.y * size * 0.5;
    }
  }
  vp.xy += off;
  vUv = aCorner;
  vColor = iColor;
  vSoft = iParams.x;
  vDist = length(vp);
  gl_Position = uProj * vec4(vp, 1.0);
}
)";

// Alpha falls to zero at r = 1, so the quad's corners stay clear; with vSoft 0.5 the disc is solid
// out to r = 0.5. The 0.04 floor keeps the two smoothstep edges apart, since equal edges are
// undefined. Additive particles fade to black in fog, because adding the fog colour would brighten
// the scene. In the vertex stage, size 0.2, on-screen speed 10 and stretch 0.02 give a streak
// half-length of 0.1 + 0.2 = 0.3.
inline constexpr const char* kParticleFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
in float vSoft;
in float vDist;
uniform vec3 uFogColor;
uniform vec2 uFog;
uniform float uAdditive;
out vec4 fragColor;
void main() {
  float r = length(vUv);
  float a = smoothstep(0.0, max(vSoft, 0.04), 1.0 - r);
  float fog = clamp((vDist - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
  vec3 col = vColor.rgb;
  if (uAdditive > 0.5) {
    fragColor = vec4(col * (1.0 - fog), vColor.a * a);
  } else {
    fragColor = vec4(mix(col, uFogColor, fog), vColor.a * a);
  }
}
)";

// Decals: quads on a surface; the mark's shape is drawn procedurally.
inline constexpr const char* kDecalVertex = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iM0;
layout(location = 2) in vec4 iM1;
layout(location = 3) in vec4 iM2;
layout(location = 4) in vec4 iM3;
layout(location = 5) in vec4 iColor;
layout(location = 6) in vec4 iParams;  // shape, opacity, seed, 0
uniform mat4 uViewProj;
uniform vec3 uCameraPos;
out vec2 vUv;
out vec4 vColor;
out vec3 vParams;
out float vDist;
void main() {
  vec4 wp = mat4(iM0, iM1, iM2, iM3) * vec4(aCorner, 0.0, 1.0);
  vUv = aCorner;
  vColor = iColor;
  vParams = iParams.xyz;
  vDist = length(wp.xyz - uCameraPos);
  gl_Position = uViewProj * wp;
}
)";

inline constexpr const char* kDecalFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
in vec3 vParams;
in float vDist;
uniform vec3 uFogColor;
uniform vec2 uFog;
out vec4 fragColor;
void main() {
  float r = length(vUv);
  float ang = atan(vUv.y, vUv.x);
  float seed = vParams.z;
  float a;
  vec3 col = vColor.rgb;
  int shape = int(vParams.x + 0.5);
  if (shape == 0) {
    // Bullet hole: dark core, a lighter chipped ring around it.
    float core = 1.0 - smoothstep(0.28, 0.36, r);
    float chip = 0.62 + 0.12 * sin(ang * 7.0 + seed * 6.0) + 0.08 * sin(ang * 13.0 + seed * 3.0);
    float ring = 1.0 - smoothstep(chip - 0.1, chip, r);
    a = max(core, ring * 0.55);
    col = mix(col * 1.8 + 0.08, col, core);
  } else if (shape == 1) {
    // Splat: a lumpy blob with a few droplets.
    float edge = 0.55 + 0.14 * sin(ang * 5.0 + seed * 9.0) + 0.09 * sin(ang * 11.0 + seed * 4.0);
    a = 1.0 - smoothstep(edge - 0.06, edge, r);
    for (int i = 0; i < 4; ++i) {
      float fi = float(i);
      float da = seed * 17.0 + fi * 1.7;
      vec2 c = vec2(cos(da), sin(da)) * (0.72 + 0.06 * fi);
      a = max(a, 1.0 - smoothstep(0.06, 0.1, length(vUv - c)));
    }
  } else if (shape == 2) {
    // Scorch: a soft dark burn, streaky at the rim.
    float edge = 0.8 + 0.15 * sin(ang * 9.0 + seed * 5.0);
    a = (1.0 - smoothstep(0.1, edge, r));
  } else {
    a = 1.0 - smoothstep(0.7, 1.0, r);
  }
  float fog = clamp((vDist - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
  fragColor = vec4(mix(col, uFogColor, fog), a * vColor.a * vParams.y);
}
)";

// Positions are already in world space, as no model matrix is applied. Each end carries its own
// colour, so a line can run from one colour to another.
inline constexpr const char* kLineVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// The interpolated colour goes out as it is, without lighting, fog or the squaring used for
// meshes.
inline constexpr const char* kLineFragment = R"(#version 300 es
precision mediump float;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// UI: ImGui's vertices (position, uv, colour) over the font + sprite atlas.
inline constexpr const char* kUiVertex = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uProj;
uniform vec2 uUvScale;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv * uUvScale;
  vColor = aColor;
  gl_Position = uProj * vec4(aPos, 0.0, 1.0);
}
)";

// The vertex colour tints the texel, alpha included, so a white vertex shows a sprite unchanged
// and a white texel shows the plain vertex colour.
inline constexpr const char* kUiFragment = R"(#version 300 es
precision mediump float;
uniform sampler2D uTex;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTex, vUv); }
)";

}  // namespace engine::render::shaders
