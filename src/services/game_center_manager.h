// GameCenterManager: the Game Center entry points of the scripts. Sign in with Apple,
// achievements and leaderboards are not available in this build; the two report handlers
// only log their outcome. Main thread only.
#pragma once

#include <string>

namespace Shell {

class GameCenterManager {
 public:
  static bool IsSignInWithAppleAvailable() { return false; }
  static void SignInWithApple() {}
  static void Login() {}
  static void ReportProgress(const std::string& achievementId, double progress);
  static void ShowAchievements() {}
  static void ReportScore(const std::string& leaderboardId, long long score);
  static void ShowLeaderboard() {}
  static void getUserInfo(const std::string& userName);
  // Log "*** HandleProgressReported: success = " / "*** HandleScoreReported: success = "
  // followed by "True" or "False".
  static void HandleProgressReported(bool success);
  static void HandleScoreReported(bool success);
};

}  // namespace Shell
