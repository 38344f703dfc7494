// A bundle loaded in classic mode, as the asset bundle manager counts it.
//
// The count says how many holders use the bundle; at zero the record waits on the manager's
// wait list until unLoadTime and is then unloaded by the scripts' flush. A forever record is
// never counted and never waits. Every field is visible to the scripts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/asset_bundle.h"

namespace Shell {

class AssetBundleInfo {
 public:
  // Count 0, not waiting; forever when the bundle's own name is one of ForeverAssets.
  AssetBundleInfo(std::shared_ptr<platform::AssetBundle> assetBundle, std::string abName);

  std::shared_ptr<platform::AssetBundle> m_AssetBundle;  // null once unloaded
  std::int32_t m_ReferencedCount = 0;                    // may go negative after extra releases
  bool m_forever = false;
  float unLoadTime = 0;   // game time after which a waiting record may go; 0 when not waiting
  std::string m_abName;   // full name
  float surivalTime = 0;  // seconds; 0 or less means AppConst::GC_TIME
  float useTime = 0;

  static inline const std::vector<std::string> ForeverAssets = {"common.abpk", "shared_asset.abpk", "alert.abpk"};
};

}  // namespace Shell
