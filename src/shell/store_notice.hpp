#pragma once
// When the preferences cannot be saved (a full disk, a lock held by another program, a
// read-only folder), the user is told once in front of the view, in the words of the fault:
// "settings cannot be saved: the disk is full". The log has the details.

#include <string>

#include "platform/core/engine.hpp"

namespace fernway {

class StoreNotice : public EngineSystem {
 public:
  static constexpr ServiceId kService = ServiceId::StoreNotice;
  static constexpr float kShowSeconds = 6.0f;
  static constexpr const char* kObjectName = "StoreNotice";

  void update(Engine& engine) override;

 private:
  int shown_ = 0;  // the preferences' problems reported when the last one was shown
};

}  // namespace fernway
