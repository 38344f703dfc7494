// GameBuilder: packs a whole game folder in one step, as a release needs it.
//
//   GAME/resources/   files copied as they are (pictures of the loading screen, loose files)
//   GAME/bundles/     bundles.json and what it names          -> *.abpk, StreamingAssets
//   GAME/scripts/     the Lua scripts                          -> lua/game_lua.abpk
//   GAME/tables/      one file per table                       -> basedata.txt
//
// Every part but scripts/ is optional. The release is assembled in OUT/release (rebuilt from
// scratch), then laid out as OUT/cdn/StreamingAssets and OUT/packaged/StreamingAssets with
// their files.txt, as ContentPacker::buildCdn does. A name written twice (a resource that
// is also a built file) is refused. A game without the font set (template "FontSet" of the
// bundle "common", which the shell loads before the scripts' loading screen) gets a warning.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bundle_builder.h"
#include "content_packer.h"

namespace shellpack {

struct GameOptions {
  std::string game;
  std::string out;
  int key = 0;  // scrambles the bundles and the script bundle; 0: plain
  std::vector<std::string> packagedExclude;
  std::optional<SignOptions> sign;
};

struct GameSummary {
  BuildResult release;  // what OUT/release holds
  TreeSummary cdn;
  TreeSummary packaged;
  // Things that do not stop the build but that a game usually wants fixed.
  std::vector<std::string> warnings;
};

class GameBuilder {
 public:
  static GameSummary build(const GameOptions& options);
};

}  // namespace shellpack
