/*
 * Checks that physics components can be looked up by name in a registry, and that objects copied
 * from a template come alive in the world while the template stays out of it. The second test sets
 * values on the template, instantiates it and lets the copy fall.
 */
#include <gtest/gtest.h>

#include "physics_fixture.hpp"
#include "platform/core/template.hpp"

namespace fernway::testing {
namespace {

using PhysicsTemplateTest = PhysicsTest;

TEST_F(PhysicsTemplateTest, ComponentsAreKnownByNameWithTheirFields) {
  ComponentRegistry registry;
  registerPhysicsComponents(registry);
  for (const char* name : {"BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider", "Rigidbody",
                           "CharacterController", "ConfigurableJoint"}) {
    EXPECT_NE(registry.find(name), nullptr) << name;
  }
  const TypeInfo* cc = registry.find("CharacterController");
  ASSERT_NE(cc, nullptr);
  for (const char* field : {"height", "radius", "center", "skinWidth", "stepOffset", "slopeLimit"}) {
    EXPECT_NE(cc->findField(field), nullptr) << field;
  }
  // Stops the test here if the type is missing, since the next line follows the pointer.
  ASSERT_NE(registry.find("BoxCollider"), nullptr);
  EXPECT_NE(registry.find("BoxCollider")->findField("isTrigger"), nullptr);
}

TEST_F(PhysicsTemplateTest, CopiesOfATemplateAreLiveBodiesWithTheTemplatesSettings) {
  ground();
  Template seed(engine, "Seed");
  auto& sphere = seed.root().addComponent<SphereCollider>();
  sphere.radius = 0.3f;
  auto& body = seed.root().addComponent<Rigidbody>();
  body.mass = 2.0f;
  // Gives the template a chance to join the world, so the null check below means something.
  steps(1);
  EXPECT_EQ(sphere.attachedRigidbody(), nullptr) << "a template never joins the world";

  SceneObject& copy = engine.instantiate(seed.root(), Vec3(0.0f, 3.0f, 0.0f), Quat(1.0f, 0.0f, 0.0f, 0.0f));
  auto* copiedBody = copy.getComponent<Rigidbody>();
  auto* copiedSphere = copy.getComponent<SphereCollider>();
  ASSERT_NE(copiedBody, nullptr);
  ASSERT_NE(copiedSphere, nullptr);
  EXPECT_EQ(copiedSphere->attachedRigidbody(), copiedBody);
  EXPECT_EQ(copiedBody->mass, 2.0f);
  steps(200);
  // The copy rests at its radius, so 0.3 shows that the sphere's size was copied too; a default
  // sphere would rest at 0.5.
  EXPECT_NEAR(copy.transform().position().y, 0.3f, 0.02f);
}

}  // namespace
}  // namespace fernway::testing
