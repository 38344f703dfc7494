// How a bundle load hands its results back: to a callback of the shell or to a script function.
//
// Results are the loaded assets in the order of the requested names, null where a name was
// missing. A shell callback (AssetsAction) gets a pointer to them, or null when the load
// failed. A script function gets them as one argument (an array), or no argument on failure.
// Turning the array into a Lua value needs the binding layer, so the Lua host installs that
// step with SetScriptAssetsCaller; until it does, failures still reach the script (no
// argument) and results are refused with an error line instead of being dropped silently.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/asset_bundle.h"
#include "scripting/script_value.h"

namespace Shell {

using AssetList = std::vector<std::shared_ptr<platform::Asset>>;
using AssetsAction = std::function<void(const AssetList* assets)>;
using ScriptAssetsCaller = std::function<void(ScriptFunction& func, const AssetList& assets)>;

// Installs (or, with an empty function, removes) the step that calls a script function with
// an array of assets.
void SetScriptAssetsCaller(ScriptAssetsCaller caller);

// Calls func with the assets as one argument, or with no argument when assets is null. A
// script error reaches the caller as the exception the function threw.
void CallScriptWithAssets(ScriptFunction& func, const AssetList* assets);

}  // namespace Shell
