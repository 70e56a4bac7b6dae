/*
 * Switches a fully wired world between day and night and compares the scene with the switch's own
 * fields, then does the same for the weather switch. Changes are called directly and take effect
 * at once, so those tests run no frames. The timeline tests below do need frames, since the play
 * head and the ending event move with engine time.
 */
#include <gtest/gtest.h>

#include "environment/day_night_world.hpp"
#include "environment/time_of_day.hpp"
#include "testing/engine_fixture.hpp"

namespace fernway::testing {
namespace {

class TimeOfDayTest : public EngineFixture {
 protected:
  // Built anew for each test, after the engine it draws its scene from, so each test starts with
  // an unpressed switch.
  DayNightWorld world{scene()};
};

TEST_F(TimeOfDayTest, TheFirstChangeAppliesTheNightSetAndTheSecondTheDaySet) {
  KOVA_Toggle_TimeOfDay& t = *world.toggle;
  t.timeOfDayChange();
  ASSERT_TRUE(world.showsNight());
  EXPECT_EQ(world.settings->fogDensity, t.fogdensity02);
  EXPECT_EQ(world.settings->fogColor, t.fogColor02);
  EXPECT_EQ(world.settings->ambientLight, t.ambientcolor02);
  EXPECT_EQ(world.sun->intensity, t.sunIntensity02);
  EXPECT_EQ(world.sun->color, t.sunColor02);
  // The dot product of two unit quaternions is 1 when they are the same rotation with the same
  // sign, which avoids comparing Euler angles that may come back in another form.
  EXPECT_NEAR(glm::dot(world.sun->transform().rotation(), fromEuler(t.sunDirection02)), 1.0f, 1e-5f);
  EXPECT_EQ(world.water->material().getTexture("_Reflection"), t.waterReflectionNight);
  // By night the leaves get the same colour as the rest; only the day set treats them differently.
  for (const auto& m : world.materials) EXPECT_EQ(m->getColor("_EmisColor"), t.colNight) << m->name();

  t.timeOfDayChange();
  ASSERT_TRUE(world.showsDay());
  EXPECT_EQ(world.settings->fogDensity, t.fogdensity01);
  EXPECT_EQ(world.water->material().getTexture("_Reflection"), t.waterReflectionDay);
  EXPECT_NEAR(glm::dot(world.sun->transform().rotation(), fromEuler(t.sunDirection01)), 1.0f, 1e-5f);
}

TEST_F(TimeOfDayTest, ByDayTheTwoLeafMaterialsTakeTheirOwnColour) {
  world.toggle->timeOfDayChange();
  // The first change leads to night, so the day colours need a second one.
  world.toggle->timeOfDayChange();
  for (std::size_t i = 0; i < world.materials.size(); ++i) {
    const bool leaf = i == 12 || i == 13;
    EXPECT_EQ(world.materials[i]->getColor("_EmisColor"), leaf ? world.toggle->colAlt1 : world.toggle->colDay)
        << world.materials[i]->name();
  }
}

TEST_F(TimeOfDayTest, TheWaterChangesItsOwnMaterialNotTheSharedOne) {
  // Taken before the change, so the check below looks at the original material even if the
  // renderer switches to another.
  const AssetRef<Material> shared = world.water->sharedMaterial;
  world.toggle->timeOfDayChange();
  EXPECT_EQ(shared->getTexture("_Reflection"), nullptr);
  EXPECT_NE(world.water->drawnMaterial(), shared.get());
}

TEST_F(TimeOfDayTest, AMissingReferenceEndsTheSwitchAtThatStepWithTheStateFlipped) {
  // Index 12 in the list. The switch paints in declaration order, so 11 is painted before the gap
  // and 13 is not reached.
  world.toggle->matLeavesA.reset();
  {
    ExpectLog expect(engine, LogLevel::Error, "matLeavesA");
    // The guard keeps the failed change from ending the test, and the failure shows up as a logged
    // error naming the field.
    engine.guard("test", [&] { world.toggle->timeOfDayChange(); });
  }
  EXPECT_TRUE(world.toggle->pressed);
  EXPECT_EQ(world.materials[11]->getColor("_EmisColor"), world.toggle->colNight);
  // Asks whether the colour exists at all, which proves that no write took place.
  EXPECT_FALSE(world.materials[13]->hasColor("_EmisColor"));
}

TEST_F(TimeOfDayTest, WeatherShowsBothObjectsAndHidesThemAgain) {
  SceneObject& rain = scene().createObject("Rain");
  SceneObject& clouds = scene().createObject("Clouds");
  rain.setActive(false);
  clouds.setActive(false);
  KOVA_Toggle_Weather& weather = scene().createObject("Weather").addComponent<KOVA_Toggle_Weather>();
  weather.toggleObject = rain, weather.toggleStaticObject = clouds;
  weather.weatherChange();
  EXPECT_TRUE(weather.pressed && rain.activeSelf() && clouds.activeSelf());
  weather.weatherChange();
  EXPECT_FALSE(weather.pressed || rain.activeSelf() || clouds.activeSelf());
}

// The player and TimeLord share one object, and a listener counts how often the ending event is
// raised.
class TimeLordTest : public EngineFixture {
 protected:
  TimeLordTest() {
    SceneObject& o = scene().createObject("Director");
    director = &o.addComponent<TimelinePlayer>();
    director->duration = 1.0;
    lord = &o.addComponent<TimeLord>();
    lord->endingEvent.addListener([this] { ++endings; });
  }
  TimelinePlayer* director = nullptr;
  TimeLord* lord = nullptr;
  int endings = 0;
};

TEST_F(TimeLordTest, TheEndingEventFiresOnEveryStepNearTheEndNotOnce) {
  runFrames(1);
  EXPECT_EQ(lord->duration, 1.0);
  runFor(0.9);
  // At just over 0.9 s of 1 s the play head is not yet near enough to the end to count.
  EXPECT_EQ(endings, 0);
  runFor(0.3);
  EXPECT_GT(endings, 0);
  // The play head holds at the end: every step raises it again.
  endings = 0;
  runFor(1.0);
  // One second holds 50 steps of 0.02 s; the tolerance of one covers a step that falls on either
  // edge.
  EXPECT_NEAR(endings, 50, 1);
  EXPECT_DOUBLE_EQ(lord->currentTime, 1.0);
}

TEST_F(TimeLordTest, JumpsPlayOrPauseAtTheGivenSecond) {
  // Lengthened before the first frame, so that second 5 lies inside the timeline when the jumps
  // are made.
  director->duration = 10.0;
  runFrames(1);
  lord->ChangeTimePause(5);
  runFor(0.5);
  EXPECT_FALSE(director->isPlaying());
  // Half a second has passed, so an exact 5 shows that the head was held.
  EXPECT_DOUBLE_EQ(director->time(), 5.0);
  lord->ChangeTimePlay(5);
  EXPECT_TRUE(director->isPlaying());
  runFor(0.5);
  EXPECT_NEAR(director->time(), 5.5, 1e-9);
}

}  // namespace
}  // namespace fernway::testing
