/*
 * Swaps a Quit button for a confirmation and back. The confirmation's own active flag is the only
 * state: show sets it and Quit reads it through asking, so Ask has to come before Quit.
 */
#include "shell/quit_confirmation.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"

namespace fernway {

void QuitConfirmation::describe(Describer<QuitConfirmation>& d) {
  d.summary("A Quit button that asks first: Ask shows the confirmation, Stay hides it, Quit ends the program");
  d.field("askButton", &QuitConfirmation::askButton)
      .doc("the Quit button, hidden while the question is shown")
      .field("confirmation", &QuitConfirmation::confirmation)
      .doc("the question with its Quit and Stay buttons, hidden until Ask")
      .method("Ask", &QuitConfirmation::Ask)
      .method("Stay", &QuitConfirmation::Stay)
      .method("Quit", &QuitConfirmation::Quit);
}

void QuitConfirmation::show(bool ask) {
  // Each reference is checked by itself, so either may be left unassigned. Without a confirmation
  // asking stays false and Quit does nothing.
  if (askButton) askButton->setActive(!ask);
  if (confirmation) confirmation->setActive(ask);
}

void QuitConfirmation::Ask() { show(true); }

void QuitConfirmation::Stay() { show(false); }

void QuitConfirmation::Quit() {
  // Only a confirmed quit ends the program: a stray binding to Quit with the question hidden
  // does nothing.
  if (!asking()) return;
  engine().log().info("Quit: the program ends");
  engine().requestQuit();
}

}  // namespace fernway
