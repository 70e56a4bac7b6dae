/*
 * Asks for three comfort choices in a panel that stands in for the worlds' panel, and writes the
 * answers to the preferences once. offerIn has to run before the components start: it marks the
 * scene's choices as offered if the store is fresh, and onStart reads that mark to decide whether
 * to show the panel. The Choose methods only change members and repaint. Nothing reaches the store
 * until Begin, which also swaps the panels back.
 */
#include "shell/first_run.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/scene.hpp"
#include "platform/services/analytics.hpp"
#include "platform/services/preferences.hpp"

namespace fernway {

namespace {

// Indexed by `vignette_` and written to the store as they stand, so the order must match the
// buttons and the words must match what readers of the preference expect.
constexpr const char* kVignettes[] = {"off", "low", "high"};

void paintRow(const std::vector<Ref<UiButton>>& row, std::size_t chosen, const Color& on, const Color& off) {
  for (std::size_t i = 0; i < row.size(); ++i) {
    // An unset button is skipped but keeps its place, so the indices of the others still match
    // their choices.
    if (row[i]) row[i]->color = i == chosen ? on : off;
  }
}

}  // namespace

void FirstRunChoice::describe(Describer<FirstRunChoice>& d) {
  d.summary("The first start's comfort choice, shown in place of the worlds until Begin stores it");
  d.field("panel", &FirstRunChoice::panel)
      .doc("the choice's panel, shown on the first start only")
      .field("worlds", &FirstRunChoice::worlds)
      .doc("the worlds' panel, hidden while the choice is shown")
      .field("bodyButtons", &FirstRunChoice::bodyButtons)
      .doc("the buttons for standing and seated, in that order (ChooseBody 0 and 1)")
      .field("turningButtons", &FirstRunChoice::turningButtons)
      .doc("the buttons for snap and smooth turning, in that order (ChooseTurning 0 and 1)")
      .field("vignetteButtons", &FirstRunChoice::vignetteButtons)
      .doc("the buttons for no, a low and a high vignette, in that order (ChooseVignette 0 to 2)")
      .field("chosenColor", &FirstRunChoice::chosenColor)
      .doc("the face of a chosen button")
      .field("otherColor", &FirstRunChoice::otherColor)
      .doc("the face of the others")
      .method("ChooseBody", &FirstRunChoice::ChooseBody)
      .method("ChooseTurning", &FirstRunChoice::ChooseTurning)
      .method("ChooseVignette", &FirstRunChoice::ChooseVignette)
      .method("Begin", &FirstRunChoice::Begin);
}

bool FirstRunChoice::veryFirstStart(const Preferences& prefs) {
  // The analytics client counts its sessions in the store as it opens, before the first scene:
  // the first session's count is all a fresh store holds.
  const std::vector<std::string> keys = prefs.keys();
  // An empty store passes too, since all_of holds for no keys. A session count of 2, or a single
  // other key, means an earlier run.
  return prefs.getInt(Analytics::kSessionKey, 0) <= 1 &&
         std::all_of(keys.begin(), keys.end(), [](const std::string& k) { return k == Analytics::kSessionKey; });
}

void FirstRunChoice::offerIn(Scene& scene) {
  if (!veryFirstStart(scene.engine().system<Preferences>())) return;
  for (FirstRunChoice* choice : scene.findAll<FirstRunChoice>()) choice->offered_ = true;
}

void FirstRunChoice::onStart() {
  // `offered_` starts false, so without a call to offerIn the panel is hidden and the worlds are
  // left as the scene has them.
  const bool ask = offered_ && !engine().system<Preferences>().hasKey(kDonePref);
  if (panel) panel->setActive(ask);
  if (!ask) return;
  if (worlds) worlds->setActive(false);
  paint();
}

void FirstRunChoice::ChooseBody(int seated) {
  seated_ = seated != 0;
  paint();
}

void FirstRunChoice::ChooseTurning(int smooth) {
  smooth_ = smooth != 0;
  paint();
}

void FirstRunChoice::ChooseVignette(int strength) {
  // Keeps the value a valid index for kVignettes and the button row: 5 becomes 2 and -1 becomes 0.
  vignette_ = std::clamp(strength, 0, 2);
  paint();
}

void FirstRunChoice::paint() {
  paintRow(bodyButtons, seated_ ? 1 : 0, chosenColor, otherColor);
  paintRow(turningButtons, smooth_ ? 1 : 0, chosenColor, otherColor);
  paintRow(vignetteButtons, static_cast<std::size_t>(vignette_), chosenColor, otherColor);
}

void FirstRunChoice::Begin() {
  // Lets a second press do nothing, and guarantees that `panel` is set where it is hidden below.
  if (!showing()) return;
  Preferences& prefs = engine().system<Preferences>();
  prefs.setInt(kSeatedPref, seated_ ? 1 : 0);
  prefs.setString(kTurnModePref, smooth_ ? "smooth" : "snap");
  prefs.setString(kVignettePref, kVignettes[vignette_]);
  // onStart looks for this key, so once it is stored the choice is not shown again.
  prefs.setInt(kDonePref, 1);
  engine().log().info(fmt::format("First run: {}, {} turning, vignette {}", seated_ ? "seated" : "standing",
                                  smooth_ ? "smooth" : "snap", kVignettes[vignette_]));
  panel->setActive(false);
  if (worlds) worlds->setActive(true);
}

}  // namespace fernway
