#pragma once
// The component catalogue: every class a scene file may name, with its fields, their types,
// defaults and ranges, from the reflection data. `fernway --components --markdown` writes
// docs/components.md.

#include <string>
#include <string_view>

#include "platform/core/reflection.hpp"
#include "platform/core/result.hpp"

namespace fernway {

enum class CatalogueFormat { Text, Markdown };

// Every registered component, or only the one named `only` (an unknown name fails with the
// nearest known one).
Result<std::string> componentCatalogue(const ComponentRegistry& registry, std::string_view only,
                                       CatalogueFormat format);

}  // namespace fernway
