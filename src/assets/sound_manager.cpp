/*
 * Plays one looping music track with fades and plays effect clips, keeping clips by name in
 * sounds_. A music request runs through PlayBackSound, LoadBackgroundClip when the clip is not
 * cached, SwitchStep and PlayStep. If a track is already playing, PlayStep waits as the completion
 * of the fade-out, so the new track starts from update() rather than from the call that asked for
 * it. StartFade fills the slots fadeIn_ and fadeOut_, and update() advances them. Effects take a
 * shorter way: cache first, then a bundle that is already loaded, then immediate playback.
 */
#include "assets/sound_manager.h"

#include <algorithm>

#include "assets/load_unit.h"
#include "assets/resource_manager.h"
#include "boot/app_const.h"
#include "boot/facade.h"
#include "boot/util_log.h"
#include "platform/asset_bundle.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/object_desc.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/scene.h"

namespace Shell {

namespace {

const std::string kMusicRoot = "Assets/AssetLibary/Music/music_";

// The search restarts at the front after each erase, so a match formed by joining the two sides
// goes too: removing "a/" from "aa//x" gives "a/x", then "x".
std::string removeAll(std::string s, const std::string& part) {
  // An empty part is found at 0 every time and erases nothing, so without this test the loop would
  // not end.
  if (part.empty()) return s;
  for (auto at = s.find(part); at != std::string::npos; at = s.find(part)) s.erase(at, part.size());
  return s;
}

}  // namespace

void SoundManager::Register(platform::ComponentFactory& factory) { factory.add<SoundManager>("SoundManager"); }

std::string SoundManager::GroupBundle(const std::string& group) { return "music/music_" + group + AppConst::ExtName; }

// Clip "skill/hit" of group "skill" gives "Assets/AssetLibary/Music/music_skill/hit.mp3". For
// music the track name serves as both clip and group.
std::string SoundManager::ClipPath(const std::string& clip, const std::string& group) {
  return kMusicRoot + group + "/" + removeAll(clip, group + "/") + ".mp3";
}

void SoundManager::start() { EnsureSources(); }

// Also called before playback, because a request may come before start() has run; once both
// sources exist it does nothing.
void SoundManager::EnsureSources() {
  if (back_audio_.get() && sound_audio_.get()) return;
  auto* back = gameObject()->addComponent<platform::AudioSource>();
  back->playOnAwake = false;
  back->spatialBlend = 0;  // music is flat
  auto* effect = gameObject()->addComponent<platform::AudioSource>();
  effect->playOnAwake = false;
  back_audio_.reset(back);
  sound_audio_.reset(effect);
}

// The first clip stored under a key stays; a later value for the same key is dropped.
void SoundManager::Add(const std::string& key, std::shared_ptr<platform::AudioClip> value) {
  if (!sounds_.count(key)) sounds_[key] = std::move(value);
}

std::shared_ptr<platform::AudioClip> SoundManager::Get(const std::string& key) const {
  auto it = sounds_.find(key);
  return it == sounds_.end() ? nullptr : it->second;
}

// Starts no bundle load of its own: without a unit or record for fullName the result is null. The
// mode is read on each call because newLoad can change at run time.
std::shared_ptr<platform::AudioClip> SoundManager::TakeClip(const std::string& fullName,
                                                            const std::string& path) const {
  ResourceManager* res = const_cast<SoundManager*>(this)->ResManager();
  if (!res) return nullptr;
  if (res->newLoad) {
    LoadUnit* unit = res->GetLoadUnit(fullName);
    return unit ? unit->LoadAsset<platform::AudioClip>(path) : nullptr;
  }
  auto record = res->GetLoadedAssetBundle(fullName);
  if (!record || !record->m_AssetBundle) return nullptr;
  return record->m_AssetBundle->loadAsset<platform::AudioClip>(path);
}

void SoundManager::LoadAudioClip(const std::string& audioName, const std::string& abName) {
  if (audioName.empty()) {
    Util::LogError("audio name is null.abName=" + abName);
    return;
  }
  const std::string path = ClipPath(audioName, abName);
  if (auto clip = TakeClip(GroupBundle(abName), path)) {
    Add(audioName, std::move(clip));
  } else {
    // Nothing is cached for a miss, so the next request for this name looks in the bundle again.
    Util::LogWarning("audio not found:" + path);
  }
}

void SoundManager::LoadBackgroundClip(const std::string& audioName, std::function<void()> loadBack) {
  ResourceManager* res = ResManager();
  if (!res) {
    Util::LogError("SoundManager: no ResourceManager to load the music '" + audioName + "'");
    if (loadBack) loadBack();
    return;
  }
  std::weak_ptr<platform::Component> self = weak();
  // The empty asset name asks only for the bundle and a reference to it, so the list is ignored
  // and TakeClip fetches the clip. PlayStep gives that reference back when another track replaces
  // this one. loadBack runs even when no clip was found, but not once this component is gone.
  res->LoadPrefab("music_" + audioName, std::string(), [this, self, audioName, loadBack](const AssetList*) {
    if (self.expired()) return;
    if (auto clip = TakeClip(GroupBundle(audioName), ClipPath(audioName, audioName))) Add(audioName, std::move(clip));
    if (loadBack) loadBack();
  });
}

// A preference that was never set reads as 0, which counts as on.
bool SoundManager::CanPlayBackSound() const { return platform::prefs().getInt("Music", 0) >= 0; }
bool SoundManager::CanPlayEffectSound() const { return platform::prefs().getInt("Sound", 0) >= 0; }

void SoundManager::PlayBackSound(const std::string& audioName) {
  if (!CanPlayBackSound()) return;
  EnsureSources();
  if (Get(audioName)) {
    SwitchStep(audioName);
  } else {
    std::weak_ptr<platform::Component> self = weak();
    LoadBackgroundClip(audioName, [this, self, audioName] {
      if (!self.expired()) SwitchStep(audioName);
    });
  }
}

void SoundManager::SwitchStep(const std::string& audioName) {
  platform::AudioSource* back = back_audio_.get();
  if (!back) return;
  if (!back->isPlaying()) {
    PlayStep(audioName);
    return;
  }
  // Dropping the old fades also drops a track still waiting for its fade-out, so the latest
  // request wins. If B is asked for at volume 1 and C half a second later, the volume is 0.75, B
  // never starts, and C follows a fade of 1 second instead of 2.
  KillFades();
  const float seconds = back->volume() < 1 ? 1.0f : 2.0f;
  StartFade(fadeOut_, 0, seconds, [this, audioName] { PlayStep(audioName); });
}

void SoundManager::PlayStep(const std::string& audioName) {
  // Held in a local so the clip outlives the erase below. When it is missing, the return comes
  // before any change, so the previous name and its bundle reference stay as they were.
  auto clip = Get(audioName);
  if (!clip) {
    Util::LogWarning("clip not found. " + audioName);
    return;
  }
  if (!curBgAudioName_.empty()) {
    // The old track's bundle stays a while, in case it comes back soon.
    const std::string previous = curBgAudioName_;
    sounds_.erase(previous);  // the clip to play is already in hand
    if (ResourceManager* res = ResManager()) {
      const std::string bundle = "music_" + previous + AppConst::ExtName;
      // The survival time is set before the reference goes back, so it is already in place if that
      // release brings the count to zero.
      res->SetAbSurvivalTime(bundle, 15);
      res->UnloadAssetBundle(bundle);
    }
  }
  curBgAudioName_ = audioName;
  platform::AudioSource* back = back_audio_.get();
  if (!back) return;
  back->setClip(clip);
  back->loop = true;
  // StartFade takes the current volume as its starting point, so this zero makes the fade-in rise
  // from silence.
  back->setVolume(0);
  back->setTime(0);
  back->play();
  StartFade(fadeIn_, 1, 2, nullptr);
}

void SoundManager::StopBackSound() {
  platform::AudioSource* back = back_audio_.get();
  if (!back || !back->isPlaying()) return;
  KillFades();
  // The fade has no completion and leaves the source running at volume 0, so a later SwitchStep
  // still finds it playing and goes through a fade-out first.
  StartFade(fadeOut_, 0, back->volume() < 1 ? 0.5f : 1.0f, nullptr);
}

void SoundManager::PlayEffectSound(const std::string& audioName, const std::string& abName, int type) {
  if (!CanPlayEffectSound()) return;
  if (!Get(audioName)) LoadAudioClip(audioName, abName);
  auto clip = Get(audioName);
  if (!clip) return;
  // Type 1 uses the one shared effect source, so a new sound replaces the one playing there.
  if (type == 1) {
    EnsureSources();
    platform::AudioSource* effect = sound_audio_.get();
    if (!effect) return;
    effect->setClip(clip);
    effect->loop = false;
    effect->setVolume(1);
    effect->setTime(0);
    effect->play();
  } else {
    // Its own temporary source, so such sounds overlap.
    platform::AudioSource::playClipAtPoint(gameObject()->scene(), clip, {});
  }
}

void SoundManager::PlaySkillEffectSound(const std::string& audioName) {
  if (!CanPlayEffectSound()) return;
  platform::AudioSource* effect = sound_audio_.get();
  // A skill sound that is still playing is not restarted. The check looks at the shared source,
  // which is why the call below passes type 1.
  if (effect && effect->isPlaying() && effect->clip() && effect->clip()->name() == audioName) return;
  PlayEffectSound(audioName, "skill", 1);
}

// Pending completions are discarded without running, and the volume stays where the fade had
// brought it.
void SoundManager::KillFades() {
  fadeIn_ = Fade{};
  fadeOut_ = Fade{};
}

void SoundManager::StartFade(Fade& fade, float volume, float seconds, std::function<void()> done) {
  platform::AudioSource* back = back_audio_.get();
  fade = Fade{};
  fade.active = true;
  fade.from = back ? back->volume() : 0;
  fade.to = volume;
  fade.duration = seconds;
  fade.done = std::move(done);
}

void SoundManager::StepFade(Fade& fade, float seconds) {
  if (!fade.active) return;
  fade.elapsed += seconds;
  // Capped at 1 so a long frame can't overshoot: 0.5 s into a 2 s fade from 1 to 0, k is 0.25 and
  // the volume 0.75. A duration of zero finishes on the first step.
  const float k = fade.duration > 0 ? std::min(1.0f, fade.elapsed / fade.duration) : 1.0f;
  if (platform::AudioSource* back = back_audio_.get()) back->setVolume(fade.from + (fade.to - fade.from) * k);
  if (k < 1) return;
  // Moved out first because resetting the slot would destroy it, and a completion may itself start
  // a new fade.
  auto done = std::move(fade.done);
  fade = Fade{};  // killed and forgotten before its completion runs
  if (done) done();
}

void SoundManager::update() {
  const auto dt = static_cast<float>(engine().time().deltaTime);
  // The fade-in first: one started by a finishing fade-out begins with the next frame.
  StepFade(fadeIn_, dt);
  StepFade(fadeOut_, dt);
}

}  // namespace Shell
