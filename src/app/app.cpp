#include "app/app.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <utility>

// At -O2 g++ 12 reports a null dereference inside CLI11's inlined string splitting.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <CLI/CLI.hpp>
#pragma GCC diagnostic pop
#include <fmt/format.h>

#include "app/frame_driver.hpp"
#include "app/input_script.hpp"
#include "app/interrupt.hpp"
#include "app/recorder.hpp"
#include "app/run_stats.hpp"
#include "app/tour.hpp"
#include "app/tour_file.hpp"
#include "app/window_backend.hpp"
#include "content/catalogue.hpp"
#include "content/content.hpp"
#include "content/value_reader.hpp"
#include "gl/font.hpp"
#include "platform/audio/openal_backend.hpp"
#include "platform/core/file_output.hpp"
#include "platform/core/files.hpp"
#include "platform/nav/nav_mesh.hpp"
#include "platform/services/analytics.hpp"
#include "platform/services/preferences.hpp"
#include "platform/services/user_paths.hpp"
#include "platform/xr/headset.hpp"
#include "shell/first_run.hpp"
#ifdef FERNWAY_OPENXR
#include "app/xr_backend.hpp"
#endif

namespace fernway {

namespace {

// How long a tour may take before it counts as failed, and how long the run goes on after it.
constexpr double kTourLimit = 30.0;
// Game seconds that the run goes on after TourProgress reports an arrival: one at 4.0 s ends the
// run at 5.0 s.
constexpr double kAfterArrival = 1.0;
// Counted from the time of the script's last step, once the script has finished.
constexpr double kAfterScript = 1.0;
// The length of a run without a window that has no limit, no script and no tour to end it.
constexpr double kDefaultSeconds = 10.0;

// Exit statuses, few on purpose; --help and docs/running.md list them.
constexpr int kRunFailed = 1;     // the tour never reached a world
constexpr int kBadContent = 2;    // a scene, the content folder or the input script is broken
constexpr int kOutputFailed = 3;  // a file the run was asked to write cannot be written
constexpr int kNoHeadset = 4;     // --xr found no headset
constexpr int kUsage = 64;        // the command line is wrong

constexpr const char* kFooter = R"(Frames:
  In a desktop window frames follow the wall clock: each frame's time is measured (clamped
  to 0.1 s after a hitch) and physics catches up in fixed steps. Headless and offscreen runs,
  and any run with --script, use fixed frames of 1/fps s, so that they repeat exactly.

Exit status:
  0   the run went as asked (also when ended by Ctrl-C)
  1   the tour never reached a world, or a --tour stopped before its last step
  2   bad content: a scene, the content folder or the input script is broken
  3   an output (--screenshot, --screenshot-every, --audio-out, --record) cannot be written
  4   --xr found no headset
  64  the command line is wrong)";

struct Options {
  std::string scene;
  bool headless = false;
  std::string script;
  double seconds = 0.0;
  std::uint64_t frames = 0;
  int fps = 72;
  std::string seed;
  std::string headset = "touch";
  std::string content;
  std::string audioOut;
  bool check = false;
  std::string screenshot;
  std::vector<std::string> screenshotEvery;  // SECONDS DIR
  std::string xr;                            // "", "on" or "auto"
  std::string record;
  std::optional<std::string> components;  // "": every component
  bool markdown = false;
  bool stats = false;
  bool stereo = false;
  std::string size;  // WIDTHxHEIGHT of the window or the headless image
  std::string dynamicResolution = "on";
  std::string xrBinding = "auto";
  bool verbose = false;
  std::string tour;
  std::string profile;
  bool userProfile = false;
  bool firstRun = false;
};

// Every line of a message to the user starts with the program's name.
void say(std::ostream& err, const std::string& message) {
  std::istringstream lines(message);
  for (std::string line; std::getline(lines, line);) err << "fernway: " << line << "\n";
}

// The source tree wins when it exists on this machine, so a build run in place sees edits to its
// content. Otherwise the folder is found from the executable: /usr/local/bin/fernway gives
// /usr/local/share/fernway/content.
std::string defaultContentDir() {
  namespace fs = std::filesystem;
  // With an error code these filesystem calls report failure through their result instead of
  // throwing.
  std::error_code ec;
  const fs::path source = fs::path(FERNWAY_SOURCE_DIR) / "content";
  if (fs::is_directory(source, ec)) return source.string();
  // If the link cannot be read the path is empty, and the result is the relative
  // share/fernway/content.
  const fs::path installed =
      fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "share" / "fernway" / "content";
  return installed.string();
}

// The content folder's own font first, then the one fernway ships with its content. A font
// that leads outside its folder is not offered.
std::vector<std::string> fontsFor(const std::string& contentDir, Log& log) {
  namespace fs = std::filesystem;
  std::vector<std::string> fonts;
  for (const std::string& dir : {contentDir, defaultContentDir()}) {
    const std::string path = (fs::path(dir) / gl::kContentFont).string();
    std::error_code ec;
    const bool present = fs::exists(fs::symlink_status(path, ec));
    if (!present && dir == contentDir && contentDir != defaultContentDir()) continue;  // it need not have one
    if (auto inside = checkInsideFolder(dir, path, gl::kContentFont); !inside) {
      log.warning("Text: " + inside.error());
      continue;
    }
    if (std::find(fonts.begin(), fonts.end(), path) == fonts.end()) fonts.push_back(path);
  }
  return fonts;
}

std::string counted(std::size_t n, std::string_view word) { return fmt::format("{} {}{}", n, word, n == 1 ? "" : "s"); }

// Loads every scene of the list once, to find what cannot work: a scene that does not load or
// that its checks find an error in is broken; warnings are said and do not fail the check.
// `contentProblems` counts the errors of the content folder found before.
int checkAll(FrameDriver& driver, std::size_t contentProblems, std::ostream& out, std::ostream& err) {
  Engine& engine = driver.engine();
  std::size_t broken = 0, warnings = 0, errors = contentProblems;
  const auto& entries = engine.sceneList().entries();
  for (const SceneList::Entry& entry : entries) {
    const std::size_t logged = engine.log().entries().size();
    auto loaded = engine.loadSceneNow(entry.name);
    std::size_t sceneErrors = 0;
    const auto& log = engine.log().entries();
    for (std::size_t i = std::min(logged, log.size()); i < log.size(); ++i) {
      if (log[i].level == LogLevel::Warning) {
        out << fmt::format("warning {}: {}\n", entry.name, log[i].message);
        ++warnings;
      } else if (log[i].level == LogLevel::Error) {
        say(err, fmt::format("{}: {}", entry.name, log[i].message));
        ++sceneErrors;
      }
    }
    if (!loaded) {
      say(err, loaded.error());
      ++sceneErrors;
    }
    errors += sceneErrors;
    if (sceneErrors > 0) ++broken;
    out << fmt::format("{} {} (build index {})\n", sceneErrors > 0 ? "broken " : "ok     ", entry.name,
                       entry.buildIndex);
  }
  out << fmt::format("check: {}, {} ok, {} broken; {}, {}\n", counted(entries.size(), "scene"), entries.size() - broken,
                     broken, counted(warnings, "warning"), counted(errors, "error"));
  return errors > 0 ? kBadContent : 0;
}

// Whether a file can be written where asked: an existing file is opened for writing without
// changing it; a new one is made and removed again, so that a folder that takes no files (such
// as /proc) is found before the first frame.
Result<void> checkWritable(const std::string& option, const std::string& file) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path path(file);
  if (fs::is_directory(path, ec)) return Failure{fmt::format("{} '{}' is a folder, not a file", option, file)};
  if (fs::exists(path, ec)) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Failure{fmt::format("{} '{}' cannot be written: {}", option, file, std::strerror(errno))};
    ::close(fd);
    return {};
  }
  const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  if (!fs::is_directory(dir, ec)) {
    return Failure{fmt::format("{} '{}': the folder '{}' does not exist", option, file, dir.string())};
  }
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    return Failure{fmt::format("{} '{}': no file can be made in the folder '{}' ({})", option, file, dir.string(),
                               std::strerror(errno))};
  }
  ::close(fd);
  ::unlink(file.c_str());
  return {};
}

// The folder of --screenshot-every: made now, so that a bad one is said before the run.
Result<void> checkShotFolder(const std::string& dir) {
  // The error code is not read: what counts is whether a folder stands there afterwards, which
  // also accepts one that existed before.
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!std::filesystem::is_directory(dir, ec)) {
    return Failure{fmt::format("--screenshot-every: the folder '{}' cannot be made", dir)};
  }
  if (::access(dir.c_str(), W_OK | X_OK) != 0) {
    return Failure{fmt::format("--screenshot-every: the folder '{}' cannot be written", dir)};
  }
  return {};
}

// A seed is a whole number from 0 to 2^64 - 1; a sign or anything else is refused, not wrapped.
Result<std::uint64_t> parseSeed(const std::string& text) {
  // Built before the checks because two of them refuse with the same message.
  const std::string bad = fmt::format("--seed needs a whole number from 0 to {}, not '{}'",
                                      std::numeric_limits<std::uint64_t>::max(), text);
  // strtoull would accept leading spaces and a sign, and would turn -1 into 2^64 - 1, so anything
  // but digits is refused first. The largest seed, 18446744073709551615, has 20 digits, hence the
  // length limit.
  if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos) {
    return Failure{bad};
  }
  // strtoull sets errno only on failure, so an older value must be cleared. Twenty nines pass the
  // length check above and are caught here as ERANGE.
  errno = 0;
  const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
  if (errno == ERANGE) return Failure{bad};
  return static_cast<std::uint64_t>(value);
}

// Validators that say their rule once, in words, instead of printing the largest double.
CLI::Validator positive(const std::string& what) {
  return CLI::Validator(
      [what](std::string& text) -> std::string {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        if (end == text.c_str() || *end != '\0' || !std::isfinite(value) || !(value > 0.0)) {
          return fmt::format("needs a finite number of {} above 0, not '{}'", what, text);
        }
        return {};
      },
      "POSITIVE");
}
// A whole number from `low` to `high`; without an upper end worth saying, "of `what` from `low` on".
CLI::Validator wholeNumber(long low, long high, const std::string& what = {}) {
  const std::string rule = what.empty() ? fmt::format("a whole number from {} to {}", low, high)
                                        : fmt::format("a whole number of {} from {} on", what, low);
  return CLI::Validator(
      [low, high, rule](std::string& text) -> std::string {
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(text.c_str(), &end, 10);
        if (end == text.c_str() || *end != '\0' || errno == ERANGE || value < low || value > high) {
          return fmt::format("needs {}, not '{}'", rule, text);
        }
        return {};
      },
      "NUMBER");
}

// The smallest and largest side of a window or headless image.
constexpr int kMinImageSide = 16;
constexpr int kMaxImageSide = 4096;

// "640x360": the width and height, each from kMinImageSide to kMaxImageSide.
Result<std::pair<int, int>> parseImageSize(const std::string& text) {
  const std::string rule = fmt::format("needs WIDTHxHEIGHT, each a whole number from {} to {}, not '{}'", kMinImageSide,
                                       kMaxImageSide, text);
  const auto x = text.find('x');
  if (x == std::string::npos || x == 0 || x + 1 == text.size()) return Failure{rule};
  const auto side = [](const std::string& digits) {
    if (digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return -1;
    return std::stoi(digits);
  };
  const int width = side(text.substr(0, x)), height = side(text.substr(x + 1));
  if (width < kMinImageSide || width > kMaxImageSide || height < kMinImageSide || height > kMaxImageSide)
    return Failure{rule};
  return std::pair{width, height};
}

// "unknown option '--headles'; did you mean '--headless'?" for the first argument that no
// option took; the nearest of the options the program has.
std::string unexpectedArguments(const CLI::App& cli, const std::vector<std::string>& extras) {
  std::vector<std::string> names;
  for (const CLI::Option* option : cli.get_options()) {
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
  }
  for (const std::string& extra : extras) {
    if (extra.rfind("-", 0) != 0) continue;
    const std::string name = extra.substr(0, extra.find('='));
    return fmt::format("unknown option '{}'; {}", name, suggest(name, names));
  }
  return fmt::format("unexpected argument '{}': every value follows the option it is for", extras.front());
}

// The SECONDS of --screenshot-every SECONDS DIR.
Result<double> screenshotInterval(const std::string& text) {
  // CLI11 delivers SECONDS and DIR as two strings in one vector, so the number is parsed here with
  // the same rules as positive().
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
  std::pair<int, int> size{1280, 720};
  eHMD headset = eHMD::Rift;
  std::uint64_t seed = 0;
  std::optional<TourFile> tour;
};
std::optional<Parsed> parseOptions(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                                   int& status) {
  Parsed p;
  Options& o = p.options;
  CLI::App cli{"fernway: a calm VR world to wander in, here with a simulated headset"};
  cli.footer(kFooter);
  cli.add_option("--scene", o.scene, "Scene to start in (default: the scene with build index 0, the menu)");
  cli.add_flag("--headless", o.headless, "Run without a window");
  auto* script =
      cli.add_option("--script", o.script, "YAML input script for the simulated headset")->check(CLI::ExistingFile);
  auto* seconds = cli.add_option("--seconds", o.seconds, "Stop after this many seconds")->check(positive("seconds"));
  cli.add_option("--frames", o.frames, "Stop after this many frames")
      ->check(wholeNumber(1, std::numeric_limits<long>::max(), "frames"))
      ->excludes(seconds);
  cli.add_option("--fps", o.fps, "Frames per second")->capture_default_str()->check(wholeNumber(1, 1000));
  cli.add_option("--seed", o.seed, "Seed of the random generator, 0 to 2^64-1 (default: from the clock)");
  cli.add_option("--headset", o.headset, "Simulated controllers: touch (two) or go (one touchpad)")
      ->capture_default_str()
      ->check(CLI::IsMember({"touch", "go"}));
  cli.add_option("--content", o.content, "Content folder (default: the one that ships with the build)");
  cli.add_option("--audio-out", o.audioOut, "Write the run's sound to this WAV file (game time, any speed)");
  cli.add_flag("--check", o.check, "Load every scene of the scene list once, report and exit");
  cli.add_option("--screenshot", o.screenshot, "Write the last frame as a PNG to this file");
  cli.add_flag("--stats", o.stats,
               "At exit, print frame times by phase, allocations per steady frame, peak memory, objects, GL objects "
               "and voices");
  cli.add_option("--size", o.size, "Width and height of the window or headless image in pixels (default 1280x720)")
      ->type_name("WIDTHxHEIGHT");
  cli.add_flag("--stereo", o.stereo,
               "Show both eyes of the simulated headset side by side, in the window and in screenshots");
  cli.add_option("--screenshot-every", o.screenshotEvery, "Write a PNG every SECONDS into DIR")
      ->expected(2)
      ->type_name("SECONDS DIR");
  cli.add_option("--dynamic-resolution", o.dynamicResolution,
                 "On a headset, draw the eyes smaller while frames come late and larger again with headroom "
                 "(default on)")
      ->check(CLI::IsMember({"on", "off"}));
  cli.add_option("--xr-binding", o.xrBinding,
                 "How the headset's runtime is handed OpenGL: egl, glx (on the X display), or auto (EGL where the "
                 "runtime takes it, else GLX)")
      ->capture_default_str()
      ->check(CLI::IsMember({"auto", "egl", "glx"}));
  cli.add_option("--xr", o.xr, "Run on the headset through OpenXR; --xr=auto falls back to the window")
      ->expected(0, 1)
      ->default_str("on")
      ->check(CLI::IsMember({"on", "auto"}));
  cli.add_option("--record", o.record, "Write what you do in the window as an input script to this file");
  cli.add_option("--components", o.components, "List the components a scene may use (or one of them) and exit")
      ->expected(0, 1)
      ->type_name("[NAME]");
  cli.add_option("--tour", o.tour, "Play a world's tour from the content's tours/ (its scene, controllers and steps)")
      ->type_name("NAME")
      ->excludes(script);
  auto* profile = cli.add_option("--profile", o.profile,
                                 "Keep the preferences and analytics of this run in DIR (a scripted, headless or "
                                 "--tour run keeps them in memory only, the window in the user's own folders)")
                      ->type_name("DIR");
  cli.add_flag("--user-profile", o.userProfile,
               "Use the user's own preferences and analytics also in a scripted, headless or --tour run")
      ->excludes(profile);
  cli.add_flag("--first-run", o.firstRun,
               "Offer the first start's comfort choice in the menu also in a scripted, headless or --tour run "
               "(when the store has no answer yet)");
  auto* components = cli.get_option("--components");
  cli.add_flag("--markdown", o.markdown, "With --components: write the list as Markdown (docs/components.md)")
      ->needs(components);
  cli.add_flag("--verbose", o.verbose, "Also show the log's debug lines (such as scenes without a navigation mesh)");
  cli.set_version_flag("--version", std::string("fernway ") + FERNWAY_VERSION, "Print the version and exit");
  const auto refuse = [&](const std::string& message, int code) {
    say(err, message);
    status = code;
    return std::nullopt;
  };
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    status = cli.exit(e, out, err);
    return std::nullopt;
  } catch (const CLI::CallForVersion& e) {
    status = cli.exit(e, out, err);
    return std::nullopt;
  } catch (const CLI::ExtrasError&) {
    say(err, unexpectedArguments(cli, cli.remaining()));
    return refuse("the options are in fernway --help", kUsage);
  } catch (const CLI::ParseError& e) {
    say(err, e.what());
    return refuse("the options are in fernway --help", kUsage);
  }
  if (!o.xr.empty() && !o.script.empty())
    return refuse("--script drives the simulated headset and cannot be used with --xr", kUsage);
  if (!o.size.empty()) {
    const auto size = parseImageSize(o.size);
    if (!size) return refuse("--size " + size.error(), kUsage);
    p.size = size.value();
  }
  if (!o.screenshotEvery.empty()) {
    const auto interval = screenshotInterval(o.screenshotEvery[0]);
    if (!interval) return refuse(interval.error(), kUsage);
    p.shotInterval = interval.value();
  }
  if (!o.seed.empty()) {
    const auto seed = parseSeed(o.seed);
    if (!seed) return refuse(seed.error(), kUsage);
    p.seed = seed.value();
  } else {
    p.seed = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  }
  if (!o.screenshot.empty()) {
    if (auto writable = checkWritable("--screenshot", o.screenshot); !writable)
      return refuse(writable.error(), kOutputFailed);
  }
  if (p.shotInterval > 0.0) {
    if (auto folder = checkShotFolder(o.screenshotEvery[1]); !folder) return refuse(folder.error(), kOutputFailed);
  }
  if (!o.record.empty()) {
    if (auto writable = checkWritable("--record", o.record); !writable) return refuse(writable.error(), kOutputFailed);
  }
  if (!o.profile.empty()) {
    std::error_code ec;
    if (std::filesystem::exists(o.profile, ec) && !std::filesystem::is_directory(o.profile, ec))
      return refuse(fmt::format("--profile '{}' is a file, not a folder", o.profile), kOutputFailed);
  }
  if (o.content.empty()) o.content = defaultContentDir();
  p.headset = o.headset == "go" ? eHMD::Go : eHMD::Rift;
  if (!o.tour.empty()) {
    if (auto folder = checkContentFolder(o.content); !folder) return refuse(folder.error(), kBadContent);
    const std::vector<std::string> tours = tourNames(o.content);
    if (std::find(tours.begin(), tours.end(), o.tour) == tours.end()) {
      std::string known;
      for (const std::string& n : tours) known += (known.empty() ? "" : ", ") + n;
      return refuse(
          fmt::format("--tour: there is no tour '{}'; the tours are: {}", o.tour, known.empty() ? "none" : known),
          kUsage);
    }
    auto tour = readTourFile(o.content, o.tour);
    if (!tour) return refuse(tour.error(), kBadContent);
    if (!o.scene.empty() && o.scene != tour.value().scene)
      return refuse(fmt::format("--tour '{}' starts in '{}', not in '{}'", o.tour, tour.value().scene, o.scene),
                    kUsage);
    o.scene = tour.value().scene;
    p.headset = tour.value().headset;
    p.tour = std::move(tour.value());
  }
  return p;
}

// The simulated headset as a person wears it before a script or the desktop moves it.
void poseDevice(SimulatedHeadset& device, eHMD kind) {
  // Only the controllers of this kind are connected, though both hands get a pose below.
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
    say(err, problems.message());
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
  display.stereo = o.stereo;
  display.width = p.size.first;
  display.height = p.size.second;
  display.screenshot = o.screenshot;
  display.screenshotEvery = p.shotInterval;
  if (p.shotInterval > 0.0) display.screenshotDir = o.screenshotEvery[1];
  display.fonts = fontsFor(o.content, driver.engine().log());
  if (auto attached = driver.attach(makeGlBackend(display)); !attached) {
    say(err, attached.error());
    return false;
  }
  if (driver.windowed() && o.audioOut.empty()) {
    // A machine without a sound card is no fault of the run: said calmly. OpenAL opens only the
    // default device here, so its own words ("couldn't be opened") would add nothing.
    if (!renderAudioToDevice(driver.engine())) out << "fernway: no sound device here, so the window is silent\n";
  }
  return true;
}

// The headset, or with `fallback` nothing (the window comes next). 0 when the run goes on.
int attachHeadset(FrameDriver& driver, const std::string& contentDir, const std::string& binding,
                  const std::string& screenshot, bool fallback, std::ostream& out, std::ostream& err) {
#ifdef FERNWAY_OPENXR
  const BindingChoice choice = binding == "egl"   ? BindingChoice::Egl
                               : binding == "glx" ? BindingChoice::Glx
                                                  : BindingChoice::Auto;
  auto attached = driver.attach(makeXrBackend(fontsFor(contentDir, driver.engine().log()), choice, screenshot));
  if (attached) return 0;
  const std::string why = attached.error();
#else
  static_cast<void>(binding);
  static_cast<void>(screenshot);
  const std::string why = "this build has no OpenXR support";
#endif
  if (fallback) {
    out << "fernway: no headset (" << why << "): using the window\n";
    return 0;
  }
  err << "fernway: no headset: " << why << "\n";
  return kNoHeadset;
}

// "there is no scene 'meadow' in the scene list; did you mean 'Meadow'? (the scenes: Menu, ...)"
std::string unknownScene(const SceneList& list, const std::string& name) {
  std::vector<std::string> names;
  for (const SceneList::Entry& e : list.entries()) names.push_back(e.name);
  std::string known;
  for (const std::string& n : names) known += (known.empty() ? "" : ", ") + n;
  const std::string hint = suggest(name, names);
  const bool near = hint.rfind("did you mean", 0) == 0;
  return fmt::format("there is no scene '{}' in the scene list; {}(the scenes: {})", name, near ? hint + " " : "",
                     known);
}

// Where the run keeps its preferences and analytics. The user's own store serves a person in the
// window or on the headset; a run that plays a script or a tour, or shows the world headless, is
// a demonstration: it starts from the defaults and leaves the user's settings as they were.
void openProfile(Engine& engine, const Options& o, bool demonstration) {
  Preferences& preferences = engine.system<Preferences>();
  Analytics& analytics = engine.system<Analytics>();
  NavMeshCache& meshes = engine.system<NavMesh>().cache();
  if (!o.profile.empty()) {
    meshes.useFolder(std::filesystem::path(o.profile) / "navmesh");
    return useProfileFiles(preferences, analytics, o.profile, engine.log());
  }
  // A demonstration keeps the meshes it builds in memory, as it does its settings.
  if (o.userProfile || !demonstration) {
    useUserFiles(preferences, analytics, engine.log());
    if (const auto cache = userCacheDir()) meshes.useFolder(cache.value() / "navmesh");
  }
}

bool loadStartScene(Engine& engine, const std::string& requested, std::ostream& err) {
  std::string start = requested;
  if (start.empty()) {
    const SceneList::Entry* first = engine.sceneList().find(0);
    start = first ? first->name : engine.sceneList().entries().front().name;
  }
  auto loaded = engine.loadSceneNow(start);
  if (!loaded) say(err, loaded.error());
  return static_cast<bool>(loaded);
}

// Reads everything from the driver's timeline and script, so it belongs after the run. Scenes
// appear in the order they were loaded, joined as "Menu -> Meadow".
void printSummary(FrameDriver& driver, std::uint64_t frames, const Parsed& p, std::ostream& out) {
  std::string scenes;
  for (const std::string& s : driver.timeline().scenesLoaded()) scenes += (scenes.empty() ? "" : " -> ") + s;
  out << fmt::format(
      "summary: {} frames, {:.2f} s at {} fps, seed {}; scenes {}; {} script steps; {} warnings, {} errors\n", frames,
      driver.now(), p.options.fps, p.seed, scenes, driver.script().applied(),
      driver.timeline().count(TimelineKind::Warning), driver.timeline().count(TimelineKind::Error));
  out.flush();  // the summary is the last word even if the process ends abruptly after it
}

}  // namespace

int runFernway(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  int status = 0;
  const std::optional<Parsed> parsed = parseOptions(argc, argv, out, err, status);
  if (!parsed) return status;
  const Parsed& p = *parsed;
  const Options& o = p.options;

  // The check prints its report, not the timeline of the scenes it loads.
  FrameDriver driver(p.seed, o.fps, o.check ? nullptr : &out, o.verbose);
  Engine& engine = driver.engine();
  poseDevice(engine.system<Headset>().simulated(), p.headset);

  if (o.components) {
    auto listed = componentCatalogue(engine.registry(), *o.components,
                                     o.markdown ? CatalogueFormat::Markdown : CatalogueFormat::Text);
    if (!listed) {
      say(err, listed.error());
      return kUsage;
    }
    out << listed.value();
    return 0;
  }
  const std::size_t loggedBefore = engine.log().entries().size();
  if (auto loaded = loadContent(engine, o.content); !loaded) {
    say(err, loaded.error());
    if (o.check) checkAll(driver, 1, out, err);
    return kBadContent;
  }
  if (o.check) {
    // What the content's load could mend and said (a picture that cannot be read) counts too.
    std::size_t contentErrors = 0;
    const auto& log = engine.log().entries();
    for (std::size_t i = loggedBefore; i < log.size(); ++i) {
      if (log[i].level != LogLevel::Error) continue;
      say(err, log[i].message);
      ++contentErrors;
    }
    return checkAll(driver, contentErrors, out, err);
  }
  if (!o.scene.empty() && !engine.sceneList().find(o.scene)) {
    say(err, unknownScene(engine.sceneList(), o.scene));
    return p.tour ? kBadContent : kUsage;
  }
  if (!o.script.empty() && !loadScript(driver, o.script, p.headset, err)) return kBadContent;
  const bool scripted = !o.script.empty() || p.tour;
  if (p.tour) {
    out << fmt::format("fernway: playing the tour '{}' in '{}' ({} steps)\n", p.tour->name, p.tour->scene,
                       p.tour->steps.size());
    for (const ScriptStep& s : p.tour->steps) driver.script().add(s);
  }
  OpenAlBackend* soundFile = nullptr;
  if (!o.audioOut.empty()) {
    auto audio = renderAudioToFile(engine, o.audioOut);
    if (!audio) {
      say(err, audio.error());
      return kOutputFailed;
    }
    soundFile = audio.value();
    out << fmt::format("fernway: writing the sound to '{}'\n", o.audioOut);
  }
  if (!o.xr.empty()) {
    engine.system<Headset>().setDynamicResolution(o.dynamicResolution == "on");
    if (auto attached = attachHeadset(driver, o.content, o.xrBinding, o.screenshot, o.xr == "auto", out, err);
        attached != 0)
      return attached;
    if (driver.attached() && o.stereo) out << "fernway: --stereo is for the window; the headset shows both eyes\n";
    // The headset's sound is heard on headphones, where the head's filters place it best.
    if (driver.attached()) engine.system<AudioSystem>().setHrtfByDefault(true);
    if (driver.attached() && o.audioOut.empty() && !renderAudioToDevice(engine)) {
      out << "fernway: no sound device here, so the headset is silent\n";
    }
  }
  if (!driver.attached() && !attachDisplay(driver, p, out, err)) return kOutputFailed;
  if (driver.windowed() && !scripted) {
    driver.setPacing(FramePacing::WallClock);
    out << "fernway: frames follow the wall clock\n";
  }
  const bool demonstration = !driver.windowed() || scripted;
  openProfile(engine, o, demonstration);
  if (!loadStartScene(engine, o.scene, err)) return kBadContent;
  if (!demonstration || o.firstRun) FirstRunChoice::offerIn(engine.scene());

  std::optional<Tour> tour;
  std::optional<TourProgress> progress;
  if (!driver.windowed() && !scripted) {
    tour = makeTour(engine.scene(), p.headset);
    if (tour) {
      out << fmt::format("fernway: playing the tour: point at '{}' and pull the trigger\n", tour->button);
      for (ScriptStep& s : tour->steps) driver.script().add(std::move(s));
      progress.emplace(engine.scene().buildIndex());
    }
  }

  std::optional<InputRecorder> recorder;
  if (!o.record.empty()) recorder.emplace(engine.system<Headset>().simulated().state(), p.headset);
  const InterruptWatch interrupts;
  std::optional<RunStats> stats;
  if (o.stats) stats.emplace(engine);
  const std::uint64_t frames = driver.run([&](FrameDriver& d) {
    if (stats) stats->afterFrame(d.engine());
    if (progress) progress->afterFrame(d.engine(), d.lastFrameStart());
    if (recorder) recorder->sample(d.lastFrameStart(), d.engine().system<Headset>().simulated().state());
    const double now = d.now();
    if (InterruptWatch::requested()) return true;
    if (o.frames > 0) return d.engine().time().frameCount >= o.frames;
    if (o.seconds > 0.0) return now >= o.seconds - 1e-9;
    if (progress) {
      const auto arrival = progress->arrival();
      return (arrival && now >= *arrival + kAfterArrival - 1e-9) || now >= kTourLimit;
    }
    if (scripted) return d.script().finished() && now >= d.script().lastTime() + kAfterScript - 1e-9;
    return !d.windowed() && now >= kDefaultSeconds - 1e-9;
  });
  const bool interrupted = InterruptWatch::requested();
  if (interrupted) out << fmt::format("fernway: interrupted at {:.2f} s\n", driver.now());

  // Outputs are written before the summary, so that it counts a failed one.
  bool outputsFailed = !driver.finish();
  if (soundFile) {
    if (auto closed = soundFile->closeFile(); !closed) {
      engine.log().error(closed.error());
      outputsFailed = true;
    }
  }
  if (recorder) {
    if (auto written = writeWholeFile(o.record, recorder->script()); !written) {
      engine.log().error(fmt::format("The recording cannot be written to '{}': {}", o.record, written.error()));
      outputsFailed = true;
    } else {
      engine.log().info(fmt::format("Recorded {} steps to '{}'", recorder->steps(), o.record));
    }
  }
  printSummary(driver, frames, p, out);
  if (stats) {
    stats->print(engine, out);
    for (const std::string& line : driver.backendStats()) out << "stats: " << line << "\n";
  }
  if (outputsFailed) return kOutputFailed;
  const bool limited = o.frames > 0 || o.seconds > 0.0 || interrupted;
  if (p.tour && !limited) {
    if (!driver.script().finished()) {
      err << fmt::format("fernway: the tour '{}' ended before its last step\n", p.tour->name);
      return kRunFailed;
    }
    out << fmt::format("tour: '{}' reached its last step at {:.2f} s\n", p.tour->name, p.tour->lastStep);
  }
  if (progress && !limited) {
    if (!progress->arrival()) {
      err << fmt::format("fernway: the tour did not reach a world within {} s\n", kTourLimit);
      return kRunFailed;
    }
    out << fmt::format("tour: reached '{}' and its fade-in ended at {:.2f} s\n", engine.scene().name(),
                       *progress->arrival());
  }
  return 0;
}

}  // namespace fernway
