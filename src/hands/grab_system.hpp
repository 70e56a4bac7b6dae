#pragma once

#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/reflection.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/physics/character_controller.hpp"
#include "platform/render/renderers.hpp"
#include "platform/xr/controller.hpp"

namespace fernway {

class VRGrabObject;

// One hand's grabbing: keeps a candidate grabbable (touched by the hand's trigger volume or,
// with `useRanged`, hit by its ray), hands it to the grabbable's PickUp on the grab button's
// press and asks it to drop on the release (a sticky one on the next press).
class VRSimpleGrabSystem : public Component {
  FERNWAY_COMPONENT(VRSimpleGrabSystem)
 public:
  bool hideInGrab = false;
  std::vector<Ref<Renderer>> objectsToHide;
  bool isLeft = false;
  bool useRanged = false;
  bool alwaysTeleportToHand = false;
  bool rangedOnHandles = false;
  float grabDistance = 0.0f;
  Ref<SceneObject> grabTrackingVisual;
  Ref<SceneObject> pickVisual;
  Ref<CharacterController> charController;
  Controller myController = Controller::LeftTouch;
  Button GrabButton = Button::PrimaryHandTrigger;

  // State read by grabbables, hand animation and culling.
  bool inGrab = false;
  Ref<VRGrabObject> pickedObject;
  Ref<VRGrabObject> grabObject;

  static void describe(Describer<VRSimpleGrabSystem>& d);

  void Grab();
  void Drop();
  void DropImmediate();
  void DelayNulls();
  void ObjectIsSelected(bool toOn);
  void ToggleHideInGrab(bool visual);
  void RangeGrab();
  void PickVisualShow(const Vec3& point);
  void PickVisualHide();
  void TrackingVisualShow();
  void TrackingVisualHide();

  bool stuck() const { return isStuck; }
  SceneObject* rangedPoint() const { return rangedGrabPoint.get(); }

  void onStart() override;
  void onFrame() override;
  void onTriggerStay(Collider& other) override;
  void onTriggerExit(Collider& other) override;
  void onDisable() override;

 private:
  Transform& grabPoint() const { return grabTransform ? *grabTransform : transform(); }

  Ref<SceneObject> rangedGrabPoint;
  bool isStuck = false;
  Transform* grabTransform = nullptr;  // this hand's own transform, which lives as long as it
  bool inGrabRange = false;
};

}  // namespace fernway
