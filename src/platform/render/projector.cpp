/*
 * Works out where a world point falls within a projector's box, and whether a sphere might touch
 * that box. Both use the object's position and rotation but not its scale, so the box's sizes stay
 * in metres.
 */
#include "platform/render/projector.hpp"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/transform.hpp"

namespace fernway {

void Projector::describe(Describer<Projector>& d) {
  d.summary(
      "Lays its material's texture onto the surfaces in front of it, added to their light: caustics, a lamp's pattern");
  d.field("material", &Projector::material)
      .doc("the material whose _MainTex, tinted by its _Color, it casts")
      .field("orthographicSize", &Projector::orthographicSize)
      .doc("metres from the middle of its box to its top and bottom edges")
      .field("aspectRatio", &Projector::aspectRatio)
      .doc("its box's width as a multiple of its height")
      .field("nearClipPlane", &Projector::nearClipPlane)
      .doc("metres along its forward axis where its box starts")
      .field("farClipPlane", &Projector::farClipPlane)
      .doc("metres along its forward axis where its box ends")
      .field("ignoreLayers", &Projector::ignoreLayers)
      .doc("the layers of the objects it does not light");
}

Mat4 Projector::worldToProjector() const {
  // The projector's own frame, unscaled: x right, y up, z forward from its position.
  const Transform& t = transform();
  const Mat4 frame = glm::translate(Mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
  // These floors keep the divisions below finite when a size is zero or the far plane is not
  // beyond the near one.
  const float halfHeight = std::max(orthographicSize, 1e-4f);
  const float halfWidth = halfHeight * std::max(aspectRatio, 1e-4f);
  const float depth = std::max(farClipPlane - nearClipPlane, 1e-4f);
  Mat4 toBox(1.0f);
  toBox[0][0] = 0.5f / halfWidth;
  toBox[1][1] = 0.5f / halfHeight;
  toBox[2][2] = 1.0f / depth;
  // Shifts the scaled box onto 0 to 1 along each axis. With near 1 and far 5, a point at z = 3
  // gives 3/4 - 1/4 = 0.5.
  toBox[3] = Vec4(0.5f, 0.5f, -nearClipPlane / depth, 1.0f);
  return toBox * glm::inverse(frame);
}

// Grows the box by the radius on every side, which is loose at the corners: with half sizes of 2
// and a radius of 1, a centre at x = y = 2.9 passes though it lies about 1.27 from the box.
bool Projector::reaches(const Vec3& center, float radius) const {
  const Transform& t = transform();
  const Vec3 local = glm::inverse(t.rotation()) * (center - t.position());
  const float halfHeight = orthographicSize, halfWidth = orthographicSize * aspectRatio;
  return std::abs(local.x) <= halfWidth + radius && std::abs(local.y) <= halfHeight + radius &&
         local.z >= nearClipPlane - radius && local.z <= farClipPlane + radius;
}

}  // namespace fernway
