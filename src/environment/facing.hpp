#pragma once
// Turning objects toward the viewer, a per-layer draw distance, and a keyboard toggle.

#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/keyboard.hpp"
#include "platform/core/ref.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/core/transform.hpp"
#include "platform/render/camera.hpp"

namespace fernway {

// The object tagged "MainCamera", or null.
SceneObject* mainCameraObject(const Scene& scene);

// Points its forward axis at the main camera every frame, world up kept up.
class KOVA_CameraFacing : public Component {
  FERNWAY_COMPONENT(KOVA_CameraFacing)

 public:
  static void describe(Describer<KOVA_CameraFacing>& d) {
    d.summary("Turns its forward axis to the main camera every frame, world up kept up");
  }
  void onFrame() override;

 private:
  Ref<SceneObject> camera_;
};

// While `isFacing`, starts a 2 s look-at tween toward `faceTo` every frame.
class Facing : public Component {
  FERNWAY_COMPONENT(Facing)

 public:
  Ref<SceneObject> faceTo;
  bool facePlayer = false;
  bool isFacing = false;
  static constexpr float kTurnSeconds = 2.0f;

  static void describe(Describer<Facing>& d);
  void onStart() override;
  void onFrame() override;
  void FaceObject();
};

// Faces the main camera once, or every physics step; `limitX` turns about the vertical only,
// smoothly, with its back to the camera.
class FacingAsset : public Component {
  FERNWAY_COMPONENT(FacingAsset)

 public:
  bool alwaysFace = false;
  bool limitX = false;
  Ref<Transform> target;
  bool onlyOnce = false;

  static void describe(Describer<FacingAsset>& d);
  void onStart() override;
  void onPhysicsStep() override;
  void FacePlayer(bool xOnly);
};

// Faces `lookAtCamera` (the main camera when not set) every frame, or once.
class LookAtCamera : public Component {
  FERNWAY_COMPONENT(LookAtCamera)

 public:
  Ref<Camera> lookAtCamera;
  bool lookOnlyOnAwake = false;

  static void describe(Describer<LookAtCamera>& d);
  void onStart() override;
  void onFrame() override;
  void LookCam();
};

// Gives the camera on its object a shorter draw distance for one layer.
class KOVA_CullLayer : public Component {
  FERNWAY_COMPONENT(KOVA_CullLayer)

 public:
  int cullLayer = 10;
  int cullDistance = 20;

  static void describe(Describer<KOVA_CullLayer>& d);
  void onStart() override;
};

// A developer key that hides and shows a group of objects; the first press hides them.
class ToggleObjects : public Component {
  FERNWAY_COMPONENT(ToggleObjects)

 public:
  Key myKey = Key::T;
  std::vector<Ref<SceneObject>> ThingsToToggle;
  bool isOn = true;

  static void describe(Describer<ToggleObjects>& d);
  void onStart() override;
  void onFrame() override;
  void ToggleThings();
};

}  // namespace fernway
