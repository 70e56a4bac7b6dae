/*
 * Turns usage events into JSON lines and passes them to a background thread that appends them to a
 * file. Each send stamps the event with the time and session. Until writeTo() succeeds, the event
 * is copied into a list in memory; after that it is formatted on the calling thread and added to a
 * shared buffer. The mutex guards pending_, writing_ and stop_, while the events being built and
 * line_ have no lock, so events must come from one thread at a time.
 */
#include "platform/services/analytics.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <iterator>

#include <fmt/format.h>

#include "platform/services/preferences.hpp"

namespace fernway {

namespace {

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the test for control
    // characters; the cast lets UTF-8 text through unchanged.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      fmt::format_to(std::back_inserter(out), "\\u{:04x}", u);
    } else {
      out += c;
    }
  }
  out += '"';
}

// JSON has no NaN or infinity.
void appendJsonNumber(std::string& out, double value) {
  if (std::isfinite(value)) {
    fmt::format_to(std::back_inserter(out), "{}", value);
  } else {
    out += "null";
  }
}

double secondsSinceEpoch() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string toJsonLine(const AnalyticsEvent& event) {
  std::string out;
  appendJsonLine(out, event);
  return out;
}

void appendJsonLine(std::string& out, const AnalyticsEvent& event) {
  out += "{\"event\":";
  appendJsonString(out, event.name);
  out += ",\"parameters\":{";
  for (std::size_t i = 0; i < event.parameters.size(); ++i) {
    if (i) out += ',';
    appendJsonString(out, event.parameters[i].first);
    out += ':';
    appendJsonNumber(out, static_cast<double>(event.parameters[i].second));
  }
  out += "},\"time\":";
  // In the format string the doubled brace prints one closing brace, which ends the object.
  fmt::format_to(std::back_inserter(out), "{:.3f},\"session\":{}}}", event.time, event.session);
}

Analytics::~Analytics() {
  if (!writer_.joinable()) return;
  {
    // Setting the flag under the mutex keeps the writer from missing it between testing its
    // condition and going to sleep.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  writer_.join();
}

Result<void> Analytics::writeTo(const std::filesystem::path& file, Preferences& preferences) {
  if (writer_.joinable()) return Failure{"the analytics client already writes to a file"};
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  std::FILE* out = std::fopen(file.c_str(), "a");
  if (!out) return Failure{fmt::format("cannot open '{}' for appending", file.string())};
  // Counted only once the file is open, so a failed open uses up no number. A stored 4 makes this
  // session 5.
  session_ = static_cast<std::int64_t>(preferences.getInt(kSessionKey, 0)) + 1;
  preferences.setInt(kSessionKey, static_cast<int>(session_));
  // The thread owns the file from here on and closes it when its loop ends.
  writer_ = std::thread([this, out] { writerLoop(out); });
  return {};
}

void Analytics::startEvent(std::string name) {
  building_.name = std::move(name);
  building_.parameters.clear();
  started_ = true;
}

void Analytics::addParameter(std::string key, float value) {
  if (started_) building_.parameters.emplace_back(std::move(key), value);
}

void Analytics::endEvent() {
  if (!started_) return;
  started_ = false;
  send(building_);
}

void Analytics::sendEvent(std::string name) {
  single_.name = std::move(name);
  single_.parameters.clear();
  send(single_);
}

void Analytics::send(AnalyticsEvent& event) {
  event.time = secondsSinceEpoch();
  event.session = session_;
  if (!writer_.joinable()) {
    sent_.push_back(event);
    return;
  }
  // The line is formatted before the lock is taken, so the writer is held up only for the append.
  line_.clear();
  appendJsonLine(line_, event);
  {
    std::lock_guard lock(mutex_);
    pending_ += line_;
    pending_ += '\n';
  }
  wake_.notify_one();
}

void Analytics::flush() {
  if (!writer_.joinable()) return;
  std::unique_lock lock(mutex_);
  // An empty pending_ is not enough: after the swap the writer may still be busy with the lines it
  // took.
  drained_.wait(lock, [this] { return pending_.empty() && !writing_; });
}

void Analytics::writerLoop(std::FILE* file) {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stop_ || !pending_.empty(); });
    beingWritten_.swap(pending_);
    writing_ = true;
    lock.unlock();
    std::fputs(beingWritten_.c_str(), file);
    std::fflush(file);
    beingWritten_.clear();
    lock.lock();
    writing_ = false;
    drained_.notify_all();
    // Tested with the lock held again, so lines that arrived during the last write get another
    // pass before the thread ends.
    if (stop_ && pending_.empty()) break;
  }
  std::fclose(file);
}

}  // namespace fernway
