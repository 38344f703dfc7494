// Device facts and value conversions of Util, for the scripts and the rest of the shell.
//
// The device facts read the installed platform (platform::device(), the engine's screen);
// with no platform installed they read as "no network" and the design screen. The value
// conversions follow the script interface: a value that cannot be converted throws
// std::invalid_argument, one outside the target range std::out_of_range, both naming the
// value, so the binding layer turns them into script errors. Random is safe from any
// thread; the rest belongs to the main thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "scripting/script_value.h"

namespace Shell::Util {

// 0 no network, 1 carrier data network, 2 local network (Wi-Fi).
std::int32_t GetNetwork();
bool NetAvailable();
bool IsWifi();
// 1.7786666 / (screen width / screen height): above 1 on screens narrower than 1334:750.
float GetResolutionRatio();
// Milliseconds since 1970-01-01 00:00 UTC.
std::int64_t GetTime();

// Conversions as the scripts' runtime does them: nil is 0, a bool 0 or 1, a double rounds to
// the nearest integer with ties to even, a string must hold a whole decimal integer.
std::int32_t Int(const ScriptValue& o);
std::int64_t Long(const ScriptValue& o);
// The value as a float rounded to 2 decimals, ties to even (a string must hold a number).
float Float(const ScriptValue& o);

// Integer in [min, max); min when max <= min.
std::int32_t Random(std::int32_t min, std::int32_t max);
// Float in [min, max] (the bounds may come in either order).
float Random(float min, float max);
// Reseeds the generator behind Random (tests); it starts from a random seed.
void SetRandomSeed(std::uint32_t seed);

// The text after the last "_", the whole text when there is none.
std::string Uid(std::string_view uid);
// Always true.
bool CheckEnvironment();

}  // namespace Shell::Util
