#include "services/game_center_manager.h"

#include "boot/util_log.h"

namespace Shell {

void GameCenterManager::ReportProgress(const std::string&, double) {}

void GameCenterManager::ReportScore(const std::string&, long long) {}

void GameCenterManager::getUserInfo(const std::string&) {}

void GameCenterManager::HandleProgressReported(bool success) {
  Util::Log(std::string("*** HandleProgressReported: success = ") + Util::BoolText(success));
}

void GameCenterManager::HandleScoreReported(bool success) {
  Util::Log(std::string("*** HandleScoreReported: success = ") + Util::BoolText(success));
}

}  // namespace Shell
