#include "assets/load_unit.h"

#include "boot/app_const.h"
#include "platform/device.h"
#include "platform/platform.h"

namespace Shell {

namespace {

bool inEditor() {
  return platform::installed() && platform::services().device && platform::isEditor(platform::device().platform);
}

void combine(std::vector<std::uint8_t>& bytes) {
  const auto mask = static_cast<std::uint8_t>(LoadUnit::key & 0xFF);
  if (mask == 0) return;
  for (std::uint8_t& b : bytes) b ^= mask;
}

}  // namespace

void LoadUnit::DoSthCrazy(std::vector<std::uint8_t>& bytes, bool forceDo) {
  if (!forceDo && (!AppConst::IsEncryptAb || inEditor())) return;
  combine(bytes);
}

void LoadUnit::NewDoSthCrazy(std::vector<std::uint8_t>& bytes) {
  if (!bytes.empty() && bytes.front() == 0x55) return;
  combine(bytes);
}

}  // namespace Shell
