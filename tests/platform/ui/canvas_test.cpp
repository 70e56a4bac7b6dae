#include <gmock/gmock.h>

#include "platform/ui/canvas.hpp"

namespace fernway::testing {
namespace {

// Scene files set these by name; a renamed field would break every scene that sets it.
TEST(CanvasDescribeTest, DesignerFieldsAreDescribedByName) {
  const TypeInfo& text = typeInfoOf<Text>();
  for (const char* field : {"text", "fontSize", "color", "size", "alignment"}) {
    EXPECT_NE(text.findField(field), nullptr) << text.name << "." << field;
  }
  EXPECT_TRUE(text.create) << text.name;
}

}  // namespace
}  // namespace fernway::testing
