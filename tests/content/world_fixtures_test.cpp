// The worlds' fixtures as a visitor meets them: what lies at the start lies on the ground one
// sees, birds come to the held branch, the herd keeps to its pasture and the hip pouch keeps a
// stone while the player moves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "content/content.hpp"
#include "content_fixture.hpp"
#include "hands/branch_grab_info.hpp"
#include "hands/grab_fixtures.hpp"
#include "hands/grab_object.hpp"
#include "hands/grab_system.hpp"
#include "hands/hand_model.hpp"
#include "platform/flock/bird_flock.hpp"
#include "platform/herd/herd_agent.hpp"
#include "platform/physics/character_controller.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/render/renderers.hpp"
#include "platform/xr/headset.hpp"
#include "seeds/grabbable_seeds.hpp"

namespace fernway::testing {
namespace {

float flat(const Vec3& a, const Vec3& b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

class WorldFixtures : public ContentFixture, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    const auto loaded = loadContent(engine, FERNWAY_SOURCE_DIR "/content");
    ASSERT_TRUE(loaded) << loaded.error();
    ASSERT_TRUE(engine.loadSceneNow(GetParam()));
    device().setHeadPose(Vec3(0.0f, 1.6f, 0.0f), Quat(1, 0, 0, 0));
    rig = scene().findWithTag("Player");
    ASSERT_NE(rig, nullptr);
  }
  SimulatedHeadset& device() { return engine.system<Headset>().simulated(); }

  // The surface a visitor sees below a point: the relief, or a solid thing standing on it, but not
  // the flat collider the relief hides, which bodies actually rest on.
  std::optional<float> seenGroundBelow(const Vec3& at, const SceneObject& except) {
    const auto hits = engine.system<PhysicsWorld>().raycastAll(at + Vec3(0.0f, 1.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f),
                                                               4.0f, LayerMask{~0u});
    for (const RaycastHit& hit : hits) {
      const SceneObject& o = hit.transform().object();
      if (&o == &except || o.name() == "Ground" || hit.rigidbody() != nullptr) continue;
      if (hit.collider->isTrigger && o.name() != "Terrain") continue;
      return hit.point.y;
    }
    return std::nullopt;
  }

  // Puts the left hand at a point of the world (the tracking space rides on the rig).
  void leftHandAt(const Vec3& world) {
    const Transform& space = scene().findPath("PlayerRig/TrackingSpace")->transform();
    device().setHandPose(Controller::LeftTouch, space.inverseTransformPoint(world), Quat(1, 0, 0, 0));
  }
  // The rig's position after each frame of a short walk back and to the side.
  std::vector<Vec3> walk() {
    CharacterController& body = *rig->getComponent<CharacterController>();
    std::vector<Vec3> path;
    for (int i = 0; i < 48; ++i) {
      body.move(i < 24 ? Vec3(0.0f, -0.01f, -0.02f) : Vec3(-0.02f, -0.01f, 0.0f));
      runFrames(1);
      path.push_back(rig->transform().position());
    }
    return path;
  }

  SceneObject* rig = nullptr;
};

TEST_P(WorldFixtures, WhatLiesAtTheStartLiesOnTheGroundOneSees) {
  runFor(2.0);
  int looked = 0;
  for (VRGrabObject* grab : scene().findAll<VRGrabObject>()) {
    SceneObject& o = grab->object();
    Rigidbody* body = o.getComponent<Rigidbody>();
    const Vec3 at = o.transform().position();
    if (o.transform().parent() || !body || body->isKinematic || !body->useGravity || flat(at, Vec3(0.0f)) > 4.0f)
      continue;
    const std::optional<float> ground = seenGroundBelow(at, o);
    ASSERT_TRUE(ground) << o.path();
    // Bodies rest on the flat floor at 0: the relief must not bury them nor leave them floating.
    EXPECT_NEAR(*ground, 0.0f, 0.25f) << o.path() << " at " << at.x << ", " << at.z;
    ++looked;
  }
  EXPECT_GE(looked, 5);
}

TEST_P(WorldFixtures, BirdsComeToTheHeldBranchAndLeaveWhenItIsDropped) {
  auto* branch = scene().findFirst<BranchGrabInfo>();
  ASSERT_NE(branch, nullptr);
  auto* grab = branch->object().getComponent<VRGrabObject>();
  ASSERT_NE(grab, nullptr);
  const std::vector<LandingSpot*> perches = branch->object().getComponentsInChildren<LandingSpot>();
  ASSERT_EQ(perches.size(), 3u);
  runFor(2.5);
  SceneObject* hand = scene().findPath("PlayerRig/TrackingSpace/LeftHandAnchor");
  ASSERT_NE(hand, nullptr);
  device().setHandPose(Controller::LeftTouch, Vec3(-0.3f, 1.4f, 0.4f), Quat(1, 0, 0, 0));
  runFrames(1);
  grab->PickUp(hand->transform());
  runFor(10.0);
  for (LandingSpot* perch : perches) EXPECT_TRUE(perch->occupied()) << perch->object().path();
  grab->Drop();
  runFor(1.0);
  for (LandingSpot* perch : perches) EXPECT_FALSE(perch->occupied()) << perch->object().path();
}

TEST_P(WorldFixtures, TheHerdGrazesAndKeepsToItsPasture) {
  const std::vector<HerdAgent*> herd = scene().findAll<HerdAgent>();
  if (herd.empty()) GTEST_SKIP() << GetParam() << " has no herd";
  std::vector<Vec3> start;
  for (HerdAgent* a : herd) start.push_back(a->transform().position());
  float moved = 0.0f;
  for (int second = 0; second < 150; ++second) {
    runFor(1.0);
    for (std::size_t i = 0; i < herd.size(); ++i) {
      const float away = flat(herd[i]->transform().position(), start[i]);
      moved = std::max(moved, away);
      if (herd[i]->homeRadius > 0.0f) {
        // A walk ends at the pasture's edge; the others may jostle a standing animal a little on.
        ASSERT_LT(away, herd[i]->homeRadius + 1.5f) << herd[i]->object().path() << " after " << second << " s";
      }
    }
  }
  EXPECT_GT(moved, 1.0f) << "the animals wander";
  EXPECT_EQ(engine.log().count(LogLevel::Info, "no navigation mesh under it"), 0u);
}

TEST_P(WorldFixtures, TheHipPouchKeepsAStoneWhileThePlayerMoves) {
  SceneObject* pouch = scene().findPath("PlayerRig/HipPocket");
  ASSERT_NE(pouch, nullptr);
  SceneObject* stone = scene().findPath("Stone2");
  ASSERT_NE(stone, nullptr);
  runFor(2.5);
  // The left hand takes the stone in front, carries it to the hip and lets go there.
  const Vec3 at = stone->transform().position();
  device().setHandPose(Controller::LeftTouch, at, Quat(1, 0, 0, 0));
  runFrames(3);
  device().setAxis(Controller::LeftTouch, Axis1D::PrimaryHandTrigger, 1.0f);
  runFrames(3);
  ASSERT_TRUE(stone->getComponent<VRGrabObject>()->isGrabbed);
  const Vec3 hip = pouch->transform().localPosition();
  for (int i = 1; i <= 20; ++i) {
    device().setHandPose(Controller::LeftTouch, glm::mix(at, hip, static_cast<float>(i) / 20.0f), Quat(1, 0, 0, 0));
    runFrames(1);
  }
  runFor(0.3);
  device().setAxis(Controller::LeftTouch, Axis1D::PrimaryHandTrigger, 0.0f);
  runFor(0.3);
  device().setHandPose(Controller::LeftTouch, Vec3(-0.2f, 1.1f, 0.2f), Quat(1, 0, 0, 0));
  runFor(0.3);
  EXPECT_EQ(stone->transform().parent(), &pouch->transform()) << "the pouch took the stone";
  const Vec3 start = rig->transform().position();
  EXPECT_GT(pouch->transform().position().y - start.y, 0.8f) << "the pouch hangs at the hip";
  rig->getComponent<CharacterController>()->move(Vec3(0.0f, 0.0f, 2.0f));
  runFor(1.0);
  EXPECT_LT(glm::distance(stone->transform().position(), pouch->transform().position()), 0.05f) << "it rode along";
  EXPECT_NEAR(rig->transform().position().y, start.y, 5e-3f) << "the stone in the pouch lifted the player";

  // Taken out again by the hand, which then holds it before the chest.
  const Vec3 stood = rig->transform().position();
  leftHandAt(pouch->transform().position());
  runFrames(3);
  device().setAxis(Controller::LeftTouch, Axis1D::PrimaryHandTrigger, 1.0f);
  runFrames(3);
  VRGrabObject& grab = *stone->getComponent<VRGrabObject>();
  ASSERT_TRUE(grab.grabScript);
  EXPECT_EQ(&grab.grabScript->object(), scene().findPath("PlayerRig/TrackingSpace/LeftHandAnchor"));
  device().setHandPose(Controller::LeftTouch, Vec3(-0.1f, 1.3f, 0.3f), Quat(1, 0, 0, 0));
  runFor(0.5);
  EXPECT_EQ(stone->transform().parent(), &grab.grabScript->transform());
  EXPECT_LT(glm::distance(rig->transform().position(), stood), 5e-3f) << "taking it out moved the player";
}

// Where a hand may hold something, in the tracking space: at the feet, the knee and the right hip
// (the pouch is on the left; all inside the body's capsule), before the chest, overhead and out at
// arm's length.
const std::vector<std::pair<std::string, Vec3>> kHoldSpots = {
    {"feet", {0.1f, 0.12f, 0.1f}}, {"knee", {-0.15f, 0.5f, 0.15f}},  {"hip", {0.25f, 0.9f, 0.0f}},
    {"chest", {0.0f, 1.3f, 0.3f}}, {"overhead", {0.0f, 2.1f, 0.0f}}, {"arm's length", {-0.7f, 1.1f, 0.2f}},
};

TEST_P(WorldFixtures, NothingHeldLiftsOrPushesThePlayer) {
  runFor(2.5);
  Transform& body = rig->transform();
  const Vec3 start = body.position();
  const std::vector<Vec3> emptyHanded = walk();
  for (const Vec3& p : emptyHanded) ASSERT_NEAR(p.y, start.y, 1e-3f) << "the walk crosses something";
  const Transform& space = scene().findPath("PlayerRig/TrackingSpace")->transform();
  int held = 0;
  std::vector<Ref<VRGrabObject>> nearby;
  for (VRGrabObject* grab : scene().findAll<VRGrabObject>()) {
    const Transform& t = grab->transform();
    // Seeds are held like the rest but sprout and are gone once let go.
    if (grab->isLocked || grab->isHandle || t.parent() || grab->getComponent<SeedScript>()) continue;
    if (flat(t.position(), start) < 2.0f) nearby.emplace_back(grab);
  }
  for (const Ref<VRGrabObject>& grab : nearby) {
    const std::string name = grab->object().path();
    Transform& t = grab->transform();
    const Vec3 rest = t.position();
    for (const auto& [spot, at] : kHoldSpots) {
      SCOPED_TRACE(name + " held at the " + spot);
      body.setPosition(start);
      leftHandAt(rest);
      runFrames(3);
      device().setAxis(Controller::LeftTouch, Axis1D::PrimaryHandTrigger, 1.0f);
      runFrames(2);
      ASSERT_TRUE(grab->isGrabbed);
      const Vec3 from = space.inverseTransformPoint(rest);
      for (int i = 1; i <= 10; ++i) {
        device().setHandPose(Controller::LeftTouch, glm::mix(from, at, i / 10.0f), Quat(1, 0, 0, 0));
        runFrames(1);
      }
      runFrames(5);
      EXPECT_LT(glm::distance(body.position(), start), 1e-3f) << "holding it moved the player";
      body.setPosition(start);
      const std::vector<Vec3> holding = walk();
      for (std::size_t i = 0; i < holding.size(); ++i) {
        ASSERT_LT(glm::distance(holding[i], emptyHanded[i]), 1e-3f)
            << "frame " << i << " of the walk: at " << holding[i].x << ", " << holding[i].y << ", " << holding[i].z;
      }
      device().setAxis(Controller::LeftTouch, Axis1D::PrimaryHandTrigger, 0.0f);
      runFrames(3);
      if (grab->isSticky) {  // let go by the next press
        device().setAxis(Controller::LeftTouch, Axis1D::PrimaryHandTrigger, 1.0f);
        runFrames(2);
        device().setAxis(Controller::LeftTouch, Axis1D::PrimaryHandTrigger, 0.0f);
        runFrames(2);
      }
      ASSERT_FALSE(grab->isGrabbed);
      t.setPositionAndRotation(rest, t.rotation());  // back where it lay, for the next hold
      if (Rigidbody* r = grab->yourBody.get()) r->setVelocity(Vec3(0.0f));
      runFrames(2);
      ++held;
    }
  }
  EXPECT_GE(held, 3 * static_cast<int>(kHoldSpots.size()));
}

TEST_P(WorldFixtures, BothHandsAreJointedWithRoundedFingersAndNoPieceIsABox) {
  for (const char* side : {"Left", "Right"}) {
    SceneObject* model =
        scene().findPath(std::string("PlayerRig/TrackingSpace/") + side + "HandAnchor/" + side + "HandModel");
    ASSERT_NE(model, nullptr) << side;
    auto* hand = model->getComponent<HandModel>();
    ASSERT_NE(hand, nullptr) << side << " hand is not the jointed model";
    for (const auto& finger : hand->joints()) {
      for (Transform* joint : finger) ASSERT_NE(joint, nullptr) << side;
    }
    const auto pieces = model->getComponentsInChildren<MeshFilter>();
    ASSERT_EQ(pieces.size(), 16u) << side;
    for (const MeshFilter* piece : pieces) {
      ASSERT_TRUE(piece->sharedMesh) << side;
      // A box has 24 corners; a rounded piece has hundreds.
      EXPECT_GT(piece->sharedMesh->vertices.size(), 24u) << side << " " << piece->object().name();
    }
  }
}

TEST_P(WorldFixtures, EveryAnimalAndBirdIsModelledNotABox) {
  for (const MeshFilter* piece : scene().findAll<MeshFilter>()) {
    const bool animal =
        piece->object().getComponentInParent<HerdAgent>() || piece->object().getComponentInParent<BirdFlock>();
    if (!animal || !piece->sharedMesh) continue;
    // Antlers, horns and bells are small plain shapes; every body part is generated.
    const std::string& name = piece->object().name();
    if (name.starts_with("Antler") || name.starts_with("Horn") || name == "Bell") continue;
    EXPECT_GT(piece->sharedMesh->vertices.size(), 40u) << piece->object().name() << ": " << piece->sharedMesh->name();
  }
}

std::string worldName(const ::testing::TestParamInfo<std::string>& world) { return world.param; }

INSTANTIATE_TEST_SUITE_P(Shipped, WorldFixtures,
                         ::testing::Values("Meadow", "ForestLake", "NightShore", "MountainValley"), worldName);

}  // namespace
}  // namespace fernway::testing
