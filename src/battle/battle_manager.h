// BattleManager: the shell's side of battle presentation (registered as "BattleManager").
//
// The battle rules run in the scripts; they ask this manager to load character templates
// one at a time, to place characters, maps, floating numbers and fight effects in the right
// layer and parent, and to move objects with easing.
//
// Character loads are serial: one bundle opens at a time. When a load reports, the next
// queued one starts at once; a load still running after 3 s of game time is given up on by
// the once-a-frame watchdog ("CheckLoadCharacter by update"), so one slow or broken bundle
// never stalls a battle's start. A load that reports after that still calls its callback.
//
// Floating numbers rise and fade along one fixed 0.76 s motion, whatever duration or
// easing the caller asked for (HurtMotionAt gives its value at any time).
//
// On the desktop build (AppConst::socketType 1100) the manager follows window resizes: it
// refits the canvas, tells the loading screen and queues network event 20000009 for the
// scripts. Main thread only.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "battle/effect_layer.h"
#include "boot/base.h"
#include "platform/camera.h"
#include "platform/canvas.h"
#include "platform/math_types.h"
#include "platform/ui/handle.h"
#include "scripting/script_value.h"

namespace platform {
class ComponentFactory;
class GameObject;
class GameObjectTemplate;
class RectTransform;
class Transform;
}  // namespace platform

namespace Shell {

class BattleManager : public Manager, public IBattleEffectLayer {
 public:
  // Script callbacks, typed as the scripts receive their arguments.
  using TemplateFunc =
      std::function<void(std::shared_ptr<platform::GameObjectTemplate> prefab, std::shared_ptr<ScriptRef> luaTab)>;
  using ObjectFunc = std::function<void(platform::GameObject* object, std::shared_ptr<ScriptRef> luaTab)>;
  using MapFunc = std::function<void(platform::GameObject* map)>;
  using DoneFunc = std::function<void()>;
  using TableFunc = std::function<void(std::shared_ptr<ScriptRef> luaTable)>;
  using ShootFunc = std::function<void(platform::GameObject* object, ScriptValue source, ScriptValue target)>;
  using HurtDoneFunc = std::function<void(std::shared_ptr<ScriptRef> luaTable, platform::GameObject* object)>;

  struct CharacaterLoadInfo {
    std::string abName;     // the character name lower-cased
    std::string assetName;  // the character name as given
    TemplateFunc luaF;
    std::shared_ptr<ScriptRef> luaTab;
  };

  // What a floating number shows at `t` seconds into its motion.
  struct HurtMotion {
    float scale;  // uniform local scale
    float rise;   // local y above where it started
    float alpha;  // of the text's material colour
  };

  static constexpr float kLoadWatchdogSeconds = 3;
  static constexpr float kHurtMotionSeconds = 0.76f;
  static constexpr int kResizeEvent = 20000009;
  static constexpr int kDesktopSocketType = 1100;

  static void Register(platform::ComponentFactory& factory);
  static BattleManager* Instance() { return instance_; }

  // The template of a floating number kind (0 to 4); "" for any other kind.
  static std::string HurtTemplateName(int type);
  static HurtMotion HurtMotionAt(float t);

  platform::GameObject* BattleParent();
  platform::GameObject* ForwardParent();
  platform::Camera* GetBattleCamera();
  platform::Vector3 WorldToScreenPoint(platform::RectTransform* rect);
  platform::Vector3 ScreenToWorldPoint(platform::Vector3 screen);
  // The battle effects' container under the battle parent, made on first use; null without
  // a battle parent.
  platform::GameObject* GetEffectLayer() override;
  void DestroyEffect();

  void LoadCharacterAndCreate(const std::string& name, TemplateFunc func, std::shared_ptr<ScriptRef> luat);
  void CheckLoadCharacter();
  void StartLoadCharacter(const CharacaterLoadInfo& info);
  // Waits 0.5 s of game time, then StartLoadCharacter(info).
  void YieldLoadCharacter(const CharacaterLoadInfo& info);

  void LoadCharacter(const std::string& name, DoneFunc func);
  // A new instance of a cached template under the battle parent, or null.
  platform::GameObject* CreateCharacter(const std::string& name);
  void DisposeCharacter(const std::string& name, platform::GameObject* character);

  void CreateFrontMap(const std::string& map_id, MapFunc func);
  void CreateCenterMap(const std::string& map_id, MapFunc func);
  void DisposeMap(const std::string& name, platform::GameObject* map);

  void CreateHurtTxt(const std::string& content, int type, ObjectFunc func, std::shared_ptr<ScriptRef> luaT);
  void CreateFightPrefab(const std::string& assetName, const std::string& abName, ObjectFunc func,
                         std::shared_ptr<ScriptRef> luaT);

  void DoMove(platform::Transform* transForm, platform::Vector3 targetVector3, float duration, int ease,
              TableFunc startFunc, TableFunc updateFunc, ObjectFunc completeFunc, std::shared_ptr<ScriptRef> luaTable);
  void ShootEffectMove(platform::Transform* transForm, platform::Vector3 targetVector3, float duration, int ease,
                       ShootFunc completeFunc, ScriptValue source, ScriptValue target);
  // The target, scale, duration, ease, start and update arguments are ignored: the motion is fixed.
  void DoHurtTxtMove(platform::GameObject* object, platform::Vector3 target, platform::Vector3 scale, float duration,
                     int ease, TableFunc startFunc, TableFunc updateFunc, TableFunc completeFunc,
                     std::shared_ptr<ScriptRef> luaTable);
  void DoHurtTxtMove2(platform::GameObject* object, platform::Vector3 target, platform::Vector3 scale, float duration,
                      int ease, TableFunc startFunc, TableFunc updateFunc, HurtDoneFunc completeFunc,
                      std::shared_ptr<ScriptRef> luaTable);

  void ClearChild();

  const std::deque<CharacaterLoadInfo>& loadList() const { return loadList_; }
  float startLoadTime = 0;
  float screenH = 0, screenW = 0;
  // Templates by character name, kept for the whole run.
  std::map<std::string, std::shared_ptr<platform::GameObjectTemplate>> characterCache;

 protected:
  void awake() override;
  void update() override;
  void onDestroy() override;

 private:
  void fitCanvas();
  void checkScreen();
  void onCharacterLoaded(const CharacaterLoadInfo& info, const std::shared_ptr<platform::GameObjectTemplate>& prefab);
  void loadMap(const std::string& assetName, bool front, MapFunc func);
  void startHurtMotion(platform::GameObject* object, std::function<void(platform::GameObject*)> onEnd);

  static inline BattleManager* instance_ = nullptr;
  std::deque<CharacaterLoadInfo> loadList_;
  platform::Handle<platform::GameObject> battleParent_;
  platform::Handle<platform::Camera> battleCamera_;
  platform::Handle<platform::GameObject> forwardParent_;
  platform::Handle<platform::GameObject> effectLayer_;
  platform::Handle<platform::CanvasScaler> scaler_;
  platform::Handle<platform::Canvas> canvas_;
};

}  // namespace Shell
