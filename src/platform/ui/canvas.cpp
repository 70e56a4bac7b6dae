/*
 * Describes the fields of the world-space label to a Describer, pairing each name with its member
 * and a line of help.
 */
#include "platform/ui/canvas.hpp"

namespace fernway {

void Text::describe(Describer<Text>& d) {
  d.summary("A line of text drawn in the world on its object's canvas");
  // The name is a string apart from the member pointer, so renaming a member leaves it unchanged.
  d.field("text", &Text::text)
      .doc("what it says; a line break starts a new line")
      .field("fontSize", &Text::fontSize)
      .doc("the height of a line, in the canvas's units")
      .field("color", &Text::color)
      .doc("the colour of the letters")
      .field("size", &Text::size)
      .doc("width and height of its rect in the canvas's units, centred on its object; lines wrap at the width")
      .field("alignment", &Text::alignment)
      .doc("where in the rect the lines sit");
}

}  // namespace fernway
