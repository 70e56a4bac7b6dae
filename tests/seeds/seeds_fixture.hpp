#pragma once

#include <string>

#include "platform/audio/audio_system.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/core/template.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/xr/headset.hpp"
#include "testing/engine_fixture.hpp"

namespace fernway::testing {

// An engine with the headset, physics and audio, and helpers to make templates.
class SeedsFixture : public EngineFixture {
 protected:
  Headset& headset = engine.install<Headset>();
  PhysicsWorld& physics = engine.install<PhysicsWorld>();
  AudioSystem& audio = engine.install<AudioSystem>();
  SimulatedHeadset& device = headset.simulated();

  // An empty template named `name`: its copies are named "<name>(Clone)".
  AssetRef<Template> makeTemplate(const std::string& name) { return std::make_shared<Template>(engine, name); }
  // A seed template: a trigger ball on a body, without gravity unless asked.
  AssetRef<Template> seedTemplate(const std::string& name, float mass = 2.0f, bool gravity = false) {
    auto t = makeTemplate(name);
    Rigidbody& body = t->root().addComponent<Rigidbody>();
    body.mass = mass;
    body.useGravity = gravity;
    t->root().addComponent<SphereCollider>().isTrigger = true;
    return t;
  }
  // Live copies of the template of that name.
  int clones(const std::string& name) {
    int n = 0;
    for (const auto& o : engine.scene().objects()) n += o->name() == name + "(Clone)" && !o->destroyPending();
    return n;
  }
  std::vector<SceneObject*> clonesOf(const std::string& name) {
    std::vector<SceneObject*> out;
    for (const auto& o : engine.scene().objects()) {
      if (o->name() == name + "(Clone)" && !o->destroyPending()) out.push_back(o.get());
    }
    return out;
  }
  // Solid ground tagged "growcol" whose top is at y = 0.
  SceneObject& addGround(const std::string& tag = "growcol", float y = 0.0f) {
    SceneObject& o = scene().createObject("Ground");
    o.setTag(tag);
    o.transform().setPosition(Vec3(0.0f, y - 0.5f, 0.0f));
    BoxCollider& box = o.addComponent<BoxCollider>();
    box.size = Vec3(50.0f, 1.0f, 50.0f);
    box.refresh();
    return o;
  }
};

}  // namespace fernway::testing
