#include "boot/util_device.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <random>
#include <stdexcept>

#include "boot/app_const.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/platform.h"

namespace Shell::Util {

namespace {

std::mutex g_randomMutex;  // guards the generator()
std::mt19937& generator() {
  static std::mt19937 g{std::random_device{}()};
  return g;
}

const char* kindName(const ScriptValue& o) {
  switch (o.index()) {
    case 0:
      return "nil";
    case 1:
      return "bool";
    case 2:
      return "integer";
    case 3:
      return "number";
    case 4:
      return "string";
    default:
      return "script object";
  }
}

// The value as a 64-bit integer; limits name the target type in errors.
std::int64_t toInteger(const ScriptValue& o, std::int64_t lo, std::int64_t hi, const char* target) {
  auto check = [&](long double v, const std::string& shown) {
    if (v < static_cast<long double>(lo) || v > static_cast<long double>(hi)) {
      throw std::out_of_range(fmt::format("{} is outside the range of {}", shown, target));
    }
  };
  if (std::holds_alternative<std::monostate>(o)) return 0;
  if (const bool* b = std::get_if<bool>(&o)) return *b ? 1 : 0;
  if (const std::int64_t* i = std::get_if<std::int64_t>(&o)) {
    check(static_cast<long double>(*i), std::to_string(*i));
    return *i;
  }
  if (const double* d = std::get_if<double>(&o)) {
    if (!std::isfinite(*d)) throw std::out_of_range(fmt::format("{} is outside the range of {}", *d, target));
    const double r = std::nearbyint(*d);  // default rounding mode: ties to even
    check(static_cast<long double>(r), fmt::format("{}", *d));
    return static_cast<std::int64_t>(r);
  }
  if (const std::string* s = std::get_if<std::string>(&o)) {
    // Surrounding blanks and a sign are allowed, as the scripts' runtime parses integers.
    const char* begin = s->c_str();
    while (*begin == ' ' || *begin == '\t') ++begin;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(begin, &end, 10);
    const char* rest = end;
    while (*rest == ' ' || *rest == '\t') ++rest;
    if (end == begin || *rest != '\0') {
      throw std::invalid_argument(fmt::format("\"{}\" is not a whole number", *s));
    }
    if (errno == ERANGE) throw std::out_of_range(fmt::format("\"{}\" is outside the range of {}", *s, target));
    check(static_cast<long double>(v), fmt::format("\"{}\"", *s));
    return v;
  }
  throw std::invalid_argument(fmt::format("a {} cannot be converted to {}", kindName(o), target));
}

}  // namespace

std::int32_t GetNetwork() {
  if (!platform::installed() || !platform::services().device) return 0;
  switch (platform::device().reachability) {
    case platform::NetworkReachability::NotReachable:
      return 0;
    case platform::NetworkReachability::ViaCarrierDataNetwork:
      return 1;
    case platform::NetworkReachability::ViaLocalAreaNetwork:
      return 2;
  }
  return 0;
}

bool NetAvailable() { return GetNetwork() != 0; }

bool IsWifi() { return GetNetwork() == 2; }

float GetResolutionRatio() {
  float width = AppConst::GAME_WIDTH;
  float height = AppConst::GAME_HEIGHT;
  if (platform::installed() && platform::services().engine) {
    width = static_cast<float>(platform::engine().screenWidth());
    height = static_cast<float>(platform::engine().screenHeight());
  } else if (platform::installed() && platform::services().device) {
    width = static_cast<float>(platform::device().screenWidth);
    height = static_cast<float>(platform::device().screenHeight);
  }
  return 1.7786666f / (width / height);
}

std::int64_t GetTime() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::int32_t Int(const ScriptValue& o) {
  return static_cast<std::int32_t>(toInteger(o, std::numeric_limits<std::int32_t>::min(),
                                             std::numeric_limits<std::int32_t>::max(), "a 32-bit integer"));
}

std::int64_t Long(const ScriptValue& o) {
  return toInteger(o, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                   "a 64-bit integer");
}

float Float(const ScriptValue& o) {
  double v = 0;
  if (std::holds_alternative<std::monostate>(o)) {
    v = 0;
  } else if (const bool* b = std::get_if<bool>(&o)) {
    v = *b ? 1 : 0;
  } else if (const std::int64_t* i = std::get_if<std::int64_t>(&o)) {
    v = static_cast<double>(*i);
  } else if (const double* d = std::get_if<double>(&o)) {
    v = *d;
  } else if (const std::string* s = std::get_if<std::string>(&o)) {
    const char* begin = s->c_str();
    char* end = nullptr;
    v = std::strtod(begin, &end);
    const char* rest = end;
    while (*rest == ' ' || *rest == '\t') ++rest;
    if (end == begin || *rest != '\0') throw std::invalid_argument(fmt::format("\"{}\" is not a number", *s));
  } else {
    throw std::invalid_argument(fmt::format("a {} cannot be converted to a float", kindName(o)));
  }
  // First the value as a float, as the conversion would store it, then the rounding.
  const float asFloat = static_cast<float>(v);
  if (!std::isfinite(asFloat)) return asFloat;
  return static_cast<float>(std::nearbyint(static_cast<double>(asFloat) * 100.0) / 100.0);
}

std::int32_t Random(std::int32_t min, std::int32_t max) {
  if (max <= min) return min;
  std::uniform_int_distribution<std::int64_t> dist(min, static_cast<std::int64_t>(max) - 1);
  std::lock_guard lock(g_randomMutex);
  return static_cast<std::int32_t>(dist(generator()));
}

float Random(float min, float max) {
  if (max < min) std::swap(min, max);
  if (min == max) return min;
  // Closed at both ends: draw in [0, 1] and scale.
  std::uniform_int_distribution<std::uint32_t> dist(0, 1u << 24);
  std::uint32_t k;
  {
    std::lock_guard lock(g_randomMutex);
    k = dist(generator());
  }
  const double t = static_cast<double>(k) / static_cast<double>(1u << 24);
  const float v = static_cast<float>(min + (static_cast<double>(max) - min) * t);
  return std::clamp(v, min, max);
}

void SetRandomSeed(std::uint32_t seed) {
  std::lock_guard lock(g_randomMutex);
  generator().seed(seed);
}

std::string Uid(std::string_view uid) {
  const auto pos = uid.rfind('_');
  if (pos == std::string_view::npos) return std::string(uid);
  return std::string(uid.substr(pos + 1));
}

bool CheckEnvironment() { return true; }

}  // namespace Shell::Util
