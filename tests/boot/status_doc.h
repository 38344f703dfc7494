// Status replies for the status-check tests, written as JSON and packed as MessagePack the way
// a gateway sends them: whole numbers as integers, other numbers as floats, members in order.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include <msgpack.hpp>

#include "json/my_json.h"

namespace status_test {

inline void packNode(msgpack::packer<msgpack::sbuffer>& p, const Shell::IJsonNode& node) {
  switch (node.type()) {
    case Shell::jsontype::Value_Number: {
      const auto& n = static_cast<const Shell::JsonNode_ValueNumber&>(node);
      if (n.isNull) {
        p.pack_nil();
      } else if (n.isBool) {
        n.value != 0 ? p.pack_true() : p.pack_false();
      } else if (n.value == std::trunc(n.value) && std::fabs(n.value) < 9e15) {
        p.pack_int64(static_cast<std::int64_t>(n.value));
      } else {
        p.pack_double(n.value);
      }
      return;
    }
    case Shell::jsontype::Value_String: {
      const std::string& s = node.AsString();
      p.pack_str(static_cast<std::uint32_t>(s.size()));
      p.pack_str_body(s.data(), static_cast<std::uint32_t>(s.size()));
      return;
    }
    case Shell::jsontype::Array: {
      const int n = node.GetListCount();
      p.pack_array(static_cast<std::uint32_t>(n));
      for (int i = 0; i < n; ++i) packNode(p, *node.GetArrayItem(i));
      return;
    }
    case Shell::jsontype::Object: {
      const auto& object = static_cast<const Shell::JsonNode_Object&>(node);
      p.pack_map(static_cast<std::uint32_t>(object.size()));
      for (const auto& [key, value] : object) {
        p.pack_str(static_cast<std::uint32_t>(key.size()));
        p.pack_str_body(key.data(), static_cast<std::uint32_t>(key.size()));
        packNode(p, *value);
      }
      return;
    }
  }
}

// One MessagePack value holding the JSON text's value.
inline std::string packJson(std::string_view json) {
  msgpack::sbuffer buffer;
  msgpack::packer<msgpack::sbuffer> packer(buffer);
  packNode(packer, *Shell::MyJson::Parse(json));
  return std::string(buffer.data(), buffer.size());
}

// A gateway reply whose "d" is the JSON object text `d`.
inline std::string reply(std::string_view d) { return packJson("{\"d\":" + std::string(d) + "}"); }

}  // namespace status_test
