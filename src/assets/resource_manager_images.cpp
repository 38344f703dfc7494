// Sprites from bundles onto image controls.
#include <memory>
#include <string>

#include "assets/resource_manager.h"
#include "boot/util_log.h"
#include "platform/asset_bundle.h"
#include "platform/ui/handle.h"
#include "platform/ui/image.h"

namespace Shell {

namespace {

// The sprite must be non-null, since it is dereferenced unchecked; callers test it first. The
// callback runs last, so it sees the image enabled and already showing the new sprite.
void applySprite(platform::Image& img, const std::shared_ptr<platform::SpriteAsset>& sprite,
                 const ResourceManager::ImageCallback& luafunc) {
  if (!img.enabled()) img.setEnabled(true);
  img.setSprite(sprite->sprite());
  if (luafunc) luafunc(&img);
}

}  // namespace

void ResourceManager::SetSourceForImage(platform::Image* img, const std::string& abName, const std::string& assetName,
                                        ImageCallback luafunc) {
  if (!img) {
    Util::LogError(
        Util::FormatComposite("Image Component is Null! abName = {0}, assetName = {1}", {abName, assetName}));
    return;
  }
  // The load callbacks keep this handle instead of img, because the image may be destroyed before
  // they run; get() then gives null.
  platform::Handle<platform::Image> target(img);
  if (newLoad) {
    LoadAsset(abName, {assetName}, platform::AssetType::Sprite,
              [target, luafunc = std::move(luafunc)](const AssetList* assets) {
                platform::Image* image = target.get();
                // A null or empty result ends here without calling luafunc, so a caller can't
                // count on the callback as a completion signal.
                if (!image || !assets || assets->empty()) return;
                if (auto sprite = std::dynamic_pointer_cast<platform::SpriteAsset>(assets->front()))
                  applySprite(*image, sprite, luafunc);
              });
    return;
  }
  const std::string full = GetRealAssetPath(abName);
  // Null also when a recorded dependency has no record, so a bundle that is only partly there
  // takes the load path below too.
  std::shared_ptr<AssetBundleInfo> record = GetLoadedAssetBundle(full);
  if (!record) {
    const platform::Handle<ResourceManager> self(this);
    LoadPrefab(abName, assetName,
               [self, target, full, assetName, luafunc = std::move(luafunc)](const AssetList* assets) {
                 ResourceManager* manager = self.get();
                 platform::Image* image = target.get();
                 if (!manager || !image || !assets || assets->empty()) return;
                 // The list only shows that the load answered with something; the sprite is read
                 // from the record, which is looked up again by full name because there was none
                 // when the load began.
                 std::shared_ptr<AssetBundleInfo> loaded = manager->GetLoadedAssetBundle(full);
                 if (!loaded || !loaded->m_AssetBundle) return;
                 if (auto sprite = loaded->m_AssetBundle->loadAsset<platform::SpriteAsset>(assetName))
                   applySprite(*image, sprite, luafunc);
               });
    return;
  }
  std::shared_ptr<platform::SpriteAsset> sprite =
      record->m_AssetBundle ? record->m_AssetBundle->loadAsset<platform::SpriteAsset>(assetName) : nullptr;
  if (!sprite) {
    Util::LogError(Util::FormatComposite("加载图片失败：abname={0},asset={1}", {full, assetName}));
    return;
  }
  // No load was waited for on this path, so the raw pointer is used without going through the
  // handle.
  applySprite(*img, sprite, luafunc);
}

}  // namespace Shell
