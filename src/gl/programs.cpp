/*
 * Turns GLSL text into linked GL programs and holds the shared shader sources. buildProgram runs
 * compile once per stage, links the two results and hands back either a program id or the driver's
 * message as a Failure. The surface, sky and post sources are plain strings whose features sit
 * behind #ifdef, so one text serves many builds, and both stages of a program must be built with
 * matching defines. The sky and post vertex shaders need no vertex data: they make one large
 * triangle from gl_VertexID. GL must be current on the calling thread for everything except
 * reading the strings.
 */
#include "gl/programs.hpp"

#include <algorithm>
#include <vector>

#include "gl/gl_api.hpp"

namespace fernway::gl {

// Queries the driver on every call and caches nothing, so keep the result instead of asking per
// draw. A name the linked program doesn't use gives -1, which is no error: glUniform calls ignore
// location -1. That lets one piece of setup code serve builds whose #ifdefs left some uniforms
// out.
int Program::location(const char* uniform) const { return glGetUniformLocation(id, uniform); }

namespace {

// On success the caller owns the shader object; on failure it is already deleted and only the
// message survives. The null length array tells GL that the source is zero-terminated, so it has
// to be one complete string, with any defines already placed after its #version line, because GLSL
// allows only blanks and comments before that line.
Result<unsigned> compile(GLenum kind, const char* source) {
  const unsigned shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // GL's reported length counts the terminating zero, and is 0 when the driver has no message.
    // The minimum of 1 keeps one zeroed char in that case, so log.data() is still a valid empty
    // string; a 40-character message reports 41 and fills the buffer exactly.
    std::vector<char> log(static_cast<std::size_t>(std::max(length, 1)));
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    // The log belongs to the shader object, so it is read before the object is deleted.
    glDeleteShader(shader);
    return Failure{std::string(kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + log.data()};
  }
  return shader;
}

}  // namespace

// Stages are compiled in order, so when both are broken only the vertex shader's message is
// returned. The caller owns the returned id: Program has no destructor, copies share the same GL
// object, and whoever holds it must call glDeleteProgram once.
Result<Program> buildProgram(const char* vertexSource, const char* fragmentSource) {
  const auto compiledVs = compile(GL_VERTEX_SHADER, vertexSource);
  if (!compiledVs) return Failure{compiledVs.error()};
  const unsigned vs = compiledVs.value();
  const auto compiledFs = compile(GL_FRAGMENT_SHADER, fragmentSource);
  if (!compiledFs) {
    // The vertex shader compiled, but no program holds it yet, so this early return has to release
    // it or it would leak.
    glDeleteShader(vs);
    return Failure{compiledFs.error()};
  }
  const unsigned fs = compiledFs.value();
  Program program;
  program.id = glCreateProgram();
  glAttachShader(program.id, vs);
  glAttachShader(program.id, fs);
  glLinkProgram(program.id);
  // Deleting an attached shader only marks it: GL keeps it until the program that uses it goes.
  // Doing this before the link status is checked means that success and failure both leave no
  // loose shaders, and that deleting the program is enough to free everything.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program.id, GL_LINK_STATUS, &ok);
  // Two stages that compile alone can still fail here. A fragment build with SHADOWS reads
  // vShadow, and one with PHYSICAL reads vTangent, which the vertex stage declares only under the
  // same define.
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

// Attribute locations are fixed: a mat4 takes four and a mat3 three, so the instance data fills 4
// to 11 and the tangent starts at 12. Thinning of plants, with uFade = (40, 60) and rank 0.5:
// vanish = 60 - 0.5 * 20 = 50, so the plant is whole up to 48 m and gone at 50 m. The shadow
// offset is scaled by 0.5 where the surface faces the sun and by 2.5 where it lies edge-on. The
// depth bias is multiplied by w so that it survives the perspective divide as a constant shift;
// positive values pull the surface nearer.
const char* const kSurfaceVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
#ifdef PHYSICAL
layout(location = 12) in vec4 aTangent;
out vec4 vTangent;
#endif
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
#ifdef SHADOWS
uniform mat4 uWorldToShadow;
uniform vec4 uShadowParams;  // normal offset (m), strength, fade start and end (m from the viewer)
uniform vec3 uSunDirection;
// Where the point lies in the shadow map, first moved out along the normal (more where the sun
// grazes) so that a surface does not shadow itself. The map's projection is affine, so this is
// found per vertex and interpolated rather than per pixel.
out vec3 vShadow;
#endif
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
#ifdef PHYSICAL
  vTangent = vec4(mat3(model) * aTangent.xyz, aTangent.w);
#endif
#ifdef SHADOWS
  vec3 n = normalize(vNormal);
  float grazing = 1.0 - abs(dot(n, uSunDirection));
  vShadow = (uWorldToShadow * vec4(vWorld + n * uShadowParams.x * (0.5 + 2.0 * grazing), 1.0)).xyz;
#endif
  vUv = aUv * uTextureScaleOffset.xy + uTextureScaleOffset.zw;
  gl_Position = uViewProjection * world;
  gl_Position.z -= uDepthBias * gl_Position.w;
}
)";

// uSunDirection points the way the light travels, hence its negation. Shadow strength 0.8 with lit
// = 0 leaves 1 - 0.8 = 0.2 of the sun, rising to 1 over the fade distance. The PHYSICAL build
// samples all its maps without a switch, so a material lacking one needs a neutral texture bound;
// white leaves the metallic and roughness factors unchanged. Roughness stops at 0.04 because at 0
// the highlight term becomes 0/0 where n meets h. Occlusion dims only the sky's light, not the
// sun's. Fog comes after lighting, and unlit surfaces get none.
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
#ifdef SHADOWS
in vec3 vShadow;
uniform sampler2DShadow uShadowMap;
uniform vec4 uShadowParams;  // normal offset (m), strength, fade start and end (m from the viewer)
uniform float uShadowSpread;
// How much of the sun reaches this point: a bilinear depth compare there (or four around it for
// soft shadows).
float sunVisibility() {
  vec3 s = vShadow;
#ifdef SOFT_SHADOWS
  float d = uShadowSpread;
  float lit = 0.25 * (texture(uShadowMap, vec3(s.xy + vec2(-d, -d), s.z)) + texture(uShadowMap, vec3(s.xy + vec2(d, -d), s.z)) +
                      texture(uShadowMap, vec3(s.xy + vec2(-d, d), s.z)) + texture(uShadowMap, vec3(s.xy + vec2(d, d), s.z)));
#else
  float lit = texture(uShadowMap, s);
#endif
  float fade = smoothstep(uShadowParams.z, uShadowParams.w, length(vWorld - uCameraPosition));
  return mix(1.0, lit, uShadowParams.y * (1.0 - fade));
}
#endif
out vec4 fragColor;
#ifdef PHYSICAL
in vec4 vTangent;
uniform vec4 uSurface;  // metallic, roughness, normal-map scale, occlusion strength
uniform vec3 uSkyUp;    // the sky's tint straight up and straight down, for the ambient light
uniform vec3 uSkyDown;
uniform sampler2D uNormalMap;
uniform sampler2D uMetalRoughMap;  // roughness in green, metallic in blue
uniform sampler2D uOcclusionMap;   // in red
uniform sampler2D uEmissionMap;
const float PI = 3.14159265;
// The shading normal: the normal map's, in the frame of the given tangents or, without them, of
// the texture coordinates' screen-space derivatives.
vec3 surfaceNormal() {
  vec3 n = normalize(vNormal);
  vec3 m = texture(uNormalMap, vUv).xyz * 2.0 - 1.0;
  m.xy *= uSurface.z;
  vec3 t, b;
  if (vTangent.w != 0.0) {
    t = normalize(vTangent.xyz - n * dot(n, vTangent.xyz));
    b = cross(n, t) * vTangent.w;
  } else {
    vec3 dp1 = dFdx(vWorld), dp2 = dFdy(vWorld);
    vec2 duv1 = dFdx(vUv), duv2 = dFdy(vUv);
    vec3 dp2perp = cross(dp2, n), dp1perp = cross(n, dp1);
    t = dp2perp * duv1.x + dp1perp * duv2.x;
    b = dp2perp * duv1.y + dp1perp * duv2.y;
    // The solve's determinant is left out but for its sign, which the view's handedness sets.
    float scale = inversesqrt(max(max(dot(t, t), dot(b, b)), 1e-20)) * (dot(dp1, dp2perp) < 0.0 ? -1.0 : 1.0);
    t *= scale;
    b *= scale;
  }
  return normalize(t * m.x + b * m.y + n * max(m.z, 1e-3));
}
// The sky's light from direction d: its gradient, normalised so that the designer's ambient
// light is its mean.
vec3 skyLight(vec3 d) { return uAmbient * mix(uSkyDown, uSkyUp, 0.5 + 0.5 * d.y); }
void main() {
  vec4 base = uColor * vColor * texture(uTexture, vUv);
  vec4 mr = texture(uMetalRoughMap, vUv);
  float metallic = clamp(uSurface.x * mr.b, 0.0, 1.0);
  float roughness = clamp(uSurface.y * mr.g, 0.04, 1.0);
  float occlusion = mix(1.0, texture(uOcclusionMap, vUv).r, uSurface.w);
  vec3 emission = uEmission * texture(uEmissionMap, vUv).rgb;
  vec3 c = base.rgb;
  if (uLit == 1) {
    vec3 n = surfaceNormal();
    vec3 v = normalize(uCameraPosition - vWorld);
    vec3 l = -uSunDirection;
    vec3 h = normalize(l + v);
    float nl = max(dot(n, l), 0.0), nv = max(dot(n, v), 1e-4), nh = max(dot(n, h), 0.0), vh = max(dot(v, h), 0.0);
    vec3 f0 = mix(vec3(0.04), base.rgb, metallic);
    vec3 diffuseColor = base.rgb * (1.0 - metallic);
    // GGX distribution, the height-correlated visibility, Schlick's Fresnel; the sun's colour is
    // its light on a surface facing it, as for the plain surfaces (no 1/pi on the diffuse).
    float a = roughness * roughness, a2 = a * a;
    float d = a2 / (PI * pow(nh * nh * (a2 - 1.0) + 1.0, 2.0));
    float vis = 0.5 / (nl * sqrt(nv * nv * (1.0 - a2) + a2) + nv * sqrt(nl * nl * (1.0 - a2) + a2) + 1e-5);
    vec3 f = f0 + (1.0 - f0) * pow(1.0 - vh, 5.0);
    float sun = nl;
#ifdef SHADOWS
    sun *= sunVisibility();
#endif
    vec3 direct = (diffuseColor * (1.0 - f) + PI * d * vis * f) * uSunColor * sun;
    // The sky's light, diffuse from around the normal and mirrored from around the reflection
    // (an analytic fit of the split-sum lookup, so no table is sampled).
    vec4 c0 = vec4(-1.0, -0.0275, -0.572, 0.022), c1 = vec4(1.0, 0.0425, 1.04, -0.04);
    vec4 r = roughness * c0 + c1;
    float a004 = min(r.x * r.x, exp2(-9.28 * nv)) * r.x + r.y;
    vec2 ab = vec2(-1.04, 1.04) * a004 + r.zw;
    vec3 envF = f0 * ab.x + ab.y;
    vec3 ambient = diffuseColor * skyLight(n) + envF * skyLight(reflect(-v, n));
    c = direct + ambient * occlusion + emission;
    if (uFogDensity > 0.0) {
      float visibility = exp(-uFogDensity * length(vWorld - uCameraPosition));
      c = mix(uFogColor, c, visibility);
    }
  } else {
    c += emission;
  }
  fragColor = vec4(c, base.a);
}
#else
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
#ifdef SHADOWS
    diffuse *= sunVisibility();
#endif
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
#endif
)";

// Vertex ids 0, 1 and 2 give p = (-1,-1), (3,-1) and (-1,3), a triangle that covers the whole
// screen and is clipped to it. With z = w = 1 its depth is exactly 1.0, the cleared value, so it
// needs a depth test that accepts equality: GL_LESS would reject it everywhere. The direction runs
// from the near plane to the far plane through the pixel, which cancels the camera's position. It
// isn't unit length, so the fragment stage must normalise it where length matters.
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

// Uses the same three-vertex triangle as the sky, drawn without attributes. Its texture
// coordinates run from 0 to 2, but the visible part spans exactly 0 to 1, and having no diagonal
// seam avoids shading pixels twice along one. Its depth is mid-range, so the depth test has to be
// off or leftover scene depth could reject it.
const char* const kPostVertex = R"(#version 330 core
out vec2 vUv;
void main() {
  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
  vUv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// texelAt uses gl_FragCoord directly, so the scene image must match the output in size and the
// viewport must start at 0,0. uEncodedExposure has to follow uExposure, since neutral uses both.
// At exposure 1 a peak of 2.0 rolls to 1 - 0.0576 / 1.48 = 0.96, and at the knee the curve gives
// 0.76, so there is no step. The lookup strip is n*n by n texels: with n = 16, blue 0.5 gives b =
// 7.5, an even blend of slices 7 and 8. Grading follows the tone curve because lookup clamps its
// input to 0..1.
const char* const kPostFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uScene;
uniform sampler2D uLookup;
uniform float uSlices;
uniform float uExposure;
uniform float uEncodedExposure;  // the exposure raised to 1/2.2: the scale it gives an encoded colour
uniform vec2 uTexel;  // the size of one texel of the scene image
out vec4 fragColor;
// Built with FXAA, FILMIC or NEUTRAL, and GRADE defined as a frame asks: the software
// rasteriser runs both sides of a branch, so what a frame does not use is left out.
float luma(vec3 c) { return dot(min(c, vec3(1.0)), vec3(0.299, 0.587, 0.114)); }
// The scene's texel `offset` away from this pixel's, held inside the image: read as it is,
// without the filtering work of a read between texels.
vec3 texelAt(ivec2 offset) {
  ivec2 last = textureSize(uScene, 0) - 1;
  return texelFetch(uScene, clamp(ivec2(gl_FragCoord.xy) + offset, ivec2(0), last), 0).rgb;
}
// FXAA: where the brightness around a pixel changes steeply, blend it with the image along the
// edge (across the steepest change), read between texels.
vec3 smoothEdge(vec2 uv) {
  vec3 m = texelAt(ivec2(0));
  float nw = luma(texelAt(ivec2(-1, -1)));
  float ne = luma(texelAt(ivec2(1, -1)));
  float sw = luma(texelAt(ivec2(-1, 1)));
  float se = luma(texelAt(ivec2(1, 1)));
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
// the hue kept and a little of the colour given up as it nears white. Works on the encoded
// colour `c` (gamma 2.2) and returns one: the light's scale is one scale of the encoded colour,
// so two powers of one number serve instead of two powers of each channel.
vec3 neutral(vec3 c) {
  const float knee = 0.76;
  const float room = 1.0 - knee;
  float encodedPeak = max(max(c.r, max(c.g, c.b)), 1e-6);
  float peak = pow(encodedPeak, 2.2) * uExposure;
  float rolled = peak < knee ? peak : 1.0 - room * room / (peak + room - knee);
  float toWhite = 1.0 - 1.0 / (0.15 * (peak - rolled) + 1.0);
  float scale = uEncodedExposure * pow(rolled / peak, 1.0 / 2.2);
  return mix(c, vec3(encodedPeak), toWhite) * scale;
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
  vec4 c = vec4(texelAt(ivec2(0)), 1.0);
#endif
#ifdef FILMIC
  // The scene's colours are display-encoded: the curve works on the light they stand for
  // (gamma 2.2).
  vec3 light = pow(max(c.rgb, 0.0), vec3(2.2)) * uExposure;
  c.rgb = pow(filmic(light), vec3(1.0 / 2.2));
#elif defined(NEUTRAL)
  c.rgb = neutral(max(c.rgb, 0.0));
#endif
#ifdef GRADE
  c.rgb = lookup(c.rgb);
#endif
  fragColor = vec4(c.rgb, 1.0);
}
)";

}  // namespace fernway::gl
