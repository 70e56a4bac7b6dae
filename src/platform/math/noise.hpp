#pragma once

namespace fernway {

// Smooth two-dimensional gradient noise in [0, 1], 0.5 on every whole-number lattice point.
// The same arguments always give the same value, so separate objects sampling one field agree.
float perlinNoise(float x, float y);

}  // namespace fernway
