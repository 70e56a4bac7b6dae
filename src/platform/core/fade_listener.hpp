#pragma once

#include "platform/core/component.hpp"
#include "platform/core/engine.hpp"

namespace fernway {

// The service told when a view cover starts or stops fading (the run's timeline), so that nobody
// has to look at every component each frame to notice.
class FadeListener : public EngineSystem {
 public:
  static constexpr ServiceId kService = ServiceId::Timeline;
  virtual void fadeChanged(Component& fade) = 0;
};

// For the fade components: tells the listener, when one is installed.
inline void reportFadeChange(Component& fade) {
  if (FadeListener* listener = fade.engine().findSystem<FadeListener>()) listener->fadeChanged(fade);
}

}  // namespace fernway
