/*
 * Exposes the battle side of the engine to Lua: animation, rendering, effects, geometry and path
 * functions, and the battle manager. BindBattleApi runs the animation, rendering and effect groups
 * in that order and then adds the two static function classes, while BindBattleManagerApi
 * registers the manager by itself. Base classes are registered ahead of the classes that name
 * them, and Component and Manager have to come from bindings made earlier. Scene objects held by
 * weak reference are resolved again on each read, so a script gets null, not a stale object, once
 * one is destroyed.
 */
#include "scripting/api/bind_battle.h"

#include "battle/animation_event.h"
#include "battle/battle_manager.h"
#include "battle/battle_util.h"
#include "battle/effects.h"
#include "battle/geometry.h"
#include "battle/material_util.h"
#include "platform/particles.h"
#include "platform/materials.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/animator.h"
#include "platform/camera.h"
#include "platform/scene.h"
#include "platform/transform.h"
#include "scripting/api/script_api.h"
#include "scripting/lua/lua_binder.h"
#include "scripting/lua/lua_function_ref.h"

namespace Shell {

namespace {

// Script classes that only hold static functions.
struct GeometryClass {};
// Bases::Geometry and Bases::Astar are namespaces, which cannot be template arguments, so class_
// gets these empty structs as the types behind the two script classes.
struct AstarClass {};

using platform::Animator;
using platform::Component;
using platform::GameObject;

// An object can be gone in two ways: its last owner has let go, so lock fails, or it is still
// owned somewhere but marked destroyed. Both give null. The returned pointer carries no ownership,
// because the shared pointer taken here ends with the function, so use it at once and do not store
// it.
GameObject* part(const std::weak_ptr<GameObject>& slot) {
  auto o = slot.lock();
  return o && !o->destroyed() ? o.get() : nullptr;
}
// Passing null empties the slot, and part then returns null for it. The slot is weak, so assigning
// an object does not keep it alive.
void setPart(std::weak_ptr<GameObject>& slot, GameObject* o) { slot = o ? o->weak() : std::weak_ptr<GameObject>(); }

// Registers the animator, character and model classes, then the first share of Shell.Util;
// bindEffects adds a second share to the same script class.
void bindAnimation(Lua::LuaBinder& bind) {
  // The long form of Play accepts a layer and drops it: Play("run", 0, 0.5) and Play("run", 2,
  // 0.5) both start the state at normalized time 0.5. The state properties have no setters, so a
  // script changes state through Play or CrossFade.
  bind.class_<Animator, Component>("", "Animator")
      .field("speed", &Animator::speed)
      .method("Play", [](Animator& a, std::string state) { a.play(state); })
      .method("Play", [](Animator& a, std::string state, int /*layer*/,
                         float normalizedTime) { a.play(state, normalizedTime); })
      .method("CrossFade", [](Animator& a, std::string state, float duration) { a.crossFade(state, duration); })
      .method("HasState", [](Animator& a, std::string state) { return a.hasState(state); })
      .property("currentState", [](Animator& a) { return a.currentState(); })
      .property("normalizedTime", [](Animator& a) { return a.normalizedTime(); })
      .property("isInTransition", [](Animator& a) { return a.isInTransition(); });

  // luat is stored under a more general pointer type, so the getter casts it down and gives null
  // if it holds something other than a Lua table. It has no setter: a script supplies the table
  // through the constructor.
  bind.class_<BaseCharacter>("", "BaseCharacter")
      .constructor<std::shared_ptr<Lua::LuaTableRef>>()
      .property("luat", [](BaseCharacter& c) { return std::dynamic_pointer_cast<Lua::LuaTableRef>(c.luat); })
      .method("SetAnimationEvent", [](BaseCharacter& c, AnimationEvent* e) { c.SetAnimationEvent(e); })
      .method("Call", [](BaseCharacter& c, std::string name) { c.Call(name); });

  // Assigning character only replaces the pointer, while AddCharacter runs the component's own
  // method. The getter casts down to BaseCharacter and gives null when the stored object is of
  // another type or absent.
  bind.class_<AnimationEvent, Component>("Shell", "AnimationEvent")
      .property(
          "character", [](AnimationEvent& e) { return std::dynamic_pointer_cast<BaseCharacter>(e.character); },
          [](AnimationEvent& e, std::shared_ptr<BaseCharacter> c) { e.character = std::move(c); })
      .method("AddCharacter",
              [](AnimationEvent& e, std::shared_ptr<BaseCharacter> c) { e.AddCharacter(std::move(c)); });

  bind.class_<AnimtorTimeCtrl, Component>("", "AnimtorTimeCtrl")
      .field("poolType", &AnimtorTimeCtrl::poolType)
      .field("poolName", &AnimtorTimeCtrl::poolName)
      .field("duration", &AnimtorTimeCtrl::duration)
      .field("start_time", &AnimtorTimeCtrl::start_time)
      .method("Reset", &AnimtorTimeCtrl::Reset);

  // The model slots are weak pointers, so each one goes through part and setPart instead of being
  // bound as a field. Reading a slot whose object was destroyed gives null, and assigning null
  // clears it.
  auto model = bind.class_<ModelMgr, Component>("Shell", "ModelMgr");
  model
      .property(
          "weapon", [](ModelMgr& m) { return part(m.weapon); },
          [](ModelMgr& m, GameObject* o) { setPart(m.weapon, o); })
      .property(
          "part1", [](ModelMgr& m) { return part(m.part1); }, [](ModelMgr& m, GameObject* o) { setPart(m.part1, o); })
      .property(
          "part2", [](ModelMgr& m) { return part(m.part2); }, [](ModelMgr& m, GameObject* o) { setPart(m.part2, o); })
      .property(
          "part3", [](ModelMgr& m) { return part(m.part3); }, [](ModelMgr& m, GameObject* o) { setPart(m.part3, o); })
      .property(
          "part4", [](ModelMgr& m) { return part(m.part4); }, [](ModelMgr& m, GameObject* o) { setPart(m.part4, o); })
      .property(
          "part5", [](ModelMgr& m) { return part(m.part5); }, [](ModelMgr& m, GameObject* o) { setPart(m.part5, o); });

  // The quoted strings are the names that scripts call, unusual spellings included, so changing
  // one changes the script interface even if the C++ function keeps its name.
  bind.class_<ScriptApi::UtilClass>("Shell", "Util")
      .staticMethod("getAnimator", &Util::getAnimator)
      .staticMethod("AnimPlay", &Util::AnimPlay)
      .staticMethod("GetAnimationEvent", &Util::GetAnimationEvent)
      .staticMethod("AndAnimationEventCharacter",
                    [](AnimationEvent* e, std::shared_ptr<Lua::LuaTableRef> luat) {
                      // The reference to the Lua table is moved along, so the callee takes over
                      // this lambda's share of it.
                      return Util::AndAnimationEventCharacter(e, std::move(luat));
                    })
      .staticMethod("GetGuiCamera", &Util::GetGuiCamera)
      .staticMethod("GetForwardCamera", &Util::GetForwardCamera)
      .staticMethod("ScreenPostionToBattle", &Util::ScreenPostionToBattle)
      .staticMethod("BattlePostionToScreen", &Util::BattlePostionToScreen)
      .staticMethod("GetModelHeightToCamera", &Util::GetModelHeightToCamera);
}

void bindBattleManagerClass(Lua::LuaBinder& bind) {
  using Bm = BattleManager;
  // Instance is a getter and is asked again on each access, so the value is not fixed when the
  // class is registered. loadCount reports only the size of the load list, narrowed to int, and
  // the list itself stays out of reach of scripts. HurtTemplateName is static and is called on the
  // class, unlike the other methods here.
  bind.class_<Bm, Manager>("Shell", "BattleManager")
      .staticProperty("Instance", [] { return BattleManager::Instance(); })
      .field("startLoadTime", &Bm::startLoadTime)
      .field("screenH", &Bm::screenH)
      .field("screenW", &Bm::screenW)
      .property("loadCount", [](Bm& m) { return static_cast<int>(m.loadList().size()); })
      .property("BattleParent", [](Bm& m) { return m.BattleParent(); })
      .property("ForwardParent", [](Bm& m) { return m.ForwardParent(); })
      .method("GetBattleCamera", &Bm::GetBattleCamera)
      .method("WorldToScreenPoint", &Bm::WorldToScreenPoint)
      .method("ScreenToWorldPoint", &Bm::ScreenToWorldPoint)
      .method("GetEffectLayer", &Bm::GetEffectLayer)
      .method("DestroyEffect", &Bm::DestroyEffect)
      .method("LoadCharacterAndCreate", &Bm::LoadCharacterAndCreate)
      .method("CheckLoadCharacter", &Bm::CheckLoadCharacter)
      .method("LoadCharacter", &Bm::LoadCharacter)
      .method("CreateCharacter", &Bm::CreateCharacter)
      .method("DisposeCharacter", &Bm::DisposeCharacter)
      .method("CreateFrontMap", &Bm::CreateFrontMap)
      .method("CreateCenterMap", &Bm::CreateCenterMap)
      .method("DisposeMap", &Bm::DisposeMap)
      .method("CreateHurtTxt", &Bm::CreateHurtTxt)
      .method("CreateFightPrefab", &Bm::CreateFightPrefab)
      .method("DoMove", &Bm::DoMove)
      .method("ShootEffectMove", &Bm::ShootEffectMove)
      .method("DoHurtTxtMove", &Bm::DoHurtTxtMove)
      .method("DoHurtTxtMove2", &Bm::DoHurtTxtMove2)
      .method("ClearChild", &Bm::ClearChild)
      .staticMethod("HurtTemplateName", &Bm::HurtTemplateName);
}

}  // namespace

// Turns weak component references into camera pointers, leaving out those that have expired or
// were destroyed. The result can therefore be shorter than the input, and positions may shift: of
// three entries with the second destroyed, the third camera ends up at index 1. The pointers are
// borrowed and do not keep the cameras alive.
template <class T>
std::vector<platform::Camera*> camerasOf(const std::vector<std::weak_ptr<Component>>& list) {
  std::vector<platform::Camera*> out;
  // The static_cast checks nothing at run time, so the list must hold only cameras. The cams
  // setter in bindEffects keeps to this by accepting only Camera pointers.
  for (const auto& w : list)
    if (auto c = w.lock(); c && !c->destroyed()) out.push_back(static_cast<platform::Camera*>(c.get()));
  return out;
}

// Applies the rule of part to the two ends of a ChainLighting: null once the object is gone.
GameObject* anchor(const std::weak_ptr<GameObject>& slot) { return part(slot); }

// Registers shaders and materials first, then the components that carry them. Renderer has to
// precede the mesh, sprite, line and particle renderers, which name it as their base.
void bindRendering(Lua::LuaBinder& bind) {
  using platform::Material;
  using platform::Shader;
  // No constructor is registered here; scripts get a shader by name from Find or from the shader
  // property of a material.
  bind.class_<Shader>("", "Shader")
      .property("name", [](Shader& s) { return s.name(); })
      .staticMethod("Find", [](std::string name) { return platform::findShader(name); });
  // The constructor starts a material from a shader, while New copies an existing one into a
  // second Material object, or gives null for null. HasProperty is true when the name is known as
  // a float or as a colour.
  bind.class_<Material>("", "Material")
      .constructor<std::shared_ptr<Shader>>()
      .staticMethod("New", [](std::shared_ptr<Material> m) { return m ? std::make_shared<Material>(*m) : nullptr; })
      .property(
          "name", [](Material& m) { return m.name(); }, [](Material& m, std::string n) { m.setName(std::move(n)); })
      .property(
          "shader", [](Material& m) { return m.shader(); },
          [](Material& m, std::shared_ptr<Shader> s) { m.setShader(std::move(s)); })
      .field("renderQueue", &Material::renderQueue)
      .property(
          "color", [](Material& m) { return m.color(); }, [](Material& m, platform::Color c) { m.setColor(c); })
      .property("mainTextureOffset", &Material::mainTextureOffset, &Material::setMainTextureOffset)
      .property("mainTextureScale", &Material::mainTextureScale, &Material::setMainTextureScale)
      .method("GetFloat", [](Material& m, std::string p) { return m.getFloat(p); })
      .method("SetFloat", [](Material& m, std::string p, float v) { m.setFloat(p, v); })
      .method("HasProperty", [](Material& m, std::string p) { return m.hasFloat(p) || m.hasColor(p); })
      .method("GetColor", [](Material& m, std::string p) { return m.getColor(p); })
      .method("SetColor", [](Material& m, std::string p, platform::Color c) { m.setColor(p, c); })
      .method("GetTextureOffset", [](Material& m, std::string p) { return m.textureOffset(p); })
      .method("SetTextureOffset", [](Material& m, std::string p, platform::Vector2 v) { m.setTextureOffset(p, v); })
      .method("GetTextureScale", [](Material& m, std::string p) { return m.textureScale(p); })
      .method("SetTextureScale", [](Material& m, std::string p, platform::Vector2 v) { m.setTextureScale(p, v); });

  using platform::Renderer;
  // The list properties sharedMaterials and materials have no setter, so scripts assign through
  // the single forms. Each single form keeps to its own pair of engine calls, and the two should
  // not be swapped for one another.
  bind.class_<Renderer, Component>("", "Renderer")
      .property(
          "sharedMaterial", [](Renderer& r) { return r.sharedMaterial(); },
          [](Renderer& r, std::shared_ptr<Material> m) { r.setSharedMaterial(std::move(m)); })
      .property(
          "material", [](Renderer& r) { return r.material(); },
          [](Renderer& r, std::shared_ptr<Material> m) { r.setMaterial(std::move(m)); })
      .property("sharedMaterials", [](Renderer& r) { return r.sharedMaterials(); })
      .property("materials", [](Renderer& r) { return r.materials(); })
      .field("sortingOrder", &Renderer::sortingOrder)
      .field("sortingLayerName", &Renderer::sortingLayerName);
  // Adds no members of its own: the registration gives the type a script name and ties it to
  // Renderer, where its members come from.
  bind.class_<platform::MeshRenderer, Renderer>("", "MeshRenderer");
  bind.class_<platform::SkinnedMeshRenderer, Renderer>("", "SkinnedMeshRenderer");
  using platform::SpriteRenderer;
  bind.class_<SpriteRenderer, Renderer>("", "SpriteRenderer")
      .field("sprite", &SpriteRenderer::sprite)
      .field("color", &SpriteRenderer::color)
      .field("flipX", &SpriteRenderer::flipX)
      .field("flipY", &SpriteRenderer::flipY);
  using platform::LineRenderer;
  // positionCount sets how many points the line has, and it is also the limit that GetPosition
  // checks against.
  bind.class_<LineRenderer, Renderer>("", "LineRenderer")
      .field("startWidth", &LineRenderer::startWidth)
      .field("endWidth", &LineRenderer::endWidth)
      .property("positionCount", &LineRenderer::positionCount, &LineRenderer::setPositionCount)
      .method("SetPosition", &LineRenderer::setPosition)
      .method("GetPosition",
              [](LineRenderer& l, int i) {
                // The index comes from a script and counts from zero: with a positionCount of 3,
                // indices 0 to 2 pass, while -1 and 3 throw. The negative test must come before
                // the cast below, which would turn -1 into a huge unsigned value.
                if (i < 0 || i >= l.positionCount())
                  throw std::out_of_range("LineRenderer.GetPosition: index out of bounds");
                return l.positions()[static_cast<std::size_t>(i)];
              })
      .method("SetPositions", [](LineRenderer& l, std::vector<platform::Vector3> p) { l.setPositions(std::move(p)); });

  using platform::ParticleSystem;
  // Play, Stop, Clear and IsAlive are registered in two forms. The one without an argument calls
  // the engine without one too, so the choice about children stays with the particle system and is
  // not repeated here. The playing state, particle count and time can only be read.
  bind.class_<ParticleSystem, Component>("", "ParticleSystem")
      .field("duration", &ParticleSystem::duration)
      .field("loop", &ParticleSystem::loop)
      .field("startDelay", &ParticleSystem::startDelay)
      .field("startLifetime", &ParticleSystem::startLifetime)
      .field("startSpeed", &ParticleSystem::startSpeed)
      .field("startSize", &ParticleSystem::startSize)
      .field("rateOverTime", &ParticleSystem::rateOverTime)
      .field("maxParticles", &ParticleSystem::maxParticles)
      .field("playOnAwake", &ParticleSystem::playOnAwake)
      .property("isPlaying", &ParticleSystem::isPlaying)
      .property("isEmitting", &ParticleSystem::isEmitting)
      .property("isStopped", &ParticleSystem::isStopped)
      .property("particleCount", &ParticleSystem::particleCount)
      .property("time", &ParticleSystem::time)
      .method("Play", [](ParticleSystem& s) { s.play(); })
      .method("Play", [](ParticleSystem& s, bool withChildren) { s.play(withChildren); })
      .method("Stop", [](ParticleSystem& s) { s.stop(); })
      .method("Stop", [](ParticleSystem& s, bool withChildren) { s.stop(withChildren); })
      .method("Clear", [](ParticleSystem& s) { s.clear(); })
      .method("Clear", [](ParticleSystem& s, bool withChildren) { s.clear(withChildren); })
      .method("IsAlive", [](ParticleSystem& s) { return s.isAlive(); })
      .method("IsAlive", [](ParticleSystem& s, bool withChildren) { return s.isAlive(withChildren); });
  bind.class_<platform::ParticleSystemRenderer, Renderer>("", "ParticleSystemRenderer");

  bind.class_<platform::Camera, Component>("", "Camera").field("rect", &platform::Camera::rect);
  bind.class_<platform::Text, Component>("", "Text")
      .property(
          "material", [](platform::Text& t) { return t.material(); },
          [](platform::Text& t, std::shared_ptr<Material> m) { t.setMaterial(std::move(m)); });
  // materialForRendering can only be read; material is the property that a script may assign.
  bind.class_<platform::Image, Component>("", "Image")
      .property(
          "material", [](platform::Image& i) { return i.material(); },
          [](platform::Image& i, std::shared_ptr<Material> m) { i.setMaterial(std::move(m)); })
      .property("materialForRendering", [](platform::Image& i) { return i.materialForRendering(); });
}

// Registers the effect components, the material helpers and the second share of Shell.Util. Some
// members pass materials or cameras, whose script classes bindRendering has registered by the time
// this runs.
void bindEffects(Lua::LuaBinder& bind) {
  bind.class_<ParticleLoopSet, Component>("", "ParticleLoopSet")
      .field("allStopped", &ParticleLoopSet::allStopped)
      .field("duration", &ParticleLoopSet::duration)
      .field("playingTime", &ParticleLoopSet::playingTime)
      .field("loopDelay", &ParticleLoopSet::loopDelay)
      .field("replayTime", &ParticleLoopSet::replayTime)
      .method("Reset", &ParticleLoopSet::Reset)
      .method("StopHandler", &ParticleLoopSet::StopHandler);
  // Inherits the loop settings and Reset from ParticleLoopSet, which is why that class is
  // registered just before it. AddCallback takes a Lua function with or without a table.
  bind.class_<ParticleAutoDestruction, ParticleLoopSet>("Bases", "ParticleAutoDestruction")
      .field("poolType", &ParticleAutoDestruction::poolType)
      .field("poolName", &ParticleAutoDestruction::poolName)
      .method("AddCallback", [](ParticleAutoDestruction& p, std::shared_ptr<Lua::LuaFunctionRef> f,
                                std::shared_ptr<Lua::LuaTableRef> t) { p.AddCallback(std::move(f), std::move(t)); })
      .method("AddCallback", [](ParticleAutoDestruction& p, std::shared_ptr<Lua::LuaFunctionRef> f) {
        // The short form passes a null table, so both forms end in the same two-argument call and
        // the component has to accept a callback that has no table.
        p.AddCallback(std::move(f), nullptr);
      });

  // The anchors have getters only, and both return null after the object they point to is
  // destroyed.
  bind.class_<ChainLighting, Component>("", "ChainLighting")
      .field("detail", &ChainLighting::detail)
      .field("displacement", &ChainLighting::displacement)
      .field("yoffset2", &ChainLighting::yoffset2)
      .field("yOffset", &ChainLighting::yOffset)
      .field("isPlaying", &ChainLighting::isPlaying)
      .field("index", &ChainLighting::index)
      .property("fromAnchor", [](ChainLighting& c) { return anchor(c.fromAnchor); })
      .property("toAnchor", [](ChainLighting& c) { return anchor(c.toAnchor); })
      .method("Play", &ChainLighting::Play);

  // Reading cams builds a new list from the cameras still alive. Changing that list has no effect
  // on the component until it is assigned back.
  bind.class_<ZShakeCamera, Component>("", "ZShakeCamera")
      .field("stime", &ZShakeCamera::stime)
      .field("min", &ZShakeCamera::min)
      .field("max", &ZShakeCamera::max)
      .field("shakeTime", &ZShakeCamera::shakeTime)
      .field("isshakeCamera", &ZShakeCamera::isshakeCamera)
      .property(
          "cams", [](ZShakeCamera& z) { return camerasOf<platform::Camera>(z.cams); },
          [](ZShakeCamera& z, std::vector<platform::Camera*> cams) {
            // Assignment replaces the list and does not add to it: giving two cameras to a
            // component that had three leaves two.
            z.cams.clear();
            // Null entries are skipped, because weak() cannot be called through a null pointer, so
            // the stored list may be shorter than the one assigned. Only weak references are kept,
            // and the shake does not prolong a camera's life.
            for (auto* c : cams)
              if (c) z.cams.push_back(c->weak());
          })
      .method("StartShake", &ZShakeCamera::StartShake)
      .method("AllStop", &ZShakeCamera::AllStop);

  bind.class_<MaterialInfo>("", "MaterialInfo")
      .field("material", &MaterialInfo::material)
      .field("useCount", &MaterialInfo::useCount)
      .field("deltaFps", &MaterialInfo::deltaFps)
      .field("lastUpdateTime", &MaterialInfo::lastUpdateTime)
      .method("SetTextureOffset", &MaterialInfo::SetTextureOffset)
      .method("Destroy", &MaterialInfo::Destroy);

  // No constructor is registered here; a script obtains a control from AddUVAnimatorCtrl in
  // Shell.Util, which returns the result of BaseUVControl::Create.
  bind.class_<BaseUVControl>("", "BaseUVControl").method("PlayEnd", &BaseUVControl::PlayEnd);

  // Running state such as index, count and isStart is bound next to settings such as Rows, Columns
  // and Fps. CreateMaterialInfo and RemoveMaterialInfo are static, so scripts call them on the
  // class and not on an animator.
  bind.class_<UVTextureAnimator, Component>("", "UVTextureAnimator")
      .field("Rows", &UVTextureAnimator::Rows)
      .field("Columns", &UVTextureAnimator::Columns)
      .field("Fps", &UVTextureAnimator::Fps)
      .field("OffsetMat", &UVTextureAnimator::OffsetMat)
      .field("IsLoop", &UVTextureAnimator::IsLoop)
      .field("index", &UVTextureAnimator::index)
      .field("count", &UVTextureAnimator::count)
      .field("allCount", &UVTextureAnimator::allCount)
      .field("isStart", &UVTextureAnimator::isStart)
      .field("loopDelay", &UVTextureAnimator::loopDelay)
      .field("renderMaterial", &UVTextureAnimator::renderMaterial)
      .field("imageMaterial", &UVTextureAnimator::imageMaterial)
      .method("Play", &UVTextureAnimator::Play)
      .staticMethod("CreateMaterialInfo", &UVTextureAnimator::CreateMaterialInfo)
      .staticMethod("RemoveMaterialInfo", &UVTextureAnimator::RemoveMaterialInfo);

  // Plain data that a script can create empty and fill in. Nothing here checks that width and
  // height agree with the length of bytes.
  bind.class_<TexInfo>("", "TexInfo")
      .constructor<>()
      .field("name", &TexInfo::name)
      .field("width", &TexInfo::width)
      .field("height", &TexInfo::height)
      .field("bytes", &TexInfo::bytes);

  // Uses the same tag type and script name as the block in bindAnimation, so both sets of
  // functions belong to one Shell.Util. DefaultMat and GrayMat are fetched on each access and not
  // when the binding is made. ReplaceShader lends its function a raw pointer, which is null for a
  // null material, while the shared pointer parameter keeps the material alive during the call.
  bind.class_<ScriptApi::UtilClass>("Shell", "Util")
      .staticMethod(
          "AddUVAnimatorCtrl",
          [](UVTextureAnimator* a, std::shared_ptr<Lua::LuaFunctionRef> f, std::shared_ptr<Lua::LuaTableRef> t) {
            return BaseUVControl::Create(a, std::move(f), std::move(t));
          })
      .staticMethod("AddUVAnimatorCtrl",
                    [](UVTextureAnimator* a, std::shared_ptr<Lua::LuaFunctionRef> f) {
                      // Without a table, Create receives null in its place, so it has to cope with
                      // a function that comes alone.
                      return BaseUVControl::Create(a, std::move(f), nullptr);
                    })
      .staticProperty("DefaultMat", [] { return Util::DefaultMat(); })
      .staticProperty("GrayMat", [] { return Util::GrayMat(); })
      .staticMethod("ReplaceShader", [](std::shared_ptr<platform::Material> m) { Util::ReplaceShader(m.get()); })
      .staticMethod("RefreshShader", &Util::RefreshShader)
      .staticMethod("RefreshModelShader", &Util::RefreshModelShader)
      .staticMethod("SetModelColor", &Util::SetModelColor)
      .staticMethod("SetImageGlow", &Util::SetImageGlow)
      .staticMethod("SetGreyFilterForImage", &Util::SetGreyFilterForImage)
      .staticMethod("SetGreyFilterForChildren", &Util::SetGreyFilterForChildren);
}

// Entry point for all the classes here except BattleManager. The engine's Component must already
// be registered, since classes in each of the three groups derive from it.
void BindBattleApi(Lua::LuaBinder& bind) {
  bindAnimation(bind);
  bindRendering(bind);
  // Has to follow bindRendering, which registers the Material and Camera classes that the effect
  // members exchange with scripts.
  bindEffects(bind);
  namespace G = Bases::Geometry;
  namespace A = Bases::Astar;
  using platform::Vector2;

  // The functions are bound directly by address, so each takes its full list of C++ parameters. A
  // script may construct a Geometry, but the object is empty and holds no state.
  bind.class_<GeometryClass>("Bases", "Geometry")
      .constructor<>()
      .staticMethod("getRadian", &G::getRadian)
      .staticMethod("getDegrees", &G::getDegrees)
      .staticMethod("getRadianByDegress", &G::getRadianByDegress)
      .staticMethod("getDistance", &G::getDistance)
      .staticMethod("get3DDistance", &G::get3DDistance)
      .staticMethod("getParabolaVertex", &G::getParabolaVertex)
      .staticMethod("getReviseDistances", &G::getReviseDistances)
      .staticMethod("GetIntersection", &G::GetIntersection)
      .staticMethod("GetPointDistanceToLine", &G::GetPointDistanceToLine);

  // getReviseDistances appears here and in Geometry, each time bound to the function of its own
  // namespace, so a change to one does not carry over to the other.
  bind.class_<AstarClass>("Bases", "Astar")
      .staticMethod("findPath", &A::findPath)
      .staticMethod("get3DSpeed", &A::get3DSpeed)
      .staticMethod("findParabola",
                    [](Vector2 start, Vector2 end, float speed, float revise, float stop, bool check, float margin) {
                      // Passes check and margin on as given. The five-argument form below leaves
                      // both out, so their values are then settled on the C++ side and not in this
                      // binding.
                      return A::findParabola(start, end, speed, revise, stop, check, margin);
                    })
      .staticMethod("findParabola", [](Vector2 start, Vector2 end, float speed, float revise,
                                       float stop) { return A::findParabola(start, end, speed, revise, stop); })
      .staticMethod("getReviseDistances", &A::getReviseDistances)
      .staticMethod("GetVectorTroopMatrix", &A::GetVectorTroopMatrix)
      .staticMethod("GetRowMatrixVectors", &A::GetRowMatrixVectors);
}

// BindBattleApi does not call this, so the whole battle interface takes both calls. Manager, the
// base class of BattleManager, has to be registered beforehand.
void BindBattleManagerApi(Lua::LuaBinder& bind) { bindBattleManagerClass(bind); }

}  // namespace Shell
