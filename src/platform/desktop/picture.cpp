/*
 * Stores RGBA pictures as PNG files through libpng's simplified API, loads them back, and compares
 * two pictures pixel by pixel. The functions share no state. Both PNG calls pass a row stride of
 * 0, which libpng takes as tightly packed rows, the layout a Picture's buffer has. A failed write
 * throws, while a failed read gives nullopt.
 */
#include "platform/desktop/picture.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace platform {

void writePng(const std::string& path, const Picture& picture) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, path.c_str(), 0, picture.rgba.data(), 0, nullptr)) {
    const std::string why = image.message;
    png_image_free(&image);
    throw std::runtime_error("cannot write " + path + ": " + why);
  }
}

std::optional<Picture> readPng(const std::string& path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGBA;
  Picture out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  // PNG_IMAGE_SIZE works from the format as well as the width and height, so the format has to be
  // set first.
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return out;
}

PictureDiff comparePictures(const Picture& expected, const Picture& actual, int tolerance) {
  PictureDiff d;
  d.sameSize = expected.width == actual.width && expected.height == actual.height;
  d.image = expected;
  if (!d.sameSize) {
    // Pictures of 10x10 and 20x6 count max(100, 120) = 120 different pixels; largestDifference
    // stays 0 on this path.
    d.differentPixels = static_cast<long>(std::max(expected.width * expected.height, actual.width * actual.height));
    d.image = actual;
    return d;
  }
  for (std::size_t i = 0; i + 3 < expected.rgba.size(); i += 4) {
    int worst = 0;
    for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(expected.rgba[i + c]) - int(actual.rgba[i + c])));
    d.largestDifference = std::max(d.largestDifference, worst);
    std::uint8_t* px = &d.image.rgba[i];
    // The test is strict: with tolerance 2, channels 10 and 12 match, while 10 and 13 turn the
    // pixel red.
    if (worst > tolerance) {
      ++d.differentPixels;
      px[0] = 255, px[1] = 0, px[2] = 0, px[3] = 255;
    } else {
      px[0] /= 3, px[1] /= 3, px[2] /= 3, px[3] = 255;
    }
  }
  return d;
}

}  // namespace platform
