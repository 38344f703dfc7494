// JSON node -> MessagePack, the way the gateway serves its status documents: whole numbers
// become integers (the smallest form that holds them), other numbers 64-bit floats; texts,
// booleans, null, lists and objects (members in their order) keep their kind.
#pragma once

#include <string>

#include <msgpack.hpp>

#include "json/ijson_node.h"

namespace devserver {

void PackJson(msgpack::packer<msgpack::sbuffer>& packer, const Shell::IJsonNode& node);

// One MessagePack value holding `node`.
std::string JsonToMsgpack(const Shell::IJsonNode& node);

}  // namespace devserver
