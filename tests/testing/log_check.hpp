#pragma once
// Errors in the log fail the test unless it declared them. A LogCheck watches one log; each
// error no ExpectLog in scope accounts for is a failure, reported where it was logged.

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"

namespace fernway::testing {

class ExpectLog;

class LogCheck {
 public:
  explicit LogCheck(Log& log) : log_(log) {
    sink_ = log_.addSink([this](const LogEntry& e) { seen(e); });
    checks().push_back(this);
  }
  ~LogCheck() {
    log_.removeSink(sink_);
    std::erase(checks(), this);
  }
  LogCheck(const LogCheck&) = delete;
  LogCheck& operator=(const LogCheck&) = delete;

  // The errors logged so far that no expectation declared.
  const std::vector<std::string>& unexpected() const { return unexpected_; }
  ::testing::AssertionResult verdict() const {
    if (unexpected_.empty()) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << unexpected_.size() << " unexpected error(s) logged:";
    for (const std::string& e : unexpected_) failure << "\n  " << e;
    return failure;
  }

  // The check watching `log`, if any.
  static LogCheck* of(const Log& log) {
    for (LogCheck* c : checks()) {
      if (&c->log_ == &log) return c;
    }
    return nullptr;
  }

 private:
  friend class ExpectLog;

  static std::vector<LogCheck*>& checks() {
    static std::vector<LogCheck*> all;
    return all;
  }
  inline void seen(const LogEntry& entry);

  Log& log_;
  std::size_t sink_ = 0;
  std::vector<ExpectLog*> expected_;
  std::vector<std::string> unexpected_;
};

// Declares that an entry of `level` containing `text` is logged while it is in scope: such
// errors do not fail the test, and the test fails when none was logged.
//   ExpectLog expect(engine, LogLevel::Error, "not in the scene list");
class ExpectLog {
 public:
  ExpectLog(Log& log, LogLevel level, std::string text)
      : check_(LogCheck::of(log)), level_(level), text_(std::move(text)) {
    if (check_) {
      check_->expected_.push_back(this);
    } else {
      ADD_FAILURE() << "ExpectLog needs a LogCheck on this log (the engine fixture has one)";
    }
  }
  ExpectLog(Engine& engine, LogLevel level, std::string text) : ExpectLog(engine.log(), level, std::move(text)) {}
  ~ExpectLog() {
    if (!check_) return;
    std::erase(check_->expected_, this);
    if (matched_ == 0) ADD_FAILURE() << "expected a logged " << toString(level_) << " containing \"" << text_ << "\"";
  }
  ExpectLog(const ExpectLog&) = delete;
  ExpectLog& operator=(const ExpectLog&) = delete;

  // Entries it matched so far.
  std::size_t matched() const { return matched_; }

 private:
  friend class LogCheck;
  bool matches(const LogEntry& e) const { return e.level == level_ && e.message.find(text_) != std::string::npos; }

  LogCheck* check_;
  LogLevel level_;
  std::string text_;
  std::size_t matched_ = 0;
};

void LogCheck::seen(const LogEntry& entry) {
  bool declared = false;
  for (ExpectLog* e : expected_) {
    if (e->matches(entry)) {
      ++e->matched_;
      declared = true;
    }
  }
  if (declared || entry.level != LogLevel::Error) return;
  unexpected_.push_back(entry.message);
  ADD_FAILURE() << "unexpected error logged: " << entry.message;
}

}  // namespace fernway::testing
