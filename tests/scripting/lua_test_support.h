// Fixtures of the Lua binding tests: a state, and a desktop platform on a manual clock
// (0.25 s a frame, two fixed steps a frame) for the scene, the looper and the log.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <luajit-2.1/lua.hpp>

#include "platform/desktop/desktop_platform.h"
#include "scripting/lua/lua_state.h"
#include "support/lua_eval.h"

namespace lua_test {

inline std::string makeTempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "lua-binding-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

// Registry slots held by references (luaL_ref keeps freed slots as numbers).
inline int registryRefs(lua_State* L) {
  int n = 0;
  lua_pushnil(L);
  while (lua_next(L, LUA_REGISTRYINDEX)) {
    if (lua_type(L, -2) == LUA_TNUMBER && lua_type(L, -1) != LUA_TNUMBER) ++n;
    lua_pop(L, 1);
  }
  return n;
}

class LuaTest : public ::testing::Test {
 protected:
  LuaTest() : folder_(makeTempFolder()) {
    platform::DesktopPlatformConfig config;
    config.device.persistentDataPath = folder_ + "/data";
    config.device.streamingAssetsPath = folder_ + "/content";
    config.packagedContentFolder = folder_ + "/content";
    auto clock = std::make_unique<platform::ManualClock>(0.25);
    config.clock = std::move(clock);
    config.frameRate = 4;
    config.logStream = &console_;
    desktop_ = std::make_unique<platform::DesktopPlatform>(std::move(config));
    engine().setFixedDeltaTime(0.125);
    lua = std::make_unique<Shell::Lua::LuaState>();
  }
  ~LuaTest() override {
    lua.reset();
    desktop_.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  platform::Engine& engine() { return desktop_->engine(); }
  platform::Scene& scene() { return engine().scene(); }
  const std::string& folder() const { return folder_; }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine().runFrame();
  }
  lua_State* L() { return lua->L(); }

  // The first result of a chunk, a text result, the error a chunk raises ("no error").
  Shell::ScriptValue eval(const std::string& chunk) { return testing_support::evalLua(*lua, chunk); }
  std::string evalString(const std::string& chunk) { return testing_support::evalLuaString(*lua, chunk); }
  std::string luaError(const std::string& chunk) { return testing_support::luaErrorOf(*lua, chunk); }

  std::vector<std::string> logLines(platform::LogLevel level) const {
    std::vector<std::string> out;
    for (const auto& e : desktop_->log().history())
      if (e.level == level) out.push_back(e.line);
    return out;
  }

  std::unique_ptr<Shell::Lua::LuaState> lua;

 private:
  std::string folder_;
  std::ostringstream console_;
  std::unique_ptr<platform::DesktopPlatform> desktop_;
};

}  // namespace lua_test
