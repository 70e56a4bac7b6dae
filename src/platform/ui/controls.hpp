#pragma once
// Interface controls on a world-space canvas. Each control is a rect of `size` canvas units
// centred on its object, in the object's local x-y plane, facing along its -z (towards a viewer
// who looks along +z). A pointer's ray enters, leaves, presses and drags them; setting a value
// from code notifies the listeners only when the value changes, as a user change does.

#include <string>
#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/event.hpp"
#include "platform/math/math.hpp"
#include "platform/render/material.hpp"

namespace fernway {

// What every control shares: its rect, and the pointer's enter and exit.
class UiControl : public Component {
 public:
  Vec2 size{160.0f, 30.0f};
  Color color{0.86f, 0.84f, 0.78f, 1.0f};  // the face; lighter while hovered, darker while pressed
  bool interactable = true;
  Event<> onPointerEnter;
  Event<> onPointerExit;

  // Where a ray meets the rect (or, unbounded, the rect's plane), in the object's local plane,
  // and how far along the ray.
  struct Hit {
    Vec2 local{0.0f};
    Vec3 point{0.0f};
    float distance = -1.0f;  // negative: missed
  };
  Hit raycast(const Vec3& origin, const Vec3& direction, bool withinRect = true) const;

  bool hovered() const { return hovered_; }
  bool pressed() const { return pressed_; }

  void onEnable() override;
  void onDisable() override;

  // From the pointer.
  void pointerEnter();
  void pointerExit();
  virtual void pointerDown(Vec2 local);
  virtual void pointerDrag(Vec2 /*local*/) {}
  // `over`: the ray still meets this control.
  virtual void pointerUp(Vec2 local, bool over);

 protected:
  // `colorDoc` and `interactableDoc`: what the colour paints and what interactable does on C.
  template <class C>
  static void describeControl(Describer<C>& d, const char* colorDoc, const char* interactableDoc) {
    d.field("size", static_cast<Vec2 C::*>(&UiControl::size))
        .doc("width and height of its rect in the canvas's units, centred on its object")
        .field("color", static_cast<Color C::*>(&UiControl::color))
        .doc(colorDoc)
        .field("interactable", static_cast<bool C::*>(&UiControl::interactable))
        .doc(interactableDoc)
        .field("onPointerEnter", static_cast<Event<> C::*>(&UiControl::onPointerEnter))
        .doc("raised when a pointer's ray comes onto it")
        .field("onPointerExit", static_cast<Event<> C::*>(&UiControl::onPointerExit))
        .doc("raised when a pointer's ray leaves it, or that pointer passes to the other hand");
  }

 private:
  bool hovered_ = false;
  bool pressed_ = false;
};

// A flat rect, coloured or showing a picture tinted by its colour: panels, backgrounds and the
// pictures on cards. Not interactive.
class Image : public Component {
  FERNWAY_COMPONENT(Image)

 public:
  Vec2 size{160.0f, 30.0f};
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  AssetRef<Texture> texture;

  static void describe(Describer<Image>& d);
};

// Clicked by a press and a release on it.
class UiButton : public UiControl {
  FERNWAY_COMPONENT(UiButton)

 public:
  Event<> onClick;

  static void describe(Describer<UiButton>& d);
  void Click();
  void pointerUp(Vec2 local, bool over) override;
};

class Toggle;

// Toggles of one group are exclusive: switching one on switches the others off.
class ToggleGroup : public Component {
  FERNWAY_COMPONENT(ToggleGroup)

 public:
  // Whether a click may switch off the one toggle that is on.
  bool allowSwitchOff = false;

  static void describe(Describer<ToggleGroup>& d);
  std::vector<Toggle*> toggles() const;
};

class Toggle : public UiControl {
  FERNWAY_COMPONENT(Toggle)

 public:
  bool isOn = false;
  Ref<ToggleGroup> group;
  std::string label;
  Event<bool> onValueChanged;

  static void describe(Describer<Toggle>& d);

  // Notifies onValueChanged when the state changes; switching on switches the group's others off.
  void setIsOn(bool on);
  void SetIsOn(bool on) { setIsOn(on); }
  void pointerUp(Vec2 local, bool over) override;
};

class Slider : public UiControl {
  FERNWAY_COMPONENT(Slider)

 public:
  float minValue = 0.0f;
  float maxValue = 1.0f;
  float value = 0.0f;
  bool wholeNumbers = false;
  Event<float> onValueChanged;
  Event<> onDragBegin;
  Event<> onDragEnd;

  static void describe(Describer<Slider>& d);

  // Clamps into the range (rounded when wholeNumbers); notifies when the value changes. A value
  // that is not a number is ignored.
  void setValue(float v);
  void SetValue(float v) { setValue(v); }
  // 0 at minValue, 1 at maxValue.
  float normalizedValue() const;
  bool dragging() const { return dragging_; }

  void pointerDown(Vec2 local) override;
  void pointerDrag(Vec2 local) override;
  void pointerUp(Vec2 local, bool over) override;

 private:
  void valueAt(Vec2 local);
  bool dragging_ = false;
};

// The rect size of an object's control, image or text; null when it has none.
Vec2* rectSizeOf(SceneObject& object);

// Places its object's rect within the parent's rect. The anchors are fractions of the parent's
// rect ((0, 0) its lower left corner, (1, 1) its upper right). Along an axis whose two anchors
// differ the rect stretches with the parent, plus `sizeDelta`; where they are equal its size
// is `sizeDelta` (so anchors stretched across keep the height set here). `anchoredPosition`
// moves the rect's centre from the middle of its anchors. Applied before the first frame and
// after every frame's updates; without a parent rect it does nothing.
class RectTransform : public Component {
  FERNWAY_COMPONENT(RectTransform)

 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 anchoredPosition{0.0f};
  Vec2 sizeDelta{100.0f, 100.0f};

  static void describe(Describer<RectTransform>& d);

  void apply();
  void onStart() override { apply(); }
  void onLateFrame() override { apply(); }
};

// A vertical list: its active children are laid out top to bottom from the list's top edge,
// `spacing` apart, each keeping its own height and stretched to the list's width; a vertical
// drag scrolls them.
class ScrollList : public UiControl {
  FERNWAY_COMPONENT(ScrollList)

 public:
  float spacing = 4.0f;
  float scroll = 0.0f;  // canvas units scrolled down from the top

  static void describe(Describer<ScrollList>& d);

  // Places the children for the current scroll; the longest scroll there is.
  float layout();
  void pointerDown(Vec2 local) override;
  void pointerDrag(Vec2 local) override;

  void onLateFrame() override { layout(); }

 private:
  float dragFrom_ = 0.0f;
  float scrollFrom_ = 0.0f;
};

}  // namespace fernway
