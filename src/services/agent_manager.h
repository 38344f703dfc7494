// AgentManager: the advertising agent's entry points (scripts and the boot's pause report).
// No agent is integrated in this build: every operation does nothing and no rewarded video is
// ever available.
#pragma once

namespace Shell {

class AgentManager {
 public:
  static inline bool isInited = false;

  static void Init() {}
  static void Show() {}
  static void Pause(bool pauseStatus) { (void)pauseStatus; }
  static bool isRewardedVideoAvailable() { return false; }
};

}  // namespace Shell
