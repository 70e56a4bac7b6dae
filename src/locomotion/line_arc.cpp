/*
 * Turns a start and an end point into a bent line: CreateLine places a raised control point
 * between them, MakeSmoothCurve samples the curve, and the samples go to the line renderer. The
 * renderer is found in onStart, so CreateLine, SetColor and HideLine must not run before it unless
 * myLine is already set.
 */
#include "locomotion/line_arc.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/scene_object.hpp"

namespace fernway {

void LineArcSystem::describe(Describer<LineArcSystem>& d) {
  d.field("myLine", &LineArcSystem::myLine)
      .field("curveOffset", &LineArcSystem::curveOffset)
      .field("smoothness", &LineArcSystem::smoothness)
      .field("AppogeePoint", &LineArcSystem::AppogeePoint)
      .field("Alpha", &LineArcSystem::Alpha)
      .field("TestMode", &LineArcSystem::TestMode)
      .field("LineStart", &LineArcSystem::LineStart)
      .field("LineEnd", &LineArcSystem::LineEnd)
      .field("TestColor", &LineArcSystem::TestColor)
      .method("HideLine", &LineArcSystem::HideLine);
}

void LineArcSystem::onStart() {
  thePoints.assign(3, Vec3(0.0f));
  // Replaces whatever myLine held before with the renderer on this object, or with nothing if
  // there is none.
  myLine = getComponent<LineRenderer>();
  if (myLine) myLine->setEnabled(false);
}

void LineArcSystem::onPhysicsStep() {
  if (TestMode) CreateLine(LineStart->position(), LineEnd->position(), TestColor);
}

void LineArcSystem::CreateLine(const Vec3& start, const Vec3& end, const Color& color) {
  LineRenderer& line = *myLine;
  line.setEnabled(true);
  transform().setPosition(start);
  thePoints.resize(3);
  thePoints[0] = transform().position();
  // With AppogeePoint 0.5 and curveOffset.y 2, a line between two points at height 1 gets its
  // control point at height 3; the curve itself peaks at 2.
  thePoints[1] = LerpByDistance(start, end, AppogeePoint) + Vec3(0.0f, curveOffset.y, 0.0f);
  thePoints[2] = end;
  std::vector<Vec3> positions = MakeSmoothCurve(thePoints, smoothness);
  line.setPositionCount(static_cast<int>(positions.size()));
  SetColor(color.r, color.g, color.b, Alpha);
  line.positions = std::move(positions);
}

void LineArcSystem::SetColor(float r, float g, float b, float a) {
  if (!cachedRenderer) cachedRenderer = Ref<Renderer>(myLine);
  cachedRenderer->material().setColor(Color(r, g, b, a));
}

void LineArcSystem::HideLine() { myLine->setEnabled(false); }

Vec3 LineArcSystem::LerpByDistance(const Vec3& start, const Vec3& end, float percent) {
  return start + percent * (end - start);
}

std::vector<Vec3> LineArcSystem::MakeSmoothCurve(const std::vector<Vec3>& points, float smoothness) {
  // Halves round to even, as the default floating-point rounding does.
  const int k = static_cast<int>(std::nearbyint(std::max(smoothness, 1.0f)));
  const std::size_t n = points.size();
  const std::size_t count = n * static_cast<std::size_t>(k);
  std::vector<Vec3> out(count);
  std::vector<Vec3> work(n);
  for (std::size_t i = 0; i < count; ++i) {
    const float t = count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 0.0f;
    work = points;
    // Each pass blends neighbouring points by t and leaves one fewer, until work[0] is the curve
    // point. Heights 1, 3, 1 at t = 0.5 become 2, 2 and then 2.
    for (std::size_t level = n; level > 1; --level) {
      for (std::size_t j = 0; j + 1 < level; ++j) work[j] = work[j] + t * (work[j + 1] - work[j]);
    }
    out[i] = work[0];
  }
  return out;
}

}  // namespace fernway
