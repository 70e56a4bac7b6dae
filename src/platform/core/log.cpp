/*
 * Keeps log entries in memory and hands each new one to the registered sinks. A write first makes
 * room, then stores the entry with the current clock value, then calls the sinks, so a sink that
 * looks at the log already finds the entry there. The searches see only what is still stored, not
 * entries dropped for room.
 */
#include "platform/core/log.hpp"

#include <algorithm>

namespace fernway {

std::string_view toString(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

void Log::write(LogLevel level, std::string message) {
  // Dropping the older half at once spares moving the whole list on each write: at a capacity of
  // 100000, the write that finds it full drops 50000 and leaves 50001.
  if (entries_.size() >= capacity_) {
    entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(capacity_ / 2));
  }
  entries_.push_back({level, std::move(message), clock_ ? *clock_ : 0.0});
  if (sinks_.empty()) return;
  // A copy: a sink may write again, which can move the entries.
  const LogEntry entry = entries_.back();
  for (std::size_t i = 0; i < sinks_.size(); ++i) sinks_[i].second(entry);
}

std::size_t Log::addSink(Sink sink) {
  sinks_.emplace_back(nextSink_, std::move(sink));
  // Ids only count up, so the id of a removed sink is not handed out again.
  return nextSink_++;
}

void Log::removeSink(std::size_t id) {
  std::erase_if(sinks_, [id](const auto& s) { return s.first == id; });
}

// An empty text is found in every message, so the default counts all stored entries of the level.
std::size_t Log::count(LogLevel level, std::string_view text) const {
  return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) {
    return e.level == level && e.message.find(text) != std::string::npos;
  }));
}

bool Log::contains(std::string_view text) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const LogEntry& e) { return e.message.find(text) != std::string::npos; });
}

}  // namespace fernway
