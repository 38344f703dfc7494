/*
 * Assembles a game folder into out/release and has ContentPacker turn that into the CDN and
 * packaged trees. Plain resources are copied first, then the asset bundles, the script bundle and
 * the tables are written into the same folder, with add merging each part's result. buildCdn takes
 * whatever the release folder holds, so it must run after the last part. Scripts are required,
 * while the other three inputs are skipped when their folder is absent.
 */
#include "game_builder.h"

#include <fmt/format.h>

#include <filesystem>
#include <optional>
#include <set>

#include "base_data_builder.h"
#include "content_packer.h"
#include "platform/asset_bundle.h"
#include "platform/file_system.h"
#include "platform/platform.h"

namespace shellpack {

namespace {

namespace fs = std::filesystem;

// seen is shared by all parts of one build, so a name clash is found whichever two parts cause it.
// The part has already written its files by then; the throw stops the build before the two trees
// are made.
void add(BuildResult& total, const BuildResult& part, std::set<std::string>& seen, const std::string& origin) {
  for (const std::string& name : part.files) {
    if (!seen.insert(name).second)
      throw PackError(
          fmt::format("{} writes \"{}\", which another part of the game already wrote; rename one", origin, name));
    total.files.push_back(name);
  }
  total.bytes += part.bytes;
}

// The shell loads the template "FontSet" of "common" before the scripts' loading screen; a
// game without it starts, but every text keeps the default font.
std::optional<std::string> fontSetWarning(const std::string& release, int key) {
  const std::string common = JoinPath(release, "common.abpk");
  const char* missing =
      "no font set: the release has no bundle \"common\" with the template \"FontSet\" (children "
      "per language, e.g. en/Bold, en/Regular, each with a Text naming its font); the shell "
      "logs an error and every text keeps the default font";
  platform::FileSystem& files = platform::files();
  if (!files.exists(common)) return missing;
  std::vector<std::uint8_t> bytes = files.readAll(common);
  // XOR with the same key undoes itself, so the scrambler also unscrambles: with key 0x5A, 0x41 is
  // stored as 0x1B and comes back as 0x41.
  BundleBuilder::scramble(bytes, key);
  // A bundle that cannot be opened gets the same warning as a missing one, since this check must
  // not fail the build.
  try {
    const auto bundle = platform::loadAssetBundleFromMemory(std::move(bytes));
    // Only the asset's name is checked, not its children or their fonts.
    for (const platform::AssetInfo& info : bundle->assets())
      if (info.name == "FontSet") return std::nullopt;
  } catch (const std::exception&) {
  }
  return missing;
}

}  // namespace

GameSummary GameBuilder::build(const GameOptions& options) {
  platform::FileSystem& files = platform::files();
  if (!files.isDirectory(options.game))
    throw PackError(fmt::format("{}: no such folder (give the game folder: resources/, bundles/, scripts/, tables/)",
                                options.game));
  const std::string scripts = JoinPath(options.game, "scripts");
  // Both input checks come before removeAll, so a mistyped game folder leaves the previous release
  // in place.
  if (!files.isDirectory(scripts))
    throw PackError(fmt::format("{}: no such folder; a game needs its scripts", scripts));

  const std::string release = JoinPath(options.out, "release");
  try {
    files.removeAll(release);
    files.createDirectories(release);
  } catch (const platform::IoError& e) {
    throw PackError(fmt::format("cannot create the output folder: {}", e.what()));
  }

  GameSummary summary;
  std::set<std::string> seen;
  const std::string resources = JoinPath(options.game, "resources");
  if (files.isDirectory(resources)) {
    BuildResult copied;
    for (const std::string& name : files.list(resources, true)) {
      if (name.empty() || name.back() == '/') continue;
      const std::string target = JoinPath(release, name);
      try {
        files.createDirectories(fs::path(target).parent_path().string());
        const std::vector<std::uint8_t> bytes = files.readAll(JoinPath(resources, name));
        // Resources are written byte for byte; the key is not applied to them.
        files.writeAll(target, bytes);
        copied.bytes += bytes.size();
      } catch (const platform::IoError& e) {
        throw PackError(fmt::format("cannot copy {} into the release: {}", JoinPath(resources, name), e.what()));
      }
      copied.files.push_back(name);
    }
    add(summary.release, copied, seen, resources);
  }
  const std::string bundles = JoinPath(options.game, "bundles");
  if (files.isDirectory(bundles))
    add(summary.release, BundleBuilder::buildBundles(bundles, release, options.key), seen, bundles);
  add(summary.release, BundleBuilder::buildLua(scripts, release, options.key), seen, scripts);
  const std::string tables = JoinPath(options.game, "tables");
  if (files.isDirectory(tables)) add(summary.release, BaseDataBuilder::build(tables, release), seen, tables);

  CdnOptions cdn;
  // out/release lies beside out/cdn and out/packaged, so it passes buildCdn's overlap check.
  cdn.source = release;
  cdn.out = options.out;
  // packagedSource and packagedOnly stay unset, so the packaged tree is the release minus these
  // patterns.
  cdn.packagedExclude = options.packagedExclude;
  cdn.sign = options.sign;
  std::tie(summary.cdn, summary.packaged) = ContentPacker::buildCdn(cdn);
  if (auto warning = fontSetWarning(release, options.key)) summary.warnings.push_back(*warning);
  return summary;
}

}  // namespace shellpack
