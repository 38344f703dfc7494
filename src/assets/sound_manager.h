// SoundManager: background music and effect sounds for the scripts (registered as
// "SoundManager").
//
// Music lives in one bundle per track ("music/music_<T>" + ExtName, the clip at
// "Assets/AssetLibary/Music/music_<T>/<T>.mp3"); effects come from group bundles the
// scripts loaded beforehand. Clips are cached by name. Two persisted integer preferences
// switch music ("Music") and effects ("Sound") off when negative. Fades are linear volume
// ramps of the music source on game time (as the tweening library's default update), run
// by the manager's own update, so this module needs no easing library. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "boot/base.h"
#include "platform/audio.h"
#include "platform/ui/handle.h"

namespace platform {
class AudioClip;
class ComponentFactory;
}  // namespace platform

namespace Shell {

class SoundManager : public Manager {
 public:
  static void Register(platform::ComponentFactory& factory);

  // The full bundle name and the asset path of effect clip C of group G (C with every
  // "G/" removed), as the bundles are laid out.
  static std::string GroupBundle(const std::string& group);
  static std::string ClipPath(const std::string& clip, const std::string& group);

  void Add(const std::string& key, std::shared_ptr<platform::AudioClip> value);
  std::shared_ptr<platform::AudioClip> Get(const std::string& key) const;
  void LoadAudioClip(const std::string& audioName, const std::string& abName);
  void LoadBackgroundClip(const std::string& audioName, std::function<void()> loadBack);
  bool CanPlayBackSound() const;
  bool CanPlayEffectSound() const;
  void PlayBackSound(const std::string& audioName);
  void StopBackSound();
  void PlayEffectSound(const std::string& audioName, const std::string& abName, int type);
  void PlaySkillEffectSound(const std::string& audioName);

  platform::AudioSource* back_audio() const { return back_audio_.get(); }
  platform::AudioSource* sound_audio() const { return sound_audio_.get(); }
  const std::string& curBgAudioName() const { return curBgAudioName_; }
  bool FadingIn() const { return fadeIn_.active; }
  bool FadingOut() const { return fadeOut_.active; }

 protected:
  void start() override;
  void update() override;

 private:
  // The clip at `path` of the loaded bundle `fullName`, or null.
  std::shared_ptr<platform::AudioClip> TakeClip(const std::string& fullName, const std::string& path) const;
  void SwitchStep(const std::string& audioName);
  void PlayStep(const std::string& audioName);
  struct Fade {
    bool active = false;
    float from = 0, to = 0, duration = 0, elapsed = 0;
    std::function<void()> done;
  };
  void KillFades();
  // A linear fade of the music source from its volume to `volume`; `done` runs at its end.
  void StartFade(Fade& fade, float volume, float seconds, std::function<void()> done);
  void StepFade(Fade& fade, float seconds);
  void EnsureSources();

  platform::Handle<platform::AudioSource> back_audio_;
  platform::Handle<platform::AudioSource> sound_audio_;
  std::string curBgAudioName_;
  std::map<std::string, std::shared_ptr<platform::AudioClip>> sounds_;
  Fade fadeIn_;   // PlayTweener
  Fade fadeOut_;  // StopTweener
};

}  // namespace Shell
