#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/core/type_name.hpp"

namespace fernway {

// Thrown when an empty Ref is dereferenced; the engine logs it and ends the operation.
class MissingReference : public std::runtime_error {
 public:
  explicit MissingReference(const std::string& typeName)
      : std::runtime_error("The " + typeName + " reference is missing or its target was destroyed") {}
};

// What a Ref watches: alive until its owner is torn down at the end of a frame.
class Lifetime {
 public:
  Lifetime() : token_(std::make_shared<char>(0)) {}
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;
  std::weak_ptr<char> watch() const { return token_; }
  bool alive() const { return token_ != nullptr; }
  void expire() { token_.reset(); }

 private:
  std::shared_ptr<char> token_;
};

// A handle to a scene object or component that empties when its target dies.
// T must offer `const Lifetime& lifetime() const`.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : target_(target) {
    if (target_) watch_ = target_->lifetime().watch();
  }
  Ref(T& target) : Ref(&target) {}
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(other.get()) {}

  T* get() const { return watch_.expired() ? nullptr : target_; }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const { return &checked(); }
  T& operator*() const { return checked(); }
  T& checked() const {
    T* t = get();
    if (!t) throw MissingReference(std::string(typeName<T>()));
    return *t;
  }
  void reset() { *this = Ref(); }

  // Two handles are equal when they name the same live target (empty handles are equal).
  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  T* target_ = nullptr;
  std::weak_ptr<char> watch_;
};

}  // namespace fernway
