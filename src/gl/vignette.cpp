/*
 * Covers one finished view with a soft-edged mask, drawn as a single triangle larger than the
 * screen. build() has to succeed before draw(): it compiles a program for each value of the sky
 * feature bits and keeps it in variants_ at that index, where draw() picks the one for the frame's
 * skybox. The vertex stage hands on a view ray, which the fragment stage measures against the
 * frustum's edges for opacity and turns into the still frame for colour.
 */
#include "gl/vignette.hpp"

#include <string>

#include <glm/gtc/type_ptr.hpp>

#include "gl/gl_api.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/vignette.hpp"

namespace fernway::gl {

namespace {

// gl_VertexID 0, 1 and 2 give (-1,-1), (3,-1) and (-1,3), which covers the screen without a vertex
// buffer. vView stays unnormalised so that it interpolates linearly.
const char* const kVignetteVertex = R"(#version 330 core
uniform mat4 uInverseProjection;
out vec3 vView;
void main() {
  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
  vec4 far = uInverseProjection * vec4(p, 1.0, 1.0);
  vec4 near = uInverseProjection * vec4(p, -1.0, 1.0);
  vView = far.xyz / far.w - near.xyz / near.w;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Has no #version line because build() puts it in front. Dividing by the tangent of the side a
// pixel lies on puts that side at 1 even in a lopsided frustum, so a corner is at about 1.414.
// With uAmount 0 the radius is 1.45 and the whole view is discarded; with uAmount 0.5 and uClear
// 0.6 it is 1.025, and the mask is opaque from 1.325 outwards.
const char* const kVignetteFragment = R"(
in vec3 vView;
out vec4 fragColor;
uniform mat4 uViewToStill;
uniform vec4 uTangents;  // left, right, down, up
uniform float uAmount;
uniform float uClear;
uniform int uHorizon;
uniform vec3 uEdge;
uniform vec3 uRing;
const float kFeather = 0.3;
const float kTwoPi = 6.2831853;
void main() {
  vec2 t = vView.xy / -vView.z;
  vec2 n = vec2(t.x >= 0.0 ? t.x / uTangents.y : t.x / -uTangents.x, t.y >= 0.0 ? t.y / uTangents.w : t.y / -uTangents.z);
  float r = length(n);
  float radius = mix(1.45, uClear, uAmount);  // open: just beyond the corners
  float edge = smoothstep(radius, radius + kFeather, r);
  if (edge <= 0.0) discard;
  vec3 c = uEdge;
  if (uHorizon == 1) {
    vec3 d = normalize(mat3(uViewToStill) * vView);
    c = skyColor(d) * 0.8;
    // The ring at eye height, with a mark every 30 degrees of heading so that it is seen to keep still.
    float band = 1.0 - smoothstep(0.004, 0.012, abs(d.y));
    float a = fract(atan(d.x, d.z) / kTwoPi * 12.0);
    float fromMark = min(a, 1.0 - a) * kTwoPi / 12.0;
    float mark = (1.0 - smoothstep(0.006, 0.014, fromMark)) * (1.0 - smoothstep(0.03, 0.05, abs(d.y)));
    c = mix(c, uRing, max(band, mark));
    c = mix(c, uEdge, smoothstep(radius + kFeather + 0.05, radius + kFeather + 0.45, r));  // the dark rim
  }
  fragColor = vec4(c, edge);
}
)";

}  // namespace

VignettePass::~VignettePass() {
  glDeleteVertexArrays(1, &emptyVao_);
  for (const Variant& v : variants_) glDeleteProgram(v.program.id);
}

Result<void> VignettePass::build() {
  for (int features = 0; features <= kSkyAll; ++features) {
    const std::string fragment =
        std::string("#version 330 core\n") + skyDefines(features) + kSkyFunction + kVignetteFragment;
    auto built = buildProgram(kVignetteVertex, fragment.c_str());
    // The first failure ends the build; programs made so far stay in variants_ for the destructor
    // to delete.
    if (!built) return Failure{built.error()};
    Variant& v = variants_[features];
    v.program = built.value();
    v.inverseProjection = v.program.location("uInverseProjection");
    v.viewToStill = v.program.location("uViewToStill");
    v.tangents = v.program.location("uTangents");
    v.amount = v.program.location("uAmount");
    v.clear = v.program.location("uClear");
    v.horizon = v.program.location("uHorizon");
    v.edge = v.program.location("uEdge");
    v.ring = v.program.location("uRing");
    v.sky.locate(v.program);
  }
  // The core profile needs a vertex array bound to draw, even with no attributes.
  glGenVertexArrays(1, &emptyVao_);
  return {};
}

void VignettePass::draw(PassContext& context) {
  // Cleared before the early returns, so that drawn() tells about the latest call alone.
  drawn_ = false;
  if (!context.camera) return;
  const Vignette* vignette = context.camera->object().getComponent<Vignette>();
  if (!vignette || !vignette->isActiveAndEnabled() || !vignette->shown()) return;
  const FrameState& frame = context.frame;
  // With p[0][0] = 1 and p[2][0] = 0.2, the left edge comes out at -0.8 and the right one at 1.2.
  const Mat4& p = frame.projection;
  // The view's edges as tangents of the optical axis, from any frustum (an eye's is lopsided).
  const Vec4 tangents((p[2][0] - 1.0f) / p[0][0], (p[2][0] + 1.0f) / p[0][0], (p[2][1] - 1.0f) / p[1][1],
                      (p[2][1] + 1.0f) / p[1][1]);
  const glm::mat3 viewToWorld = glm::inverse(glm::mat3(frame.view));
  const Mat4 viewToStill(glm::mat3_cast(vignette->stillTurn) * viewToWorld);
  // A skybox the camera does not clear to is not behind the scene, so the mask then shows the
  // background colour through variant 0.
  const bool sky = frame.skybox && context.camera->clearFlags == CameraClear::Skybox;
  const Variant& v = variants_[sky ? skyFeatures(*frame.skybox) : 0];
  glUseProgram(v.program.id);
  const Mat4 inverseProjection = glm::inverse(p);
  glUniformMatrix4fv(v.inverseProjection, 1, GL_FALSE, glm::value_ptr(inverseProjection));
  glUniformMatrix4fv(v.viewToStill, 1, GL_FALSE, glm::value_ptr(viewToStill));
  glUniform4f(v.tangents, tangents.x, tangents.y, tangents.z, tangents.w);
  glUniform1f(v.amount, std::clamp(vignette->amount, 0.0f, 1.0f));
  glUniform1f(v.clear, vignette->clearRadius);
  glUniform1i(v.horizon, vignette->stillHorizon ? 1 : 0);
  glUniform3f(v.edge, vignette->edgeColor.r, vignette->edgeColor.g, vignette->edgeColor.b);
  glUniform3f(v.ring, vignette->ringColor.r, vignette->ringColor.g, vignette->ringColor.b);
  if (sky) {
    v.sky.set(*frame.skybox, frame, context.cache, 0);
  } else {
    v.sky.setPlain(frame.backgroundColor, frame);
  }
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glBindVertexArray(emptyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glDisable(GL_BLEND);
  drawn_ = true;
}

}  // namespace fernway::gl
