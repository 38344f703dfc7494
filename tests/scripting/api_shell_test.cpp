// The script classes of boot, services, assets and the byte readers, checked through Lua the
// way the game's scripts use them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "assets/asset_callbacks.h"
#include "assets/resource_manager.h"
#include "boot/app_const.h"
#include "boot/client_settings.h"
#include "boot/lang_manager.h"
#include "boot/translate_manager.h"
#include "boot/util_log.h"
#include "json/data_buffer.h"
#include "platform/asset_bundle.h"
#include "platform/desktop/asset_bundle_file.h"
#include "platform/desktop/desktop_platform.h"
#include "resources/util_paths.h"
#include "scripting/api/bind_assets.h"
#include "scripting/api/bind_bases.h"
#include "scripting/api/bind_boot.h"
#include "scripting/api/bind_engine.h"
#include "scripting/api/bind_registry.h"
#include "scripting/api/bind_services.h"
#include "scripting/api/script_api.h"
#include "scripting/lua/lua_stack.h"
#include "scripting/lua/lua_state.h"
#include "platform/desktop/desktop_sdk.h"
#include "platform/desktop/stand_in_android_host.h"
#include "platform/ui/image.h"
#include "services/fb_manager.h"
#include "services/google_play.h"
#include "services/sdk_manager.h"
#include "services/heyzap_ads_manager.h"
#include "support/desktop_config.h"
#include "support/lua_eval.h"
#include "support/temp_folder.h"

namespace {

// All of this is static state that outlives a test. The fixture calls it before the platform is
// built and again after Lua and the platform are gone, so no test sees values or callbacks left by
// another.
void resetApiStatics() {
  Shell::AppConst::ResetToDefaults();
  Shell::ClientSettings::ResetToDefaults();
  Shell::LangManager::langDict.clear();
  Shell::Util::ResetPaths();
  Shell::Util::EnableLog = true;
  Shell::Util::EnableLogWarning = true;
  Shell::Util::EnableLogError = true;
  Shell::FBManager::initBack.reset();
  Shell::FBManager::loginBack.reset();
  Shell::HeyzapAdsManager::luaFun.reset();
  Shell::HeyzapAdsManager::isDebug = false;
  Shell::SetScriptAssetsCaller({});
  // The translation test relies on this start value: its first request must carry the key 1.
  Shell::TranslateManager::key = 0;
  Shell::TranslateManager::transDict.clear();
}

// Each test gets a fresh platform on a temporary folder and a fresh Lua state with the script
// classes bound. Tests run Lua chunks through eval and its relatives, then compare the results
// with the C++ statics, the scene or the recorded host calls.
class ApiShellTest : public ::testing::Test {
 protected:
  // The runtime is a parameter so that derived fixtures can run the same bindings as Android,
  // where host calls are carried out.
  explicit ApiShellTest(platform::RuntimePlatform runtime = platform::RuntimePlatform::LinuxPlayer)
      : folder("api-shell") {
    resetApiStatics();
    desktop = std::make_unique<platform::DesktopPlatform>(
        testing_support::desktopConfig(folder.path(), console, 0.1, runtime));
    lua = std::make_unique<Shell::Lua::LuaState>();
    Shell::Lua::LuaBinder& bind = lua->binder();
    // Shell.Util is opened here with its constructor alone; the functions and properties the tests
    // use on it come from the Bind calls below.
    bind.class_<Shell::ScriptApi::UtilClass>("Shell", "Util").constructor<>();
    Shell::BindEngineApi(bind);
    Shell::BindRegistryApi(bind);
    Shell::BindBootApi(bind);
    Shell::BindServicesApi(bind);
    Shell::BindAssetsApi(bind);
    Shell::BindBasesApi(bind);
  }
  // The Lua state goes first, while the platform and the scene objects its handles point to still
  // exist. The statics are reset last.
  ~ApiShellTest() override {
    lua.reset();
    desktop.reset();
    resetApiStatics();
  }

  // The first result of a chunk, a text result, the error a chunk raises ("no error").
  Shell::ScriptValue eval(const std::string& chunk) { return testing_support::evalLua(*lua, chunk); }
  std::string evalString(const std::string& chunk) { return testing_support::evalLuaString(*lua, chunk); }
  std::string luaError(const std::string& chunk) { return testing_support::luaErrorOf(*lua, chunk); }
  // The value goes through the binder's own conversion for T, so the script sees it as it would
  // see a bound result. Callers name T outright where a pointer should travel as its base class.
  template <class T>
  void setGlobal(const std::string& name, const T& value) {
    Shell::Lua::Stack<T>::push(lua->L(), value);
    lua_setglobal(lua->L(), name.c_str());
  }
  bool logged(const std::string& text) const {
    for (const auto& e : desktop->log().history())
      if (e.line.find(text) != std::string::npos) return true;
    return false;
  }
  platform::Engine& engine() { return desktop->engine(); }

  // folder and console are declared before desktop, which is built from both, so they are
  // destroyed after it.
  testing_support::TempFolder folder;
  std::ostringstream console;
  std::unique_ptr<platform::DesktopPlatform> desktop;
  std::unique_ptr<Shell::Lua::LuaState> lua;
};

// --- names and construction -------------------------------------------------------------

TEST_F(ApiShellTest, ClassesAndUtilFunctionsSitUnderTheirScriptNames) {
  // The chunk collects the names it cannot find and joins them, so one failure shows the whole
  // list. Each class path is walked part by part from _G, and a missing part leaves nil instead of
  // raising an error. The four properties are only compared with nil, because false is a valid
  // value for them.
  const std::string missing = evalString(R"(
    local classes = { "Shell.AppConst", "Shell.ClientSettings", "Shell.LangManager", "Shell.TranslateManager",
      "Shell.AgentManager", "Shell.AppsFlyerManager", "Shell.FBManager", "Shell.HeyzapAdsManager",
      "GameCenterManager", "Shell.ResourceManager", "AssetBundleInfo", "Bases.BinaryReader2", "Bases.DataBuffer",
      "Shell.PlatformConfig" }
    local util = { "Log", "LogWarning", "LogError", "LogFormat", "LogWarningFormat", "LogErrorFormat", "ForceLog",
      "LogOnScreen", "LogEnable", "CheckShowReport", "GetLocalLang", "GetArabicText", "GetRichArabicText",
      "SetArabicText", "GetNetwork", "GetResolutionRatio", "GetTime", "Int", "Long", "Float", "Random", "Uid",
      "CheckEnvironment", "SelfTrackEvent", "SetBuglyUseId", "ShowHeyzap", "ClearMemory", "StartRecording",
      "StopRecording", "Preview", "Discard", "ExportByteNote", "GetiOSDeviceToken", "CallAndroid",
      "CallAndroidBack", "CallAndroidStatic", "CallAndroidStaticBack", "GetVersionCode", "CallPermission", "Exit",
      "SetAlias", "md5", "convertToMd5", "md5file", "md5fileFromPath", "BytesToString", "sizefile", "md5andSize",
      "Exists", "GetRelativePath", "AppContentPath", "GetFileText", "CheckRuntimeFile" }
    local out = {}
    for _, path in ipairs(classes) do
      local v = _G
      for part in path:gmatch("[^.]+") do v = v and v[part] end
      if type(v) ~= "table" then out[#out + 1] = path end
    end
    for _, name in ipairs(util) do
      if type(Shell.Util[name]) ~= "function" then out[#out + 1] = "Util." .. name end
    end
    for _, name in ipairs({ "DataPath", "NetAvailable", "IsWifi", "EnableLog" }) do
      if Shell.Util[name] == nil then out[#out + 1] = "Util." .. name end
    end
    return table.concat(out, " ")
  )");
  EXPECT_EQ(missing, "");
  // std::get throws when the result has another type, so this also checks that the constant
  // reaches Lua as an integer.
  EXPECT_EQ(std::get<std::int64_t>(eval("return Shell.PlatformConfig.onestore")), 1011);
}

TEST_F(ApiShellTest, ConstructibleClassesConstructAndManagersDoNot) {
  // Both ways of constructing are used, the call and New. The count after the bar guards against a
  // constructor that answers nil and shortens the list.
  EXPECT_EQ(evalString(R"(
    local made = { Shell.AppConst(), Shell.ClientSettings(), Shell.LangManager.New(), Shell.AgentManager(),
      Shell.FBManager(), Shell.HeyzapAdsManager(), GameCenterManager(), Shell.Util() }
    local out = {}
    for i, obj in ipairs(made) do out[#out + 1] = type(obj) end
    return table.concat(out, ",") .. "|" .. #made
  )"),
            "userdata,userdata,userdata,userdata,userdata,userdata,userdata,userdata|8");
  // These two are scene components: the tests below create them with addComponent, and scripts
  // only receive an existing one.
  EXPECT_NE(luaError("return Shell.ResourceManager()").find("cannot be created from scripts"), std::string::npos);
  EXPECT_NE(luaError("return Shell.TranslateManager()").find("cannot be created from scripts"), std::string::npos);

  // A record made by a script reads as the loader's own records do.
  EXPECT_EQ(evalString(R"(
    local info = AssetBundleInfo(nil, "ui/login.abpk")
    info.m_ReferencedCount = 2
    return info.m_abName .. " " .. info.m_ReferencedCount .. " " .. tostring(info.m_forever) .. " " ..
      tostring(info.m_AssetBundle) .. " " .. AssetBundleInfo.ForeverAssets[1]
  )"),
            "ui/login.abpk 2 false nil common.abpk");
}

// --- AppConst, ClientSettings, LangManager ----------------------------------------------

TEST_F(ApiShellTest, AppConstConstantsRefuseAssignment) {
  for (const char* name : {"GAME_WIDTH", "GAME_HEIGHT", "APPID", "ExampleMode", "LuaByteMode", "TimerInterval",
                           "GameFrameRate", "CommonPrefabs", "SharedAssets", "AlertPrefabs", "AppName", "LuaTempDir",
                           "AppPrefix", "AssetDir", "FrameworkRoot"}) {
    const std::string n = name;
    // tostring lets one loop cover numbers and texts alike. The value is taken before the refused
    // assignment and compared after it, since an error alone would not show that nothing changed.
    const std::string before = evalString("return tostring(Shell.AppConst." + n + ")");
    EXPECT_NE(luaError("Shell.AppConst." + n + " = 7").find("Shell.AppConst." + n + " is read-only"), std::string::npos)
        << n;
    EXPECT_EQ(evalString("return tostring(Shell.AppConst." + n + ")"), before) << n;
  }
  EXPECT_EQ(std::get<std::int64_t>(eval("return Shell.AppConst.GAME_WIDTH")), 1334);
  EXPECT_EQ(evalString("return Shell.AppConst.AssetDir"), "StreamingAssets");
  // An unknown name gets a different error from a constant, and the assignment does not quietly
  // create a field.
  EXPECT_NE(luaError("Shell.AppConst.NoSuchField = 1").find("has no"), std::string::npos);
}

TEST_F(ApiShellTest, AppConstFieldsWrittenFromLuaAreSeenByTheShellAndBack) {
  // The chunk covers the conversions one by one: integer, boolean, float, a list of texts and an
  // optional text.
  lua->DoString(R"(
    Shell.AppConst.socketType = 1011
    Shell.AppConst.LuaOK = true
    Shell.AppConst.clickInterval = 0.5
    Shell.AppConst.cdns = { "https://a.example", "https://b.example" }
    Shell.AppConst.TestAddress = "http://127.0.0.1:1/"
  )");
  EXPECT_EQ(Shell::AppConst::socketType, 1011);
  EXPECT_TRUE(Shell::AppConst::LuaOK);
  EXPECT_FLOAT_EQ(Shell::AppConst::clickInterval, 0.5f);
  // The list is optional, so its presence is asserted before it is dereferenced.
  ASSERT_TRUE(Shell::AppConst::cdns.has_value());
  EXPECT_EQ(*Shell::AppConst::cdns, (std::vector<std::string>{"https://a.example", "https://b.example"}));
  EXPECT_EQ(Shell::AppConst::TestAddress, "http://127.0.0.1:1/");

  // The CDN operations work on what the script wrote.
  EXPECT_TRUE(std::get<bool>(eval("return Shell.AppConst.SetCdn()")));
  // SetCdn took the first address of the list the script had just written.
  EXPECT_EQ(Shell::AppConst::cdnHost, "https://a.example");

  Shell::AppConst::WebUrl = "https://cdn.example/assets/x/";
  // An optional without a value reaches Lua as nil, which tostring turns into the "nil" at the end
  // of the expected text.
  Shell::AppConst::resVer.reset();
  EXPECT_EQ(evalString("return Shell.AppConst.WebUrl .. tostring(Shell.AppConst.resVer)"),
            "https://cdn.example/assets/x/nil");
  // The other direction: assigning nil empties the optional instead of storing an empty text.
  lua->DoString("Shell.AppConst.TestAddress = nil");
  EXPECT_FALSE(Shell::AppConst::TestAddress.has_value());
}

TEST_F(ApiShellTest, ClientSettingsAndLangManagerServeTheScripts) {
  lua->DoString(R"(
    Shell.ClientSettings.WriteLangSetttings2('{"tip":"Loading...","n":3}')
    Shell.ClientSettings.WriteLocalSettings('{"type":"4"}')
    Shell.ClientSettings.NeedUpdate = true
    Shell.LangManager.Init({ "hello|Hello", "pipe|a|b" })
  )");
  EXPECT_TRUE(Shell::ClientSettings::NeedUpdate);
  // The entry "n" exists but holds the number 3, not a text, so the default "d" comes back. The
  // socket type is read from the text "4" in the local settings.
  EXPECT_EQ(
      evalString("return Shell.ClientSettings.getMessageByLang('tip', 'd') .. ' ' .."
                 " Shell.ClientSettings.getMessageByLang('n', 'd') .. ' ' .. Shell.ClientSettings.GetSocketType()"),
      "Loading... d 4");
  // An entry is split at its first bar only, so "pipe|a|b" gives the key "pipe" and the value
  // "a|b". An unknown key answers an empty text, which leaves nothing after the slash.
  EXPECT_EQ(evalString("return Shell.LangManager.getLang('pipe') .. '/' .. Shell.LangManager.getLang('none')"), "a|b/");
  EXPECT_EQ(Shell::LangManager::getLang("hello"), "Hello");
  // The changed table is assigned back as a whole, so the entries that were not touched must
  // survive the conversion too; "pipe" is checked for that.
  lua->DoString("local d = Shell.LangManager.langDict d.hello = 'Hi' Shell.LangManager.langDict = d");
  EXPECT_EQ(Shell::LangManager::getLang("hello"), "Hi");
  EXPECT_EQ(Shell::LangManager::getLang("pipe"), "a|b");
  // An element without a key has the integer key 1 in Lua, and the dictionary accepts only text
  // keys.
  EXPECT_NE(luaError("Shell.LangManager.langDict = { 'no key' }").find("not a string"), std::string::npos);
}

// --- Util ---------------------------------------------------------------------------------

TEST_F(ApiShellTest, UtilValueFunctionsRoundTrip) {
  // Uid keeps what follows the last underscore, and a text without one comes back whole.
  EXPECT_EQ(evalString("return Shell.Util.Uid('srv_12_345') .. ' ' .. Shell.Util.Uid('plain')"), "345 plain");
  // The text gives 42 and true counts as 1, hence 43. Text with trailing characters is an error,
  // not a partial number.
  EXPECT_EQ(std::get<std::int64_t>(eval("return Shell.Util.Int('42') + Shell.Util.Int(true)")), 43);
  EXPECT_NE(luaError("Shell.Util.Int('4x')"), "no error");
  // The value is cut to two decimals in single precision and then widened. The expected number
  // must take the same path, because 1.23f widened is not equal to the double 1.23.
  EXPECT_DOUBLE_EQ(std::get<double>(eval("return Shell.Util.Float(1.23456)")), static_cast<double>(1.23f));
  // Whole bounds give the integer form, [min, max); a fraction gives the float form.
  EXPECT_EQ(evalString(R"(
    for i = 1, 50 do if Shell.Util.Random(3, 4) ~= 3 then return "integer form out of range" end end
    for i = 1, 50 do
      local v = Shell.Util.Random(0.25, 0.75)
      if v < 0.25 or v > 0.75 then return "float form out of range" end
    end
    return "ok")"),
            "ok");
  // The network of the test machine is unknown, so the properties are checked against the code
  // from GetNetwork: 2 must go with IsWifi, and anything but 0 with NetAvailable.
  EXPECT_TRUE(
      std::get<bool>(eval("local n = Shell.Util.GetNetwork() return Shell.Util.CheckEnvironment() and"
                          " Shell.Util.IsWifi == (n == 2) and Shell.Util.NetAvailable == (n ~= 0)")));
  // The doubled backslashes leave Lua its decimal escapes, so the input is the bytes 1 and 255.
  // Each byte becomes two lower-case hex digits, with a leading zero where needed.
  EXPECT_EQ(evalString("return Shell.Util.md5('abc') .. ' ' .. Shell.Util.BytesToString('\\1\\255')"),
            "900150983cd24fb0d6963f7d28e17f72 01ff");
}

TEST_F(ApiShellTest, UtilFileFunctionsReadTheDataFolder) {
  const std::string dataPath = Shell::Util::DataPath();
  // The data folder is created here because the stream below cannot create missing folders.
  // DataPath ends with a separator, so file names are appended directly.
  std::filesystem::create_directories(dataPath);
  std::ofstream(dataPath + "files.txt") << "abc";
  // Passing the path as a global avoids quoting it inside the Lua text.
  setGlobal<std::string>("path", dataPath + "files.txt");
  EXPECT_EQ(evalString("return Shell.Util.DataPath"), dataPath);
  // md5andSize returns two values. For the file they are its digest and the size 3; for a missing
  // file the digest is empty and the size passed in, 9, comes back unchanged.
  EXPECT_EQ(evalString(R"(
    local digest, size = Shell.Util.md5andSize(path, 0)
    local none, kept = Shell.Util.md5andSize(path .. ".missing", 9)
    return digest .. " " .. size .. " [" .. none .. "] " .. kept .. " " .. tostring(Shell.Util.Exists(path)) ..
      " " .. Shell.Util.sizefile(path) .. " " .. Shell.Util.GetFileText(path))"),
            "900150983cd24fb0d6963f7d28e17f72 3 [] 9 true 3 abc");
  // Reading a missing file raises an error, unlike md5andSize, which answers with an empty digest.
  EXPECT_NE(luaError("Shell.Util.GetFileText(path .. '.missing')"), "no error");
}

TEST_F(ApiShellTest, UtilLogFunctionsFollowTheirSwitchesAndFormatAnyArguments) {
  // Placeholders are filled from the arguments after the format, or from the elements of a single
  // table. A boolean is written as "True", with a capital letter.
  lua->DoString(R"(
    Shell.Util.LogWarningFormat("{0} of {1} is {2}", 3, "five", true)
    Shell.Util.LogErrorFormat("list {0}+{1}", { "a", "b" })
    Shell.Util.EnableLog = false
    Shell.Util.Log("silenced line")
    Shell.Util.ForceLog("forced line")
  )");
  EXPECT_TRUE(logged("3 of five is True"));
  EXPECT_TRUE(logged("list a+b"));
  // The script's assignment must have changed the shell's own switch, not a field of the Lua
  // table.
  EXPECT_FALSE(Shell::Util::EnableLog.load());
  EXPECT_FALSE(logged("silenced line"));
  // ForceLog ignores the switch that silenced the line before it and marks its text with a prefix.
  EXPECT_TRUE(logged("ForceLog:forced line"));

  Shell::Util::EnableLog = true;
  EXPECT_TRUE(std::get<bool>(eval("return Shell.Util.EnableLog")));
  EXPECT_NE(luaError("Shell.Util.LogFormat()").find("bad argument #1"), std::string::npos);
}

// --- services -----------------------------------------------------------------------------

TEST_F(ApiShellTest, AdCallbackSetFromLuaIsCalledForTheRightNetworkEvent) {
  // Both events come from the same network, but only the completed one counts as a reward, so the
  // counter must end at 1 and not 2.
  lua->DoString(R"(
    rewards = 0
    Shell.HeyzapAdsManager.luaFun = function() rewards = rewards + 1 end
    Shell.HeyzapAdsManager.Callback("facebook", "logging_impression")
    Shell.HeyzapAdsManager.Callback("facebook", "incentivized_result_complete")
  )");
  // The Lua function is held in a static of the shell, which is why the fixture clears it around
  // each test.
  ASSERT_NE(Shell::HeyzapAdsManager::luaFun, nullptr);
  EXPECT_EQ(std::get<std::int64_t>(eval("return rewards")), 1);
  EXPECT_EQ(evalString("return tostring(Shell.FBManager.IsLoggedIn()) .. Shell.Util.GetiOSDeviceToken() .. '|' .."
                       " tostring(GameCenterManager.IsSignInWithAppleAvailable())"),
            "false|false");
  // No component of this kind was created in the test, so there is no instance. The property still
  // refuses assignment, even of nil.
  EXPECT_EQ(evalString("return tostring(Shell.AppsFlyerManager.Instance)"), "nil");
  EXPECT_NE(luaError("Shell.AppsFlyerManager.Instance = nil").find("read-only"), std::string::npos);
  // Off Android the host calls do nothing.
  EXPECT_EQ(evalString("return '[' .. Shell.Util.CallAndroidBack('GetAdvertisingId') .. ']'"), "[]");
  EXPECT_TRUE(desktop->android().calls().empty());
}

class ApiShellAndroidTest : public ApiShellTest {
 protected:
  ApiShellAndroidTest() : ApiShellTest(platform::RuntimePlatform::Android) {}
};

TEST_F(ApiShellAndroidTest, HostCallsTakeTheirArgumentsOneByOneOrAsOneArray) {
  // An instance method is prepared under its plain name, a static one under class and method
  // joined by a dot.
  desktop->android().setResult("googleTranslate", "hola");
  desktop->android().setResult("Tools.Echo", "echoed");
  // A single table is spread into separate arguments, so both translate calls must reach the host
  // in the same form. Arguments travel as text: 3 becomes "3" and false becomes "False".
  EXPECT_EQ(evalString(R"(
    local a = Shell.Util.CallAndroidBack("googleTranslate", "hello", "en", 3)
    local b = Shell.Util.CallAndroidBack("googleTranslate", { "hello", "en", 3 })
    Shell.Util.CallAndroid("SetAlias")
    return a .. " " .. b .. " " .. Shell.Util.CallAndroidStaticBack("Tools", "Echo", false))"),
            "hola hola echoed");
  const auto calls = desktop->android().calls();
  // The count is asserted because the lines below index the list. Calls without a result, such as
  // SetAlias, are recorded as well, in the order they were made.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].args, (std::vector<std::string>{"hello", "en", "3"}));
  EXPECT_EQ(calls[1].args, calls[0].args);
  EXPECT_EQ(calls[2].method, "SetAlias");
  EXPECT_TRUE(calls[2].args.empty());
  EXPECT_EQ(calls[3].className, "Tools");
  EXPECT_EQ(calls[3].args, (std::vector<std::string>{"False"}));

  // A host failure reaches the script as an error naming it.
  desktop->android().failOn("signIn", "no activity");
  EXPECT_NE(luaError("Shell.Util.CallAndroid('signIn')").find("no activity"), std::string::npos);
}

TEST_F(ApiShellAndroidTest, TranslationThroughTheHostReachesTheLuaCallbackOnce) {
  // The script reaches the manager through Instance, so the component must be in the scene before
  // the chunk runs.
  engine().scene().createObject("TranslateManager")->addComponent<Shell::TranslateManager>();
  // An answer has the form text, two bars, key. Both answers carry the key of the same request;
  // the first uses up the callback, so "again" reaches nobody.
  lua->DoString(R"(
    heard = {}
    local tm = Shell.TranslateManager.Instance
    tm:Translate2("hello", "en", "es", function(text) heard[#heard + 1] = text end)
    tm:TransBack("hola||" .. Shell.TranslateManager.key)
    tm:TransBack("again||" .. Shell.TranslateManager.key)
  )");
  EXPECT_EQ(evalString("return table.concat(heard, ',')"), "hola");
  const auto calls = desktop->android().calls();
  // Only Translate2 calls the host. The key starts at 0 and is raised for the request, so the last
  // argument is "1".
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args, (std::vector<std::string>{"hello", "en", "es", "1"}));
}

// --- byte readers -------------------------------------------------------------------------

std::vector<std::uint8_t> tableBytes() {
  // Two rows of (id: int32, name: string, weight: float), after a row count, big-endian.
  return {0x00, 0x00, 0x00, 0x02,                                                        // rows
          0x00, 0x00, 0x01, 0x02, 0x00, 0x03, 'a',  'b',  'c',  0x3F, 0x80, 0x00, 0x00,  // 258 "abc" 1.0
          0xFF, 0xFF, 0xFF, 0xFE, 0x00, 0x02, 0xC3, 0xA9, 0xC0, 0x20, 0x00, 0x00};       // -2 "é" -2.5
}

TEST_F(ApiShellTest, DataBufferFromTheShellDecodesAsATableInLua) {
  // The buffer is handed over as a shared pointer, so the Lua global shares ownership of it.
  setGlobal("buf", std::make_shared<Bases::DataBuffer>(tableBytes()));
  // Reads move the stream forward, so their order must match the layout of a row. The loop
  // evaluates its limit once, which takes the row count off the front. String lengths count bytes,
  // so "é" has length 2. The count takes 4 bytes and the rows 13 and 12, which puts the end at 29.
  EXPECT_EQ(evalString(R"(
    local r = buf.reader
    local rows = {}
    for i = 1, r:ReadInt32() do
      rows[#rows + 1] = r:ReadInt32() .. ":" .. r:ReadString() .. ":" .. r:ReadFloat()
    end
    return table.concat(rows, ",") .. " at " .. buf.stream.Position .. "/" .. buf.stream.Length)"),
            "258:abc:1,-2:\xC3\xA9:-2.5 at 29/29");
  // The stream already stands at its end, so even a read of two bytes must raise an error.
  EXPECT_NE(luaError("buf.reader:ReadInt16()").find("Unable to read beyond the end of the stream."), std::string::npos);
  EXPECT_EQ(evalString("buf:Close() return tostring(buf.reader) .. ' ' .. tostring(buf.stream)"), "nil nil");
}

TEST_F(ApiShellTest, BinaryReader2KeepsLittleEndianForTheGeneralReads) {
  // The bytes 63, 128, 0, 0 are 3F 80 00 00, which is 1.0 in big-endian order. ReadFloat reads
  // them that way, while ReadSingle takes them as little-endian and gets a tiny number, hence
  // false. DataBuffer's reader gives 258 for 0, 0, 1, 2, so ReadInt32 is big-endian too.
  EXPECT_EQ(evalString(R"(
    local big = Bases.BinaryReader2("\63\128\0\0")
    local little = Bases.BinaryReader2(Bases.MemoryStream("\63\128\0\0"))
    local made = Bases.DataBuffer("\0\0\1\2")
    return big:ReadFloat() .. " " .. tostring(little:ReadSingle() == 1) .. " " .. made.reader:ReadInt32())"),
            "1 false 258");
  // The range is a start counted from 0 and a length: from 1, three characters, "bcd" turns into
  // "dcb" and gives "adcbe". Without a range the whole text is reversed.
  EXPECT_EQ(
      evalString("return Bases.BinaryReader2.ArrayReverse('abcde', 1, 3) .. Bases.BinaryReader2.ArrayReverse('xy')"),
      "adcbeyx");
  // Start 2 plus length 5 goes past the three characters, and that is refused instead of cut
  // short. A nil text has its own error.
  EXPECT_NE(luaError("Bases.BinaryReader2.ArrayReverse('abc', 2, 5)").find("超过数组长度"), std::string::npos);
  EXPECT_NE(luaError("Bases.BinaryReader2.ArrayReverse(nil)").find("Object reference not set"), std::string::npos);
}

// --- ResourceManager ------------------------------------------------------------------------

TEST_F(ApiShellTest, LoadPrefabFromLuaCallsTheLuaFunctionBack) {
  // A classic-mode load of a bundle in the data folder.
  const std::string dataPath = Shell::Util::DataPath();
  std::filesystem::create_directories(dataPath + "ui");
  platform::AssetBundleWriter writer("ui/login.abpk");
  // The bundle gets just these two templates, so the third name the script asks for has nothing
  // behind it.
  for (const char* name : {"LoginPanel", "Tips"}) {
    platform::ObjectDesc desc;
    desc.name = name;
    writer.addTemplate(name, desc);
  }
  const std::vector<std::uint8_t> bytes = writer.finish();
  // The temporary stream closes at the end of the statement, so the bundle is complete on disk
  // before the load starts.
  std::ofstream(dataPath + "ui/login.abpk", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The Lua host's step: here the script gets the templates' names.
  Shell::SetScriptAssetsCaller([](Shell::ScriptFunction& func, const Shell::AssetList& assets) {
    std::vector<Shell::ScriptValue> names;
    // A missing asset is a null pointer. It is given a visible name, so it keeps its place among
    // the arguments and the script can join them.
    for (const auto& asset : assets) names.emplace_back(asset ? asset->name() : std::string("<null>"));
    func.call(names);
  });
  // The scene object owns the manager, and Lua only gets a pointer to it. That is why the fixture
  // drops the Lua state before the platform.
  auto* manager = engine().scene().createObject("GameManager")->addComponent<Shell::ResourceManager>();
  manager->m_BaseDownloadingURL = "file://" + dataPath;
  // This address points to a folder the test never creates, so nothing can be loaded from there in
  // place of the data folder.
  Shell::AppConst::WebUrl = "file://" + folder.path() + "/no-cdn/";
  setGlobal<Shell::ResourceManager*>("resMgr", manager);
  ASSERT_FALSE(manager->realPaths.has_value());

  // "login" is translated to its bundle path through realPaths. "nothing" has no entry there, and
  // its callback must still be called, with no arguments at all, so that the script learns of the
  // failure.
  lua->DoString(R"(
    got = {}
    resMgr.realPaths = { login = "ui/login.abpk" }
    resMgr:LoadPrefab("login", { "LoginPanel", "Missing", "Tips" }, function(a, b, c)
      got[#got + 1] = table.concat({ a, b, c }, ",")
    end)
    resMgr:LoadPrefab("nothing", nil, function(...) got[#got + 1] = "failed:" .. select("#", ...) end)
  )");
  // File reads finish on the web client's I/O thread, in real time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Frames are run until both callbacks have arrived or ten seconds have passed. The first 101
  // frames run without a pause; after that each waits a millisecond so the I/O thread can work.
  for (int i = 0; std::get<std::int64_t>(eval("return #got")) < 2 && std::chrono::steady_clock::now() < deadline; ++i) {
    if (i > 100) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    engine().runFrame();
  }
  // The two loads may finish in either order, so the results are sorted; capital "L" sorts before
  // "f". Within one load the assets keep the order of the request, with the missing one in the
  // middle.
  EXPECT_EQ(evalString("table.sort(got) return table.concat(got, ' ')"), "LoginPanel,<null>,Tips failed:0");
  ASSERT_TRUE(manager->realPaths.has_value());
  EXPECT_EQ(manager->realPaths->at("login"), "ui/login.abpk");

  // The registry as the scripts read it: the record under its full name, counted once.
  EXPECT_EQ(evalString(R"(
    local info = resMgr.m_LoadedAssetBundles["ui/login.abpk"]
    return info.m_abName .. " " .. info.m_ReferencedCount .. " " .. tostring(resMgr.newLoad))"),
            "ui/login.abpk 1 false");
  // The short name finds the record stored as "ui/login.abpk". Its count falls from 1 to 0, and
  // the record moves to the waiting list instead of disappearing at once.
  lua->DoString("resMgr:UnloadAssetBundle('login.abpk') resMgr.forerverList = { 'shader.abpk' }");
  ASSERT_EQ(manager->WaitForUnLoads.size(), 1u);
  EXPECT_EQ(manager->WaitForUnLoads[0]->m_ReferencedCount, 0);
  EXPECT_EQ(manager->forerverList, (std::vector<std::string>{"shader.abpk"}));
  // Lua lists start at 1, so this is the element the C++ side reads at index 0.
  EXPECT_EQ(evalString("return resMgr.WaitForUnLoads[1].m_abName"), "ui/login.abpk");
  // Units belong to task mode.
  EXPECT_EQ(evalString("return tostring(resMgr:GetLoadUnit('ui/login.abpk'))"), "nil");
  EXPECT_TRUE(logged("非newLoad,请调用GetLoadedAssetBundle接口"));
}

TEST_F(ApiShellTest, SetSourceForImageFromLuaHandsTheImageBack) {
  // A classic record already loaded: the sprite is applied at once.
  platform::AssetBundleWriter writer("ui/icons.abpk");
  writer.addTexture("sheet", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0,
                              0,    0,   32,  0,   0,    0,    32,   8,    6, 0, 0, 0,  1,   2,   3,   4});
  // The sprite covers only part of its sheet, so the width checked at the end comes from this
  // rectangle.
  writer.addSprite("gem", "sheet", platform::Rect{0, 0, 16, 16});
  auto* manager = engine().scene().createObject("GameManager")->addComponent<Shell::ResourceManager>();
  // The short name must lead to the same full name under which the record is stored below, or the
  // manager would not find the loaded bundle.
  manager->realPaths = std::map<std::string, std::string>{{"icons", "ui/icons.abpk"}};
  manager->m_LoadedAssetBundles["ui/icons.abpk"] =
      std::make_shared<Shell::AssetBundleInfo>(platform::loadAssetBundleFromMemory(writer.finish()), "ui/icons.abpk");
  auto* image = engine().scene().createObject("Icon")->addComponent<platform::Image>();
  setGlobal<Shell::ResourceManager*>("resMgr", manager);
  // The image is passed as its base class, so the binding has to find out for itself that the
  // component is an image.
  setGlobal<platform::Component*>("img", image);
  // No frame runs between the request and the return, so seen is set only if the callback is
  // called within SetSourceForImage. The second call shows that the variant without a callback is
  // accepted too.
  EXPECT_EQ(eval(R"(
    local seen
    resMgr:SetSourceForImage(img, "icons", "gem", function(i) seen = i end)
    resMgr:LoadSourceForImage(img, "icons", "gem")
    return seen == img)"),
            Shell::ScriptValue(true));
  ASSERT_NE(image->sprite(), nullptr);
  EXPECT_EQ(image->sprite()->rect().width, 16);
}

}  // namespace

// --- the SDK facade, from the scripts -----------------------------------------------------

class ApiShellPhoneTest : public ApiShellTest {
 protected:
  // The store is chosen in the body because the base constructor has just reset AppConst to its
  // defaults. The activity is not part of that reset, so it is cleared here and again in the
  // destructor.
  ApiShellPhoneTest() : ApiShellTest(platform::RuntimePlatform::Android) {
    Shell::AppConst::socketType = static_cast<std::int32_t>(Shell::PlatformConfig::google_play);
    Shell::GooglePlay::m_currentActivity = nullptr;
  }
  ~ApiShellPhoneTest() override { Shell::GooglePlay::m_currentActivity = nullptr; }
};

TEST_F(ApiShellPhoneTest, TheScriptsReachTheStoreAndTapDbThroughTheFacade) {
  // The host field holds the text "true", and IabSetupSuccess must turn it into a boolean for the
  // script.
  desktop->android().setField("IabSetupSuccess", "true");
  auto* sdk = desktop->engine().scene().createObject("GameManager")->addComponent<Shell::SDKManager>();
  setGlobal<platform::Component*>("sdk", sdk);
  // InitSDK comes first because it starts the billing setup, which has to be the first host call.
  // The result is one conjunction, so a false result does not tell which part failed. keshPay
  // takes part only to show that seven arguments pass without an error.
  EXPECT_EQ(eval(R"(
    sdk:InitSDK()
    local M = Shell.SDKManager
    M.PayForProduct('gems_100', 'o-1')
    M.TapDB_onChargeRequest('o-1', 'gems_100', 499, 'USD', 100, 'google')
    M.TapDB_setUser('u-9', 1, 2, 30, 'Ada')
    M.keshPay('a', 'b', 'c', 'd', 'e', 'f', 'g')
    return M.IabSetupSuccess() and M.GPPlayerData() == nil and not M.GoogleIsLoggedIn()
      and PurchaserManager.isNew and not PurchaserManager.IsInitialized())"),
            Shell::ScriptValue(true));
  const auto calls = desktop->android().calls();
  // At least two calls are required, not exactly two, since only the first two are examined.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls.at(0).method, "GoogleIabSetup");
  EXPECT_EQ(calls.at(1).method, "PayForProduct");
  // Numbers reach the SDK as text, so 499 becomes "499". The whole list is compared, so an extra
  // call or a changed order would fail as well.
  const std::vector<platform::SdkCall> tapdb{
      {"TapDB", "onChargeRequest", {"o-1", "gems_100", "499", "USD", "100", "google"}},
      {"TapDB", "setUser", {"u-9", "1", "2", "30", "Ada"}}};
  EXPECT_EQ(desktop->sdk().calls("TapDB"), tapdb);
}
