#pragma once

#include <string>

#include "platform/core/component.hpp"
#include "platform/math/math.hpp"

namespace fernway {

// A world-space surface for interface elements. Its object's transform places it in the world;
// one canvas unit is one unit of that transform (a scale of 0.001 makes units millimetres).
class Canvas : public Component {
  FERNWAY_COMPONENT(Canvas)

 public:
  static void describe(Describer<Canvas>& d) {
    d.summary("A surface in the world for Text on its children; its object's scale sets the units");
  }
};

enum class TextAnchor { UpperLeft = 0, UpperCenter, MiddleLeft, MiddleCenter, LowerLeft, LowerCenter };
FERNWAY_ENUM(TextAnchor, UpperLeft, UpperCenter, MiddleLeft, MiddleCenter, LowerLeft, LowerCenter)

// A label on a canvas: `text` laid out in a rect of `size` canvas units centred on its object,
// wrapped at the rect's width, in lines `fontSize` units high. Drawn only under a Canvas.
class Text : public Component {
  FERNWAY_COMPONENT(Text)

 public:
  std::string text;
  int fontSize = 14;
  Color color{0.2f, 0.2f, 0.2f, 1.0f};
  Vec2 size{160.0f, 30.0f};
  TextAnchor alignment = TextAnchor::MiddleCenter;

  static void describe(Describer<Text>& d);
};

}  // namespace fernway
