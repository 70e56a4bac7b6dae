/*
 * Hit-tests the rects of canvas controls, turns a pointer's press, drag and release into clicks,
 * switches, slider values and scrolling, and lays rects out by anchors or in a list. An enabled
 * control joins WorldPointer, which casts rays at it and calls its enter, down, drag, up and exit
 * hooks with positions in the control's own plane, (0, 0) being its centre. Overrides of the down
 * and up hooks call UiControl's version too, which keeps the shared pressed flag. Layout writes
 * straight into the sizes that rectSizeOf hands out, so it replaces what was set there before.
 */
#include "platform/ui/controls.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/core/engine.hpp"
#include "platform/core/scene.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/world_button.hpp"

namespace fernway {

UiControl::Hit UiControl::raycast(const Vec3& origin, const Vec3& direction, bool withinRect) const {
  // The ray is moved into the object's space, where the rect lies in the plane z = 0. `d` is left
  // unnormalised, so it carries the object's scale and `t` counts in lengths of `direction`: with
  // o.z = -500 and d.z = 1000, t is 0.5.
  const Vec3 o = transform().inverseTransformPoint(origin);
  const Vec3 d = transform().inverseTransformPoint(origin + direction) - o;
  Hit hit;
  // A ray parallel to the plane would divide by nearly zero below; it counts as a miss, which the
  // untouched Hit reports by its distance of -1.
  if (std::fabs(d.z) < 1e-9f) return hit;
  const float t = -o.z / d.z;
  // The plane lies behind the ray's origin.
  if (t < 0.0f) return hit;
  const Vec3 p = o + d * t;
  const Vec2 half = glm::abs(size) * 0.5f;
  // Skipped for a held control, so that a drag goes on after the ray has slid off the rect.
  if (withinRect && (std::fabs(p.x) > half.x || std::fabs(p.y) > half.y)) return hit;
  hit.local = Vec2(p.x, p.y);
  hit.point = transform().transformPoint(p);
  // Measured between world points, so that controls on canvases of different scales can be
  // compared with each other and with world buttons.
  hit.distance = glm::length(hit.point - origin);
  return hit;
}

// `*this` is a UiControl here whatever the derived type, which puts every kind of control in the
// same list. A subclass that overrides onEnable or onDisable has to call these, or it is not
// joined or withdrawn.
void UiControl::onEnable() { WorldPointer::join(*this); }
void UiControl::onDisable() { WorldPointer::leave(*this); }

void UiControl::pointerEnter() {
  hovered_ = true;
  onPointerEnter.invoke();
}

void UiControl::pointerExit() {
  hovered_ = false;
  // Leaving also drops the press: a button or toggle that the ray leaves and comes back to before
  // the release does nothing on that release. A slider keeps its drag, which it tracks in
  // dragging_.
  pressed_ = false;
  onPointerExit.invoke();
}

void UiControl::pointerDown(Vec2) { pressed_ = true; }
void UiControl::pointerUp(Vec2, bool) { pressed_ = false; }

void Image::describe(Describer<Image>& d) {
  d.summary("A flat rect on a canvas, coloured or showing a picture: panels, backgrounds, pictures; not interactive");
  d.field("size", &Image::size)
      .doc("width and height in the canvas's units (millimetres at the usual scale 0.001)")
      .field("color", &Image::color)
      .doc(
          "its colour, or the tint of its picture (white shows the picture as it is); alpha below 1 lets what is "
          "behind show through")
      .field("texture", &Image::texture)
      .doc("a picture stretched over the rect, top row at the top (a texture asset, such as one read from a file)");
}

void UiButton::describe(Describer<UiButton>& d) {
  d.summary("A button on a canvas, clicked by pulling and letting go of the index trigger while pointing at it");
  // Registers the fields all controls share; only the texts for colour and interactable differ
  // from one control to the next.
  describeControl(d, "the colour of its face: lighter while pointed at, darker while pressed",
                  "false: drawn darker, and a press and release on it clicks nothing");
  d.field("onClick", &UiButton::onClick).doc("raised on each click, and by Click").method("Click", &UiButton::Click);
}

// Does not look at `interactable`, which only pointerUp checks: a call from code raises onClick on
// a disabled button too.
void UiButton::Click() {
  engine().log().info(fmt::format("Button '{}' clicked", object().path()));
  onClick.invoke();
}

void UiButton::pointerUp(Vec2 local, bool over) {
  // Read before the base call, which clears the flag.
  const bool wasPressed = pressed();
  UiControl::pointerUp(local, over);
  if (wasPressed && over && interactable) Click();
}

void ToggleGroup::describe(Describer<ToggleGroup>& d) {
  d.summary("Makes the Toggles that name it exclusive: switching one on switches the others off");
  d.field("allowSwitchOff", &ToggleGroup::allowSwitchOff)
      .doc("true: a click on the toggle that is on switches it off, leaving none on; false: it stays on");
}

// Membership is recorded only in each toggle's `group`, so the scene is searched anew on every
// call and a toggle whose group was changed is counted correctly at once.
std::vector<Toggle*> ToggleGroup::toggles() const {
  std::vector<Toggle*> out;
  for (Toggle* t : scene().findAll<Toggle>()) {
    if (t->group.get() == this) out.push_back(t);
  }
  return out;
}

void Toggle::describe(Describer<Toggle>& d) {
  d.summary("A check box on a canvas that a pointer's click switches on and off");
  describeControl(d, "the colour of its box: lighter while pointed at, darker while pressed",
                  "false: drawn darker, and clicks do not switch it");
  d.field("isOn", &Toggle::isOn)
      .doc("on: its box shows the check")
      .field("group", &Toggle::group)
      .doc("the ToggleGroup it belongs to, in which one toggle at a time is on; none: it switches on its own")
      .field("label", &Toggle::label)
      .doc("a name for it that nothing draws or reads: a Text beside it shows words")
      .field("onValueChanged", &Toggle::onValueChanged)
      .doc("raised with the new state each time it changes: by a click, by its group or from code")
      .method("SetIsOn", &Toggle::SetIsOn);
}

void Toggle::setIsOn(bool on) {
  if (on == isOn) return;
  // Set before the others are switched off, so their listeners already see this toggle on. With A
  // on and B clicked, A's listeners hear false first, then B's hear true. The nested calls pass
  // false and so never reach this branch again.
  isOn = on;
  if (on && group) {
    for (Toggle* other : group->toggles()) {
      if (other != this) other->setIsOn(false);
    }
  }
  onValueChanged.invoke(on);
}

void Toggle::pointerUp(Vec2 local, bool over) {
  const bool wasPressed = pressed();
  UiControl::pointerUp(local, over);
  if (!wasPressed || !over || !interactable) return;
  // The one toggle on in an exclusive group stays on.
  if (isOn && group && !group->allowSwitchOff) return;
  setIsOn(!isOn);
}

void Slider::describe(Describer<Slider>& d) {
  d.summary("A slider on a canvas: a pointer presses or drags along it to pick a value between its two ends");
  describeControl(d,
                  "the colour of its knob: lighter while pointed at, darker while pressed; the track is a darker shade",
                  "false: drawn darker, and a pointer cannot move it");
  d.field("minValue", &Slider::minValue)
      .doc("the value at its left end")
      .field("maxValue", &Slider::maxValue)
      .doc("the value at its right end")
      .field("value", &Slider::value)
      .doc("the value now, which the knob shows; the pointer and SetValue keep it between the ends")
      .field("wholeNumbers", &Slider::wholeNumbers)
      .doc("true: the pointer and SetValue round the value to a whole number")
      .field("onValueChanged", &Slider::onValueChanged)
      .doc("raised with the new value each time it changes: by the pointer or from code")
      .field("onDragBegin", &Slider::onDragBegin)
      .doc("raised when a pointer presses it")
      .field("onDragEnd", &Slider::onDragEnd)
      .doc("raised when that pointer lets go, the value staying where it was let go")
      .method("SetValue", &Slider::SetValue);
}

void Slider::setValue(float v) {
  // NaN fails every comparison, so it would pass through the clamp and then count as a change on
  // every call.
  if (std::isnan(v)) return;
  // minValue may be the larger end, for a slider that falls from left to right, but std::clamp
  // needs its bounds in order.
  const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  // Compared after rounding: on a whole-number slider from 0 to 10, a drag from 3.2 to 3.4 stays
  // at 3 and notifies nobody.
  if (v == value) return;
  value = v;
  onValueChanged.invoke(v);
}

float Slider::normalizedValue() const {
  // Equal ends would divide by zero. Reversed ends work: from 10 down to 0, the value 7.5 gives
  // -2.5 / -10 = 0.25. The clamp covers a `value` written directly to the field, past the ends.
  if (maxValue == minValue) return 0.0f;
  return std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::valueAt(Vec2 local) {
  const float width = std::fabs(size.x);
  if (width <= 0.0f) return;
  // local.x is counted from the centre, so half a width is added: at x = 40 on a slider 160 wide,
  // t is 40 / 160 + 0.5 = 0.75. Beyond either end it stays at that end's value.
  const float t = std::clamp(local.x / width + 0.5f, 0.0f, 1.0f);
  setValue(minValue + t * (maxValue - minValue));
}

void Slider::pointerDown(Vec2 local) {
  UiControl::pointerDown(local);
  if (!interactable) return;
  dragging_ = true;
  // Raised before valueAt, so listeners hear of the drag before its first value.
  onDragBegin.invoke();
  valueAt(local);
}

void Slider::pointerDrag(Vec2 local) {
  if (dragging_) valueAt(local);
}

void Slider::pointerUp(Vec2 local, bool over) {
  UiControl::pointerUp(local, over);
  // A press made while not interactable began no drag, so it ends none. Otherwise the drag ends
  // wherever the ray is, `over` or not, and the value stays as the last drag left it.
  if (!dragging_) return;
  dragging_ = false;
  onDragEnd.invoke();
}

void ScrollList::describe(Describer<ScrollList>& d) {
  d.summary(
      "A vertical list on a canvas: its active children stacked from its top edge at its width, scrolled by a drag");
  describeControl(d, "the colour of its background, drawn a shade darker",
                  "not used: a list scrolls and looks the same either way");
  d.field("spacing", &ScrollList::spacing)
      .doc("the gap between two children, in the canvas's units")
      .field("scroll", &ScrollList::scroll)
      .doc("canvas units scrolled down from the top; kept between 0 and how far the children reach below its rect");
}

// The pointer leads into the component itself, so callers resize the rect by writing through it.
// On an object with several of these a control comes before a text, and a text before an image.
Vec2* rectSizeOf(SceneObject& object) {
  if (auto* c = object.getComponent<UiControl>()) return &c->size;
  if (auto* t = object.getComponent<Text>()) return &t->size;
  if (auto* i = object.getComponent<Image>()) return &i->size;
  return nullptr;
}

void RectTransform::describe(Describer<RectTransform>& d) {
  d.summary("Places and sizes its object's rect within its parent's rect by anchors, again after every frame");
  d.field("anchorMin", &RectTransform::anchorMin)
      .doc(
          "lower left corner of the anchors, as fractions of the parent's rect: (0, 0) its lower left, (1, 1) its "
          "upper right")
      .field("anchorMax", &RectTransform::anchorMax)
      .doc(
          "upper right corner of the anchors, as the same fractions; where it differs from anchorMin the rect "
          "stretches with the parent")
      .field("anchoredPosition", &RectTransform::anchoredPosition)
      .doc("canvas units from the middle of the anchors to the rect's centre")
      .field("sizeDelta", &RectTransform::sizeDelta)
      .doc("canvas units added to the anchors' span: the rect's size along an axis where the two anchors are equal");
}

void RectTransform::apply() {
  Transform* parent = transform().parent();
  const Vec2* parentSize = parent ? rectSizeOf(parent->object()) : nullptr;
  Vec2* size = rectSizeOf(object());
  if (!parentSize || !size) return;
  const Vec2 p = glm::abs(*parentSize);
  // The anchors' corners, measured from the parent's centre. In a parent of 400 by 200, anchors
  // (0, 0.5) and (1, 0.5) give lo = (-200, 0) and hi = (200, 0); a sizeDelta of (-20, 30) then
  // makes the rect 380 by 30.
  const Vec2 lo = -p * 0.5f + anchorMin * p, hi = -p * 0.5f + anchorMax * p;
  *size = glm::max(hi - lo + sizeDelta, Vec2(0.0f));
  const Vec2 centre = (lo + hi) * 0.5f + anchoredPosition;
  // Only x and y come from the anchors; the depth set on the object is kept.
  transform().setLocalPosition(Vec3(centre, transform().localPosition().z));
}

float ScrollList::layout() {
  std::vector<std::pair<Transform*, Vec2*>> rows;
  float content = 0.0f;
  for (Transform* t : transform().children()) {
    Vec2* rect = rectSizeOf(t->object());
    // Children without a rect, and inactive ones, take no room and are not moved.
    if (!rect || !t->object().activeSelf()) continue;
    rows.emplace_back(t, rect);
    content += rect->y + (rows.size() > 1 ? spacing : 0.0f);
  }
  // Three rows of 30 with a spacing of 4 make 98; in a list 60 high the longest scroll is 38,
  // which brings the last row's lower edge to the list's. Content that fits gives 0.
  const float longest = std::max(0.0f, content - size.y);
  scroll = std::clamp(scroll, 0.0f, longest);
  float y = size.y * 0.5f + scroll;  // scrolled down: the content moves up
  for (auto& [t, rect] : rows) {
    rect->x = size.x;
    // `y` is the row's top edge while positions are centres, hence the half height.
    t->setLocalPosition(Vec3(0.0f, y - rect->y * 0.5f, t->localPosition().z));
    y -= rect->y + spacing;
  }
  return longest;
}

void ScrollList::pointerDown(Vec2 local) {
  UiControl::pointerDown(local);
  // The drag is measured from these two, not from the frame before, so clamping adds up no error:
  // after a pull past the end, the pointer has to come back over the excess before the list moves
  // again.
  dragFrom_ = local.y;
  scrollFrom_ = scroll;
}

void ScrollList::pointerDrag(Vec2 local) {
  // Dragging up moves the content up, to the entries further down.
  scroll = scrollFrom_ + (local.y - dragFrom_);
  // Clamps the new scroll and moves the children at once, without waiting for onLateFrame.
  layout();
}

}  // namespace fernway
