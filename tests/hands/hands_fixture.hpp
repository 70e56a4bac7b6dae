#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hands/hands.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/render/renderers.hpp"
#include "platform/xr/headset.hpp"
#include "testing/engine_fixture.hpp"

namespace fernway::testing {

// A rig with two hands (trigger volumes tagged "TouchL"/"TouchR", each with a grab system and a
// model renderer it hides while holding) and a haptics helper; one physics step per frame.
class HandsFixture : public EngineFixture {
 protected:
  Headset& headset = engine.install<Headset>();
  PhysicsWorld& physics = engine.install<PhysicsWorld>();
  SimulatedHeadset& device = headset.simulated();
  SceneObject& rigObject = scene().createObject("Rig");
  CharacterController& rig = rigObject.addComponent<CharacterController>();
  VRSimpleGrabSystem& left = addHand("LeftHand", true, Vec3(-0.5f, 1.2f, 0.0f));
  VRSimpleGrabSystem& right = addHand("RightHand", false, Vec3(0.5f, 1.2f, 0.0f));

  HandsFixture() {
    engine.time().fixedDeltaTime = kDt;
    rigObject.transform().setPosition(Vec3(0.0f, 0.0f, -5.0f));
  }

  VRSimpleGrabSystem& addHand(const std::string& name, bool isLeft, const Vec3& position) {
    SceneObject& hand = scene().createObject(name);
    hand.setTag(isLeft ? "TouchL" : "TouchR");
    hand.transform().setPosition(position);
    auto& volume = hand.addComponent<SphereCollider>();
    volume.radius = 0.1f;
    volume.isTrigger = true;
    volume.refresh();
    auto& grab = hand.addComponent<VRSimpleGrabSystem>();
    grab.isLeft = isLeft;
    grab.myController = isLeft ? Controller::LeftTouch : Controller::RightTouch;
    grab.charController = rig;
    grab.hideInGrab = true;
    SceneObject& model = scene().createObject(name + " model", &hand.transform());
    grab.objectsToHide.push_back(Ref<Renderer>(&model.addComponent<MeshRenderer>()));
    return grab;
  }

  // A small ball with a body, floating unless `gravity`.
  VRGrabObject& addBall(const std::string& name, const Vec3& position, bool gravity = false) {
    SceneObject& o = scene().createObject(name);
    o.transform().setPosition(position);
    auto& sphere = o.addComponent<SphereCollider>();
    sphere.radius = 0.05f;
    sphere.refresh();
    o.addComponent<Rigidbody>().useGravity = gravity;
    return o.addComponent<VRGrabObject>();
  }
  HapticHelper& addHaptics() { return scene().createObject("Haptics").addComponent<HapticHelper>(); }

  // A trigger volume reports what it holds from its second step on (the first is the entry).
  void settle() { runFrames(1); }
  static Controller controllerOf(const VRSimpleGrabSystem& hand) { return hand.myController; }
  void press(const VRSimpleGrabSystem& hand) { device.setButton(controllerOf(hand), Button::PrimaryHandTrigger, true); }
  void release(const VRSimpleGrabSystem& hand) {
    device.setButton(controllerOf(hand), Button::PrimaryHandTrigger, false);
  }
  bool handShown(const VRSimpleGrabSystem& hand) const { return hand.objectsToHide.front()->enabled(); }
  void moveHand(VRSimpleGrabSystem& hand, const Vec3& by) { hand.transform().translate(by); }
};

}  // namespace fernway::testing
