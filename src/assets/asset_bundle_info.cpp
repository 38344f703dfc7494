/*
 * Builds a bundle's record, marking it forever by the bundle's own name, not abName.
 */
#include "assets/asset_bundle_info.h"

#include <algorithm>

namespace Shell {

AssetBundleInfo::AssetBundleInfo(std::shared_ptr<platform::AssetBundle> assetBundle, std::string abName)
    : m_AssetBundle(std::move(assetBundle)), m_abName(std::move(abName)) {
  // Tests the member because the parameter is already moved from and null.
  if (m_AssetBundle &&
      std::find(ForeverAssets.begin(), ForeverAssets.end(), m_AssetBundle->name()) != ForeverAssets.end())
    m_forever = true;
}

}  // namespace Shell
