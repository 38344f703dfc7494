// AdMobManager: rewarded video ads through the Android host activity ("initAdmob",
// "isLoaded", "showAds", "createAndLoadRewardedAd").
//
// A component on the game manager's object, added by HeyzapAdsManager::Init. Without a host
// activity (jo) every call does nothing and no ad is available. Host failures reach the
// caller. Main thread only.
#pragma once

#include "platform/component.h"

namespace platform {
class AndroidHost;
}

namespace Shell {

class AdMobManager : public platform::Component {
 public:
  bool isAndroid = false;
  bool isIos = false;
  // The host activity, taken by Init; null when there is none.
  platform::AndroidHost* jo = nullptr;

  // Takes the host activity and asks it to initialise the ads.
  void Init();
  // The host's "isLoaded"; false without a host.
  bool IsAvailable();
  // Shows a loaded ad, or logs that none is available.
  void Show();
  // Asks the host to load an ad unless one is available.
  void Fetch();

 protected:
  void awake() override;
};

}  // namespace Shell
