// The shipped menu: each world's card is a button with the world's picture, and a ray press on
// it (the right hand pointing at it, the trigger pulled and let go) loads that world.
#include <gmock/gmock.h>

#include "content/content.hpp"
#include "content_fixture.hpp"
#include "platform/core/scene.hpp"
#include "platform/ui/controls.hpp"
#include "platform/xr/headset.hpp"
#include "testing/case_name.hpp"

namespace fernway::testing {
namespace {

struct CardCase {
  const char* name;
  const char* card;   // the button's path
  const char* world;  // the scene its press loads
};

void PrintTo(const CardCase& c, std::ostream* os) { *os << c.name; }

class MenuCardTest : public ContentFixture, public ::testing::WithParamInterface<CardCase> {
 protected:
  void SetUp() override {
    const auto loaded = loadContent(engine, FERNWAY_SOURCE_DIR "/content");
    ASSERT_TRUE(loaded) << loaded.error();
    engine.system<Headset>().simulated().setConnected(Controller::Touch);
    ASSERT_TRUE(engine.loadSceneNow("Menu"));
    runFrames(2);
  }
};

TEST_P(MenuCardTest, ACardShowsItsWorldsPictureAndARayPressOnItLoadsTheWorld) {
  const CardCase& c = GetParam();
  SceneObject* card = scene().findPath(c.card);
  ASSERT_NE(card, nullptr) << c.card;
  ASSERT_NE(card->getComponent<UiButton>(), nullptr);
  SceneObject* picture = scene().findPath(std::string(c.card) + "/Picture");
  ASSERT_NE(picture, nullptr);
  const Image* image = picture->getComponent<Image>();
  ASSERT_TRUE(image && image->texture);
  // The shipped picture, not the plain colour that stands in for one that cannot be read, at the
  // picture's own proportions.
  EXPECT_EQ(image->texture->width(), 640);
  EXPECT_EQ(image->texture->height(), 360);
  EXPECT_NEAR(image->size.x / image->size.y, 16.0f / 9.0f, 0.01f);

  // Where a seated user's right hand rests, pointing at the middle of the card's picture.
  SimulatedHeadset& headset = engine.system<Headset>().simulated();
  const Vec3 hand(0.2f, 1.1f, 0.2f);
  headset.setHandPose(Controller::RightTouch, hand, lookRotation(picture->transform().position() - hand));
  runFrames(2);
  EXPECT_TRUE(card->getComponent<UiButton>()->hovered());
  headset.setButton(Controller::RightTouch, Button::PrimaryIndexTrigger, true);
  runFrames(2);
  headset.setButton(Controller::RightTouch, Button::PrimaryIndexTrigger, false);
  runFor(1.9f);
  EXPECT_EQ(scene().name(), "Menu") << "the world loads 2 s after the press, not sooner";
  runFor(0.3f);
  EXPECT_EQ(scene().name(), c.world);
}

INSTANTIATE_TEST_SUITE_P(Cards, MenuCardTest,
                         ::testing::Values(CardCase{"Meadow", "Panel/Canvas/MeadowButton", "Meadow"},
                                           CardCase{"Lake", "Panel/Canvas/LakeButton", "ForestLake"},
                                           CardCase{"Shore", "Panel/Canvas/ShoreButton", "NightShore"},
                                           CardCase{"Valley", "Panel/Canvas/ValleyButton", "MountainValley"}),
                         byName);

}  // namespace
}  // namespace fernway::testing
