/*
 * Shades a water mesh in one pass from the material and the frame's light, fog and sky. build()
 * has to succeed first: it compiles the one program and records its uniform locations, and draw()
 * then sends each value afresh, keeping nothing between calls. On the way, flowOf() settles the
 * drift direction on the CPU, so the shader can count on a level unit vector. The fragment shader
 * bends the normal with two ripple layers and takes the mirrored sky, the tint and the glint from
 * the result.
 */
#include "gl/water.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/type_ptr.hpp>

#include "gl/gl_api.hpp"

namespace fernway::gl {

namespace {

// uTime, uSunDirection and skyColor() come from the text build() puts in front. The second ripple
// layer is sampled turned and 2.3 times finer, so its slope is turned back with transpose(turn)
// and scaled by 2.3 to match the first. With uReflectivity 1, the mirrored share is 0.02 looking
// straight down, about 0.05 at facing 0.5 and 1 at a grazing view. A share of 0.02 over a tint
// alpha of 0.5 gives an alpha of 0.51 before the glint; the colour is divided by it because the
// output is not premultiplied.
const char* const kWaterFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
uniform vec4 uColor;
uniform vec3 uShallowColor;
uniform float uWaveScale;
uniform float uWaveSpeed;
uniform vec3 uFlow;  // the way the ripples drift: level, of unit length
uniform float uWaveStrength;
uniform float uReflectivity;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPosition;
uniform float uFogDensity;
uniform vec3 uFogColor;
out vec4 fragColor;
// A hash without sin, which costs a software rasteriser several times as much.
float waveHash(vec2 p) {
  vec3 q = fract(vec3(p.xyx) * 0.1031);
  q += dot(q, q.yzx + 33.33);
  return fract((q.x + q.y) * q.z);
}
// Value noise's slope (d/dx, d/dy) at p.
vec2 noiseSlope(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  vec2 du = 6.0 * f * (1.0 - f);
  float a = waveHash(i), b = waveHash(i + vec2(1.0, 0.0));
  float c = waveHash(i + vec2(0.0, 1.0)), d = waveHash(i + vec2(1.0, 1.0));
  float k = a - b - c + d;
  return du * vec2(b - a + k * u.y, c - a + k * u.x);
}
void main() {
  vec3 toEye = uCameraPosition - vWorld;
  float dist = max(length(toEye), 1e-4);
  vec3 v = toEye / dist;
  vec3 n0 = normalize(vNormal);
  if (dot(n0, v) < 0.0) discard;

  // Two layers of ripples drifting across each other. Each calms where its ripples shrink to a
  // pixel or two, so that far water lies smooth instead of glittering.
  vec2 p = vWorld.xz / uWaveScale;
  float t = uTime * uWaveSpeed / uWaveScale;
  vec2 flow = uFlow.xz;
  vec2 p1 = p - flow * t;
  const mat2 turn = mat2(0.8, 0.6, -0.6, 0.8);
  vec2 p2 = turn * (p - (flow * 0.8 + vec2(-flow.y, flow.x) * 0.45) * t) * 2.3;
  float calm1 = smoothstep(0.7, 0.25, length(fwidth(p1)));
  float calm2 = smoothstep(0.7, 0.25, length(fwidth(p2)));
  vec2 slope = noiseSlope(p1) * (0.6 * calm1) + transpose(turn) * noiseSlope(p2) * (0.4 * 2.3 * 0.5 * calm2);
  vec3 n = normalize(n0 + vec3(-slope.x, 0.0, -slope.y) * uWaveStrength);

  float facing = clamp(dot(n, v), 0.0, 1.0);
  float reflected = uReflectivity * (0.02 + 0.98 * pow(1.0 - facing, 5.0));
  vec3 r = reflect(-v, n);
  r.y = abs(r.y);  // a ripple tilted past the horizon still mirrors sky, not what is below it
  vec3 sky = skyColor(normalize(r));
  float light = max(dot(n0, -uSunDirection), 0.0);
  vec3 body = mix(uColor.rgb, uShallowColor, facing * facing) * (uAmbient + uSunColor * light);
  // Only a light from above glints.
  float toLight = max(dot(r, -uSunDirection), 0.0);
  vec3 glint = uSunColor * (pow(toLight, 400.0) * 2.5 + pow(toLight, 60.0) * 0.2) * uReflectivity *
               clamp(-uSunDirection.y * 8.0, 0.0, 1.0);

  // The reflection lies over the tinted view into the water: what it covers of what is behind.
  vec3 premultiplied = sky * reflected + body * (uColor.a * (1.0 - reflected)) + glint;
  float alpha = clamp(reflected + uColor.a * (1.0 - reflected) + dot(glint, vec3(0.333)), 0.0, 1.0);
  vec3 c = premultiplied / max(alpha, 1e-3);
  if (uFogDensity > 0.0) c = mix(uFogColor, c, exp(-uFogDensity * dist));
  fragColor = vec4(c, alpha);
}
)";

// `_WaveDirection` (x and z in the object's own axes; unset or zero: the default) turned with the
// object, laid level in the world.
Vec3 flowOf(const Material& material, const Mat4& model) {
  // The w of 0 keeps the object's position out of the direction. A result too short to normalise,
  // or not finite, comes back as zero, which the callers below read as "no direction".
  const auto level = [&](Vec4 local) {
    const Vec4 world = model * Vec4(local.x, 0.0f, local.z, 0.0f);
    const Vec3 flat(world.x, 0.0f, world.z);
    const float length = glm::length(flat);
    return length > 1e-6f && std::isfinite(length) ? flat / length : Vec3(0.0f);
  };
  const Vec3 asked = level(material.getVector("_WaveDirection"));
  if (asked != Vec3(0.0f)) return asked;
  // In an unturned object the default becomes about (0.944, 0, 0.330).
  const Vec3 fallback = level(Vec4(1.0f, 0.0f, 0.35f, 0.0f));
  // The default also vanishes if the object stands it upright or is scaled to nothing; the world's
  // x axis then keeps the result at unit length.
  return fallback != Vec3(0.0f) ? fallback : Vec3(1.0f, 0.0f, 0.0f);
}

}  // namespace

WaterShader::~WaterShader() { glDeleteProgram(program_.id); }

Result<void> WaterShader::build() {
  // GLSL wants #version first, and the defines have to precede the sky function that the water
  // code calls. Compiled with kSkyAll, one program serves all skyboxes, so draw() has no variant
  // to choose.
  const std::string fragment = std::string("#version 330 core\n") + skyDefines(kSkyAll) + kSkyFunction + kWaterFragment;
  auto built = buildProgram(kSurfaceVertex, fragment.c_str());
  if (!built) return Failure{built.error()};
  program_ = built.value();
  const Program& p = program_;
  // Filled by position: the order has to match the members of Uniforms. They are all ints, so a
  // swapped pair would still compile and send values to the wrong uniform.
  u_ = {p.location("uModel"),      p.location("uNormalMatrix"), p.location("uViewProjection"),
        p.location("uColor"),      p.location("uShallowColor"), p.location("uWaveScale"),
        p.location("uWaveSpeed"),  p.location("uWaveStrength"), p.location("uReflectivity"),
        p.location("uSunColor"),   p.location("uAmbient"),      p.location("uCameraPosition"),
        p.location("uFogDensity"), p.location("uFogColor"),     p.location("uFlow")};
  sky_.locate(program_);
  return {};
}

bool WaterShader::draws(const Material* material) {
  // Looked up once, on the first call, and kept from then on, so the shader has to be registered
  // before that. Materials are matched by the shader's address, not its name.
  static const Shader* const water = Shader::find("Fernway/Water");
  return material && material->shader() == water;
}

// Needs a successful build(). Sets neither blend nor depth state, so the caller has to have
// blending on, and leaves the mesh's vertex array bound.
void WaterShader::draw(const GpuMesh& mesh, const Material& material, const Mat4& model, const FrameState& frame,
                       GpuCache& cache) {
  glUseProgram(program_.id);
  // The inverse transpose keeps normals at right angles to a surface scaled unevenly: a scale of 2
  // along x halves the normal's x.
  const Mat4 normalMatrix = glm::transpose(glm::inverse(model));
  glUniformMatrix4fv(u_.model, 1, GL_FALSE, glm::value_ptr(model));
  glUniformMatrix4fv(u_.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
  glUniformMatrix4fv(u_.viewProjection, 1, GL_FALSE, glm::value_ptr(frame.viewProjection));
  const Color deep = material.color();
  const Color shallow = material.hasColor("_ShallowColor") ? material.getColor("_ShallowColor") : deep;
  // The shader's coverage sum counts on an alpha within 0-1.
  glUniform4f(u_.color, deep.r, deep.g, deep.b, std::clamp(deep.a, 0.0f, 1.0f));
  glUniform3f(u_.shallowColor, shallow.r, shallow.g, shallow.b);
  // The shader divides by this, so zero and negative scales are raised to 0.01.
  glUniform1f(u_.waveScale, std::max(material.getFloat("_WaveScale", 1.5f), 0.01f));
  // Not clamped: a negative speed drifts against the flow.
  glUniform1f(u_.waveSpeed, material.getFloat("_WaveSpeed", 0.3f));
  const Vec3 flow = flowOf(material, model);
  glUniform3f(u_.flow, flow.x, flow.y, flow.z);
  // The clamp comes before motionScale, so a strength of 6 counts as 4 and is then scaled. At a
  // motionScale of 0 the normal is not tilted at all.
  glUniform1f(u_.waveStrength, std::clamp(material.getFloat("_WaveStrength", 0.25f), 0.0f, 4.0f) * frame.motionScale);
  glUniform1f(u_.reflectivity, std::clamp(material.getFloat("_Reflectivity", 1.0f), 0.0f, 1.0f));
  glUniform3f(u_.sunColor, frame.sunColor.x, frame.sunColor.y, frame.sunColor.z);
  glUniform3f(u_.ambient, frame.ambient.x, frame.ambient.y, frame.ambient.z);
  glUniform3f(u_.cameraPosition, frame.cameraPosition.x, frame.cameraPosition.y, frame.cameraPosition.z);
  glUniform1f(u_.fogDensity, frame.fogDensity);
  glUniform3f(u_.fogColor, frame.fogColor.x, frame.fogColor.y, frame.fogColor.z);
  // Without a skybox the water mirrors what the camera clears to.
  if (frame.skybox) {
    sky_.set(*frame.skybox, frame, cache, 0);
  } else {
    sky_.setPlain(frame.backgroundColor, frame);
  }
  glBindVertexArray(mesh.vao);
  glDrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr);
}

}  // namespace fernway::gl
