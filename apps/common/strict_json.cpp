#include "strict_json.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <set>
#include <vector>

namespace tools {

namespace {

struct Place {
  std::size_t line = 1;
  std::size_t column = 1;
};

// Line and column (both from 1) of the byte at `offset`.
Place placeOf(const std::string& text, std::size_t offset) {
  Place at;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++at.line;
      at.column = 1;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      ++at.column;
    }
  }
  return at;
}

// nlohmann's message without its "[json.exception...] parse error at line 1, column 2: " head.
std::string reasonOf(const std::string& what) {
  const auto column = what.find("column ");
  const auto colon = what.find(": ", column == std::string::npos ? 0 : column);
  return colon == std::string::npos ? what : what.substr(colon + 2);
}

// Refuses a member named twice in one object: the lenient reader would keep one of them
// silently.
class DuplicateCheck : public nlohmann::json_sax<nlohmann::json> {
 public:
  std::string duplicate;  // the first member named twice, empty if none

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override {
    keys_.emplace_back();
    return true;
  }
  bool key(string_t& name) override {
    if (!keys_.back().insert(name).second) {
      duplicate = name;
      return false;
    }
    return true;
  }
  bool end_object() override {
    keys_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) override {
    position_ = position;
    reason_ = reasonOf(e.what());
    return false;
  }

  std::size_t position_ = 0;
  std::string reason_;

 private:
  std::vector<std::set<std::string>> keys_;
};

}  // namespace

std::optional<std::string> strictJsonError(const std::string& text, const std::string& file) {
  DuplicateCheck check;
  if (nlohmann::json::sax_parse(text, &check, nlohmann::json::input_format_t::json, true, false)) return std::nullopt;
  if (!check.duplicate.empty()) {
    return fmt::format("{}: the member \"{}\" appears twice in one object", file, check.duplicate);
  }
  // The position is the byte the parser stopped at (1-based); at the end of a cut-off file
  // it lies one past the end.
  const std::size_t offset = check.position_ == 0 ? 0 : check.position_ - 1;
  const Place at = placeOf(text, offset);
  std::string reason = check.reason_;
  if (offset >= text.size()) reason += " (the file ends too early: cut off or missing a closing ] or })";
  return fmt::format("{}:{}:{}: not strict JSON: {}", file, at.line, at.column, reason);
}

}  // namespace tools
