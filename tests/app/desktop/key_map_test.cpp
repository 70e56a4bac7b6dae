#include <gmock/gmock.h>

#include "app/desktop/key_map.hpp"
#include "gl/gl_fixture.hpp"

namespace fernway::testing {
namespace {

using KeyMapPanelTest = GlFixture;

TEST_F(KeyMapPanelTest, TheKeyMapIsADarkPanelWithLightTextInTheTopLeft) {
  Camera& camera = addCamera();
  camera.backgroundColor = Color::white();
  desktop::KeyMapPanel& panel = renderer->addPass(gl::PassStage::Screen, std::make_unique<desktop::KeyMapPanel>());
  frame();
  EXPECT_TRUE(near(pixel(10, 10), {255, 255, 255, 255}));
  panel.setText("WWWW");
  frame();
  // The panel's corner, left of the text: dark over the white view.
  EXPECT_LT(pixel(9, 9)[0], 80);
  int lightest = 0;  // the glyphs, drawn light on the panel
  for (int y = 16; y < 34; ++y) {
    for (int x = 16; x < 60; ++x) lightest = std::max(lightest, pixel(x, y)[0]);
  }
  EXPECT_GT(lightest, 150);
  // Beyond the panel the view shows.
  EXPECT_TRUE(near(pixel(kWidth - 2, kHeight - 2), {255, 255, 255, 255}));
  panel.setText("");
  frame();
  EXPECT_TRUE(near(pixel(9, 9), {255, 255, 255, 255}));
}

// A line too long for the window wraps, and the panel reaches below its last wrapped line: every
// row that shows a letter has the panel's dark edge at its left.
TEST_F(KeyMapPanelTest, ThePanelGrowsWithTheLinesTheWindowWraps) {
  Camera& camera = addCamera();
  camera.backgroundColor = Color::white();
  desktop::KeyMapPanel& panel = renderer->addPass(gl::PassStage::Screen, std::make_unique<desktop::KeyMapPanel>());
  panel.setText("WW WW WW");  // one line of text, three in a window this narrow
  frame();
  int lettered = 0, lastLettered = 0;
  for (int y = 0; y < kHeight; ++y) {
    bool letter = false;
    for (int x = 12; x < kWidth - 12; ++x) letter = letter || (pixel(x, y)[0] > 150 && pixel(x, y)[0] < 250);
    if (!letter) continue;
    ++lettered;
    lastLettered = y;
    EXPECT_LT(pixel(9, y)[0], 80) << "row " << y << " shows letters outside the panel";
  }
  EXPECT_GT(lastLettered, 40) << "the text did not wrap onto further lines";
  EXPECT_GT(lettered, 0);
}

}  // namespace
}  // namespace fernway::testing
