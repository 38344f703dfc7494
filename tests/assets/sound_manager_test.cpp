// Music and effects: the switches, the fades of a track change and a stop, effect sources
// and the clip paths. Clips are put in the cache directly; frames are 0.25 s of game time,
// and what the mixer heard is checked where it matters.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "assets/sound_manager.h"
#include "boot/app_const.h"
#include "boot/app_facade.h"
#include "platform/asset_bundle.h"
#include "platform/audio.h"
#include "platform/desktop/desktop_platform.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "support/desktop_config.h"
#include "support/temp_folder.h"

namespace {

using platform::AudioClip;

class SoundTest : public ::testing::Test {
 protected:
  SoundTest() : folder("sound") {
    Shell::Facade::ResetRegistry();
    desktop = std::make_unique<platform::DesktopPlatform>(testing_support::desktopConfig(folder.path(), log, 0.25));
    sounds = Shell::AppFacade::Instance().AddManager<Shell::SoundManager>(Shell::ManagerName::Sound);
    for (const char* name : {"menu", "battle"}) sounds->Add(name, clip(name, 0.5f, 20));
    engine().audio().startCapture();
    frames(1);
  }
  ~SoundTest() override {
    desktop.reset();
    Shell::Facade::ResetRegistry();
  }
  static std::shared_ptr<AudioClip> clip(const std::string& name, float level, double seconds) {
    return std::make_shared<AudioClip>(name, 48000, 1,
                                       std::vector<float>(static_cast<std::size_t>(seconds * 48000), level));
  }
  platform::Engine& engine() { return desktop->engine(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine().runFrame();
  }
  float volume() { return sounds->back_audio()->volume(); }
  bool logged(platform::LogLevel level, const std::string& text) {
    for (const auto& e : desktop->log().history())
      if (e.level == level && e.line == text) return true;
    return false;
  }

  testing_support::TempFolder folder;
  std::ostringstream log;
  std::unique_ptr<platform::DesktopPlatform> desktop;
  Shell::SoundManager* sounds = nullptr;
};

TEST_F(SoundTest, MusicFadesInAndASwitchFadesTheOldTrackOutFirst) {
  sounds->PlayBackSound("menu");
  EXPECT_EQ(sounds->curBgAudioName(), "menu");
  EXPECT_TRUE(sounds->back_audio()->isPlaying());
  EXPECT_TRUE(sounds->back_audio()->loop);
  frames(4);
  EXPECT_NEAR(volume(), 0.5f, 1e-4);  // 1 s of a 2 s fade-in
  frames(4);
  EXPECT_FLOAT_EQ(volume(), 1.0f);
  EXPECT_FALSE(sounds->FadingIn());

  // At full volume the switch fades out over 2 s before the new track starts.
  sounds->PlayBackSound("battle");
  frames(4);
  EXPECT_NEAR(volume(), 0.5f, 1e-4);
  EXPECT_EQ(sounds->curBgAudioName(), "menu");
  frames(4);
  EXPECT_EQ(sounds->curBgAudioName(), "battle");
  EXPECT_EQ(sounds->back_audio()->clip()->name(), "battle");
  EXPECT_FLOAT_EQ(volume(), 0.0f);
  EXPECT_TRUE(sounds->FadingIn());
  EXPECT_EQ(sounds->Get("menu"), nullptr);  // the old track left the cache

  // What was heard, frame by frame (the volume changes once a frame): the fade-in ramp,
  // then full level, then the fade-out; heard time 0 is the frame the music started in.
  const auto& heard = engine().audio().captured();
  auto level = [&](double from, double to) { return platform::peakLevel(heard, 2, 48000, 0, from, to); };
  EXPECT_NEAR(level(0.05, 0.2), 0.5f * 0.125f, 1e-4);  // after the fade-in's first step
  EXPECT_NEAR(level(1.8, 1.95), 0.5f, 1e-4);
  EXPECT_NEAR(level(2.8, 2.95), 0.25f, 1e-4);  // 1 s into the 2 s fade-out
  EXPECT_NEAR(level(3.8, 3.95), 0.0f, 1e-4);   // the new track at volume 0
}

TEST_F(SoundTest, StoppingDuringAFadeInTakesHalfASecondAndKeepsTheTrack) {
  sounds->PlayBackSound("menu");
  frames(2);
  sounds->StopBackSound();
  EXPECT_FALSE(sounds->FadingIn());
  frames(2);
  EXPECT_FLOAT_EQ(volume(), 0.0f);
  EXPECT_FALSE(sounds->FadingOut());
  EXPECT_TRUE(sounds->back_audio()->isPlaying());  // silent, still playing
  EXPECT_EQ(sounds->curBgAudioName(), "menu");
}

TEST_F(SoundTest, ThePreferencesSwitchMusicAndEffectsOff) {
  platform::prefs().setInt("Music", -1);
  platform::prefs().setInt("Sound", -1);
  sounds->PlayBackSound("menu");
  sounds->Add("ui/tap", clip("ui/tap", 0.5f, 1));
  sounds->PlayEffectSound("ui/tap", "ui", 1);
  EXPECT_FALSE(sounds->back_audio()->isPlaying());
  EXPECT_FALSE(sounds->sound_audio()->isPlaying());
  platform::prefs().setInt("Music", 0);
  sounds->PlayBackSound("menu");
  EXPECT_TRUE(sounds->back_audio()->isPlaying());
}

TEST_F(SoundTest, EffectsPlayOnTheEffectSourceOrOverlapOnSourcesOfTheirOwn) {
  sounds->Add("ui/tap", clip("ui/tap", 0.25f, 0.2));
  sounds->PlayEffectSound("ui/tap", "ui", 1);
  EXPECT_EQ(sounds->sound_audio()->clip()->name(), "ui/tap");
  sounds->PlayEffectSound("ui/tap", "ui", 0);
  sounds->PlayEffectSound("ui/tap", "ui", 0);
  EXPECT_EQ(engine().scene().findObjectsOfType<platform::AudioSource>().size(), 4u);
  frames(1);
  EXPECT_NEAR(platform::peakLevel(engine().audio().captured(), 2, 48000, 0, 0.0, 0.19), 0.75f, 1e-4);

  // A skill sound still playing is not restarted.
  sounds->Add("skill_hit", clip("skill_hit", 0.1f, 5));
  sounds->PlaySkillEffectSound("skill_hit");
  frames(2);
  const float at = sounds->sound_audio()->time();
  sounds->PlaySkillEffectSound("skill_hit");
  EXPECT_FLOAT_EQ(sounds->sound_audio()->time(), at);
}

TEST_F(SoundTest, MissingClipsAreNamedAndSilent) {
  sounds->PlayEffectSound("ui/missing", "ui", 1);
  EXPECT_TRUE(logged(platform::LogLevel::Warning, "audio not found:Assets/AssetLibary/Music/music_ui/missing.mp3"));
  EXPECT_FALSE(sounds->sound_audio()->isPlaying());
  sounds->LoadAudioClip("", "ui");
  EXPECT_TRUE(logged(platform::LogLevel::Error, "audio name is null.abName=ui"));
  EXPECT_EQ(Shell::SoundManager::GroupBundle("ui"), "music/music_ui.abpk");
  // No resource manager here: the track cannot load, and the play step says so.
  sounds->PlayBackSound("nowhere");
  EXPECT_TRUE(logged(platform::LogLevel::Warning, "clip not found. nowhere"));
}

}  // namespace
