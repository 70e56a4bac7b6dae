#pragma once
// The sky's things made in code: the moon with its phase, the glow around it, and soft clouds.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/render/mesh.hpp"

namespace fernway::generators {

// A moon of `radius` seen from +z (turn it to the viewer, e.g. with KOVA_CameraFacing): `phase`
// 0 is new, 0.5 full, 1 new again (waxing lit from the right, waning from the left). Its seas
// and craters are the seed's; the unlit part keeps a faint earthshine. Coloured per vertex for
// an unlit white material.
std::shared_ptr<Mesh> moon(std::string name, float radius, float phase, int segments, std::uint32_t seed);

// A disc in the xy plane facing +z whose alpha falls from `color`'s at its centre to nothing at
// `radius`: a halo for a blended material, behind what glows.
std::shared_ptr<Mesh> glow(std::string name, float radius, const Color& color, int segments);

// A cumulus about `size` across (x), half as deep (z) and a third as tall, flat underneath: a heap
// of `puffs` lumpy blobs, white on top and grey-blue below, each in three shells of falling alpha
// so that its edges are soft under a blended material.
std::shared_ptr<Mesh> cloud(std::string name, float size, int puffs, int segments, std::uint32_t seed);

}  // namespace fernway::generators
