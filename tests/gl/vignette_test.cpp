// The comfort vignette over the finished view: a clear middle, an edge that shows a still
// horizon or the edge colour, in the window's view and in a headset eye's.
#include <cmath>

#include "gl/gl_api.hpp"
#include "gl_fixture.hpp"
#include "platform/core/world_motion.hpp"
#include "platform/render/lens_flare.hpp"
#include "platform/render/vignette.hpp"

namespace fernway::testing {
namespace {

const Color kSky{0.2f, 0.4f, 0.8f, 1.0f};

class VignetteTest : public GlFixture {
 protected:
  Camera* camera = nullptr;
  Vignette* vignette = nullptr;

  void SetUp() override {
    GlFixture::SetUp();
    if (IsSkipped()) return;
    camera = &addCamera();
    camera->backgroundColor = kSky;
    vignette = &camera->object().addComponent<Vignette>();
  }
  int brightness(const std::array<int, 4>& p) const { return p[0] + p[1] + p[2]; }
};

TEST_F(VignetteTest, ClosedItDarkensTheCornersAndLeavesTheMiddleAsItWas) {
  frame();
  EXPECT_FALSE(renderer->stats().vignetteDrawn) << "open, at rest";
  EXPECT_TRUE(near(pixel(0, 0), bytes(kSky)));

  vignette->amount = 1.0f;
  vignette->stillHorizon = false;
  frame();
  EXPECT_TRUE(renderer->stats().vignetteDrawn);
  EXPECT_TRUE(near(centre(), bytes(kSky)));
  EXPECT_TRUE(near(pixel(0, 0), {0, 0, 0, 255}, 6));
  EXPECT_TRUE(near(pixel(0, kHeight / 2), {0, 0, 0, 255}, 6));

  vignette->amount = 0.4f;
  frame();
  EXPECT_GT(brightness(pixel(0, kHeight / 2)), 30) << "partly closed, the sides are not yet covered";
  EXPECT_LT(brightness(pixel(0, 0)), brightness(bytes(kSky)) / 2);
}

TEST_F(VignetteTest, TheStillHorizonShowsTheSkyAndARingAtEyeHeightInTheEdge) {
  vignette->amount = 1.0f;
  frame();
  const auto ring = pixel(0, kHeight / 2);
  const auto sky = pixel(2, kHeight / 2 - 12);
  EXPECT_GT(ring[0], 150) << "the warm ring at eye height";
  EXPECT_GT(sky[2], sky[0] + 40) << "the sky's blue above it, not black";
  // Turned about the up axis the ring stays at eye height: it is level whatever the heading.
  vignette->stillTurn = angleAxis(70.0f, kUp);
  frame();
  EXPECT_GT(pixel(0, kHeight / 2)[0], 150);
  EXPECT_GT(pixel(kWidth - 1, kHeight / 2)[0], 150);
}

TEST_F(VignetteTest, AHeadsetEyeIsVignettedAroundItsOwnOpticalAxis) {
  vignette->amount = 1.0f;
  vignette->stillHorizon = false;
  vignette->clearRadius = 0.3f;  // measured from the image's middle, the axis would be in the edge
  // A lopsided eye: its optical axis sits left of the image's middle.
  const float up = std::tan(glm::radians(camera->fieldOfView) * 0.5f);
  const gl::EyeView eye{Vec3(0.0f), Quat(1.0f, 0.0f, 0.0f, 0.0f), -up * 0.6f, up * 2.4f, -up, up};
  frame();
  gl::glBindFramebuffer(GL_FRAMEBUFFER, surface->framebuffer());
  renderer->renderView(engine, eye, surface->framebuffer(), kWidth, kHeight);
  surface->readPixels(pixels);
  const int axis = static_cast<int>(std::lround(kWidth * 0.6f / 3.0f));
  EXPECT_TRUE(near(pixel(axis, kHeight / 2), bytes(kSky)));
  EXPECT_TRUE(near(pixel(kWidth - 1, kHeight / 2), {0, 0, 0, 255}, 6));
  EXPECT_TRUE(near(pixel(0, 0), {0, 0, 0, 255}, 6));
}

TEST_F(VignetteTest, ReducedMotionLeavesOutTheLensFlare) {
  WorldMotion& motion = engine.install<WorldMotion>();
  SceneObject& sun = scene().createObject("Sun");
  sun.transform().setRotation(lookRotation({0, 0, -1}));
  sun.addComponent<Light>().flare = std::make_shared<LensFlare>("Flare");
  frame();
  EXPECT_TRUE(renderer->stats().flareDrawn);
  motion.setScale(WorldMotion::kReduced);
  frame();
  EXPECT_FALSE(renderer->stats().flareDrawn);
  EXPECT_TRUE(near(centre(), bytes(kSky)));
}

}  // namespace
}  // namespace fernway::testing
