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
#ifdef INSTANCED
// Per instance (gl/instancing.hpp): the model matrix, its normal matrix and a tint.
layout(location = 4) in mat4 iModel;
layout(location = 8) in mat3 iNormalMatrix;
layout(location = 11) in vec4 iTint;
#else
uniform mat4 uModel;
uniform mat4 uNormalMatrix;
#endif
#ifdef VEGETATION
uniform float uTime;
uniform vec3 uCameraPosition;
uniform vec4 uSway;  // xyz: lean per metre of height squared, along the wind; w: radians per second
uniform vec2 uFade;  // the distances where plants begin to thin out and where none is left
#endif
uniform mat4 uViewProjection;
uniform vec4 uTextureScaleOffset;
uniform float uDepthBias;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
#ifdef INSTANCED
  mat4 model = iModel;
  mat3 normalMatrix = iNormalMatrix;
#else
  mat4 model = uModel;
  mat3 normalMatrix = mat3(uNormalMatrix);
#endif
  vec4 world = model * vec4(aPosition, 1.0);
  vColor = aColor;
#ifdef VEGETATION
  // Leans grow with the square of the height above the root, so stems bend and roots stay put;
  // the phase runs across the field, so gusts pass over it as waves.
  vec3 root = model[3].xyz;
  float h = max(world.y - root.y, 0.0);
  float phase = dot(root.xz, vec2(0.31, 0.19));
  float wave = sin(uTime * uSway.w + phase) * 0.7 + sin(uTime * uSway.w * 2.3 + phase * 1.7) * 0.3;
  float gust = 0.7 + 0.3 * sin(uTime * 0.37 + dot(root.xz, vec2(0.043, 0.029)));
  world.xyz += uSway.xyz * (h * h) * (0.35 + wave * gust);
  // Thinning out with distance: a plant of rank r (the tint's alpha) shrinks away just before
  // the distance where a share r of the fade band is left, so the far field holds fewer plants.
  float span = max(uFade.y - uFade.x, 0.001);
  float vanish = uFade.y - iTint.a * span;
  float left = clamp((vanish - length(root - uCameraPosition)) / min(span, 2.0), 0.0, 1.0);
  world.xyz = root + (world.xyz - root) * left;
  vColor = vec4(aColor.rgb * mix(vec3(1.0), iTint.rgb, aColor.a), 1.0);
#endif
  vWorld = world.xyz;
  vNormal = normalMatrix * aNormal;
  vUv = aUv * uTextureScaleOffset.xy + uTextureScaleOffset.zw;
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
#if defined(MAIN_TEXTURE)
  c *= texture(uTexture, vUv);
#elif !defined(UNTEXTURED)
  // The software rasteriser runs both sides of a branch: meshes use builds without (above).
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
  // Stars and clouds are each built in only where the sky has them: the software rasteriser
  // would run a block for every pixel even where its condition is false.
#ifdef STARS
  if (uStars > 0.0 && d.y > 0.0) {
    // One star in a few of the cells of a grid over the directions, each its own brightness.
    vec3 g = d * 220.0;
    vec3 cell = floor(g);
    float h = hash(cell);
    float star = step(1.0 - 0.035 * uStars, h) * smoothstep(0.45, 0.1, length(fract(g) - 0.5));
    float twinkle = 0.75 + 0.25 * sin(uTime * 1.7 + h * 97.0);
    c += vec3(0.95, 0.95, 1.0) * star * twinkle * (0.5 + 8.0 * (h - 0.965)) * above;
  }
#endif
  float sun = max(dot(d, -uSunDirection), 0.0);
  c += uSunColor * (pow(sun, 600.0) * 1.5 + pow(sun, 12.0) * 0.12);
#ifdef CLOUDS
  if (uCloudCover > 0.0 && d.y > 0.0) {
    // Clouds on a plane overhead, three octaves of noise drifting with the wind.
    vec2 p = d.xz / (d.y + 0.1) * 0.9 + vec2(uTime * uCloudSpeed, uTime * uCloudSpeed * 0.4);
    float n = noise(p) * 0.55 + noise(p * 2.1 + 3.7) * 0.3 + noise(p * 4.3 + 9.1) * 0.15;
    float cover = smoothstep(1.0 - uCloudCover, 1.25 - uCloudCover, n) * above;
    c = mix(c, uCloudColor + uSunColor * 0.15 * pow(sun, 4.0), cover * 0.9);
  }
#endif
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
uniform int uGrade;
uniform float uSlices;
out vec4 fragColor;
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
  vec4 c = texture(uScene, vUv);
  if (uGrade == 1) c.rgb = lookup(c.rgb);
  fragColor = vec4(c.rgb, 1.0);
}
)";

}  // namespace fernway::gl
