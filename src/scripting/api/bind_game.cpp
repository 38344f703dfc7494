/*
 * Registers the game manager and three compression helpers with the binder, so that Lua code can
 * call them by name. Most entries hand a member pointer straight to the binder; lambdas and small
 * wrappers stand in where a plain pointer does not suit. Control goes from the script through the
 * binder into GameManager or Util, and the result returns the same way.
 */
#include "scripting/api/bind_game.h"

#include <cstdint>
#include <string>
#include <vector>

#include "resources/game_manager.h"
#include "resources/util_compress.h"
#include "scripting/api/script_api.h"
#include "scripting/lua/lua_binder.h"

namespace Shell {

namespace {

// Each wrapper fixes one signature, so its address can be given to the binder without a cast. The
// input is read through a const reference and the result is a new buffer.
std::vector<std::uint8_t> decompress(const std::vector<std::uint8_t>& zipped) { return Util::Decompress(zipped); }
std::string gzipCompressString(const std::string& raw) { return Util::GZipCompressString(raw); }
std::string gzipDecompressString(const std::string& zipped) { return Util::GZipDecompressString(zipped); }

}  // namespace

void BindGameApi(Lua::LuaBinder& bind) {
  // OnUpdateResource yields a task in C++. Its lambda hands that task to startTask and returns
  // nothing, so the script starts the work but gets no result back.
  bind.class_<GameManager, Manager>("Shell", "GameManager")
      .staticField("Instance", &GameManager::Instance)
      .method("Init", &GameManager::Init)
      .method("SaveAuthTokenToLocal", &GameManager::SaveAuthTokenToLocal)
      .method("CheckExtractResource", &GameManager::CheckExtractResource)
      .method("StartUpdateResource", &GameManager::StartUpdateResource)
      // The task runs on the manager, as when the shell starts it.
      .method("OnUpdateResource", [](GameManager& self) { self.startTask(self.OnUpdateResource()); })
      .method("SaveFile", [](GameManager& self, const std::string& path,
                             const std::vector<std::uint8_t>& bytes) { return self.SaveFile(path, bytes); })
      .method("OnResourceInited", &GameManager::OnResourceInited)
      .method("UnZipBaseData", &GameManager::UnZipBaseData)
      .method("SetPreLoadTips", &GameManager::SetPreLoadTips)
      .method("LoadFontSet", &GameManager::LoadFontSet)
      .method("FontSetComplete", &GameManager::FontSetComplete)
      .method("PrepareEnd", &GameManager::PrepareEnd)
      .method("CreateLoad", &GameManager::CreateLoad)
      .method("LoadDispose", &GameManager::LoadDispose)
      .method("ReLoad", &GameManager::ReLoad)
      .method("goComment", &GameManager::goComment)
      .staticMethod("SaveGoogleOrder", &GameManager::SaveGoogleOrder)
      .field("updateMaxSize", &GameManager::updateMaxSize)
      .field("isExtractRes", &GameManager::isExtractRes);

  // The functions here are static: scripts call them on Shell.Util itself and need no instance.
  bind.class_<ScriptApi::UtilClass>("Shell", "Util")
      .staticMethod("Decompress", &decompress)
      .staticMethod("GZipCompressString", &gzipCompressString)
      .staticMethod("GZipDecompressString", &gzipDecompressString);
}

}  // namespace Shell
