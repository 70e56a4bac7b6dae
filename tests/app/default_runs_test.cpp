// With every comfort and accessibility setting at its default, the runs of default-runs/cases.txt
// give the timeline and the last picture they gave before those settings existed. The expected
// files are remade by scripts/remake-default-runs.sh (after a change meant to alter them, such as
// new art): the timeline must match line for line, the picture within a small tolerance.

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb_image.h>

namespace fernway {
namespace {

namespace fs = std::filesystem;

const fs::path kData = FERNWAY_SOURCE_DIR "/tests/app/default-runs";

struct DefaultRun {
  std::string name;
  std::vector<std::string> args;
};

std::vector<DefaultRun> readCases() {
  std::vector<DefaultRun> runs;
  std::ifstream in(kData / "cases.txt");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    DefaultRun run;
    words >> run.name;
    for (std::string word; words >> word;) run.args.push_back(word);
    runs.push_back(std::move(run));
  }
  return runs;
}

// The program's standard output, run from the source folder with its own scratch home.
std::string runProgram(const std::vector<std::string>& args, const fs::path& home) {
  int out[2];
  if (pipe(out) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    if (chdir(FERNWAY_SOURCE_DIR) != 0) _exit(126);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(FERNWAY_EXE)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(FERNWAY_EXE, argv.data());
    _exit(127);
  }
  close(out[1]);
  std::string output;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return output;
}

// What may differ without a change of behaviour: where the picture went, and how many objects a
// scene holds (other work adds objects that stay hidden at the defaults).
std::string normalised(const std::string& timeline) {
  static const std::regex written("Screenshot written to [^\n]*");
  static const std::regex objects(R"(\(build index (\d+), \d+ objects\))");
  std::string text = std::regex_replace(timeline, written, "Screenshot written");
  return std::regex_replace(text, objects, "(build index $1, ... objects)");
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct PictureDifference {
  double meanDifference = 0;   // per channel, 0..255
  double changedFraction = 0;  // of pixels with a channel off by more than kChanged
};

constexpr int kChanged = 24;

::testing::AssertionResult compare(const fs::path& expected, const fs::path& actual, PictureDifference& d) {
  int ew = 0, eh = 0, aw = 0, ah = 0, channels = 0;
  unsigned char* e = stbi_load(expected.c_str(), &ew, &eh, &channels, 4);
  unsigned char* a = stbi_load(actual.c_str(), &aw, &ah, &channels, 4);
  auto result = ::testing::AssertionSuccess();
  if (!e || !a) {
    result = ::testing::AssertionFailure() << "a picture cannot be read";
  } else if (ew != aw || eh != ah) {
    result = ::testing::AssertionFailure() << "size " << aw << "x" << ah << ", expected " << ew << "x" << eh;
  } else {
    const std::size_t pixels = static_cast<std::size_t>(ew) * static_cast<std::size_t>(eh);
    double sum = 0;
    std::size_t changed = 0;
    for (std::size_t p = 0; p < pixels; ++p) {
      int worst = 0;
      for (std::size_t c = 0; c < 3; ++c) {
        const int diff = std::abs(int(e[p * 4 + c]) - int(a[p * 4 + c]));
        sum += diff;
        worst = std::max(worst, diff);
      }
      if (worst > kChanged) ++changed;
    }
    d.meanDifference = sum / static_cast<double>(pixels * 3);
    d.changedFraction = static_cast<double>(changed) / static_cast<double>(pixels);
  }
  stbi_image_free(e);
  stbi_image_free(a);
  return result;
}

class DefaultRunTest : public ::testing::TestWithParam<DefaultRun> {
 protected:
  fs::path dir =
      fs::temp_directory_path() / ("fernway-default-runs-" + std::to_string(getpid()) + "-" + GetParam().name);
  DefaultRunTest() {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~DefaultRunTest() override { fs::remove_all(dir); }
};

TEST_P(DefaultRunTest, GivesTheTimelineAndPictureOfBeforeTheComfortSettings) {
  const DefaultRun& run = GetParam();
  std::vector<std::string> args = run.args;
  const fs::path picture = dir / (run.name + ".png");
  args.insert(args.end(), {"--screenshot", picture.string()});
  const std::string timeline = runProgram(args, dir / "home");
  if (!fs::exists(picture) && timeline.find("No OpenGL context") != std::string::npos) {
    GTEST_SKIP() << "no OpenGL context can be made here";
  }
  EXPECT_EQ(normalised(timeline), normalised(readFile(kData / (run.name + ".txt"))));

  PictureDifference d;
  ASSERT_TRUE(compare(kData / (run.name + ".png"), picture, d));
  // The renderer is deterministic here; the margin is for another machine's rasteriser.
  EXPECT_LT(d.meanDifference, 1.0) << picture;
  EXPECT_LT(d.changedFraction, 0.005) << picture;
}

INSTANTIATE_TEST_SUITE_P(DefaultRuns, DefaultRunTest, ::testing::ValuesIn(readCases()),
                         [](const ::testing::TestParamInfo<DefaultRun>& param) {
                           std::string name = param.param.name;
                           std::erase(name, '-');
                           return name;
                         });

}  // namespace
}  // namespace fernway
