#pragma once

#include <string_view>

namespace fernway {

namespace detail {
template <class T>
constexpr std::string_view rawTypeName() {
  return __PRETTY_FUNCTION__;
}
}  // namespace detail

// The unqualified class name of T (e.g. "VRFadeScript"), known at compile time.
template <class T>
constexpr std::string_view typeName() {
  if constexpr (requires { T::kTypeName; }) {
    return T::kTypeName;
  } else {
    constexpr std::string_view raw = detail::rawTypeName<T>();
    constexpr std::string_view key = "T = ";
    constexpr auto start = raw.find(key) + key.size();
    constexpr auto end = raw.find_first_of(";]", start);
    constexpr std::string_view full = raw.substr(start, end - start);
    constexpr auto colon = full.rfind("::");
    return colon == std::string_view::npos ? full : full.substr(colon + 2);
  }
}

}  // namespace fernway
