#pragma once
// What the window shows under the cursor: the line of sight through the cursor's pixel, and how
// far along it the first thing a hand's ray can work lies. The mouse's hand aims its ray at that
// point, so that the ray meets what the cursor is over.

#include <vector>

#include "platform/core/engine.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/world_button.hpp"

namespace fernway::desktop {

struct SightLine {
  Vec3 origin{0.0f};
  Vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
};

// Where a pixel lies in the window's view: the eye it is seen by and where within that eye's
// image, from −1 to 1 across (left to right) and up (bottom to top).
struct ViewPoint {
  int eye = -1;  // −1: the single view; 0, 1: the left and right eye of --stereo
  Vec2 ndc{0.0f};
};

// `pixel` from the window's top left, in a window of `size` pixels. With `stereo` the window
// shows the simulated headset's two eyes side by side (the left eye on the left).
ViewPoint viewPointOf(Vec2 pixel, Vec2 size, bool stereo);

// The line from the eye through `at`, for the view camera (of `fieldOfView` degrees, vertical) at
// `eyePosition`/`eyeRotation` in the world, drawn into a window of `size` pixels.
SightLine sightLine(float fieldOfView, const Vec3& eyePosition, const Quat& eyeRotation, const ViewPoint& at,
                    Vec2 size);

// Finds, along a line of sight, the nearest thing a hand's ray works: a canvas control, or
// the plane of its canvas close by (so that a ray aimed between two buttons meets neither), a
// world button, or a collider the rays see. Keeps its lists from frame to frame.
class PointablePicker {
 public:
  // Distance along `line`; `reach` when nothing is nearer.
  float distance(const Scene& scene, const PhysicsWorld* physics, const SightLine& line, float reach);

 private:
  std::vector<UiControl*> controls_;
  std::vector<WorldButton*> buttons_;
};

}  // namespace fernway::desktop
