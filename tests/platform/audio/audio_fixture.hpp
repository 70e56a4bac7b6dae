#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "platform/audio/audio_system.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"
#include "testing/engine_fixture.hpp"

namespace fernway::testing {

// A clip of constant samples, `seconds` long at 1 kHz: the model only cares about its length.
inline AssetRef<AudioClip> clipOf(std::string name, double seconds, int channels = 1) {
  const auto frames = static_cast<std::size_t>(std::lround(seconds * 1000.0));
  return std::make_shared<AudioClip>(std::move(name), std::vector<float>(frames * channels, 0.25f), channels, 1000);
}

// The engine fixture with the null audio backend.
class AudioTest : public EngineFixture {
 protected:
  AudioSystem& audio = engine.install<AudioSystem>();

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
};

}  // namespace fernway::testing
