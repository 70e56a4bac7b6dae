#include "app/app.hpp"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>

// At -O2 g++ 12 reports a null dereference inside CLI11's inlined string splitting.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <CLI/CLI.hpp>
#pragma GCC diagnostic pop
#include <fmt/format.h>

#include "app/frame_driver.hpp"
#include "app/input_script.hpp"
#include "app/tour.hpp"
#include "app/window_backend.hpp"
#include "content/content.hpp"
#include "platform/audio/openal_backend.hpp"
#include "platform/services/analytics.hpp"
#include "platform/services/preferences.hpp"
#include "platform/services/user_paths.hpp"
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
  const fs::path installed =
      fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "share" / "fernway" / "content";
  return installed.string();
}

// Loads every scene of the list once, to find the broken ones.
int checkAll(FrameDriver& driver, std::ostream& out, std::ostream& err) {
  int broken = 0;
  for (const SceneList::Entry& entry : driver.engine().sceneList().entries()) {
    if (auto loaded = driver.engine().loadSceneNow(entry.name)) {
      out << fmt::format("ok      {} (build index {})\n", entry.name, entry.buildIndex);
    } else {
      err << loaded.error() << "\n";
      ++broken;
    }
  }
  return broken ? 2 : 0;
}

// The SECONDS of --screenshot-every SECONDS DIR.
Result<double> screenshotInterval(const std::string& text) {
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0' || !(seconds > 0.0) || !std::isfinite(seconds)) {
    return Failure{"--screenshot-every needs a positive number of seconds, not '" + text + "'"};
  }
  return seconds;
}

// The command line, checked. Null with the exit status when the run should not go on.
struct Parsed {
  Options options;
  double shotInterval = 0.0;
  eHMD headset = eHMD::Rift;
  std::uint64_t seed = 0;
};
std::optional<Parsed> parseOptions(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                                   int& status) {
  Parsed p;
  Options& o = p.options;
  CLI::App cli{"fernway: a calm VR world to wander in, here with a simulated headset"};
  cli.add_option("--scene", o.scene, "Scene to start in (default: the scene with build index 0, the menu)");
  cli.add_flag("--headless", o.headless, "Run without a window");
  cli.add_option("--script", o.script, "YAML input script for the simulated headset")->check(CLI::ExistingFile);
  auto* seconds = cli.add_option("--seconds", o.seconds, "Stop after this many seconds")->check(CLI::PositiveNumber);
  cli.add_option("--frames", o.frames, "Stop after this many frames")->check(CLI::PositiveNumber)->excludes(seconds);
  cli.add_option("--fps", o.fps, "Frames per second")->capture_default_str()->check(CLI::Range(1, 1000));
  cli.add_option("--seed", o.seed, "Seed of the random generator (default: from the clock)");
  cli.add_option("--headset", o.headset, "Simulated controllers: touch (two) or go (one touchpad)")
      ->capture_default_str()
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
    status = cli.exit(e, out, err);
    return std::nullopt;
  }
  if (!o.screenshotEvery.empty()) {
    const auto interval = screenshotInterval(o.screenshotEvery[0]);
    if (!interval) {
      err << "fernway: " << interval.error() << "\n";
      status = 2;
      return std::nullopt;
    }
    p.shotInterval = interval.value();
  }
  if (o.content.empty()) o.content = defaultContentDir();
  p.seed = o.seed ? *o.seed : static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  p.headset = o.headset == "go" ? eHMD::Go : eHMD::Rift;
  return p;
}

// The simulated headset as a person wears it before a script or the desktop moves it.
void poseDevice(SimulatedHeadset& device, eHMD kind) {
  device.setConnected(controllersOf(kind));
  device.setHeadPose(Vec3(0.0f, 1.6f, 0.0f), Quat(1.0f, 0.0f, 0.0f, 0.0f));
  // Hands held a little forward at waist height.
  device.setHandPose(Controller::LeftTouch, Vec3(-0.2f, 1.1f, 0.3f), Quat(1.0f, 0.0f, 0.0f, 0.0f));
  device.setHandPose(Controller::RightTouch, Vec3(0.2f, 1.1f, 0.3f), Quat(1.0f, 0.0f, 0.0f, 0.0f));
}

bool loadScript(FrameDriver& driver, const std::string& file, eHMD kind, std::ostream& err) {
  ContentProblems problems;
  YAML::Node document;
  std::vector<ScriptStep> steps;
  if (!readYamlFile(file, file, document, problems) || !readInputScript(document, file, kind, steps, problems)) {
    err << "fernway: " << problems.message() << "\n";
    return false;
  }
  for (ScriptStep& s : steps) driver.script().add(std::move(s));
  return true;
}

// The window (or offscreen renderer) comes before the first scene, so that it sees it load.
bool attachDisplay(FrameDriver& driver, const Parsed& p, std::ostream& out, std::ostream& err) {
  const Options& o = p.options;
  if (o.headless && o.screenshot.empty() && p.shotInterval <= 0.0) return true;
  desktop::DisplayOptions display;
  display.headless = o.headless;
  display.headset = p.headset;
  display.screenshot = o.screenshot;
  display.screenshotEvery = p.shotInterval;
  if (p.shotInterval > 0.0) display.screenshotDir = o.screenshotEvery[1];
  if (auto attached = driver.attach(makeGlBackend(display)); !attached) {
    err << "fernway: " << attached.error() << "\n";
    return false;
  }
  if (driver.windowed() && o.audioOut.empty()) {
    if (auto audio = renderAudioToDevice(driver.engine()); !audio)
      out << fmt::format("fernway: no sound ({})\n", audio.error());
  }
  return true;
}

bool loadStartScene(Engine& engine, const std::string& requested, std::ostream& err) {
  std::string start = requested;
  if (start.empty()) {
    const SceneList::Entry* first = engine.sceneList().find(0);
    start = first ? first->name : engine.sceneList().entries().front().name;
  }
  auto loaded = engine.loadSceneNow(start);
  if (!loaded) err << "fernway: " << loaded.error() << "\n";
  return static_cast<bool>(loaded);
}

void printSummary(FrameDriver& driver, std::uint64_t frames, const Parsed& p, std::ostream& out) {
  std::string scenes;
  for (const std::string& s : driver.timeline().scenesLoaded()) scenes += (scenes.empty() ? "" : " -> ") + s;
  out << fmt::format(
      "summary: {} frames, {:.2f} s at {} fps, seed {}; scenes {}; {} script steps; {} warnings, {} errors\n", frames,
      driver.now(), p.options.fps, p.seed, scenes, driver.script().applied(),
      driver.timeline().count(TimelineKind::Warning), driver.timeline().count(TimelineKind::Error));
}

}  // namespace

int runFernway(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  int status = 0;
  const std::optional<Parsed> parsed = parseOptions(argc, argv, out, err, status);
  if (!parsed) return status;
  const Parsed& p = *parsed;
  const Options& o = p.options;

  FrameDriver driver(p.seed, o.fps, &out);
  Engine& engine = driver.engine();
  poseDevice(engine.system<Headset>().simulated(), p.headset);

  if (auto loaded = loadContent(engine, o.content); !loaded) {
    err << "fernway: " << loaded.error() << "\n";
    return 2;
  }
  if (o.check) return checkAll(driver, out, err);
  useUserFiles(engine.system<Preferences>(), engine.system<Analytics>(), engine.log());
  if (!o.script.empty() && !loadScript(driver, o.script, p.headset, err)) return 2;
  if (!o.audioOut.empty()) {
    auto audio = renderAudioToFile(engine, o.audioOut);
    if (!audio) {
      err << "fernway: " << audio.error() << "\n";
      return 2;
    }
    out << fmt::format("fernway: writing the sound to '{}'\n", o.audioOut);
  }
  if (!attachDisplay(driver, p, out, err)) return 2;
  if (!loadStartScene(engine, o.scene, err)) return 2;

  std::optional<Tour> tour;
  std::optional<TourProgress> progress;
  if (!driver.windowed() && o.script.empty()) {
    tour = makeTour(engine.scene(), p.headset);
    if (tour) {
      out << fmt::format("fernway: playing the tour: point at '{}' and pull the trigger\n", tour->button);
      for (ScriptStep& s : tour->steps) driver.script().add(std::move(s));
      progress.emplace(engine.scene().buildIndex());
    }
  }

  const std::uint64_t frames = driver.run([&](FrameDriver& d) {
    if (progress) progress->afterFrame(d.engine(), d.lastFrameStart());
    const double now = d.now();
    if (o.frames > 0) return d.engine().time().frameCount >= o.frames;
    if (o.seconds > 0.0) return now >= o.seconds - 1e-9;
    if (progress) {
      const auto arrival = progress->arrival();
      return (arrival && now >= *arrival + kAfterArrival - 1e-9) || now >= kTourLimit;
    }
    if (!o.script.empty()) return d.script().finished() && now >= d.script().lastTime() + kAfterScript - 1e-9;
    return !d.windowed() && now >= kDefaultSeconds - 1e-9;
  });

  printSummary(driver, frames, p, out);
  const bool limited = o.frames > 0 || o.seconds > 0.0;
  if (progress && !limited) {
    if (!progress->arrival()) {
      err << fmt::format("fernway: the tour did not reach a world within {} s\n", kTourLimit);
      return 1;
    }
    out << fmt::format("tour: reached '{}' and its fade-in ended at {:.2f} s\n", engine.scene().name(),
                       *progress->arrival());
  }
  return 0;
}

}  // namespace fernway
