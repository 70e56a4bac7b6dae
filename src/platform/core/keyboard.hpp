#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/core/reflection.hpp"

namespace fernway {

enum class Key {
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Num0,
  Num1,
  Num2,
  Num3,
  Num4,
  Num5,
  Num6,
  Num7,
  Num8,
  Num9,
  Space,
  Escape,
  Return,
  Tab,
  Backspace,
  LeftShift,
  RightShift,
  LeftControl,
  RightControl,
  Up,
  Down,
  Left,
  Right,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Count
};
// The developer toggles name their key in scene files.
FERNWAY_ENUM(Key, A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z, Num0, Num1, Num2, Num3,
             Num4, Num5, Num6, Num7, Num8, Num9, Space, Escape, Return, Tab, Backspace, LeftShift, RightShift,
             LeftControl, RightControl, Up, Down, Left, Right, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12)

// Keyboard state and the developer input axes. The app (or a test) sets what is held; the
// engine latches went-down / went-up once per frame, at its start.
class Keyboard {
 public:
  void setHeld(Key key, bool held) { pending_[index(key)] = held; }
  void setAxis(std::string_view axis, float value);

  bool getKey(Key key) const { return held_[index(key)]; }
  bool getKeyDown(Key key) const { return held_[index(key)] && !previous_[index(key)]; }
  bool getKeyUp(Key key) const { return !held_[index(key)] && previous_[index(key)]; }
  // "Horizontal" and "Vertical", in [-1, 1]; 0 for any other name.
  float axis(std::string_view axis) const;

  void latch();

 private:
  static std::size_t index(Key key) { return static_cast<std::size_t>(key); }
  static constexpr std::size_t kCount = static_cast<std::size_t>(Key::Count);
  std::array<bool, kCount> pending_{};
  std::array<bool, kCount> held_{};
  std::array<bool, kCount> previous_{};
  float horizontal_ = 0.0f;
  float vertical_ = 0.0f;
};

}  // namespace fernway
