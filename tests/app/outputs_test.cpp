// Every output of a run under writes that really fail: a file-size limit on the program (its
// writes past the limit fail as on a full disk) or /dev/full. Each run exits 3, names what
// failed, and leaves no file that claims to be complete.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "testing/case_name.hpp"

namespace fernway {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A status of -1 means the pipe could not be made or the program did not exit by itself, for
// instance when a signal ended it. 127 means it could not be started. Neither is the 3 that the
// test expects.
struct RunOutput {
  int status = -1;
  std::string output;  // standard output and error together
};

// Runs fernway with `args`; `fileLimit` > 0 limits the size of every file it writes.
RunOutput runLimited(const std::vector<std::string>& args, const fs::path& home, rlim_t fileLimit) {
  int out[2];
  if (pipe(out) != 0) return {};
  // The environment and the limit are set in the child, so they hold for the program it becomes
  // and not for the test process.
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(out[1], STDERR_FILENO);
    close(out[0]);
    close(out[1]);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
    if (fileLimit > 0) {
      // Past the limit the kernel sends SIGXFSZ, which by default ends the process. Ignored, it
      // lets the write fail with "File too large" instead. Both the ignored signal and the limit
      // last through execv.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{fileLimit, fileLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv{const_cast<char*>(FERNWAY_EXE)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(FERNWAY_EXE, argv.data());
    // Reached only when execv fails; _exit leaves without running the exit handlers or flushing
    // the buffers copied from the test process.
    _exit(127);
  }
  // The parent must drop its own write end, or the read loop below would never see the end of the
  // output.
  close(out[1]);
  RunOutput r;
  char buffer[4096];
  // The output is drained before waitpid: a program that filled the pipe would block on its write
  // while the parent waited for it to exit.
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) r.output.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

struct OutputCase {
  std::string name;
  std::vector<std::string> args;  // "{dir}" stands for the test's folder
  rlim_t fileLimit;               // 0: none
  std::string says;
  std::string absent;   // a file of the folder that must not be there ("": none)
  std::string partial;  // a file of the folder that keeps what was written, by its name ("": none)
};

class OutputFailureTest : public ::testing::TestWithParam<OutputCase> {
 protected:
  // The process id and the case name keep the folders of runs side by side apart.
  fs::path dir = fs::temp_directory_path() / ("fernway-outputs-" + std::to_string(getpid()) + "-" + GetParam().name);
  OutputFailureTest() {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~OutputFailureTest() override { fs::remove_all(dir); }
  std::string expand(std::string text) const {
    // Each search starts again from the beginning, so the folder's own path must not contain the
    // placeholder, or the loop would not end.
    for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir.string());
    return text;
  }
};

TEST_P(OutputFailureTest, ExitsThreeNamesTheFailureAndLeavesNoFileThatClaimsToBeComplete) {
  const OutputCase& c = GetParam();
  std::vector<std::string> args;
  for (const std::string& a : c.args) args.push_back(expand(a));
  // The program's home lies inside the test's folder, so the walk at the end covers what it writes
  // there too.
  const RunOutput r = runLimited(args, dir / "home", c.fileLimit);
  // Without its first letter the word matches either case. Only the screenshot cases may skip; the
  // others must pass without a context.
  if (r.output.find("No OpenGL context") != std::string::npos && c.name.find("creenshot") != std::string::npos) {
    GTEST_SKIP() << "no OpenGL context can be made here";
  }
  EXPECT_EQ(r.status, 3) << r.output;
  EXPECT_THAT(r.output, HasSubstr(expand(c.says)));
  EXPECT_THAT(r.output, ::testing::Not(HasSubstr("Screenshot written"))) << "no picture claims to be written";
  // An empty name has to be passed over: joined to the folder it would give the folder itself,
  // which exists.
  if (!c.absent.empty()) {
    EXPECT_FALSE(fs::exists(dir / c.absent)) << c.absent;
  }
  if (!c.partial.empty()) {
    EXPECT_TRUE(fs::exists(dir / c.partial)) << c.partial;
  }
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    // "sound.wav.partial" passes, since ".part" is followed there by "i" and not by "-".
    EXPECT_EQ(name.find(".part-"), std::string::npos) << "a temporary file is left: " << e.path();
    if (name.ends_with(".png")) ADD_FAILURE() << "a picture is left: " << e.path();
  }
}

// A limit of 0 leaves the failing to /dev/full. One second at a picture every 0.25 s gives the 4
// failures the series reports, with the first one quoted.
INSTANTIATE_TEST_SUITE_P(
    Outputs, OutputFailureTest,
    ::testing::Values(
        OutputCase{"ScreenshotOnAFullDisk",
                   {"--headless", "--frames", "3", "--screenshot", "{dir}/shot.png"},
                   4096,
                   "Cannot write the screenshot {dir}/shot.png: File too large",
                   "shot.png",
                   ""},
        OutputCase{"ScreenshotToDevFull",
                   {"--headless", "--frames", "3", "--screenshot", "/dev/full"},
                   0,
                   "Cannot write the screenshot /dev/full: No space left on device",
                   "",
                   ""},
        OutputCase{"ScreenshotSeriesOnAFullDisk",
                   {"--headless", "--seconds", "1", "--screenshot-every", "0.25", "{dir}/shots"},
                   4096,
                   "4 of the pictures of --screenshot-every could not be written (Cannot write the screenshot "
                   "{dir}/shots/frame_00000.png: File too large)",
                   "",
                   ""},
        OutputCase{"SoundOnAFullDisk",
                   {"--headless", "--seconds", "2", "--audio-out", "{dir}/sound.wav"},
                   64 * 1024,
                   "The sound cannot be written to '{dir}/sound.wav'",
                   "sound.wav",
                   "sound.wav.partial"},
        OutputCase{
            "SoundToDevFull", {"--headless", "--seconds", "1", "--audio-out", "/dev/full"}, 0, "/dev/full", "", ""},
        OutputCase{"RecordingOnAFullDisk",
                   {"--headless", "--frames", "3", "--record", "{dir}/walk.yaml"},
                   1,
                   "The recording cannot be written to '{dir}/walk.yaml': File too large",
                   "walk.yaml",
                   ""},
        OutputCase{"RecordingToDevFull",
                   {"--headless", "--frames", "3", "--record", "/dev/full"},
                   0,
                   "The recording cannot be written to '/dev/full': No space left on device",
                   "",
                   ""}),
    testing::byName);

}  // namespace
}  // namespace fernway
