/*
 * Looks up IPv4 addresses, the device's own and a host name's, and decodes MessagePack bytes to
 * text or to an object. The functions share no state; both lookups return an empty string alike
 * for a failed call and for no IPv4 address.
 */
#include "net/util_net.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>

#include "boot/util_log.h"
#include "json/msgpack_json.h"

namespace Shell::Util {

std::string GetUserIp() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return "";
  std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(list, &freeifaddrs);
  std::string last;
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    // An interface without an address has a null ifa_addr, so that test must come before the
    // family is read.
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) last = text;
  }
  return last;
}

std::string GetHostAddresses(const std::string& hostname) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;  // one entry per address rather than one per socket type
  addrinfo* found = nullptr;
  const int rc = getaddrinfo(hostname.c_str(), nullptr, &hints, &found);
  if (rc != 0) {
    LogError(std::string(gai_strerror(rc)) + ":" + hostname);
    return "";
  }
  // Takes ownership only after the error return, since getaddrinfo sets the list only on success.
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, &freeaddrinfo);
  std::string firstV4;
  for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
    char text[INET6_ADDRSTRLEN] = {};
    const char* family = nullptr;
    if (entry->ai_family == AF_INET) {
      inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr, text, sizeof text);
      family = "InterNetwork";
      // IPv6 entries are only logged, and the loop runs on after the first IPv4 match so that
      // every address is logged.
      if (firstV4.empty()) firstV4 = text;
    } else if (entry->ai_family == AF_INET6) {
      inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(entry->ai_addr)->sin6_addr, text, sizeof text);
      family = "InterNetworkV6";
    } else {
      continue;
    }
    Log(std::string("GetHostAddresses:") + text + "__" + family);
  }
  return firstV4;
}

std::string GetJsonFromMsgpackBytes(std::span<const std::uint8_t> bytes) {
  // Kept in a named handle because it owns the memory the object from get() points into.
  msgpack::object_handle value = MsgpackJson::Unpack(bytes);
  return MsgpackJson::Text(value.get());
}

msgpack::object_handle GetFromMsgpackBytes(std::span<const std::uint8_t> bytes) { return MsgpackJson::Unpack(bytes); }

}  // namespace Shell::Util
