#pragma once

#include <array>
#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/ref.hpp"
#include "platform/core/transform.hpp"
#include "platform/render/renderers.hpp"

namespace fernway {

// The line that shows an aim: a smooth curve between two points drawn by the line renderer on
// its own object, or hidden. The arc teleport also writes the renderer's points directly.
class LineArcSystem : public Component {
  FERNWAY_COMPONENT(LineArcSystem)

 public:
  Ref<LineRenderer> myLine;
  Vec2 curveOffset{0.0f};  // only y is used: lifts the middle control point
  float smoothness = 0.0f;
  float AppogeePoint = 0.0f;
  float Alpha = 0.0f;
  bool TestMode = false;
  Ref<Transform> LineStart;
  Ref<Transform> LineEnd;
  Color TestColor{0.0f, 0.0f, 0.0f, 0.0f};

  static void describe(Describer<LineArcSystem>& d);

  // The colour's own alpha is replaced by Alpha.
  void CreateLine(const Vec3& start, const Vec3& end, const Color& color);
  void SetColor(float r, float g, float b, float a);
  void HideLine();
  static Vec3 LerpByDistance(const Vec3& start, const Vec3& end, float percent);
  // Samples the Bézier curve of `points`: round(max(smoothness, 1)) samples per point, ends included.
  static std::vector<Vec3> MakeSmoothCurve(const std::vector<Vec3>& points, float smoothness);

  void onStart() override;
  void onPhysicsStep() override;

 private:
  std::vector<Vec3> thePoints;
  Ref<Renderer> cachedRenderer;
};

}  // namespace fernway
