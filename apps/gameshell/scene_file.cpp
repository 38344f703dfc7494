/*
 * Turns a JSON text into a list of platform::ObjectDesc trees. parseSceneDescription parses the
 * text and hands each entry of "objects" to Reader::object, which calls itself for "children" and
 * the smaller Reader methods for the other members. A `where` string is passed down and grows with
 * the path, so an error names the exact spot. Problems found here throw SceneFileError at once, so
 * a caller gets the whole list or nothing. loadSceneDescription reads a file and passes its text
 * on, with the path as `origin`.
 */
#include "scene_file.h"

#include "json/my_json.h"

#include <fstream>
#include <sstream>

namespace gameshell {
namespace {

using Shell::IJsonNode;
using Shell::JsonNodePtr;
using Shell::jsontype;

struct Reader {
  // Put first in each message, as in "first.json: objects[0] 'Canvas'.layer: expected a string".
  std::string origin;

  // Being [[noreturn]], it lets a checking branch end without a return; text() relies on this
  // after its switch.
  [[noreturn]] void fail(const std::string& where, const std::string& what) const {
    throw SceneFileError(origin + ": " + where + ": " + what);
  }

  // Scalar or array of numbers as a property text.
  std::string text(const IJsonNode& node, const std::string& where) const {
    switch (node.type()) {
      case jsontype::Value_String:
        return node.AsString();
      // Booleans take this branch too: the JSON library gives them the type Value_Number and tells
      // them apart by isBool.
      case jsontype::Value_Number:
        return node.ToString();
      case jsontype::Array: {
        std::string out;
        for (int i = 0; i < node.GetListCount(); ++i) {
          const auto& item = node.GetArrayItem(i);
          if (item->type() != jsontype::Value_Number) fail(where, "arrays may hold numbers only");
          // The comma goes before each item but the first, so two items give one comma and an
          // empty array gives an empty text.
          if (i) out += ',';
          out += item->ToString();
        }
        return out;
      }
      case jsontype::Object:
        // Leaves the switch for the fail() below, since a nested object has no property text.
        break;
    }
    fail(where, "expected a number, a string, a boolean or an array of numbers");
  }

  platform::Vector2 vec2(const IJsonNode& node, const std::string& where) const {
    // numbers() returns exactly two values or throws, so both indexes are in range.
    auto v = numbers(node, where, 2);
    return {v[0], v[1]};
  }
  platform::Vector3 vec3(const IJsonNode& node, const std::string& where) const {
    auto v = numbers(node, where, 3);
    return {v[0], v[1], v[2]};
  }
  std::vector<float> numbers(const IJsonNode& node, const std::string& where, int count) const {
    // The length must match exactly: [1,2] for a position is an error, not a vector with a default
    // third value.
    if (node.type() != jsontype::Array || node.GetListCount() != count)
      fail(where, "expected an array of " + std::to_string(count) + " numbers");
    std::vector<float> out;
    for (int i = 0; i < count; ++i) {
      const auto& item = node.GetArrayItem(i);
      // The type test has to come first, because the cast to JsonNode_ValueNumber is valid only
      // for that type. Null and booleans can carry the same type, so each needs its own test.
      if (item->type() != jsontype::Value_Number || item->IsNull() ||
          static_cast<const Shell::JsonNode_ValueNumber&>(*item).isBool)
        fail(where, "expected an array of " + std::to_string(count) + " numbers");
      out.push_back(static_cast<float>(item->AsDouble()));
    }
    return out;
  }
  std::string string(const IJsonNode& node, const std::string& where) const {
    if (node.type() != jsontype::Value_String) fail(where, "expected a string");
    return node.AsString();
  }
  bool boolean(const IJsonNode& node, const std::string& where) const {
    // Only a real true or false passes; 0 and 1 are numbers without isBool and are refused.
    if (node.type() != jsontype::Value_Number || !static_cast<const Shell::JsonNode_ValueNumber&>(node).isBool)
      fail(where, "expected true or false");
    return node.AsBool();
  }

  platform::ObjectDesc object(const IJsonNode& node, const std::string& where) const {
    if (node.type() != jsontype::Object) fail(where, "expected an object");
    platform::ObjectDesc desc;
    const auto& members = static_cast<const Shell::JsonNode_Object&>(node);
    // The name is required and read before the loop, so every later message can carry it wherever
    // "name" stands among the members.
    if (!members.contains("name")) fail(where, "an object needs a \"name\"");
    desc.name = string(*members.at("name"), where + ".name");
    const std::string here = where + " '" + desc.name + "'";
    // Members left out keep the defaults of ObjectDesc. A key that matches no branch is an error,
    // so a misspelt member cannot be dropped unnoticed.
    for (const auto& [key, value] : members) {
      const std::string at = here + "." + key;
      // Already read above; without this skip it would end in the unknown-member error.
      if (key == "name") continue;
      if (key == "tag")
        desc.tag = string(*value, at);
      else if (key == "layer")
        desc.layer = string(*value, at);
      else if (key == "active")
        desc.active = boolean(*value, at);
      else if (key == "position")
        desc.transform.localPosition = vec3(*value, at);
      else if (key == "scale")
        desc.transform.localScale = vec3(*value, at);
      else if (key == "rotation")
        desc.transform.localEulerAngles = vec3(*value, at);
      else if (key == "rect")
        desc.rect = rect(*value, at);
      else if (key == "components")
        desc.components = components(*value, at);
      else if (key == "children") {
        // Children are read by this same method, to any depth, and keep their array order. The
        // place grows with each level, as in "objects[0] 'Canvas'.children[2]".
        if (value->type() != jsontype::Array) fail(at, "expected an array of objects");
        for (int i = 0; i < value->GetListCount(); ++i)
          desc.children.push_back(object(*value->GetArrayItem(i), at + "[" + std::to_string(i) + "]"));
      } else {
        fail(at,
             "unknown member (expected name, tag, layer, active, position, scale, rotation, rect, components, "
             "children)");
      }
    }
    return desc;
  }

  platform::RectDesc rect(const IJsonNode& node, const std::string& where) const {
    if (node.type() != jsontype::Object) fail(where, "expected an object");
    platform::RectDesc r;
    // As in object(), a missing member keeps its default and an unknown one is an error.
    for (const auto& [key, value] : static_cast<const Shell::JsonNode_Object&>(node)) {
      const std::string at = where + "." + key;
      if (key == "anchorMin")
        r.anchorMin = vec2(*value, at);
      else if (key == "anchorMax")
        r.anchorMax = vec2(*value, at);
      else if (key == "pivot")
        r.pivot = vec2(*value, at);
      else if (key == "sizeDelta")
        r.sizeDelta = vec2(*value, at);
      else if (key == "anchoredPosition")
        r.anchoredPosition = vec2(*value, at);
      else
        fail(at, "unknown member (expected anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition)");
    }
    return r;
  }

  std::vector<platform::ComponentDesc> components(const IJsonNode& node, const std::string& where) const {
    if (node.type() != jsontype::Array) fail(where, "expected an array of components");
    std::vector<platform::ComponentDesc> out;
    for (int i = 0; i < node.GetListCount(); ++i) {
      const std::string at = where + "[" + std::to_string(i) + "]";
      const auto& item = node.GetArrayItem(i);
      if (item->type() != jsontype::Object) fail(at, "expected an object");
      const auto& members = static_cast<const Shell::JsonNode_Object&>(*item);
      // "type" is the one member a component must have, and the check keeps the at() below from
      // missing.
      if (!members.contains("type")) fail(at, "a component needs a \"type\"");
      platform::ComponentDesc c;
      c.type = string(*members.at("type"), at + ".type");
      // Property names are not checked here: a new member needs no change in this reader, but a
      // misspelt one also passes through into `properties`.
      for (const auto& [key, value] : members)
        if (key != "type") c.properties[key] = text(*value, at + "." + key);
      out.push_back(std::move(c));
    }
    return out;
  }
};

}  // namespace

std::vector<platform::ObjectDesc> parseSceneDescription(const std::string& text, const std::string& origin) {
  Reader reader{origin};
  JsonNodePtr root;
  try {
    root = Shell::MyJson::Parse(text);
  } catch (const Shell::JsonParseError& e) {
    // The parse error repeats the whole text; the file name and the cause say more.
    throw SceneFileError(origin + ": not readable as JSON (" + e.cause_message() + ")");
  }
  // The tests run from left to right, so the root is known to be an object before its member is
  // looked up.
  if (!root || root->type() != jsontype::Object || !root->HaveDictItem("objects"))
    throw SceneFileError(origin + ": expected an object with an \"objects\" array");
  const auto& objects = root->GetDictItem("objects");
  if (objects->type() != jsontype::Array) throw SceneFileError(origin + ": \"objects\" must be an array");
  std::vector<platform::ObjectDesc> out;
  // The order of the array is kept. An empty array is no error here and gives an empty list, which
  // a caller has to check if it needs objects.
  for (int i = 0; i < objects->GetListCount(); ++i)
    out.push_back(reader.object(*objects->GetArrayItem(i), "objects[" + std::to_string(i) + "]"));
  return out;
}

std::vector<platform::ObjectDesc> loadSceneDescription(const std::string& path) {
  // Binary mode hands the bytes to the parser without line-end conversion.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SceneFileError(path + ": cannot open the scene description");
  std::ostringstream text;
  text << in.rdbuf();
  return parseSceneDescription(text.str(), path);
}

}  // namespace gameshell
