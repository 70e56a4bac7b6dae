/*
 * Draws UI controls on a world-space canvas and checks the resulting pixels. GlUiTest sets up a
 * camera and the canvas, and its control() template hangs a control of the wanted type below that
 * canvas. Each test then sets the control's state directly, calls frame() and samples the picture,
 * often comparing two states of one control. The pointer test needs no control and places its
 * object in the scene on its own.
 */
#include <gtest/gtest.h>

#include "gl_fixture.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/world_button.hpp"

namespace fernway::testing {
namespace {

// A canvas 2 m ahead, one canvas unit a centimetre, filling the view's middle.
class GlUiTest : public GlFixture {
 protected:
  SceneObject* canvas = nullptr;

  void SetUp() override {
    GlFixture::SetUp();
    // A skip in the base SetUp returns only from that function, so without this check the setup
    // would go on although the fixture had given up.
    if (IsSkipped()) return;
    addCamera();
    canvas = &scene().createObject("Canvas");
    canvas->transform().setPosition({0.0f, 0.0f, 2.0f});
    canvas->transform().setLocalScale(Vec3(0.01f));
    canvas->addComponent<Canvas>();
  }
  template <class C>
  C& control(Vec2 at, Vec2 size) {
    // Parented to the canvas, so position and size are in canvas units: 60 units become 0.6 m.
    SceneObject& o = scene().createObject("Control", &canvas->transform());
    o.transform().setLocalPosition(Vec3(at, 0.0f));
    C& c = o.addComponent<C>();
    c.size = size;
    return c;
  }
};

TEST_F(GlUiTest, AnImageIsDrawnInItsColourOnlyUnderACanvas) {
  Image& image = control<Image>({0.0f, 0.0f}, {60.0f, 40.0f});
  image.color = Color{0.0f, 1.0f, 0.0f, 1.0f};
  frame();
  EXPECT_TRUE(near(centre(), {0, 255, 0, 255}));
  EXPECT_TRUE(near(pixel(2, 2), {0, 0, 0, 255}));
  // Only the canvas is disabled; the image below it stays enabled and must vanish all the same.
  canvas->getComponent<Canvas>()->setEnabled(false);
  frame();
  EXPECT_TRUE(near(centre(), {0, 0, 0, 255}));
}

TEST_F(GlUiTest, AnImageWithAPictureShowsItUprightTintedByItsColour) {
  // Four pixels, top row first: red, green; blue, white.
  const std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  Image& image = control<Image>({0.0f, 0.0f}, {160.0f, 120.0f});
  image.texture = std::make_shared<Texture>("Quarters", 2, 2, rgba);
  frame();
  const int dx = 10, dy = 8;  // the middle of each quarter of the picture as drawn
  // A tolerance of 40 still tells the quarters apart, as their colours differ by 255 in at least
  // one channel. An upside-down picture would show blue here.
  EXPECT_TRUE(near(pixel(kWidth / 2 - dx, kHeight / 2 - dy), {255, 0, 0, 255}, 40)) << "top left";
  EXPECT_TRUE(near(pixel(kWidth / 2 + dx, kHeight / 2 - dy), {0, 255, 0, 255}, 40)) << "top right";
  EXPECT_TRUE(near(pixel(kWidth / 2 - dx, kHeight / 2 + dy), {0, 0, 255, 255}, 40)) << "bottom left";
  EXPECT_TRUE(near(pixel(kWidth / 2 + dx, kHeight / 2 + dy), {255, 255, 255, 255}, 40)) << "bottom right";
  image.color = Color{0.5f, 0.5f, 0.5f, 1.0f};
  frame();
  // The tint multiplies the picture: white × 0.5 ≈ 128, and an untinted 255 lies far outside the
  // tolerance.
  EXPECT_TRUE(near(pixel(kWidth / 2 + dx, kHeight / 2 + dy), {128, 128, 128, 255}, 40)) << "tinted";
  // A coloured image drawn after it is not textured by the picture left bound.
  Image& plain = control<Image>({0.0f, 0.0f}, {20.0f, 20.0f});
  plain.color = Color{0.0f, 1.0f, 1.0f, 1.0f};
  // One unit towards the viewer, 1 cm after scaling, puts the plain image in front of the picture.
  plain.object().transform().setLocalPosition(Vec3(0.0f, 0.0f, -1.0f));
  frame();
  EXPECT_TRUE(near(centre(), {0, 255, 255, 255}));
}

TEST_F(GlUiTest, ASliderShowsItsFillUpToItsValue) {
  Slider& slider = control<Slider>({0.0f, 0.0f}, {160.0f, 40.0f});
  // Half the range puts the knob in the middle, so samples 20 pixels to either side fall clear of
  // it, one on the fill and one on the bare track.
  slider.setValue(0.5f);
  frame();
  // Left of the knob the fill is green; right of it the track is grey.
  const auto fill = pixel(kWidth / 2 - 20, kHeight / 2);
  const auto track = pixel(kWidth / 2 + 20, kHeight / 2);
  EXPECT_GT(fill[1], fill[0] + 40) << "the fill is more green than red";
  EXPECT_LT(std::abs(track[0] - track[1]), 20) << "the track is grey";
}

TEST_F(GlUiTest, AToggleShowsItsCheckOnlyWhenOn) {
  Toggle& toggle = control<Toggle>({0.0f, 0.0f}, {40.0f, 40.0f});
  frame();
  const auto off = centre();
  toggle.setIsOn(true);
  frame();
  const auto on = centre();
  // Compared with the same pixel when off, so the background's own green cannot pass for the
  // check.
  EXPECT_GT(on[1], off[1] + 40) << "the check is green";
}

TEST_F(GlUiTest, AHoveredButtonIsLighterThanAnIdleOne) {
  UiButton& button = control<UiButton>({0.0f, 0.0f}, {80.0f, 40.0f});
  // Mid grey leaves room to grow lighter; a white button would already be at the limit.
  button.color = Color{0.5f, 0.5f, 0.5f, 1.0f};
  frame();
  const int idle = centre()[0];
  button.pointerEnter();
  frame();
  EXPECT_GT(centre()[0], idle + 10);
}

TEST_F(GlUiTest, AShownPointerDrawsItsRayAndItsMarker) {
  UiPointer& pointer = scene().createObject("Pointer").addComponent<UiPointer>();
  // The ray is described by hand: it starts low on the right, near the viewer, and ends at the
  // view's centre, with hit set so that the marker is drawn as well.
  pointer.origin = Vec3(0.3f, -0.3f, 0.5f);
  pointer.hitPoint = Vec3(0.0f, 0.0f, 2.0f);
  pointer.hit = true;
  pointer.color = Color{1.0f, 0.0f, 1.0f, 1.0f};
  frame();
  int magenta = 0;
  for (int y = 0; y < kHeight; ++y) {
    // Magenta needs strong red and blue with little green, so white or grey pixels are not
    // counted.
    for (int x = 0; x < kWidth; ++x) magenta += pixel(x, y)[0] > 150 && pixel(x, y)[2] > 150 && pixel(x, y)[1] < 80;
  }
  EXPECT_GT(magenta, 3);
}

}  // namespace
}  // namespace fernway::testing
