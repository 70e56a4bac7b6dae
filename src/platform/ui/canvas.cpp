#include "platform/ui/canvas.hpp"

namespace fernway {

void Text::describe(Describer<Text>& d) {
  d.field("text", &Text::text)
      .field("fontSize", &Text::fontSize)
      .field("color", &Text::color)
      .field("size", &Text::size)
      .field("alignment", &Text::alignment);
}

}  // namespace fernway
