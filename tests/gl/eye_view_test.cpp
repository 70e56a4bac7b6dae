// Drawing one eye of a headset: a view placed on the camera with its own field of view, into a
// framebuffer the caller names.

#include <cmath>

#include "gl/gl_api.hpp"
#include "gl_fixture.hpp"

namespace fernway::testing {
namespace {

class EyeViewTest : public GlFixture {
 protected:
  // The camera's own frustum, as tangents.
  static gl::EyeView cameraFrustum(const Camera& camera, Vec3 offset = Vec3(0.0f)) {
    const float up = std::tan(glm::radians(camera.fieldOfView) * 0.5f);
    const float right = up * static_cast<float>(kWidth) / static_cast<float>(kHeight);
    return {offset, Quat(1.0f, 0.0f, 0.0f, 0.0f), -right, right, -up, up};
  }
  // Into the surface, first painted magenta so that what the eye leaves undrawn shows.
  void drawEye(const gl::EyeView& eye) {
    gl::glBindFramebuffer(GL_FRAMEBUFFER, surface->framebuffer());
    gl::glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    gl::glClear(GL_COLOR_BUFFER_BIT);
    renderer->renderView(engine, eye, surface->framebuffer(), kWidth, kHeight);
    surface->readPixels(pixels);
  }
};

TEST_F(EyeViewTest, AnEyeWithTheCamerasFrustumSeesWhatTheCameraSees) {
  Camera& camera = addCamera({0.0f, 0.0f, -1.0f});
  addQuad({0.3f, 0.2f, 2}, material("Unlit/Color", {0.9f, 0.3f, 0.1f}), 0.3f);
  addQuad({-0.5f, -0.1f, 3}, material("Unlit/Color", {0.1f, 0.4f, 0.9f}), 0.4f);
  frame();
  const std::vector<std::uint8_t> seen = pixels;
  drawEye(cameraFrustum(camera));
  int differing = 0;
  for (std::size_t i = 0; i < seen.size(); ++i) differing += std::abs(seen[i] - pixels[i]) > 2;
  EXPECT_EQ(differing, 0);
}

TEST_F(EyeViewTest, AnEyeRightOfTheCameraSeesTheSceneShiftedLeft) {
  Camera& camera = addCamera();
  addQuad({0, 0, 2}, material("Unlit/Color", {0.2f, 0.6f, 0.4f}), 0.1f);
  frame();
  ASSERT_TRUE(near(centre(), bytes({0.2f, 0.6f, 0.4f})));
  drawEye(cameraFrustum(camera, Vec3(0.3f, 0.0f, 0.0f)));
  EXPECT_TRUE(near(centre(), {0, 0, 0, 255}));
  // 0.3 m to the left at 2 m: about a fifth of the half-width to the left.
  const int shift =
      static_cast<int>(std::lround(0.3 / 2.0 / std::tan(glm::radians(camera.fieldOfView) * 0.5) * (kHeight / 2.0)));
  EXPECT_TRUE(near(pixel(kWidth / 2 - shift, kHeight / 2), bytes({0.2f, 0.6f, 0.4f})));
}

TEST_F(EyeViewTest, AnAsymmetricFrustumMovesTheCentreOfTheImage) {
  Camera& camera = addCamera();
  addQuad({0, 0, 2}, material("Unlit/Color", {0.2f, 0.6f, 0.4f}), 0.1f);
  gl::EyeView eye = cameraFrustum(camera);
  // Twice as much to the right as to the left: straight ahead sits a third in from the left.
  eye.tanLeft = -0.5f * eye.tanRight;
  drawEye(eye);
  EXPECT_TRUE(near(pixel(kWidth / 3, kHeight / 2), bytes({0.2f, 0.6f, 0.4f})));
  EXPECT_TRUE(near(centre(), {0, 0, 0, 255}));
}

TEST_F(EyeViewTest, WithoutACameraTheEyeIsClearedToBlack) {
  addQuad({0, 0, 2}, material("Unlit/Color", {1, 1, 1}), 0.5f);
  frame();
  drawEye({});
  EXPECT_TRUE(near(centre(), {0, 0, 0, 255}));
}

}  // namespace
}  // namespace fernway::testing
