#include "app/desktop/cursor_sight.hpp"

#include <algorithm>
#include <cmath>

#include "app/desktop/eye_views.hpp"
#include "platform/core/scene.hpp"

namespace fernway::desktop {

namespace {

// A ray aimed at a point on a canvas's plane meets the plane there; this far beyond a control's
// rect (in its own sizes) its plane still counts, which covers the gaps between the controls.
constexpr float kPlaneMargin = 1.0f;

}  // namespace

ViewPoint viewPointOf(Vec2 pixel, Vec2 size, bool stereo) {
  ViewPoint at;
  if (size.x <= 0.0f || size.y <= 0.0f) return at;
  const float v = 1.0f - 2.0f * pixel.y / size.y;
  if (!stereo) {
    at.ndc = {2.0f * pixel.x / size.x - 1.0f, v};
    return at;
  }
  // As the stereo view lays the eyes out: each half as wide as the window's half, rounded down,
  // the right one flush with the right edge.
  const float eyeWidth = std::max(std::floor(size.x / 2.0f), 1.0f);
  at.eye = pixel.x < size.x / 2.0f ? 0 : 1;
  const float left = at.eye == 0 ? 0.0f : size.x - eyeWidth;
  at.ndc = {2.0f * (pixel.x - left) / eyeWidth - 1.0f, v};
  return at;
}

SightLine sightLine(float fieldOfView, const Vec3& eyePosition, const Quat& eyeRotation, const ViewPoint& at,
                    Vec2 size) {
  const Vec2 u = glm::clamp(at.ndc, Vec2(-1.0f), Vec2(1.0f));
  SightLine line;
  if (at.eye < 0) {
    const float aspect = size.y > 0.0f ? size.x / size.y : 1.0f;
    const float tanHalf = std::tan(glm::radians(std::clamp(fieldOfView, 1.0f, 179.0f)) * 0.5f);
    line.origin = eyePosition;
    line.direction = glm::normalize(eyeRotation * Vec3(u.x * tanHalf * aspect, u.y * tanHalf, 1.0f));
    return line;
  }
  const float eyeWidth = std::max(std::floor(size.x / 2.0f), 1.0f);
  const gl::EyeView eye = simulatedEye(at.eye, size.y > 0.0f ? eyeWidth / size.y : 1.0f);
  const float tx = eye.tanLeft + (eye.tanRight - eye.tanLeft) * (u.x * 0.5f + 0.5f);
  const float ty = eye.tanDown + (eye.tanUp - eye.tanDown) * (u.y * 0.5f + 0.5f);
  line.origin = eyePosition + eyeRotation * eye.offset;
  line.direction = glm::normalize(eyeRotation * eye.turn * Vec3(tx, ty, 1.0f));
  return line;
}

float PointablePicker::distance(const Scene& scene, const PhysicsWorld* physics, const SightLine& line, float reach) {
  float best = reach;
  scene.findAll(controls_);
  for (const UiControl* c : controls_) {
    const UiControl::Hit h = c->raycast(line.origin, line.direction, false);
    if (h.distance < 0.0f || h.distance >= best) continue;
    const Vec2 half = glm::abs(c->size) * 0.5f;
    if (glm::all(glm::lessThanEqual(glm::abs(h.local), half * (1.0f + kPlaneMargin)))) best = h.distance;
  }
  scene.findAll(buttons_);
  for (const WorldButton* b : buttons_) {
    const float d = b->hitDistance(line.origin, line.direction);
    if (d >= 0.0f && d < best) best = d;
  }
  if (physics) {
    if (const auto hit = physics->raycast(line.origin, line.direction, best)) best = std::min(best, hit->distance);
  }
  return best;
}

}  // namespace fernway::desktop
