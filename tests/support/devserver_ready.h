// The addresses in devserver's ready line, e.g.
//   "devserver ready gateway=127.0.0.1:4100 cdn=127.0.0.1:4101,127.0.0.1:4102 game=127.0.0.1:4103"
// ReadyAddresses(line, "cdn") gives {"127.0.0.1:4101", "127.0.0.1:4102"}. A role the line
// does not name throws std::runtime_error quoting the line.
#pragma once

#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

inline std::vector<std::string> ReadyAddresses(const std::string& ready, std::string_view role) {
  std::istringstream words(ready);
  const std::string prefix = std::string(role) + "=";
  for (std::string word; words >> word;) {
    if (!word.starts_with(prefix)) continue;
    std::vector<std::string> addresses;
    std::istringstream list(word.substr(prefix.size()));
    for (std::string address; std::getline(list, address, ',');)
      if (!address.empty()) addresses.push_back(address);
    if (!addresses.empty()) return addresses;
  }
  throw std::runtime_error("no " + std::string(role) + " address in the ready line: " + ready);
}

// The first address of the role.
inline std::string ReadyAddress(const std::string& ready, std::string_view role) {
  return ReadyAddresses(ready, role).front();
}

// The port of "host:port" (the text after the last ':').
inline int PortOf(const std::string& address) { return std::stoi(address.substr(address.rfind(':') + 1)); }

}  // namespace testing_support
