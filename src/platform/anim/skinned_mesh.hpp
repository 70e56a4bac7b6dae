#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/core/asset.hpp"
#include "platform/core/component.hpp"
#include "platform/core/ref.hpp"
#include "platform/render/mesh.hpp"

namespace fernway {

class Transform;

// How a mesh hangs on its bones: for each vertex up to four bones (indices into the bone list)
// and their weights, and for each bone the matrix from the mesh's space into the bone's own at
// the pose it was modelled in (its inverse bind matrix).
class SkinBinding : public Asset {
 public:
  using Asset::Asset;

  std::vector<std::array<std::uint16_t, 4>> bones;
  std::vector<Vec4> weights;
  std::vector<Mat4> inverseBind;
};

// Bends its object's MeshFilter mesh with `bones`, after all frame updates so that this frame's
// animations show: each vertex of `bindPose` moves with its bones by their weights, into the
// object's own copy of the mesh. Bones that are gone leave their vertices where they were bound.
class SkinnedMesh : public Component {
  FERNWAY_COMPONENT(SkinnedMesh)

 public:
  AssetRef<SkinBinding> binding;
  AssetRef<Mesh> bindPose;
  std::vector<Ref<Transform>> bones;

  static void describe(Describer<SkinnedMesh>& d);

  void onLateFrame() override;

 private:
  std::vector<Mat4> boneMatrices_;
};

}  // namespace fernway
