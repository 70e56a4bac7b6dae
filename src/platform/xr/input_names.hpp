#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "platform/xr/controller.hpp"

namespace fernway {

// What a person presses to work a controller's input: the controller's own labels ("A", "Right
// grip", "Left stick forward"), unless a front end that maps other inputs onto the controllers
// names them (the window's keys), so that help texts name what is in force.
class InputNames {
 public:
  void set(Controller controller, Button button, std::string name);
  // Back to the controllers' own labels.
  void clear();
  std::string of(Controller controller, Button button) const;
  // Grows with every change, for texts made from the names.
  int revision() const { return revision_; }

 private:
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> given_;
  int revision_ = 0;
};

}  // namespace fernway
