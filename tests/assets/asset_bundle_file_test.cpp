// The bundle container: what the writer puts in comes back out, damaged files fail with a
// BundleFormatError (never a crash, never another exception), and unloading reaches the
// assets already taken out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "assets_fixture.h"
#include "platform/asset_bundle.h"
#include "platform/desktop/asset_bundle_file.h"
#include "platform/ui/sprite.h"
#include "platform/ui/texture2d.h"

namespace {

using namespace platform;
using assets_test::fakePng;

// The tree covers the shapes a template can take: a root with a rect, inactive and with
// non-default transform values, and children that leave the rect unset. One component has
// properties and one has none, and the non-ASCII text catches string lengths counted in characters
// instead of bytes.
ObjectDesc sampleTemplate() {
  ObjectDesc root;
  root.name = "Panel";
  root.tag = "UIRoot";
  root.layer = "UI";
  root.active = false;
  root.rect = RectDesc{{0, 0}, {1, 1}, {0.5f, 0.25f}, {-20, 10}, {3, -4}};
  root.transform.localPosition = {1, 2, 3};
  root.transform.localScale = {2, 2, 1};
  root.transform.localEulerAngles = {0, 90, 0};
  root.components = {{"Text", {{"text", "你好"}, {"fontSize", "18"}}}, {"Image", {}}};
  ObjectDesc child;
  child.name = "Icon";
  child.children.resize(1);
  child.children[0].name = "Deep";
  // The list takes a copy of child, so Icon and its grandchild Deep have to be complete before
  // this line. Two siblings plus one deeper level check both the order of children and the
  // nesting.
  root.children = {child, ObjectDesc{}};
  root.children[1].name = "Second";
  return root;
}

// Compares field by field and recurses into the children, so a failure points at the field that
// differs. An ASSERT here returns from the current call only: the levels above carry on with their
// remaining siblings.
void expectSameObject(const ObjectDesc& a, const ObjectDesc& b) {
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.tag, b.tag);
  EXPECT_EQ(a.layer, b.layer);
  EXPECT_EQ(a.active, b.active);
  // Has to be fatal, because the block below dereferences b.rect after testing only a.rect.
  ASSERT_EQ(a.rect.has_value(), b.rect.has_value());
  if (a.rect) {
    EXPECT_EQ(a.rect->anchorMin, b.rect->anchorMin);
    EXPECT_EQ(a.rect->anchorMax, b.rect->anchorMax);
    EXPECT_EQ(a.rect->pivot, b.rect->pivot);
    EXPECT_EQ(a.rect->sizeDelta, b.rect->sizeDelta);
    EXPECT_EQ(a.rect->anchoredPosition, b.rect->anchoredPosition);
  }
  EXPECT_EQ(a.transform.localPosition, b.transform.localPosition);
  EXPECT_EQ(a.transform.localScale, b.transform.localScale);
  EXPECT_EQ(a.transform.localEulerAngles, b.transform.localEulerAngles);
  // Both size checks are fatal because the loops index b with a's count; a shorter b would
  // otherwise be read past its end.
  ASSERT_EQ(a.components.size(), b.components.size());
  for (std::size_t i = 0; i < a.components.size(); ++i) {
    EXPECT_EQ(a.components[i].type, b.components[i].type);
    EXPECT_EQ(a.components[i].properties, b.components[i].properties);
  }
  ASSERT_EQ(a.children.size(), b.children.size());
  for (std::size_t i = 0; i < a.children.size(); ++i) expectSameObject(a.children[i], b.children[i]);
}

// One asset of every kind, and a manifest.
std::vector<std::uint8_t> everyKind() {
  // The order of the add calls matters to the tests: the directory lists assets in this order, and
  // an untyped lookup of "Panel" must find the template because it is added before the text of the
  // same name.
  AssetBundleWriter w("ui/common.abpk");
  w.addTemplate("Panel", sampleTemplate());
  w.addSprite("icon_a", "atlas", {0, 0, 16, 16}, {0, 1}, 50);  // before its texture on purpose
  w.addTexture("atlas", fakePng());
  w.addSprite("icon_b", "atlas", {16, 8, 48, 24});
  w.addText("table", std::string_view("id|name\n1|a\n"));
  w.addText("Panel", std::string_view("same name, other type"));
  w.addAudioClip("beep", 8000, 2, {0.f, 0.5f, -0.5f, 1.f, 0.25f, -1.f});
  // The clip stays encoded, so its length cannot be worked out from samples and is passed in as
  // 93.5 seconds.
  w.addEncodedAudioClip("theme", 44100, 2, 93.5f, {'O', 'g', 'g', 'S', 0, 1});
  w.addFont("main", 24, {0, 1, 0, 0, 'T', 'T', 'F'});
  // manifestEntries takes direct dependencies only and works out the full lists itself. The
  // manifest is added without a name and shows up in the listing as "AssetBundleManifest".
  w.addManifest(AssetBundleWriter::manifestEntries({{"a.abpk", {}}, {"b.abpk", {"a.abpk"}}}));
  return w.finish();
}

// Returns the error by value so that callers can look at its message. Bytes that open are recorded
// as a non-fatal failure, and the placeholder return just completes the call; an exception of
// another type is not caught here and fails the test that called.
BundleFormatError openError(const std::vector<std::uint8_t>& bytes) {
  try {
    AssetBundleFile::open(bytes);
  } catch (const BundleFormatError& e) {
    return e;
  }
  ADD_FAILURE() << "the bytes opened";
  return BundleFormatError("");
}

// Overwrites four bytes in place, lowest byte first, to match the container's integers: 8000
// (0x1F40) becomes 40 1F 00 00. Using at() turns a wrong offset in a test into an out_of_range
// exception instead of a stray write.
void putU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t getU32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::uint32_t v = 0;
  // The cast comes before the shift because a bare byte would be promoted to int, and a top byte
  // of 0x80 or more shifted by 24 would not fit in a signed int.
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(bytes.at(at + i)) << (8 * i);
  return v;
}

TEST(AssetBundleFile, EveryKindOfAssetComesBackAsWritten) {
  const std::vector<std::uint8_t> bytes = everyKind();
  ASSERT_EQ(bytes[0], 0x55) << "the unscrambler takes a buffer starting with 0x55 as plain";
  std::shared_ptr<AssetBundle> bundle = AssetBundleFile::open(bytes);
  EXPECT_EQ(bundle->name(), "ui/common.abpk");

  // Ten entries in the order of the add calls in everyKind, so adding an asset there means
  // extending this list and the count of 10 in the unload test.
  const std::vector<AssetInfo> listing = {
      {"Panel", AssetType::GameObject}, {"icon_a", AssetType::Sprite},
      {"atlas", AssetType::Texture2D},  {"icon_b", AssetType::Sprite},
      {"table", AssetType::TextAsset},  {"Panel", AssetType::TextAsset},
      {"beep", AssetType::AudioClip},   {"theme", AssetType::AudioClip},
      {"main", AssetType::Font},        {"AssetBundleManifest", AssetType::AssetBundleManifest}};
  EXPECT_EQ(bundle->assets(), listing);

  auto panel = bundle->loadAsset<GameObjectTemplate>("Panel");
  ASSERT_TRUE(panel);
  expectSameObject(panel->desc(), sampleTemplate());
  EXPECT_EQ(panel, bundle->loadAsset<GameObjectTemplate>("Panel")) << "the same object every time";
  // Object takes the first of that name; a type picks among assets sharing a name.
  EXPECT_EQ(bundle->loadAsset("Panel", AssetType::Object), panel);
  EXPECT_EQ(bundle->loadAsset<TextAsset>("Panel")->text(), "same name, other type");
  // The name exists but only as a template and a text, so asking for a sprite gives null instead
  // of an asset of the wrong type.
  EXPECT_FALSE(bundle->loadAsset<SpriteAsset>("Panel"));
  EXPECT_FALSE(bundle->loadAsset("nothing", AssetType::Object));

  auto atlas = bundle->loadAsset<TextureAsset>("atlas");
  EXPECT_EQ(atlas->texture()->width(), 64);
  EXPECT_EQ(atlas->texture()->height(), 32);
  EXPECT_EQ(atlas->texture()->encodedBytes(), fakePng());
  auto a = bundle->loadAsset<SpriteAsset>("icon_a")->sprite();
  auto b = bundle->loadAsset<SpriteAsset>("icon_b")->sprite();
  EXPECT_EQ(a->texture(), atlas->texture()) << "sprites of one atlas share its texture";
  EXPECT_EQ(b->texture(), atlas->texture());
  EXPECT_EQ(a->name, "icon_a");
  EXPECT_EQ(a->rect(), (Rect{0, 0, 16, 16}));
  EXPECT_EQ(a->pivot(), (Vector2{0, 1}));
  EXPECT_EQ(a->pixelsPerUnit(), 50);
  EXPECT_EQ(b->rect(), (Rect{16, 8, 48, 24}));
  // icon_b was added without a pivot, so this checks the writer's default, the centre.
  EXPECT_EQ(b->pivot(), (Vector2{0.5f, 0.5f}));

  EXPECT_EQ(bundle->loadAsset<TextAsset>("table")->text(), "id|name\n1|a\n");

  auto beep = bundle->loadAsset<AudioClip>("beep");
  EXPECT_TRUE(beep->decoded());
  EXPECT_EQ(beep->channels(), 2);
  EXPECT_EQ(beep->frequency(), 8000);
  EXPECT_EQ(beep->samples(), (std::vector<float>{0.f, 0.5f, -0.5f, 1.f, 0.25f, -1.f}));
  // Length counts frames, not single samples: 6 samples over 2 channels are 3 frames, and 3 / 8000
  // is the time in seconds.
  EXPECT_FLOAT_EQ(beep->length(), 3.0f / 8000);
  auto theme = bundle->loadAsset<AudioClip>("theme");
  EXPECT_FALSE(theme->decoded());
  EXPECT_FLOAT_EQ(theme->length(), 93.5f);
  EXPECT_EQ(theme->encodedBytes(), (std::vector<std::uint8_t>{'O', 'g', 'g', 'S', 0, 1}));
  EXPECT_TRUE(theme->samples().empty());

  auto font = bundle->loadAsset<Font>("main");
  EXPECT_EQ(font->fontSize(), 24);
  EXPECT_EQ(font->data(), (std::vector<std::uint8_t>{0, 1, 0, 0, 'T', 'T', 'F'}));

  EXPECT_EQ(bundle->loadAllAssets(AssetType::Sprite).size(), 2u);
  EXPECT_EQ(bundle->loadAllAssets(AssetType::Object).size(), listing.size());

  // No engine runs in this test, so the request has to be finished by the time it is returned.
  auto request = bundle->loadAssetAsync("main", AssetType::Font);
  EXPECT_TRUE(request->isDone());
  EXPECT_EQ(request->asset(), font);
}

TEST(AssetBundleFile, ManifestListsEveryBundleWithDirectAndAllDependencies) {
  // d -> c -> a, d -> b -> a: "all" holds each once, dependencies before their dependents.
  const auto entries = AssetBundleWriter::manifestEntries({{"ui/a.abpk", {}},
                                                           {"ui/b.abpk", {"ui/a.abpk"}},
                                                           {"ui/c.abpk", {"ui/a.abpk"}},
                                                           {"ui/d.abpk", {"ui/c.abpk", "ui/b.abpk"}}});
  AssetBundleWriter w("StreamingAssets");
  w.addManifest(entries);
  std::shared_ptr<AssetBundle> bundle = AssetBundleFile::open(w.finish());
  auto manifest = bundle->loadAsset<AssetBundleManifest>("AssetBundleManifest");
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->allAssetBundles(),
            (std::vector<std::string>{"ui/a.abpk", "ui/b.abpk", "ui/c.abpk", "ui/d.abpk"}));
  EXPECT_EQ(manifest->directDependencies("ui/d.abpk"), (std::vector<std::string>{"ui/c.abpk", "ui/b.abpk"}));
  // The walk follows d's direct list in order: c comes first and pulls in a ahead of itself,
  // giving a, c; then b is added, whose own a is already there. The result is a, c, b, while the
  // direct list above keeps c, b as given.
  EXPECT_EQ(manifest->allDependencies("ui/d.abpk"), (std::vector<std::string>{"ui/a.abpk", "ui/c.abpk", "ui/b.abpk"}));
  EXPECT_EQ(manifest->allDependencies("ui/b.abpk"), (std::vector<std::string>{"ui/a.abpk"}));
  EXPECT_TRUE(manifest->allDependencies("ui/a.abpk").empty());
  EXPECT_TRUE(manifest->allDependencies("ui/unknown.abpk").empty());

  // A loop and a dependency on an unlisted bundle are both refused while the entries are being
  // made, before there is a writer to add them to.
  EXPECT_THROW(AssetBundleWriter::manifestEntries({{"a", {"b"}}, {"b", {"a"}}}), std::invalid_argument);
  EXPECT_THROW(AssetBundleWriter::manifestEntries({{"a", {"missing"}}}), std::invalid_argument);

  // A manifest whose lists loop (written entry by entry) is refused: the loader would follow
  // the loop for ever.
  AssetBundleWriter loop("StreamingAssets");
  // Each entry holds a name, its direct list and its full list. The loop a, b, c, a closes only
  // through c's full list, since c's direct list is empty, so a check of direct lists alone would
  // let it pass.
  loop.addManifest({{"a", {"b"}, {"b"}}, {"b", {"c"}, {"c"}}, {"c", {}, {"a"}}});
  EXPECT_NE(std::string(openError(loop.finish()).what()).find("depend on each other"), std::string::npos);
  AssetBundleWriter self("StreamingAssets");
  self.addManifest({{"a", {}, {"a"}}});
  EXPECT_NE(std::string(openError(self.finish()).what()).find("itself"), std::string::npos);
}

TEST(AssetBundleFile, UnloadClosesTheBundleAndWithTrueDestroysWhatWasTaken) {
  // Each pass opens a new bundle, because unloading cannot be undone. The assets are taken out
  // before the unload so that their state afterwards can be compared between the two modes.
  for (bool withAssets : {false, true}) {
    SCOPED_TRACE(withAssets);
    std::shared_ptr<AssetBundle> bundle = AssetBundleFile::open(everyKind());
    auto panel = bundle->loadAsset<GameObjectTemplate>("Panel");
    auto sprite = bundle->loadAsset<SpriteAsset>("icon_a");
    auto manifest = bundle->loadAsset<AssetBundleManifest>("AssetBundleManifest");
    bundle->unload(withAssets);
    EXPECT_TRUE(bundle->unloaded());
    EXPECT_FALSE(bundle->loadAsset("Panel", AssetType::Object));
    EXPECT_TRUE(bundle->loadAllAssets(AssetType::Object).empty());
    EXPECT_FALSE(bundle->loadAssetAsync("Panel", AssetType::Object)->asset());
    EXPECT_EQ(bundle->assets().size(), 10u) << "the listing stays readable";
    EXPECT_EQ(panel->destroyed(), withAssets);
    EXPECT_EQ(sprite->destroyed(), withAssets);
    if (withAssets) {
      EXPECT_THROW(panel->desc(), UnloadedAssetError);
      EXPECT_THROW(sprite->sprite(), UnloadedAssetError);
      EXPECT_THROW(manifest->allDependencies("b.abpk"), UnloadedAssetError);
    } else {
      // After unload(false) the assets already taken out keep working without their bundle; only
      // new loads come back empty.
      EXPECT_EQ(panel->desc().name, "Panel");
      EXPECT_EQ(manifest->allDependencies("b.abpk"), (std::vector<std::string>{"a.abpk"}));
    }
    // In the false pass this asks for destruction after the bundle is already closed. The panel
    // must survive, so the first call settles what happens to assets that were taken out.
    bundle->unload(true);  // a second call changes nothing
    EXPECT_EQ(panel->destroyed(), withAssets);
  }
}

TEST(AssetBundleFile, EveryTruncationAndEveryFlippedByteFailsCleanly) {
  const std::vector<std::uint8_t> bytes = everyKind();
  // Starts at the empty buffer and stops one byte short of the whole file, which is the only
  // length that would be valid.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_THROW(AssetBundleFile::open(part), BundleFormatError) << "cut at " << cut;
    // The same cut with a header that agrees with it, so the inner checks are reached too.
    if (cut >= bundle_format::kHeaderSize) {
      // The file length sits at offset 8, so the patch needs a complete header; on a shorter piece
      // putU32 itself would throw out_of_range. Without the patch each cut would already fail on
      // the length mismatch.
      putU32(part, 8, static_cast<std::uint32_t>(cut));
      EXPECT_THROW(AssetBundleFile::open(part), BundleFormatError) << "cut at " << cut << ", header patched";
    }
  }
  // A flipped byte may still give a valid bundle (a changed name or sample); anything else
  // must be a BundleFormatError.
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::vector<std::uint8_t> flipped = bytes;
    // XOR with 0xFF inverts all eight bits, so the byte is certain to differ from the original
    // whatever its value was.
    flipped[at] ^= 0xFF;
    // Opening and throwing BundleFormatError both pass. The specific handler has to stand before
    // the std::exception one, which would otherwise catch format errors too and report them as
    // failures.
    try {
      AssetBundleFile::open(flipped);
    } catch (const BundleFormatError&) {
    } catch (const std::exception& e) {
      ADD_FAILURE() << "byte " << at << ": " << typeid(e).name() << ": " << e.what();
    }
  }
}

// A one-template bundle whose fields sit at known offsets.
struct Layout {
  std::vector<std::uint8_t> bytes;
  std::size_t entry = 0;    // the directory entry
  std::size_t payload = 0;  // the template
};

Layout oneTemplate() {
  ObjectDesc desc;
  desc.name = "T";
  desc.components = {{"C", {{"k", "v"}}}};
  AssetBundleWriter w("b");
  w.addTemplate("T", desc);
  Layout l{w.finish()};
  // The header is 16 bytes, then come the name's 4-byte length and its single character, so the
  // entry starts at 21. Changing the bundle name "b" would shift this offset.
  l.entry = bundle_format::kHeaderSize + 4 + 1;  // after the bundle name "b"
  // An entry is a type byte, a 4-byte name length, the name, the payload offset and the payload
  // length. With the one-letter name "T" the offset field lies at entry + 6, and its value is read
  // from the file instead of being assumed.
  l.payload = getU32(l.bytes, l.entry + 1 + 4 + 1);
  return l;
}

TEST(AssetBundleFile, LengthsCountsAndIndicesOutOfRangeAreNamed) {
  struct Case {
    const char* name;
    std::function<void(Layout&)> damage;
    const char* message;
  };
  // The largest 32-bit value exposes bounds checks that add or multiply in 32 bits, where the sum
  // could wrap round to a small number and pass.
  constexpr std::uint32_t kHuge = std::numeric_limits<std::uint32_t>::max();
  // In the payload, the name takes 5 bytes and the default tag and layer 12 and 11, so the active
  // flag is at 28. One more byte follows, then 36 bytes of transform floats from 30, and the
  // component count at 66. Other defaults would move these offsets. An offset of kHuge - 2 plus
  // the payload length would wrap in 32 bits, and offset 0 lies within the file but before the
  // contents.
  const std::vector<Case> cases = {
      {"scrambled first byte", [](Layout& l) { l.bytes[0] ^= 0x5A; }, "0x55"},
      {"other magic", [](Layout& l) { l.bytes[3] = 'X'; }, "UBND"},
      {"newer version", [](Layout& l) { l.bytes[4] = 2; }, "version 2"},
      {"flags set", [](Layout& l) { l.bytes[6] = 1; }, "flags"},
      {"file length", [](Layout& l) { putU32(l.bytes, 8, static_cast<std::uint32_t>(l.bytes.size() + 1)); },
       "header says"},
      {"asset count", [](Layout& l) { putU32(l.bytes, 12, kHuge); }, "asset count"},
      {"bundle name length", [](Layout& l) { putU32(l.bytes, 16, kHuge); }, "bundle name"},
      {"asset type", [](Layout& l) { l.bytes[l.entry] = 9; }, "unknown type 9"},
      {"asset name length", [](Layout& l) { putU32(l.bytes, l.entry + 1, kHuge); }, "asset name"},
      {"payload offset", [](Layout& l) { putU32(l.bytes, l.entry + 6, kHuge - 2); }, "outside the contents"},
      {"payload offset inside the directory", [](Layout& l) { putU32(l.bytes, l.entry + 6, 0); },
       "outside the contents"},
      {"payload length", [](Layout& l) { putU32(l.bytes, l.entry + 10, kHuge); }, "outside the contents"},
      {"object name length", [](Layout& l) { putU32(l.bytes, l.payload, kHuge); }, "object name"},
      {"active flag", [](Layout& l) { l.bytes[l.payload + 5 + 12 + 11] = 2; }, "not 0 or 1"},
      {"component count", [](Layout& l) { putU32(l.bytes, l.payload + 5 + 12 + 11 + 2 + 36, kHuge); },
       "component count"},
      {"non-finite float", [](Layout& l) { putU32(l.bytes, l.payload + 5 + 12 + 11 + 2, 0x7FC00000u); },
       "not a finite number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Layout l = oneTemplate();
    // Shows that the untouched bundle opens, so the error below comes from this case's damage
    // alone. It is fatal because a broken base would make the rest of the loop meaningless.
    ASSERT_NO_THROW(AssetBundleFile::open(l.bytes));
    c.damage(l);
    // The message is copied into a string because the returned exception is a temporary; a plain
    // pointer from what() would dangle after this statement.
    const std::string message = openError(l.bytes).what();
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
}

TEST(AssetBundleFile, DamagedPayloadsOfEachKindAreRefused) {
  // Each bundle is valid but for one detail the writer would never produce.
  auto single = [](AssetType type, std::vector<std::uint8_t> payload) {
    std::vector<std::uint8_t> out = {0x55, 'B', 'N', 'D', 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 'b'};
    out.push_back(static_cast<std::uint8_t>(type));
    // The braces around 'x' make it an int like its neighbours; a list mixing int and char has no
    // single type for the loop to deduce.
    for (int c : {1, 0, 0, 0, int{'x'}}) out.push_back(static_cast<std::uint8_t>(c));
    // The offset counts from the start of the file and has to skip the two 4-byte fields about to
    // be written: 27 bytes so far plus 8 puts the payload at 35.
    const std::size_t at = out.size() + 8;
    for (std::uint32_t v : {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(payload.size())})
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    out.insert(out.end(), payload.begin(), payload.end());
    putU32(out, 8, static_cast<std::uint32_t>(out.size()));
    return out;
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* message;
  };
  std::vector<std::uint8_t> notPicture(24, 'x');
  // The sprite's texture index 0 names the sprite itself, the only asset present. The audio
  // payloads start with 8000 Hz (0x1F40), then two bytes each for channels and format. The
  // manifest has one bundle, "a", whose single direct dependency is index 5. The last font has
  // size 1, four zero bytes and one byte left over.
  const std::vector<Case> cases = {
      {"texture not a picture", single(AssetType::Texture2D, notPicture), "neither a PNG nor a JPEG"},
      {"sprite without texture", single(AssetType::Sprite, std::vector<std::uint8_t>(32, 0)), "texture index"},
      {"audio without channels", single(AssetType::AudioClip, {0x40, 0x1F, 0, 0, 0, 0, 0, 0}), "no channels"},
      {"audio sample count", single(AssetType::AudioClip, {0x40, 0x1F, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}),
       "sample count"},
      {"audio format", single(AssetType::AudioClip, {0x40, 0x1F, 0, 0, 1, 0, 7, 0}), "sample format 7"},
      {"font size 0", single(AssetType::Font, {0, 0, 0, 0, 0, 0, 0, 0}), "font size 0"},
      {"manifest count", single(AssetType::AssetBundleManifest, {0xFF, 0xFF, 0xFF, 0x0F}), "bundle count"},
      {"manifest index",
       single(AssetType::AssetBundleManifest, {1, 0, 0, 0, 1, 0, 0, 0, 'a', 1, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0}),
       "dependency 5 of only 1"},
      {"trailing bytes", single(AssetType::Font, {1, 0, 0, 0, 0, 0, 0, 0, 9}), "unexpected bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string message = openError(c.bytes).what();
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    // The single asset is called x, so the quoted name shows that the error tells which asset in
    // the bundle is damaged.
    EXPECT_NE(message.find("'x'"), std::string::npos) << "names the asset: " << message;
  }
  // A template nested past the limit.
  ObjectDesc deep;
  // Walks down one child at a time, ending with kMaxTemplateDepth levels below the root. The
  // pointer stays valid because each step resizes only the newest node's own list, not the list
  // that node lives in.
  ObjectDesc* at = &deep;
  for (int i = 0; i < bundle_format::kMaxTemplateDepth; ++i) {
    at->children.resize(1);
    at = &at->children[0];
  }
  EXPECT_THROW(AssetBundleWriter("b").addTemplate("deep", deep), std::invalid_argument);
}

TEST(AssetBundleWriter, RefusesWhatCouldNotBeReadBack) {
  struct Case {
    const char* name;
    std::function<void()> write;
  };
  // Cases that call finish() allow the refusal to come that late: a sprite may be added before its
  // texture, so a missing one is certain only at the end. Where there is no finish(), the add call
  // itself has to throw. One sample for two channels is half a frame, and "z" is not a bundle in
  // the manifest.
  const std::vector<Case> cases = {
      {"same name and type", [] { AssetBundleWriter("b").addText("t", "1").addText("t", "2").finish(); }},
      {"sprite of a missing texture",
       [] {
         AssetBundleWriter("b").addSprite("s", "none", {0, 0, 1, 1}).finish();
       }},
      {"sprite outside its texture",
       [] {
         AssetBundleWriter("b").addTexture("t", fakePng(4, 4)).addSprite("s", "t", {0, 0, 8, 8}).finish();
       }},
      {"texture that is no picture",
       [] {
         AssetBundleWriter("b").addTexture("t", {1, 2, 3});
       }},
      {"no name", [] { AssetBundleWriter("b").addText("", "x"); }},
      {"not a number", [] { AssetBundleWriter("b").addAudioClip("a", 100, 1, {std::nanf("")}); }},
      {"samples not in whole frames", [] { AssetBundleWriter("b").addAudioClip("a", 100, 2, {0.f}); }},
      {"unknown dependency",
       [] {
         AssetBundleWriter("b").addManifest({{"a", {"z"}, {"z"}}});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Misuse of the writer is reported as invalid_argument, while damaged input to the reader
    // gives BundleFormatError; an exception of an unrelated type fails the case.
    EXPECT_THROW(c.write(), std::invalid_argument);
  }
}

}  // namespace
