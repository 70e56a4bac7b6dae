#include "gl/programs.hpp"

#include <algorithm>
#include <vector>

#include "gl/gl_api.hpp"

namespace fernway::gl {

int Program::location(const char* uniform) const { return glGetUniformLocation(id, uniform); }

namespace {

Result<unsigned> compile(GLenum kind, const char* source) {
  const unsigned shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<std::size_t>(std::max(length, 1)));
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    glDeleteShader(shader);
    return Failure{std::string(kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + log.data()};
  }
  return shader;
}

}  // namespace

Result<Program> buildProgram(const char* vertexSource, const char* fragmentSource) {
  const auto compiledVs = compile(GL_VERTEX_SHADER, vertexSource);
  if (!compiledVs) return Failure{compiledVs.error()};
  const unsigned vs = compiledVs.value();
  const auto compiledFs = compile(GL_FRAGMENT_SHADER, fragmentSource);
  if (!compiledFs) {
    glDeleteShader(vs);
    return Failure{compiledFs.error()};
  }
  const unsigned fs = compiledFs.value();
  Program program;
  program.id = glCreateProgram();
  glAttachShader(program.id, vs);
  glAttachShader(program.id, fs);
  glLinkProgram(program.id);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program.id, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetProgramiv(program.id, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<std::size_t>(std::max(length, 1)));
    glGetProgramInfoLog(program.id, length, nullptr, log.data());
    glDeleteProgram(program.id);
    return Failure{std::string("link: ") + log.data()};
  }
  return program;
}

const char* const kSurfaceVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uNormalMatrix;
uniform mat4 uViewProjection;
uniform vec4 uTextureScaleOffset;
uniform float uDepthBias;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = mat3(uNormalMatrix) * aNormal;
  vUv = aUv * uTextureScaleOffset.xy + uTextureScaleOffset.zw;
  vColor = aColor;
  gl_Position = uViewProjection * world;
  gl_Position.z -= uDepthBias * gl_Position.w;
}
)";

const char* const kSurfaceFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform sampler2D uTexture;
uniform int uTextureMode;  // 0 none, 1 colour, 2 coverage in red (text)
uniform int uLit;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPosition;
uniform float uFogDensity;
uniform vec3 uFogColor;
out vec4 fragColor;
void main() {
  vec4 c = uColor * vColor;
#ifndef UNTEXTURED
  // The software rasteriser runs both sides of a branch: untextured draws use a build without.
  if (uTextureMode == 1) c *= texture(uTexture, vUv);
  if (uTextureMode == 2) c.a *= texture(uTexture, vUv).r;
#endif
  if (uLit == 1) {
    vec3 n = normalize(vNormal);
    float diffuse = max(dot(n, -uSunDirection), 0.0);
    c.rgb = c.rgb * (uAmbient + uSunColor * diffuse) + uEmission;
    if (uFogDensity > 0.0) {
      float visibility = exp(-uFogDensity * length(vWorld - uCameraPosition));
      c.rgb = mix(uFogColor, c.rgb, visibility);
    }
  } else {
    c.rgb += uEmission;
  }
  fragColor = c;
}
)";

const char* const kSkyVertex = R"(#version 330 core
uniform mat4 uInverseViewProjection;
out vec3 vDirection;
void main() {
  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
  vec4 far = uInverseViewProjection * vec4(p, 1.0, 1.0);
  vec4 near = uInverseViewProjection * vec4(p, -1.0, 1.0);
  vDirection = far.xyz / far.w - near.xyz / near.w;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* const kSkyFragment = R"(#version 330 core
in vec3 vDirection;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uBottom;
uniform float uExponent;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform sampler2D uGradient;  // top row at the zenith, bottom row at the horizon and below
uniform int uTextured;
uniform float uHalfTexel;
uniform float uTime;        // seconds, for the drifting clouds and twinkling stars
uniform float uCloudCover;  // 0: a clear sky, 1: overcast
uniform vec3 uCloudColor;
uniform float uCloudSpeed;
uniform float uStars;       // 0: none, 1: a clear night's worth
out vec4 fragColor;
float hash(vec3 p) { return fract(sin(dot(p, vec3(12.9898, 78.233, 45.164))) * 43758.5453); }
float noise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  f = f * f * (3.0 - 2.0 * f);
  float a = hash(vec3(i, 0.0)), b = hash(vec3(i + vec2(1.0, 0.0), 0.0));
  float c = hash(vec3(i + vec2(0.0, 1.0), 0.0)), d = hash(vec3(i + vec2(1.0, 1.0), 0.0));
  return mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
}
void main() {
  vec3 d = normalize(vDirection);
  float up = pow(max(d.y, 0.0), uExponent);
  vec3 c = d.y >= 0.0 ? mix(uHorizon, uTop, up) : mix(uHorizon, uBottom, pow(-d.y, 0.5));
  if (uTextured == 1) c = texture(uGradient, vec2(0.5, mix(1.0 - uHalfTexel, uHalfTexel, up))).rgb;
  float above = smoothstep(0.0, 0.15, d.y);
  if (uStars > 0.0 && d.y > 0.0) {
    // One star in a few of the cells of a grid over the directions, each its own brightness.
    vec3 g = d * 220.0;
    vec3 cell = floor(g);
    float h = hash(cell);
    float star = step(1.0 - 0.035 * uStars, h) * smoothstep(0.45, 0.1, length(fract(g) - 0.5));
    float twinkle = 0.75 + 0.25 * sin(uTime * 1.7 + h * 97.0);
    c += vec3(0.95, 0.95, 1.0) * star * twinkle * (0.5 + 8.0 * (h - 0.965)) * above;
  }
  float sun = max(dot(d, -uSunDirection), 0.0);
  c += uSunColor * (pow(sun, 600.0) * 1.5 + pow(sun, 12.0) * 0.12);
  if (uCloudCover > 0.0 && d.y > 0.0) {
    // Clouds on a plane overhead, three octaves of noise drifting with the wind.
    vec2 p = d.xz / (d.y + 0.1) * 0.9 + vec2(uTime * uCloudSpeed, uTime * uCloudSpeed * 0.4);
    float n = noise(p) * 0.55 + noise(p * 2.1 + 3.7) * 0.3 + noise(p * 4.3 + 9.1) * 0.15;
    float cover = smoothstep(1.0 - uCloudCover, 1.25 - uCloudCover, n) * above;
    c = mix(c, uCloudColor + uSunColor * 0.15 * pow(sun, 4.0), cover * 0.9);
  }
  fragColor = vec4(c, 1.0);
}
)";

const char* const kPostVertex = R"(#version 330 core
out vec2 vUv;
void main() {
  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
  vUv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const kPostFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uScene;
uniform sampler2D uLookup;
uniform float uSlices;
uniform float uExposure;
uniform vec2 uTexel;  // the size of one texel of the scene image
out vec4 fragColor;
// Built with FXAA, FILMIC or NEUTRAL, and GRADE defined as a frame asks: the software
// rasteriser runs both sides of a branch, so what a frame does not use is left out.
float luma(vec3 c) { return dot(min(c, vec3(1.0)), vec3(0.299, 0.587, 0.114)); }
// FXAA: where the brightness around a pixel changes steeply, blend it with the image along the
// edge (across the steepest change), read between texels.
vec3 smoothEdge(vec2 uv) {
  vec3 m = texture(uScene, uv).rgb;
  float nw = luma(texture(uScene, uv + vec2(-1.0, -1.0) * uTexel).rgb);
  float ne = luma(texture(uScene, uv + vec2(1.0, -1.0) * uTexel).rgb);
  float sw = luma(texture(uScene, uv + vec2(-1.0, 1.0) * uTexel).rgb);
  float se = luma(texture(uScene, uv + vec2(1.0, 1.0) * uTexel).rgb);
  float lm = luma(m);
  float lo = min(lm, min(min(nw, ne), min(sw, se)));
  float hi = max(lm, max(max(nw, ne), max(sw, se)));
  if (hi - lo < max(0.0312, hi * 0.125)) return m;
  vec2 along = vec2(-((nw + ne) - (sw + se)), (nw + sw) - (ne + se));
  float reduce = max((nw + ne + sw + se) * 0.03125, 1.0 / 128.0);
  along = clamp(along / (min(abs(along.x), abs(along.y)) + reduce), -8.0, 8.0) * uTexel;
  vec3 inner = 0.5 * (texture(uScene, uv - along / 6.0).rgb + texture(uScene, uv + along / 6.0).rgb);
  vec3 outer = 0.5 * inner + 0.25 * (texture(uScene, uv - along * 0.5).rgb + texture(uScene, uv + along * 0.5).rgb);
  float lOuter = luma(outer);
  return lOuter < lo || lOuter > hi ? inner : outer;
}
// An ACES-like filmic curve, scaled to approach white without reaching it: a dark toe, and a
// shoulder that rolls any brightness off smoothly instead of clipping it.
vec3 filmic(vec3 x) { return x * (2.43 * x + 0.0290) / (x * (2.43 * x + 0.59) + 0.14); }
// Colours as they are up to a knee; above it the brightest channel is rolled off towards white,
// the hue kept and a little of the colour given up as it nears white.
vec3 neutral(vec3 c) {
  const float knee = 0.76;
  const float room = 1.0 - knee;
  float peak = max(c.r, max(c.g, c.b));
  if (peak < knee) return c;
  float rolled = 1.0 - room * room / (peak + room - knee);
  float toWhite = 1.0 - 1.0 / (0.15 * (peak - rolled) + 1.0);
  return mix(c * (rolled / peak), vec3(rolled), toWhite);
}
vec3 lookup(vec3 c) {
  float n = uSlices;
  float b = clamp(c.b, 0.0, 1.0) * (n - 1.0);
  float s0 = floor(b);
  float s1 = min(s0 + 1.0, n - 1.0);
  vec2 texel = vec2((clamp(c.r, 0.0, 1.0) * (n - 1.0) + 0.5) / (n * n), (clamp(c.g, 0.0, 1.0) * (n - 1.0) + 0.5) / n);
  vec3 a = texture(uLookup, texel + vec2(s0 / n, 0.0)).rgb;
  vec3 d = texture(uLookup, texel + vec2(s1 / n, 0.0)).rgb;
  return mix(a, d, b - s0);
}
void main() {
#ifdef FXAA
  vec4 c = vec4(smoothEdge(vUv), 1.0);
#else
  vec4 c = texture(uScene, vUv);
#endif
#if defined(FILMIC) || defined(NEUTRAL)
  // The scene's colours are display-encoded: the curves work on the light they stand for
  // (gamma 2.2).
  vec3 light = pow(max(c.rgb, 0.0), vec3(2.2)) * uExposure;
#ifdef FILMIC
  c.rgb = pow(filmic(light), vec3(1.0 / 2.2));
#else
  c.rgb = pow(neutral(light), vec3(1.0 / 2.2));
#endif
#endif
#ifdef GRADE
  c.rgb = lookup(c.rgb);
#endif
  fragColor = vec4(c.rgb, 1.0);
}
)";

}  // namespace fernway::gl
