// Util operations for the network: the device's own address, name resolution and
// MessagePack decoding (the text form is described in msgpack_json.h). Main thread.
#pragma once

#include <cstdint>
#include <msgpack.hpp>
#include <span>
#include <string>

namespace Shell::Util {

// The last unicast IPv4 address over all network interfaces, or "" when there is none.
std::string GetUserIp();
// Resolves hostname, logging "GetHostAddresses:" + address + "__" + family ("InterNetwork" or
// "InterNetworkV6") for each address; the first IPv4 address, or "" when none is IPv4 or the
// name does not resolve (logged as an error: the reason + ":" + hostname).
std::string GetHostAddresses(const std::string& hostname);
// One MessagePack value as JSON-style text. Throws MsgpackDecodeError for bytes that are not
// MessagePack or hold a map key the JSON model cannot read.
std::string GetJsonFromMsgpackBytes(std::span<const std::uint8_t> bytes);
// One MessagePack value, decoded. Throws MsgpackDecodeError.
msgpack::object_handle GetFromMsgpackBytes(std::span<const std::uint8_t> bytes);

}  // namespace Shell::Util
