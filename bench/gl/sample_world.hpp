#pragma once

#include "platform/core/engine.hpp"

namespace fernway::bench {

// A small calm world built in code, standing in for the first world: gradient sky, fog, sun,
// rolling ground, low-poly trees and rocks, a label panel and the screen fader on the camera.
void buildSampleWorld(Scene& scene);

}  // namespace fernway::bench
