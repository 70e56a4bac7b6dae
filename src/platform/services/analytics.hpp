#pragma once
// The analytics client: usage events with float parameters, or none, sent by name. An event is
// built in three steps (startEvent, addParameter, endEvent, which sends it) or sent at once with
// sendEvent. Sending never waits: the file writer appends on a thread of its own. What it cannot
// write (a full disk) waits in memory, up to a bound, and is written when it can be; the file is
// rotated at a size, and the oldest files removed.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/core/result.hpp"

namespace fernway {

class Preferences;

struct AnalyticsEvent {
  std::string name;
  std::vector<std::pair<std::string, float>> parameters;
  double time = 0.0;  // seconds since 1970 (UTC)
  std::int64_t session = 0;
};

// One JSON object on one line:
// {"event":"Level3","parameters":{"TimeSpent":15.0},"time":1766553600.125,"session":4}
std::string toJsonLine(const AnalyticsEvent& event);
// The same line, without its newline, at the end of `out`.
void appendJsonLine(std::string& out, const AnalyticsEvent& event);

// How much the analytics client keeps, on disk and in memory.
struct AnalyticsLimits {
  // The file is rotated (analytics.jsonl.1, .2, ...) before it grows past this.
  std::size_t fileBytes = 1 << 20;
  // Rotated files kept; older ones are removed.
  int keptFiles = 2;
  // Events that cannot be written wait in memory up to this many bytes; beyond it the oldest go.
  std::size_t waitingBytes = 256 << 10;
  // How soon a failed write is tried again.
  std::chrono::milliseconds retryEvery{1000};
};

class Analytics : public EngineSystem {
 public:
  static constexpr ServiceId kService = ServiceId::Analytics;
  // The client's own key in the preference store: the number of the last session.
  static constexpr const char* kSessionKey = "analytics.session";

  // In memory: events are kept in `sent()` (tests).
  Analytics() = default;
  ~Analytics() override;
  Analytics(const Analytics&) = delete;
  Analytics& operator=(const Analytics&) = delete;

  // From now on appends to `file` (made 0600, in folders made 0700) as JSON lines, on a writer
  // thread. The session number counts up in `preferences`. Fails when the file cannot be
  // opened; the client then stays in memory.
  Result<void> writeTo(const std::filesystem::path& file, Preferences& preferences, AnalyticsLimits limits = {});

  void startEvent(std::string name);
  // Adds to the started event; without one it does nothing.
  void addParameter(std::string key, float value);
  // Sends the started event.
  void endEvent();
  void sendEvent(std::string name);

  std::int64_t session() const { return session_; }
  // The events sent while in memory.
  const std::vector<AnalyticsEvent>& sent() const { return sent_; }
  // Blocks until the writer has appended everything sent so far, or failed to (tests, shutdown).
  void flush();
  // Events dropped because they could not be written in time and the memory bound was reached.
  std::int64_t dropped() const;

  // Says once when the writer cannot write, and when it can again.
  void afterRender(Engine& engine) override;

 private:
  void send(AnalyticsEvent& event);
  void writerLoop(int fd);
  // Writes what is taken; false when the file refused some of it (kept in `beingWritten_`).
  bool writeTaken(int& fd);
  void rotate(int& fd);
  void keepWithinBound();

  // The event being built and the one sendEvent sends: kept, so that their storage serves the
  // next event (sending one in a steady frame makes no allocation).
  AnalyticsEvent building_, single_;
  bool started_ = false;
  std::vector<AnalyticsEvent> sent_;
  std::int64_t session_ = 0;
  std::string line_;

  std::filesystem::path file_;
  AnalyticsLimits limits_;
  std::size_t fileBytes_ = 0;  // the writer's alone

  mutable std::mutex mutex_;
  std::condition_variable wake_, drained_;
  // Lines sent and not yet taken by the writer, and those it is writing or could not write yet.
  std::string pending_, beingWritten_;
  bool writing_ = false;
  bool stop_ = false;
  std::string writeError_;  // why the last write failed; empty while writes succeed
  bool errorSaid_ = false;
  std::int64_t dropped_ = 0;
  std::thread writer_;
};

}  // namespace fernway
