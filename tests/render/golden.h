// Golden-picture checks: a drawn frame against a checked-in PNG.
//
// With GAMESHELL_UPDATE_GOLDEN=1 in the environment the check writes the reference instead
// of comparing (scripts/update-golden runs the suite that way). On a mismatch the frame and
// a diff picture (red where it differs) go to RENDER_DIFF_DIR.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/desktop/picture.h"

namespace render_test {

// Per channel, out of 255: anti-aliased glyph edges may move a little between FreeType builds.
inline constexpr int kTolerance = 24;
// Pixels allowed past the tolerance, per million.
inline constexpr long kAllowedPerMillion = 500;

inline std::string goldenPath(const std::string& name) {
  return std::string(SHELL_SOURCE_DIR) + "/tests/render/golden/" + name + ".png";
}

inline void expectMatchesGolden(const platform::Picture& actual, const std::string& name) {
  const std::string path = goldenPath(name);
  if (const char* update = std::getenv("GAMESHELL_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    platform::writePng(path, actual);
    return;
  }
  const auto expected = platform::readPng(path);
  ASSERT_TRUE(expected) << "no reference picture " << path << " (make it with scripts/update-golden)";
  const platform::PictureDiff diff = platform::comparePictures(*expected, actual, kTolerance);
  const long allowed = static_cast<long>(actual.width) * actual.height * kAllowedPerMillion / 1000000;
  if (diff.sameSize && diff.differentPixels <= allowed) return;
  std::filesystem::create_directories(RENDER_DIFF_DIR);
  const std::string base = std::string(RENDER_DIFF_DIR) + "/" + name;
  platform::writePng(base + ".actual.png", actual);
  platform::writePng(base + ".diff.png", diff.image);
  ADD_FAILURE() << name << ": " << diff.differentPixels << " pixels differ (largest difference "
                << diff.largestDifference << ", size " << (diff.sameSize ? "same" : "different") << "); see " << base
                << ".actual.png and .diff.png";
}

}  // namespace render_test
