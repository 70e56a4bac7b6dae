#pragma once

#include <cstddef>
#include <cstdint>

namespace fernway {

// The other YAML files a user or designer hands to fernway: the assets file, the scene list, an
// input script and a tour. The first byte picks which; each must refuse bad input with a
// problem, and a script or tour must keep its steps within the limit of a run. Aborts otherwise.
void fuzzContentFiles(const std::uint8_t* data, std::size_t size);

}  // namespace fernway
