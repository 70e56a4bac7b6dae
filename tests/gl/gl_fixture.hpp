/*
 * Lets a test build a small scene, draw it offscreen and check single pixels. SetUp makes the
 * surface and then the renderer that draws into it; a test adds a camera and quads, calls frame(),
 * and reads the result through pixel() or centre(). Those read the copy taken by the last frame,
 * so a change to the scene shows after another frame(). Expected colours go through bytes() and
 * are compared by near(), which leaves room for rounding.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gl/renderer.hpp"
#include "gl/surface.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/material.hpp"
#include "platform/render/overlay.hpp"
#include "platform/render/renderers.hpp"
#include "testing/engine_fixture.hpp"

namespace fernway::testing {

// An engine drawing into a small offscreen image; skips where no GL context can be made.
class GlFixture : public EngineFixture {
 protected:
  static constexpr int kWidth = 96;
  static constexpr int kHeight = 64;

  void SetUp() override {
    auto offscreen = gl::HeadlessSurface::create(kWidth, kHeight);
    // Skipping here, or failing the assertion below, also keeps the test body from running, so no
    // test meets a null renderer.
    if (!offscreen) GTEST_SKIP() << "no OpenGL context can be made here: " << offscreen.error();
    surface = std::move(offscreen.value());
    auto made = gl::GlRenderer::create(*surface, rendererOptions());
    ASSERT_TRUE(made) << made.error();
    engine.install<Overlay>();
    // The engine takes ownership of the renderer; the fixture keeps a plain pointer for direct
    // calls.
    renderer = &engine.install(std::move(made.value()));
  }

  // Called from SetUp and not from a constructor, so an override in a derived fixture takes
  // effect.
  virtual gl::RendererOptions rendererOptions() const { return {}; }

  // A camera at `position` looking along +Z.
  Camera& addCamera(const Vec3& position = Vec3(0.0f)) {
    SceneObject& o = scene().createObject("Camera");
    o.setTag("MainCamera");
    o.transform().setPosition(position);
    Camera& c = o.addComponent<Camera>();
    // A black background makes every pixel that nothing covers read as 0, 0, 0.
    c.clearFlags = CameraClear::SolidColor;
    c.backgroundColor = Color::black();
    return c;
  }

  static std::shared_ptr<Mesh> quadMesh(float halfSize = 0.5f) {
    auto m = std::make_shared<Mesh>("Quad");
    const float s = halfSize;
    m->vertices = {{-s, -s, 0}, {-s, s, 0}, {s, s, 0}, {s, -s, 0}};
    m->uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // Must be set before the normals are computed, since the winding of these triangles decides
    // which way the quad faces.
    m->indices = {0, 1, 2, 0, 2, 3};
    m->recalculateNormals();
    return m;
  }

  static std::shared_ptr<Material> material(const char* shader, const Color& color) {
    auto m = std::make_shared<Material>(Shader::find(shader), shader);
    m->setColor(color);
    return m;
  }

  // A quad facing the camera (its normal towards −Z) at `position`.
  MeshRenderer& addQuad(const Vec3& position, std::shared_ptr<Material> mat, float halfSize = 0.5f, int layer = 0) {
    SceneObject& o = scene().createObject("Quad");
    o.setLayer(layer);
    o.transform().setPosition(position);
    // Each call makes a mesh of its own, so quads that should share one have to be built by hand.
    o.addComponent<MeshFilter>().sharedMesh = quadMesh(halfSize);
    MeshRenderer& r = o.addComponent<MeshRenderer>();
    r.sharedMaterial = std::move(mat);
    return r;
  }

  void frame() {
    engine.runFrame(kDt);
    surface->readPixels(pixels);
  }

  // The pixel at (x, y) from the top left, as 0..255 RGBA.
  std::array<int, 4> pixel(int x, int y) const {
    // Four bytes a pixel, row by row: the centre (48, 32) starts at (32 × 96 + 48) × 4 = 12480.
    // Nothing checks the range, so x must stay in 0..95 and y in 0..63.
    const std::size_t i = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
  }
  std::array<int, 4> centre() const { return pixel(kWidth / 2, kHeight / 2); }

  static std::array<int, 4> bytes(const Color& c) {
    // Clamping comes first, so a colour above 1 is expected as 255; 0.6 becomes 153.
    const auto b = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {b(c.r), b(c.g), b(c.b), 255};
  }

  std::unique_ptr<gl::HeadlessSurface> surface;
  gl::GlRenderer* renderer = nullptr;
  std::vector<std::uint8_t> pixels;
};

// RGB within `tolerance` of each other (alpha ignored).
inline ::testing::AssertionResult near(const std::array<int, 4>& actual, const std::array<int, 4>& expected,
                                       int tolerance = 3) {
  // Each channel is held to the tolerance by itself, so three small differences do not add up to a
  // failure.
  for (int i = 0; i < 3; ++i) {
    if (std::abs(actual[static_cast<std::size_t>(i)] - expected[static_cast<std::size_t>(i)]) > tolerance) {
      return ::testing::AssertionFailure()
             << "pixel (" << actual[0] << ", " << actual[1] << ", " << actual[2] << ") is not near (" << expected[0]
             << ", " << expected[1] << ", " << expected[2] << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

// A 2-slice colour-grading strip that maps every colour to its inverse: (r, g, b) -> (1 - r, 1 - g, 1 - b).
inline std::shared_ptr<Texture> invertingStrip() {
  std::vector<std::uint8_t> strip;
  for (int g = 0; g < 2; ++g) {
    for (int b = 0; b < 2; ++b) {
      for (int r = 0; r < 2; ++r) {
        // Red runs fastest, then the blue slice, then the green row, which gives 4 by 2 texels.
        // The sixth texel stands for r = 1, g = 1, b = 0 and holds (0, 0, 255).
        strip.insert(strip.end(), {static_cast<std::uint8_t>(255 * (1 - r)), static_cast<std::uint8_t>(255 * (1 - g)),
                                   static_cast<std::uint8_t>(255 * (1 - b)), 255});
      }
    }
  }
  return std::make_shared<Texture>("Invert", 4, 2, strip);
}

}  // namespace fernway::testing
