/*
 * Registers the start-up, settings, language and logging classes with the Lua binder, and supplies
 * two helpers that turn a run of Lua arguments into C++ strings. BindBootApi is the way in:
 * constants first, then settings and languages, then Shell.Util. A script's call to one of the
 * format functions lands in FormatLogCall, where ArgumentsToText rewrites the arguments in place
 * on the Lua stack, TextsFrom copies them out and the chosen Util writer receives them. That order
 * matters, because the rewrite may raise Lua errors while the copy creates C++ objects that need
 * their destructors to run.
 */
#include "scripting/api/bind_boot.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "boot/app_const.h"
#include "boot/client_settings.h"
#include "boot/lang_manager.h"
#include "boot/translate_manager.h"
#include "boot/util_device.h"
#include "boot/util_lang.h"
#include "boot/util_log.h"
#include "platform/scene.h"
#include "platform/ui/text.h"
#include "scripting/api/script_api.h"
#include "scripting/lua/lua_binder.h"

namespace Shell {

namespace ScriptApi {

// Each slot from first upwards keeps its index and only its value changes, so TextsFrom can read
// the same indexes afterwards. With first = 2 and the stack fmt, {7, true}, the table is spread to
// 7, true and the stack ends as fmt, "7", "True".
void ArgumentsToText(lua_State* L, int first) {
  if (lua_gettop(L) == first && lua_type(L, first) == LUA_TTABLE) {
    // Only a table without a metatable is spread. One that has a metatable, for example with its
    // own __tostring, stays a single argument and gets its text below. lua_getmetatable pushes
    // nothing when it finds none, so the pop is needed only in the other case.
    const bool plain = !lua_getmetatable(L, first);
    if (!plain) lua_pop(L, 1);
    if (plain) {
      // The length is well defined only for an array without holes. A nil passed as a direct
      // argument keeps its place, but a nil inside the table may end the array early.
      const int n = static_cast<int>(lua_objlen(L, first));
      // Room for all the elements is reserved before the loop pushes them, since pushing past the
      // reserved slots would corrupt the stack. A table too long for the stack ends here in a Lua
      // error.
      luaL_checkstack(L, n + 3, "too many arguments");
      for (int i = 1; i <= n; ++i) lua_rawgeti(L, first, i);
      // Removing the table moves its elements down by one, so element 1 lands at index first, just
      // where a direct argument would be. An empty table leaves no arguments at all.
      lua_remove(L, first);
    }
  }
  // The top is read after the spread, because the number of arguments may have changed. Each
  // conversion below leaves the stack at this same height, so the value holds for the whole loop.
  const int top = lua_gettop(L);
  lua_checkstack(L, 3);
  for (int i = first; i <= top; ++i) {
    switch (lua_type(L, i)) {
      case LUA_TSTRING:
        break;
      case LUA_TNIL:
        lua_pushliteral(L, "");
        lua_replace(L, i);
        break;
      case LUA_TBOOLEAN:
        // Booleans are handled apart from the default case, as Lua's own tostring would give
        // "true" and "false" in lower case.
        lua_pushstring(L, Util::BoolText(lua_toboolean(L, i)));
        lua_replace(L, i);
        break;
      default:
        // The global tostring is looked up at each use, so a script that replaces it also changes
        // these texts. Numbers come this way too. The call is not protected: an error in it passes
        // straight through this frame, which holds no C++ object to destroy.
        lua_getglobal(L, "tostring");
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        // lua_isstring also accepts a number, which lua_tolstring converts when TextsFrom reads
        // the slot.
        if (!lua_isstring(L, -1)) luaL_error(L, "'tostring' must return a string");
        lua_replace(L, i);
        break;
    }
  }
}

// Gives one entry per slot, so the position of a text in the vector matches the position of its
// argument. With first above the top, the result is an empty vector.
std::vector<std::string> TextsFrom(lua_State* L, int first) {
  std::vector<std::string> out;
  for (int i = first; i <= lua_gettop(L); ++i) {
    size_t len = 0;
    const char* s = lua_tolstring(L, i, &len);
    // The text is copied with its length, so zero bytes inside it survive. A slot that
    // lua_tolstring cannot convert becomes an empty text instead of being dropped, which would
    // shift those after it.
    out.emplace_back(s ? s : "", s ? len : 0);
  }
  return out;
}

}  // namespace ScriptApi

namespace {

using FormatLog = void (*)(std::string_view, const std::vector<std::string>&);

// Util.LogFormat(format, ...) and its two siblings.
template <FormatLog Write>
int FormatLogCall(lua_State* L) {
  // The argument checks raise Lua errors, so they stand ahead of the guarded part, where no C++
  // object is alive yet. lua_isstring lets a number pass as the format.
  luaL_checkany(L, 1);
  if (!lua_isstring(L, 1)) return luaL_argerror(L, 1, "string expected");
  // Index 1 holds the format, so the values start at 2. This step has to stay outside the lambda
  // below, which builds the vector of texts.
  ScriptApi::ArgumentsToText(L, 2);
  return Lua::guardedCall(L, nullptr, [L] {
    size_t len = 0;
    // The view borrows the Lua string, which stays alive because slot 1 is never popped here. A
    // number given as the format is turned into a string in that same slot.
    const char* format = lua_tolstring(L, 1, &len);
    Write(std::string_view(format, len), ScriptApi::TextsFrom(L, 2));
    return 0;
  });
}

// True for 3.0, false for 3.5 and for 3e9. NaN fails the first comparison and the infinities fail
// the range test, so a value that passes can be cast to int32_t with a defined result.
bool IsWhole(double v) {
  return std::floor(v) == v && v >= std::numeric_limits<std::int32_t>::min() &&
         v <= std::numeric_limits<std::int32_t>::max();
}

// Lua has one number type: whole bounds pick the integer form ([min, max)), any fraction
// the float form ([min, max]).
double RandomFor(double min, double max) {
  // Both bounds must be whole for the integer form: Random(1, 6) gives 1 to 5, while Random(1,
  // 6.5) is a float call. Random(0, 1) therefore counts as an integer call and can only give 0. A
  // whole bound outside the 32-bit range also takes the float form.
  if (IsWhole(min) && IsWhole(max)) {
    return Util::Random(static_cast<std::int32_t>(min), static_cast<std::int32_t>(max));
  }
  return Util::Random(static_cast<float>(min), static_cast<float>(max));
}

// The strings are the names the scripts write, so changing one breaks the scripts that use it,
// whereas the C++ member may be renamed as long as the pointer beside it follows. Each staticField
// is given the address of the variable, so both sides work on one storage. FrameworkRoot is given
// a getter only.
void BindAppConst(Lua::LuaBinder& bind) {
  bind.enum_<PlatformConfig>("Shell", "PlatformConfig",
                             {{"pt147", PlatformConfig::pt147},
                              {"google_test", PlatformConfig::google_test},
                              {"taptap", PlatformConfig::taptap},
                              {"google_play", PlatformConfig::google_play},
                              {"banhao", PlatformConfig::banhao},
                              {"tutu", PlatformConfig::tutu},
                              {"onestore", PlatformConfig::onestore},
                              {"gameroom", PlatformConfig::gameroom}});

  // const and constexpr members come out read-only through staticField.
  bind.class_<AppConst>("Shell", "AppConst")
      .constructor<>()
      .staticField("IsEncryptAb", &AppConst::IsEncryptAb)
      .staticField("DebugMode", &AppConst::DebugMode)
      .staticField("ExampleMode", &AppConst::ExampleMode)
      .staticField("APPID", &AppConst::APPID)
      .staticField("PLATFORM", &AppConst::PLATFORM)
      .staticField("big_v", &AppConst::big_v)
      .staticField("version", &AppConst::version)
      .staticField("UpdateMode", &AppConst::UpdateMode)
      .staticField("LuaByteMode", &AppConst::LuaByteMode)
      .staticField("LuaBundleMode", &AppConst::LuaBundleMode)
      .staticField("LuaOK", &AppConst::LuaOK)
      .staticField("TimerInterval", &AppConst::TimerInterval)
      .staticField("GameFrameRate", &AppConst::GameFrameRate)
      .staticField("GameSpeed", &AppConst::GameSpeed)
      .staticField("CommonPrefabs", &AppConst::CommonPrefabs)
      .staticField("SharedAssets", &AppConst::SharedAssets)
      .staticField("AlertPrefabs", &AppConst::AlertPrefabs)
      .staticField("AppName", &AppConst::AppName)
      .staticField("LuaTempDir", &AppConst::LuaTempDir)
      .staticField("AppPrefix", &AppConst::AppPrefix)
      .staticField("ExtName", &AppConst::ExtName)
      .staticField("extNew", &AppConst::extNew)
      .staticField("AssetDir", &AppConst::AssetDir)
      .staticField("systemLanguage", &AppConst::systemLanguage)
      .staticField("GAME_WIDTH", &AppConst::GAME_WIDTH)
      .staticField("GAME_HEIGHT", &AppConst::GAME_HEIGHT)
      .staticField("BATTLE_CAMERA", &AppConst::BATTLE_CAMERA)
      .staticField("UserId", &AppConst::UserId)
      .staticField("clientConfig", &AppConst::clientConfig)
      .staticField("settings", &AppConst::settings)
      .staticField("socketType", &AppConst::socketType)
      .staticField("SocketPort", &AppConst::SocketPort)
      .staticField("SocketAddress", &AppConst::SocketAddress)
      .staticField("HttpAddress", &AppConst::HttpAddress)
      .staticField("WebUrl", &AppConst::WebUrl)
      .staticField("cdnHost", &AppConst::cdnHost)
      .staticField("cdnIdx", &AppConst::cdnIdx)
      .staticField("cdnHostErrorCount", &AppConst::cdnHostErrorCount)
      .staticField("TestAddress", &AppConst::TestAddress)
      .staticField("PackageUrl", &AppConst::PackageUrl)
      .staticField("dist_id", &AppConst::dist_id)
      .staticField("uid", &AppConst::uid)
      .staticField("login_token", &AppConst::login_token)
      .staticField("appsFlyerId", &AppConst::appsFlyerId)
      .staticField("auth_token", &AppConst::auth_token)
      .staticField("notices", &AppConst::notices)
      .staticField("device_type", &AppConst::device_type)
      .staticField("loggedIn", &AppConst::loggedIn)
      .staticField("lang", &AppConst::lang)
      .staticField("clickInterval", &AppConst::clickInterval)
      .staticField("GC_TIME", &AppConst::GC_TIME)
      .staticField("GC_INTERVAL", &AppConst::GC_INTERVAL)
      .staticField("GC_COUNT_ONCE", &AppConst::GC_COUNT_ONCE)
      .staticField("gc_type", &AppConst::gc_type)
      .staticField("serverState", &AppConst::serverState)
      .staticField("boolBuglyInited", &AppConst::boolBuglyInited)
      .staticField("loadBaseDataInLua", &AppConst::loadBaseDataInLua)
      .staticField("betaVer", &AppConst::betaVer)
      .staticField("appVer", &AppConst::appVer)
      .staticField("resVer", &AppConst::resVer)
      .staticField("cdns", &AppConst::cdns)
      .staticField("open_gameload", &AppConst::open_gameload)
      .staticField("GoogleSubscription", &AppConst::GoogleSubscription)
      .staticField("ClientVersion", &AppConst::ClientVersion)
      .staticField("lantency", &AppConst::lantency)
      .staticField("metaData", &AppConst::metaData)
      .staticField("enableReporter", &AppConst::enableReporter)
      .staticField("iOSTestType", &AppConst::iOSTestType)
      .staticField("isTest", &AppConst::isTest)
      .staticProperty("FrameworkRoot", &AppConst::FrameworkRoot)
      .staticMethod("Init", &AppConst::Init)
      .staticMethod("GetMetaValueInt", &AppConst::GetMetaValueInt)
      .staticMethod("GetMetaValueString", &AppConst::GetMetaValueString)
      .staticMethod("InitMeta", &AppConst::InitMeta)
      .staticMethod("GetBuildConfig", &AppConst::GetBuildConfig)
      .staticMethod("isVm", &AppConst::isVm)
      .staticMethod("isBanshu", &AppConst::isBanshu)
      .staticMethod("IsBeta", &AppConst::IsBeta)
      .staticMethod("SetBeta", &AppConst::SetBeta)
      .staticMethod("IsvellMoraIOSBeta", &AppConst::IsvellMoraIOSBeta)
      .staticMethod("SetCdn", &AppConst::SetCdn)
      .staticMethod("ReGetCdnHost", &AppConst::ReGetCdnHost)
      .staticMethod("RefreshCdnUrl", &AppConst::RefreshCdnUrl)
      .staticMethod("SetWebUrl", &AppConst::SetWebUrl)
      .staticMethod("InitCdn", &AppConst::InitCdn);
}

// ClientSettings and LangManager offer only static members, yet a script can construct either.
// TranslateManager has no constructor here, so a script reaches the object through Instance and
// calls its methods on that.
void BindSettings(Lua::LuaBinder& bind) {
  bind.class_<ClientSettings>("Shell", "ClientSettings")
      .constructor<>()
      .staticField("BundleVersion", &ClientSettings::BundleVersion)
      .staticField("UpdateMode", &ClientSettings::UpdateMode)
      .staticField("ResVersion", &ClientSettings::ResVersion)
      .staticField("LuaBundleMode", &ClientSettings::LuaBundleMode)
      .staticField("AUTH_TOKEN", &ClientSettings::AUTH_TOKEN)
      .staticField("NeedUpdate", &ClientSettings::NeedUpdate)
      .staticMethod("WriteSettings", &ClientSettings::WriteSettings)
      .staticMethod("GetKey", &ClientSettings::GetKey)
      .staticMethod("WriteLocalSettings", &ClientSettings::WriteLocalSettings)
      .staticMethod("GetSocketType", &ClientSettings::GetSocketType)
      .staticMethod("GetValue", &ClientSettings::GetValue)
      .staticMethod("WriteLangSetttings", &ClientSettings::WriteLangSetttings)
      .staticMethod("WriteLangSetttings2", &ClientSettings::WriteLangSetttings2)
      .staticMethod("getMessageByLang", &ClientSettings::getMessageByLang);

  bind.class_<LangManager>("Shell", "LangManager")
      .constructor<>()
      .staticProperty(
          "langDict",
          [] {
            // Every read of langDict builds a new copy. A script that changes an entry in the
            // table it received has changed nothing in the shell until it assigns a table back.
            ScriptApi::NameTable<std::string> t;
            t.entries.insert(LangManager::langDict.begin(), LangManager::langDict.end());
            return t;
          },
          [](ScriptApi::NameTable<std::string> t) {
            // Assignment replaces the whole dictionary and does not merge: after a script assigns
            // {a = "x"}, that one entry is all that is left. To add a key, a script reads the
            // table, adds to it and assigns it back.
            LangManager::langDict = {t.entries.begin(), t.entries.end()};
          })
      .staticMethod("Init", &LangManager::Init)
      .staticMethod("getLang", &LangManager::getLang);

  // Instance is the shell's to set: a script-assigned object could outlive its component.
  bind.class_<TranslateManager, Manager>("Shell", "TranslateManager")
      .staticProperty("Instance", [] { return TranslateManager::Instance; })
      .staticField("key", &TranslateManager::key)
      .staticField("TranslateUrl", &TranslateManager::TranslateUrl)
      .method("Translate", &TranslateManager::Translate)
      .method("Translate2", &TranslateManager::Translate2)
      .method("TransBack", &TranslateManager::TransBack)
      .method("TransCall", &TranslateManager::TransCall)
      .staticMethod("BuildTranslateUrl", &TranslateManager::BuildTranslateUrl);
}

// The functions belong to Util, while the script class is registered on the type
// ScriptApi::UtilClass. Random is bound through RandomFor, so that one script name serves both the
// integer and the float overload of Util::Random.
void BindUtil(Lua::LuaBinder& bind) {
  bind.class_<ScriptApi::UtilClass>("Shell", "Util")
      // Logging.
      .staticField("EnableLog", &Util::EnableLog)
      .staticField("EnableLogWarning", &Util::EnableLogWarning)
      .staticField("EnableLogError", &Util::EnableLogError)
      .staticMethod("Log", &Util::Log)
      .staticMethod("LogWarning", &Util::LogWarning)
      .staticMethod("LogError", &Util::LogError)
      .staticMethod("ForceLog", &Util::ForceLog)
      .staticMethod("LogOnScreen", &Util::LogOnScreen)
      .staticMethod("LogEnable", &Util::LogEnable)
      .staticMethod("CheckShowReport", &Util::CheckShowReport)
      .staticMethod("ReporterObject", &Util::ReporterObject)
      // Languages.
      .staticMethod("GetLocalLang", &Util::GetLocalLang)
      .staticMethod("GetArabicText", &Util::GetArabicText)
      .staticMethod("GetRichArabicText", &Util::GetRichArabicText)
      .staticMethod("SetArabicText", &Util::SetArabicText)
      // Device facts and conversions.
      .staticMethod("GetNetwork", &Util::GetNetwork)
      .staticProperty("NetAvailable", &Util::NetAvailable)
      .staticProperty("IsWifi", &Util::IsWifi)
      .staticMethod("GetResolutionRatio", &Util::GetResolutionRatio)
      .staticMethod("GetTime", &Util::GetTime)
      .staticMethod("Int", &Util::Int)
      .staticMethod("Long", &Util::Long)
      .staticMethod("Float", &Util::Float)
      .staticMethod("Random", &RandomFor)
      .staticMethod("Uid", &Util::Uid)
      .staticMethod("CheckEnvironment", &Util::CheckEnvironment);

  // These take any number of values of any type, which a fixed C++ signature cannot express, so
  // they are bound as raw Lua functions. They are attached by the name of the class, which must
  // match the one given to class_ above.
  bind.cfunction("Shell.Util", "LogFormat", &FormatLogCall<&Util::LogFormat>)
      .cfunction("Shell.Util", "LogWarningFormat", &FormatLogCall<&Util::LogWarningFormat>)
      .cfunction("Shell.Util", "LogErrorFormat", &FormatLogCall<&Util::LogErrorFormat>);
}

}  // namespace

void BindBootApi(Lua::LuaBinder& bind) {
  BindAppConst(bind);
  BindSettings(bind);
  BindUtil(bind);
}

}  // namespace Shell
