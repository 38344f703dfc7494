// Script classes of the outside services: Shell.AgentManager, Shell.AppsFlyerManager,
// Shell.FBManager, Shell.HeyzapAdsManager, the global GameCenterManager, and the service and
// Android-host functions of Shell.Util.
//
// AppsFlyerManager derives from Manager: register the registry's classes first
// (BindRegistryApi). The host calls take the method's text arguments either one by one or
// as one array: Util.CallAndroid("SetAlias", "a") and Util.CallAndroid("SetAlias", {"a"})
// are the same call. Off Android they do nothing and answer "".
#pragma once

namespace Shell::Lua {
class LuaBinder;
}

namespace Shell {

void BindServicesApi(Lua::LuaBinder& bind);

}  // namespace Shell
