// The shipped worlds' sound: every source and cue under the master volume, each world with its
// own echo and its own music.
#include <functional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "content/content.hpp"
#include "content_fixture.hpp"
#include "music/music_player.hpp"
#include "platform/audio/audio_reverb.hpp"
#include "platform/audio/sound_cue.hpp"
#include "platform/core/template.hpp"
#include "platform/services/preferences.hpp"

namespace fernway::testing {
namespace {

const char* const kWorlds[] = {"Meadow", "ForestLake", "NightShore", "MountainValley"};

class WorldSoundTest : public ContentFixture {
 protected:
  void SetUp() override {
    const auto loaded = loadContent(engine, FERNWAY_SOURCE_DIR "/content");
    ASSERT_TRUE(loaded) << loaded.error();
  }
  // Each object under `object`, itself included, active or not.
  static void eachObject(SceneObject& object, const std::function<void(SceneObject&)>& visit) {
    visit(object);
    for (Transform* child : object.transform().children()) eachObject(child->object(), visit);
  }
  // The empty string when `group` is under the master volume, else why not.
  static std::string underMaster(const AssetRef<AudioMixerGroup>& group) {
    if (!group) return "names no mixer group, so no volume setting reaches it";
    const AudioMixerGroup* top = group.get();
    while (top->parent()) top = top->parent().get();
    return top->name() == "Master" ? "" : "its group is under no master";
  }
};

TEST_F(WorldSoundTest, EverySourceAndCueIsUnderTheMasterVolume) {
  std::vector<std::string> scenes = {"Menu"};
  scenes.insert(scenes.end(), std::begin(kWorlds), std::end(kWorlds));
  for (const std::string& name : scenes) {
    ASSERT_TRUE(engine.loadSceneNow(name)) << name;
    for (SceneObject* root : scene().roots()) {
      eachObject(*root, [&](SceneObject& o) {
        for (AudioSource* s : o.getComponents<AudioSource>())
          EXPECT_EQ(underMaster(s->outputAudioMixerGroup), "") << name << ": " << o.path();
      });
    }
  }
  // Templates spawned while a world runs (seeds, plants) are in the library once a world named them.
  for (const std::string& name : assets->names()) {
    if (auto t = assets->get<Template>(name)) {
      eachObject(t->root(), [&](SceneObject& o) {
        for (AudioSource* s : o.getComponents<AudioSource>())
          EXPECT_EQ(underMaster(s->outputAudioMixerGroup), "") << "template " << name << ": " << o.path();
      });
    }
    if (auto cue = assets->get<SoundCue>(name)) {
      EXPECT_EQ(underMaster(cue->outputAudioMixerGroup), "") << "cue " << name;
    }
  }
}

TEST_F(WorldSoundTest, EachWorldHasItsOwnEchoAndItsOwnMusic) {
  std::set<Reverb> echoes;
  std::set<std::string> playlists;
  for (const char* world : kWorlds) {
    ASSERT_TRUE(engine.loadSceneNow(world)) << world;
    runFrames(1);
    const auto* reverb = scene().findFirst<AudioReverb>();
    ASSERT_NE(reverb, nullptr) << world;
    EXPECT_EQ(engine.system<AudioSystem>().spatial().reverb, reverb->reverb) << world;
    echoes.insert(reverb->reverb);
    const auto* player = scene().findFirst<MusicPlayer>();
    ASSERT_NE(player, nullptr) << world;
    ASSERT_FALSE(player->Playlists().empty()) << world;
    for (const auto& p : player->Playlists()) {
      EXPECT_TRUE(playlists.insert(p->name()).second) << world << " plays another world's " << p->name();
    }
    EXPECT_EQ(player->CurrentPlaylist()->name(), player->Playlists().front()->name()) << world;
  }
  EXPECT_EQ(echoes.size(), std::size(kWorlds));
  EXPECT_EQ(echoes.count(Reverb::None), 0u);
}

// The stored volumes are in force from the menu on, before any world's sound page has started.
TEST_F(WorldSoundTest, TheMenuAppliesTheStoredVolumes) {
  engine.system<Preferences>().setFloat("master-volume", -20.0f);
  ASSERT_TRUE(engine.loadSceneNow("Menu"));
  runFrames(1);
  float db = 0.0f;
  ASSERT_TRUE(assets->get<AudioMixer>("MainMixer")->getFloat("MasterVolume", db));
  EXPECT_FLOAT_EQ(db, -20.0f);
}

}  // namespace
}  // namespace fernway::testing
