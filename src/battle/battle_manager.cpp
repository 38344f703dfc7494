/*
 * Loads, places and moves the battle's characters, maps, hurt numbers and effects on behalf of the
 * scripts, and keeps the canvas size in step with the screen. Requests go through ResourceManager,
 * whose callbacks instantiate a template, parent it and hand it to the script. Characters asked
 * for with LoadCharacterAndCreate load from a queue one after the other, with startLoadTime as its
 * busy mark and update as its watchdog. Scene parents and cameras are looked up on demand and
 * cached in handles. Moves become TweenManager specs.
 */
#include "battle/battle_manager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>

#include "assets/panel_manager.h"
#include "assets/resource_manager.h"
#include "battle/animation_event.h"
#include "battle/battle_util.h"
#include "battle/material_util.h"
#include "boot/app_const.h"
#include "boot/start_loading.h"
#include "boot/util_device.h"
#include "boot/util_log.h"
#include "net/network_manager.h"
#include "platform/asset_bundle.h"
#include "platform/camera.h"
#include "platform/canvas.h"
#include "platform/engine.h"
#include "platform/materials.h"
#include "platform/object_desc.h"
#include "platform/platform.h"
#include "platform/scene.h"
#include "platform/task.h"
#include "platform/transform.h"
#include "platform/ui/text.h"
#include "scripting/easing.h"
#include "scripting/tween_manager.h"
#include "scripting/ui_helper.h"

namespace Shell {

using platform::GameObject;
using platform::GameObjectTemplate;
using platform::Vector3;

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char holding a non-ASCII byte can have.
std::string battleLowerCased(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

float battleGameTime() { return static_cast<float>(platform::engine().time().time); }

// No assets and a first asset that is not an object template both give null, so callers have one
// failure case to test.
std::shared_ptr<GameObjectTemplate> battleFirstTemplate(const AssetList* assets) {
  if (!assets || assets->empty()) return nullptr;
  return std::dynamic_pointer_cast<GameObjectTemplate>(assets->front());
}

// A script callback that raises is logged; the battle goes on.
template <class F, class... A>
void battleCallScript(const char* what, const F& f, A&&... args) {
  if (!f) return;
  try {
    f(std::forward<A>(args)...);
  } catch (const std::exception& e) {
    Util::LogError(std::string("BattleManager.") + what + ": the script callback failed: " + e.what());
  }
}

// The game's clock for the load's half-second pause, as a task body with parameters.
platform::Task battleYieldThenLoad(std::weak_ptr<platform::Component> self, BattleManager* manager,
                                   BattleManager::CharacaterLoadInfo info) {
  // The info is taken by value because the coroutine outlives the caller's reference. After the
  // wait the weak pointer is tested first, since the raw manager pointer may dangle by then.
  co_await platform::waitSeconds(0.5);
  if (!self.expired()) manager->StartLoadCharacter(info);
}

// The anchors a character template carries directly under its root.
int battleAnchorCount(const GameObjectTemplate& prefab) {
  // any_of adds 0 or 1 per anchor name, so two children of the same name count once and the result
  // stays within 0 to 3. It only feeds the load log.
  int anchors = 0;
  for (const char* anchor : {"HeadPoint", "WaistPoint", "OrigPoint"}) {
    const auto& children = prefab.desc().children;
    anchors += std::any_of(children.begin(), children.end(),
                           [anchor](const platform::ObjectDesc& c) { return c.name == anchor; });
  }
  return anchors;
}

float battleEaseDefault(float t) { return Evaluate(static_cast<int>(Ease::Unset), t); }

// Whole values print without decimals, so 1080 gives "1080", while 0.5 goes through std::to_string
// and gives "0.500000".
std::string battleShortNumber(float v) {
  if (std::floor(v) == v) return std::to_string(static_cast<long long>(v));
  return std::to_string(v);
}

}  // namespace

void BattleManager::Register(platform::ComponentFactory& factory) { factory.add<BattleManager>("BattleManager"); }

std::string BattleManager::HurtTemplateName(int type) {
  switch (type) {
    case 0:
      return "CommonHurtNum";
    case 1:
      return "AimedHurtNum";
    case 2:
      return "CritNum";
    case 3:
      return "AddHpNum";
    case 4:
      return "BuffTxt";
    default:
      return "";
  }
}

BattleManager::HurtMotion BattleManager::HurtMotionAt(float t) {
  HurtMotion m{};
  // Pops from 3x to full size in 0.13 s.
  m.scale = t >= 0.13f ? 1.0f : 3.0f + (1.0f - 3.0f) * battleEaseDefault(std::max(t, 0.0f) / 0.13f);
  // Holds for half a second, then rises 70 units in 0.26 s.
  m.rise = t <= 0.5f ? 0.0f : 70.0f * battleEaseDefault(std::min((t - 0.5f) / 0.26f, 1.0f));
  // Fades in over 0.13 s and out over the last 0.23 s.
  if (t < 0.13f)
    m.alpha = battleEaseDefault(std::max(t, 0.0f) / 0.13f);
  else if (t <= 0.53f)
    m.alpha = 1;
  else
    m.alpha = 1 - battleEaseDefault(std::min((t - 0.53f) / 0.23f, 1.0f));
  return m;
}

// The order matters: the scaler and the screen size must be set before fitCanvas, which returns
// without doing anything when either is missing.
void BattleManager::awake() {
  instance_ = this;
  if (GameObject* forward = ForwardParent()) {
    scaler_.reset(forward->getComponentInParent<platform::CanvasScaler>(true));
    canvas_.reset(forward->getComponentInParent<platform::Canvas>(true));
  }
  if (platform::Canvas* canvas = canvas_.get()) {
    canvas->overrideSorting = true;
    canvas->sortingOrder = 1;
  }
  // The screen conversions read the battle camera's size from the start.
  GetBattleCamera();
  screenH = static_cast<float>(engine().screenHeight());
  screenW = static_cast<float>(engine().screenWidth());
  fitCanvas();
}

// Each global is cleared only while it still refers to this manager, so a successor that has
// already registered itself keeps its place. The camera is tested for null first so that two nulls
// do not count as a match.
void BattleManager::onDestroy() {
  if (instance_ == this) instance_ = nullptr;
  if (battleCamera_.get() && Battle::BattleCamera() == battleCamera_.get()) Battle::SetBattleCamera(nullptr);
}

// The logical canvas size, as the panel manager computes it.
void BattleManager::fitCanvas() {
  platform::CanvasScaler* scaler = scaler_.get();
  // Besides the missing scaler, this keeps a zero screen size out of the divisions below; the
  // panel manager's sizes then keep their earlier values.
  if (!scaler || screenW <= 0 || screenH <= 0) return;
  if (Util::GetResolutionRatio() > 1) scaler->matchWidthOrHeight = 0;
  const platform::Vector2 ref = scaler->referenceResolution;
  // One reference side is kept and the other follows the screen's shape. With a reference of 1920
  // x 1080 on a 2400 x 1080 screen, matching the height gives 1080 * 2400 / 1080 = 2400 by 1080,
  // and matching the width gives 1920 by 1920 * 1080 / 2400 = 864. Any nonzero match value counts
  // as matching the height.
  if (scaler->matchWidthOrHeight != 0) {
    PanelManager::CanvasWidth = ref.y * screenW / screenH;
    PanelManager::CanvasHeight = ref.y;
  } else {
    PanelManager::CanvasWidth = ref.x;
    PanelManager::CanvasHeight = ref.x * screenH / screenW;
  }
}

void BattleManager::update() {
  // A positive startLoadTime means a load is running. When it takes too long the queue moves on,
  // but the slow load is not cancelled and its callback still delivers the character if it
  // arrives. The time is cleared first because CheckLoadCharacter leaves it alone on an empty
  // queue, and this branch would then run every frame.
  if (startLoadTime > 0 && battleGameTime() - startLoadTime > kLoadWatchdogSeconds) {
    Util::Log("CheckLoadCharacter by update");
    startLoadTime = 0;
    CheckLoadCharacter();
  }
  checkScreen();
}

void BattleManager::checkScreen() {
  if (AppConst::socketType != kDesktopSocketType) return;
  const auto h = static_cast<float>(engine().screenHeight());
  const auto w = static_cast<float>(engine().screenWidth());
  // The last size seen is the only trigger, so everything below runs once per change and not once
  // per frame.
  if (h == screenH && w == screenW) return;
  screenH = h;
  screenW = w;
  platform::CanvasScaler* scaler = scaler_.get();
  // Set before fitCanvas, which reads the match value. Unlike fitCanvas, this also switches back
  // to matching the height when the ratio falls to 1 or below.
  if (scaler) scaler->matchWidthOrHeight = Util::GetResolutionRatio() > 1 ? 0.0f : 1.0f;
  fitCanvas();
  const platform::Vector2 ref = scaler ? scaler->referenceResolution : platform::Vector2{0, 0};
  Util::Log(battleShortNumber(w) + "_" + battleShortNumber(h) + "_" + battleShortNumber(ref.x) + "_" +
            battleShortNumber(ref.y));
  if (StartLoading::Instance) StartLoading::Instance->UpdateScreen();
  // Sent last, when the canvas sizes are already updated, so whoever handles the event reads the
  // new ones.
  NetworkManager::AddEvent(kResizeEvent, "");
}

// ---- parents and cameras ----

GameObject* BattleManager::BattleParent() {
  // The tag search runs only while the handle is empty, so a parent that appears later, or
  // replaces a destroyed one, is found on the next call. Callers must expect null until then.
  if (GameObject* p = battleParent_.get()) return p;
  battleParent_.reset(engine().scene().findWithTag("BattleCamera"));
  return battleParent_.get();
}

GameObject* BattleManager::ForwardParent() {
  if (GameObject* p = forwardParent_.get()) return p;
  forwardParent_.reset(engine().scene().findWithTag("ForwardRoot"));
  return forwardParent_.get();
}

// The camera is searched below the battle parent, and each successful new search also publishes it
// to Battle, so a replaced camera reaches the conversions only after someone calls this.
platform::Camera* BattleManager::GetBattleCamera() {
  if (platform::Camera* c = battleCamera_.get()) return c;
  GameObject* parent = BattleParent();
  battleCamera_.reset(parent ? parent->getComponentInChildren<platform::Camera>(true) : nullptr);
  // The screen conversions read the battle camera's size.
  if (platform::Camera* c = battleCamera_.get()) Battle::SetBattleCamera(c);
  return battleCamera_.get();
}

// This projects through the forward camera, not the battle camera that ScreenToWorldPoint uses, so
// the two are not inverses of each other. A missing rect or camera gives the zero vector.
Vector3 BattleManager::WorldToScreenPoint(platform::RectTransform* rect) {
  platform::Camera* camera = Util::GetForwardCamera();
  if (!rect || !camera) return {};
  return camera->worldToScreenPoint(rect->gameObject().transform().position());
}

Vector3 BattleManager::ScreenToWorldPoint(Vector3 screen) {
  platform::Camera* camera = GetBattleCamera();
  if (!camera) return {};
  // The caller's z is overwritten, so all converted points share one depth.
  screen.z = 12.5f;
  return camera->screenToWorldPoint(screen);
}

// The layer is created on first use below the battle parent. Without a parent nothing is cached,
// and the next call tries again.
GameObject* BattleManager::GetEffectLayer() {
  if (GameObject* layer = effectLayer_.get()) return layer;
  GameObject* parent = BattleParent();
  if (!parent) return nullptr;
  GameObject* layer = engine().scene().createObject("effectLayer", parent);
  layer->setLayer(platform::layerFromName("Battle"));
  effectLayer_.reset(layer);
  return layer;
}

void BattleManager::DestroyEffect() {
  // The handle is read directly, since going through GetEffectLayer would create a layer just to
  // empty it.
  if (GameObject* layer = effectLayer_.get()) Util::ClearChild(layer, "");
}

// ---- the character queue ----

void BattleManager::LoadCharacterAndCreate(const std::string& name, TemplateFunc func,
                                           std::shared_ptr<ScriptRef> luat) {
  // The bundle name is the lower-cased asset name: "Hero01" is loaded as asset "Hero01" from
  // bundle "hero01".
  loadList_.push_back({battleLowerCased(name), name, std::move(func), std::move(luat)});
  // While another load is running the entry just waits, and that load's callback or the watchdog
  // picks it up.
  if (startLoadTime <= 0) CheckLoadCharacter();
}

// Starts the oldest waiting load. It does not test whether one is running, so callers first make
// sure that startLoadTime is 0 or has been cleared.
void BattleManager::CheckLoadCharacter() {
  if (loadList_.empty()) return;
  CharacaterLoadInfo info = std::move(loadList_.front());
  loadList_.pop_front();
  // Marked busy before the load starts: a callback that ran at once would clear the mark, and
  // setting it afterwards would leave the queue looking busy with nothing loading.
  startLoadTime = battleGameTime();
  // A load started at game time 0 must still count as running.
  if (startLoadTime <= 0) startLoadTime = 1e-6f;
  StartLoadCharacter(info);
}

void BattleManager::StartLoadCharacter(const CharacaterLoadInfo& info) {
  ResourceManager* res = ResManager();
  // When the queue made this call, startLoadTime stays set on this return, so the next entry waits
  // for the watchdog.
  if (!res) {
    Util::LogError("BattleManager: no ResourceManager to load the character " + info.assetName);
    return;
  }
  Util::Log("BattleManager: loading the character " + info.assetName + " from " + info.abName);
  // The load may finish after this component is gone, so the callback tests the weak pointer
  // before it touches any member through this.
  std::weak_ptr<platform::Component> self = weak();
  res->LoadPrefab(info.abName, info.assetName, [this, self, info](const AssetList* assets) {
    if (self.expired()) return;
    std::shared_ptr<GameObjectTemplate> prefab = battleFirstTemplate(assets);
    // Logged before the next load starts, so the log shows the loads one after the other.
    if (!prefab)
      Util::LogError("BattleManager: the character " + info.assetName + " did not load from " + info.abName);
    else
      Util::Log("BattleManager: the character " + info.assetName + " is loaded (" +
                std::to_string(battleAnchorCount(*prefab)) + " of 3 anchors)");
    // The queue advances first, after a failure as well as a success, and the script gets its
    // character last. A character requested from inside that script callback therefore lines up
    // behind the ones already waiting. After a failed load the script is not called.
    startLoadTime = 0;
    CheckLoadCharacter();
    if (prefab) onCharacterLoaded(info, prefab);
  });
}

void BattleManager::onCharacterLoaded(const CharacaterLoadInfo& info,
                                      const std::shared_ptr<GameObjectTemplate>& prefab) {
  // The component is added to the template itself, so every object instantiated from it afterwards
  // can answer animation messages. The check keeps a template that is loaded twice from gaining a
  // second one, which would run each script handler twice.
  platform::ObjectDesc& desc = prefab->editDesc();
  const bool hasEvents = std::any_of(desc.components.begin(), desc.components.end(),
                                     [](const platform::ComponentDesc& c) { return c.type == "AnimationEvent"; });
  if (!hasEvents) desc.components.push_back({"AnimationEvent", {}});
  battleCallScript("LoadCharacterAndCreate", info.luaF, prefab, info.luaTab);
}

// Goes around the queue: after the pause the info is passed straight to StartLoadCharacter without
// entering loadList_.
void BattleManager::YieldLoadCharacter(const CharacaterLoadInfo& info) {
  startTask(battleYieldThenLoad(weak(), this, info));
}

// ---- the character cache ----

void BattleManager::LoadCharacter(const std::string& name, DoneFunc func) {
  ResourceManager* res = ResManager();
  if (!res) {
    Util::LogError("BattleManager.LoadCharacter: no ResourceManager to load " + name);
    return;
  }
  std::weak_ptr<platform::Component> self = weak();
  res->LoadPrefab(battleLowerCased(name), name, [this, self, name, func](const AssetList* assets) {
    if (self.expired() || !assets || assets->empty()) return;
    // emplace keeps an existing entry, so loading the same name again leaves the first template in
    // place. The callback runs either way, but not when the load brought no assets.
    characterCache.emplace(name, std::dynamic_pointer_cast<GameObjectTemplate>(assets->front()));
    battleCallScript("LoadCharacter", func);
  });
}

// Needs a finished LoadCharacter for exactly this name, because the cache key is the name as
// given, not lower-cased. Each call makes a new object from the cached template.
GameObject* BattleManager::CreateCharacter(const std::string& name) {
  auto it = characterCache.find(name);
  if (it == characterCache.end()) {
    Util::LogError("BattleManager.CreateCharacter: " + name + " was not loaded with LoadCharacter");
    return nullptr;
  }
  // The entry exists but is null when the first loaded asset was not an object template.
  if (!it->second) return nullptr;
  GameObject* go = engine().scene().instantiate(it->second->desc(), nullptr);
  go->setName(name);
  go->setParent(BattleParent(), false);
  // Set after parenting, so the offset of 100 is measured from the battle parent.
  go->transform().setLocalPosition({0, 0, 100});
  Util::SetChildLayer(go, std::string("Battle"));
  Util::RefreshModelShader(go);
  return go;
}

void BattleManager::DisposeCharacter(const std::string& name, GameObject* character) {
  (void)name;
  // Only the object goes; the cached template stays, so CreateCharacter can make the character
  // again without a load.
  if (character) engine().scene().destroy(character);
}

// ---- maps ----

void BattleManager::CreateFrontMap(const std::string& map_id, MapFunc func) {
  // A map_id of "12" loads asset "front12" from the bundle of the same name and puts it below the
  // forward parent.
  loadMap("front" + map_id, true, std::move(func));
}

// The same id "12" here gives "center12", placed in the panel manager's map layer.
void BattleManager::CreateCenterMap(const std::string& map_id, MapFunc func) {
  loadMap("center" + map_id, false, std::move(func));
}

// Every request loads and places a map, even for an id already shown: the scripts may ask
// again before they dispose of the previous one.
void BattleManager::loadMap(const std::string& assetName, bool front, MapFunc func) {
  ResourceManager* res = ResManager();
  if (!res) {
    Util::LogError("BattleManager: no ResourceManager to load the map " + assetName);
    return;
  }
  std::weak_ptr<platform::Component> self = weak();
  res->LoadPrefab(
      battleLowerCased(assetName), assetName, [this, self, assetName, front, func](const AssetList* assets) {
        if (self.expired()) return;
        std::shared_ptr<GameObjectTemplate> prefab = battleFirstTemplate(assets);
        // A failed map load ends here without calling the script, so scripts cannot count on one
        // callback per request.
        if (!prefab) return;
        // The parent is looked up when the load finishes, not when it was requested, so a parent
        // created in between is found. It can be null for either kind of map.
        GameObject* parent =
            front ? ForwardParent() : (PanelManager::Instance() ? PanelManager::Instance()->MapLayer() : nullptr);
        GameObject* map = engine().scene().instantiate(prefab->desc(), nullptr);
        map->setName(assetName);
        map->setLayer(platform::layerFromName("UI"));
        map->setParent(parent, false);
        // Scale and position are local values, set after parenting so that they replace whatever
        // the template carried.
        map->transform().setLocalScale(Vector3::one());
        map->transform().setLocalPosition({0, 0, 1});
        battleCallScript("CreateMap", func, map);
      });
}

void BattleManager::DisposeMap(const std::string& name, GameObject* map) {
  (void)name;
  if (map) engine().scene().destroy(map);
}

// ---- numbers and fight effects ----

void BattleManager::CreateHurtTxt(const std::string& content, int type, ObjectFunc func,
                                  std::shared_ptr<ScriptRef> luaT) {
  const std::string templateName = HurtTemplateName(type);
  ResourceManager* res = ResManager();
  if (!res) {
    Util::LogError("BattleManager.CreateHurtTxt: no ResourceManager");
    return;
  }
  std::weak_ptr<platform::Component> self = weak();
  // All kinds of number come from the one bundle "common"; the type only chooses the template in
  // it.
  res->LoadPrefab("common", templateName, [this, self, content, templateName, func, luaT](const AssetList* assets) {
    // Without a script table no number is created, although the load has already run.
    if (self.expired() || !luaT) return;
    std::shared_ptr<GameObjectTemplate> prefab = battleFirstTemplate(assets);
    if (!prefab) return;
    GameObject* number = engine().scene().instantiate(prefab->desc(), nullptr);
    number->setName(templateName);
    // A template without a text component is still shown and passed on, just without the content.
    if (auto* text = number->getComponentInChildren<platform::Text>(true)) text->setText(content);
    number->setLayer(platform::layerFromName("Forward"));
    number->setParent(ForwardParent(), false);
    number->transform().setLocalScale(Vector3::one());
    battleCallScript("CreateHurtTxt", func, number, luaT);
  });
}

void BattleManager::CreateFightPrefab(const std::string& assetName, const std::string& abName, ObjectFunc func,
                                      std::shared_ptr<ScriptRef> luaT) {
  ResourceManager* res = ResManager();
  if (!res) {
    Util::LogError("BattleManager.CreateFightPrefab: no ResourceManager");
    return;
  }
  std::weak_ptr<platform::Component> self = weak();
  res->LoadPrefab(abName, assetName, [this, self, assetName, func, luaT](const AssetList* assets) {
    if (self.expired()) return;
    std::shared_ptr<GameObjectTemplate> prefab = battleFirstTemplate(assets);
    if (!prefab) return;
    GameObject* effect = engine().scene().instantiate(prefab->desc(), nullptr);
    effect->setName(assetName);
    effect->setParent(ForwardParent(), false);
    Util::SetChildLayer(effect, std::string("Forward"));
    Util::RefreshTextFont(effect);
    effect->transform().setLocalScale(Vector3::one());
    // Only x and y are reset, while the depth is kept: an effect whose local position is (5, 3,
    // -2) ends at (0, 0, -2).
    const float z = effect->transform().localPosition().z;
    effect->transform().setLocalPosition({0, 0, z});
    battleCallScript("CreateFightPrefab", func, effect, luaT);
  });
}

// ---- moves ----

namespace {

TweenManager* battleTweens(const char* op) {
  TweenManager* m = TweenManager::Instance();
  if (!m) Util::LogError(std::string("BattleManager.") + op + ": there is no TweenManager");
  return m;
}

// Builds the straight-line move that DoMove and ShootEffectMove share. The start position is read
// in capture, not here, so a move that begins later starts from where the object is then. capture
// and apply use the handle without a null test and rely on the alive check being made before them.
TweenManager::Spec battleMoveSpec(GameObject* go, Vector3 to, float duration, int ease) {
  platform::Handle<GameObject> handle(go);
  // Shared between two lambdas: capture writes the start and apply reads it, and the spec keeps it
  // alive.
  auto from = std::make_shared<Vector3>();
  TweenManager::Spec spec;
  spec.target = go;
  spec.duration = duration;
  spec.ease = ease;
  spec.alive = [handle] { return handle.get() != nullptr; };
  spec.capture = [handle, from] { *from = handle.get()->transform().position(); };
  spec.apply = [handle, from, to](float k) {
    const Vector3 a = *from;
    // Plain interpolation by the eased fraction: from x = 2 to x = 10, k = 0.25 gives 2 + 8 * 0.25
    // = 4. k is not clamped here, so an easing that passes 1 overshoots the target.
    handle.get()->transform().setPosition({a.x + (to.x - a.x) * k, a.y + (to.y - a.y) * k, a.z + (to.z - a.z) * k});
  };
  return spec;
}

}  // namespace

void BattleManager::DoMove(platform::Transform* transForm, Vector3 targetVector3, float duration, int ease,
                           TableFunc startFunc, TableFunc updateFunc, ObjectFunc completeFunc,
                           std::shared_ptr<ScriptRef> luaTable) {
  TweenManager* m = battleTweens("DoMove");
  // A null transform or a missing manager ends the call with no callback run, the completion
  // included.
  if (!m || !transForm) return;
  GameObject* go = &transForm->gameObject();
  TweenManager::Spec spec = battleMoveSpec(go, targetVector3, duration, ease);
  platform::Handle<GameObject> handle(go);
  if (startFunc) spec.onStart = [startFunc, luaTable] { startFunc(luaTable); };
  if (updateFunc) spec.onUpdate = [updateFunc, luaTable] { updateFunc(luaTable); };
  // The object is held by handle, not by pointer, so the script gets null and not a dangling
  // object if it is gone by then.
  if (completeFunc) spec.onComplete = [completeFunc, handle, luaTable] { completeFunc(handle.get(), luaTable); };
  m->Add(std::move(spec));
}

void BattleManager::ShootEffectMove(platform::Transform* transForm, Vector3 targetVector3, float duration, int ease,
                                    ShootFunc completeFunc, ScriptValue source, ScriptValue target) {
  TweenManager* m = battleTweens("ShootEffectMove");
  if (!m || !transForm) return;
  GameObject* go = &transForm->gameObject();
  TweenManager::Spec spec = battleMoveSpec(go, targetVector3, duration, ease);
  platform::Handle<GameObject> handle(go);
  // source and target are not used for the move; they are copied into the closure and given back
  // to the script at the end.
  if (completeFunc)
    spec.onComplete = [completeFunc, handle, source, target] { completeFunc(handle.get(), source, target); };
  m->Add(std::move(spec));
}

// The common part of DoHurtTxtMove and DoHurtTxtMove2, which differ only in onEnd. Without a
// manager or an object it returns at once and onEnd never runs.
void BattleManager::startHurtMotion(GameObject* object, std::function<void(GameObject*)> onEnd) {
  TweenManager* m = battleTweens("DoHurtTxtMove");
  if (!m || !object) return;
  // The text's own material, so fading one number leaves the others alone.
  std::shared_ptr<platform::Material> material;
  platform::Color textColor = platform::Color::white();
  if (auto* text = object->getComponentInChildren<platform::Text>(true)) {
    textColor = text->color();
    material = text->material() ? std::make_shared<platform::Material>(*text->material())
                                : std::make_shared<platform::Material>(platform::findShader("UI/Default"));
    text->setMaterial(material);
  }
  // Keeps the text's own colour and replaces only the alpha. Without a text there is no material,
  // and the number still scales and rises but does not fade.
  auto tinted = [material, textColor](float alpha) {
    if (!material) return;
    platform::Color c = textColor;
    c.a = alpha;
    material->setColor(c);
  };
  // Puts the number in its starting state at once, invisible and at three times its size, so it is
  // not seen at full size before the tween's first step.
  tinted(0);
  object->transform().setLocalScale({3, 3, 3});

  platform::Handle<GameObject> handle(object);
  // Taken now as a fallback and read again in capture, which keeps this value if the object is
  // already gone.
  auto baseY = std::make_shared<float>(object->transform().localPosition().y);
  TweenManager::Spec spec;
  spec.target = object;
  spec.duration = kHurtMotionSeconds;
  // Linear because HurtMotionAt does its own easing per phase; another ease here would bend its
  // timings a second time. k is then the plain share of the time, and multiplying it by the
  // duration gives seconds.
  spec.ease = static_cast<int>(Ease::Linear);
  // No alive check: the end still runs (and calls back) when the number was destroyed early.
  spec.capture = [handle, baseY] {
    if (GameObject* go = handle.get()) *baseY = go->transform().localPosition().y;
  };
  spec.apply = [handle, baseY, tinted](float k) {
    const HurtMotion at = HurtMotionAt(k * kHurtMotionSeconds);
    tinted(at.alpha);
    GameObject* go = handle.get();
    if (!go) return;
    platform::Transform& t = go->transform();
    t.setLocalScale({at.scale, at.scale, at.scale});
    Vector3 p = t.localPosition();
    // Computed from the base height and not added to the current one, so steps do not accumulate.
    // x and z are written back as they were read.
    p.y = *baseY + at.rise;
    t.setLocalPosition(p);
  };
  spec.onComplete = [handle, onEnd] {
    // The tween set the end value already; make the number's end state exact.
    if (GameObject* go = handle.get()) go->transform().setLocalScale(Vector3::one());
    // Receives null when the number was destroyed early, so every onEnd has to test it.
    onEnd(handle.get());
  };
  m->Add(std::move(spec));
}

// The unnamed parameters are ignored: positions, duration, ease and the start and update callbacks
// have no effect, because the motion is fixed.
void BattleManager::DoHurtTxtMove(GameObject* object, Vector3, Vector3, float, int, TableFunc, TableFunc,
                                  TableFunc completeFunc, std::shared_ptr<ScriptRef> luaTable) {
  startHurtMotion(object, [completeFunc, luaTable](GameObject* go) {
    // The number is destroyed before the script hears of the end, so the callback gets only its
    // table.
    if (go) go->scene().destroy(go);
    battleCallScript("DoHurtTxtMove", completeFunc, luaTable);
  });
}

// Unlike DoHurtTxtMove, this leaves the number alive and passes it to the script, or null if it
// was destroyed early; the script decides what becomes of it.
void BattleManager::DoHurtTxtMove2(GameObject* object, Vector3, Vector3, float, int, TableFunc, TableFunc,
                                   HurtDoneFunc completeFunc, std::shared_ptr<ScriptRef> luaTable) {
  startHurtMotion(object, [completeFunc, luaTable](GameObject* go) {
    battleCallScript("DoHurtTxtMove2", completeFunc, luaTable, go);
  });
}

void BattleManager::ClearChild() {
  if (GameObject* forward = ForwardParent()) {
    // A copy of the child list, so destroying objects cannot disturb the loop.
    const std::vector<GameObject*> children = forward->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      const std::string& name = (*it)->name();
      // The children named "Load" and "SystemTips" survive the clearing, so renaming those objects
      // would get them destroyed here.
      if (name != "Load" && name != "SystemTips") engine().scene().destroy(*it);
    }
  }
  if (GameObject* battle = BattleParent()) Util::ClearChild(battle, "BattleCamera");
}

}  // namespace Shell
