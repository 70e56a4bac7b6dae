#include "platform/services/analytics.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "platform/services/preferences.hpp"

namespace fernway {

namespace {

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      out += fmt::format("\\u{:04x}", u);
    } else {
      out += c;
    }
  }
  out += '"';
}

// JSON has no NaN or infinity.
void appendJsonNumber(std::string& out, double value) {
  if (std::isfinite(value)) {
    out += fmt::format("{}", value);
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
  std::string out = "{\"event\":";
  appendJsonString(out, event.name);
  out += ",\"parameters\":{";
  for (std::size_t i = 0; i < event.parameters.size(); ++i) {
    if (i) out += ',';
    appendJsonString(out, event.parameters[i].first);
    out += ':';
    appendJsonNumber(out, static_cast<double>(event.parameters[i].second));
  }
  out += "},\"time\":";
  out += fmt::format("{:.3f}", event.time);
  out += fmt::format(",\"session\":{}}}", event.session);
  return out;
}

Analytics::~Analytics() {
  if (!writer_.joinable()) return;
  {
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
  session_ = static_cast<std::int64_t>(preferences.getInt(kSessionKey, 0)) + 1;
  preferences.setInt(kSessionKey, static_cast<int>(session_));
  writer_ = std::thread([this, out] { writerLoop(out); });
  return {};
}

void Analytics::startEvent(std::string name) {
  building_.emplace();
  building_->name = std::move(name);
}

void Analytics::addParameter(std::string key, float value) {
  if (building_) building_->parameters.emplace_back(std::move(key), value);
}

void Analytics::endEvent() {
  if (!building_) return;
  AnalyticsEvent event = std::move(*building_);
  building_.reset();
  send(std::move(event));
}

void Analytics::sendEvent(std::string name) {
  AnalyticsEvent event;
  event.name = std::move(name);
  send(std::move(event));
}

void Analytics::send(AnalyticsEvent event) {
  event.time = secondsSinceEpoch();
  event.session = session_;
  if (!writer_.joinable()) {
    sent_.push_back(std::move(event));
    return;
  }
  std::string line = toJsonLine(event);
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(line));
  }
  wake_.notify_one();
}

void Analytics::flush() {
  if (!writer_.joinable()) return;
  std::unique_lock lock(mutex_);
  drained_.wait(lock, [this] { return queue_.empty() && !writing_; });
}

void Analytics::writerLoop(std::FILE* file) {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    std::deque<std::string> batch;
    batch.swap(queue_);
    writing_ = true;
    lock.unlock();
    for (const std::string& line : batch) {
      std::fputs(line.c_str(), file);
      std::fputc('\n', file);
    }
    std::fflush(file);
    lock.lock();
    writing_ = false;
    drained_.notify_all();
    if (stop_ && queue_.empty()) break;
  }
  std::fclose(file);
}

}  // namespace fernway
