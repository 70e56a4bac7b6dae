#pragma once
// A run of the shipped content in-process, as the program plays it: a scene of content/ loaded
// and one of content/scripts/ queued on the simulated headset, with the world at hand to look
// at while it runs.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/frame_driver.hpp"
#include "app/input_script.hpp"
#include "content/content.hpp"
#include "platform/xr/headset.hpp"

namespace fernway::testing {

class ShippedRunTest : public ::testing::Test {
 protected:
  explicit ShippedRunTest(std::uint64_t seed) : driver(seed, 72, nullptr) {}

  Engine& engine() { return driver.engine(); }

  // Connects the controllers of `kind`, loads the shipped content and `scene`, and queues the
  // steps of content/scripts/`script`.
  ::testing::AssertionResult start(const std::string& scene, const std::string& script, eHMD kind = eHMD::Rift) {
    const std::string path = std::string(FERNWAY_SOURCE_DIR "/content/scripts/") + script;
    YAML::Node document;
    ContentProblems problems;
    if (!readYamlFile(path, script, document, problems)) return ::testing::AssertionFailure() << problems.message();
    return startWith(scene, document, script, kind);
  }
  // The same with the script's text.
  ::testing::AssertionResult startWithText(const std::string& scene, const std::string& text, eHMD kind = eHMD::Rift) {
    YAML::Node document;
    ContentProblems problems;
    if (!parseYaml(text, "script", document, problems)) return ::testing::AssertionFailure() << problems.message();
    return startWith(scene, document, "script", kind);
  }

  ::testing::AssertionResult startWith(const std::string& scene, const YAML::Node& script, const std::string& name,
                                       eHMD kind) {
    engine().system<Headset>().simulated().setConnected(controllersOf(kind));
    if (auto loaded = loadContent(engine(), FERNWAY_SOURCE_DIR "/content"); !loaded) {
      return ::testing::AssertionFailure() << loaded.error();
    }
    if (auto shown = engine().loadSceneNow(scene); !shown) return ::testing::AssertionFailure() << shown.error();
    ContentProblems problems;
    std::vector<ScriptStep> steps;
    if (!readInputScript(script, name, kind, steps, problems))
      return ::testing::AssertionFailure() << problems.message();
    for (ScriptStep& step : steps) driver.script().add(std::move(step));
    return ::testing::AssertionSuccess();
  }

  // Runs whole frames until the run's clock reaches `seconds`.
  void runUntil(double seconds) {
    driver.run([seconds](FrameDriver& d) { return d.now() >= seconds - 1e-9; });
  }

  FrameDriver driver;
};

}  // namespace fernway::testing
