// What the game manager calls on the SDK facade once the scripts' main file has run. The
// facade belongs to a later subsystem, so the game manager reaches it by name through this.
#pragma once

namespace Shell {

class ISdkEntry {
 public:
  virtual ~ISdkEntry() = default;
  virtual void InitSDK() = 0;
};

}  // namespace Shell
