/*
 * Reads and writes asset bundle files: a header with the bundle name, a directory of assets, then
 * one payload per asset, with numbers stored low byte first and strings led by their length.
 * Opening runs BundleFileReader over the bytes and throws at the first fault; AssetBundleFile then
 * hands out the finished assets until it is unloaded. In the writer, the add methods encode one
 * payload each, and finish() resolves sprite textures, works out offsets and fills in the file
 * length. Both halves spell out the same layout, so a change to one must be made in the other.
 */
#include "platform/desktop/asset_bundle_file.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "platform/ui/sprite.h"
#include "platform/ui/texture2d.h"

namespace platform {

// ---------------------------------------------------------------------------------------
// Reading.

namespace {

using bundle_format::kHeaderSize;
using bundle_format::kMaxTemplateDepth;

// Smallest encodings, used to bound counts by the bytes left before reserving anything.
constexpr std::size_t kMinString = 4;
// Type byte, empty name, offset and length: 13 bytes. These minimums must never exceed what the
// writer can produce, or count() would refuse good files.
constexpr std::size_t kMinDirectoryEntry = 1 + kMinString + 4 + 4;
constexpr std::size_t kMinProperty = 2 * kMinString;
constexpr std::size_t kMinComponent = kMinString + 4;
// Three empty strings, two flags, nine transform floats and two counts make 58 bytes. The layout
// rectangle is optional and so not counted.
constexpr std::size_t kMinObject = 3 * kMinString + 2 + 9 * 4 + 4 + 4;
// An empty name and two empty dependency lists.
constexpr std::size_t kMinManifestEntry = kMinString + 4 + 4;

// A bounded cursor over one part of the file. Positions in messages are offsets in the file.
class Reader {
 public:
  // The span is already cut to the part being read; fileOffset only serves to report positions in
  // the whole file.
  Reader(std::span<const std::uint8_t> data, std::size_t fileOffset, std::string where)
      : data_(data), base_(fileOffset), where_(std::move(where)) {}

  std::size_t remaining() const { return data_.size() - pos_; }
  std::size_t filePosition() const { return base_ + pos_; }
  const std::string& where() const { return where_; }

  // Being noreturn, it may end a function that must return a value, as in readAudioClip().
  [[noreturn]] void fail(const std::string& what) const {
    throw BundleFormatError(where_.empty() ? what : where_ + ": " + what);
  }

  // Every read goes through here. Comparing n with what is left, instead of adding it to pos_,
  // cannot overflow, and it keeps pos_ within the data so that remaining() never wraps. The result
  // is a view, not a copy.
  std::span<const std::uint8_t> take(std::size_t n, const char* what) {
    if (n > remaining())
      fail(std::string(what) + " at byte " + std::to_string(filePosition()) + " needs " + std::to_string(n) +
           " bytes but only " + std::to_string(remaining()) + " are left");
    auto out = data_.subspan(pos_, n);
    pos_ += n;
    return out;
  }

  std::uint8_t u8(const char* what) { return take(1, what)[0]; }
  std::uint16_t u16(const char* what) {
    auto b = take(2, what);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
  }
  std::uint32_t u32(const char* what) {
    auto b = take(4, what);
    // Each byte is widened before the shift, since a byte of 0x80 or more shifted by 24 would not
    // fit in an int.
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
  }
  float f32(const char* what) {
    // Taken before the read moves the cursor, so that the message points at the start of the
    // value.
    const std::size_t at = filePosition();
    const float v = std::bit_cast<float>(u32(what));
    if (!std::isfinite(v)) fail(std::string(what) + " at byte " + std::to_string(at) + " is not a finite number");
    return v;
  }
  bool flag(const char* what) {
    const std::size_t at = filePosition();
    const std::uint8_t v = u8(what);
    // Any other value is refused instead of counting as true, which catches a misread layout
    // early.
    if (v > 1) fail(std::string(what) + " at byte " + std::to_string(at) + " is " + std::to_string(v) + ", not 0 or 1");
    return v == 1;
  }
  std::string str(const char* what) {
    const std::uint32_t n = u32(what);
    // The length is checked against the bytes left before the string is built, so a wild length
    // fails without a huge allocation.
    auto b = take(n, what);
    return std::string(b.begin(), b.end());
  }
  std::vector<std::uint8_t> bytes(const char* what) {
    const std::uint32_t n = u32(what);
    auto b = take(n, what);
    return std::vector<std::uint8_t>(b.begin(), b.end());
  }
  // A count of items of at least minSize bytes each, which the bytes left must be able to hold.
  std::uint32_t count(const char* what, std::size_t minSize) {
    const std::size_t at = filePosition();
    const std::uint32_t n = u32(what);
    // Multiplied in 64 bits, as a large count times 58 would wrap in 32. With 20 bytes left, a
    // count of 3 components of at least 8 bytes each is refused, so the callers' reserve() calls
    // stay in proportion to the file.
    if (static_cast<std::uint64_t>(n) * minSize > remaining())
      fail(std::string(what) + " at byte " + std::to_string(at) + " is " + std::to_string(n) + ", more than the " +
           std::to_string(remaining()) + " bytes left can hold");
    return n;
  }
  // Called once a part is fully read: leftover bytes mean that the layout was misunderstood.
  void expectEnd() const {
    if (remaining() != 0)
      fail(std::to_string(remaining()) + " unexpected bytes after the contents, from byte " +
           std::to_string(filePosition()));
  }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t base_;
  std::size_t pos_ = 0;
  std::string where_;
};

Vector2 readVector2(Reader& r, const char* what) {
  const float x = r.f32(what);
  return {x, r.f32(what)};
}
Vector3 readVector3(Reader& r, const char* what) {
  const float x = r.f32(what);
  const float y = r.f32(what);
  return {x, y, r.f32(what)};
}

// Reads an object and, depth first, its children. The field order mirrors writeObject(). Bytes
// left over are for the caller to check, because a nested object is normally followed by its
// siblings.
ObjectDesc readObject(Reader& r, int depth) {
  // The root is depth 1. The limit bounds the recursion, so a deeply nested file cannot use up the
  // stack.
  if (depth > kMaxTemplateDepth) r.fail("objects nested deeper than " + std::to_string(kMaxTemplateDepth) + " levels");
  ObjectDesc d;
  d.name = r.str("object name");
  d.tag = r.str("tag");
  d.layer = r.str("layer");
  d.active = r.flag("active flag");
  if (r.flag("layout rectangle flag")) {
    RectDesc rect;
    rect.anchorMin = readVector2(r, "anchorMin");
    rect.anchorMax = readVector2(r, "anchorMax");
    rect.pivot = readVector2(r, "pivot");
    rect.sizeDelta = readVector2(r, "sizeDelta");
    rect.anchoredPosition = readVector2(r, "anchoredPosition");
    d.rect = rect;
  }
  d.transform.localPosition = readVector3(r, "localPosition");
  d.transform.localScale = readVector3(r, "localScale");
  d.transform.localEulerAngles = readVector3(r, "localEulerAngles");

  const std::uint32_t components = r.count("component count", kMinComponent);
  d.components.reserve(components);
  for (std::uint32_t i = 0; i < components; ++i) {
    ComponentDesc c;
    c.type = r.str("component type");
    const std::uint32_t properties = r.count("property count", kMinProperty);
    for (std::uint32_t p = 0; p < properties; ++p) {
      std::string key = r.str("property name");
      std::string value = r.str("property value");
      // Properties are keyed by name, so without this check the second value of a repeated name
      // would be lost silently.
      if (!c.properties.emplace(key, std::move(value)).second)
        r.fail("component '" + c.type + "' of object '" + d.name + "' repeats the property '" + key + "'");
    }
    d.components.push_back(std::move(c));
  }

  const std::uint32_t children = r.count("child count", kMinObject);
  d.children.reserve(children);
  for (std::uint32_t i = 0; i < children; ++i) d.children.push_back(readObject(r, depth + 1));
  return d;
}

std::shared_ptr<Asset> readTexture(Reader& r, const std::string& name) {
  // The picture fills the whole payload and has no length of its own, so no expectEnd() is needed.
  auto bytes = r.take(r.remaining(), "texture bytes");
  auto texture = Texture2D::fromEncoded(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  if (!texture) r.fail("the texture is neither a PNG nor a JPEG picture with a readable size");
  texture->name = name;
  return std::make_shared<TextureAsset>(name, std::move(texture));
}

std::shared_ptr<Asset> readAudioClip(Reader& r, const std::string& name) {
  const std::uint32_t frequency = r.u32("sample rate");
  const std::uint16_t channels = r.u16("channel count");
  const std::uint8_t format = r.u8("sample format");
  if (r.u8("reserved byte") != 0) r.fail("the reserved byte of the clip header is not 0");
  // Stored unsigned but held as an int, so anything above INT_MAX would change value in the cast
  // below.
  if (frequency == 0 || frequency > static_cast<std::uint32_t>(INT_MAX))
    r.fail("sample rate " + std::to_string(frequency) + " is out of range");
  if (channels == 0) r.fail("the clip has no channels");
  if (format == 0) {
    const std::uint32_t n = r.count("sample count", 4);
    // The count covers all channels together: 5 samples cannot be shared out between 2 channels.
    if (n % channels != 0)
      r.fail("sample count " + std::to_string(n) + " is not a multiple of the " + std::to_string(channels) +
             " channels");
    std::vector<float> samples;
    samples.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) samples.push_back(r.f32("sample"));
    r.expectEnd();
    return std::make_shared<AudioClip>(name, static_cast<int>(frequency), channels, std::move(samples));
  }
  // The encoded audio is kept as it is and not decoded here, so the length has to come from the
  // file.
  if (format == 1) {
    const float length = r.f32("clip length");
    if (length < 0) r.fail("clip length " + std::to_string(length) + " is negative");
    auto encoded = r.bytes("encoded audio");
    r.expectEnd();
    return std::make_shared<AudioClip>(name, static_cast<int>(frequency), channels, length, std::move(encoded));
  }
  r.fail("unknown sample format " + std::to_string(format) + " (0 samples, 1 encoded file)");
}

std::shared_ptr<Asset> readFont(Reader& r, const std::string& name) {
  const std::uint32_t size = r.u32("font size");
  // The same limits as for the sample rate: zero is meaningless and the size ends up in an int.
  if (size == 0 || size > static_cast<std::uint32_t>(INT_MAX))
    r.fail("font size " + std::to_string(size) + " is out of range");
  auto data = r.bytes("font data");
  r.expectEnd();
  return std::make_shared<Font>(name, static_cast<int>(size), std::move(data));
}

// Reads one dependency list, stored as positions in the manifest. Since a bundle may depend on one
// listed after it, the bound is the total count and not the number read so far.
std::vector<std::uint32_t> readIndices(Reader& r, const char* what, std::uint32_t bundles, std::uint32_t self,
                                       const std::string& bundleName) {
  const std::uint32_t n = r.count(what, 4);
  std::vector<std::uint32_t> out;
  out.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t index = r.u32(what);
    if (index >= bundles)
      r.fail("bundle '" + bundleName + "' names dependency " + std::to_string(index) + " of only " +
             std::to_string(bundles) + " bundles");
    if (index == self) r.fail("bundle '" + bundleName + "' lists itself as its own dependency");
    out.push_back(index);
  }
  return out;
}

std::shared_ptr<Asset> readManifest(Reader& r, const std::string& name) {
  const std::uint32_t n = r.count("bundle count", kMinManifestEntry);
  std::vector<std::string> names;
  std::vector<std::vector<std::uint32_t>> direct, all;
  names.reserve(n);
  direct.reserve(n);
  all.reserve(n);
  std::set<std::string> seen;
  for (std::uint32_t i = 0; i < n; ++i) {
    std::string bundle = r.str("bundle name");
    if (bundle.empty()) r.fail("bundle " + std::to_string(i) + " of the manifest has no name");
    // Dependencies leave this function as names, so two bundles with one name could not be told
    // apart.
    if (!seen.insert(bundle).second) r.fail("the manifest lists the bundle '" + bundle + "' twice");
    // The direct list comes first, then the full one, in the order addManifest() writes them.
    direct.push_back(readIndices(r, "direct dependency", n, i, bundle));
    all.push_back(readIndices(r, "dependency", n, i, bundle));
    names.push_back(std::move(bundle));
  }
  r.expectEnd();

  // The loader follows these lists recursively, so a cycle would never end: refuse one.
  enum : std::uint8_t { Unvisited, Open, Done };
  // Open marks the bundles on the path being followed, Done those whose dependencies are all
  // explored. Meeting an Open one again closes a cycle; meeting a Done one is harmless.
  std::vector<std::uint8_t> state(n, Unvisited);
  // Each element is a bundle and the position of its next dependency to follow. An explicit stack
  // lets a long chain grow on the heap instead of through recursion.
  std::vector<std::pair<std::uint32_t, std::size_t>> stack;
  for (std::uint32_t start = 0; start < n; ++start) {
    if (state[start] != Unvisited) continue;
    stack.push_back({start, 0});
    state[start] = Open;
    while (!stack.empty()) {
      // Both names refer into the stack. They must not be used after the pop, nor after the push
      // at the end of the loop, which may move the elements.
      auto& [node, next] = stack.back();
      if (next == all[node].size()) {
        state[node] = Done;
        stack.pop_back();
        continue;
      }
      // next moves on before the descent, so the walk continues with the following dependency when
      // it comes back to this bundle.
      const std::uint32_t dep = all[node][next++];
      // If 0 lists 1 and 1 lists 0, the walk opens 0, then 1, and finds 0 still Open.
      if (state[dep] == Open) r.fail("the bundles '" + names[node] + "' and '" + names[dep] + "' depend on each other");
      if (state[dep] == Unvisited) {
        state[dep] = Open;
        stack.push_back({dep, 0});
      }
    }
  }

  // Indices become names only now, because an entry may point at a bundle whose name was read
  // after it.
  std::vector<AssetBundleManifest::Entry> entries(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    entries[i].name = names[i];
    for (std::uint32_t d : direct[i]) entries[i].direct.push_back(names[d]);
    for (std::uint32_t d : all[i]) entries[i].all.push_back(names[d]);
  }
  return std::make_shared<AssetBundleManifest>(name, std::move(entries));
}

// offset counts from the start of the file. Both numbers are as read and may be used to cut the
// span only after the bounds check in readDirectory().
struct DirectoryEntry {
  AssetType type;
  std::string name;
  std::uint32_t offset;
  std::uint32_t length;
};

// Reads a whole bundle file, one step per part: the header (with the bundle name), the
// directory of assets, then their payloads. Everything is checked before the bundle exists.
class BundleFileReader {
 public:
  // Throws BundleFormatError naming what is wrong.
  explicit BundleFileReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {
    // The order matters: the directory needs the count and start position from the header, and the
    // payloads need the checked entries. A throw leaves the constructor, so no half-read reader
    // can be used.
    readHeader();
    readDirectory();
    readPayloads();
  }

  std::string name;
  std::vector<DirectoryEntry> entries;
  std::vector<std::shared_ptr<Asset>> assets;  // parallel to entries

 private:
  // Magic, version, flags, file length, asset count and the bundle name.
  void readHeader() {
    Reader header(bytes_, 0, "asset bundle");
    if (bytes_.size() < kHeaderSize || std::memcmp(bytes_.data(), bundle_format::kMagic, 4) != 0) {
      // The tests inside this branch only choose the most helpful message. An empty file skips
      // this one and is reported as too short.
      if (bytes_.size() >= 1 && bytes_[0] != bundle_format::kMagic[0])
        header.fail("the file does not start with the byte 0x55 (still scrambled, or not a bundle?)");
      if (bytes_.size() < kHeaderSize)
        header.fail("the file is " + std::to_string(bytes_.size()) + " bytes long, shorter than the " +
                    std::to_string(kHeaderSize) + "-byte header");
      header.fail("the file does not start with \"UBND\" (not a bundle?)");
    }
    header.take(4, "magic");
    const std::uint16_t version = header.u16("format version");
    if (version != bundle_format::kVersion)
      header.fail("format version " + std::to_string(version) + " is not supported (this reader knows " +
                  std::to_string(bundle_format::kVersion) + ")");
    if (header.u16("flags") != 0) header.fail("the header's flags are not 0 (written by a newer format?)");
    const std::uint32_t declared = header.u32("file length");
    // Compares the two lengths before the contents are read, so a truncated download is reported
    // as such and not as some odd fault further in.
    if (declared != bytes_.size())
      header.fail("the file is " + std::to_string(bytes_.size()) + " bytes long but its header says " +
                  std::to_string(declared) + " (cut short or padded in transfer?)");
    // Bounded by the bytes left in the whole file, at 13 bytes an entry, before readDirectory()
    // reserves room for them.
    count_ = header.count("asset count", kMinDirectoryEntry);
    name = header.str("bundle name");
    directoryStart_ = header.filePosition();
  }

  // One entry per asset, then a check that every payload lies after the directory and
  // inside the file.
  void readDirectory() {
    // A fresh cursor, so that messages from here on can name the bundle. The start position is
    // passed along to keep reported offsets relative to the file.
    Reader dir(bytes_.subspan(directoryStart_), directoryStart_, "asset bundle '" + name + "'");
    entries.reserve(count_);
    // Names need to be unique only within a type: a texture and a sprite may both be called
    // "icon".
    std::set<std::pair<std::string, AssetType>> seen;
    for (std::uint32_t i = 0; i < count_; ++i) {
      const std::uint8_t type = dir.u8("asset type");
      // Tested on the raw byte, before it is cast to the enum.
      if (type < static_cast<std::uint8_t>(AssetType::GameObject) ||
          type > static_cast<std::uint8_t>(AssetType::AssetBundleManifest))
        dir.fail("asset " + std::to_string(i) + " has the unknown type " + std::to_string(type));
      DirectoryEntry e{static_cast<AssetType>(type), dir.str("asset name"), 0, 0};
      e.offset = dir.u32("asset offset");
      e.length = dir.u32("asset length");
      if (e.name.empty()) dir.fail("asset " + std::to_string(i) + " has no name");
      if (!seen.insert({e.name, e.type}).second)
        dir.fail("two assets of type " + std::string(assetTypeName(e.type)) + " are named '" + e.name + "'");
      entries.push_back(std::move(e));
    }
    // Known only once the last entry is read, which is why the bounds are checked in a second
    // pass.
    const std::size_t payloadStart = dir.filePosition();
    for (const DirectoryEntry& e : entries) {
      // Added in 64 bits: offset 0xFFFFFFF0 with length 0x20 would wrap to 0x10 in 32 bits and
      // seem to fit.
      if (e.offset < payloadStart || static_cast<std::uint64_t>(e.offset) + e.length > bytes_.size())
        dir.fail("asset '" + e.name + "' claims bytes " + std::to_string(e.offset) + ".." +
                 std::to_string(static_cast<std::uint64_t>(e.offset) + e.length) + ", outside the contents at " +
                 std::to_string(payloadStart) + ".." + std::to_string(bytes_.size()));
    }
  }

  // Every asset; sprites point at textures, so they come second.
  void readPayloads() {
    // Sized up front and filled by index, so assets stay parallel to entries although they are
    // read in two passes. Sprite slots are null until the second.
    assets.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].type != AssetType::Sprite) assets[i] = readAsset(i);
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].type == AssetType::Sprite) assets[i] = readSprite(i);
    }
  }

  // Gives each asset a cursor over its own bytes only, so a damaged payload cannot run on into the
  // next one, and its messages name the asset.
  Reader payloadReader(std::size_t i) const {
    const DirectoryEntry& e = entries[i];
    return Reader(bytes_.subspan(e.offset, e.length), e.offset,
                  "asset bundle '" + name + "', " + assetTypeName(e.type) + " '" + e.name + "'");
  }

  std::shared_ptr<Asset> readAsset(std::size_t i) const {
    const DirectoryEntry& e = entries[i];
    Reader r = payloadReader(i);
    switch (e.type) {
      case AssetType::GameObject: {
        ObjectDesc desc = readObject(r, 1);
        // readObject() cannot check this itself, because it also reads the nested objects.
        r.expectEnd();
        return std::make_shared<GameObjectTemplate>(e.name, std::move(desc));
      }
      case AssetType::Texture2D:
        return readTexture(r, e.name);
      case AssetType::TextAsset: {
        auto b = r.take(r.remaining(), "text");
        return std::make_shared<TextAsset>(e.name, std::vector<std::uint8_t>(b.begin(), b.end()));
      }
      case AssetType::AudioClip:
        return readAudioClip(r, e.name);
      case AssetType::Font:
        return readFont(r, e.name);
      case AssetType::AssetBundleManifest:
        return readManifest(r, e.name);
      default:
        // Not reached today for sprites, since readPayloads() sends them to readSprite().
        r.fail("unexpected asset type");
    }
  }

  // Needs the textures read already.
  std::shared_ptr<Asset> readSprite(std::size_t i) const {
    Reader r = payloadReader(i);
    const std::uint32_t textureIndex = r.u32("texture index");
    // The index counts all directory entries, not just textures, so the type must be checked too.
    // That check is also what makes the cast to TextureAsset below valid.
    if (textureIndex >= entries.size() || entries[textureIndex].type != AssetType::Texture2D)
      r.fail("texture index " + std::to_string(textureIndex) + " does not name a texture of this bundle");
    Rect rect;
    rect.x = r.f32("rect x");
    rect.y = r.f32("rect y");
    rect.width = r.f32("rect width");
    rect.height = r.f32("rect height");
    const Vector2 pivot = readVector2(r, "pivot");
    const float ppu = r.f32("pixels per unit");
    r.expectEnd();
    auto texture = std::static_pointer_cast<TextureAsset>(assets[textureIndex])->texture();
    std::shared_ptr<Sprite> sprite;
    try {
      sprite = Sprite::create(texture, rect, pivot, ppu);
    } catch (const std::invalid_argument& err) {
      // Turns the sprite's own argument error into a format error that names the bundle and the
      // asset, like the other faults in a file.
      r.fail(err.what());
    }
    sprite->name = entries[i].name;
    return std::make_shared<SpriteAsset>(entries[i].name, std::move(sprite));
  }

  std::span<const std::uint8_t> bytes_;
  std::uint32_t count_ = 0;
  std::size_t directoryStart_ = 0;
};

}  // namespace

// The bundle object is created only after the reader has accepted the file. Names and payloads are
// copied out of bytes, so the caller may release the buffer afterwards.
std::shared_ptr<AssetBundleFile> AssetBundleFile::open(std::span<const std::uint8_t> bytes) {
  BundleFileReader reader(bytes);
  std::shared_ptr<AssetBundleFile> bundle(new AssetBundleFile);
  bundle->name_ = std::move(reader.name);
  bundle->infos_.reserve(reader.entries.size());
  // infos_ and assets_ share one index, which the lookups below rely on.
  for (const DirectoryEntry& e : reader.entries) bundle->infos_.push_back({e.name, e.type});
  bundle->assets_ = std::move(reader.assets);
  return bundle;
}

// Searches in file order and returns the first match. AssetType::Object matches any type, so for a
// texture and a sprite both named "icon" it gives whichever was stored first. Returns null when
// nothing matches or after unload().
std::shared_ptr<Asset> AssetBundleFile::loadAsset(std::string_view assetName, AssetType type) {
  if (unloaded_) return nullptr;
  for (std::size_t i = 0; i < infos_.size(); ++i) {
    if (infos_[i].name == assetName && (type == AssetType::Object || infos_[i].type == type)) return assets_[i];
  }
  return nullptr;
}

std::vector<std::shared_ptr<Asset>> AssetBundleFile::loadAllAssets(AssetType type) {
  std::vector<std::shared_ptr<Asset>> out;
  if (unloaded_) return out;
  for (std::size_t i = 0; i < infos_.size(); ++i)
    if (type == AssetType::Object || infos_[i].type == type) out.push_back(assets_[i]);
  return out;
}

void AssetBundleFile::unload(bool unloadAllLoadedObjects) {
  // Only the first call counts. After unload(false), a later unload(true) destroys nothing, as the
  // bundle has already let go of its assets.
  if (unloaded_) return;
  unloaded_ = true;
  // Has to come before the clear, while the bundle still knows its assets. With false, assets that
  // callers still hold are left intact.
  if (unloadAllLoadedObjects)
    for (const auto& asset : assets_) destroyAsset(*asset);
  assets_.clear();
}

// ---------------------------------------------------------------------------------------
// Writing.

namespace {

// The counterpart of Reader: appends values in the same encoding and throws where a value could
// not be read back, such as a length over 32 bits or a float that is not finite.
class Out {
 public:
  std::vector<std::uint8_t> bytes;

  void u8(std::uint8_t v) { bytes.push_back(v); }
  void u16(std::uint16_t v) {
    u8(static_cast<std::uint8_t>(v));
    u8(static_cast<std::uint8_t>(v >> 8));
  }
  void u32(std::uint32_t v) {
    // Low byte first whatever the machine's own order: 0x12345678 is written as 78 56 34 12.
    for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void size(std::size_t n, const std::string& what) {
    if (n > std::numeric_limits<std::uint32_t>::max()) throw std::length_error(what + " is too long for a bundle");
    u32(static_cast<std::uint32_t>(n));
  }
  void f32(float v, const std::string& what) {
    if (!std::isfinite(v)) throw std::invalid_argument(what + " is not a finite number");
    u32(std::bit_cast<std::uint32_t>(v));
  }
  void raw(std::span<const std::uint8_t> b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
  void str(std::string_view s, const std::string& what) {
    size(s.size(), what);
    bytes.insert(bytes.end(), s.begin(), s.end());
  }
  void blob(std::span<const std::uint8_t> b, const std::string& what) {
    size(b.size(), what);
    raw(b);
  }
};

// Writes the fields in exactly the order readObject() takes them. The names in at serve only the
// error messages.
void writeObject(Out& o, const ObjectDesc& d, int depth, const std::string& where) {
  // The same limit and the same starting depth of 1 as in the reader, so a template that can be
  // written is not refused for its depth.
  if (depth > kMaxTemplateDepth)
    throw std::invalid_argument(where + ": objects nested deeper than " + std::to_string(kMaxTemplateDepth) +
                                " levels");
  const std::string at = where + ", object '" + d.name + "'";
  o.str(d.name, at + " name");
  o.str(d.tag, at + " tag");
  o.str(d.layer, at + " layer");
  o.u8(d.active ? 1 : 0);
  // Tells the reader whether the ten rectangle floats follow.
  o.u8(d.rect ? 1 : 0);
  if (d.rect) {
    for (Vector2 v :
         {d.rect->anchorMin, d.rect->anchorMax, d.rect->pivot, d.rect->sizeDelta, d.rect->anchoredPosition}) {
      o.f32(v.x, at + " rectangle");
      o.f32(v.y, at + " rectangle");
    }
  }
  for (Vector3 v : {d.transform.localPosition, d.transform.localScale, d.transform.localEulerAngles}) {
    o.f32(v.x, at + " transform");
    o.f32(v.y, at + " transform");
    o.f32(v.z, at + " transform");
  }
  o.size(d.components.size(), at + " component list");
  for (const ComponentDesc& c : d.components) {
    o.str(c.type, at + " component type");
    o.size(c.properties.size(), at + " property list");
    for (const auto& [key, value] : c.properties) {
      o.str(key, at + " property name");
      o.str(value, at + " property value");
    }
  }
  o.size(d.children.size(), at + " child list");
  for (const ObjectDesc& child : d.children) writeObject(o, child, depth + 1, where);
}

void checkName(const std::string& name, const char* what) {
  if (name.empty()) throw std::invalid_argument(std::string(what) + " needs a name");
}

}  // namespace

AssetBundleWriter::AssetBundleWriter(std::string bundleName) : bundleName_(std::move(bundleName)) {}

AssetBundleWriter& AssetBundleWriter::add(AssetType type, std::string name, std::vector<std::uint8_t> payload) {
  // The last three values belong to sprites, and addSprite() fills them in afterwards. Returning
  // the writer lets calls be chained.
  items_.push_back({type, std::move(name), std::move(payload), {}, {}, 0});
  return *this;
}

AssetBundleWriter& AssetBundleWriter::addTemplate(std::string name, const ObjectDesc& desc) {
  checkName(name, "a template");
  Out o;
  // Encoded before add() is called, so a template that throws leaves the writer as it was.
  writeObject(o, desc, 1, "template '" + name + "'");
  return add(AssetType::GameObject, std::move(name), std::move(o.bytes));
}

AssetBundleWriter& AssetBundleWriter::addTexture(std::string name, std::vector<std::uint8_t> encoded) {
  checkName(name, "a texture");
  if (!readImageSize(encoded))
    throw std::invalid_argument("texture '" + name + "' is neither a PNG nor a JPEG picture");
  return add(AssetType::Texture2D, std::move(name), std::move(encoded));
}

// Takes the texture by name, since its position may not be known yet: the texture can be added
// after the sprite. finish() looks it up and puts its index in front of the payload built here.
AssetBundleWriter& AssetBundleWriter::addSprite(std::string name, std::string textureName, Rect rect, Vector2 pivot,
                                                float pixelsPerUnit) {
  checkName(name, "a sprite");
  Out o;
  const std::string at = "sprite '" + name + "'";
  // Seven floats in the order readSprite() expects them after the texture index.
  for (float v : {rect.x, rect.y, rect.width, rect.height, pivot.x, pivot.y, pixelsPerUnit}) o.f32(v, at);
  add(AssetType::Sprite, std::move(name), std::move(o.bytes));
  // add() has just appended the item, so it is the last one. The rectangle is kept here as well
  // because finish() checks it against the picture size.
  items_.back().spriteTexture = std::move(textureName);
  items_.back().spriteRect = rect;
  items_.back().pixelsPerUnit = pixelsPerUnit;
  return *this;
}

AssetBundleWriter& AssetBundleWriter::addText(std::string name, std::vector<std::uint8_t> bytes) {
  checkName(name, "a text asset");
  return add(AssetType::TextAsset, std::move(name), std::move(bytes));
}

AssetBundleWriter& AssetBundleWriter::addText(std::string name, std::string_view text) {
  return addText(std::move(name), std::vector<std::uint8_t>(text.begin(), text.end()));
}

AssetBundleWriter& AssetBundleWriter::addAudioClip(std::string name, int frequency, int channels,
                                                   std::vector<float> samples) {
  checkName(name, "an audio clip");
  const AudioClip check(name, frequency, channels, samples);  // the same rules as reading
  Out o;
  o.u32(static_cast<std::uint32_t>(frequency));
  // The field is 16 bits wide; without this check 65537 channels would be written as 1.
  if (channels > 0xFFFF) throw std::invalid_argument("audio clip '" + name + "' has too many channels");
  o.u16(static_cast<std::uint16_t>(channels));
  // Sample format 0, plain samples, then the reserved byte the reader requires to be 0.
  o.u8(0);
  o.u8(0);
  o.size(samples.size(), "audio clip '" + name + "'");
  for (float s : samples) o.f32(s, "a sample of audio clip '" + name + "'");
  return add(AssetType::AudioClip, std::move(name), std::move(o.bytes));
}

AssetBundleWriter& AssetBundleWriter::addEncodedAudioClip(std::string name, int frequency, int channels,
                                                          float lengthSeconds, std::vector<std::uint8_t> encoded) {
  checkName(name, "an audio clip");
  const AudioClip check(name, frequency, channels, lengthSeconds, {});
  if (channels > 0xFFFF) throw std::invalid_argument("audio clip '" + name + "' has too many channels");
  Out o;
  o.u32(static_cast<std::uint32_t>(frequency));
  o.u16(static_cast<std::uint16_t>(channels));
  // Format 1 tells the reader that a length in seconds and an encoded file follow instead of
  // samples.
  o.u8(1);
  o.u8(0);
  o.f32(lengthSeconds, "the length of audio clip '" + name + "'");
  o.blob(encoded, "audio clip '" + name + "'");
  return add(AssetType::AudioClip, std::move(name), std::move(o.bytes));
}

AssetBundleWriter& AssetBundleWriter::addFont(std::string name, int fontSize, std::vector<std::uint8_t> data) {
  checkName(name, "a font");
  // Refused here because the reader refuses 0, and a negative size would turn into a huge number
  // in the cast below.
  if (fontSize <= 0) throw std::invalid_argument("font '" + name + "' needs a positive size");
  Out o;
  o.u32(static_cast<std::uint32_t>(fontSize));
  o.blob(data, "font '" + name + "'");
  return add(AssetType::Font, std::move(name), std::move(o.bytes));
}

AssetBundleWriter& AssetBundleWriter::addManifest(const std::vector<AssetBundleManifest::Entry>& entries,
                                                  std::string name) {
  checkName(name, "a manifest");
  // Holds every bundle's position before any dependency is written, so entries may refer to later
  // ones.
  std::map<std::string, std::uint32_t> index;
  for (const auto& e : entries) {
    checkName(e.name, "a bundle of the manifest");
    // The size is read before the insertion takes place, so the first name gets 0, the second 1,
    // matching the order in which the entries are written.
    if (!index.emplace(e.name, static_cast<std::uint32_t>(index.size())).second)
      throw std::invalid_argument("the manifest lists the bundle '" + e.name + "' twice");
  }
  Out o;
  o.size(entries.size(), "the manifest");
  for (const auto& e : entries) {
    o.str(e.name, "a bundle name");
    for (const auto* list : {&e.direct, &e.all}) {
      o.size(list->size(), "the dependencies of '" + e.name + "'");
      for (const std::string& dep : *list) {
        auto it = index.find(dep);
        if (it == index.end())
          throw std::invalid_argument("bundle '" + e.name + "' depends on '" + dep +
                                      "', which the manifest does not list");
        o.u32(it->second);
      }
    }
  }
  return add(AssetType::AssetBundleManifest, std::move(name), std::move(o.bytes));
}

// Expands direct dependencies into the full lists that addManifest() takes, keeping the order of
// the input. If A needs B and B needs C, A gets direct = B and all = C, B.
std::vector<AssetBundleManifest::Entry> AssetBundleWriter::manifestEntries(
    const std::vector<std::pair<std::string, std::vector<std::string>>>& directDependencies) {
  std::map<std::string, std::size_t> index;
  for (std::size_t i = 0; i < directDependencies.size(); ++i) index.emplace(directDependencies[i].first, i);

  std::vector<AssetBundleManifest::Entry> entries(directDependencies.size());
  std::vector<std::uint8_t> state(directDependencies.size(), 0);  // 0 new, 1 in progress, 2 done
  // Post-order walk, so every bundle's list holds its dependencies' lists first.
  auto visit = [&](auto& self, std::size_t i) -> void {
    // A bundle that several others share is expanded once, and its finished list is reused.
    if (state[i] == 2) return;
    // Still in progress means that the walk came back to a bundle on its own path, so going on
    // would never end.
    if (state[i] == 1)
      throw std::invalid_argument("the bundle '" + directDependencies[i].first + "' depends on itself");
    state[i] = 1;
    // Stays valid through the recursion below because entries has its full size from the start and
    // never grows.
    AssetBundleManifest::Entry& e = entries[i];
    e.name = directDependencies[i].first;
    for (const std::string& dep : directDependencies[i].second) {
      auto it = index.find(dep);
      if (it == index.end())
        throw std::invalid_argument("bundle '" + e.name + "' depends on '" + dep + "', which is not in the list");
      // Must come before the copy below, which needs the dependency's own list to be complete.
      self(self, it->second);
      e.direct.push_back(dep);
      // Skips what is already listed. If A needs B and C and both need D, B brings D, then B
      // itself is added; C brings D again, which is skipped, then C: the list is D, B, C.
      for (const std::string& indirect : entries[it->second].all)
        if (std::find(e.all.begin(), e.all.end(), indirect) == e.all.end()) e.all.push_back(indirect);
      if (std::find(e.all.begin(), e.all.end(), dep) == e.all.end()) e.all.push_back(dep);
    }
    state[i] = 2;
  };
  for (std::size_t i = 0; i < directDependencies.size(); ++i) visit(visit, i);
  return entries;
}

// Leaves the items untouched, so it can be called again after more assets were added. Texture
// names and sprite bounds are checked only here, when all the items are known.
std::vector<std::uint8_t> AssetBundleWriter::finish() const {
  // The same uniqueness rule that readDirectory() enforces.
  std::set<std::pair<std::string, AssetType>> seen;
  for (const Item& item : items_)
    if (!seen.insert({item.name, item.type}).second)
      throw std::invalid_argument("bundle '" + bundleName_ + "' has two assets of type " + assetTypeName(item.type) +
                                  " named '" + item.name + "'");

  Out dir;
  dir.raw(bundle_format::kMagic);
  dir.u16(bundle_format::kVersion);
  dir.u16(0);
  dir.u32(0);  // file length, filled in below
  dir.size(items_.size(), "the asset list");
  dir.str(bundleName_, "the bundle name");
  std::size_t directorySize = dir.bytes.size();
  // Type byte, name length, name, then offset and length: an asset named "icon" takes 17 bytes.
  // The full size is needed before the first entry is written, because offsets count from the
  // start of the file. It must match what the loop below appends.
  for (const Item& item : items_) directorySize += 1 + 4 + item.name.size() + 8;

  Out payloads;
  for (const Item& item : items_) {
    // A copy, so that putting the texture index in front of a sprite does not alter the stored
    // item and a second finish() does not add it twice.
    std::vector<std::uint8_t> payload = item.payload;
    if (item.type == AssetType::Sprite) {
      // One past the last item stands for not found. Items are written in this order, so a
      // position here is also the directory index the reader looks up.
      std::size_t texture = items_.size();
      for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].type == AssetType::Texture2D && items_[i].name == item.spriteTexture) texture = i;
      if (texture == items_.size())
        throw std::invalid_argument("sprite '" + item.name + "' names the texture '" + item.spriteTexture +
                                    "', which bundle '" + bundleName_ + "' does not hold");
      const std::optional<ImageSize> size = readImageSize(items_[texture].payload);
      const Rect& r = item.spriteRect;
      // Refuses a sprite that does not fit its texture: x 60 with width 10 fails on a picture 64
      // wide. Written as !(ppu > 0) so that a NaN would fail as well.
      if (!size || r.x < 0 || r.y < 0 || r.width < 0 || r.height < 0 || r.x + r.width > size->width ||
          r.y + r.height > size->height || !(item.pixelsPerUnit > 0))
        throw std::invalid_argument("sprite '" + item.name + "' lies outside its texture '" + item.spriteTexture +
                                    "' or has no positive pixels per unit");
      Out index;
      index.u32(static_cast<std::uint32_t>(texture));
      payload.insert(payload.begin(), index.bytes.begin(), index.bytes.end());
    }
    // Payloads are packed one after another in directory order, right behind the directory.
    const std::size_t offset = directorySize + payloads.bytes.size();
    dir.u8(static_cast<std::uint8_t>(item.type));
    dir.str(item.name, "an asset name");
    dir.size(offset, "the bundle");
    dir.size(payload.size(), "asset '" + item.name + "'");
    payloads.raw(payload);
  }
  dir.raw(payloads.bytes);
  const std::size_t total = dir.bytes.size();
  // Each offset and length was checked separately, but the last payload can still carry the sum
  // past 32 bits.
  if (total > std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("bundle '" + bundleName_ + "' is over 4 GiB");
  // The length field is at byte 8, after four bytes of magic, two of version and two of flags. It
  // counts the whole file, header included, as the reader compares it.
  for (int i = 0; i < 4; ++i) dir.bytes[8 + i] = static_cast<std::uint8_t>(total >> (8 * i));
  // bytes is a member of a local object, so without the move the whole file would be copied.
  return std::move(dir.bytes);
}

}  // namespace platform
