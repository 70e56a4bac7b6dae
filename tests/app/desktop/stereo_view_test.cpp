// The stereo view: the simulated headset's two eyes side by side, each the scene from its own eye.

#include <gmock/gmock.h>

#include <cmath>
#include <optional>

#include "app/desktop/stereo_view.hpp"
#include "gl/surface.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/overlay.hpp"
#include "platform/render/renderers.hpp"
#include "testing/engine_fixture.hpp"

namespace fernway::testing {
namespace {

class StereoViewTest : public EngineFixture {
 protected:
  static constexpr int kWidth = 320, kHeight = 180, kEyeWidth = kWidth / 2;

  void SetUp() override {
    auto offscreen = gl::HeadlessSurface::create(kWidth, kHeight);
    if (!offscreen) GTEST_SKIP() << "no OpenGL context can be made here: " << offscreen.error();
    surface = std::move(offscreen.value());
    auto made = gl::GlRenderer::create(*surface);
    ASSERT_TRUE(made) << made.error();
    engine.install<Overlay>();
    renderer = &engine.install(std::move(made.value()));
    // Straight ahead: a small green square a quarter metre away, and far behind it a blue board.
    SceneObject& eye = scene().createObject("Camera");
    eye.setTag("MainCamera");
    camera = &eye.addComponent<Camera>();
    camera->clearFlags = CameraClear::SolidColor;
    camera->backgroundColor = Color::black();
    camera->fieldOfView = 90.0f;  // the simulated headset's, so that the views can be compared
    addSquare({0.0f, 0.0f, 0.25f}, 0.01f, {0.0f, 1.0f, 0.0f});
    addSquare({0.0f, 0.0f, 20.0f}, 4.0f, {0.0f, 0.0f, 1.0f});
  }

  void addSquare(const Vec3& at, float half, const Color& color) {
    SceneObject& o = scene().createObject("Square");
    o.transform().setPosition(at);
    auto mesh = std::make_shared<Mesh>("Square");
    mesh->vertices = {{-half, -half, 0}, {-half, half, 0}, {half, half, 0}, {half, -half, 0}};
    mesh->indices = {0, 1, 2, 0, 2, 3};
    mesh->recalculateNormals();
    o.addComponent<MeshFilter>().sharedMesh = mesh;
    auto material = std::make_shared<Material>(Shader::find("Unlit/Color"), "Unlit/Color");
    material->setColor(color);
    o.addComponent<MeshRenderer>().sharedMaterial = material;
  }

  void frame() {
    engine.runFrame(kDt);
    surface->readPixels(pixels);
  }

  // Where pixels of one colour channel lie in columns [from, to): their mean column and rows spanned.
  struct Extent {
    double column = 0.0;
    int top = 0, bottom = 0, left = 0, right = 0;
  };
  std::optional<Extent> find(int channel, int from, int to) const {
    Extent e{0.0, kHeight, -1, to, -1};
    int count = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = from; x < to; ++x) {
        const std::size_t i = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
        if (pixels[i + static_cast<std::size_t>(channel)] < 128) continue;
        e.column += x;
        ++count;
        e.top = std::min(e.top, y), e.bottom = std::max(e.bottom, y);
        e.left = std::min(e.left, x), e.right = std::max(e.right, x);
      }
    }
    if (count == 0) return std::nullopt;
    e.column /= count;
    return e;
  }

  std::unique_ptr<gl::HeadlessSurface> surface;
  gl::GlRenderer* renderer = nullptr;
  Camera* camera = nullptr;
  std::vector<std::uint8_t> pixels;
};

TEST_F(StereoViewTest, TheNearSquareShiftsBetweenTheEyesByTheirDistanceApart) {
  renderer->addPass(gl::PassStage::Screen, std::make_unique<StereoView>());
  frame();
  const auto left = find(1, 0, kEyeWidth), right = find(1, kEyeWidth, kWidth);
  ASSERT_TRUE(left && right);
  // Half of 63 mm at 0.25 m, in an eye whose image is 2 tangent units high.
  const double shift = kSimulatedEyeDistance / 2.0 / 0.25 * (kHeight / 2.0);
  const double middle = (kEyeWidth - 1) / 2.0;
  EXPECT_NEAR(left->column - middle, shift, 1.0);                // the left eye sees it to its right
  EXPECT_NEAR(right->column - kEyeWidth - middle, -shift, 1.0);  // and the right eye to its left
}

TEST_F(StereoViewTest, EachEyeSeesWhatTheMonoViewSeesOfTheFarBoard) {
  frame();
  const auto mono = find(2, 0, kWidth);
  ASSERT_TRUE(mono);
  renderer->addPass(gl::PassStage::Screen, std::make_unique<StereoView>());
  frame();
  for (int eye = 0; eye < 2; ++eye) {
    const auto seen = find(2, eye * kEyeWidth, (eye + 1) * kEyeWidth);
    ASSERT_TRUE(seen) << eye;
    // As tall and as wide (20 m off, the eyes' 31.5 mm is a fraction of a pixel), centred in its half.
    EXPECT_NEAR(seen->bottom - seen->top, mono->bottom - mono->top, 1) << eye;
    EXPECT_NEAR(seen->right - seen->left, mono->right - mono->left, 1) << eye;
    EXPECT_NEAR(seen->column - eye * kEyeWidth, (kEyeWidth - 1) / 2.0, 1.0) << eye;
  }
}

TEST_F(StereoViewTest, WithoutACameraBothEyesAreBlack) {
  renderer->addPass(gl::PassStage::Screen, std::make_unique<StereoView>());
  camera->setEnabled(false);
  frame();
  EXPECT_FALSE(find(1, 0, kWidth));
  EXPECT_FALSE(find(2, 0, kWidth));
}

}  // namespace
}  // namespace fernway::testing
