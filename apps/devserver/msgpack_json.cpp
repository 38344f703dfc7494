#include "msgpack_json.h"

#include <cmath>
#include <cstdint>

#include "json/json_node_array.h"
#include "json/json_node_object.h"
#include "json/json_node_value_number.h"

namespace devserver {
namespace {

void PackNumber(msgpack::packer<msgpack::sbuffer>& packer, double v) {
  // Outside the 64-bit ranges a whole double has no integer form; it stays a float.
  constexpr double kTwo63 = 9223372036854775808.0;
  if (std::isfinite(v) && v == std::trunc(v) && v >= -kTwo63 && v < 2 * kTwo63) {
    if (v < 0) {
      packer.pack_int64(static_cast<std::int64_t>(v));
    } else {
      packer.pack_uint64(static_cast<std::uint64_t>(v));
    }
    return;
  }
  packer.pack_double(v);
}

}  // namespace

void PackJson(msgpack::packer<msgpack::sbuffer>& packer, const Shell::IJsonNode& node) {
  switch (node.type()) {
    case Shell::jsontype::Value_Number: {
      const auto& n = static_cast<const Shell::JsonNode_ValueNumber&>(node);
      if (n.isNull) {
        packer.pack_nil();
      } else if (n.isBool) {
        if (n.value != 0) {
          packer.pack_true();
        } else {
          packer.pack_false();
        }
      } else {
        PackNumber(packer, n.value);
      }
      return;
    }
    case Shell::jsontype::Value_String: {
      const std::string& text = node.AsString();
      packer.pack_str(static_cast<std::uint32_t>(text.size()));
      packer.pack_str_body(text.data(), static_cast<std::uint32_t>(text.size()));
      return;
    }
    case Shell::jsontype::Array: {
      const auto& list = node.AsList();
      packer.pack_array(static_cast<std::uint32_t>(list.size()));
      for (const auto& item : list) PackJson(packer, *item);
      return;
    }
    case Shell::jsontype::Object: {
      const auto& object = node.asDict();
      packer.pack_map(static_cast<std::uint32_t>(object.size()));
      for (const auto& [key, value] : object) {
        packer.pack_str(static_cast<std::uint32_t>(key.size()));
        packer.pack_str_body(key.data(), static_cast<std::uint32_t>(key.size()));
        PackJson(packer, *value);
      }
      return;
    }
  }
}

std::string JsonToMsgpack(const Shell::IJsonNode& node) {
  msgpack::sbuffer buffer;
  msgpack::packer<msgpack::sbuffer> packer(buffer);
  PackJson(packer, node);
  return std::string(buffer.data(), buffer.size());
}

}  // namespace devserver
