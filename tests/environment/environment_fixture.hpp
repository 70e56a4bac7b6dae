#pragma once

#include <memory>
#include <string>

#include "platform/audio/audio_system.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/render/renderers.hpp"
#include "platform/tween/tweens.hpp"
#include "testing/engine_fixture.hpp"

namespace fernway::testing {

// The engine with tweens and null audio, and builders for drawn objects.
class EnvironmentTest : public EngineFixture {
 protected:
  Tweens& tweens = engine.install<Tweens>();
  AudioSystem& audio = engine.install<AudioSystem>();

  // An object drawing `mesh` (a flat grid when not given) with `material`.
  SceneObject& addDrawn(const std::string& name, AssetRef<Material> material = std::make_shared<Material>(),
                        AssetRef<Mesh> mesh = nullptr) {
    SceneObject& o = scene().createObject(name);
    o.addComponent<MeshFilter>().sharedMesh = mesh ? mesh : grid(10);
    o.addComponent<MeshRenderer>().sharedMaterial = std::move(material);
    return o;
  }

  // A flat n × n grid of vertices 0.1 apart at height 5.
  static AssetRef<Mesh> grid(int n) {
    auto m = std::make_shared<Mesh>("Grid");
    for (int z = 0; z < n; ++z) {
      for (int x = 0; x < n; ++x)
        m->vertices.emplace_back(0.1f * static_cast<float>(x), 5.0f, 0.1f * static_cast<float>(z));
    }
    for (int z = 0; z + 1 < n; ++z) {
      for (int x = 0; x + 1 < n; ++x) {
        const auto i = static_cast<std::uint32_t>(z * n + x), w = static_cast<std::uint32_t>(n);
        m->indices.insert(m->indices.end(), {i, i + w, i + 1, i + 1, i + w, i + w + 1});
      }
    }
    return m;
  }
};

}  // namespace fernway::testing
