/*
 * Keeps one process-wide caller and passes loaded assets through it; a failed load bypasses it.
 */
#include "assets/asset_callbacks.h"

#include "boot/util_log.h"

namespace Shell {

namespace {
ScriptAssetsCaller& installedCaller() {
  // Built on first use, so installing works even during static initialization.
  static ScriptAssetsCaller caller;
  return caller;
}
}  // namespace

void SetScriptAssetsCaller(ScriptAssetsCaller caller) { installedCaller() = std::move(caller); }

void CallScriptWithAssets(ScriptFunction& func, const AssetList* assets) {
  if (!assets) {
    func.call({});
    return;
  }
  // Calling an empty std::function would throw std::bad_function_call; an empty asset list still
  // needs the caller.
  if (!installedCaller()) {
    Util::LogError("CallScriptWithAssets: no script binding for asset arrays is installed (the Lua host sets it up); " +
                   std::to_string(assets->size()) + " loaded assets did not reach the script callback");
    return;
  }
  installedCaller()(func, *assets);
}

}  // namespace Shell
