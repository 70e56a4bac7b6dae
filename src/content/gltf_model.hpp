#pragma once
// Models from glTF 2.0 files (.gltf with its buffers and images, or .glb): meshes, materials,
// textures, the node tree as objects and the animations as clips on the objects they move.

#include <memory>
#include <string>
#include <vector>

#include "platform/anim/animation_clip.hpp"
#include "platform/anim/skinned_mesh.hpp"
#include "platform/core/result.hpp"
#include "platform/core/template.hpp"
#include "platform/render/material.hpp"
#include "platform/render/mesh.hpp"

namespace fernway {

// What a model file made: a template whose root holds the scene's nodes (one object each, with a
// MeshFilter and MeshRenderer where a node has a mesh, a SkinnedMesh where a skin bends that mesh,
// and a ClipPlayer where an animation moves it), and the assets those objects use, named
// "<model>.<part>".
struct GltfModel {
  std::shared_ptr<Template> model;
  std::vector<std::shared_ptr<Mesh>> meshes;
  std::vector<std::shared_ptr<Material>> materials;
  std::vector<std::shared_ptr<Texture>> textures;
  std::vector<std::shared_ptr<AnimationClip>> clips;
  std::vector<std::shared_ptr<SkinBinding>> skins;
};

// Limits on one model file, so that a broken or hostile one cannot exhaust memory.
struct GltfLimits {
  std::size_t maxFileBytes = std::size_t{64} << 20;  // the model file and each buffer or image file
  std::size_t maxVertices = 1u << 20;                // of one primitive
  int maxImageSide = 4096;
  int maxNodes = 4096;
};

// Reads the model at `path` (shown as `shown` in messages) into a template named `name`. The
// buffers and images it names by URI must be files in the model's folder or below it and inside
// `contentDir` (no absolute paths, no "..", no network addresses); embedded data is read as is.
// Fails with a message that starts with `shown`.
Result<GltfModel> loadGltfModel(Engine& engine, const std::string& path, const std::string& shown,
                                const std::string& name, const std::string& contentDir, const GltfLimits& limits = {});

// The same from the bytes of a .glb or .gltf file that names no other file, for the fuzzer.
Result<GltfModel> readGltfModel(Engine& engine, const std::vector<unsigned char>& bytes, const std::string& shown,
                                const std::string& name, const GltfLimits& limits = {});

}  // namespace fernway
