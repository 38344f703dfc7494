// The desktop bundle container: reading (AssetBundleFile) and writing (AssetBundleWriter).
//
// The byte layout is in docs/bundle-format.md. Every number is little-endian; every length,
// count, offset and index is checked against the bytes actually there before anything is
// allocated for it, so a damaged file costs at most about its own size and fails with a
// BundleFormatError that names the asset and the field. All assets are decoded when the
// bundle opens: a file that opens can be used in full.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/asset_bundle.h"
#include "platform/math_types.h"

namespace platform {

namespace bundle_format {
// "UBND": the first byte is 0x55, which the unscrambler takes for a plain (unscrambled) file.
inline constexpr std::uint8_t kMagic[4] = {0x55, 0x42, 0x4E, 0x44};
inline constexpr std::uint16_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 16;
// Deeper templates are refused, so reading one never exhausts the stack.
inline constexpr int kMaxTemplateDepth = 64;
}  // namespace bundle_format

class AssetBundleFile final : public AssetBundle {
 public:
  // Throws BundleFormatError naming what is wrong.
  static std::shared_ptr<AssetBundleFile> open(std::span<const std::uint8_t> bytes);

  const std::string& name() const override { return name_; }
  const std::vector<AssetInfo>& assets() const override { return infos_; }
  std::shared_ptr<Asset> loadAsset(std::string_view assetName, AssetType type) override;
  std::vector<std::shared_ptr<Asset>> loadAllAssets(AssetType type) override;
  void unload(bool unloadAllLoadedObjects) override;
  bool unloaded() const override { return unloaded_; }

 private:
  AssetBundleFile() = default;
  std::string name_;
  std::vector<AssetInfo> infos_;
  std::vector<std::shared_ptr<Asset>> assets_;  // parallel to infos_; emptied by unload
  bool unloaded_ = false;
};

// Builds a bundle in memory. Each add checks its own arguments (std::invalid_argument);
// finish() checks what needs the whole bundle (a sprite's texture, repeated names) and
// returns the bytes, which AssetBundleFile::open reads back to the same assets.
// The desktop bundle format as the platform's BundleFormat service.
class AssetBundleFileFormat final : public BundleFormat {
 public:
  std::shared_ptr<AssetBundle> open(std::span<const std::uint8_t> bytes) override {
    return AssetBundleFile::open(bytes);
  }
};

class AssetBundleWriter {
 public:
  explicit AssetBundleWriter(std::string bundleName);

  AssetBundleWriter& addTemplate(std::string name, const ObjectDesc& desc);
  // PNG or JPEG file bytes.
  AssetBundleWriter& addTexture(std::string name, std::vector<std::uint8_t> encoded);
  // A rectangle of a texture of this bundle (added before or after).
  AssetBundleWriter& addSprite(std::string name, std::string textureName, Rect rect, Vector2 pivot = {0.5f, 0.5f},
                               float pixelsPerUnit = 100);
  AssetBundleWriter& addText(std::string name, std::vector<std::uint8_t> bytes);
  AssetBundleWriter& addText(std::string name, std::string_view text);
  // Interleaved samples; their count must be a multiple of channels.
  AssetBundleWriter& addAudioClip(std::string name, int frequency, int channels, std::vector<float> samples);
  AssetBundleWriter& addEncodedAudioClip(std::string name, int frequency, int channels, float lengthSeconds,
                                         std::vector<std::uint8_t> encoded);
  AssetBundleWriter& addFont(std::string name, int fontSize, std::vector<std::uint8_t> data);
  // The manifest asset; every name in a dependency list must be one of the entries.
  AssetBundleWriter& addManifest(const std::vector<AssetBundleManifest::Entry>& entries,
                                 std::string name = "AssetBundleManifest");

  // Manifest entries from each bundle's direct dependencies, in the given order: `all` is
  // every dependency reached through them, each listed once, dependencies before the
  // bundles that need them. Throws std::invalid_argument for an unknown name or a cycle.
  static std::vector<AssetBundleManifest::Entry> manifestEntries(
      const std::vector<std::pair<std::string, std::vector<std::string>>>& directDependencies);

  std::vector<std::uint8_t> finish() const;

 private:
  struct Item {
    AssetType type;
    std::string name;
    std::vector<std::uint8_t> payload;
    std::string spriteTexture;  // sprites: the texture's name, resolved by finish()
    Rect spriteRect;
    float pixelsPerUnit = 0;
  };
  AssetBundleWriter& add(AssetType type, std::string name, std::vector<std::uint8_t> payload);

  std::string bundleName_;
  std::vector<Item> items_;
};

}  // namespace platform
