// Fuzz target for the bundle container.
//
// Properties checked:
//  - opening either succeeds or throws BundleFormatError, nothing else (a crash, a leak or
//    an oversized allocation is caught by the sanitizers and the fuzzer's limits);
//  - every listed asset loads by its name and type, and the manifest's lists name only
//    bundles it lists, never the bundle itself;
//  - a bundle that opens, written again with the writer, opens to the same listing and
//    writes to the same bytes a second time;
//  - unloading with the assets destroys everything taken out, and loads then give null.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/asset_bundle.h"
#include "platform/desktop/asset_bundle_file.h"
#include "platform/ui/sprite.h"
#include "platform/ui/texture2d.h"

namespace {

using namespace platform;

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

std::vector<std::uint8_t> Rewrite(AssetBundle& bundle) {
  AssetBundleWriter w(bundle.name());
  std::vector<std::shared_ptr<TextureAsset>> textures;
  for (const auto& asset : bundle.loadAllAssets(AssetType::Texture2D))
    textures.push_back(std::static_pointer_cast<TextureAsset>(asset));
  for (const AssetInfo& info : bundle.assets()) {
    std::shared_ptr<Asset> asset = bundle.loadAsset(info.name, info.type);
    if (!asset || asset->type() != info.type) Fail("a listed asset does not load", info.name);
    switch (info.type) {
      case AssetType::GameObject:
        w.addTemplate(info.name, std::static_pointer_cast<GameObjectTemplate>(asset)->desc());
        break;
      case AssetType::Texture2D:
        w.addTexture(info.name, std::static_pointer_cast<TextureAsset>(asset)->texture()->encodedBytes());
        break;
      case AssetType::Sprite: {
        const auto& sprite = std::static_pointer_cast<SpriteAsset>(asset)->sprite();
        std::string texture;
        for (const auto& t : textures)
          if (t->texture() == sprite->texture()) texture = t->name();
        if (texture.empty()) Fail("a sprite's texture is not one of the bundle's", info.name);
        w.addSprite(info.name, texture, sprite->rect(), sprite->pivot(), sprite->pixelsPerUnit());
        break;
      }
      case AssetType::TextAsset:
        w.addText(info.name, std::static_pointer_cast<TextAsset>(asset)->bytes());
        break;
      case AssetType::AudioClip: {
        auto clip = std::static_pointer_cast<AudioClip>(asset);
        if (clip->decoded())
          w.addAudioClip(info.name, clip->frequency(), clip->channels(), clip->samples());
        else
          w.addEncodedAudioClip(info.name, clip->frequency(), clip->channels(), clip->length(), clip->encodedBytes());
        break;
      }
      case AssetType::Font: {
        auto font = std::static_pointer_cast<Font>(asset);
        w.addFont(info.name, font->fontSize(), font->data());
        break;
      }
      case AssetType::AssetBundleManifest: {
        auto manifest = std::static_pointer_cast<AssetBundleManifest>(asset);
        const std::vector<std::string> all = manifest->allAssetBundles();
        for (const auto& entry : manifest->entries()) {
          for (const auto* list : {&entry.direct, &entry.all})
            for (const std::string& dep : *list) {
              if (dep == entry.name) Fail("a bundle depends on itself", dep);
              bool listed = false;
              for (const std::string& name : all) listed = listed || name == dep;
              if (!listed) Fail("a dependency is not in the manifest", dep);
            }
        }
        w.addManifest(manifest->entries(), info.name);
        break;
      }
      default:
        Fail("an asset of no known type", info.name);
    }
  }
  return w.finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::shared_ptr<AssetBundle> bundle;
  try {
    bundle = AssetBundleFile::open(std::span<const std::uint8_t>(data, size));
  } catch (const BundleFormatError&) {
    return 0;
  }

  std::vector<std::uint8_t> once;
  try {
    once = Rewrite(*bundle);
  } catch (const std::exception& e) {
    Fail("a bundle that opens cannot be written again", e.what());
  }
  std::shared_ptr<AssetBundle> again;
  try {
    again = AssetBundleFile::open(once);
  } catch (const BundleFormatError& e) {
    Fail("a rewritten bundle does not open", e.what());
  }
  if (again->assets() != bundle->assets() || again->name() != bundle->name())
    Fail("a rewritten bundle lists other assets", bundle->name());
  if (Rewrite(*again) != once) Fail("writing a rewritten bundle gives other bytes", bundle->name());

  const std::vector<std::shared_ptr<Asset>> taken = bundle->loadAllAssets(AssetType::Object);
  bundle->unload(true);
  for (const auto& asset : taken)
    if (!asset->destroyed()) Fail("an asset survived unload(true)", asset->name());
  for (const AssetInfo& info : bundle->assets())
    if (bundle->loadAsset(info.name, info.type)) Fail("an unloaded bundle still loads", info.name);
  return 0;
}
