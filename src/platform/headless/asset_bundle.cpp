/*
 * Holds the loaded assets, their unloading, and the search for fonts across open bundles. An asset
 * object may outlive its contents: destroyAsset marks it and frees the data, and from then on its
 * content accessors throw through checkLoaded. Every bundle opened from memory passes through
 * opened, which records it in a process-wide list and resets the font answers. findFont searches
 * that list, newest first, and caches both hits and misses.
 */
#include "platform/asset_bundle.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/audio.h"
#include "platform/platform.h"
#include "platform/ui/sprite.h"
#include "platform/ui/texture2d.h"

namespace platform {

const char* assetTypeName(AssetType type) {
  switch (type) {
    case AssetType::Object:
      return "Object";
    case AssetType::GameObject:
      return "GameObject";
    case AssetType::Texture2D:
      return "Texture2D";
    case AssetType::Sprite:
      return "Sprite";
    case AssetType::TextAsset:
      return "TextAsset";
    case AssetType::AudioClip:
      return "AudioClip";
    case AssetType::Font:
      return "Font";
    case AssetType::AssetBundleManifest:
      return "AssetBundleManifest";
  }
  // Reached just for a value outside the enum. The switch has no default, so a compiler can point
  // out an enumerator that was added but not handled.
  return "Unknown";
}

// Accessors call this before handing out contents, so a stale asset gives an error that names it
// instead of empty data.
void Asset::checkLoaded() const {
  if (destroyed_)
    throw UnloadedAssetError(std::string(assetTypeName(type_)) + " '" + name_ +
                             "' was unloaded with its bundle; load it again from a bundle that is open");
}

const ObjectDesc& GameObjectTemplate::desc() const {
  checkLoaded();
  return desc_;
}

ObjectDesc& GameObjectTemplate::editDesc() {
  checkLoaded();
  return desc_;
}

TextureAsset::TextureAsset(std::string name, std::shared_ptr<Texture2D> texture)
    : Asset(std::move(name), kType), texture_(std::move(texture)) {
  // The name comes from this->name() because the parameter of the same name was already moved into
  // the base.
  if (!texture_) throw std::invalid_argument("TextureAsset '" + this->name() + "': no texture");
}
const std::shared_ptr<Texture2D>& TextureAsset::texture() const {
  checkLoaded();
  return texture_;
}
void TextureAsset::releaseContents() { texture_.reset(); }

SpriteAsset::SpriteAsset(std::string name, std::shared_ptr<Sprite> sprite)
    : Asset(std::move(name), kType), sprite_(std::move(sprite)) {
  if (!sprite_) throw std::invalid_argument("SpriteAsset '" + this->name() + "': no sprite");
}
const std::shared_ptr<Sprite>& SpriteAsset::sprite() const {
  checkLoaded();
  return sprite_;
}
void SpriteAsset::releaseContents() { sprite_.reset(); }

const std::vector<std::uint8_t>& TextAsset::bytes() const {
  checkLoaded();
  return bytes_;
}
std::string TextAsset::text() const {
  checkLoaded();
  return std::string(bytes_.begin(), bytes_.end());
}

// Builds a clip from interleaved samples that are ready to play. The length follows from the data:
// 88200 samples in 2 channels at 44100 make 44100 frames, or 1 second.
AudioClip::AudioClip(std::string name, int frequency, int channels, std::vector<float> samples)
    : Asset(std::move(name), kType),
      frequency_(frequency),
      channels_(channels),
      length_(0),
      decoded_(true),
      samples_(std::move(samples)) {
  // Must come first, since the next check divides by the channel count.
  if (frequency_ <= 0 || channels_ <= 0)
    throw std::invalid_argument("AudioClip '" + this->name() + "': frequency and channels must be positive");
  if (samples_.size() % static_cast<std::size_t>(channels_) != 0)
    throw std::invalid_argument("AudioClip '" + this->name() + "': the sample count is not a multiple of the channels");
  length_ = static_cast<float>(static_cast<double>(samples_.size() / static_cast<std::size_t>(channels_)) / frequency_);
}

// Builds a clip from encoded bytes and an announced length. Without a decoder, or when decoding
// fails, the clip stays valid but undecoded: it keeps the announced values, and a source plays it
// as silence for that long.
AudioClip::AudioClip(std::string name, int frequency, int channels, float lengthSeconds,
                     std::vector<std::uint8_t> encoded)
    : Asset(std::move(name), kType),
      frequency_(frequency),
      channels_(channels),
      length_(lengthSeconds),
      decoded_(false),
      encoded_(std::move(encoded)) {
  if (frequency_ <= 0 || channels_ <= 0)
    throw std::invalid_argument("AudioClip '" + this->name() + "': frequency and channels must be positive");
  if (!std::isfinite(length_) || length_ < 0)
    throw std::invalid_argument("AudioClip '" + this->name() + "': the length must be a finite number of seconds >= 0");
  // Decoded now when a decoder is installed, so playing it costs nothing more.
  if (AudioDecoder* decoder = audioDecoder(); decoder && !encoded_.empty()) {
    // The result is taken only if it is whole: positive rate and channels, and a sample count that
    // divides evenly into frames.
    if (auto pcm = decoder->decode(encoded_); pcm && pcm->frequency > 0 && pcm->channels > 0 &&
                                              pcm->samples.size() % static_cast<std::size_t>(pcm->channels) == 0) {
      // The decoded format replaces the announced one, and the length is worked out again, so
      // rate, channels and length agree with the samples.
      frequency_ = pcm->frequency;
      channels_ = pcm->channels;
      samples_ = std::move(pcm->samples);
      decoded_ = true;
      length_ =
          static_cast<float>(static_cast<double>(samples_.size() / static_cast<std::size_t>(channels_)) / frequency_);
    }
  }
}

const std::vector<float>& AudioClip::samples() const {
  checkLoaded();
  return samples_;
}
const std::vector<std::uint8_t>& AudioClip::encodedBytes() const {
  checkLoaded();
  return encoded_;
}
// Rate, channels and length stay readable after unloading; just the sample and byte data go.
void AudioClip::releaseContents() {
  samples_ = {};
  encoded_ = {};
}

const std::vector<std::uint8_t>& Font::data() const {
  checkLoaded();
  return data_;
}

AssetBundleManifest::AssetBundleManifest(std::string name, std::vector<Entry> entries)
    : Asset(std::move(name), kType), entries_(std::move(entries)) {}

// Returns a pointer into entries_, or null for an unknown bundle. Its checkLoaded also covers the
// two dependency queries below, which go through it.
const AssetBundleManifest::Entry* AssetBundleManifest::find(std::string_view bundle) const {
  checkLoaded();
  for (const Entry& e : entries_)
    if (e.name == bundle) return &e;
  return nullptr;
}

std::vector<std::string> AssetBundleManifest::allAssetBundles() const {
  checkLoaded();
  std::vector<std::string> names;
  names.reserve(entries_.size());
  for (const Entry& e : entries_) names.push_back(e.name);
  return names;
}
// An unknown bundle gives an empty list, the same answer as a bundle without dependencies.
std::vector<std::string> AssetBundleManifest::allDependencies(std::string_view bundle) const {
  const Entry* e = find(bundle);
  return e ? e->all : std::vector<std::string>{};
}
std::vector<std::string> AssetBundleManifest::directDependencies(std::string_view bundle) const {
  const Entry* e = find(bundle);
  return e ? e->direct : std::vector<std::string>{};
}
const std::vector<AssetBundleManifest::Entry>& AssetBundleManifest::entries() const {
  checkLoaded();
  return entries_;
}

bool AssetBundle::contains(std::string_view assetName) const {
  for (const AssetInfo& info : assets())
    if (info.name == assetName) return true;
  return false;
}

// The load runs here, before the return, so the request is already complete when the caller gets
// it. An exception from loadAsset reaches the caller directly and isn't stored in the request.
std::shared_ptr<AssetLoadRequest> AssetBundle::loadAssetAsync(std::string_view assetName, AssetType type) {
  auto request = std::make_shared<AssetLoadRequest>();
  request->complete(loadAsset(assetName, type));
  return request;
}

// Safe to repeat: the flag makes a second call return before releaseContents.
void AssetBundle::destroyAsset(Asset& asset) {
  if (asset.destroyed_) return;
  asset.destroyed_ = true;
  asset.releaseContents();
}

namespace {

// The bundles open now, for findFont. Texts ask every frame, so answers are kept until
// another bundle opens.
struct OpenBundles {
  // Weak, so this list doesn't keep a bundle alive after its users let go of it.
  std::vector<std::weak_ptr<AssetBundle>> bundles;
  struct Found {
    // Kept beside the font because an answer holds just while its bundle is open, even if someone
    // still owns the font.
    std::weak_ptr<AssetBundle> bundle;
    std::weak_ptr<Font> font;
  };
  std::unordered_map<std::string, Found> found;
  std::unordered_set<std::string> missing;
};

// A local static is built on first use, so the list exists even when a bundle is opened during
// static initialization elsewhere.
OpenBundles& openBundles() {
  static OpenBundles open;
  return open;
}

// Registers a freshly opened bundle and hands it back. Dead and unloaded entries are removed here,
// so the list doesn't grow with bundles that are gone.
std::shared_ptr<AssetBundle> opened(std::shared_ptr<AssetBundle> bundle) {
  OpenBundles& open = openBundles();
  std::erase_if(open.bundles, [](const std::weak_ptr<AssetBundle>& b) {
    const auto live = b.lock();
    return !live || live->unloaded();
  });
  open.bundles.push_back(bundle);
  // The new bundle may have any name, and comes first.
  open.found.clear();
  // A name that was missing before may be in the new bundle, so the misses go as well.
  open.missing.clear();
  return bundle;
}

}  // namespace

// Gives the font from the most recently opened bundle that has the name, or null. The returned
// pointer shares ownership, but the cache itself holds weak ones.
std::shared_ptr<Font> findFont(std::string_view name) {
  OpenBundles& open = openBundles();
  const std::string key(name);
  if (auto it = open.found.find(key); it != open.found.end()) {
    const auto bundle = it->second.bundle.lock();
    // A cached answer is checked again each time, since unloading a bundle doesn't clear the
    // cache. A stale one is erased and the search runs afresh, so an older bundle can take over
    // the name.
    if (auto font = it->second.font.lock(); font && !font->destroyed() && bundle && !bundle->unloaded()) return font;
    open.found.erase(it);
  }
  if (open.missing.count(key)) return nullptr;
  for (auto it = open.bundles.rbegin(); it != open.bundles.rend(); ++it) {
    const auto bundle = it->lock();
    // contains is asked first, so loadAsset runs just on a bundle that lists the name. The name
    // alone doesn't tell the type, hence the null check on the font below.
    if (!bundle || bundle->unloaded() || !bundle->contains(name)) continue;
    if (auto font = bundle->loadAsset<Font>(name); font && !font->destroyed()) {
      open.found[key] = {bundle, font};
      return font;
    }
  }
  // A bundle unloaded since is not looked at again; one opened later clears this.
  open.missing.insert(key);
  return nullptr;
}

// Errors from the format reach the caller as exceptions, unlike in the async form.
std::shared_ptr<AssetBundle> loadAssetBundleFromMemory(std::vector<std::uint8_t> bytes) {
  return opened(bundleFormat().open(bytes));
}

// Does the work before returning, like loadAssetAsync, but turns a BundleFormatError into a
// request with a null bundle and the message. Other exceptions still pass through.
std::shared_ptr<AssetBundleCreateRequest> loadAssetBundleFromMemoryAsync(std::vector<std::uint8_t> bytes) {
  auto request = std::make_shared<AssetBundleCreateRequest>();
  try {
    request->complete(opened(bundleFormat().open(bytes)), "");
  } catch (const BundleFormatError& e) {
    request->complete(nullptr, e.what());
  }
  return request;
}

}  // namespace platform
