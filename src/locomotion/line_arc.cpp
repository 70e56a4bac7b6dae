/*
 * Draws an aim as a Bézier curve through the LineRenderer on its own object. CreateLine sets three
 * control points, samples them into positions, colours the material and shows the renderer;
 * HideLine switches it off again. Both use the renderer unchecked, so onStart must have found one
 * first.
 */
#include "locomotion/line_arc.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/scene_object.hpp"

namespace fernway {

void LineArcSystem::describe(Describer<LineArcSystem>& d) {
  d.summary("A curved line between two points, drawn for the teleport, blink and rubber-band aims");
  d.field("myLine", &LineArcSystem::myLine)
      .doc("the line renderer it draws with; taken at start from its own object, replacing what is set here")
      .field("curveOffset", &LineArcSystem::curveOffset)
      .doc("metres: only y is used, raising the middle of the curve above the straight line; x does nothing")
      .field("smoothness", &LineArcSystem::smoothness)
      .doc("points per control point: the curve is drawn with three times this many points (at least 1)")
      .field("AppogeePoint", &LineArcSystem::AppogeePoint)
      .doc("0 to 1: where the middle of the curve lies between the start (0) and the end (1)")
      .field("Alpha", &LineArcSystem::Alpha)
      .doc(
          "0 to 1: opacity of a line drawn between two points, replacing its colour's own (a teleport arc keeps its "
          "colour's)")
      .field("TestMode", &LineArcSystem::TestMode)
      .doc("developer aid: each physics step draws the line from LineStart to LineEnd in TestColor")
      .field("LineStart", &LineArcSystem::LineStart)
      .doc("where the test line starts; needed with TestMode")
      .field("LineEnd", &LineArcSystem::LineEnd)
      .doc("where the test line ends; needed with TestMode")
      .field("TestColor", &LineArcSystem::TestColor)
      .doc("colour of the test line (its alpha is replaced by Alpha)")
      .method("HideLine", &LineArcSystem::HideLine);
}

void LineArcSystem::onStart() {
  thePoints.assign(3, Vec3(0.0f));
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
  // A control point pulls the curve without lying on it: with AppogeePoint 0.5 and curveOffset.y 1
  // the middle of the line rises by only 0.5 m.
  thePoints[1] = LerpByDistance(start, end, AppogeePoint) + Vec3(0.0f, curveOffset.y, 0.0f);
  thePoints[2] = end;
  std::vector<Vec3> positions = MakeSmoothCurve(thePoints, smoothness);
  line.setPositionCount(static_cast<int>(positions.size()));
  SetColor(color.r, color.g, color.b, Alpha);
  line.positions = std::move(positions);
}

void LineArcSystem::SetColor(float r, float g, float b, float a) {
  // Taken once on first use and kept, so a later change of myLine does not change which material
  // is coloured.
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
  // Three points with smoothness 2.5 give k = 2 and so 6 samples; no points give an empty curve.
  const std::size_t count = n * static_cast<std::size_t>(k);
  std::vector<Vec3> out(count);
  std::vector<Vec3> work(n);
  for (std::size_t i = 0; i < count; ++i) {
    // Dividing by count - 1 puts the first sample exactly on the start and the last on the end; a
    // single sample sits at the start.
    const float t = count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 0.0f;
    // The blending below overwrites work, so each sample begins from a fresh copy.
    work = points;
    for (std::size_t level = n; level > 1; --level) {
      // De Casteljau's scheme: each level blends neighbours and leaves one point fewer. Heights 0,
      // 1, 0 at t = 0.5 become 0.5, 0.5 and then 0.5. Going upwards in j keeps work[j + 1]
      // unblended until it has been read.
      for (std::size_t j = 0; j + 1 < level; ++j) work[j] = work[j] + t * (work[j + 1] - work[j]);
    }
    out[i] = work[0];
  }
  return out;
}

}  // namespace fernway
