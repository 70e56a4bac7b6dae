#include "app/app.hpp"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "app/frame_driver.hpp"
#include "app/input_script.hpp"
#include "app/tour.hpp"
#include "app/window_backend.hpp"
#include "content/content.hpp"
#include "platform/audio/openal_backend.hpp"
#include "platform/xr/headset.hpp"

namespace fernway {

namespace {

// How long a tour may take before it counts as failed, and how long the run goes on after it.
constexpr double kTourLimit = 30.0;
constexpr double kAfterArrival = 1.0;
constexpr double kAfterScript = 1.0;
constexpr double kDefaultSeconds = 10.0;

struct Options {
  std::string scene;
  bool headless = false;
  std::string script;
  double seconds = 0.0;
  std::uint64_t frames = 0;
  int fps = 72;
  std::optional<std::uint64_t> seed;
  std::string headset = "touch";
  std::string content;
  std::string audioOut;
  bool check = false;
  std::string screenshot;
  std::vector<std::string> screenshotEvery;  // SECONDS DIR
};

std::string defaultContentDir() {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path source = fs::path(FERNWAY_SOURCE_DIR) / "content";
  if (fs::is_directory(source, ec)) return source.string();
  const fs::path installed = fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "share" / "fernway" / "content";
  return installed.string();
}

// Loads every scene of the list once, to find the broken ones.
int checkAll(FrameDriver& driver, std::ostream& out, std::ostream& err) {
  int broken = 0;
  for (const SceneList::Entry& entry : driver.engine().sceneList().entries()) {
    std::string error;
    if (driver.engine().loadSceneNow(entry.name, &error)) {
      out << fmt::format("ok      {} (build index {})\n", entry.name, entry.buildIndex);
    } else {
      err << error << "\n";
      ++broken;
    }
  }
  return broken ? 2 : 0;
}

}  // namespace

int runFernway(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  Options o;
  CLI::App cli{"fernway: a calm VR world to wander in, here with a simulated headset"};
  cli.add_option("--scene", o.scene, "Scene to start in (default: the scene with build index 0, the menu)");
  cli.add_flag("--headless", o.headless, "Run without a window");
  cli.add_option("--script", o.script, "YAML input script for the simulated headset")->check(CLI::ExistingFile);
  auto* seconds = cli.add_option("--seconds", o.seconds, "Stop after this many seconds")->check(CLI::PositiveNumber);
  cli.add_option("--frames", o.frames, "Stop after this many frames")->check(CLI::PositiveNumber)->excludes(seconds);
  cli.add_option("--fps", o.fps, "Frames per second")->capture_default_str()->check(CLI::Range(1, 1000));
  cli.add_option("--seed", o.seed, "Seed of the random generator (default: from the clock)");
  cli.add_option("--headset", o.headset, "Simulated controllers: touch (two) or go (one touchpad)")->capture_default_str()
      ->check(CLI::IsMember({"touch", "go"}));
  cli.add_option("--content", o.content, "Content folder (default: the one that ships with the build)");
  cli.add_option("--audio-out", o.audioOut, "Write the run's sound to this WAV file (game time, any speed)");
  cli.add_flag("--check", o.check, "Load every scene of the scene list once, report and exit");
  cli.add_option("--screenshot", o.screenshot, "Write the last frame as a PNG to this file");
  cli.add_option("--screenshot-every", o.screenshotEvery, "Write a PNG every SECONDS into DIR")
      ->expected(2)
      ->type_name("SECONDS DIR");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e, out, err);
  }
  double shotInterval = 0.0;
  if (!o.screenshotEvery.empty()) {
    char* end = nullptr;
    shotInterval = std::strtod(o.screenshotEvery[0].c_str(), &end);
    if (end == o.screenshotEvery[0].c_str() || *end != '\0' || !(shotInterval > 0.0) || !std::isfinite(shotInterval)) {
      err << "fernway: --screenshot-every needs a positive number of seconds, not '" << o.screenshotEvery[0] << "'\n";
      return 2;
    }
  }
  if (o.content.empty()) o.content = defaultContentDir();
  const std::uint64_t seed =
      o.seed ? *o.seed : static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  const HeadsetKind kind = o.headset == "go" ? HeadsetKind::Go : HeadsetKind::Touch;

  FrameDriver driver(seed, o.fps, &out);
  Engine& engine = driver.engine();
  SimulatedHeadset& device = engine.system<Headset>().simulated();
  device.setConnected(kind == HeadsetKind::Go ? Controller::RightPad : Controller::Touch);
  device.setHeadPose(Vec3(0.0f, 1.6f, 0.0f), Quat(1.0f, 0.0f, 0.0f, 0.0f));
  // Hands held a little forward at waist height until a script or the desktop moves them.
  device.setHandPose(Controller::LeftTouch, Vec3(-0.2f, 1.1f, 0.3f), Quat(1.0f, 0.0f, 0.0f, 0.0f));
  device.setHandPose(Controller::RightTouch, Vec3(0.2f, 1.1f, 0.3f), Quat(1.0f, 0.0f, 0.0f, 0.0f));

  std::string error;
  if (!loadContent(engine, o.content, error)) {
    err << "fernway: " << error << "\n";
    return 2;
  }
  if (o.check) return checkAll(driver, out, err);

  if (!o.script.empty()) {
    ContentProblems problems;
    YAML::Node document;
    std::vector<ScriptStep> steps;
    if (!readYamlFile(o.script, o.script, document, problems) || !readInputScript(document, o.script, kind, steps, problems)) {
      err << "fernway: " << problems.message() << "\n";
      return 2;
    }
    for (ScriptStep& s : steps) driver.script().add(std::move(s));
  }

  if (!o.audioOut.empty()) {
    auto audio = renderAudioToFile(engine, o.audioOut);
    if (!audio) {
      err << "fernway: " << audio.error() << "\n";
      return 2;
    }
    out << fmt::format("fernway: writing the sound to '{}'\n", o.audioOut);
  }

  // The window and renderer come before the first scene, so that they see it load.
  if (!o.headless || !o.screenshot.empty() || shotInterval > 0.0) {
    desktop::DisplayOptions display;
    display.headless = o.headless;
    display.headset = kind == HeadsetKind::Go ? desktop::SimulatedHeadsetKind::Go : desktop::SimulatedHeadsetKind::Touch;
    display.screenshot = o.screenshot;
    display.screenshotEvery = shotInterval;
    if (shotInterval > 0.0) display.screenshotDir = o.screenshotEvery[1];
    std::string why;
    driver.attach(makeGlBackend(display), why);
    if (driver.windowed() && o.audioOut.empty()) {
      if (auto audio = renderAudioToDevice(engine); !audio) out << fmt::format("fernway: no sound ({})\n", audio.error());
    }
  }

  std::string start = o.scene;
  if (start.empty()) {
    const SceneList::Entry* first = engine.sceneList().find(0);
    start = first ? first->name : engine.sceneList().entries().front().name;
  }
  if (!engine.loadSceneNow(start, &error)) {
    err << "fernway: " << error << "\n";
    return 2;
  }

  std::optional<Tour> tour;
  if (!driver.windowed() && o.script.empty()) {
    tour = makeTour(engine.scene(), kind);
    if (tour) {
      out << fmt::format("fernway: playing the tour: point at '{}' and pull the trigger\n", tour->button);
      for (ScriptStep& s : tour->steps) driver.script().add(std::move(s));
    }
  }

  const bool limited = o.frames > 0 || o.seconds > 0.0;
  const std::uint64_t frames = driver.run([&](FrameDriver& d) {
    const double now = d.now();
    if (o.frames > 0) return d.engine().time().frameCount >= o.frames;
    if (o.seconds > 0.0) return now >= o.seconds - 1e-9;
    if (tour) {
      const auto arrival = tourArrival(d.timeline());
      return (arrival && now >= *arrival + kAfterArrival - 1e-9) || now >= kTourLimit;
    }
    if (!o.script.empty()) return d.script().finished() && now >= d.script().lastTime() + kAfterScript - 1e-9;
    return !d.windowed() && now >= kDefaultSeconds - 1e-9;
  });

  std::size_t warnings = 0, errors = 0;
  for (const Timeline::Entry& e : driver.timeline().entries()) {
    warnings += e.kind == "warning";
    errors += e.kind == "error";
  }
  std::string scenes;
  for (const std::string& s : driver.timeline().scenesLoaded()) scenes += (scenes.empty() ? "" : " -> ") + s;
  out << fmt::format("summary: {} frames, {:.2f} s at {} fps, seed {}; scenes {}; {} script steps; {} warnings, {} errors\n",
                     frames, driver.now(), o.fps, seed, scenes, driver.script().applied(), warnings, errors);
  if (tour && !limited) {
    const auto arrival = tourArrival(driver.timeline());
    if (!arrival) {
      err << fmt::format("fernway: the tour did not reach a world within {} s\n", kTourLimit);
      return 1;
    }
    out << fmt::format("tour: reached '{}' and its fade-in ended at {:.2f} s\n", engine.scene().name(), *arrival);
  }
  return 0;
}

}  // namespace fernway
