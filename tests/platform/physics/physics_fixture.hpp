#pragma once
// A small physics scene builder on a real engine: one fixed step per frame.

#include <string>

#include <gtest/gtest.h>

#include "platform/core/scene_object.hpp"
#include "platform/physics/physics.hpp"
#include "testing/engine_fixture.hpp"

namespace fernway::testing {

class PhysicsTest : public EngineFixture {
 protected:
  static constexpr float kStep = 0.02f;

  PhysicsTest() : world(engine.install<PhysicsWorld>()) { engine.time().fixedDeltaTime = kStep; }

  SceneObject& object(std::string name, const Vec3& position = Vec3(0.0f)) {
    SceneObject& o = engine.scene().createObject(std::move(name));
    o.transform().setPosition(position);
    return o;
  }

  // A static box whose centre is at `position`.
  BoxCollider& staticBox(std::string name, const Vec3& position, const Vec3& size) {
    auto& box = object(std::move(name), position).addComponent<BoxCollider>();
    box.size = size;
    box.refresh();
    return box;
  }

  // Flat ground with its top face at y = 0.
  BoxCollider& ground() { return staticBox("Ground", Vec3(0.0f, -0.5f, 0.0f), Vec3(100.0f, 1.0f, 100.0f)); }

  Rigidbody& sphereBody(std::string name, const Vec3& position, float radius = 0.5f, float mass = 1.0f) {
    SceneObject& o = object(std::move(name), position);
    auto& sphere = o.addComponent<SphereCollider>();
    sphere.radius = radius;
    sphere.refresh();
    auto& body = o.addComponent<Rigidbody>();
    body.mass = mass;
    return body;
  }

  CharacterController& controller(const Vec3& position) {
    return object("Player", position).addComponent<CharacterController>();
  }

  // Frames of one fixed step each.
  void steps(int n) {
    for (int i = 0; i < n; ++i) engine.runFrame(kStep);
  }

  PhysicsWorld& world;
};

}  // namespace fernway::testing
