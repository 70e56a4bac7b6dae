/*
 * Computes the sky's colour for a direction in GLSL and feeds that function its uniforms from a
 * material. skyFeatures turns a material into feature bits and skyDefines turns the bits into the
 * defines placed ahead of kSkyFunction. The program built from them goes through locate once,
 * before set or setPlain fill it for drawing. Both setters write to the program in use, so it must
 * be the one that was located. GL ignores a location of -1, so uniforms absent from a build need
 * no check.
 */
#include "gl/sky_shading.hpp"

#include <algorithm>

#include "gl/gl_api.hpp"

namespace fernway::gl {

// With uSkyStars at 1 a grid cell holds a star when its hash reaches 0.965, about 3.5% of cells;
// at 0.5 the bar rises to 0.9825. A cloud cover of 0.5 leaves noise below 0.5 clear and makes
// noise above 0.75 full cloud, which still lets a tenth of the sky through. The gradient texture
// is sampled half a texel inside its edges, so linear filtering cannot blend zenith and horizon by
// wrapping, and directions below the horizon all read the horizon's row.
const char* const kSkyFunction = R"(
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uSkyBottom;
uniform float uSkyExponent;
uniform vec3 uSunDirection;
uniform vec3 uSkySunColor;
uniform sampler2D uSkyGradient;  // top row at the zenith, bottom row at the horizon and below
uniform int uSkyTextured;
uniform float uSkyHalfTexel;
uniform float uTime;           // seconds, for the drifting clouds and twinkling stars
uniform float uSkyCloudCover;  // 0: a clear sky, 1: overcast
uniform vec3 uSkyCloudColor;
uniform float uSkyCloudSpeed;
uniform float uSkyStars;       // 0: none, 1: a clear night's worth
// A hash without sin, which costs a software rasteriser several times as much.
float skyHash(vec3 p) {
  p = fract(p * 0.1031);
  p += dot(p, p.zyx + 31.32);
  return fract((p.x + p.y) * p.z);
}
float skyNoise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  f = f * f * (3.0 - 2.0 * f);
  float a = skyHash(vec3(i, 0.0)), b = skyHash(vec3(i + vec2(1.0, 0.0), 0.0));
  float c = skyHash(vec3(i + vec2(0.0, 1.0), 0.0)), d = skyHash(vec3(i + vec2(1.0, 1.0), 0.0));
  return mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
}
vec3 skyColor(vec3 d) {
  float up = pow(max(d.y, 0.0), uSkyExponent);
  vec3 c = d.y >= 0.0 ? mix(uSkyHorizon, uSkyTop, up) : mix(uSkyHorizon, uSkyBottom, pow(-d.y, 0.5));
  if (uSkyTextured == 1) c = texture(uSkyGradient, vec2(0.5, mix(1.0 - uSkyHalfTexel, uSkyHalfTexel, up))).rgb;
  float above = smoothstep(0.0, 0.15, d.y);
  // Stars and clouds are each built in only where the sky has them (kSkyStars, kSkyClouds): the
  // software rasteriser runs a block for every pixel even where its condition is false.
#ifdef SKY_STARS
  if (uSkyStars > 0.0 && d.y > 0.0) {
    // One star in a few of the cells of a grid over the directions, each its own brightness.
    vec3 g = d * 220.0;
    vec3 cell = floor(g);
    float h = skyHash(cell);
    float star = step(1.0 - 0.035 * uSkyStars, h) * smoothstep(0.45, 0.1, length(fract(g) - 0.5));
    float twinkle = 0.75 + 0.25 * sin(uTime * 1.7 + h * 97.0);
    c += vec3(0.95, 0.95, 1.0) * star * twinkle * (0.5 + 8.0 * (h - 0.965)) * above;
  }
#endif
  float sun = max(dot(d, -uSunDirection), 0.0);
  c += uSkySunColor * (pow(sun, 600.0) * 1.5 + pow(sun, 12.0) * 0.12);
#ifdef SKY_CLOUDS
  if (uSkyCloudCover > 0.0 && d.y > 0.0) {
    // Clouds on a plane overhead, three octaves of noise drifting with the wind.
    vec2 p = d.xz / (d.y + 0.1) * 0.9 + vec2(uTime * uSkyCloudSpeed, uTime * uSkyCloudSpeed * 0.4);
    float n = skyNoise(p) * 0.55 + skyNoise(p * 2.1 + 3.7) * 0.3 + skyNoise(p * 4.3 + 9.1) * 0.15;
    float cover = smoothstep(1.0 - uSkyCloudCover, 1.25 - uSkyCloudCover, n) * above;
    c = mix(c, uSkyCloudColor + uSkySunColor * 0.15 * pow(sun, 4.0), cover * 0.9);
  }
#endif
  return c;
}
)";

// A feature counts only above 0, as in the shader's own tests: _Stars of 0.3 without _CloudCover
// gives 1, both together give 3. SkyPass uses the result as an index, so it must stay within
// kSkyAll.
int skyFeatures(const Material& skybox) {
  return (skybox.getFloat("_Stars", 0.0f) > 0.0f ? kSkyStars : 0) |
         (skybox.getFloat("_CloudCover", 0.0f) > 0.0f ? kSkyClouds : 0);
}

// Each define ends its own line, as the preprocessor requires; features of 0 give an empty string.
std::string skyDefines(int features) {
  return std::string(features & kSkyStars ? "#define SKY_STARS\n" : "") +
         (features & kSkyClouds ? "#define SKY_CLOUDS\n" : "");
}

// Locations belong to one linked program, so every variant needs a SkyUniforms of its own.
void SkyUniforms::locate(const Program& p) {
  top_ = p.location("uSkyTop");
  horizon_ = p.location("uSkyHorizon");
  bottom_ = p.location("uSkyBottom");
  exponent_ = p.location("uSkyExponent");
  sunDirection_ = p.location("uSunDirection");
  sunColor_ = p.location("uSkySunColor");
  gradient_ = p.location("uSkyGradient");
  textured_ = p.location("uSkyTextured");
  halfTexel_ = p.location("uSkyHalfTexel");
  time_ = p.location("uTime");
  cloudCover_ = p.location("uSkyCloudCover");
  cloudColor_ = p.location("uSkyCloudColor");
  cloudSpeed_ = p.location("uSkyCloudSpeed");
  stars_ = p.location("uSkyStars");
}

void SkyUniforms::set(const Material& skybox, const FrameState& frame, GpuCache& cache, int unit) const {
  // Either gradient colour switches both top and horizon to the gradient's properties; with
  // neither, the material's plain colour fills both.
  const bool gradient = skybox.hasColor("_TopColor") || skybox.hasColor("_HorizonColor");
  const Color top = gradient ? skybox.getColor("_TopColor") : skybox.color();
  const Color horizon = gradient ? skybox.getColor("_HorizonColor") : skybox.color();
  const Color bottom = skybox.hasColor("_BottomColor") ? skybox.getColor("_BottomColor") : horizon;
  // The shader adds the sun's light to the sky, so black removes both disc and glow.
  const Color sun = skybox.hasColor("_SunColor") ? skybox.getColor("_SunColor") : Color::black();
  const Color cloud = skybox.hasColor("_CloudColor") ? skybox.getColor("_CloudColor") : Color::white();
  glUniform3f(top_, top.r, top.g, top.b);
  glUniform3f(horizon_, horizon.r, horizon.g, horizon.b);
  glUniform3f(bottom_, bottom.r, bottom.g, bottom.b);
  // GLSL leaves pow(0, y) undefined for y of 0 or less, and the base is 0 at and below the
  // horizon, so the exponent stays at 0.01 or more.
  glUniform1f(exponent_, std::max(skybox.getFloat("_Exponent", 0.6f), 0.01f));
  glUniform3f(sunDirection_, frame.sunDirection.x, frame.sunDirection.y, frame.sunDirection.z);
  glUniform3f(sunColor_, sun.r, sun.g, sun.b);
  glUniform1f(time_, frame.time);
  glUniform1f(cloudCover_, std::clamp(skybox.getFloat("_CloudCover", 0.0f), 0.0f, 1.0f));
  glUniform3f(cloudColor_, cloud.r, cloud.g, cloud.b);
  glUniform1f(cloudSpeed_, skybox.getFloat("_CloudSpeed", 0.01f));
  glUniform1f(stars_, std::clamp(skybox.getFloat("_Stars", 0.0f), 0.0f, 1.0f));
  const std::shared_ptr<Texture> gradientTexture = skybox.mainTexture();
  // A handle of 0, whether from no texture or from the cache, falls back to the colours above.
  const unsigned texture = gradientTexture ? cache.texture(gradientTexture) : 0;
  glUniform1i(textured_, texture ? 1 : 0);
  glUniform1i(gradient_, unit);
  if (texture) {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, texture);
    // A texture 4 rows high gives 0.125, so the shader reads from 0.875 at the horizon to 0.125 at
    // the zenith, the centres of the outermost rows.
    glUniform1f(halfTexel_, 0.5f / static_cast<float>(gradientTexture->height()));
  }
}

// Equal top, horizon and bottom colours make every mix return that colour, whatever the direction
// or exponent. Uniforms keep their values between draws, so what an earlier set switched on is
// zeroed here; cloud colour and speed can stay, since no cover means they are not used.
void SkyUniforms::setPlain(const Vec3& color, const FrameState& frame) const {
  for (const int at : {top_, horizon_, bottom_}) glUniform3f(at, color.x, color.y, color.z);
  glUniform1f(exponent_, 1.0f);
  glUniform3f(sunDirection_, frame.sunDirection.x, frame.sunDirection.y, frame.sunDirection.z);
  glUniform3f(sunColor_, 0.0f, 0.0f, 0.0f);
  glUniform1f(time_, frame.time);
  glUniform1f(cloudCover_, 0.0f);
  glUniform1f(stars_, 0.0f);
  glUniform1i(textured_, 0);
}

}  // namespace fernway::gl
