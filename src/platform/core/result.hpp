#pragma once
// The outcome of an operation that can fail (opening a file or a device, loading a scene): the
// value, or a message that says what could not be done and why. Every fallible operation
// returns one; the caller decides whether to log, show or pass the message on.

#include <optional>
#include <string>
#include <utility>

#include "platform/core/assert.hpp"

namespace fernway {

// What a failed operation returns: `return Failure{"no such file"};`.
struct Failure {
  std::string message;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Failure failure) : error_(std::move(failure.message)) {}
  static Result success(T value) { return Result(std::move(value)); }
  static Result failure(std::string message) { return Result(Failure{std::move(message)}); }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  T& value() {
    FERNWAY_ASSERT(ok());
    return *value_;
  }
  const T& value() const {
    FERNWAY_ASSERT(ok());
    return *value_;
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  // Empty on success.
  const std::string& error() const { return error_; }

 private:
  std::optional<T> value_;
  std::string error_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failed_(true), error_(std::move(failure.message)) {}
  static Result success() { return {}; }
  static Result failure(std::string message) { return Result(Failure{std::move(message)}); }

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return error_; }

 private:
  bool failed_ = false;
  std::string error_;
};

}  // namespace fernway
