// BundleBuilder: writes the asset bundles of a game, its bundle manifest and its script bundle
// with the platform's own bundle writer, so what the tool writes is what the shell opens.
//
//   buildBundles(src, out, key)   reads src/bundles.json (format: docs/content-layout.md) and
//                                 writes out/<name>.abpk for every bundle it lists, plus the
//                                 manifest bundle out/StreamingAssets (asset
//                                 "AssetBundleManifest": every bundle and its dependencies).
//   buildLua(scripts, out, key)   every *.lua below `scripts` becomes the text asset
//                                 "<file name>.bytes" of out/lua/game_lua.abpk; the script
//                                 bundle keys scripts by file name alone, so two scripts of
//                                 one name are refused.
//
// A key scrambles every bundle it writes (XOR of each byte with the key's low 8 bits, as the
// shell unscrambles them), except the manifest bundle: the shell reads that one as stored.
// A key whose low 8 bits are 0 leaves the bytes as they are.
//
// Output is deterministic (same input, same bytes), so a rebuild keeps the MD5s of unchanged
// content and a device does not download it again. Failures throw PackError naming the file
// and, for the manifest, the member at fault. Needs platform::files() installed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace shellpack {

// What a build wrote: names relative to its output folder.
struct BuildResult {
  std::vector<std::string> files;
  std::uint64_t bytes = 0;
};

class BundleBuilder {
 public:
  static constexpr const char* kManifestFile = "bundles.json";
  static constexpr const char* kManifestBundle = "StreamingAssets";
  static constexpr const char* kManifestAsset = "AssetBundleManifest";
  static constexpr const char* kExtName = ".abpk";
  static constexpr const char* kLuaBundle = "lua/game_lua.abpk";
  // The script the shell runs first.
  static constexpr const char* kMainScript = "Main.lua";

  static BuildResult buildBundles(const std::string& src, const std::string& out, int key = 0);
  static BuildResult buildLua(const std::string& scripts, const std::string& out, int key = 0);

  // XOR of every byte with key & 0xFF: the inverse of the shell's unscrambler.
  static void scramble(std::span<std::uint8_t> bytes, int key);
};

}  // namespace shellpack
