#include "meta_file.h"

#include "json/my_json.h"
#include "resources/list_signature.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace gameshell {

void parseMetaFile(const std::string& text, const std::string& origin, platform::BuildMeta& meta) {
  Shell::JsonNodePtr root;
  try {
    root = Shell::MyJson::Parse(text);
  } catch (const Shell::JsonParseError& e) {
    throw MetaFileError(origin + ": the build meta data do not parse as JSON (" + e.cause_message() + ")");
  }
  if (!root || root->type() != Shell::jsontype::Object)
    throw MetaFileError(origin + ": the build meta data must be a JSON object, e.g. {\"apptype\": 4}");
  for (const auto& [key, value] : static_cast<const Shell::JsonNode_Object&>(*root)) {
    const std::string where = origin + ": member \"" + key + "\"";
    switch (value->type()) {
      case Shell::jsontype::Value_String:
        meta.setString(key, value->AsString());
        break;
      case Shell::jsontype::Value_Number: {
        const auto& n = static_cast<const Shell::JsonNode_ValueNumber&>(*value);
        if (n.isNull) throw MetaFileError(where + " is null; leave it out instead");
        if (n.isBool) {
          meta.setBool(key, n.AsBool());
        } else if (std::trunc(n.value) == n.value && std::fabs(n.value) < 9.2e18) {
          meta.setInt(key, static_cast<long long>(n.value));
        } else {
          meta.setFloat(key, n.value);
        }
        break;
      }
      default:
        throw MetaFileError(where + " must be a number, a boolean or a string");
    }
  }
  // The shell reads these only when it updates; a wrong form must stop the start here, not
  // quietly turn the checks off.
  if (const platform::MetaValue* keys = meta.find("listKeys")) {
    if (keys->kind != platform::MetaKind::String) {
      throw MetaFileError(origin + ": member \"listKeys\" must be a string of keys (\"ed25519:...\", comma-separated)");
    }
    try {
      Shell::ListSigning::ParseKeyList(keys->text);
    } catch (const Shell::ListSignatureError& e) {
      throw MetaFileError(origin + ": member \"listKeys\": " + e.what());
    }
  }
  if (const platform::MetaValue* rollback = meta.find("rollback"); rollback && rollback->kind != platform::MetaKind::Bool) {
    throw MetaFileError(origin + ": member \"rollback\" must be true or false");
  }
}

void loadMetaFile(const std::string& path, platform::BuildMeta& meta) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw MetaFileError(path + ": cannot open the build meta data file");
  std::ostringstream text;
  text << in.rdbuf();
  parseMetaFile(text.str(), path, meta);
}

}  // namespace gameshell
