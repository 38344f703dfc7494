// Bundle helpers of Util: reading a bundle file with its scrambling undone.
//
// Bundle files may be stored scrambled (see LoadUnit::DoSthCrazy). The Lua host reads the
// script bundle through here, so the unscrambling always happens, whatever
// AppConst::IsEncryptAb says. Main thread only (it reads LoadUnit::key).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Shell::Util {

// The whole file at `file`, each byte combined with the bundle key (forced unscramble).
// nullopt, with an error line, when the path does not end with ".abpk" or the file cannot
// be read.
std::optional<std::vector<std::uint8_t>> GetEncryptAbBytes(const std::string& file);

}  // namespace Shell::Util
