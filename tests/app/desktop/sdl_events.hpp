#pragma once
// SDL events as the window would deliver them, for tests that drive the desktop controls.

#include <SDL2/SDL.h>

#include <cmath>

#include "platform/math/math.hpp"

namespace fernway::testing {

// The cursor moved by `by` pixels to `at` (from the window's top left).
inline SDL_Event mouseMotion(Vec2 at, Vec2 by) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = static_cast<Sint32>(std::lround(at.x));
  e.motion.y = static_cast<Sint32>(std::lround(at.y));
  e.motion.xrel = static_cast<Sint32>(std::lround(by.x));
  e.motion.yrel = static_cast<Sint32>(std::lround(by.y));
  return e;
}

inline SDL_Event mouseButton(Uint8 which, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = which;
  return e;
}

inline SDL_Event key(SDL_Scancode code, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = code;
  return e;
}

// The wheel turned by `steps` (positive: away from the user).
inline SDL_Event wheel(int steps) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = steps;
  return e;
}

}  // namespace fernway::testing
