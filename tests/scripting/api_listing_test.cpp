// The checked-in listing of the script API matches the registration, and the registration
// holds every class of the script API that this build has (the screens', battles' and
// widgets' classes come with their own subsystems).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/desktop/desktop_platform.h"
#include "scripting/api/api_listing.h"
#include "scripting/api/script_api.h"
#include "scripting/lua/lua_state.h"
#include "support/desktop_config.h"
#include "support/temp_folder.h"

namespace {

class ScriptApiListingTest : public ::testing::Test {
 protected:
  ScriptApiListingTest() : folder("api-listing") {
    desktop = std::make_unique<platform::DesktopPlatform>(testing_support::desktopConfig(folder.path(), console));
    lua = std::make_unique<Shell::Lua::LuaState>();
    Shell::RegisterScriptApi(lua->binder());
    listing = Shell::ScriptApiListing(lua->L());
  }

  testing_support::TempFolder folder;
  std::ostringstream console;
  std::unique_ptr<platform::DesktopPlatform> desktop;
  std::unique_ptr<Shell::Lua::LuaState> lua;
  std::string listing;
};

TEST_F(ScriptApiListingTest, TheCheckedInListingIsTheRegistration) {
  const std::string path = std::string(SHELL_SOURCE_DIR) + "/docs/script-api.md";
  if (const char* update = std::getenv("GAMESHELL_UPDATE_API"); update && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << listing;
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream checkedIn;
  checkedIn << in.rdbuf();
  EXPECT_TRUE(checkedIn.str() == listing)
      << path << " differs from the registration; run this test with GAMESHELL_UPDATE_API=1 and review the change";
}

TEST_F(ScriptApiListingTest, EveryClassOfThisBuildIsListedWithItsMembers) {
  for (const char* cls : {"Shell.AgentManager", "Shell.AppConst", "Shell.AppsFlyerManager", "Shell.ByteBuffer",
                          "Shell.CdnLoadManager", "Shell.CdnLoadTaskList", "Shell.ClientSettings", "Shell.FBManager",
                          "Shell.GameManager", "Shell.HeyzapAdsManager", "Shell.LangManager", "Shell.LuaHelper",
                          "Shell.LuaManager", "Shell.NetworkManager", "Shell.ResourceManager", "Shell.SDKManager",
                          "Shell.ThreadManager", "Shell.TranslateManager", "Shell.Util", "Bases.BinaryReader2",
                          "Bases.DataBuffer", "AssetBundleInfo", "Base", "Manager", "View", "GameCenterManager",
                          "LoadManager", "LoadUnit", "LuaDebugTool", "LuaValueInfo", "PurchaserManager"}) {
    EXPECT_NE(listing.find("\n## " + std::string(cls) + "\n"), std::string::npos) << cls;
  }
  for (const char* member : {"- `TapDB_onChargeRequest(string, string, number, string, number, string)`\n",
                             "- `SaveGoogleOrder(string)`\n", "- `CallAndroid(...)`\n",
                             "- `Load(string, function, function)`\n", "- `Load(table, function, function)`\n",
                             "- `SetSourceForImage(Image, string, string)`\n", "- `isNew`\n",
                             "- `Instance` (read-only)\n"}) {
    EXPECT_NE(listing.find(member), std::string::npos) << member;
  }
}

}  // namespace
