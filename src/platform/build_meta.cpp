/*
 * Keeps each value as text plus a kind tag and converts it only when it is read. The typed setters
 * turn their argument into text and pass it to set(), which replaces whatever the key held, kind
 * included. The typed getters start from find() and parse the text through number() or asDouble(),
 * so what a read gives depends on both the text and the kind.
 */
#include "platform/build_meta.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "platform/device.h"

namespace platform {
namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

template <typename T>
std::optional<T> number(std::string_view text) {
  text = trimmed(text);
  // from_chars refuses a leading plus, so one is dropped: "+5" reads as 5, while "++5" still
  // fails.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use. Checking the end refuses "12abc", and
  // "1.5" when T is an integer.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> asDouble(const MetaValue& v) {
  if (v.kind == MetaKind::Bool) return std::nullopt;
  auto d = number<double>(v.text);
  // from_chars accepts "inf" and "nan", which must not reach the casts and comparisons in the
  // getters.
  if (!d || !std::isfinite(*d)) return std::nullopt;
  return d;
}

}  // namespace

void BuildMeta::set(const std::string& key, MetaKind kind, std::string text) {
  values_[key] = MetaValue{kind, std::move(text)};
}

void BuildMeta::setInt(const std::string& key, long long value) { set(key, MetaKind::Int, std::to_string(value)); }

void BuildMeta::setFloat(const std::string& key, double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  set(key, MetaKind::Float, std::string(buffer, end));
}

void BuildMeta::setBool(const std::string& key, bool value) { set(key, MetaKind::Bool, value ? "true" : "false"); }

void BuildMeta::setString(const std::string& key, std::string value) { set(key, MetaKind::String, std::move(value)); }

void BuildMeta::remove(const std::string& key) { values_.erase(key); }

void BuildMeta::clear() { values_.clear(); }

bool BuildMeta::has(const std::string& key) const { return values_.count(key) != 0; }

const MetaValue* BuildMeta::find(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

int BuildMeta::getInt(const std::string& key) const {
  const MetaValue* v = find(key);
  if (!v || v->kind == MetaKind::Bool) return 0;
  // Tried for Float values too: 3.0 is stored as "3" and ends here, but 100000.0 is stored as
  // "1e+05" and needs the path below.
  if (auto i = number<long long>(v->text)) {
    if (*i < std::numeric_limits<int>::min() || *i > std::numeric_limits<int>::max()) return 0;
    return static_cast<int>(*i);
  }
  // A fraction is cut off only for the Float kind: "1.5" gives 1 as a Float and 0 as a String.
  if (v->kind != MetaKind::Float) return 0;
  auto d = asDouble(*v);
  if (!d) return 0;
  double t = std::trunc(*d);
  // Checked before the cast, because converting a double outside the range of int is undefined.
  if (t < std::numeric_limits<int>::min() || t > std::numeric_limits<int>::max()) return 0;
  return static_cast<int>(t);
}

double BuildMeta::getFloat(const std::string& key) const {
  const MetaValue* v = find(key);
  if (!v) return 0;
  return asDouble(*v).value_or(0);
}

bool BuildMeta::getBool(const std::string& key) const {
  const MetaValue* v = find(key);
  if (!v) return false;
  if (equalsIgnoringCase(trimmed(v->text), "true")) return true;
  // The String "1" is therefore false, while the Int "1" is true.
  if (v->kind == MetaKind::Bool || v->kind == MetaKind::String) return false;
  auto d = asDouble(*v);
  return d && *d != 0;
}

std::string BuildMeta::getString(const std::string& key) const {
  const MetaValue* v = find(key);
  return v ? v->text : std::string();
}

}  // namespace platform
