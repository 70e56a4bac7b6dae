#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/audio/audio_system.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"

namespace fernway::testing {

// Frames of 1/64 s add up exactly, so ends of clips fall on known frames.
inline constexpr float kFrame = 1.0f / 64.0f;

// A clip of constant samples, `seconds` long at 1 kHz: the model only cares about its length.
inline AssetRef<AudioClip> clipOf(std::string name, double seconds, int channels = 1) {
  const auto frames = static_cast<std::size_t>(std::lround(seconds * 1000.0));
  return std::make_shared<AudioClip>(std::move(name), std::vector<float>(frames * channels, 0.25f), channels, 1000);
}

// An engine with the null audio backend, a fixed seed and an empty live scene.
class AudioTest : public ::testing::Test {
 protected:
  Engine engine{42};
  AudioSystem& audio = engine.system<AudioSystem>();

  Scene& scene() { return engine.scene(); }

  void runFrames(int n, float dt = kFrame) {
    for (int i = 0; i < n; ++i) engine.runFrame(dt);
  }
  void runFor(double seconds, float dt = kFrame) { runFrames(static_cast<int>(std::lround(seconds / dt)), dt); }

  AudioSource& addSource(const std::string& name, AssetRef<AudioClip> clip, const Vec3& position = Vec3(0.0f)) {
    SceneObject& o = scene().createObject(name);
    o.transform().setPosition(position);
    AudioSource& s = o.addComponent<AudioSource>();
    s.clip = std::move(clip);
    return s;
  }

  AudioListener& addListener(const Vec3& position = Vec3(0.0f), const Quat& rotation = Quat(1, 0, 0, 0)) {
    SceneObject& head = scene().createObject("Head");
    head.transform().setPositionAndRotation(position, rotation);
    return head.addComponent<AudioListener>();
  }

  const AudioVoice* voiceOf(std::uint64_t id) const {
    for (const AudioVoice& v : audio.voices()) {
      if (v.id == id) return &v;
    }
    return nullptr;
  }
};

}  // namespace fernway::testing
