// Asset bundles: one file of named assets, opened from memory, as an engine offers them.
//
// A bundle lists its assets by name and type and hands them out as shared objects: scene
// object templates (described as data), textures, sprites, text assets, audio clips, fonts
// and the bundle manifest (every bundle of the game and its dependencies). Loading the same
// name twice gives the same object.
//
// Unloading a bundle closes it: later loads give null. unload(false) leaves the assets
// already taken from it alive; unload(true) destroys them as well, so every holder reads
// destroyed() == true and their contents throw UnloadedAssetError instead of being used.
//
// Opening checks the whole file: a damaged or cut-off file throws BundleFormatError naming
// what is wrong, and never allocates more than its own size justifies. The desktop format
// is documented in docs/bundle-format.md. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/object_desc.h"

namespace platform {

class Sprite;
class Texture2D;

// The type a load asks for. Object matches every type.
enum class AssetType : std::uint8_t {
  Object = 0,
  GameObject = 1,  // a scene object template
  Texture2D = 2,
  Sprite = 3,
  TextAsset = 4,
  AudioClip = 5,
  Font = 6,
  AssetBundleManifest = 7,
};

// "GameObject", "Sprite", ... ("Unknown" for a value outside the enumeration).
const char* assetTypeName(AssetType type);

// A bundle's bytes do not form a valid bundle.
class BundleFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An asset's contents were read after its bundle was unloaded with its assets.
class UnloadedAssetError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class Asset {
 public:
  virtual ~Asset() = default;
  Asset(const Asset&) = delete;
  Asset& operator=(const Asset&) = delete;

  const std::string& name() const { return name_; }
  AssetType type() const { return type_; }
  // True once the bundle it came from was unloaded together with its assets.
  bool destroyed() const { return destroyed_; }

 protected:
  Asset(std::string name, AssetType type) : name_(std::move(name)), type_(type) {}
  // Throws UnloadedAssetError naming the asset when it was destroyed.
  void checkLoaded() const;
  // Frees the contents once destroyed.
  virtual void releaseContents() {}

 private:
  friend class AssetBundle;
  std::string name_;
  AssetType type_;
  bool destroyed_ = false;
};

// A scene object template: Scene::instantiate(desc()) builds it.
class GameObjectTemplate final : public Asset {
 public:
  static constexpr AssetType kType = AssetType::GameObject;
  GameObjectTemplate(std::string name, ObjectDesc desc) : Asset(std::move(name), kType), desc_(std::move(desc)) {}
  const ObjectDesc& desc() const;
  // Changes the loaded template in memory: later instances carry the change, the bundle
  // file does not.
  ObjectDesc& editDesc();

 protected:
  void releaseContents() override { desc_ = {}; }

 private:
  ObjectDesc desc_;
};

class TextureAsset final : public Asset {
 public:
  static constexpr AssetType kType = AssetType::Texture2D;
  TextureAsset(std::string name, std::shared_ptr<Texture2D> texture);
  const std::shared_ptr<Texture2D>& texture() const;

 protected:
  void releaseContents() override;

 private:
  std::shared_ptr<Texture2D> texture_;
};

class SpriteAsset final : public Asset {
 public:
  static constexpr AssetType kType = AssetType::Sprite;
  SpriteAsset(std::string name, std::shared_ptr<Sprite> sprite);
  const std::shared_ptr<Sprite>& sprite() const;

 protected:
  void releaseContents() override;

 private:
  std::shared_ptr<Sprite> sprite_;
};

// Raw bytes (a table, a script, any text).
class TextAsset final : public Asset {
 public:
  static constexpr AssetType kType = AssetType::TextAsset;
  TextAsset(std::string name, std::vector<std::uint8_t> bytes)
      : Asset(std::move(name), kType), bytes_(std::move(bytes)) {}
  const std::vector<std::uint8_t>& bytes() const;
  std::string text() const;

 protected:
  void releaseContents() override { bytes_ = {}; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Sound as data: either decoded samples (interleaved, channels() per frame) or the bytes of
// an encoded file with its announced length.
class AudioClip final : public Asset {
 public:
  static constexpr AssetType kType = AssetType::AudioClip;
  // Decoded: length is samples / channels / frequency.
  AudioClip(std::string name, int frequency, int channels, std::vector<float> samples);
  // Encoded (an Ogg or MP3 file kept as it is).
  AudioClip(std::string name, int frequency, int channels, float lengthSeconds, std::vector<std::uint8_t> encoded);

  float length() const { return length_; }
  int frequency() const { return frequency_; }
  int channels() const { return channels_; }
  bool decoded() const { return decoded_; }
  const std::vector<float>& samples() const;              // empty for an encoded clip
  const std::vector<std::uint8_t>& encodedBytes() const;  // empty for a decoded clip

 protected:
  void releaseContents() override;

 private:
  int frequency_;
  int channels_;
  float length_;
  bool decoded_;
  std::vector<float> samples_;
  std::vector<std::uint8_t> encoded_;
};

// A font file (TrueType or OpenType bytes) and the size it is drawn at by default.
class Font final : public Asset {
 public:
  static constexpr AssetType kType = AssetType::Font;
  Font(std::string name, int fontSize, std::vector<std::uint8_t> data)
      : Asset(std::move(name), kType), fontSize_(fontSize), data_(std::move(data)) {}
  int fontSize() const { return fontSize_; }
  const std::vector<std::uint8_t>& data() const;

 protected:
  void releaseContents() override { data_ = {}; }

 private:
  int fontSize_;
  std::vector<std::uint8_t> data_;
};

// Every bundle of the game, in build order, with its direct dependencies and all of them
// (direct and indirect, dependencies before the bundles that need them).
class AssetBundleManifest final : public Asset {
 public:
  static constexpr AssetType kType = AssetType::AssetBundleManifest;
  struct Entry {
    std::string name;
    std::vector<std::string> direct;
    std::vector<std::string> all;
  };
  AssetBundleManifest(std::string name, std::vector<Entry> entries);

  std::vector<std::string> allAssetBundles() const;
  // Empty for a bundle the manifest does not list.
  std::vector<std::string> allDependencies(std::string_view bundle) const;
  std::vector<std::string> directDependencies(std::string_view bundle) const;
  const std::vector<Entry>& entries() const;

 protected:
  void releaseContents() override { entries_ = {}; }

 private:
  const Entry* find(std::string_view bundle) const;
  std::vector<Entry> entries_;
};

// An asynchronous asset load. The desktop bundles complete it at once; poll isDone().
class AssetLoadRequest {
 public:
  bool isDone() const { return done_; }
  // The asset, or null when the bundle has none of that name and type (or was unloaded).
  const std::shared_ptr<Asset>& asset() const { return asset_; }
  void complete(std::shared_ptr<Asset> asset) {
    asset_ = std::move(asset);
    done_ = true;
  }

 private:
  bool done_ = false;
  std::shared_ptr<Asset> asset_;
};

struct AssetInfo {
  std::string name;
  AssetType type;
  bool operator==(const AssetInfo&) const = default;
};

class AssetBundle {
 public:
  virtual ~AssetBundle() = default;

  // The name the bundle was built with (for example "ui/common.abpk").
  virtual const std::string& name() const = 0;
  // Every asset in the bundle's order; the list stays readable after unload.
  virtual const std::vector<AssetInfo>& assets() const = 0;
  bool contains(std::string_view assetName) const;

  // The first asset of that name whose type matches (Object: any); null when there is none
  // or the bundle was unloaded.
  virtual std::shared_ptr<Asset> loadAsset(std::string_view assetName, AssetType type) = 0;
  template <class T>
  std::shared_ptr<T> loadAsset(std::string_view assetName) {
    return std::dynamic_pointer_cast<T>(loadAsset(assetName, T::kType));
  }
  // Every asset of the type (Object: all), in the bundle's order.
  virtual std::vector<std::shared_ptr<Asset>> loadAllAssets(AssetType type) = 0;
  std::shared_ptr<AssetLoadRequest> loadAssetAsync(std::string_view assetName, AssetType type);

  // Closes the bundle; with unloadAllLoadedObjects also destroys every asset taken from it.
  // A second call does nothing.
  virtual void unload(bool unloadAllLoadedObjects) = 0;
  virtual bool unloaded() const = 0;

 protected:
  AssetBundle() = default;
  static void destroyAsset(Asset& asset);
};

// The platform's bundle file format, installed in the Services registry (bundleFormat()).
class BundleFormat {
 public:
  virtual ~BundleFormat() = default;
  // Opens a bundle from its bytes; throws BundleFormatError for anything but a valid bundle.
  virtual std::shared_ptr<AssetBundle> open(std::span<const std::uint8_t> bytes) = 0;
};

// Opens a bundle from its bytes through the installed format; throws BundleFormatError for
// anything but a valid bundle.
std::shared_ptr<AssetBundle> loadAssetBundleFromMemory(std::vector<std::uint8_t> bytes);

// The open as an engine's asynchronous request: the desktop completes it at once.
class AssetBundleCreateRequest {
 public:
  bool isDone() const { return done_; }
  // The bundle, or null when the bytes did not open (error() says why).
  const std::shared_ptr<AssetBundle>& assetBundle() const { return bundle_; }
  const std::string& error() const { return error_; }
  void complete(std::shared_ptr<AssetBundle> bundle, std::string error) {
    bundle_ = std::move(bundle);
    error_ = std::move(error);
    done_ = true;
  }

 private:
  bool done_ = false;
  std::shared_ptr<AssetBundle> bundle_;
  std::string error_;
};

std::shared_ptr<AssetBundleCreateRequest> loadAssetBundleFromMemoryAsync(std::vector<std::uint8_t> bytes);

// The font of that name in the bundles opened through the two functions above and not
// unloaded, the newest bundle first, as a text's font reference resolves; null when none
// has it (or its asset was destroyed). Main thread only.
std::shared_ptr<Font> findFont(std::string_view name);

}  // namespace platform
