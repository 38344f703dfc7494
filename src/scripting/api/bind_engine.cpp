/*
 * Registers the engine's value types, enumerations, scene objects, services, UI controls and
 * assets as Lua classes. BindEngineApi runs one function for each group, in an order that puts
 * base classes before the classes derived from them. Component look-ups do not return a component
 * but a Pushed closure, which does its search once it is given the Lua state and compares
 * registered class names through ClassIsNamed. The other members are largely thin lambdas that
 * choose an overload, turn an optional Transform into its GameObject, or refuse an argument by
 * throwing a C++ exception.
 */
#include "scripting/api/bind_engine.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "boot/util_log.h"
#include "platform/asset_bundle.h"
#include "platform/camera.h"
#include "platform/canvas.h"
#include "platform/component.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/object_desc.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/scene.h"
#include "platform/transform.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/event.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/sprite.h"
#include "platform/ui/text.h"
#include "platform/ui/texture2d.h"
#include "scripting/lua/lua_binder.h"
#include "scripting/lua/lua_context.h"
#include "scripting/object_handles.h"

namespace Shell {
namespace ScriptApi {

// Recovers the script name of a class from its table by way of the text its metatable produces:
// "class GameObject" gives "GameObject". The answer is empty for anything else: a value that is
// not a table, a table without a metatable, a __tostring that is missing or written in Lua, or a
// text without the prefix. The stack is left as it was found.
std::string ClassTableName(lua_State* L, int idx) {
  if (lua_type(L, idx) != LUA_TTABLE || !lua_getmetatable(L, idx)) return {};
  // Only the binding layer's own (C) __tostring is called: it cannot raise an error.
  lua_getfield(L, -1, "__tostring");
  // The metatable and the field are both on the stack by now, so every way out from here pops two
  // values.
  if (!lua_iscfunction(L, -1)) {
    lua_pop(L, 2);
    return {};
  }
  // Two values were pushed since the caller chose idx, so a relative index must reach two slots
  // deeper: -1 becomes -3. Positive indexes do not move, and neither do pseudo-indexes, which lie
  // at LUA_REGISTRYINDEX or below.
  lua_pushvalue(L, idx < 0 && idx > LUA_REGISTRYINDEX ? idx - 2 : idx);
  lua_call(L, 1, 1);
  // The text is copied before the pop, because Lua may collect the string once it is off the
  // stack.
  std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
  lua_pop(L, 2);
  constexpr std::string_view prefix = "class ";
  if (text.compare(0, prefix.size(), prefix) != 0) return {};
  return text.substr(prefix.size());
}

// Climbs from the class through its bases, so asking for a base also finds what derives from it:
// "Component" matches a Text. A class named A.B answers to both "A.B" and "B". The name asked for
// is not shortened, so a prefix in it must be the class's own. A null class matches nothing.
bool ClassIsNamed(const Lua::ClassInfo* cls, std::string_view name) {
  for (; cls; cls = cls->base) {
    if (cls->name == name) return true;
    const auto dot = cls->name.rfind('.');
    if (dot != std::string::npos && std::string_view(cls->name).substr(dot + 1) == name) return true;
  }
  return false;
}

}  // namespace ScriptApi

namespace {

using platform::Component;
using platform::GameObject;
using platform::RectTransform;
using platform::Transform;
using ScriptApi::Pushed;
using ScriptApi::TypeArg;

// Static-only script classes ("Time", "Application", ...) need a C++ type each.
struct ObjectClass {};
// None of the classes registered on these empty types has a constructor, so no object of them is
// made for a script; only the distinct C++ type counts.
struct TimeClass {};
struct ApplicationClass {};
struct ScreenClass {};
struct SystemInfoClass {};
struct PlayerPrefsClass {};
struct InputClass {};
struct DebugClass {};

// The scene is fetched from the engine at each call, so no binding keeps a reference to it.
platform::Scene& scene() { return platform::engine().scene(); }

// The registered class a component shows in the scripts.
const Lua::ClassInfo* classOf(const Lua::LuaContext& ctx, const Component& c) {
  // typeid on a reference to a polymorphic object gives its dynamic type, so a component appears
  // under its concrete class and not under the type of the parameter. When no class is found for
  // that type, the component is treated as a plain Component and can still be found by that name.
  if (const Lua::ClassInfo* cls = ctx.findClass(typeid(c))) return cls;
  return ctx.findClass(typeid(Component));
}

// These two tests compare whole spellings and do not go through ClassIsNamed, because there is no
// registered class of a component to start from at that point.
bool isTransformName(std::string_view n) { return n == "Transform" || n == "UnityEngine.Transform"; }
bool isRectName(std::string_view n) { return n == "RectTransform" || n == "UnityEngine.RectTransform"; }

// GetComponent by name: transforms are components in the engine's model, so they are found
// the same way.
Pushed findComponent(GameObject* go, std::string type) {
  // The search is put off until the result is pushed, since it needs the Lua state both to find
  // the registered classes and to push an object whose class is known only then. The closure keeps
  // a bare GameObject pointer, so it has to run while that object still exists.
  return {[go, type](lua_State* L) {
    // Transform and RectTransform are settled before the loop: they are registered without
    // Component as a base and are handed out as weak handles from transformOf and rectOf.
    if (isTransformName(type)) {
      Lua::Stack<std::weak_ptr<Transform>>::push(L, transformOf(go));
      return;
    }
    if (isRectName(type)) {
      Lua::Stack<std::weak_ptr<RectTransform>>::push(L, rectOf(go));
      return;
    }
    const Lua::LuaContext& ctx = Lua::LuaContext::of(L);
    for (const auto& c : go->components()) {
      // A destroyed component can still be in the list and is passed over. With several matches,
      // the first in list order wins.
      if (!c->destroyed() && ScriptApi::ClassIsNamed(classOf(ctx, *c), type)) {
        Lua::pushObject(L, c.get());
        return;
      }
    }
    // No match gives nil, which a script can test for, and not an error.
    lua_pushnil(L);
  }};
}

// The wanted type is known only by name at run time and cannot select a template argument. So
// every Component is requested, which includes all derived types, and the names are compared
// afterwards. The first match ends the search.
Pushed findComponentInChildren(GameObject* go, std::string type, bool includeInactive) {
  return {[go, type, includeInactive](lua_State* L) {
    const Lua::LuaContext& ctx = Lua::LuaContext::of(L);
    for (Component* c : go->getComponentsInChildren<Component>(includeInactive)) {
      if (!c->destroyed() && ScriptApi::ClassIsNamed(classOf(ctx, *c), type)) {
        Lua::pushObject(L, c);
        return;
      }
    }
    lua_pushnil(L);
  }};
}

// Builds a Lua array that starts at 1 and has no gaps, as n grows only when a component is really
// stored. No match gives an empty table and not nil, so a script can loop over the result without
// a test. includeInactive has an effect only together with inChildren.
Pushed findComponents(GameObject* go, std::string type, bool inChildren, bool includeInactive) {
  return {[go, type, inChildren, includeInactive](lua_State* L) {
    const Lua::LuaContext& ctx = Lua::LuaContext::of(L);
    std::vector<Component*> all =
        inChildren ? go->getComponentsInChildren<Component>(includeInactive) : go->getComponents<Component>();
    lua_newtable(L);
    int n = 0;
    for (Component* c : all) {
      if (c->destroyed() || !ScriptApi::ClassIsNamed(classOf(ctx, *c), type)) continue;
      Lua::pushObject(L, c);
      // pushObject leaves the component on top, which puts the table at -2. lua_rawseti stores the
      // component and pops it, so after the loop the table is on top as the result.
      lua_rawseti(L, -2, ++n);
    }
  }};
}

// Creates the component through the global factory and not through the registered Lua classes, so
// a type needs an entry in that factory before a script can add it.
Component* addComponent(GameObject& go, const TypeArg& type) {
  const auto& factory = platform::ComponentFactory::global();
  std::string name = type.name;
  // The full name is tried first, and the part after its last dot only if the factory does not
  // know it: "UnityEngine.Camera" is then looked up as "Camera". Only the local copy is shortened,
  // so the error below still shows the name the script passed.
  if (!factory.contains(name)) {
    const auto dot = name.rfind('.');
    if (dot != std::string::npos) name = name.substr(dot + 1);
  }
  if (!factory.contains(name)) {
    throw std::runtime_error("AddComponent: no component type '" + type.name +
                             "' in the component factory (is it registered with RegisterShellComponents?)");
  }
  return factory.create(go, platform::ComponentDesc{name, {}});
}

// Takes the original by reference, so a caller must refuse nil before dereferencing its pointer,
// as both Instantiate overloads for objects do. A nil parent reaches the scene as a null parent
// object.
GameObject* instantiateObject(const GameObject& original, Transform* parent) {
  return scene().instantiate(original, parent ? &parent->gameObject() : nullptr);
}
// Here the shared pointer itself is passed in and tested, so the two overloads that call this need
// no check of their own. The new object is built from the template's description.
GameObject* instantiateTemplate(const std::shared_ptr<platform::GameObjectTemplate>& tpl, Transform* parent) {
  if (!tpl) throw std::invalid_argument("Instantiate: the template is nil");
  return scene().instantiate(tpl->desc(), parent ? &parent->gameObject() : nullptr);
}

// Object's static operations; the engine's scripts reach them through Object, GameObject
// and Component alike.
template <class T>
void addObjectStatics(Lua::ClassBuilder<T>&& cls) {
  // Overloads of one name are told apart by their arguments: a GameObject or a Component for
  // Destroy, a GameObject or a template for Instantiate, each with or without a parent. Destroy on
  // a Component passes the component itself, not the object that carries it. The builder comes by
  // rvalue reference, so a temporary from class_ and a named builder given up with std::move both
  // fit.
  cls.staticMethod("Destroy", [](GameObject* go) { scene().destroy(go); })
      .staticMethod("Destroy", [](Component* c) { scene().destroy(c); })
      .staticMethod("DestroyImmediate", [](GameObject* go) { scene().destroyImmediate(go); })
      .staticMethod("DestroyImmediate", [](Component* c) { scene().destroyImmediate(c); })
      .staticMethod("Instantiate",
                    [](GameObject* original) {
                      if (!original) throw std::invalid_argument("Instantiate: the original is nil");
                      return instantiateObject(*original, nullptr);
                    })
      .staticMethod("Instantiate",
                    [](GameObject* original, Transform* parent) {
                      if (!original) throw std::invalid_argument("Instantiate: the original is nil");
                      return instantiateObject(*original, parent);
                    })
      .staticMethod("Instantiate",
                    [](std::shared_ptr<platform::GameObjectTemplate> tpl) { return instantiateTemplate(tpl, nullptr); })
      .staticMethod("Instantiate", [](std::shared_ptr<platform::GameObjectTemplate> tpl,
                                      Transform* parent) { return instantiateTemplate(tpl, parent); })
      // Nothing is unloaded between scenes here: the one scene lives for the whole run.
      .staticMethod("DontDestroyOnLoad", [](GameObject*) {});
}

// Debug lines take any value, as the engine's Debug.Log takes an object.
std::string describe(const ScriptValue& v) {
  // std::visit needs an answer for each alternative a ScriptValue can hold, so every one has its
  // own operator here. A nil prints as "Null", the whole number 7 as "7" and 0.5 as "0.5".
  struct {
    std::string operator()(std::monostate) const { return "Null"; }
    std::string operator()(bool b) const { return Util::BoolText(b); }
    std::string operator()(std::int64_t i) const { return std::to_string(i); }
    std::string operator()(double d) const {
      // The longest text %.14g can produce has 21 characters: a sign, 14 digits, a point and an
      // exponent such as e-308. The buffer therefore has room to spare. Fourteen digits is also
      // what Lua 5.1 prints by default, so 0.1 appears as 0.1 and not with its binary remainder.
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.14g", d);
      return buf;
    }
    std::string operator()(const std::string& s) const { return s; }
    // Every script reference is printed as this one word; its contents are not listed.
    std::string operator()(const std::shared_ptr<ScriptRef>&) const { return "table"; }
  } visit;
  return std::visit(visit, v);
}

// Arithmetic is offered as static methods that take and return values, so Vector2.Add(a, b) gives
// a new vector and leaves a and b alone. The constants are getters that build a fresh value at
// every read. A script that writes to the fields of a Vector3.zero it received does not change
// what the next reader gets.
void bindValues(Lua::LuaBinder& bind) {
  using platform::Color;
  using platform::Rect;
  using platform::Vector2;
  using platform::Vector3;
  bind.class_<Vector2>("", "Vector2")
      .constructor<>()
      .constructor<float, float>()
      .field("x", &Vector2::x)
      .field("y", &Vector2::y)
      .property("magnitude", [](const Vector2& v) { return std::sqrt(v.x * v.x + v.y * v.y); })
      .staticProperty("zero", [] { return Vector2{}; })
      .staticProperty("one",
                      [] {
                        return Vector2{1, 1};
                      })
      .staticMethod("Add", [](Vector2 a, Vector2 b) { return a + b; })
      .staticMethod("Sub", [](Vector2 a, Vector2 b) { return a - b; })
      .staticMethod("Scale", [](Vector2 a, Vector2 b) { return Vector2::scale(a, b); })
      .staticMethod("Distance", [](Vector2 a, Vector2 b) {
        // The distance is the length of the difference, so the order of a and b makes no
        // difference: (1, 1) and (4, 5) differ by 3 and 4, which gives 5.
        const Vector2 d = a - b;
        return std::sqrt(d.x * d.x + d.y * d.y);
      });
  // Lerp computes a + (b - a) * t and does not bound t. From x = 0 to x = 10, t = 0.5 gives 5 and
  // t = 1.5 gives 15, so a script that must stay between the ends has to limit t itself.
  bind.class_<Vector3>("", "Vector3")
      .constructor<>()
      .constructor<float, float>()
      .constructor<float, float, float>()
      .field("x", &Vector3::x)
      .field("y", &Vector3::y)
      .field("z", &Vector3::z)
      .property("magnitude", [](const Vector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); })
      .staticProperty("zero", [] { return Vector3{}; })
      .staticProperty("one", [] { return Vector3::one(); })
      .staticProperty("up",
                      [] {
                        // The direction constants fix the axes for the scripts: up is +y, right is
                        // +x and forward is +z, and down, left and back are their opposites.
                        return Vector3{0, 1, 0};
                      })
      .staticProperty("down",
                      [] {
                        return Vector3{0, -1, 0};
                      })
      .staticProperty("left",
                      [] {
                        return Vector3{-1, 0, 0};
                      })
      .staticProperty("right",
                      [] {
                        return Vector3{1, 0, 0};
                      })
      .staticProperty("forward",
                      [] {
                        return Vector3{0, 0, 1};
                      })
      .staticProperty("back",
                      [] {
                        return Vector3{0, 0, -1};
                      })
      .staticMethod("Add", [](Vector3 a, Vector3 b) { return a + b; })
      .staticMethod("Sub", [](Vector3 a, Vector3 b) { return a - b; })
      .staticMethod("Scale", [](Vector3 a, Vector3 b) { return Vector3::scale(a, b); })
      .staticMethod("Lerp", [](Vector3 a, Vector3 b, float t) { return a + (b - a) * t; })
      .staticMethod("Distance", [](Vector3 a, Vector3 b) {
        const Vector3 d = a - b;
        return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
      });
  bind.class_<Color>("", "Color")
      .constructor<>()
      .constructor<float, float, float>()
      .constructor<float, float, float, float>()
      .field("r", &Color::r)
      .field("g", &Color::g)
      .field("b", &Color::b)
      .field("a", &Color::a)
      .staticProperty("white", [] { return Color::white(); })
      .staticProperty("black", [] { return Color::black(); })
      .staticProperty("clear", [] { return Color::clear(); })
      .staticProperty("red",
                      [] {
                        return Color{1, 0, 0, 1};
                      })
      .staticProperty("green",
                      [] {
                        return Color{0, 1, 0, 1};
                      })
      .staticProperty("blue",
                      [] {
                        return Color{0, 0, 1, 1};
                      })
      .staticProperty("yellow",
                      [] {
                        // This is not the pure mixture (1, 1, 0): green is a little below full and
                        // blue a little above zero, so comparing it with Color(1, 1, 0) fails.
                        return Color{1, 0.92f, 0.016f, 1};
                      })
      .staticProperty("gray", [] {
        return Color{0.5f, 0.5f, 0.5f, 1};
      });
  // Position and size are writable fields, while min, max, size and center have getters only. A
  // script moves a rectangle through x and y and resizes it through width and height.
  bind.class_<Rect>("", "Rect")
      .constructor<>()
      .constructor<float, float, float, float>()
      .field("x", &Rect::x)
      .field("y", &Rect::y)
      .field("width", &Rect::width)
      .field("height", &Rect::height)
      .property("min", &Rect::min)
      .property("max", &Rect::max)
      .property("size", &Rect::size)
      .property("center", &Rect::center);
}

// The strings in these lists are the names the scripts see. They are written out by hand, so a new
// C++ enumerator has no script name until it is added here as well.
void bindEnums(Lua::LuaBinder& bind) {
  using platform::RuntimePlatform;
  bind.enum_<RuntimePlatform>("", "RuntimePlatform",
                              {{"Android", RuntimePlatform::Android},
                               {"IPhonePlayer", RuntimePlatform::IPhonePlayer},
                               {"LinuxPlayer", RuntimePlatform::LinuxPlayer},
                               {"WindowsPlayer", RuntimePlatform::WindowsPlayer},
                               {"OSXPlayer", RuntimePlatform::OSXPlayer},
                               {"LinuxEditor", RuntimePlatform::LinuxEditor},
                               {"WindowsEditor", RuntimePlatform::WindowsEditor},
                               {"OSXEditor", RuntimePlatform::OSXEditor}});
  using platform::NetworkReachability;
  // Two names differ between the sides: ViaCarrierDataNetwork and ViaLocalAreaNetwork in C++ carry
  // the prefix Reachable in the scripts.
  bind.enum_<NetworkReachability>("", "NetworkReachability",
                                  {{"NotReachable", NetworkReachability::NotReachable},
                                   {"ReachableViaCarrierDataNetwork", NetworkReachability::ViaCarrierDataNetwork},
                                   {"ReachableViaLocalAreaNetwork", NetworkReachability::ViaLocalAreaNetwork}});
  using platform::KeyCode;
  // These are the keys a script can name in a call to Input.GetKeyDown.
  bind.enum_<KeyCode>("", "KeyCode",
                      {{"Escape", KeyCode::Escape},
                       {"Home", KeyCode::Home},
                       {"Menu", KeyCode::Menu},
                       {"Return", KeyCode::Return},
                       {"Space", KeyCode::Space},
                       {"Backspace", KeyCode::Backspace},
                       {"Tab", KeyCode::Tab},
                       {"UpArrow", KeyCode::UpArrow},
                       {"DownArrow", KeyCode::DownArrow},
                       {"LeftArrow", KeyCode::LeftArrow},
                       {"RightArrow", KeyCode::RightArrow},
                       {"F1", KeyCode::F1}});
  using platform::TextAnchor;
  bind.enum_<TextAnchor>("", "TextAnchor",
                         {{"UpperLeft", TextAnchor::UpperLeft},
                          {"UpperCenter", TextAnchor::UpperCenter},
                          {"UpperRight", TextAnchor::UpperRight},
                          {"MiddleLeft", TextAnchor::MiddleLeft},
                          {"MiddleCenter", TextAnchor::MiddleCenter},
                          {"MiddleRight", TextAnchor::MiddleRight},
                          {"LowerLeft", TextAnchor::LowerLeft},
                          {"LowerCenter", TextAnchor::LowerCenter},
                          {"LowerRight", TextAnchor::LowerRight}});
  using platform::RenderMode;
  bind.enum_<RenderMode>("", "RenderMode",
                         {{"ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay},
                          {"ScreenSpaceCamera", RenderMode::ScreenSpaceCamera},
                          {"WorldSpace", RenderMode::WorldSpace}});
  using platform::CameraClearFlags;
  bind.enum_<CameraClearFlags>("", "CameraClearFlags",
                               {{"Skybox", CameraClearFlags::Skybox},
                                {"SolidColor", CameraClearFlags::SolidColor},
                                {"Depth", CameraClearFlags::Depth},
                                {"Nothing", CameraClearFlags::Nothing}});
  using platform::AssetType;
  // Object is the value that AssetBundle.LoadAsset and LoadAllAssets pass on when the script names
  // no type.
  bind.enum_<AssetType>("", "AssetType",
                        {{"Object", AssetType::Object},
                         {"GameObject", AssetType::GameObject},
                         {"Texture2D", AssetType::Texture2D},
                         {"Sprite", AssetType::Sprite},
                         {"TextAsset", AssetType::TextAsset},
                         {"AudioClip", AssetType::AudioClip},
                         {"Font", AssetType::Font},
                         {"AssetBundleManifest", AssetType::AssetBundleManifest}});
  using platform::SystemLanguage;
  bind.enum_<SystemLanguage>("", "SystemLanguage",
                             {{"Afrikaans", SystemLanguage::Afrikaans},
                              {"Arabic", SystemLanguage::Arabic},
                              {"Basque", SystemLanguage::Basque},
                              {"Belarusian", SystemLanguage::Belarusian},
                              {"Bulgarian", SystemLanguage::Bulgarian},
                              {"Catalan", SystemLanguage::Catalan},
                              {"Chinese", SystemLanguage::Chinese},
                              {"Czech", SystemLanguage::Czech},
                              {"Danish", SystemLanguage::Danish},
                              {"Dutch", SystemLanguage::Dutch},
                              {"English", SystemLanguage::English},
                              {"Estonian", SystemLanguage::Estonian},
                              {"Faroese", SystemLanguage::Faroese},
                              {"Finnish", SystemLanguage::Finnish},
                              {"French", SystemLanguage::French},
                              {"German", SystemLanguage::German},
                              {"Greek", SystemLanguage::Greek},
                              {"Hebrew", SystemLanguage::Hebrew},
                              {"Hungarian", SystemLanguage::Hungarian},
                              {"Icelandic", SystemLanguage::Icelandic},
                              {"Indonesian", SystemLanguage::Indonesian},
                              {"Italian", SystemLanguage::Italian},
                              {"Japanese", SystemLanguage::Japanese},
                              {"Korean", SystemLanguage::Korean},
                              {"Latvian", SystemLanguage::Latvian},
                              {"Lithuanian", SystemLanguage::Lithuanian},
                              {"Norwegian", SystemLanguage::Norwegian},
                              {"Polish", SystemLanguage::Polish},
                              {"Portuguese", SystemLanguage::Portuguese},
                              {"Romanian", SystemLanguage::Romanian},
                              {"Russian", SystemLanguage::Russian},
                              {"SerboCroatian", SystemLanguage::SerboCroatian},
                              {"Slovak", SystemLanguage::Slovak},
                              {"Slovenian", SystemLanguage::Slovenian},
                              {"Spanish", SystemLanguage::Spanish},
                              {"Swedish", SystemLanguage::Swedish},
                              {"Thai", SystemLanguage::Thai},
                              {"Turkish", SystemLanguage::Turkish},
                              {"Ukrainian", SystemLanguage::Ukrainian},
                              {"Vietnamese", SystemLanguage::Vietnamese},
                              {"ChineseSimplified", SystemLanguage::ChineseSimplified},
                              {"ChineseTraditional", SystemLanguage::ChineseTraditional},
                              {"Unknown", SystemLanguage::Unknown}});
}

// Transform and RectTransform are registered without a base, so what they have in common with
// GameObject and Component, such as gameObject and GetComponent, is written out for each class. A
// change to one of these members has to be repeated for the others.
void bindScene(Lua::LuaBinder& bind) {
  // Object gets nothing but the shared static operations; GameObject and Component receive the
  // same set at the end of their own registrations.
  addObjectStatics(bind.class_<ObjectClass>("", "Object"));

  // Transforms and layout rectangles reach the scripts through their object only.
  bind.class_<Transform>("", "Transform")
      .property("gameObject", [](Transform& t) { return &t.gameObject(); })
      .property(
          "name", [](Transform& t) { return t.gameObject().name(); },
          [](Transform& t, std::string name) { t.gameObject().setName(std::move(name)); })
      .property("position", &Transform::position, &Transform::setPosition)
      .property("localPosition", &Transform::localPosition, &Transform::setLocalPosition)
      .property("localScale", &Transform::localScale, &Transform::setLocalScale)
      .property("localEulerAngles", &Transform::localEulerAngles, &Transform::setLocalEulerAngles)
      .property("lossyScale", &Transform::lossyScale)
      .property(
          "parent", [](Transform& t) { return transformOf(t.gameObject().parent()); },
          [](Transform& t, Transform* parent) { t.gameObject().setParent(parent ? &parent->gameObject() : nullptr); })
      .property("childCount", [](Transform& t) { return static_cast<int>(t.gameObject().childCount()); })
      .property("root",
                [](Transform& t) {
                  // Climbs until an object has no parent, so a transform that already stands at
                  // the top gives itself.
                  GameObject* go = &t.gameObject();
                  while (go->parent()) go = go->parent();
                  return transformOf(go);
                })
      .method(
          "SetParent",
          [](Transform& t, Transform* parent) { t.gameObject().setParent(parent ? &parent->gameObject() : nullptr); })
      .method("SetParent",
              [](Transform& t, Transform* parent, bool worldPositionStays) {
                // Only this form passes worldPositionStays. The shorter SetParent and an
                // assignment to parent leave the choice to the default of setParent.
                t.gameObject().setParent(parent ? &parent->gameObject() : nullptr, worldPositionStays);
              })
      .method("Find", [](Transform& t, std::string path) { return transformOf(t.gameObject().findChild(path)); })
      .method("GetChild",
              [](Transform& t, int index) {
                GameObject& go = t.gameObject();
                // Indexes count from 0, unlike those of a Lua array. The sign is tested first, so
                // the cast to size_t only sees values it can represent. With 3 children, 0 to 2
                // are accepted and 3 is refused.
                if (index < 0 || static_cast<std::size_t>(index) >= go.childCount()) {
                  // childCount is cast to int before 1 is subtracted. An object without children
                  // then reports the range 0..-1, where unsigned arithmetic would wrap round to a
                  // huge number.
                  throw std::out_of_range("Transform.GetChild: index " + std::to_string(index) + " is outside 0.." +
                                          std::to_string(static_cast<int>(go.childCount()) - 1) + " of '" + go.path() +
                                          "'");
                }
                return transformOf(go.child(static_cast<std::size_t>(index)));
              })
      .method("IsChildOf",
              [](Transform& t, Transform* other) { return other && t.gameObject().isChildOf(other->gameObject()); })
      .method("GetSiblingIndex", [](Transform& t) { return t.gameObject().siblingIndex(); })
      .method("SetSiblingIndex", [](Transform& t, int i) { t.gameObject().setSiblingIndex(i); })
      .method("SetAsFirstSibling", [](Transform& t) { t.gameObject().setAsFirstSibling(); })
      .method("SetAsLastSibling", [](Transform& t) { t.gameObject().setAsLastSibling(); })
      .method("GetComponent", [](Transform& t, TypeArg type) { return findComponent(&t.gameObject(), type.name); });

  // localPosition and localScale are forwarded to the Transform of the same object, so a write
  // through either handle changes the same values. rect has no setter; a script alters the layout
  // through the anchors, offsets, pivot and size.
  bind.class_<RectTransform>("", "RectTransform")
      .property("gameObject", [](RectTransform& r) { return &r.gameObject(); })
      .property("transform", [](RectTransform& r) { return transformOf(&r.gameObject()); })
      .property("anchorMin", &RectTransform::anchorMin, &RectTransform::setAnchorMin)
      .property("anchorMax", &RectTransform::anchorMax, &RectTransform::setAnchorMax)
      .property("pivot", &RectTransform::pivot, &RectTransform::setPivot)
      .property("sizeDelta", &RectTransform::sizeDelta, &RectTransform::setSizeDelta)
      .property("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::setAnchoredPosition)
      .property("anchoredPosition3D", &RectTransform::anchoredPosition3D, &RectTransform::setAnchoredPosition3D)
      .property("offsetMin", &RectTransform::offsetMin, &RectTransform::setOffsetMin)
      .property("offsetMax", &RectTransform::offsetMax, &RectTransform::setOffsetMax)
      .property("rect", &RectTransform::rect)
      .property(
          "localPosition", [](RectTransform& r) { return r.gameObject().transform().localPosition(); },
          [](RectTransform& r, platform::Vector3 v) { r.gameObject().transform().setLocalPosition(v); })
      .property(
          "localScale", [](RectTransform& r) { return r.gameObject().transform().localScale(); },
          [](RectTransform& r, platform::Vector3 v) { r.gameObject().transform().setLocalScale(v); })
      .method("GetComponent", [](RectTransform& r, TypeArg type) { return findComponent(&r.gameObject(), type.name); });

  // The builder is kept in a variable so that the shared statics can follow GameObject's own
  // members. It is moved into addObjectStatics at the end, so a new member must be added before
  // that call. FindWithTag and FindGameObjectWithTag are two names for one search.
  auto go = bind.class_<GameObject>("", "GameObject");
  // Scripts get new objects through New and not through a constructor, because the scene has to
  // create them. Without a name the object is called "New Game Object".
  go.staticMethod("New", [] { return scene().createObject("New Game Object"); })
      .staticMethod("New", [](std::string name) { return scene().createObject(std::move(name)); })
      .property(
          "name", [](GameObject& g) { return g.name(); }, [](GameObject& g, std::string n) { g.setName(std::move(n)); })
      .property(
          "tag", [](GameObject& g) { return g.tag(); }, [](GameObject& g, std::string t) { g.setTag(std::move(t)); })
      .property("layer", &GameObject::layer, &GameObject::setLayer)
      .property("activeSelf", &GameObject::activeSelf)
      .property("activeInHierarchy", &GameObject::activeInHierarchy)
      .property("transform", [](GameObject& g) { return transformOf(&g); })
      .property("gameObject", [](GameObject& g) { return &g; })
      .method("SetActive", &GameObject::setActive)
      .method("CompareTag", [](GameObject& g, std::string tag) { return g.compareTag(tag); })
      .method("GetComponent", [](GameObject& g, TypeArg type) { return findComponent(&g, type.name); })
      .method("GetComponentInChildren",
              [](GameObject& g, TypeArg type) { return findComponentInChildren(&g, type.name, false); })
      .method("GetComponentInChildren",
              [](GameObject& g, TypeArg type, bool includeInactive) {
                // The form without the flag passes false for includeInactive.
                return findComponentInChildren(&g, type.name, includeInactive);
              })
      .method("GetComponents", [](GameObject& g, TypeArg type) { return findComponents(&g, type.name, false, false); })
      .method("GetComponentsInChildren",
              [](GameObject& g, TypeArg type) { return findComponents(&g, type.name, true, false); })
      .method("GetComponentsInChildren",
              [](GameObject& g, TypeArg type, bool includeInactive) {
                // Of the two flags of findComponents, the first asks for the children and the
                // second for inactive objects. GetComponents passes false for both, and
                // GetComponentsInChildren without its flag passes true and false.
                return findComponents(&g, type.name, true, includeInactive);
              })
      .method("AddComponent", [](GameObject& g, TypeArg type) { return addComponent(g, type); })
      .method("SendMessage", [](GameObject& g, std::string method) { return g.sendMessage(method, ""); })
      .method("SendMessage",
              [](GameObject& g, std::string method, std::string text) { return g.sendMessage(method, text); })
      .staticMethod("Find", [](std::string name) { return scene().find(name); })
      .staticMethod("FindWithTag", [](std::string tag) { return scene().findWithTag(tag); })
      .staticMethod("FindGameObjectWithTag", [](std::string tag) { return scene().findWithTag(tag); })
      .staticMethod("FindGameObjectsWithTag", [](std::string tag) { return scene().findAllWithTag(tag); });
  addObjectStatics(std::move(go));

  // Component is the base of the UI controls, of Camera and Canvas and of component classes
  // registered elsewhere, such as CdnLoadManager. A member added here becomes part of them all.
  auto comp = bind.class_<Component>("", "Component");
  // gameObject() can be null, so name, tag and CompareTag test it first: a component without an
  // object has an empty name and tag and matches no tag. The name and tag are those of the object,
  // while enabled belongs to the component itself.
  comp.property("gameObject", [](Component& c) { return c.gameObject(); })
      .property("transform", [](Component& c) { return transformOf(c.gameObject()); })
      .property("name", [](Component& c) { return c.gameObject() ? c.gameObject()->name() : std::string(); })
      .property("tag", [](Component& c) { return c.gameObject() ? c.gameObject()->tag() : std::string(); })
      .property("enabled", &Component::enabled, &Component::setEnabled)
      .property("isActiveAndEnabled", &Component::isActiveAndEnabled)
      .method("CompareTag",
              [](Component& c, std::string tag) { return c.gameObject() && c.gameObject()->compareTag(tag); })
      .method("GetComponent", [](Component& c, TypeArg type) { return findComponent(c.gameObject(), type.name); })
      .method("GetComponentInChildren",
              [](Component& c, TypeArg type) { return findComponentInChildren(c.gameObject(), type.name, false); })
      .method("IsInvoking", [](Component& c, std::string name) { return c.isInvoking(name); })
      .method("CancelInvoke", [](Component& c) { c.cancelInvoke(); })
      .method("CancelInvoke", [](Component& c, std::string name) { c.cancelInvoke(name); });
  addObjectStatics(std::move(comp));
}

// The getters ask the engine or the device record at every read, so a script sees the present
// value and nothing is fixed at registration. The classes hold static members only and need no
// object.
void bindServices(Lua::LuaBinder& bind) {
  bind.class_<TimeClass>("", "Time")
      .staticProperty("time", [] { return platform::engine().time().time; })
      .staticProperty("deltaTime", [] { return platform::engine().time().deltaTime; })
      .staticProperty("unscaledTime", [] { return platform::engine().time().unscaledTime; })
      .staticProperty("unscaledDeltaTime", [] { return platform::engine().time().unscaledDeltaTime; })
      .staticProperty("fixedTime", [] { return platform::engine().time().fixedTime; })
      .staticProperty(
          "timeScale", [] { return platform::engine().time().timeScale; },
          [](double s) {
            // Zero passes this test and only a negative factor is refused. The check comes before
            // the engine is touched, so a refused value leaves the old scale in place.
            if (s < 0) throw std::invalid_argument("Time.timeScale must be 0 or more, got " + std::to_string(s));
            platform::engine().setTimeScale(s);
          })
      .staticProperty(
          "fixedDeltaTime", [] { return platform::engine().time().fixedDeltaTime; },
          [](double s) {
            // Zero is refused here, although timeScale accepts it: steps of zero length would
            // never move fixed time forward.
            if (s <= 0) throw std::invalid_argument("Time.fixedDeltaTime must be above 0, got " + std::to_string(s));
            platform::engine().setFixedDeltaTime(s);
          })
      .staticProperty("frameCount", [] { return platform::engine().time().frameCount; })
      .staticProperty("realtimeSinceStartup", [] { return platform::engine().realtimeSinceStartup(); });

  // The paths, version and identifiers come from the device record and have no setter;
  // targetFrameRate is the one property a script can assign. Quit without an argument asks for
  // exit code 0. isPlaying is true at every read.
  bind.class_<ApplicationClass>("", "Application")
      .staticProperty("platform", [] { return platform::device().platform; })
      .staticProperty("isEditor", [] { return platform::isEditor(platform::device().platform); })
      .staticProperty("isMobilePlatform", [] { return platform::isMobile(platform::device().platform); })
      .staticProperty("isPlaying", [] { return true; })
      .staticProperty("persistentDataPath", [] { return platform::device().persistentDataPath; })
      .staticProperty("dataPath", [] { return platform::device().dataPath; })
      .staticProperty("streamingAssetsPath", [] { return platform::device().streamingAssetsPath; })
      .staticProperty("temporaryCachePath", [] { return platform::device().temporaryCachePath; })
      .staticProperty("version", [] { return platform::device().appVersion; })
      .staticProperty("identifier", [] { return platform::device().appIdentifier; })
      .staticProperty("productName", [] { return platform::device().productName; })
      .staticProperty("systemLanguage", [] { return platform::device().language; })
      .staticProperty("internetReachability", [] { return platform::device().reachability; })
      .staticProperty(
          "targetFrameRate", [] { return static_cast<int>(platform::engine().targetFrameRate()); },
          [](int rate) { platform::engine().setTargetFrameRate(rate); })
      .staticMethod("Quit", [] { platform::engine().requestQuit(0); })
      .staticMethod("Quit", [](int code) { platform::engine().requestQuit(code); })
      .staticMethod("OpenURL", [](std::string url) { platform::openUrl(url); });

  // The setters write straight into the engine's screen settings and do not check the value.
  // width, height and dpi can only be read.
  bind.class_<ScreenClass>("", "Screen")
      .staticProperty("width", [] { return platform::engine().screenWidth(); })
      .staticProperty("height", [] { return platform::engine().screenHeight(); })
      .staticProperty("dpi", [] { return platform::device().screenDpi; })
      .staticProperty(
          "sleepTimeout", [] { return platform::engine().screenSettings().sleepTimeout; },
          [](int v) { platform::engine().screenSettings().sleepTimeout = v; })
      .staticProperty(
          "autorotateToPortrait", [] { return platform::engine().screenSettings().autorotateToPortrait; },
          [](bool v) { platform::engine().screenSettings().autorotateToPortrait = v; })
      .staticProperty(
          "autorotateToPortraitUpsideDown",
          [] { return platform::engine().screenSettings().autorotateToPortraitUpsideDown; },
          [](bool v) { platform::engine().screenSettings().autorotateToPortraitUpsideDown = v; })
      .staticProperty(
          "autorotateToLandscapeLeft", [] { return platform::engine().screenSettings().autorotateToLandscapeLeft; },
          [](bool v) { platform::engine().screenSettings().autorotateToLandscapeLeft = v; })
      .staticProperty(
          "autorotateToLandscapeRight", [] { return platform::engine().screenSettings().autorotateToLandscapeRight; },
          [](bool v) { platform::engine().screenSettings().autorotateToLandscapeRight = v; });

  // systemMemorySize is given in megabytes.
  bind.class_<SystemInfoClass>("", "SystemInfo")
      .staticProperty("deviceModel", [] { return platform::device().deviceModel; })
      .staticProperty("deviceUniqueIdentifier", [] { return platform::device().deviceUniqueIdentifier; })
      .staticProperty("operatingSystem", [] { return platform::device().operatingSystem; })
      .staticProperty("systemMemorySize", [] { return platform::device().systemMemorySizeMb; });

  // Each getter exists with and without a fallback. The shorter form leaves the answer for a
  // missing key to the default of the preference store. The Set and Delete methods do not call
  // save themselves, so a script that wants the values written at a given moment calls Save.
  bind.class_<PlayerPrefsClass>("", "PlayerPrefs")
      .staticMethod("GetString", [](std::string key) { return platform::prefs().getString(key); })
      .staticMethod("GetString", [](std::string key, std::string def) { return platform::prefs().getString(key, def); })
      .staticMethod("SetString", [](std::string key, std::string value) { platform::prefs().setString(key, value); })
      .staticMethod("GetInt", [](std::string key) { return platform::prefs().getInt(key); })
      .staticMethod("GetInt", [](std::string key, int def) { return platform::prefs().getInt(key, def); })
      .staticMethod("SetInt", [](std::string key, int value) { platform::prefs().setInt(key, value); })
      .staticMethod("GetFloat", [](std::string key) { return platform::prefs().getFloat(key); })
      .staticMethod("GetFloat", [](std::string key, float def) { return platform::prefs().getFloat(key, def); })
      .staticMethod("SetFloat", [](std::string key, float value) { platform::prefs().setFloat(key, value); })
      .staticMethod("HasKey", [](std::string key) { return platform::prefs().hasKey(key); })
      .staticMethod("DeleteKey", [](std::string key) { platform::prefs().deleteKey(key); })
      .staticMethod("DeleteAll", [] { platform::prefs().deleteAll(); })
      .staticMethod("Save", [] { platform::prefs().save(); });

  // Takes a KeyCode, so a script passes a value such as KeyCode.Escape and not the name of the key
  // as text.
  bind.class_<InputClass>("", "Input").staticMethod("GetKeyDown", [](platform::KeyCode key) {
    return platform::engine().getKeyDown(key);
  });

  // Each method takes exactly one value, turns it into text with describe and hands it to the Util
  // function of the same name, so these lines go the same way as those written with Util.Log.
  bind.class_<DebugClass>("", "Debug")
      .staticMethod("Log", [](ScriptValue v) { Util::Log(describe(v)); })
      .staticMethod("LogWarning", [](ScriptValue v) { Util::LogWarning(describe(v)); })
      .staticMethod("LogError", [](ScriptValue v) { Util::LogError(describe(v)); });
}

// A control's event lives inside the control: its handle shares the control's lifetime.
template <class E, class C>
std::weak_ptr<E> eventOf(C& control, E C::*member) {
  // The aliasing constructor of shared_ptr makes a pointer that refers to the event but counts on
  // the control's ownership. It ends with this call and only the weak pointer leaves, so a script
  // that keeps onClick does not keep the button alive, and the handle expires with the control.
  // The control must already belong to a shared_ptr, or shared_from_this throws.
  return std::shared_ptr<E>(control.shared_from_this(), &(control.*member));
}

void bindUi(Lua::LuaBinder& bind) {
  using platform::Event;
  // AddListener returns an id and RemoveListener wants that id back, not the function, so a script
  // that means to remove a listener has to keep it. Lua numbers are doubles, so the id arrives as
  // a double and is cast to ListenerId; a double holds whole numbers exactly up to 2^53.
  bind.class_<Event<>>("", "UnityEvent")
      .method("AddListener", [](Event<>& e, std::function<void()> fn) { return e.addListener(std::move(fn)); })
      .method("RemoveListener",
              [](Event<>& e, double id) { return e.removeListener(static_cast<Event<>::ListenerId>(id)); })
      .method("RemoveAllListeners", &Event<>::removeAllListeners)
      .method("Invoke", [](Event<>& e) { e.invoke(); })
      .property("listenerCount", [](Event<>& e) { return static_cast<int>(e.listenerCount()); });
  // Event<float> and Event<> are unrelated C++ types, so each needs its own class with its own
  // copy of the members. Here the listeners and Invoke carry one float.
  bind.class_<Event<float>>("", "UnityEvent_float")
      .method("AddListener",
              [](Event<float>& e, std::function<void(float)> fn) { return e.addListener(std::move(fn)); })
      .method("RemoveListener",
              [](Event<float>& e, double id) { return e.removeListener(static_cast<Event<float>::ListenerId>(id)); })
      .method("RemoveAllListeners", &Event<float>::removeAllListeners)
      .method("Invoke", [](Event<float>& e, float v) { e.invoke(v); })
      .property("listenerCount", [](Event<float>& e) { return static_cast<int>(e.listenerCount()); });

  using platform::Texture2D;
  // width and height are set through the constructor and have no setter. LoadImage receives its
  // own vector of bytes and moves it into the call, which saves a second copy of the image data.
  bind.class_<Texture2D>("", "Texture2D")
      .constructor<int, int>()
      .property("width", &Texture2D::width)
      .property("height", &Texture2D::height)
      .field("name", &Texture2D::name)
      .method("LoadImage", [](Texture2D& t, std::vector<std::uint8_t> bytes) { return t.loadImage(std::move(bytes)); });
  using platform::RenderTexture;
  // Names Texture2D as its base and therefore comes after it. It adds the depth to the members it
  // takes over.
  bind.class_<RenderTexture, Texture2D>("", "RenderTexture")
      .constructor<int, int, int>()
      .field("depth", &RenderTexture::depth);
  using platform::Sprite;
  // A script makes a sprite with Create; there is no constructor. The form without pixels per unit
  // leaves that value to the default of Sprite::create. After creation the properties can only be
  // read.
  bind.class_<Sprite>("", "Sprite")
      .readonlyField("name", &Sprite::name)
      .property("texture", [](Sprite& s) { return s.texture(); })
      .property("rect", &Sprite::rect)
      .property("pivot", &Sprite::pivot)
      .property("pixelsPerUnit", &Sprite::pixelsPerUnit)
      .staticMethod("Create", [](std::shared_ptr<Texture2D> tex, platform::Rect rect,
                                 platform::Vector2 pivot) { return Sprite::create(std::move(tex), rect, pivot); })
      .staticMethod("Create", [](std::shared_ptr<Texture2D> tex, platform::Rect rect, platform::Vector2 pivot,
                                 float ppu) { return Sprite::create(std::move(tex), rect, pivot, ppu); });

  using platform::Text;
  // From here on the controls name Component as their base. They take gameObject, enabled,
  // GetComponent and the rest from there, and a search for "Component" finds them too.
  bind.class_<Text, Component>("", "Text")
      .property(
          "text", [](Text& t) { return t.text(); }, [](Text& t, std::string s) { t.setText(std::move(s)); })
      .property("color", &Text::color, &Text::setColor)
      .property("fontSize", &Text::fontSize, &Text::setFontSize)
      .property("alignment", &Text::alignment, &Text::setAlignment)
      .property("supportRichText", &Text::supportRichText, &Text::setSupportRichText);
  using platform::Image;
  // The sprite is taken as a shared pointer and moved into the image.
  bind.class_<Image, Component>("", "Image")
      .property(
          "sprite", [](Image& i) { return i.sprite(); },
          [](Image& i, std::shared_ptr<Sprite> s) { i.setSprite(std::move(s)); })
      .property("color", &Image::color, &Image::setColor)
      .property("raycastTarget", &Image::raycastTarget, &Image::setRaycastTarget)
      .method("SetNativeSize", &Image::setNativeSize);
  using platform::Slider;
  // normalizedValue has no setter, so a script moves the slider through value or
  // SetValueWithoutNotify. onValueChanged is a weak handle from eventOf and does not keep the
  // slider alive.
  bind.class_<Slider, Component>("", "Slider")
      .property("value", &Slider::value, &Slider::setValue)
      .property("minValue", &Slider::minValue, &Slider::setMinValue)
      .property("maxValue", &Slider::maxValue, &Slider::setMaxValue)
      .property("wholeNumbers", &Slider::wholeNumbers, &Slider::setWholeNumbers)
      .property("normalizedValue", &Slider::normalizedValue)
      .property("interactable", &Slider::interactable, &Slider::setInteractable)
      .property("onValueChanged", [](Slider& s) { return eventOf(s, &Slider::onValueChanged); })
      .method("SetValueWithoutNotify", &Slider::setValueWithoutNotify);
  using platform::Button;
  // onClick has no setter: a script adds and removes listeners on the event but cannot put another
  // event in its place.
  bind.class_<Button, Component>("", "Button")
      .property("interactable", &Button::interactable, &Button::setInteractable)
      .property("onClick", [](Button& b) { return eventOf(b, &Button::onClick); });

  using platform::Camera;
  // These are data members of the camera, bound directly: an assignment from a script writes the
  // member, with no setter in between that could check or react to the value.
  bind.class_<Camera, Component>("", "Camera")
      .field("clearFlags", &Camera::clearFlags)
      .field("backgroundColor", &Camera::backgroundColor)
      .field("depth", &Camera::depth)
      .field("orthographic", &Camera::orthographic)
      .field("orthographicSize", &Camera::orthographicSize)
      .field("fieldOfView", &Camera::fieldOfView)
      .field("nearClipPlane", &Camera::nearClipPlane)
      .field("farClipPlane", &Camera::farClipPlane)
      .field("cullingMask", &Camera::cullingMask);
  using platform::Canvas;
  // The first four are data members a script can write. isRootCanvas and scaleFactor have a getter
  // only.
  bind.class_<Canvas, Component>("", "Canvas")
      .field("renderMode", &Canvas::renderMode)
      .field("overrideSorting", &Canvas::overrideSorting)
      .field("sortingOrder", &Canvas::sortingOrder)
      .field("planeDistance", &Canvas::planeDistance)
      .property("isRootCanvas", &Canvas::isRootCanvas)
      .property("scaleFactor", &Canvas::scaleFactor);
}

// The asset classes share the base Asset, so a script can read name, assetType and destroyed on an
// asset of any of these kinds. None of their properties has a setter. AssetBundle stands apart and
// does not derive from Asset.
void bindAssets(Lua::LuaBinder& bind) {
  using platform::Asset;
  bind.class_<Asset>("", "Asset")
      .property("name", [](Asset& a) { return a.name(); })
      .property("assetType", &Asset::type)
      .property("destroyed", &Asset::destroyed);
  using platform::GameObjectTemplate;
  // Adds no members of its own. A script passes such a template to Instantiate to get an object in
  // the scene.
  bind.class_<GameObjectTemplate, Asset>("", "GameObjectTemplate");
  using platform::TextAsset;
  bind.class_<TextAsset, Asset>("", "TextAsset").property("text", &TextAsset::text).property("bytes", [](TextAsset& t) {
    return t.bytes();
  });
  using platform::TextureAsset;
  // The asset is a wrapper and not the texture itself, so a script reads texture from it first.
  // SpriteAsset works the same way: its sprite, not the asset, is what Image.sprite takes.
  bind.class_<TextureAsset, Asset>("", "TextureAsset").property("texture", [](TextureAsset& t) { return t.texture(); });
  using platform::SpriteAsset;
  bind.class_<SpriteAsset, Asset>("", "SpriteAsset").property("sprite", [](SpriteAsset& s) { return s.sprite(); });
  using platform::AudioClip;
  bind.class_<AudioClip, Asset>("", "AudioClip")
      .property("length", &AudioClip::length)
      .property("frequency", &AudioClip::frequency)
      .property("channels", &AudioClip::channels);
  using platform::Font;
  bind.class_<Font, Asset>("", "Font").property("fontSize", &Font::fontSize);
  using platform::AssetBundleManifest;
  // Both dependency methods take the name of a bundle, not an AssetBundle object, and can
  // therefore be asked about a bundle that is not loaded.
  bind.class_<AssetBundleManifest, Asset>("", "AssetBundleManifest")
      .method("GetAllAssetBundles", &AssetBundleManifest::allAssetBundles)
      .method("GetAllDependencies",
              [](AssetBundleManifest& m, std::string bundle) { return m.allDependencies(bundle); })
      .method("GetDirectDependencies",
              [](AssetBundleManifest& m, std::string bundle) { return m.directDependencies(bundle); });

  using platform::AssetBundle;
  bind.class_<AssetBundle>("", "AssetBundle")
      .property("name", [](AssetBundle& b) { return b.name(); })
      .property("unloaded", &AssetBundle::unloaded)
      .method("Contains", [](AssetBundle& b, std::string name) { return b.contains(name); })
      .method("GetAllAssetNames",
              [](AssetBundle& b) {
                // Collects the names into a new vector in the order of assets(), so a script may
                // change the table it gets without touching the bundle.
                std::vector<std::string> names;
                for (const auto& a : b.assets()) names.push_back(a.name);
                return names;
              })
      .method("LoadAsset",
              [](AssetBundle& b, std::string name) { return b.loadAsset(name, platform::AssetType::Object); })
      .method("LoadAsset",
              [](AssetBundle& b, std::string name, platform::AssetType type) { return b.loadAsset(name, type); })
      .method("LoadAllAssets", [](AssetBundle& b) { return b.loadAllAssets(platform::AssetType::Object); })
      .method("LoadAllAssets", [](AssetBundle& b, platform::AssetType type) { return b.loadAllAssets(type); });
}

}  // namespace

// bindScene must run before bindUi, because it registers Component, the base of the controls, of
// Camera and of Canvas. The classes in bindAssets find their base within that same function.
void BindEngineApi(Lua::LuaBinder& bind) {
  bindValues(bind);
  bindEnums(bind);
  bindScene(bind);
  bindServices(bind);
  bindUi(bind);
  bindAssets(bind);
}

}  // namespace Shell
