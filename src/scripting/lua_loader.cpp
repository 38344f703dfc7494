#include "scripting/lua_loader.h"

#include "boot/app_const.h"

namespace Shell {

namespace {
LuaLoader* g_instance = nullptr;  // main thread only

}  // namespace

LuaLoader::LuaLoader() : beZip(AppConst::LuaBundleMode) { g_instance = this; }

LuaLoader::~LuaLoader() {
  if (g_instance == this) g_instance = nullptr;
}

LuaLoader* LuaLoader::Instance() { return g_instance; }

std::string LuaLoader::BundleAssetName(const std::string& name) {
  std::string file = name;
  // A slash at position 0 keeps the whole name, as the bundle builder names such a file.
  const std::size_t slash = name.rfind('/');
  if (slash != std::string::npos && slash >= 1) file = name.substr(slash + 1);
  if (!file.ends_with(".lua")) file += ".lua";
  return file + ".bytes";
}

std::optional<std::string> LuaLoader::ReadFile(const std::string& name) {
  if (!beZip) return LuaFileReader::ReadFile(name);
  if (!luaBunde) return std::nullopt;
  std::shared_ptr<platform::Asset> asset = luaBunde->loadAsset(BundleAssetName(name), platform::AssetType::TextAsset);
  auto* text = dynamic_cast<platform::TextAsset*>(asset.get());
  if (!text) return std::nullopt;
  const std::vector<std::uint8_t>& bytes = text->bytes();
  // Only the copy is kept; the asset goes back to the bundle with `asset`.
  return std::string(bytes.begin(), bytes.end());
}

std::string LuaLoader::Describe(const std::string& name) const {
  if (!beZip) return LuaFileReader::Describe(name);
  if (!luaBunde) return "\n\tno script bundle is open";
  return "\n\tno asset '" + BundleAssetName(name) + "' in the script bundle " + luaBunde->name();
}

}  // namespace Shell
