/*
 * Builds components from text descriptions and converts their property strings into typed values.
 * ComponentFactory::create finds the creator for a type, wraps the properties in ComponentProps
 * and lets the creator read them. Typed getters record each key they ask for, so create can
 * afterwards reject a property that nothing read. A missing key yields the caller's fallback,
 * while a malformed value throws, and create adds the component type and object path to the
 * message. The core components are registered at the end, with their current field values mostly
 * serving as fallbacks.
 */
#include "platform/object_desc.h"

#include <charconv>
#include <cstdlib>
#include <stdexcept>

#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/canvas.h"

namespace platform {

namespace {

// Strips spaces and tabs only; a line break stays and makes the parsers below fail. The result is
// an owned string because strtof needs a terminating zero, which a string_view does not promise.
std::string trim(std::string_view s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

// The whole trimmed text must be a number: " 2 " gives 2, while "1.5x" fails because strtof stops
// at the x. On that failure out has already been overwritten, so callers must check the result.
bool parseFloat(std::string_view text, float& out) {
  const std::string t = trim(text);
  if (t.empty()) return false;
  char* end = nullptr;
  out = std::strtof(t.c_str(), &end);
  return end == t.c_str() + t.size();
}

// Keeps empty parts, so "1,,2" yields three parts and an empty text yields one. This lets
// parseFloats reject a stray comma instead of closing the gap.
std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  for (;;) {
    const auto comma = text.find(',', begin);
    parts.push_back(text.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin));
    if (comma == std::string::npos) return parts;
    begin = comma + 1;
  }
}

// May leave out partly filled when it returns false; the getters throw in that case and never use
// it.
bool parseFloats(const std::string& text, std::size_t minCount, std::size_t maxCount, std::vector<float>& out) {
  const auto parts = splitList(text);
  if (parts.size() < minCount || parts.size() > maxCount) return false;
  out.clear();
  for (const auto& p : parts) {
    float v = 0;
    if (!parseFloat(p, v)) return false;
    out.push_back(v);
  }
  return true;
}

// Being noreturn, it lets getBool and getEnum end on this call without a return value.
[[noreturn]] void badValue(const std::string& key, const std::string& expected, const std::string& text) {
  throw std::invalid_argument("property '" + key + "': expected " + expected + ", got '" + text + "'");
}

}  // namespace

// ---- ComponentProps ----

const std::string* ComponentProps::find(const std::string& key) const {
  // Recorded even when the key is absent, and from a const method. Typed getters must come through
  // here, or unread() would report their keys.
  read_.insert(key);
  auto it = values_->find(key);
  return it == values_->end() ? nullptr : &it->second;
}

// Does not mark the key as read, so a creator that tests a key must still fetch it or ignore it.
bool ComponentProps::has(const std::string& key) const { return values_->count(key) != 0; }

// Marks a key as accepted without fetching its value, so unread() leaves it out.
void ComponentProps::ignore(const std::string& key) const { read_.insert(key); }

std::string ComponentProps::getString(const std::string& key, const std::string& fallback) const {
  const std::string* v = find(key);
  return v ? *v : fallback;
}

float ComponentProps::getFloat(const std::string& key, float fallback) const {
  const std::string* v = find(key);
  if (!v) return fallback;
  float out = 0;
  if (!parseFloat(*v, out)) badValue(key, "a number", *v);
  return out;
}

int ComponentProps::getInt(const std::string& key, int fallback) const {
  const std::string* v = find(key);
  if (!v) return fallback;
  const std::string t = trim(*v);
  int out = 0;
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
  // from_chars reports overflow through ec and stops at the first character it cannot use, so
  // "3.5" fails on the pointer test. It takes no leading plus sign either, so "+5" is rejected.
  if (t.empty() || ec != std::errc() || ptr != t.data() + t.size()) badValue(key, "an integer", *v);
  return out;
}

bool ComponentProps::getBool(const std::string& key, bool fallback) const {
  const std::string* v = find(key);
  if (!v) return fallback;
  const std::string t = trim(*v);
  // The comparison is case-sensitive: "True" is an error, not a true value.
  if (t == "true" || t == "1") return true;
  if (t == "false" || t == "0") return false;
  badValue(key, "true or false", *v);
}

Vector2 ComponentProps::getVector2(const std::string& key, Vector2 fallback) const {
  const std::string* v = find(key);
  if (!v) return fallback;
  std::vector<float> f;
  if (!parseFloats(*v, 2, 2, f)) badValue(key, "\"x,y\"", *v);
  return {f[0], f[1]};
}

Vector3 ComponentProps::getVector3(const std::string& key, Vector3 fallback) const {
  const std::string* v = find(key);
  if (!v) return fallback;
  std::vector<float> f;
  if (!parseFloats(*v, 3, 3, f)) badValue(key, "\"x,y,z\"", *v);
  return {f[0], f[1], f[2]};
}

// Accepts hex with two digits per channel, or three or four comma-separated numbers. Hex is scaled
// to 0..1, whereas the numbers are taken as written with no clamping. In both forms a missing
// alpha means 1.
Color ComponentProps::getColor(const std::string& key, Color fallback) const {
  const std::string* v = find(key);
  if (!v) return fallback;
  const std::string t = trim(*v);
  if (!t.empty() && t[0] == '#') {
    if (t.size() != 7 && t.size() != 9) badValue(key, "#RRGGBB or #RRGGBBAA", *v);
    // Alpha starts at 1 because the six-digit form never writes the fourth channel.
    float channels[4] = {0, 0, 0, 1};
    // A length of 7 runs three rounds and a length of 9 runs four, each taking the two digits
    // after the '#' at offset 1 + 2i. "#FF8000" gives 255, 128 and 0, hence 1, about 0.502 and 0.
    for (std::size_t i = 0; i * 2 + 1 < t.size(); ++i) {
      unsigned value = 0;
      auto [ptr, ec] = std::from_chars(t.data() + 1 + i * 2, t.data() + 3 + i * 2, value, 16);
      // The pointer test catches a pair such as "1G", where from_chars succeeds after a single
      // digit.
      if (ec != std::errc() || ptr != t.data() + 3 + i * 2) badValue(key, "#RRGGBB or #RRGGBBAA", *v);
      channels[i] = static_cast<float>(value) / 255.0f;
    }
    return {channels[0], channels[1], channels[2], channels[3]};
  }
  std::vector<float> f;
  if (!parseFloats(t, 3, 4, f)) badValue(key, "\"r,g,b\" or \"r,g,b,a\"", *v);
  return {f[0], f[1], f[2], f.size() == 4 ? f[3] : 1.0f};
}

// Returns the position of the matching name, so callers that cast it depend on the order of the
// list. The match is case-sensitive, and the fallback is returned without a range check.
int ComponentProps::getEnum(const std::string& key, const std::vector<std::string>& names, int fallback) const {
  const std::string* v = find(key);
  if (!v) return fallback;
  const std::string t = trim(*v);
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == t) return static_cast<int>(i);
  std::string list;
  for (const auto& n : names) list += (list.empty() ? "" : ", ") + n;
  badValue(key, "one of " + list, *v);
}

// Meaningful only after the creator has run, since the getters fill read_ as they go.
std::vector<std::string> ComponentProps::unread() const {
  std::vector<std::string> out;
  for (const auto& [key, value] : *values_)
    if (!read_.count(key)) out.push_back(key);
  return out;
}

// ---- ComponentFactory ----

ComponentFactory& ComponentFactory::global() {
  // The lambda runs once, on first use, and registers only the core set. registerRenderComponents
  // and registerParticleComponents are separate calls.
  static ComponentFactory* factory = [] {
    auto* f = new ComponentFactory;  // never destroyed: other statics may still use it at exit
    registerCoreComponents(*f);
    return f;
  }();
  return *factory;
}

void ComponentFactory::add(const std::string& type, Creator creator) {
  if (!creator) throw std::invalid_argument("ComponentFactory::add: empty creator for '" + type + "'");
  // A later registration under the same name replaces the earlier one.
  creators_[type] = std::move(creator);
}

bool ComponentFactory::contains(const std::string& type) const { return creators_.count(type) != 0; }

std::vector<std::string> ComponentFactory::types() const {
  std::vector<std::string> out;
  for (const auto& [type, creator] : creators_) out.push_back(type);
  return out;
}

// Throws runtime_error for an unknown type, for a standard exception from the creator and for
// leftover properties, each time naming the type and the object's path.
Component* ComponentFactory::create(GameObject& owner, const ComponentDesc& desc) const {
  auto it = creators_.find(desc.type);
  if (it == creators_.end())
    throw std::runtime_error("unknown component type '" + desc.type + "' on object '" + owner.path() + "'");
  ComponentProps props(desc.properties);
  Component* component = nullptr;
  try {
    component = it->second(owner, props);
  } catch (const std::exception& e) {
    throw std::runtime_error("component '" + desc.type + "' on object '" + owner.path() + "': " + e.what());
  }
  // Catches misspelt keys: a "colour" that no getter asked for becomes an error instead of being
  // silently dropped. Only the first such key is named.
  const auto unread = props.unread();
  if (!unread.empty())
    throw std::runtime_error("component '" + desc.type + "' on object '" + owner.path() + "': unknown property '" +
                             unread.front() + "'");
  return component;
}

// ---- the engine's data components ----

namespace {

// Layer names joined by ',' or '|' , "Everything", "Nothing", or a plain integer mask.
int parseCullingMask(const ComponentProps& props) {
  const std::string text = trim(props.getString("cullingMask"));
  // -1 has every bit set, so it includes all layers.
  if (text == "Everything") return -1;
  if (text == "Nothing") return 0;
  int mask = 0;
  // Counts as a plain mask only if the number uses up the whole text; otherwise the text is read
  // as layer names.
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), mask);
  if (ec == std::errc() && ptr == text.data() + text.size()) return mask;
  // A name that begins with digits, such as "2D", has already left 2 in mask, which would add
  // stray layers to the result.
  mask = 0;
  std::size_t begin = 0;
  for (;;) {
    const auto sep = text.find_first_of(",|", begin);
    const std::string name =
        trim(std::string_view(text).substr(begin, sep == std::string::npos ? std::string::npos : sep - begin));
    const int layer = layerFromName(name);
    if (layer < 0) badValue("cullingMask", "layer names, Everything, Nothing or a number", text);
    // Each layer index sets its own bit: layers 0 and 5 give 1 + 32 = 33. Naming a layer twice
    // changes nothing.
    mask |= 1 << layer;
    if (sep == std::string::npos) return mask;
    begin = sep + 1;
  }
}

}  // namespace

void registerCoreComponents(ComponentFactory& factory) {
  factory.add<Camera>("Camera", [](Camera& c, const ComponentProps& p) {
    // The enum counts from 1.
    c.clearFlags = static_cast<CameraClearFlags>(
        1 + p.getEnum("clearFlags", {"Skybox", "SolidColor", "Depth", "Nothing"}, static_cast<int>(c.clearFlags) - 1));
    c.backgroundColor = p.getColor("backgroundColor", c.backgroundColor);
    c.depth = p.getFloat("depth", c.depth);
    c.orthographic = p.getBool("orthographic", c.orthographic);
    c.orthographicSize = p.getFloat("orthographicSize", c.orthographicSize);
    c.fieldOfView = p.getFloat("fieldOfView", c.fieldOfView);
    c.nearClipPlane = p.getFloat("nearClipPlane", c.nearClipPlane);
    c.farClipPlane = p.getFloat("farClipPlane", c.farClipPlane);
    // parseCullingMask has no fallback, so it runs only when the key is present and the camera
    // otherwise keeps its mask.
    if (p.has("cullingMask")) c.cullingMask = parseCullingMask(p);
  });
  factory.add<Canvas>("Canvas", [](Canvas& c, const ComponentProps& p) {
    // The cast relies on the names being in enum order, counted from 0. The current value is the
    // fallback, so an absent property changes nothing; the scaler's two modes below work the same
    // way.
    c.renderMode = static_cast<RenderMode>(p.getEnum(
        "renderMode", {"ScreenSpaceOverlay", "ScreenSpaceCamera", "WorldSpace"}, static_cast<int>(c.renderMode)));
    c.overrideSorting = p.getBool("overrideSorting", c.overrideSorting);
    c.sortingOrder = p.getInt("sortingOrder", c.sortingOrder);
    c.planeDistance = p.getFloat("planeDistance", c.planeDistance);
  });
  factory.add<CanvasScaler>("CanvasScaler", [](CanvasScaler& s, const ComponentProps& p) {
    s.uiScaleMode = static_cast<ScaleMode>(
        p.getEnum("uiScaleMode", {"ConstantPixelSize", "ScaleWithScreenSize", "ConstantPhysicalSize"},
                  static_cast<int>(s.uiScaleMode)));
    s.referenceResolution = p.getVector2("referenceResolution", s.referenceResolution);
    s.screenMatchMode = static_cast<ScreenMatchMode>(
        p.getEnum("screenMatchMode", {"MatchWidthOrHeight", "Expand", "Shrink"}, static_cast<int>(s.screenMatchMode)));
    s.matchWidthOrHeight = p.getFloat("matchWidthOrHeight", s.matchWidthOrHeight);
    s.scaleFactor = p.getFloat("scaleFactor", s.scaleFactor);
  });
  // Clips come from code (bundles), not from the description.
  factory.add<AudioSource>("AudioSource", [](AudioSource& a, const ComponentProps& p) {
    a.loop = p.getBool("loop", a.loop);
    a.playOnAwake = p.getBool("playOnAwake", a.playOnAwake);
    a.spatialBlend = p.getFloat("spatialBlend", a.spatialBlend);
    a.mute = p.getBool("mute", a.mute);
    // Volume and pitch go through their setters, with the current getter value as the fallback.
    a.setVolume(p.getFloat("volume", a.volume()));
    a.setPitch(p.getFloat("pitch", a.pitch()));
  });
  factory.add<AudioListener>("AudioListener");
}

}  // namespace platform
