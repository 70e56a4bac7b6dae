/*
 * Runs one scripted physics scene several times, each in a new engine, and compares the final
 * positions and rotations bit for bit. simulate() builds the scene from the seed, drives the
 * paddle and the player with inputs that depend only on the step number, and flattens the result
 * into a list of floats. One test compares runs within the process, the other compares a hash of a
 * run with a stored constant. The order of random draws and of object creation is part of the
 * input, so reordering either can change the hash.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/physics/physics.hpp"
#include "testing/log_check.hpp"

namespace fernway::testing {
namespace {

// Pushes whatever enters its trigger upwards: contacts feed back into the simulation.
class Bouncer : public Component {
  FERNWAY_COMPONENT(Bouncer)
 public:
  void onTriggerEnter(Collider& other) override {
    // Colliders without a body and kinematic bodies, such as the paddle, are left alone.
    if (Rigidbody* body = other.attachedRigidbody(); body && !body->isKinematic) {
      body->addForce(Vec3(0.0f, 4.0f, 0.0f), ForceMode::VelocityChange);
    }
  }
};

// Builds a busy scene from the engine's seeded generator and runs it for `steps` fixed steps
// with scripted inputs; returns every object's final position and rotation.
std::vector<float> simulate(std::uint64_t seed, int steps) {
  Engine engine(seed);
  LogCheck check(engine.log());
  engine.install<PhysicsWorld>();
  Scene& scene = engine.scene();
  Random& random = engine.random();

  SceneObject& ground = scene.createObject("Ground");
  ground.transform().setPosition(Vec3(0.0f, -0.5f, 0.0f));
  auto& groundBox = ground.addComponent<BoxCollider>();
  groundBox.size = Vec3(40.0f, 1.0f, 40.0f);
  groundBox.refresh();

  SceneObject& ramp = scene.createObject("Ramp");
  auto& mesh = ramp.addComponent<MeshCollider>();
  mesh.vertices = {{-4, 0, 2}, {-4, 2, 6}, {4, 2, 6}, {4, 0, 2}};
  // For both triangles cross(b - a, c - a) is (0, 32, -16), so the ramp faces up and towards its
  // low edge at z = 2.
  mesh.triangles = {0, 1, 2, 0, 2, 3};
  mesh.refresh();

  SceneObject& zone = scene.createObject("Zone");
  zone.transform().setPosition(Vec3(3.0f, 0.5f, -3.0f));
  auto& zoneBox = zone.addComponent<BoxCollider>();
  zoneBox.size = Vec3(3.0f, 1.0f, 3.0f);
  zoneBox.isTrigger = true;
  zoneBox.refresh();
  zone.addComponent<Bouncer>();

  for (int i = 0; i < 40; ++i) {
    SceneObject& o = scene.createObject("Body");
    o.transform().setPosition(Vec3(random.range(-5.0f, 5.0f), random.range(1.0f, 8.0f), random.range(-5.0f, 5.0f)));
    o.transform().setRotation(random.rotation());
    Collider* shape = nullptr;
    switch (random.range(0, 3)) {
      case 0:
        shape = &o.addComponent<SphereCollider>();
        static_cast<SphereCollider*>(shape)->radius = random.range(0.2f, 0.6f);
        break;
      case 1:
        shape = &o.addComponent<BoxCollider>();
        static_cast<BoxCollider*>(shape)->size = Vec3(random.range(0.3f, 1.0f));
        break;
      // Takes every value but 0 and 1, so shape is never null at the refresh below.
      default:
        shape = &o.addComponent<CapsuleCollider>();
        static_cast<CapsuleCollider*>(shape)->height = random.range(1.0f, 2.0f);
        break;
    }
    shape->refresh();
    o.addComponent<Rigidbody>().mass = random.range(0.5f, 3.0f);
  }

  SceneObject& paddle = scene.createObject("Paddle");
  auto& paddleBox = paddle.addComponent<BoxCollider>();
  paddleBox.size = Vec3(4.0f, 0.3f, 0.3f);
  paddleBox.refresh();
  Rigidbody& paddleBody = paddle.addComponent<Rigidbody>();
  paddleBody.isKinematic = true;

  SceneObject& player = scene.createObject("Player");
  player.transform().setPosition(Vec3(-6.0f, 1.1f, -6.0f));
  auto& cc = player.addComponent<CharacterController>();

  for (int step = 0; step < steps; ++step) {
    // Computed from the step number instead of summed up, so rounding errors do not build up in
    // the inputs.
    const float t = static_cast<float>(step) * 0.02f;
    // Swings 4 m either way along z; a full swing takes 2π / 0.02, about 314 steps, so a run of
    // 1000 steps holds about three.
    paddleBody.movePosition(Vec3(0.0f, 0.3f, 4.0f * std::sin(t)));
    paddleBody.moveRotation(angleAxis(20.0f * t, kUp));
    // The heading turns by 0.01 rad a step at 0.06 m a step, which makes a circle of radius 6 m
    // where nothing is in the way.
    cc.move(Vec3(0.06f * std::cos(0.5f * t), -0.05f, 0.06f * std::sin(0.5f * t)));
    engine.runFrame(0.02f);
  }

  std::vector<float> out;
  for (const auto& o : scene.objects()) {
    const Vec3 p = o->transform().position();
    const Quat r = o->transform().rotation();
    // Seven floats for each object, in the scene's own order, so two runs can be compared index by
    // index.
    out.insert(out.end(), {p.x, p.y, p.z, r.x, r.y, r.z, r.w});
  }
  return out;
}

TEST(PhysicsDeterminism, SameSeedAndInputsGiveBitIdenticalTransformsAfterAThousandSteps) {
  const std::vector<float> first = simulate(1234, 1000);
  const std::vector<float> second = simulate(1234, 1000);
  ASSERT_EQ(first.size(), second.size());
  // Compares bits, so 0.0 and -0.0 count as different here although == calls them equal.
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
  // Names the first value that differs, which memcmp does not. A NaN also fails here, as it is
  // unequal to itself.
  for (std::size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], second[i]) << "value " << i;
  // The scene did move: a different seed ends elsewhere.
  EXPECT_NE(first, simulate(99, 1000));
}

// FNV-1a over the bytes of the values.
std::uint64_t hashOf(const std::vector<float>& values) {
  std::uint64_t h = 1469598103934665603ull;
  for (float v : values) {
    std::uint32_t bits = 0;
    // Takes the bit pattern without converting the value, so a change in the last bit reaches the
    // hash.
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 4; ++i) {
      // Shifting takes the lowest byte first on any machine, whatever its byte order.
      h ^= (bits >> (8 * i)) & 0xFFu;
      h *= 1099511628211ull;
    }
  }
  return h;
}

// The same run as a golden value: a change of Bullet, of the layer or of the toolchain that moves
// any body by one bit shows here. (Equal in the dev and release builds.)
TEST(PhysicsDeterminism, ThousandStepsMatchTheGoldenHash) {
  constexpr std::uint64_t kGolden = 0x96bfc55af90c2338ull;
  // The constant belongs to this seed and step count; changing either calls for a new one.
  const std::uint64_t actual = hashOf(simulate(1234, 1000));
  EXPECT_EQ(actual, kGolden) << "actual hash: 0x" << std::hex << actual
                             << " (if the change is intended, make this the golden value)";
}

}  // namespace
}  // namespace fernway::testing
