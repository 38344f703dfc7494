// One classic-mode request waiting for its bundle: what to load and whom to tell.
//
// Requests for the same bundle wait together in ResourceManager::m_LoadRequests and are
// answered in order by one bundle load (see classic_loader.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "assets/asset_callbacks.h"
#include "platform/asset_bundle.h"
#include "scripting/script_value.h"

namespace Shell {

struct LoadAssetRequest {
  platform::AssetType assetType = platform::AssetType::Object;
  std::vector<std::string> assetNames;      // in order; may be empty
  std::shared_ptr<ScriptFunction> luaFunc;  // released after its call
  AssetsAction sharpFunc;
};

}  // namespace Shell
