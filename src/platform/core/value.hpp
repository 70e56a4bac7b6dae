#pragma once

#include <string>
#include <variant>

#include "platform/math/math.hpp"

namespace fernway {

// A plain value passed to a bound method (an event binding's fixed argument, a sent message).
using Value = std::variant<std::monostate, bool, int, float, double, std::string, Vec2, Vec3, Vec4, Color>;

// Reads a Value as T, converting between the numeric kinds; false when it cannot.
template <class T>
bool valueAs(const Value& value, T& out) {
  if (const T* exact = std::get_if<T>(&value)) {
    out = *exact;
    return true;
  }
  if constexpr (std::is_arithmetic_v<T>) {
    bool ok = false;
    std::visit(
        [&](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_arithmetic_v<V>) {
            out = static_cast<T>(v);
            ok = true;
          }
        },
        value);
    return ok;
  }
  return false;
}

}  // namespace fernway
