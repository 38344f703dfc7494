#include "boot/message.h"

#include <cstdint>
#include <fmt/format.h>

#include "boot/util_log.h"

namespace Shell {

Message::Message(std::string name, std::any body, std::string type)
    : m_name(std::move(name)), m_body(std::move(body)), m_type(std::move(type)) {}

std::string Message::ToString() const {
  return "Message Name: " + m_name + "\nBody:" + BodyText(m_body) + "\nType:" + (m_type.empty() ? "null" : m_type);
}

std::string BodyText(const std::any& body) {
  if (!body.has_value()) return "null";
  if (auto* s = std::any_cast<std::string>(&body)) return *s;
  if (auto* c = std::any_cast<const char*>(&body)) return *c ? *c : "null";
  if (auto* b = std::any_cast<bool>(&body)) return Util::BoolText(*b);
  if (auto* i = std::any_cast<int>(&body)) return std::to_string(*i);
  if (auto* l = std::any_cast<std::int64_t>(&body)) return std::to_string(*l);
  if (auto* f = std::any_cast<float>(&body)) return fmt::format("{}", *f);
  if (auto* d = std::any_cast<double>(&body)) return fmt::format("{}", *d);
  return body.type().name();
}

}  // namespace Shell
