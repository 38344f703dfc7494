// The build meta data: values baked into the installed package (the manifest's meta-data on
// Android, a configuration document on iOS), as a table of key -> typed text.
//
// The runner parses its meta file and fills the table; reads are total: a missing key or a
// value that does not convert reads as 0, false or "".
#pragma once

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "platform/device.h"

#include <map>
#include <string>

namespace platform {

enum class MetaKind { Int, Float, Bool, String };

struct MetaValue {
  MetaKind kind = MetaKind::String;
  std::string text;  // as written in the source: "12", "1.5", "true", "abc"

  bool operator==(const MetaValue&) const = default;
};

class BuildMeta {
 public:
  void set(const std::string& key, MetaKind kind, std::string text);
  void setInt(const std::string& key, long long value);
  void setFloat(const std::string& key, double value);
  void setBool(const std::string& key, bool value);
  void setString(const std::string& key, std::string value);
  void remove(const std::string& key);
  void clear();

  bool has(const std::string& key) const;
  // nullptr when absent.
  const MetaValue* find(const std::string& key) const;
  const std::map<std::string, MetaValue>& entries() const { return values_; }

  // Ints and whole-number text read as themselves; floats are truncated toward zero; anything
  // else, or a value outside the 32-bit range, reads as 0.
  int getInt(const std::string& key) const;
  // Ints, floats and numeric text; otherwise 0.
  double getFloat(const std::string& key) const;
  // Bools and the text "true"/"false" (any case); Int and Float values are true when not 0;
  // otherwise false.
  bool getBool(const std::string& key) const;
  // The text of any value; "" when absent.
  std::string getString(const std::string& key) const;

 private:
  std::map<std::string, MetaValue> values_;
};

// ---- definitions (header-only: a port keeps them as they are) ----

namespace detail {

inline std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

template <typename T>
inline std::optional<T> number(std::string_view text) {
  text = trimmed(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

inline std::optional<double> asDouble(const MetaValue& v) {
  if (v.kind == MetaKind::Bool) return std::nullopt;
  auto d = number<double>(v.text);
  if (!d || !std::isfinite(*d)) return std::nullopt;
  return d;
}

}  // namespace detail

inline void BuildMeta::set(const std::string& key, MetaKind kind, std::string text) {
  values_[key] = MetaValue{kind, std::move(text)};
}

inline void BuildMeta::setInt(const std::string& key, long long value) {
  set(key, MetaKind::Int, std::to_string(value));
}

inline void BuildMeta::setFloat(const std::string& key, double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  set(key, MetaKind::Float, std::string(buffer, end));
}

inline void BuildMeta::setBool(const std::string& key, bool value) {
  set(key, MetaKind::Bool, value ? "true" : "false");
}

inline void BuildMeta::setString(const std::string& key, std::string value) {
  set(key, MetaKind::String, std::move(value));
}

inline void BuildMeta::remove(const std::string& key) { values_.erase(key); }

inline void BuildMeta::clear() { values_.clear(); }

inline bool BuildMeta::has(const std::string& key) const { return values_.count(key) != 0; }

inline const MetaValue* BuildMeta::find(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

inline int BuildMeta::getInt(const std::string& key) const {
  const MetaValue* v = find(key);
  if (!v || v->kind == MetaKind::Bool) return 0;
  if (auto i = detail::number<long long>(v->text)) {
    if (*i < std::numeric_limits<int>::min() || *i > std::numeric_limits<int>::max()) return 0;
    return static_cast<int>(*i);
  }
  if (v->kind != MetaKind::Float) return 0;
  auto d = detail::asDouble(*v);
  if (!d) return 0;
  double t = std::trunc(*d);
  if (t < std::numeric_limits<int>::min() || t > std::numeric_limits<int>::max()) return 0;
  return static_cast<int>(t);
}

inline double BuildMeta::getFloat(const std::string& key) const {
  const MetaValue* v = find(key);
  if (!v) return 0;
  return detail::asDouble(*v).value_or(0);
}

inline bool BuildMeta::getBool(const std::string& key) const {
  const MetaValue* v = find(key);
  if (!v) return false;
  if (equalsIgnoringCase(detail::trimmed(v->text), "true")) return true;
  if (v->kind == MetaKind::Bool || v->kind == MetaKind::String) return false;
  auto d = detail::asDouble(*v);
  return d && *d != 0;
}

inline std::string BuildMeta::getString(const std::string& key) const {
  const MetaValue* v = find(key);
  return v ? v->text : std::string();
}

}  // namespace platform
