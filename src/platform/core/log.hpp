#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace fernway {

// Debug: what only someone looking into a run needs (shown with --verbose).
enum class LogLevel { Debug, Info, Warning, Error };

std::string_view toString(LogLevel level);

struct LogEntry {
  LogLevel level = LogLevel::Info;
  std::string message;
  double time = 0.0;  // game time when written
};

// The engine's one log. Every entry is kept (tests read them) and passed to each sink.
class Log {
 public:
  using Sink = std::function<void(const LogEntry&)>;

  // Sinks see entries in the order they were added. The id removes the sink again.
  std::size_t addSink(Sink sink);
  void removeSink(std::size_t id);
  void setClock(const double* gameTime) { clock_ = gameTime; }

  void write(LogLevel level, std::string message);
  void debug(std::string message) { write(LogLevel::Debug, std::move(message)); }
  void info(std::string message) { write(LogLevel::Info, std::move(message)); }
  void warning(std::string message) { write(LogLevel::Warning, std::move(message)); }
  void error(std::string message) { write(LogLevel::Error, std::move(message)); }

  const std::vector<LogEntry>& entries() const { return entries_; }
  // Entries of one level whose message contains `text`.
  std::size_t count(LogLevel level, std::string_view text = {}) const;
  bool contains(std::string_view text) const;
  void clear() { entries_.clear(); }
  // Keeps at most this many entries; older ones are dropped (a long run must not grow forever).
  void setCapacity(std::size_t capacity) { capacity_ = capacity; }

 private:
  std::vector<LogEntry> entries_;
  std::vector<std::pair<std::size_t, Sink>> sinks_;
  std::size_t nextSink_ = 0;
  const double* clock_ = nullptr;
  std::size_t capacity_ = 100000;
};

}  // namespace fernway
