/*
 * Checks that one settings page at a time replaces the settings' own controls while the tabs stay
 * visible. The fixture builds a settings object with four children and hands two of them to
 * SettingsPages as pages and one as the tabs. The tests call Open() and Back(), or hide and show
 * the settings, then compare which children are active.
 */
#include <gmock/gmock.h>

#include "shell/settings_pages.hpp"
#include "shell_fixture.hpp"

namespace fernway::testing {
namespace {

class SettingsPagesTest : public ShellFixture {
 protected:
  SceneObject& settings = scene().createObject("Settings");
  // Neither a page nor the tabs, this child stands for the settings' own controls, which are
  // hidden while a page is open.
  SceneObject& slider = scene().createObject("Slider", &settings.transform());
  SceneObject& tabs = scene().createObject("Tabs", &settings.transform());
  SceneObject& comfort = scene().createObject("Comfort", &settings.transform());
  SceneObject& sound = scene().createObject("Sound", &settings.transform());
  SettingsPages* pages = nullptr;

  SettingsPagesTest() {
    comfort.setActive(false);
    sound.setActive(false);
    auto p = std::make_unique<SettingsPages>();
    // The order gives the page numbers: comfort is 0 and sound is 1.
    p->pages = {comfort, sound};
    p->tabs = tabs;
    pages = p.get();
    settings.attach(std::move(p));
    runFrames(1);
  }

  // Which of slider, tabs, comfort, sound are shown.
  std::vector<bool> shown() const {
    return {slider.activeSelf(), tabs.activeSelf(), comfort.activeSelf(), sound.activeSelf()};
  }
};

TEST_F(SettingsPagesTest, APageTakesThePlaceOfTheOwnControlsAndTheTabsStay) {
  struct Case {
    int page;
    std::vector<bool> shown;
  };
  // The third case goes back from page 1 to page 0, so opening a page must also hide the one
  // before it.
  for (const Case& c : {Case{0, {false, true, true, false}}, Case{1, {false, true, false, true}},
                        Case{0, {false, true, true, false}}}) {
    pages->Open(c.page);
    EXPECT_EQ(shown(), c.shown) << "page " << c.page;
    EXPECT_EQ(pages->shownPage(), c.page);
  }
  pages->Back();
  EXPECT_EQ(shown(), (std::vector<bool>{true, true, false, false}));
  // With no page open the number is -1.
  EXPECT_EQ(pages->shownPage(), -1);
}

TEST_F(SettingsPagesTest, ShowingTheSettingsPageAgainStartsOnItsOwnControls) {
  pages->Open(1);
  settings.setActive(false);
  settings.setActive(true);
  EXPECT_EQ(shown(), (std::vector<bool>{true, true, false, false}));
}

TEST_F(SettingsPagesTest, APageItDoesNotHaveIsAnErrorAndChangesNothing) {
  // With two pages, 2 is the first number past the end and -1 the first before the start.
  ExpectLog two(engine, LogLevel::Error, "'Settings' has no page 2");
  ExpectLog minusOne(engine, LogLevel::Error, "'Settings' has no page -1");
  // A page is opened first, so the check can tell that a bad number leaves it open and does not
  // fall back to the own controls.
  pages->Open(0);
  pages->Open(2);
  pages->Open(-1);
  EXPECT_EQ(shown(), (std::vector<bool>{false, true, true, false}));
}

}  // namespace
}  // namespace fernway::testing
