// FBManager: the Facebook entry points of the scripts. Facebook sign-in is not available in
// this build: every operation keeps the scripts' calls valid and does nothing, except Login,
// which only keeps its callback. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "scripting/script_value.h"

namespace Shell {

class FBManager {
 public:
  static inline std::shared_ptr<ScriptFunction> initBack;
  static inline std::shared_ptr<ScriptFunction> loginBack;
  static inline std::string loginResult;
  static inline std::string PlayerData;

  static void Init(std::shared_ptr<ScriptFunction> luaFun);
  static void Login(std::shared_ptr<ScriptFunction> luaFun);
  static bool IsLoggedIn() { return false; }
  static bool IsInitialized() { return false; }
  static std::string GetLoginResult() { return ""; }
  static void CallFBLogin() {}
  static void CallFBPlayerData() {}
  static void ShareLink(const std::string& contentURL, const std::string& contentTitle,
                        const std::string& contentDescription, const std::string& photoURL,
                        std::shared_ptr<ScriptFunction> callback);
  static void FeedShare(const std::string& toId, const std::string& link, const std::string& linkName,
                        const std::string& linkCaption, const std::string& linkDescription, const std::string& picture,
                        const std::string& mediaSource, std::shared_ptr<ScriptFunction> callback);
  static void GetAppLink(std::shared_ptr<ScriptFunction> callback);
  static void BuyProduct(const std::string& product_id, const std::string& pay_ext);
  static void GetProducts() {}
};

}  // namespace Shell
