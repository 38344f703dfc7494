#include "scripting/lua_manager.h"

#include <algorithm>
#include <exception>
#include <span>
#include <stdexcept>

#include <luajit-2.1/lua.hpp>

#include "assets/asset_callbacks.h"
#include "assets/util_bundles.h"
#include "boot/app_const.h"
#include "boot/util_log.h"
#include "platform/engine.h"
#include "platform/file_system.h"
#include "platform/object_desc.h"
#include "platform/platform.h"
#include "platform/web_request.h"
#include "resources/lua_const.h"
#include "resources/list_trust.h"
#include "resources/md5_manager.h"
#include "resources/util_atomic_file.h"
#include "resources/util_files.h"
#include "resources/util_paths.h"
#include "scripting/api/script_api.h"
#include "scripting/entry_points.h"
#include "scripting/lua/lua_function_ref.h"
#include "scripting/lua/lua_looper.h"
#include "scripting/lua/lua_stack.h"
#include "scripting/lua/lua_state.h"
#include "scripting/lua_loader.h"

namespace Shell {

namespace {

// Why downloaded script bundle bytes are not the file the server's resource list names, or
// "" when they are (or the list has no entry for it, with a warning).
std::string DifferenceFromList(const std::string& name, std::span<const std::uint8_t> bytes) {
  if (std::string refused = ListTrust::RefuseFetched(name, bytes); !refused.empty()) return refused;
  const UpdateResInfoPtr listed = Md5Manager::GetServerRes(name);
  if (!listed) {
    Util::LogWarning("ReadLuaBundleFromCDN: the resource list has no entry for " + name +
                     "; its bytes are not checked");
    return "";
  }
  const std::string md5 = Util::md5file(bytes);
  if (md5 == listed->md5 && bytes.size() == static_cast<std::size_t>(listed->size)) return "";
  return "the downloaded " + name + " (" + std::to_string(bytes.size()) + " bytes, md5 " + md5 +
         ") is not the file of the resource list (" + std::to_string(listed->size) + " bytes, md5 " + listed->md5 + ")";
}

// A script function handed to a bundle load gets the loaded assets as one array table.
void CallLuaWithAssets(ScriptFunction& func, const AssetList& assets) {
  auto* fn = dynamic_cast<Lua::LuaFunctionRef*>(&func);
  if (!fn) throw std::logic_error("a bundle load's callback is not a Lua function; it cannot take the assets");
  lua_State* L = fn->beginCall();
  Lua::Stack<AssetList>::push(L, assets);
  Lua::LuaFunctionRef::finishCall(L, 1, 0);
}

}  // namespace

void LuaManager::Register(platform::ComponentFactory& factory) { factory.add<LuaManager>("LuaManager"); }

LuaManager::LuaManager() {
  // The loader first: it is the reader the state's scripts and modules come through.
  loader_ = std::make_shared<LuaLoader>();
  lua = std::make_unique<Lua::LuaState>();
  lua->SetReader(loader_);
  lua_settop(lua->L(), 0);
  RegisterScriptApi(lua->binder());
  SetScriptAssetsCaller(&CallLuaWithAssets);
  // The waits of the start script resume once StartLooper has given the state a looper.
  Instance = this;
}

LuaManager::~LuaManager() {
  Close();
  if (Instance == this) Instance = nullptr;
}

void LuaManager::onDestroy() { Close(); }

// ---- start ----

void LuaManager::InitPaths() {
  if (pathInited) return;
  pathInited = true;
  if (loader_->beZip) {
    lua->AddSearchPath(Util::DataPath() + "lua");
    return;
  }
  LuaConst::Init();
  if (!LuaConst::luaDir.empty()) lua->AddSearchPath(LuaConst::luaDir);
  if (!LuaConst::toluaDir.empty()) lua->AddSearchPath(LuaConst::toluaDir);
}

void LuaManager::InitStart(std::function<void()> initSuccess) {
  Util::LogOnScreen("LuaInitStart");
  if (!lua) {
    Util::LogError("LuaManager.InitStart: the Lua state is closed; the scripts cannot start");
    return;
  }
  InitPaths();
  if (loader_->beZip || testLuaBundle) {
    const std::string url = Util::DataPath() + luaFileName;
    if (platform::files().exists(url)) {
      LoadLuaBundleMemeory(url, std::move(initSuccess));
    } else {
      fetchTask_ = startTask(ReadLuaBundleFromCDN(this, std::move(initSuccess)));
    }
    return;
  }
  // Development: the scripts are read from the folders and start themselves; Main is not run.
  StartLua();
  StartLooper();
  Started(initSuccess);
}

bool LuaManager::OpenLuaBundle(const std::string& url) {
  std::optional<std::vector<std::uint8_t>> bytes = Util::GetEncryptAbBytes(url);
  if (!bytes) return false;
  try {
    loader_->luaBunde = platform::loadAssetBundleFromMemory(std::move(*bytes));
  } catch (const std::exception& e) {
    Util::LogError("LoadLuaBundle: " + url + " is not a script bundle (damaged or cut off?): " + e.what());
    return false;
  }
  Util::Log("LoadLuaBundle");
  // The binding layer's start script is built into the program, so the bundle's own
  // entry script is what proves it is a script bundle.
  LuaLoader* reader = LuaLoader::Instance();
  if (!reader || !reader->ReadFile(EntryPoints::MainFile)) {
    Util::LogError("LoadLuaBundle: " + url + " holds no " + EntryPoints::MainFile + " (not a script bundle?)");
    return false;
  }
  return true;
}

void LuaManager::LoadLuaBundleMemeory(const std::string& url, std::function<void()> initSuccess) {
  if (!lua) return;  // closed while the bundle was fetched
  // A development build that tests the bundle reads its scripts from it too.
  if (testLuaBundle) loader_->beZip = true;
  if (OpenLuaBundle(url)) {
    StartLua();
    try {
      StartMain();
    } catch (const std::exception& e) {
      if (!onStartFailed) throw;
      // The caller logs it: it may still have a way back.
      onStartFailed(std::string("the main script failed: ") + e.what());
      return;
    }
    StartLooper();
    Started(initSuccess);
    return;
  }

  if (loader_->luaBunde) {
    loader_->luaBunde->unload(true);
    loader_->luaBunde.reset();
  }
  const std::string file = Util::DataPath() + luaFileName;
  try {
    if (platform::files().exists(file)) platform::files().remove(file);
  } catch (const platform::IoError& e) {
    Util::LogError(std::string("LoadLuaBundle: cannot delete the bad script bundle: ") + e.what());
  }
  if (!initFail) {
    // Set before the retry: a retry that fails at once must not retry again.
    initFail = true;
    InitStart(std::move(initSuccess));
  } else {
    if (onStartFailed) {
      onStartFailed("the script bundle does not open");
    } else {
      Util::LogError("LoadLuaBundle: the script bundle failed again; the scripts do not start");
    }
  }
}

platform::Task LuaManager::ReadLuaBundleFromCDN(LuaManager* self, std::function<void()> initSuccess) {
  Util::LogOnScreen("ReadLuaBundleFromCDN");
  const std::string source = AppConst::WebUrl + "StreamingAssets/" + self->luaFileName;
  const std::string target = Util::DataPath() + self->luaFileName;
  platform::FileSystem& files = platform::files();
  try {
    if (files.exists(target)) files.remove(target);
    const std::size_t slash = target.rfind('/');
    if (slash != std::string::npos && slash > 0) files.createDirectories(target.substr(0, slash));
  } catch (const platform::IoError& e) {
    Util::LogError(std::string("ReadLuaBundleFromCDN: cannot prepare the target file: ") + e.what());
  }

  // The list vouches for the bundle's size, so not a byte more is taken; without an entry
  // the client's default bound holds.
  platform::WebRequestOptions options;
  if (UpdateResInfoPtr listed = Md5Manager::GetServerRes(self->luaFileName))
    options.maxBodyBytes = static_cast<std::uint64_t>(std::max<std::int32_t>(listed->size, 0));
  std::shared_ptr<platform::WebRequest> request = platform::web().get(source, options);
  platform::WaitFor finished = platform::awaitRequest(request);
  co_await finished;

  std::string mismatch;
  if (request->isDone() && request->error().empty()) mismatch = DifferenceFromList(self->luaFileName, request->data());
  if (!mismatch.empty()) {
    // Code that the resource list does not vouch for is never saved or run.
    Util::LogError("load lua from cdn fail." + mismatch);
  } else if (request->isDone() && request->error().empty()) {
    Util::Log("load lua from cdn success.len=" + std::to_string(request->data().size()));
    try {
      Util::WriteFileAtomic(target, request->data());
      Md5Manager::UpdateLocalResFromServer(self->luaFileName);
    } catch (const platform::IoError& e) {
      Util::LogError(std::string("load lua from cdn: cannot save the script bundle: ") + e.what());
    }
  } else {
    Util::LogError("load lua from cdn fail." + request->error());
  }
  request.reset();
  self->LoadLuaBundleMemeory(target, std::move(initSuccess));
}

void LuaManager::StartLua() {
  // The state is already started (its start script ran when it was made); from now on the
  // shell's named calls reach it.
  setScriptHost(this);
}

void LuaManager::StartMain() {
  lua->DoFile(EntryPoints::MainFile);
  std::shared_ptr<Lua::LuaFunctionRef> main = lua->GetFunction(EntryPoints::MainFunction);
  if (main) main->call({});
}

void LuaManager::StartLooper() {
  if (!loop) loop = std::make_unique<Lua::LuaLooper>(*lua, engine());
}

void LuaManager::Started(const std::function<void()>& initSuccess) {
  // Script functions cross as std::function by themselves; nothing to set up for them.
  if (initSuccess) initSuccess();
  // After the continuation: the scripts it loads may define the network entry.
  if (lua) luaSocket = lua->GetFunction(EntryPoints::NetworkOnSocket);
}

// ---- calls ----

std::vector<ScriptValue> LuaManager::DoFile(const std::string& filename) {
  if (!lua) throw std::logic_error("LuaManager.DoFile(" + filename + "): the Lua state is closed");
  return lua->DoFile(filename);
}

std::optional<std::vector<ScriptValue>> LuaManager::CallFunction(const std::string& funcName,
                                                                 const std::vector<ScriptValue>& args) {
  if (!lua) return std::nullopt;
  return lua->CallFunction(funcName, args, true);
}

std::optional<std::vector<ScriptValue>> LuaManager::callFunction(const std::string& path,
                                                                 const std::vector<ScriptValue>& args) {
  return CallFunction(path, args);
}

std::optional<std::vector<ScriptValue>> LuaManager::callMethod(const std::string& module, const std::string& func,
                                                               const std::vector<ScriptValue>& args) {
  std::vector<ScriptValue> results;
  if (!callMethodInto(module, func, args, results)) return std::nullopt;
  return results;
}

bool LuaManager::callMethodInto(std::string_view module, std::string_view func, const std::vector<ScriptValue>& args,
                                std::vector<ScriptValue>& results) {
  if (!lua) {
    results.clear();
    return false;
  }
  return lua->CallMethod(module, func, args, results, true);
}

std::optional<std::vector<ScriptValue>> LuaManager::CallLuaNetwork(const std::vector<ScriptValue>& args) {
  if (!luaSocket) return std::nullopt;
  return luaSocket->call(args);
}

void LuaManager::LuaGC() {
  if (lua) lua->LuaGC();
}

void LuaManager::BeforeClose(std::function<void()> fn) {
  if (lua && fn) beforeClose_.push_back(std::move(fn));
}

void LuaManager::Close() {
  std::vector<std::function<void()>> last = std::move(beforeClose_);
  beforeClose_.clear();
  for (const auto& fn : last) {
    try {
      fn();
    } catch (const std::exception& e) {
      Util::LogError(std::string("LuaManager.Close: a last call failed: ") + e.what());
    }
  }
  if (scriptHost() == this) setScriptHost(nullptr);
  if (lua) SetScriptAssetsCaller(nullptr);
  fetchTask_.stop();
  if (luaSocket) luaSocket.reset();
  if (loop) loop.reset();
  if (lua) {
    lua->Close();
    lua.reset();
  }
  if (loader_) loader_.reset();
}

void LuaManager::OpenZbsDebugger(const std::string& ip) {
  LuaConst::Init();
  if (LuaConst::zbsDir.empty() || !platform::files().isDirectory(LuaConst::zbsDir)) {
    Util::LogWarning("ZeroBraneStudio not install or LuaConst.zbsDir not right");
    return;
  }
  if (!lua || !lua->L()) return;
  // Set as a value, never spliced into a chunk: a quote in the address cannot run code.
  lua_State* L = lua->L();
  lua_pushlstring(L, ip.data(), ip.size());
  lua_setglobal(L, "DebugServerIp");
}

}  // namespace Shell
