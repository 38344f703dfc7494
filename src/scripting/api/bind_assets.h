// Script classes of the asset bundle manager: Shell.ResourceManager, the global
// AssetBundleInfo, and the file and path functions of Shell.Util.
//
// ResourceManager derives from Manager and hands out engine objects (bundles, templates,
// the manifest): register the engine's and the registry's classes first (BindEngineApi,
// BindRegistryApi). Its name maps (m_LoadedAssetBundles, m_Dependencies, DependRoot,
// realPaths) cross as Lua tables keyed by full name: reading gives a copy, assigning a table
// replaces the whole map. LoadPrefab calls a script function with the loaded templates in
// the order of the names (or with no argument when the bundle failed); the step that turns
// them into Lua values is the Lua host's (SetScriptAssetsCaller).
#pragma once

namespace Shell::Lua {
class LuaBinder;
}

namespace Shell {

void BindAssetsApi(Lua::LuaBinder& bind);

}  // namespace Shell
