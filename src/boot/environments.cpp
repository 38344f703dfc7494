#include "boot/environments.h"

#include <fmt/format.h>

#include <fstream>
#include <sstream>

#include "json/my_json.h"

namespace Shell {

namespace {

Environments& current() {
  static Environments settings;
  return settings;
}

std::string readString(const IJsonNode& node, const std::string& key, const std::string& source) {
  if (node.type() != jsontype::Value_String) {
    throw EnvironmentsError(fmt::format("{}: \"{}\" must be a string", source, key));
  }
  return node.AsString();
}

}  // namespace

bool Environments::IsTestServer(std::string_view gateway) const {
  auto has = [&](const std::string& marker) {
    return !marker.empty() && gateway.find(marker) != std::string_view::npos;
  };
  return has(testServerHost) || has(testServerAddress);
}

Environments Environments::FromJson(std::string_view text, const std::string& source) {
  JsonNodePtr root;
  try {
    root = MyJson::Parse(text);
  } catch (const std::exception& e) {
    throw EnvironmentsError(fmt::format("{}: not valid JSON ({})", source, e.what()));
  }
  Environments env;
  if (!root) return env;  // an empty file: every default
  if (root->type() != jsontype::Object) {
    throw EnvironmentsError(fmt::format("{}: the settings must be one JSON object", source));
  }
  struct StringKey {
    const char* key;
    std::string Environments::*field;
  };
  static const StringKey kStrings[] = {
      {"lanServer", &Environments::lanServer},
      {"testGateway", &Environments::testGateway},
      {"testCdn", &Environments::testCdn},
      {"testServerHost", &Environments::testServerHost},
      {"testServerAddress", &Environments::testServerAddress},
      {"socketAddress", &Environments::socketAddress},
      {"devServer2", &Environments::devServer2},
  };
  for (const auto& [key, node] : static_cast<const JsonNode_Object&>(*root)) {
    if (!node) throw EnvironmentsError(fmt::format("{}: \"{}\" has no value", source, key));
    if (key == "productionGateways") {
      if (node->type() != jsontype::Array) {
        throw EnvironmentsError(fmt::format("{}: \"productionGateways\" must be an array of strings", source));
      }
      std::vector<std::string> hosts;
      for (int i = 0; i < node->GetListCount(); ++i) {
        const JsonNodePtr& item = node->GetArrayItem(i);
        if (!item || item->type() != jsontype::Value_String) {
          throw EnvironmentsError(fmt::format("{}: \"productionGateways\"[{}] must be a string", source, i));
        }
        hosts.push_back(item->AsString());
      }
      env.productionGateways = std::move(hosts);
      continue;
    }
    bool known = false;
    for (const auto& s : kStrings) {
      if (key == s.key) {
        env.*(s.field) = readString(*node, key, source);
        known = true;
        break;
      }
    }
    if (!known) {
      throw EnvironmentsError(fmt::format("{}: unknown key \"{}\" (see docs/environments.md)", source, key));
    }
  }
  return env;
}

Environments Environments::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EnvironmentsError(fmt::format("{}: cannot open the environment settings file", path));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw EnvironmentsError(fmt::format("{}: cannot read the environment settings file", path));
  return FromJson(text.str(), path);
}

const Environments& Environments::Current() { return current(); }

void Environments::SetCurrent(Environments settings) { current() = std::move(settings); }

}  // namespace Shell
