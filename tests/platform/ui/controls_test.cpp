/*
 * Drives the canvas controls in two ways: directly through their setters and layout calls, and
 * through a simulated headset whose hand ray hovers, presses and drags them. The pointer tests
 * share a fixture that places three controls on a canvas and records the button's and slider's
 * events in one list, so the order of events can be checked as well. A new pose or trigger state
 * takes effect when a frame runs, which is why the helpers end by running one. The remaining tests
 * place rects and list rows and compare them with worked positions.
 */
#include <gmock/gmock.h>

#include "platform/core/scene_object.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/world_button.hpp"
#include "platform/xr/headset.hpp"
#include "testing/case_name.hpp"
#include "testing/engine_fixture.hpp"

namespace fernway::testing {
namespace {

using ::testing::ElementsAre;

// Of the five calls, 4 notifies, the second 4 is no change, 12 is clamped to 10, NaN is ignored,
// and 3.4 becomes 3 once whole numbers are on.
TEST(SliderTest, SettingFromCodeClampsAndNotifiesOnlyOnChange) {
  Engine engine;
  Slider& s = engine.scene().createObject("Slider").addComponent<Slider>();
  s.minValue = 0.0f;
  s.maxValue = 10.0f;
  std::vector<float> seen;
  s.onValueChanged.addListener([&](float v) { seen.push_back(v); });
  s.setValue(4.0f);
  s.setValue(4.0f);
  s.setValue(12.0f);
  s.setValue(std::nanf(""));
  s.wholeNumbers = true;
  s.setValue(3.4f);
  EXPECT_THAT(seen, ElementsAre(4.0f, 10.0f, 3.0f));
  EXPECT_EQ(s.value, 3.0f);
}

TEST(ToggleTest, SwitchingOnInAnExclusiveGroupSwitchesTheOthersOff) {
  Engine engine;
  ToggleGroup& group = engine.scene().createObject("Group").addComponent<ToggleGroup>();
  std::vector<std::string> seen;
  std::vector<Toggle*> toggles;
  for (const char* name : {"A", "B", "C"}) {
    Toggle& t = engine.scene().createObject(name).addComponent<Toggle>();
    t.group = group;
    // The name is captured by value because the loop variable moves on before the listener runs.
    t.onValueChanged.addListener([&seen, name](bool on) { seen.push_back(std::string(name) + (on ? "+" : "-")); });
    toggles.push_back(&t);
  }
  toggles[0]->setIsOn(true);
  toggles[1]->setIsOn(true);
  toggles[1]->setIsOn(true);
  // The old toggle reports off before the new one reports on. Switching B on a second time adds
  // nothing.
  EXPECT_THAT(seen, ElementsAre("A+", "A-", "B+"));
  EXPECT_FALSE(toggles[0]->isOn);
  EXPECT_TRUE(toggles[1]->isOn);
}

TEST(ScrollListTest, LaysItsChildrenOutFromTheTopAndScrollsWithinItsContent) {
  Engine engine;
  SceneObject& o = engine.scene().createObject("List");
  ScrollList& list = o.addComponent<ScrollList>();
  list.size = Vec2(200.0f, 100.0f);
  list.spacing = 10.0f;
  std::vector<Image*> rows;
  for (float height : {40.0f, 60.0f, 30.0f}) {
    Image& row = engine.scene().createObject("Row", &o.transform()).addComponent<Image>();
    row.size = Vec2(50.0f, height);
    rows.push_back(&row);
  }
  // 40 + 60 + 30 and two gaps of 10 make 150 in a list 100 high.
  EXPECT_EQ(list.layout(), 50.0f);
  EXPECT_EQ(rows[0]->size, Vec2(200.0f, 40.0f)) << "stretched to the list's width, keeping its height";
  // Positions are row centres measured from the list's centre, with the top edge at 50. The rows
  // lie at 50 - 20 = 30, then 50 - 40 - 10 - 30 = -30, then 50 - 40 - 10 - 60 - 10 - 15 = -85.
  EXPECT_EQ(rows[0]->transform().localPosition().y, 30.0f);
  EXPECT_EQ(rows[1]->transform().localPosition().y, -30.0f);
  EXPECT_EQ(rows[2]->transform().localPosition().y, -85.0f);
  list.pointerDown(Vec2(0.0f, -40.0f));
  list.pointerDrag(Vec2(0.0f, 0.0f));  // dragged 40 up
  EXPECT_EQ(list.scroll, 40.0f);
  // Scrolling moves the rows up by the same amount: 30 + 40 = 70.
  EXPECT_EQ(rows[0]->transform().localPosition().y, 70.0f);
  list.pointerDrag(Vec2(0.0f, 500.0f));
  // The limit is what layout() returned, the content's 150 less the list's 100.
  EXPECT_EQ(list.scroll, 50.0f) << "no further than the last row";
  // The bottom edge is at -50 and half the row is 15, so its centre stops at -35, which is also
  // -85 + 50.
  EXPECT_EQ(rows[2]->transform().localPosition().y, -35.0f) << "the last row at the bottom edge";
  list.pointerDrag(Vec2(0.0f, -500.0f));
  EXPECT_EQ(list.scroll, 0.0f);
}

// The first four vectors are set on the rect; size and centre are what must come out, with the
// centre measured from the parent's centre. Anchors are fractions of the parent, from (0, 0) at
// bottom left to (1, 1) at top right.
struct RectCase {
  std::string name;
  Vec2 anchorMin, anchorMax, anchoredPosition, sizeDelta;
  Vec2 size, centre;
};

class RectTransformTest : public EngineFixture, public ::testing::WithParamInterface<RectCase> {};

// In a parent rect of 400 x 200 centred on its object.
TEST_P(RectTransformTest, PlacesAndSizesTheRectFromTheParentsRect) {
  SceneObject& parent = scene().createObject("Panel");
  Image& panel = parent.addComponent<Image>();
  panel.size = Vec2(400.0f, 200.0f);
  SceneObject& child = scene().createObject("Child", &parent.transform());
  Image& image = child.addComponent<Image>();
  RectTransform& rect = child.addComponent<RectTransform>();
  rect.anchorMin = GetParam().anchorMin;
  rect.anchorMax = GetParam().anchorMax;
  rect.anchoredPosition = GetParam().anchoredPosition;
  rect.sizeDelta = GetParam().sizeDelta;
  // The rect is applied when a frame runs, not when its fields are set.
  runFrames(1);
  EXPECT_EQ(image.size, GetParam().size);
  EXPECT_EQ(Vec2(child.transform().localPosition()), GetParam().centre);
  panel.size = Vec2(800.0f, 200.0f);
  runFrames(1);
  if (GetParam().anchorMin.x != GetParam().anchorMax.x) {
    // The parent grew by 400, and the rect takes the share its anchors span: the stretched case
    // goes from 380 to 780.
    EXPECT_EQ(image.size.x, GetParam().size.x + 400.0f * (GetParam().anchorMax.x - GetParam().anchorMin.x));
  } else {
    EXPECT_EQ(image.size.x, GetParam().size.x);
  }
  EXPECT_EQ(image.size.y, GetParam().size.y) << "the height does not follow a wider parent";
}

// The size is the anchor span plus sizeDelta: across 400, a delta of -20 gives 380. The top left
// anchor is at (-200, 100), so an offset of (60, -30) puts the centre at (-140, 70).
INSTANTIATE_TEST_SUITE_P(
    Anchors, RectTransformTest,
    ::testing::Values(RectCase{"Centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {100, 50}, {0, 0}},
                      RectCase{"TopLeftCorner", {0, 1}, {0, 1}, {60, -30}, {100, 40}, {100, 40}, {-140, 70}},
                      RectCase{
                          "StretchedAcrossKeepsItsHeight", {0, 1}, {1, 1}, {0, -20}, {-20, 40}, {380, 40}, {0, 80}},
                      RectCase{"FillsTheParent", {0, 0}, {1, 1}, {0, 0}, {0, 0}, {400, 200}, {0, 0}}),
    byName);

// A canvas 2 m ahead, facing the viewer, with a button, a toggle and a slider on it; the right
// hand points from the origin along +z, offset sideways to aim.
class PointerTest : public EngineFixture {
 protected:
  Headset& headset = engine.install<Headset>();
  WorldPointer& pointer = engine.install<WorldPointer>();
  SimulatedHeadset& device = headset.simulated();
  // Must be declared before the three controls, whose initialisers parent them to it.
  SceneObject& canvas = scene().createObject("Canvas");
  UiButton& button = control<UiButton>("Button", Vec2(0.0f, 200.0f));
  Toggle& toggle = control<Toggle>("Toggle", Vec2(0.0f, 0.0f));
  Slider& slider = control<Slider>("Slider", Vec2(0.0f, -200.0f));
  std::vector<std::string> events;

  PointerTest() {
    canvas.addComponent<Canvas>();
    canvas.transform().setPosition(Vec3(0.0f, 0.0f, 2.0f));
    // Makes a canvas unit a millimetre, so the button at 200 units is 0.2 m above the canvas
    // centre.
    canvas.transform().setLocalScale(Vec3(0.001f));
    device.setConnected(Controller::RightTouch);
    button.onClick.addListener([this] { events.push_back("click"); });
    button.onPointerEnter.addListener([this] { events.push_back("enter"); });
    button.onPointerExit.addListener([this] { events.push_back("exit"); });
    // The width sets the drag scale: the track runs from -200 to 200, so 100 units are a quarter
    // of it.
    slider.size = Vec2(400.0f, 40.0f);
    slider.onDragBegin.addListener([this] { events.push_back("drag begin"); });
    slider.onDragEnd.addListener([this] { events.push_back("drag end"); });
  }
  template <class C>
  C& control(const char* name, Vec2 at) {
    SceneObject& o = scene().createObject(name, &canvas.transform());
    // A local position, so the controls take on the canvas's distance and scale even though the
    // constructor body sets those later.
    o.transform().setLocalPosition(Vec3(at, 0.0f));
    return o.addComponent<C>();
  }
  // Points the right hand at a canvas point (canvas units).
  void aim(Vec2 at) {
    // Converts units to metres and aims at the canvas plane: (0, 200) becomes the direction (0,
    // 0.2, 2) from the origin.
    device.setHandPose(Controller::RightTouch, Vec3(0.0f), lookRotation(Vec3(at * 0.001f, 2.0f)));
    runFrames(1);
  }
  // The button keeps its state until the next call, so a click takes a call with true and then one
  // with false.
  void trigger(bool held) {
    device.setButton(Controller::RightTouch, Button::PrimaryIndexTrigger, held);
    runFrames(1);
  }
};

TEST_F(PointerTest, AButtonIsEnteredClickedOnReleaseOverItAndLeft) {
  aim({0.0f, 200.0f});
  EXPECT_TRUE(button.hovered());
  trigger(true);
  EXPECT_TRUE(button.pressed());
  // The press alone adds no event; the click comes with the release.
  EXPECT_THAT(events, ElementsAre("enter"));
  trigger(false);
  // 600 units up is clear of the three controls, so the ray leaves the button.
  aim({0.0f, 600.0f});
  EXPECT_THAT(events, ElementsAre("enter", "click", "exit"));
}

TEST_F(PointerTest, ReleasingAwayFromTheButtonDoesNotClick) {
  aim({0.0f, 200.0f});
  trigger(true);
  aim({0.0f, 600.0f});
  trigger(false);
  // Leaving while the trigger is held still reports the exit, and the later release finds no
  // button under the ray.
  EXPECT_THAT(events, ElementsAre("enter", "exit"));
}

TEST_F(PointerTest, AClickFlipsTheToggle) {
  std::vector<bool> seen;
  toggle.onValueChanged.addListener([&](bool on) { seen.push_back(on); });
  aim({0.0f, 0.0f});
  trigger(true);
  trigger(false);
  trigger(true);
  trigger(false);
  EXPECT_THAT(seen, ElementsAre(true, false));
}

TEST_F(PointerTest, DraggingTheSliderFollowsTheRayEvenPastItsEnds) {
  aim({-100.0f, -200.0f});  // a quarter along
  trigger(true);
  // From the left end at -200, x = -100 is 100 of 400 units, or 0.25. The comparison has a
  // tolerance because the value comes from a ray intersection.
  EXPECT_NEAR(slider.value, 0.25f, 1e-3f);
  aim({100.0f, -190.0f});
  EXPECT_NEAR(slider.value, 0.75f, 1e-3f);
  aim({900.0f, -300.0f});  // off the slider: still dragged, clamped
  // Exact, because clamping gives the end value itself.
  EXPECT_EQ(slider.value, 1.0f);
  trigger(false);
  aim({-100.0f, -200.0f});
  // After the release, pointing at the quarter mark again must not move the slider.
  EXPECT_EQ(slider.value, 1.0f);
  EXPECT_THAT(events, ElementsAre("drag begin", "drag end"));
}

TEST_F(PointerTest, HiddenControlsAreNotReached) {
  button.object().setActive(false);
  aim({0.0f, 200.0f});
  trigger(true);
  trigger(false);
  EXPECT_TRUE(events.empty());
}

TEST_F(PointerTest, OfTwoControlsInOnePlaceTheLaterMadeIsReachedEvenAfterTheOtherIsShownAgain) {
  UiButton& cover = control<UiButton>("Cover", Vec2(0.0f, 200.0f));
  aim({0.0f, 200.0f});
  EXPECT_TRUE(cover.hovered());
  button.object().setActive(false);
  // A frame passes while the button is hidden, so hiding and showing are two separate changes for
  // the pointer.
  runFrames(1);
  button.object().setActive(true);
  aim({0.0f, 210.0f});
  // Being shown again does not bring the button to the front: the order in which the controls were
  // made still decides.
  EXPECT_TRUE(cover.hovered());
  EXPECT_FALSE(button.hovered());
}

TEST_F(PointerTest, AControlDestroyedThisFrameIsNotReachedAndOneMadeLaterIs) {
  // No frame runs between this and the aim, so the pointer must skip a control destroyed in the
  // same frame. The button reference is not used after this.
  engine.destroy(button.object());
  aim({0.0f, 200.0f});
  EXPECT_TRUE(events.empty());
  UiButton& later = control<UiButton>("Later", Vec2(0.0f, 200.0f));
  aim({0.0f, 210.0f});
  EXPECT_TRUE(later.hovered());
}

TEST_F(PointerTest, AShownPointerWorksWithItsOwnHandOnlyAndMarksItsHit) {
  UiPointer& shown = scene().createObject("Pointer").addComponent<UiPointer>();
  shown.hand = Controller::LeftTouch;
  device.setConnected(Controller::LeftTouch | Controller::RightTouch);
  aim({0.0f, 200.0f});
  EXPECT_FALSE(button.hovered()) << "the right hand is not the pointer's";
  // The same direction that aim() makes for (0, 200), now given to the left hand.
  device.setHandPose(Controller::LeftTouch, Vec3(0.0f), lookRotation(Vec3(0.0f, 0.2f, 2.0f)));
  runFrames(1);
  EXPECT_TRUE(button.hovered());
  EXPECT_TRUE(shown.hit);
  // The hit point is in world space, on the canvas plane at z = 2.
  EXPECT_NEAR(glm::distance(shown.hitPoint, Vec3(0.0f, 0.2f, 2.0f)), 0.0f, 1e-4f);
}

// Either hand works the panels: a pull of the other hand's trigger takes the shown pointer over
// and presses what that hand points at, a canvas button or a world button.
TEST_F(PointerTest, TheOtherHandsTriggerTakesTheShownPointerAndPresses) {
  UiPointer& shown = scene().createObject("Pointer").addComponent<UiPointer>();  // the right hand's
  SceneObject& box = scene().createObject("WorldButton");
  box.transform().setPosition(Vec3(0.0f, -0.6f, 2.0f));
  int worldClicks = 0;
  box.addComponent<WorldButton>().onClick.addListener([&] { ++worldClicks; });
  device.setConnected(Controller::LeftTouch | Controller::RightTouch);
  // Sets the pose and the trigger before one frame, so the takeover and the press are seen
  // together.
  const auto left = [&](Vec3 towards, bool trigger) {
    device.setHandPose(Controller::LeftTouch, Vec3(0.0f), lookRotation(towards));
    device.setButton(Controller::LeftTouch, Button::PrimaryIndexTrigger, trigger);
    runFrames(1);
  };
  aim({0.0f, 600.0f});  // the right hand points above everything
  // Pointing without a pull must not change hands; the next call has the same pose and differs
  // only in the trigger.
  left({0.0f, 0.2f, 2.0f}, false);
  EXPECT_FALSE(button.hovered()) << "not yet the left hand's";
  left({0.0f, 0.2f, 2.0f}, true);
  EXPECT_TRUE(shown.leftPointing());
  EXPECT_TRUE(button.pressed());
  left({0.0f, 0.2f, 2.0f}, false);
  EXPECT_THAT(events, ElementsAre("enter", "click"));
  // The right hand now points at the button too, and stays there for the last step.
  aim({0.0f, 200.0f});
  EXPECT_TRUE(button.hovered()) << "still the left hand's, which points at it";
  left({0.0f, -0.6f, 2.0f}, true);
  // Counted while the trigger is still held: a world button clicks on the press, a canvas button
  // on the release.
  EXPECT_EQ(worldClicks, 1);
  EXPECT_FALSE(button.hovered());
  // The right trigger takes it back.
  left({0.0f, -0.6f, 2.0f}, false);
  // One frame both returns the pointer to the right hand and presses the button that hand was left
  // pointing at.
  trigger(true);
  EXPECT_FALSE(shown.leftPointing());
  EXPECT_TRUE(button.pressed());
}

TEST_F(PointerTest, AShownTouchPointerIsWorkedByTheTouchpadControllerInThatHand) {
  scene().createObject("Pointer").addComponent<UiPointer>().hand = Controller::RightTouch;
  // The pointer is set to RightTouch but only RightPad is connected, so a hover shows that the pad
  // stands in for the touch controller of the same hand.
  device.setConnected(Controller::RightPad);
  device.setHandPose(Controller::RightPad, Vec3(0.0f), lookRotation(Vec3(0.0f, 0.2f, 2.0f)));
  runFrames(1);
  EXPECT_TRUE(button.hovered());
}

}  // namespace
}  // namespace fernway::testing
