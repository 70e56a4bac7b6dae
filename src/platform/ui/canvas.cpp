/*
 * Binds each public field of a label to the name it is described under, after a one-line summary.
 */
#include "platform/ui/canvas.hpp"

namespace fernway {

void Text::describe(Describer<Text>& d) {
  d.summary("A line of text drawn in the world on its object's canvas");
  d.field("text", &Text::text)
      .field("fontSize", &Text::fontSize)
      .field("color", &Text::color)
      .field("size", &Text::size)
      .field("alignment", &Text::alignment);
}

}  // namespace fernway
