/*
 * Describes the two colours of the vignette as documented fields; the run-time values, such as
 * amount and stillTurn, are not described here.
 */
#include "platform/render/vignette.hpp"

namespace fernway {

void Vignette::describe(Describer<Vignette>& d) {
  d.summary("A comfort vignette drawn over the camera's view while the player glides or turns (set by ComfortVignette)")
      .field("edgeColor", &Vignette::edgeColor)
      .doc("the colour at the vignette's rim")
      .field("ringColor", &Vignette::ringColor)
      .doc("the still ring at eye height shown in the vignette's edge");
}

}  // namespace fernway
