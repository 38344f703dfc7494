#include "services/fb_manager.h"

namespace Shell {

void FBManager::Init(std::shared_ptr<ScriptFunction> luaFun) { (void)luaFun; }

void FBManager::Login(std::shared_ptr<ScriptFunction> luaFun) { loginBack = std::move(luaFun); }

void FBManager::ShareLink(const std::string&, const std::string&, const std::string&, const std::string&,
                          std::shared_ptr<ScriptFunction>) {}

void FBManager::FeedShare(const std::string&, const std::string&, const std::string&, const std::string&,
                          const std::string&, const std::string&, const std::string&, std::shared_ptr<ScriptFunction>) {
}

void FBManager::GetAppLink(std::shared_ptr<ScriptFunction>) {}

void FBManager::BuyProduct(const std::string&, const std::string&) {}

}  // namespace Shell
