/*
 * Checks that a BodySettings component added without its references logs what is missing, disables
 * itself, and then ignores the calls its buttons make.
 */
#include <gmock/gmock.h>

#include "shell/body_settings.hpp"
#include "shell_fixture.hpp"

namespace fernway::testing {
namespace {

class BodySettingsTest : public ShellFixture {};

TEST_F(BodySettingsTest, WithoutItsReferencesItSaysWhatIsMissingAndTurnsItselfOff) {
  // Set up before the component exists, so that it is already listening whenever the error is
  // logged.
  ExpectLog missing(engine, LogLevel::Error,
                    "BodySettings on 'Body': playerManager (with its two cores), cameraRig and the five controls must "
                    "be set; it turns itself off");
  BodySettings& body = scene().createObject("Body").addComponent<BodySettings>();
  runFrames(2);
  EXPECT_FALSE(body.enabled());
  // Its buttons, still bound in the scene, change nothing and throw nothing.
  body.Recentre();
  body.SafeSpot();
  body.Calibrate();
  // No recentring and an empty store show that the three calls above had no effect.
  EXPECT_EQ(headset.poseRecenterCount(), 0);
  EXPECT_TRUE(prefs.keys().empty());
}

}  // namespace
}  // namespace fernway::testing
