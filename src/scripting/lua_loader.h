// The Lua host's script reader: scripts come from the script bundle on a device and from the
// search-path folders in development.
//
// Bundle mode (beZip, copied from AppConst::LuaBundleMode when the loader is made): a
// script is the text asset named after the last path component of its name, with ".lua"
// (unless already there) and ".bytes" appended, so "Logic/Game" and "UI/Game" are both the
// asset "Game.lua.bytes": script file names must be unique across folders. Without an open
// bundle nothing can be read. Development mode: the search-path patterns, '?' replaced by
// the name less a trailing ".lua" (the binding layer's default reader).
//
// The newest loader is the process-wide reader (Instance()) until it is destroyed. Main
// thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/asset_bundle.h"
#include "scripting/lua/lua_file_reader.h"

namespace Shell {

class LuaLoader : public Lua::LuaFileReader {
 public:
  LuaLoader();
  ~LuaLoader() override;
  LuaLoader(const LuaLoader&) = delete;
  LuaLoader& operator=(const LuaLoader&) = delete;

  // The process-wide reader, or null when there is none.
  static LuaLoader* Instance();

  // The bundle asset that holds the script `name` ("a/b/Main" -> "Main.lua.bytes").
  static std::string BundleAssetName(const std::string& name);

  std::optional<std::string> ReadFile(const std::string& name) override;
  std::string Describe(const std::string& name) const override;

  // Read scripts from luaBunde rather than from the search paths.
  bool beZip = false;
  // The opened script bundle, or null.
  std::shared_ptr<platform::AssetBundle> luaBunde;
};

}  // namespace Shell
