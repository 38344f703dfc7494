// A picture in memory (RGBA, 8 bits a channel, rows top to bottom) and its PNG file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes

  const std::uint8_t* pixel(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

// Throws std::runtime_error naming the file when it cannot be written.
void writePng(const std::string& path, const Picture& picture);
// nullopt when the file is missing or not a PNG.
std::optional<Picture> readPng(const std::string& path);

// Compares two pictures channel by channel: pixels whose largest channel difference is
// above `tolerance` count as different. A size mismatch counts every pixel.
struct PictureDiff {
  bool sameSize = false;
  long differentPixels = 0;
  int largestDifference = 0;
  // Red where the pictures differ, the expected picture dimmed elsewhere.
  Picture image;
};
PictureDiff comparePictures(const Picture& expected, const Picture& actual, int tolerance);

}  // namespace platform
