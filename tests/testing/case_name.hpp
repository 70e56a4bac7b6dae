#pragma once

#include <cctype>
#include <string>
#include <string_view>
#include <type_traits>

#include <gtest/gtest.h>

#include "platform/core/reflection.hpp"

namespace fernway::testing {

// A test name from any text: letters and digits stay, each run of anything else becomes one '_'
// ("unknown component" -> "unknown_component", "0.5s" -> "0_5s").
inline std::string caseName(std::string_view text) {
  std::string name;
  for (const char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      name += c;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name.empty() ? "unnamed" : name;
}

// The member name of an enum declared with FERNWAY_ENUM.
template <class E>
requires std::is_enum_v<E> std::string caseName(E value) {
  const auto* member = describeEnum(static_cast<const E*>(nullptr)).find(static_cast<int>(value));
  return member ? member->first : "value_" + std::to_string(static_cast<int>(value));
}

// Name generators for INSTANTIATE_TEST_SUITE_P, so that ctest lists "Cases/T.Refused/no_steps":
// byName for a table of cases with a `name`, byEnumName for a list of FERNWAY_ENUM values.
inline constexpr auto byName = [](const auto& info) { return caseName(std::string_view(info.param.name)); };
inline constexpr auto byEnumName = [](const auto& info) { return caseName(info.param); };

}  // namespace fernway::testing
